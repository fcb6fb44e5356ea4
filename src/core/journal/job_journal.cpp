/*
 * Keeps a job's journal: an append-only text file per job in a private state folder, one event per
 * line, each line ending in " ~" and eight hex digits of its checksum, so a reader can tell a
 * whole line from a torn or altered one. A JobJournal is either made new, writing a header and an
 * optional "dest" line, or reopened from a record to carry on an interrupted job. Each event
 * method builds one line and hands it to append, which either buffers it while the journal is held
 * or writes it at once; release writes the buffer in one go, and sync releases and then flushes
 * the file and, once, its folder. A process-wide count of held files lets writers in one process
 * share a file whose flock would shut out a second open. A failed write closes the file, and every
 * later append does nothing.
 */
#include "core/journal/job_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/journal/journal_format.h"

namespace corvane {

namespace JournalFormat {

// The 32-bit FNV-1a hash of the line's bytes, taken before the " ~" that append adds.
std::uint32_t checksum(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

const char* kindName(JournalKind kind)
{
    switch (kind) {
    case JournalKind::copy: return "copy";
    case JournalKind::move: return "move";
    case JournalKind::extract: return "extract";
    case JournalKind::rename: return "rename";
    }
    // Reached only by a value outside the named cases, which is written as copy.
    return "copy";
}

const char* endName(JournalEnd end)
{
    switch (end) {
    case JournalEnd::finished: return "finished";
    case JournalEnd::cancelled: return "cancelled";
    case JournalEnd::failed: return "failed";
    case JournalEnd::none: break;
    }
    return "none";
}

const char* resolutionName(JournalResolution resolution)
{
    switch (resolution) {
    case JournalResolution::replace: return "replace";
    case JournalResolution::keepBoth: return "keepBoth";
    case JournalResolution::skip: return "skip";
    }
    return "skip";
}

bool isHexId(std::string_view id)
{
    // Exactly 16 lowercase hex digits, the form newId makes from 8 bytes.
    return id.size() == 16
        && std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An absolute path without ".", ".." or empty components: the only form a
// job writes, so anything else was not written by one.
bool isCleanAbsolute(const std::string& path)
{
    // Empty, relative, one-character or slash-ended paths are refused here, except the root
    // itself: "/" passes, while "" and "/a/" do not.
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return path == "/";
    std::size_t start = 1;
    // Walks the components between slashes: for "/a/b" the parts are "a" then "b", and start ends
    // past the size; "/a//b" fails on the empty part between the two slashes.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isPlainName(std::string_view name)
{
    // A NUL byte would end the name early for the system calls that get it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

}  // namespace JournalFormat

namespace {

using namespace JournalFormat;

const char* hexDigits = "0123456789abcdef";

std::string escaped(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Spaces, control bytes, bytes from 0x7F up, '%' and '~' become %XX, so a field never
        // holds the space that separates fields, a newline, or the '~' that starts the checksum; a
        // space becomes "%20".
        if (b <= 0x20 || b >= 0x7F || b == '%' || b == '~') {
            out += '%';
            out += hexDigits[b >> 4];
            out += hexDigits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::int64_t wallClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Journals this process holds open for writing, with how many writers: a
// lock (flock) is per open file, so a second writer here would be locked out
// by the first; writers of one process share instead.
std::mutex heldMutex;
std::map<Path, int> held;

// Adds one writer when this process already holds `file`; false means it holds none and the caller
// must take the flock itself.
bool holdHere(const Path& file)
{
    const std::lock_guard lock(heldMutex);
    const auto it = held.find(file);
    if (it == held.end())
        return false;
    ++it->second;
    return true;
}

void markHeld(const Path& file)
{
    const std::lock_guard lock(heldMutex);
    ++held[file];
}

void releaseHeld(const Path& file)
{
    const std::lock_guard lock(heldMutex);
    const auto it = held.find(file);
    // The entry goes with its last writer, so a later reopen takes the lock again.
    if (it != held.end() && --it->second == 0)
        held.erase(it);
}

// Cuts off a last line without its newline (a write a crash cut short).
void cutTornLine(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size == 0)
        return;
    std::string tail;
    off_t end = st.st_size;
    // Reads back in blocks of 4096 bytes until the last newline turns up; a file with no newline,
    // or a short read, is left as it is.
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - 4096);
        tail.resize(std::size_t(end - start));
        if (::pread(fd, tail.data(), tail.size(), start) != ssize_t(tail.size()))
            return;
        const std::size_t newline = tail.rfind('\n');
        if (newline != std::string::npos) {
            // With 10 bytes and the last newline at offset 6, keep is 7 and the three bytes after
            // it are cut; the cut is synced so that it survives.
            const off_t keep = start + off_t(newline) + 1;
            if (keep != st.st_size && ::ftruncate(fd, keep) == 0)
                ::fdatasync(fd);
            return;
        }
        end = start;
    }
}

// The journal folder, made if missing; refuses one that another user could
// write into or that is not a real folder.
bool ensureFolder(const Path& folder)
{
    std::error_code error;
    // Errors from create_directories are not checked; the lstat below decides, and chmod narrows a
    // folder that already existed.
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    struct stat st;
    // lstat, so a symbolic link to a folder is refused; the folder must belong to this user and be
    // writable by neither group nor others.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 022) == 0;
}

}  // namespace

namespace Journal {

Path folder()
{
    // XDG_STATE_HOME counts only when it is absolute; otherwise the folder lies under HOME, or
    // under the root when HOME is unset.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return Path(state) / "corvane" / "jobs";
    const char* home = std::getenv("HOME");
    return Path(home != nullptr ? home : "/") / ".local" / "state" / "corvane" / "jobs";
}

std::string newId()
{
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        // Only a kernel without getrandom gets here; time and pid still make
        // an id unlikely to repeat on one machine.
        const std::uint64_t mix = std::uint64_t(wallClockNs()) ^ (std::uint64_t(::getpid()) << 40);
        std::memcpy(bytes, &mix, sizeof bytes);
    }
    std::string id;
    // Each byte becomes two lowercase hex digits, high nibble first, giving the 16 characters that
    // isHexId accepts.
    for (const unsigned char b : bytes) {
        id += hexDigits[b >> 4];
        id += hexDigits[b & 15];
    }
    return id;
}

std::string temporaryName(std::string_view prefix, std::string_view id, std::string_view tail)
{
    std::string name(prefix);
    name += id;
    name += '-';
    name += tail;
    return name;
}

std::string idOfTemporary(std::string_view name)
{
    for (const std::string_view prefix : {".cvcopy-", ".cvextract-", ".cvrename-"}) {
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        // The id is the 16 characters right after a known prefix, which must be followed by '-'
        // and at least one more character; any other name gives an empty id.
        if (rest.size() > 17 && rest[16] == '-' && isHexId(rest.substr(0, 16)))
            return std::string(rest.substr(0, 16));
    }
    return {};
}

}  // namespace Journal

// When the folder is refused or the file cannot be opened, the journal stays without a file and
// its appends do nothing.
JobJournal::JobJournal(JournalKind kind, const Path& destination, const Path& folder)
    : m_id(Journal::newId())
{
    const Path where = folder.empty() ? Journal::folder() : folder;
    if (!ensureFolder(where))
        return;
    m_file = where / (m_id + std::string(suffix));
    // O_EXCL refuses a name that exists already, and O_APPEND puts each write at the current end.
    m_fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    markHeld(m_file);
    // The header holds the format's magic and version, the kind, the id, the user's numeric id and
    // the wall-clock time in nanoseconds.
    append(std::string(magic) + ' ' + std::to_string(version) + ' ' + kindName(kind) + ' ' + m_id + ' '
           + std::to_string(::getuid()) + ' ' + std::to_string(wallClockNs()));
    if (!destination.empty())
        append("dest " + escaped(destination.native()));
}

JobJournal JobJournal::reopen(const JournalRecord& record)
{
    JobJournal journal;
    journal.m_id = record.id;
    journal.m_file = record.file;
    // A journal this process already holds is shared: no second flock, which the open held one
    // would refuse, and its tail is left as the other writer has it.
    const bool shared = holdHere(record.file);
    journal.m_fd = ::open(record.file.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (journal.m_fd < 0) {
        if (shared)
            releaseHeld(record.file);
        return journal;
    }
    if (!shared) {
        // Another holder of the lock makes the journal come back closed, so nothing is written
        // into a file in use.
        if (::flock(journal.m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(std::exchange(journal.m_fd, -1));
            return journal;
        }
        markHeld(record.file);
        // A line a crash cut short is removed first, so new lines begin on a line of their own.
        cutTornLine(journal.m_fd);
    }
    return journal;
}

JobJournal::~JobJournal()
{
    if (m_fd < 0)
        return;
    // Lines still held reach the file before it closes.
    release();
    ::close(m_fd);
    releaseHeld(m_file);
}

JobJournal::JobJournal(JobJournal&& other) noexcept
    : m_id(std::move(other.m_id)), m_file(std::move(other.m_file)), m_fd(std::exchange(other.m_fd, -1)),
      m_folderSynced(other.m_folderSynced), m_held(other.m_held), m_pending(std::move(other.m_pending))
{
}

void JobJournal::append(std::string line)
{
    if (m_fd < 0)
        return;
    // "durable 3" is written as "durable 3 ~" followed by eight hex digits of its checksum,
    // highest digit first, and a newline.
    const std::uint32_t value = checksum(line);
    line += " ~";
    for (int shift = 28; shift >= 0; shift -= 4)
        line += hexDigits[(value >> shift) & 15];
    line += '\n';
    // While held, lines gather in m_pending and reach the file in a single write at release or
    // sync.
    if (m_held) {
        m_pending += line;
        return;
    }
    write(line);
}

void JobJournal::hold()
{
    m_held = true;
}

void JobJournal::release()
{
    m_held = false;
    if (!m_pending.empty())
        write(std::exchange(m_pending, {}));
}

void JobJournal::write(const std::string& line)
{
    if (m_fd < 0)
        return;
    std::size_t done = 0;
    // Loops over short writes and tries again when a signal interrupts the call.
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A full disk under the state folder: the job goes on unrecorded
            // rather than fail over its bookkeeping.
            ::close(std::exchange(m_fd, -1));
            releaseHeld(m_file);
            return;
        }
        done += std::size_t(n);
    }
}

void JobJournal::source(std::size_t item, const Path& path, std::int64_t size, std::int64_t timeNs)
{
    append("source " + std::to_string(item) + ' ' + escaped(path.native()) + ' ' + std::to_string(size) + ' '
           + std::to_string(timeNs));
}

void JobJournal::bytes(std::size_t item, std::int64_t bytes)
{
    append("bytes " + std::to_string(item) + ' ' + std::to_string(bytes));
}

void JobJournal::resolution(std::size_t item, JournalResolution resolution)
{
    append("resolution " + std::to_string(item) + ' ' + resolutionName(resolution));
}

void JobJournal::copying(std::size_t item, const Path& temporary)
{
    append("copying " + std::to_string(item) + ' ' + escaped(temporary.native()));
}

void JobJournal::replacing(std::size_t item, const Path& destination)
{
    append("replacing " + std::to_string(item) + ' ' + escaped(destination.native()));
}

void JobJournal::replaced(std::size_t item, const Path& inTrash)
{
    append("replaced " + std::to_string(item) + ' ' + escaped(inTrash.native()));
}

void JobJournal::placed(std::size_t item, const Path& path, std::int64_t size, std::int64_t timeNs,
                        std::uint64_t inode, std::uint64_t device, std::int64_t birthNs)
{
    std::string line = "placed " + std::to_string(item) + ' ' + escaped(path.native()) + ' ' + std::to_string(size)
                       + ' ' + std::to_string(timeNs) + ' ' + std::to_string(inode);
    // Device and birth time are left off when the device is zero, so the line then ends at the
    // inode.
    if (device != 0)
        line += ' ' + std::to_string(device) + ' ' + std::to_string(birthNs);
    append(std::move(line));
}

void JobJournal::folder(const Path& path)
{
    struct stat st;
    // stat follows links; a path it cannot reach leaves no line.
    if (::stat(path.c_str(), &st) == 0)
        append("folder " + escaped(path.native()) + ' ' + std::to_string(std::uint64_t(st.st_dev)) + ' '
               + std::to_string(std::uint64_t(st.st_ino)));
}

void JobJournal::legacyNames(std::string_view encoding) { append("names " + escaped(encoding)); }

void JobJournal::durable(std::size_t item) { append("durable " + std::to_string(item)); }
void JobJournal::removing(std::size_t item) { append("removing " + std::to_string(item)); }
void JobJournal::removed(std::size_t item) { append("removed " + std::to_string(item)); }

void JobJournal::plan(std::size_t item, const Path& old, std::string_view temporaryName, std::string_view newName,
                      std::uint64_t inode)
{
    append("plan " + std::to_string(item) + ' ' + escaped(old.native()) + ' ' + escaped(temporaryName) + ' '
           + escaped(newName) + ' ' + std::to_string(inode));
}

void JobJournal::planned() { append("planned"); }
void JobJournal::parked() { append("parked"); }
void JobJournal::ended(JournalEnd end) { append(std::string("end ") + endName(end)); }
void JobJournal::undone() { append("undone"); }

bool JobJournal::sync()
{
    // Held lines are written first, so the flush covers every line appended so far.
    release();
    if (m_fd < 0)
        return false;
    if (::fdatasync(m_fd) != 0)
        return false;
    // The folder is fsynced until that has once succeeded; a false result leaves it for the next
    // sync to try again.
    if (m_folderSynced)
        return true;
    // The journal's own name must survive too, once.
    const int folder = ::open(m_file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    m_folderSynced = synced;
    return synced;
}

}  // namespace corvane
