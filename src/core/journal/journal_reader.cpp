// Reading job journals back: each line checked against its checksum and
// against what a job of its kind writes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/journal/job_journal.h"
#include "core/journal/journal_format.h"
#include "core/paths/file_uri.h"

namespace corvane {

namespace {

using namespace JournalFormat;

// Every fault becomes a std::runtime_error whose message starts with "journal " and the file's
// path, so that readAll can list the file as refused together with its reason.
[[noreturn]] void refuse(const Path& file, const std::string& why)
{
    throw std::runtime_error("journal " + file.native() + ": " + why);
}

// Splits on each single space and keeps empty fields: "a  b" gives "a", "", "b", and a trailing
// space gives a trailing empty field. An empty line gives one empty field, which matches no record
// type and so is refused as damaged.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// The whole text must be consumed, so "12x" and "" both fail. from_chars accepts no leading '+'
// and, for unsigned types, no '-', while signed fields such as sourceSize can read "-1".
template <typename Number>
bool parseNumber(std::string_view text, Number& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads one journal's records into `record`, checking each against what a
// job of its kind writes.
class Parser {
public:
    Parser(const Path& file, JournalRecord& record) : m_file(file), m_record(record) {}

    // The header has exactly six fields: the magic word, the format version, the job kind, the id,
    // the writer's uid and the start time in nanoseconds. Any deviation refuses the whole journal
    // instead of guessing at it.
    void header(std::string_view line)
    {
        const auto f = fieldsOf(line);
        if (f.size() != 6 || f[0] != magic)
            refuse(m_file, "not a journal");
        int v = 0;
        if (!parseNumber(f[1], v) || v != version)
            refuse(m_file, "written by another version");
        static const std::pair<std::string_view, JournalKind> kinds[] = {
            {"copy", JournalKind::copy}, {"move", JournalKind::move}, {"extract", JournalKind::extract},
            {"rename", JournalKind::rename}};
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](auto& k) { return k.first == f[2]; });
        if (kind == std::end(kinds))
            refuse(m_file, "unknown kind of job");
        m_record.kind = kind->second;
        if (!isHexId(f[3]))
            refuse(m_file, "damaged job id");
        m_record.id = std::string(f[3]);
        // The uid is compared with the reading process's own, so a journal written for another
        // user is refused even though the file lies in this user's folder.
        unsigned uid = 0;
        if (!parseNumber(f[4], uid) || uid != ::getuid())
            refuse(m_file, "written for another user");
        if (!parseNumber(f[5], m_record.startedNs))
            refuse(m_file, "damaged header");
    }

    // Each record type is accepted only with its exact field count. A record that names an item
    // needs that item's earlier "source" or "plan" line, because item() refuses any index not yet
    // added. A "dest" line must come before the records whose paths are checked against it.
    void line(std::string_view text)
    {
        const auto f = fieldsOf(text);
        if (f.empty())
            damaged();
        const std::string_view type = f[0];
        if (type == "dest" && f.size() == 2) {
            // A later "dest" line overwrites an earlier one. Only paths read after it are checked
            // against the new destination.
            m_record.destination = absolutePath(f[1]);
        } else if (type == "source" && f.size() == 5) {
            addSource(f);
        } else if (type == "bytes" && f.size() == 3) {
            if (!parseNumber(f[2], item(f[1]).bytes))
                damaged();
        } else if (type == "resolution" && f.size() == 3) {
            item(f[1]).resolution = resolutionOf(f[2]);
        } else if (type == "copying" && f.size() == 3) {
            JournalItem& it = item(f[1]);
            it.temporary = childOfDestination(f[2]);
            // The temporary's last component must carry this journal's own id, so that recovery
            // never touches another job's leftovers.
            if (Journal::idOfTemporary(lastComponent(it.temporary)) != m_record.id)
                refuse(m_file, "a temporary name of another job");
        } else if (type == "replacing" && f.size() == 3) {
            item(f[1]).replacing = childOfDestination(f[2]);
        } else if (type == "replaced" && f.size() == 3) {
            item(f[1]).replaced = absolutePath(f[2]);
        } else if (type == "placed" && (f.size() == 6 || f.size() == 8)) {
            addPlaced(f);
        } else if ((type == "durable" || type == "removing" || type == "removed") && f.size() == 2) {
            // One branch sets whichever of the three flags the type names. A repeated line simply
            // sets the flag again.
            JournalItem& it = item(f[1]);
            (type == "durable" ? it.durable : type == "removing" ? it.removing : it.removed) = true;
        } else if (type == "plan" && f.size() == 6) {
            addPlan(f);
        } else if (type == "folder" && f.size() == 4) {
            addFolder(f);
        } else if (type == "names" && f.size() == 2 && m_record.kind == JournalKind::extract) {
            m_record.legacyNames = plainName(f[1]);
        } else if (type == "planned" && f.size() == 1) {
            m_record.planned = true;
        } else if (type == "parked" && f.size() == 1) {
            m_record.parked = true;
        } else if (type == "end" && f.size() == 2) {
            m_record.end = endOf(f[1]);
        } else if (type == "undone" && f.size() == 1) {
            m_record.undone = true;
        } else {
            damaged();
        }
    }

    // Only a bulk rename may lack a destination. Its paths are confined to each source's own
    // folder in addPlan instead.
    void finish()
    {
        if (m_record.kind != JournalKind::rename && m_record.destination.empty())
            refuse(m_file, "no destination");
    }

private:
    [[noreturn]] void damaged() { refuse(m_file, "damaged record"); }

    // The bound on maxItems is checked before any comparison with the items read so far, so a huge
    // index is refused as damaged without ever growing anything.
    std::size_t index(std::string_view text)
    {
        std::size_t i = 0;
        if (!parseNumber(text, i) || i >= maxItems)
            damaged();
        return i;
    }

    // Only items already added by "source" or "plan" can be referred to. An index equal to
    // items.size() or larger is refused.
    JournalItem& item(std::string_view text)
    {
        const std::size_t i = index(text);
        if (i >= m_record.items.size())
            damaged();
        return m_record.items[i];
    }

    // Percent escapes are decoded byte-exact. The result must be absolute and free of ".", ".."
    // and empty components, or the journal is refused.
    Path absolutePath(std::string_view text)
    {
        const std::optional<std::string> path = FileUri::decodePercent(text);
        if (!path || !isCleanAbsolute(*path))
            refuse(m_file, "a path that is not a clean absolute path");
        return Path(*path);
    }

    // The parent must equal the destination exactly. With destination /a/out, /a/out/x passes but
    // /a/out/sub/x and /a/x are refused. Without a destination read so far, every such path is
    // refused.
    Path childOfDestination(std::string_view text)
    {
        const Path path = absolutePath(text);
        if (m_record.destination.empty() || path.parent_path() != m_record.destination)
            refuse(m_file, "a path outside the job's destination");
        return path;
    }

    std::string plainName(std::string_view text)
    {
        const std::optional<std::string> name = FileUri::decodePercent(text);
        if (!name || !isPlainName(*name))
            refuse(m_file, "a name that is not a plain name");
        return *name;
    }

    // Items must be added in order 0, 1, 2 and so on. A "source 1" before "source 0", or a
    // repeated index, is damaged.
    void addSource(const std::vector<std::string_view>& f)
    {
        if (index(f[1]) != m_record.items.size())
            damaged();
        JournalItem it;
        it.source = absolutePath(f[2]);
        if (!parseNumber(f[3], it.sourceSize) || !parseNumber(f[4], it.sourceTimeNs))
            damaged();
        m_record.items.push_back(std::move(it));
    }

    // Six fields is the form without device and birth time. In that form both stay 0, as
    // JournalItem describes.
    void addPlaced(const std::vector<std::string_view>& f)
    {
        JournalItem& it = item(f[1]);
        it.placed = childOfDestination(f[2]);
        if (!parseNumber(f[3], it.placedSize) || !parseNumber(f[4], it.placedTimeNs)
            || !parseNumber(f[5], it.placedInode))
            damaged();
        if (f.size() == 8 && (!parseNumber(f[6], it.placedDevice) || !parseNumber(f[7], it.placedBirthNs)))
            damaged();
    }

    void addFolder(const std::vector<std::string_view>& f)
    {
        JournalFolder folder;
        folder.path = absolutePath(f[1]);
        if (!parseNumber(f[2], folder.device) || !parseNumber(f[3], folder.inode))
            damaged();
        m_record.folders.push_back(std::move(folder));
    }

    // Allowed only in a rename journal and, like sources, in index order. The temporary and the
    // new name are plain names joined to the source's own folder, so no path read here can point
    // outside it.
    void addPlan(const std::vector<std::string_view>& f)
    {
        if (m_record.kind != JournalKind::rename || index(f[1]) != m_record.items.size())
            damaged();
        JournalItem it;
        it.source = absolutePath(f[2]);
        const std::string temporary = plainName(f[3]);
        if (Journal::idOfTemporary(temporary) != m_record.id)
            refuse(m_file, "a temporary name of another job");
        it.temporary = it.source.parent_path() / temporary;
        it.newName = plainName(f[4]);
        if (!parseNumber(f[5], it.sourceInode))
            damaged();
        m_record.items.push_back(std::move(it));
    }

    // Matches the same names the writer uses through resolutionName. damaged() never returns, so
    // an unknown name needs no return value after the loop.
    JournalResolution resolutionOf(std::string_view text)
    {
        for (const auto r : {JournalResolution::replace, JournalResolution::keepBoth, JournalResolution::skip}) {
            if (text == resolutionName(r))
                return r;
        }
        damaged();
    }

    // "none" is not accepted as a written end. A journal with no "end" line keeps
    // JournalEnd::none.
    JournalEnd endOf(std::string_view text)
    {
        for (const auto e : {JournalEnd::finished, JournalEnd::cancelled, JournalEnd::failed}) {
            if (text == endName(e))
                return e;
        }
        damaged();
    }

    const Path& m_file;
    JournalRecord& m_record;
};

// O_NOFOLLOW refuses a symbolic link. O_NONBLOCK keeps the open from waiting on a FIFO, which the
// S_ISREG check then refuses.
std::string readChecked(const Path& file, bool& live)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        refuse(file, std::strerror(errno));
    struct stat st;
    std::string text;
    const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
                        && st.st_size <= maxJournalSize;
    if (usable) {
        // A writer holds its journal locked; so does this process's own.
        live = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!live)
            ::flock(fd, LOCK_UN);
        // Reads at most the size fstat reported. If the file shrinks or a read fails, the text is
        // cut to what arrived; if it grows, the extra is ignored and a partial last line is
        // dropped by read().
        text.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        text.resize(done);
    }
    ::close(fd);
    // The descriptor is closed before refusing, so the throw leaves no open file behind.
    if (!usable)
        refuse(file, "not a regular file of this user, or too large");
    return text;
}

// The text of a complete line once its checksum is verified.
std::optional<std::string_view> verified(std::string_view line)
{
    // A line ends in " ~" followed by exactly eight hex digits, which is what line.size() - mark
    // == 10 checks. The last " ~" is taken, and from_chars must consume all eight digits.
    const std::size_t mark = line.rfind(" ~");
    if (mark == std::string_view::npos || line.size() - mark != 10)
        return std::nullopt;
    std::uint32_t sum = 0;
    const std::string_view digits = line.substr(mark + 2);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), sum, 16).ptr != digits.data() + 8)
        return std::nullopt;
    // The checksum covers only the text before " ~".
    const std::string_view text = line.substr(0, mark);
    if (checksum(text) != sum)
        return std::nullopt;
    return text;
}

}  // namespace

namespace Journal {

// The first complete line is the header and every later one is a record. Only an unterminated
// fragment at the very end is skipped. Any complete line that fails its checksum or its checks
// refuses the whole journal, and nothing partial is returned.
JournalRecord read(const Path& file)
{
    bool live = false;
    const std::string text = readChecked(file, live);
    JournalRecord record;
    record.file = file;
    record.live = live;
    Parser parser(file, record);
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;  // the last line, cut short by a crash: never acted on
        const std::optional<std::string_view> line = verified(std::string_view(text).substr(start, end - start));
        if (!line)
            refuse(file, "damaged record");
        if (first)
            parser.header(*line);
        else
            parser.line(*line);
        first = false;
        start = end + 1;
    }
    // Still true when the file is empty or holds only an unterminated fragment.
    if (first)
        refuse(file, "empty or cut short before its header");
    parser.finish();
    return record;
}

// A folder that cannot be opened gives an empty listing. A name equal to the suffix alone is
// skipped. Every read failure is caught and listed with its message, so one bad journal never
// hides the others.
Listing readAll(const Path& folder)
{
    Listing listing;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return listing;
    std::vector<Path> files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > suffix.size() && name.ends_with(suffix))
            files.push_back(folder / std::string(name));
    }
    ::closedir(dir);
    for (const Path& file : files) {
        try {
            listing.records.push_back(read(file));
        } catch (const std::exception& error) {
            listing.refused.push_back({file, error.what()});
        }
    }
    // Ordered by the header's wall-clock start time. std::sort is not stable, so the order of
    // journals with equal start times is unspecified.
    std::sort(listing.records.begin(), listing.records.end(),
              [](const JournalRecord& a, const JournalRecord& b) { return a.startedNs < b.startedNs; });
    return listing;
}

// Only ended journals count: those that are not live and not interrupted, which includes a rename
// killed while writing its plan. Refused journals are never removed, and unlink failures are
// ignored. With five ended journals and keep = 3, the loop unlinks indices 0 and 1, the two
// oldest.
void prune(const Path& folder, std::size_t keep)
{
    Listing listing = readAll(folder);
    std::vector<const JournalRecord*> ended;
    for (const JournalRecord& record : listing.records) {
        if (!record.live && !record.interrupted())
            ended.push_back(&record);
    }
    if (ended.size() <= keep)
        return;
    for (std::size_t i = 0; i + keep < ended.size(); ++i)
        ::unlink(ended[i]->file.c_str());
}

}  // namespace Journal

}  // namespace corvane
