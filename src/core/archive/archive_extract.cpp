// Archives extracted in-process with libarchive: zip through its central
// directory, the other formats as libarchive reads them.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/archive/archive.h"
#include "core/archive/archive_names.h"
#include "core/archive/archive_support.h"
#include "core/archive/zip_names.h"
#include "core/text/name_parts.h"

namespace corvane {

namespace {

using namespace archive_support;

// ---- Extracting ----

bool isRefusedName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return true;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(begin, end - begin) == "..")
            return true;
        begin = end + 1;
    }
    return false;
}

// The entry's name with "." and empty components dropped.
std::string normalizedName(std::string_view name)
{
    std::string out;
    std::size_t begin = 0;
    while (begin < name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(begin, end - begin);
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out.push_back('/');
            out.append(part);
        }
        begin = end + 1;
    }
    return out;
}

[[noreturn]] void corruptEntry(const Path& item)
{
    throwError(Error::fileReadCorruptFile, "cannot extract", item);
}

// Only folders, links and regular files are extracted: anything else (a
// device, a pipe, a socket, an unknown type) has no place in an archive a
// user opens, and as root a device entry would make a device node.
bool isExtractedType(unsigned type)
{
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

// Writes the entries of one archive below one folder, whatever the format:
// checks their names, never writes through a link or onto an existing item,
// and checks their data against their declared size.
class EntryWriter {
public:
    EntryWriter(const Path& archivePath, std::string root, const JobControl* progress,
                std::int64_t archiveSize)
        : m_archivePath(archivePath), m_root(std::move(root)), m_progress(progress), m_archiveSize(archiveSize)
    {
        if (m_root.back() != '/')
            m_root.push_back('/');
    }

    const Path& archivePath() const { return m_archivePath; }
    [[noreturn]] void corruptArchive() const { corruptEntry(m_archivePath); }

    void checkCancelled() const
    {
        if (m_progress != nullptr)
            m_progress->checkpoint(m_archivePath);
    }

    // The entry's name relative to the destination ("" for the destination
    // itself), or a refusal of the whole archive when it could reach outside.
    std::string relativeName(std::string_view name)
    {
        if (isRefusedName(name))
            corruptArchive();
        std::string relative = normalizedName(name);
        refuseUnsafeParents(relative);
        return relative;
    }
    std::string fullName(const std::string& relative) const { return m_root + relative; }

    // Writes one entry at `full`. A regular file's data must fill exactly
    // `declared` bytes when `exact`, and may not pass it otherwise (sparse
    // files leave holes).
    void write(archive* in, archive* out, archive_entry* entry, const std::string& full, std::uint64_t declared,
               bool exact)
    {
        refuseTaken(full, archive_entry_filetype(entry) == AE_IFDIR);
        archive_entry_copy_pathname(entry, full.c_str());
        if (archive_write_header(out, entry) < ARCHIVE_WARN)
            writeFailed(out, full, true);
        const bool hasData = archive_entry_filetype(entry) == AE_IFREG
                             && (archive_entry_hardlink(entry) == nullptr || declared > 0);
        m_partial = hasData ? full : std::string();
        if (hasData)
            copyData(in, out, full, declared, exact);
        if (archive_write_finish_entry(out) < ARCHIVE_WARN)
            writeFailed(out, full, false);
        m_partial.clear();
    }

    void close(archive* out)
    {
        if (archive_write_close(out) < ARCHIVE_WARN)
            writeFailed(out, m_root, false);
    }

    // The file being written when a failure or cancellation struck.
    const std::string& partial() const { return m_partial; }

private:
    // The operating system's error when libarchive has one; a refusal of its
    // own (a name through a link) is a corrupt archive.
    [[noreturn]] void writeFailed(archive* out, const std::string& full, bool refusalIsCorrupt) const
    {
        const int code = archive_errno(out);
        if (code > 0)
            throwError(std::error_code(code, std::generic_category()), "cannot extract", full);
        if (refusalIsCorrupt)
            corruptArchive();
        throwError(Error::fileWriteUnknown, "cannot extract", full);
    }

    // An entry may not be written through a symbolic link, for example one the
    // archive itself created earlier. libarchive refuses that as well; this
    // check makes the refusal certain before anything is looked up through it.
    // Nor may it be written below anything else that is not a folder:
    // libarchive would delete that item to make room for the folder, whether
    // the archive put it there or it was there before.
    void refuseUnsafeParents(const std::string& relative)
    {
        const std::size_t lastSlash = relative.rfind('/');
        if (lastSlash == std::string::npos)
            return;
        const std::string parent = relative.substr(0, lastSlash);
        if (parent == m_checkedParent)
            return;
        std::size_t end = 0;
        while (end != std::string::npos) {
            end = parent.find('/', end + 1);
            const std::string prefix = m_root + parent.substr(0, end);
            struct stat st;
            if (::lstat(prefix.c_str(), &st) != 0)
                break;  // not there yet: created by the extraction as a folder
            if (!S_ISDIR(st.st_mode))
                corruptArchive();
        }
        m_checkedParent = parent;
    }

    // An existing item is never replaced; a folder entry onto a folder merges.
    static void refuseTaken(const std::string& full, bool isFolder)
    {
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0)
            return;
        if (isFolder && S_ISDIR(st.st_mode))
            return;
        throwError(std::make_error_code(std::errc::file_exists), "cannot extract", full);
    }

    // Any warning on the data (a bad CRC, more data than declared) and any
    // difference from the declared size fail the entry: libarchive would
    // otherwise cut or pad the file to that size and call it done.
    void copyData(archive* in, archive* out, const std::string& full, std::uint64_t declared, bool exact)
    {
        const void* block;
        size_t size;
        la_int64_t offset;
        std::uint64_t delivered = 0;  // where the data so far ends
        for (;;) {
            const int r = archive_read_data_block(in, &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            const auto at = static_cast<std::uint64_t>(offset);
            if (r != ARCHIVE_OK || offset < 0 || at < delivered || (exact && at != delivered) || at > declared
                || size > declared - at)
                corruptEntry(full);
            if (archive_write_data_block(out, block, size, offset) < ARCHIVE_OK)
                writeFailed(out, full, false);
            delivered = at + size;
            if (m_progress != nullptr) {
                checkCancelled();
                report(m_progress, std::min(archive_filter_bytes(in, -1), m_archiveSize), m_archiveSize);
            }
        }
        if (exact && delivered != declared)
            corruptEntry(full);
    }

    const Path& m_archivePath;
    std::string m_root;
    const JobControl* m_progress;
    std::int64_t m_archiveSize;
    std::string m_checkedParent;
    std::string m_partial;
};

// Runs `extract` with the writer, removing the file cut off by a failure.
template <typename F>
void extractCleanly(EntryWriter& writer, WriteArchive& out, F extract)
{
    try {
        extract();
    } catch (...) {
        // A file cut off in the middle would pass for a complete one.
        out.reset();
        if (!writer.partial().empty())
            ::unlink(writer.partial().c_str());
        throw;
    }
}

// A zip archive, entry by entry in the order of the central directory sorted
// by place (the order libarchive reads them in), each checked against its
// directory entry.
class ZipExtractor {
public:
    ZipExtractor(EntryWriter& writer, const std::vector<ZipDirectoryEntry>& directory, LegacyNameEncoding legacy)
        : m_writer(writer), m_directory(directory), m_legacy(legacy)
    {
    }

    void run(archive* in, archive* out)
    {
        archive_entry* entry = nullptr;
        std::size_t index = 0;
        for (;;) {
            m_writer.checkCancelled();
            const int r = archive_read_next_header(in, &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN || index >= m_directory.size())
                m_writer.corruptArchive();
            extractEntry(in, out, entry, m_directory[index++]);
        }
        if (index != m_directory.size())
            m_writer.corruptArchive();
        m_writer.close(out);
    }

private:
    void extractEntry(archive* in, archive* out, archive_entry* entry, const ZipDirectoryEntry& stored)
    {
        if (stored.encrypted() || archive_entry_is_encrypted(entry))
            throwError(Error::archiveEncrypted, "cannot extract", m_writer.archivePath());
        if (archive_entry_hardlink(entry) != nullptr)
            m_writer.corruptArchive();  // zip archives hold no hard links
        std::string name;
        if (!stored.extractName(m_legacy, name))
            m_writer.corruptArchive();
        const std::string relative = m_writer.relativeName(name);
        if (relative.empty())
            return;  // the destination itself
        const std::string full = m_writer.fullName(relative);
        // The directory's size is the one checked: the local header's, when
        // it differs, is not trusted.
        const unsigned type = archive_entry_filetype(entry);
        if (stored.localDisagrees || stored.hasSpecialType() || !isExtractedType(type))
            corruptEntry(full);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || std::strlen(target) != stored.size || ZipNames::crc32(target) != stored.crc)
                corruptEntry(full);
        }
        if (type == AE_IFREG)
            archive_entry_set_size(entry, static_cast<la_int64_t>(stored.size));
        else
            archive_entry_unset_size(entry);
        m_writer.write(in, out, entry, full, stored.size, true);
    }

    EntryWriter& m_writer;
    const std::vector<ZipDirectoryEntry>& m_directory;
    LegacyNameEncoding m_legacy;
};

// The file from `start` on, as libarchive's input: a zip behind a stub whose
// offsets leave the stub out reads as the archive it was before the stub was
// put in front (libarchive would otherwise look for its zip64 end record at
// the stated offset, and guess the rest).
class OffsetSource {
public:
    OffsetSource(int fd, std::uint64_t start, std::uint64_t end)
        : m_fd(fd), m_start(start), m_size(end - start), m_buffer(new char[chunkSize])
    {
    }

    int open(archive* in)
    {
        archive_read_set_read_callback(in, &OffsetSource::read);
        archive_read_set_seek_callback(in, &OffsetSource::seek);
        archive_read_set_skip_callback(in, &OffsetSource::skip);
        archive_read_set_callback_data(in, this);
        return archive_read_open1(in);
    }

private:
    static la_ssize_t read(archive* in, void* data, const void** buffer)
    {
        auto* self = static_cast<OffsetSource*>(data);
        const std::uint64_t wanted = std::min<std::uint64_t>(chunkSize, self->m_size - self->m_position);
        ssize_t n;
        do {
            n = ::pread(self->m_fd, self->m_buffer.get(), wanted, off_t(self->m_start + self->m_position));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            archive_set_error(in, errno, "read failed");
            return -1;
        }
        self->m_position += std::uint64_t(n);
        *buffer = self->m_buffer.get();
        return n;
    }
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* self = static_cast<OffsetSource*>(data);
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? std::int64_t(self->m_position)
                                                       : std::int64_t(self->m_size);
        const std::int64_t target = base + offset;
        if (target < 0 || std::uint64_t(target) > self->m_size)
            return ARCHIVE_FATAL;
        self->m_position = std::uint64_t(target);
        return target;
    }
    static la_int64_t skip(archive*, void* data, la_int64_t request)
    {
        auto* self = static_cast<OffsetSource*>(data);
        const auto skipped = std::min<std::uint64_t>(std::uint64_t(std::max<la_int64_t>(request, 0)),
                                                     self->m_size - self->m_position);
        self->m_position += skipped;
        return la_int64_t(skipped);
    }

    int m_fd;
    std::uint64_t m_start;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
    std::unique_ptr<char[]> m_buffer;
};

// An archive libarchive cannot read: encrypted ones say so, anything else
// is corrupt.
[[noreturn]] void refuseUnreadable(archive* in, const Path& archivePath)
{
    if (archive_read_has_encrypted_entries(in) > 0)
        throwError(Error::archiveEncrypted, "cannot extract", archivePath);
    corruptEntry(archivePath);
}

// A reader for the formats other than zip, with only the filters built into
// libarchive: none that runs another program.
ReadArchive streamReader()
{
    ReadArchive in(archive_read_new());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_bzip2(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_lzma(in.get());
    archive_read_support_filter_zstd(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    return in;
}

// The central directory decides: an archive without one (cut off) is
// refused rather than read as a stream, which loses modes and links.
std::vector<ZipDirectoryEntry> zipDirectory(int fd, const Path& archivePath, std::uint64_t* prefix = nullptr)
{
    std::vector<ZipDirectoryEntry> directory;
    switch (readZipDirectory(fd, directory, prefix)) {
    case ZipDirectoryStatus::ok:
        break;
    case ZipDirectoryStatus::readError:
        throwErrno("cannot extract", archivePath);
    case ZipDirectoryStatus::encrypted:
        throwError(Error::archiveEncrypted, "cannot extract", archivePath);
    case ZipDirectoryStatus::malformed:
    case ZipDirectoryStatus::overlapping:  // the same bytes extracted again and again
        corruptEntry(archivePath);
    }
    for (const ZipDirectoryEntry& e : directory) {
        if (e.encrypted())
            throwError(Error::archiveEncrypted, "cannot extract", archivePath);
    }
    return directory;
}

// Any other format libarchive reads (tar and its compressed forms, 7z, rar).
// These carry no directory to check against, so each entry's header decides
// its size; the formats' own checksums catch damaged data where they have
// them.
class StreamExtractor {
public:
    explicit StreamExtractor(EntryWriter& writer) : m_writer(writer) {}

    void run(archive* in, archive* out)
    {
        archive_entry* entry = nullptr;
        for (;;) {
            m_writer.checkCancelled();
            const int r = archive_read_next_header(in, &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN)
                refuseUnreadable(in, m_writer.archivePath());
            extractEntry(in, out, entry);
        }
        m_writer.close(out);
    }

private:
    void extractEntry(archive* in, archive* out, archive_entry* entry)
    {
        if (archive_entry_is_encrypted(entry))
            throwError(Error::archiveEncrypted, "cannot extract", m_writer.archivePath());
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr)
            m_writer.corruptArchive();
        const std::string relative = m_writer.relativeName(name);
        if (relative.empty())
            return;
        const std::string full = m_writer.fullName(relative);
        if (const char* target = archive_entry_hardlink(entry)) {
            linkWithin(entry, target, full);
        } else if (!isExtractedType(archive_entry_filetype(entry))) {
            corruptEntry(full);
        }
        const std::uint64_t declared =
            archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0
                ? static_cast<std::uint64_t>(archive_entry_size(entry))
                : 0;
        m_writer.write(in, out, entry, full, declared, false);
    }

    // A hard link may only name a regular file the archive has already put
    // below the destination.
    void linkWithin(archive_entry* entry, const char* target, const std::string& full)
    {
        const std::string relative = m_writer.relativeName(target);
        const std::string linked = m_writer.fullName(relative);
        struct stat st;
        if (relative.empty() || ::lstat(linked.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            corruptEntry(full);
        archive_entry_copy_hardlink(entry, linked.c_str());
    }

    EntryWriter& m_writer;
};

// What the entries declare they hold, saturating rather than wrapping.
std::uint64_t declaredSize(const std::vector<ZipDirectoryEntry>& directory)
{
    std::uint64_t total = 0;
    for (const ZipDirectoryEntry& e : directory)
        total = e.size > UINT64_MAX - total ? UINT64_MAX : total + e.size;
    return total;
}

// The archive, open for reading, with what fstat says of it.
class OpenArchive {
public:
    explicit OpenArchive(const Path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            throwErrno("cannot extract", path);
        if (::fstat(m_fd, &m_st) != 0) {
            const int error = errno;
            ::close(m_fd);
            errno = error;
            throwErrno("cannot extract", path);
        }
        if (!S_ISREG(m_st.st_mode)) {
            ::close(m_fd);
            corruptEntry(path);
        }
    }
    ~OpenArchive() { ::close(m_fd); }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    int fd() const { return m_fd; }
    std::int64_t size() const { return m_st.st_size; }
    const timespec& modified() const { return m_st.st_mtim; }

private:
    int m_fd;
    struct stat m_st;
};

// A zip read in the order of its central directory, `prefix` bytes into the
// file (a stub before it) or from its start.
class ZipReader {
public:
    ZipReader(const OpenArchive& file, std::uint64_t prefix, const Path& archivePath)
        : m_source(file.fd(), prefix, std::uint64_t(file.size())), m_in(archive_read_new())
    {
        archive_read_support_format_zip_seekable(m_in.get());
        const int opened =
            prefix > 0 ? m_source.open(m_in.get()) : archive_read_open_fd(m_in.get(), file.fd(), chunkSize);
        if (opened != ARCHIVE_OK)
            corruptEntry(archivePath);
    }
    archive* get() const { return m_in.get(); }

private:
    OffsetSource m_source;  // outlives the reader that calls it
    ReadArchive m_in;
};

// libarchive resolves relative names against the process's working folder
// and refuses any path through a symbolic link, including the destination's
// own: so every name is given in full, below the destination with its links
// resolved. Creates the destination when missing.
std::string resolvedDestination(const Path& destination)
{
    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec)
        throw std::filesystem::filesystem_error("cannot extract", destination, ec);
    char resolved[PATH_MAX];
    if (::realpath(destination.c_str(), resolved) == nullptr)
        throwErrno("cannot extract", destination);
    return resolved;
}

// No ARCHIVE_EXTRACT_SECURE_SYMLINKS: EntryWriter refuses every name through
// a link or below a file itself (refuseUnsafeParents, once per folder), where
// libarchive would walk the whole path from the root again for every file,
// several system calls per level, which made extracting many small files
// markedly slower.
WriteArchive diskWriter()
{
    WriteArchive out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    return out;
}

// Reads a streamed archive's headers in order, handing each entry and its
// name to `visit` until it returns false; a header that can't be read
// refuses the archive.
template <typename Visit>
void forEachStreamEntry(const OpenArchive& file, const Path& archivePath, Visit visit)
{
    ReadArchive in = streamReader();
    if (archive_read_open_fd(in.get(), file.fd(), chunkSize) != ARCHIVE_OK)
        refuseUnreadable(in.get(), archivePath);
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            return;
        const char* name = r < ARCHIVE_WARN ? nullptr : archive_entry_pathname(entry);
        if (name == nullptr)
            refuseUnreadable(in.get(), archivePath);
        if (!visit(entry, name))
            return;
    }
}

}  // namespace

void Archive::unzip(const Path& archivePath, const Path& destination, const JobControl* progress,
                    LegacyNameEncoding legacyNames)
{
    const OpenArchive file(archivePath);

    std::uint64_t prefix = 0;
    const std::vector<ZipDirectoryEntry> directory = zipDirectory(file.fd(), archivePath, &prefix);
    const std::string resolved = resolvedDestination(destination);

    // A few bytes can declare gigabytes: what does not fit is not started.
    struct statvfs volume;
    if (::statvfs(resolved.c_str(), &volume) == 0) {
        const std::uint64_t available = std::uint64_t(volume.f_bavail) * volume.f_frsize;
        const std::uint64_t needed = declaredSize(directory);
        if (needed > available)
            throw NotEnoughSpaceError("cannot extract", destination, needed, available);
    }
    if (directory.empty())
        return;

    ThreadLocale locale(utf8Locale());
    const ZipReader in(file, prefix, archivePath);
    WriteArchive out = diskWriter();
    EntryWriter writer(archivePath, resolved, progress, file.size());
    ZipExtractor extractor(writer, directory, legacyNames);
    extractCleanly(writer, out, [&] { extractor.run(in.get(), out.get()); });
}

void Archive::extractStream(const Path& archivePath, const Path& destination,
                            const JobControl* progress)
{
    const OpenArchive file(archivePath);
    const std::string resolved = resolvedDestination(destination);
    ThreadLocale locale(utf8Locale());
    ReadArchive in = streamReader();
    WriteArchive out = diskWriter();
    EntryWriter writer(archivePath, resolved, progress, file.size());
    StreamExtractor extractor(writer);
    if (archive_read_open_fd(in.get(), file.fd(), chunkSize) != ARCHIVE_OK)
        refuseUnreadable(in.get(), archivePath);
    extractCleanly(writer, out, [&] { extractor.run(in.get(), out.get()); });
}

Archive::ArchivedItem Archive::archivedItem(const Path& archivePath, const std::string& name,
                                            LegacyNameEncoding legacyNames)
{
    const OpenArchive file(archivePath);
    auto timePoint = [](std::int64_t seconds, long nanoseconds) {
        return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)
                                                                      + std::chrono::nanoseconds(nanoseconds)));
    };
    // A folder made only by the names below it has no date of its own.
    ArchivedItem item{true, 0, timePoint(file.modified().tv_sec, file.modified().tv_nsec)};
    auto describe = [&](archive_entry* entry, std::uint64_t size) {
        item.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
        const bool regular = archive_entry_filetype(entry) == AE_IFREG;
        item.size = regular ? std::int64_t(std::min<std::uint64_t>(size, INT64_MAX)) : 0;
        if (archive_entry_mtime_is_set(entry))
            item.modified = timePoint(archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    };
    ThreadLocale locale(utf8Locale());
    archive_entry* entry = nullptr;
    if (ArchiveNames::kindOf(lastComponent(archivePath)) == ArchiveNames::Kind::zip) {
        std::uint64_t prefix = 0;
        const std::vector<ZipDirectoryEntry> directory = zipDirectory(file.fd(), archivePath, &prefix);
        const ZipReader in(file, prefix, archivePath);
        // Headers come in the directory's order, which names them.
        for (const ZipDirectoryEntry& stored : directory) {
            if (archive_read_next_header(in.get(), &entry) < ARCHIVE_WARN)
                corruptEntry(archivePath);
            std::string entryName;
            if (stored.extractName(legacyNames, entryName) && normalizedName(entryName) == name) {
                describe(entry, stored.size);
                break;
            }
        }
        return item;
    }
    forEachStreamEntry(file, archivePath, [&](archive_entry* streamed, const char* entryName) {
        if (normalizedName(entryName) != name)
            return true;
        const la_int64_t size = archive_entry_size_is_set(streamed) ? archive_entry_size(streamed) : 0;
        describe(streamed, std::uint64_t(std::max<la_int64_t>(size, 0)));
        return false;
    });
    return item;
}

std::vector<std::string> Archive::archiveTopLevelNames(const Path& archivePath, std::size_t limit,
                                                       LegacyNameEncoding legacyNames)
{
    std::vector<std::string> names;
    // False once enough names are known.
    auto add = [&](std::string_view name) {
        if (isRefusedName(name))
            corruptEntry(archivePath);
        const std::string relative = normalizedName(name);
        std::string top = relative.substr(0, relative.find('/'));
        if (!top.empty() && std::find(names.begin(), names.end(), top) == names.end())
            names.push_back(std::move(top));
        return names.size() < limit;
    };
    const OpenArchive file(archivePath);
    if (ArchiveNames::kindOf(lastComponent(archivePath)) == ArchiveNames::Kind::zip) {
        for (const ZipDirectoryEntry& e : zipDirectory(file.fd(), archivePath)) {
            std::string name;
            if (!e.extractName(legacyNames, name))
                corruptEntry(archivePath);
            if (!add(name))
                break;
        }
        return names;
    }
    ThreadLocale locale(utf8Locale());
    forEachStreamEntry(file, archivePath, [&](archive_entry*, const char* name) { return add(name); });
    return names;
}

}  // namespace corvane
