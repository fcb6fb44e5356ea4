// Zip archives, written and extracted in-process with libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <QUuid>

#include "core/errors.h"
#include "core/file_system_service.h"
#include "core/move_no_replace.h"
#include "core/name_parts.h"
#include "core/zip_names.h"

namespace corvane {

namespace {

constexpr std::size_t chunkSize = 1 << 20;

// libarchive decides the zip UTF-8 flag, and converts flagged names, by the
// calling thread's locale. The archive code therefore runs under a UTF-8
// locale of its own thread, and switches to "C" only to store a name that is
// not valid UTF-8 without the flag. Per-thread, so the process locale and
// other threads are untouched.
locale_t utf8Locale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(nullptr)))
                return l;
        }
        return locale_t(nullptr);
    }();
    return locale;
}

locale_t cLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : m_previous(locale ? ::uselocale(locale) : nullptr) {}
    ~ThreadLocale()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

struct ReadArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchiveFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveFree>;
using WriteArchive = std::unique_ptr<archive, WriteArchiveFree>;
using Entry = std::unique_ptr<archive_entry, EntryFree>;

class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

[[noreturn]] void throwCancelled(const Path& path)
{
    throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", path);
}

bool isAscii(std::string_view s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void report(const FileSystemService::Progress* progress, std::int64_t done, std::int64_t total)
{
    if (progress != nullptr && progress->report)
        progress->report(done, total);
}

// ---- Compressing ----

struct SourceEntry {
    std::string name;  // name in the archive, relative to the items' folder
    std::string path;
    struct stat st;
};

// Collects the entries of one item, a folder before what it holds. Only
// regular files, folders and links are stored; reading a pipe or a device
// could block or never end.
class SourceWalk {
public:
    SourceWalk(dev_t skipDevice, ino_t skipInode) : m_skipDevice(skipDevice), m_skipInode(skipInode) {}

    // Throws the operating system's error naming the item that failed.
    void addItem(const Path& item)
    {
        SourceEntry entry;
        entry.path = item.native();
        entry.name = lastComponent(item);
        if (::lstat(entry.path.c_str(), &entry.st) != 0)
            throwErrno("cannot compress", entry.path);
        add(std::move(entry));
    }

    std::vector<SourceEntry> entries;
    std::int64_t totalBytes = 0;

private:
    void add(SourceEntry entry)
    {
        const mode_t type = entry.st.st_mode & S_IFMT;
        if (entry.st.st_dev == m_skipDevice && entry.st.st_ino == m_skipInode)
            return;  // the archive being written, inside a compressed folder
        if (type == S_IFREG) {
            totalBytes += entry.st.st_size;
        } else if (type != S_IFDIR && type != S_IFLNK) {
            return;
        }
        if (type != S_IFDIR) {
            entries.push_back(std::move(entry));
            return;
        }
        entry.name.push_back('/');
        const std::string prefixName = entry.name;
        const std::string prefixPath = entry.path + '/';
        entries.push_back(std::move(entry));

        // The names are read first and the folder closed before descending, so
        // a deep tree holds one descriptor at a time.
        DIR* dir = ::opendir(prefixPath.c_str());
        if (dir == nullptr)
            throwErrno("cannot compress", entries.back().path);
        std::vector<std::string> names;
        while (const dirent* d = ::readdir(dir)) {
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            names.emplace_back(n);
        }
        ::closedir(dir);
        for (const std::string& name : names) {
            SourceEntry child;
            child.path = prefixPath + name;
            child.name = prefixName + name;
            if (::lstat(child.path.c_str(), &child.st) != 0)
                throwErrno("cannot compress", child.path);
            add(std::move(child));
        }
    }

    dev_t m_skipDevice;
    ino_t m_skipInode;
};

// The archive under construction: a hidden file next to its destination,
// removed unless committed, so that a failed or cancelled compression leaves
// nothing behind.
class PartialFile {
public:
    explicit PartialFile(const Path& destination)
    {
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
            m_path = destination.parent_path() / (".cvzip-" + id.left(16).toStdString());
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    ~PartialFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && m_fd != -1)
            ::unlink(m_path.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int fd() const { return m_fd; }
    bool commit(const Path& destination)
    {
        if (::close(m_fd) != 0) {
            m_fd = -2;  // closed, still to be removed
            return false;
        }
        m_fd = -2;
        if (const int error = moveNoReplace(m_path, destination); error != 0) {
            errno = error;
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    Path m_path;
    int m_fd = -1;
    bool m_committed = false;
};

class Compressor {
public:
    Compressor(const Path& archivePath, const FileSystemService::Progress* progress)
        : m_archivePath(archivePath), m_progress(progress), m_buffer(new char[chunkSize])
    {
    }

    // Writes every entry. Throws on failure: the operating system's error
    // naming the item or the archive where it is known.
    void write(archive* a, const SourceWalk& walk)
    {
        Entry entry(archive_entry_new());
        for (const SourceEntry& source : walk.entries) {
            if (m_progress != nullptr && m_progress->cancelled())
                throwCancelled(m_archivePath);
            archive_entry_clear(entry.get());
            writeEntry(a, entry.get(), source, walk.totalBytes);
        }
    }

private:
    [[noreturn]] void archiveFailed(archive* a) const
    {
        const int code = archive_errno(a);
        if (code > 0)
            throwError(std::error_code(code, std::generic_category()), "cannot compress", m_archivePath);
        throwError(Error::fileWriteUnknown, "cannot compress", m_archivePath);
    }

    void writeHeader(archive* a, archive_entry* entry, const std::string& name)
    {
        archive_entry_copy_pathname(entry, name.c_str());
        // Only names that are valid UTF-8 are flagged as such.
        const bool utf8 = isAscii(name) || ZipNames::isValidUtf8(name);
        ThreadLocale locale(utf8 ? utf8Locale() : cLocale());
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            archiveFailed(a);
    }

    void writeEntry(archive* a, archive_entry* entry, const SourceEntry& source, std::int64_t total)
    {
        const struct stat& st = source.st;
        archive_entry_set_perm(entry, st.st_mode & 07777);
        archive_entry_set_mtime(entry, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        archive_entry_set_uid(entry, st.st_uid);
        archive_entry_set_gid(entry, st.st_gid);
        switch (st.st_mode & S_IFMT) {
        case S_IFDIR:
            archive_entry_set_filetype(entry, AE_IFDIR);
            return writeHeader(a, entry, source.name);
        case S_IFLNK: {
            std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
            const ssize_t n = ::readlink(source.path.c_str(), target.data(), target.size());
            if (n < 0)
                throwErrno("cannot compress", source.path);
            if (static_cast<std::size_t>(n) >= target.size())
                throwError(Error::fileWriteUnknown, "cannot compress", source.path);  // changed meanwhile
            target.resize(static_cast<std::size_t>(n));
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, target.c_str());
            return writeHeader(a, entry, source.name);
        }
        default:
            return writeFile(a, entry, source, total);
        }
    }

    void writeFile(archive* a, archive_entry* entry, const SourceEntry& source, std::int64_t total)
    {
        const int fd = ::open(source.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throwErrno("cannot compress", source.path);
        FileCloser closer(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throwErrno("cannot compress", source.path);
        if (!S_ISREG(st.st_mode))
            throwError(Error::fileWriteUnknown, "cannot compress", source.path);  // replaced meanwhile
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, st.st_size);
        writeHeader(a, entry, source.name);
        // The size in the header is what the archive promises: write exactly
        // that much, even if the file grows meanwhile.
        std::int64_t remaining = st.st_size;
        while (remaining > 0) {
            if (m_progress != nullptr && m_progress->cancelled())
                throwCancelled(m_archivePath);
            const ssize_t n = ::read(fd, m_buffer.get(), std::min<std::int64_t>(remaining, chunkSize));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno("cannot compress", source.path);
            if (n == 0)
                throwError(Error::fileWriteUnknown, "cannot compress", source.path);  // shrank meanwhile
            if (archive_write_data(a, m_buffer.get(), static_cast<std::size_t>(n)) != n)
                archiveFailed(a);
            remaining -= n;
            m_done += n;
            report(m_progress, m_done, total);
        }
    }

    const Path& m_archivePath;
    const FileSystemService::Progress* m_progress;
    std::unique_ptr<char[]> m_buffer;
    std::int64_t m_done = 0;
};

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

class Extractor {
public:
    Extractor(const Path& archivePath, std::string root, const std::vector<ZipDirectoryEntry>& directory,
              LegacyNameEncoding legacy, const FileSystemService::Progress* progress)
        : m_archivePath(archivePath), m_root(std::move(root)), m_directory(directory), m_legacy(legacy),
          m_progress(progress)
    {
        if (m_root.back() != '/')
            m_root.push_back('/');
    }

    [[noreturn]] void corrupt() const { corrupt(m_archivePath); }
    [[noreturn]] static void corrupt(const Path& item)
    {
        throwError(Error::fileReadCorruptFile, "cannot extract", item);
    }

    // libarchive's entries come in the order of their places in the file,
    // the order of `directory`.
    void run(archive* in, archive* out, std::int64_t archiveSize)
    {
        archive_entry* entry = nullptr;
        std::size_t index = 0;
        for (;;) {
            if (m_progress != nullptr && m_progress->cancelled())
                throwCancelled(m_archivePath);
            const int r = archive_read_next_header(in, &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN || index >= m_directory.size())
                corrupt();
            const ZipDirectoryEntry& stored = m_directory[index++];
            if (archive_entry_is_encrypted(entry))
                throwError(Error::archiveEncrypted, "cannot extract", m_archivePath);
            const std::string relative = checkedName(entry, stored);
            if (relative.empty())
                continue;  // the destination itself
            const std::string full = m_root + relative;
            refuseTaken(full, archive_entry_filetype(entry) == AE_IFDIR);
            archive_entry_copy_pathname(entry, full.c_str());
            if (archive_write_header(out, entry) < ARCHIVE_WARN)
                writeFailed(out, full, true);
            const bool isFile = archive_entry_filetype(entry) == AE_IFREG;
            m_partial = isFile ? full : std::string();
            if (isFile)
                copyData(in, out, full, stored.size, archiveSize);
            if (archive_write_finish_entry(out) < ARCHIVE_WARN)
                writeFailed(out, full, false);
            m_partial.clear();
        }
        if (index != m_directory.size())
            corrupt();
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
            corrupt();
        throwError(Error::fileWriteUnknown, "cannot extract", full);
    }

    // The entry's name relative to the destination, or a refusal of the whole
    // archive when it could reach outside.
    std::string checkedName(archive_entry* entry, const ZipDirectoryEntry& stored)
    {
        if (archive_entry_hardlink(entry) != nullptr)
            corrupt();  // zip archives hold no hard links
        std::string name;
        if (!stored.extractName(m_legacy, name) || isRefusedName(name))
            corrupt();
        std::string relative = normalizedName(name);
        refuseLinkedParents(relative);
        return relative;
    }

    // An entry may not be written through a symbolic link, for example one the
    // archive itself created earlier. libarchive refuses that as well; this
    // check makes the refusal certain before anything is looked up through it.
    void refuseLinkedParents(const std::string& relative)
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
            if (S_ISLNK(st.st_mode))
                corrupt();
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
    void copyData(archive* in, archive* out, const std::string& full, std::uint64_t declared,
                  std::int64_t archiveSize)
    {
        const void* block;
        size_t size;
        la_int64_t offset;
        std::uint64_t delivered = 0;
        for (;;) {
            const int r = archive_read_data_block(in, &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r != ARCHIVE_OK || offset < 0 || static_cast<std::uint64_t>(offset) != delivered
                || size > declared - delivered)
                corrupt(full);
            if (archive_write_data_block(out, block, size, offset) < ARCHIVE_OK)
                writeFailed(out, full, false);
            delivered += size;
            if (m_progress != nullptr) {
                if (m_progress->cancelled())
                    throwCancelled(m_archivePath);
                report(m_progress, std::min(archive_filter_bytes(in, -1), archiveSize), archiveSize);
            }
        }
        if (delivered != declared)
            corrupt(full);
    }

    const Path& m_archivePath;
    std::string m_root;
    const std::vector<ZipDirectoryEntry>& m_directory;
    LegacyNameEncoding m_legacy;
    const FileSystemService::Progress* m_progress;
    std::string m_checkedParent;
    std::string m_partial;
};

// What the entries declare they hold, saturating rather than wrapping.
std::uint64_t declaredSize(const std::vector<ZipDirectoryEntry>& directory)
{
    std::uint64_t total = 0;
    for (const ZipDirectoryEntry& e : directory)
        total = e.size > UINT64_MAX - total ? UINT64_MAX : total + e.size;
    return total;
}

}  // namespace

void FileSystemService::compress(const std::vector<Path>& items, const Path& archivePath,
                                 const Progress* progress) const
{
    if (items.empty())
        return;
    auto failed = [&]() { throwError(Error::fileWriteUnknown, "cannot compress", archivePath); };
    struct stat st;
    if (::lstat(archivePath.c_str(), &st) == 0)
        throwError(std::make_error_code(std::errc::file_exists), "cannot compress", archivePath);

    PartialFile file(archivePath);
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0)
        throwErrno("cannot compress", archivePath);  // a read-only folder, for example
    SourceWalk walk(st.st_dev, st.st_ino);
    for (const Path& item : items) {
        if (progress != nullptr && progress->cancelled())
            throwCancelled(archivePath);
        walk.addItem(item);
    }

    ThreadLocale locale(utf8Locale());
    WriteArchive a(archive_write_new());
    archive_write_set_format_zip(a.get());
    archive_write_zip_set_compression_deflate(a.get());
    archive_write_set_bytes_per_block(a.get(), 256 * 1024);
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archive_write_open_fd(a.get(), file.fd()) != ARCHIVE_OK)
        failed();
    Compressor compressor(archivePath, progress);
    try {
        compressor.write(a.get(), walk);
    } catch (...) {
        archive_write_fail(a.get());
        throw;
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        errno = archive_errno(a.get());
        if (errno > 0)
            throwErrno("cannot compress", archivePath);
        failed();
    }
    if (!file.commit(archivePath))
        throwErrno("cannot compress", archivePath);
}

void FileSystemService::unzip(const Path& archivePath, const Path& destination, const Progress* progress,
                              LegacyNameEncoding legacyNames) const
{
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwErrno("cannot extract", archivePath);
    FileCloser closer(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throwErrno("cannot extract", archivePath);
    if (!S_ISREG(st.st_mode))
        Extractor::corrupt(archivePath);

    // The central directory decides: an archive without one (cut off) is
    // refused rather than read as a stream, which loses modes and links.
    std::vector<ZipDirectoryEntry> directory;
    switch (readZipDirectory(fd, directory)) {
    case ZipDirectoryStatus::ok:
        break;
    case ZipDirectoryStatus::readError:
        throwErrno("cannot extract", archivePath);
    case ZipDirectoryStatus::malformed:
    case ZipDirectoryStatus::overlapping:  // the same bytes extracted again and again
        Extractor::corrupt(archivePath);
    }
    for (const ZipDirectoryEntry& e : directory) {
        if (e.encrypted())
            throwError(Error::archiveEncrypted, "cannot extract", archivePath);
    }

    // libarchive resolves relative names against the process's working folder
    // and refuses any path through a symbolic link, including the
    // destination's own: so every name is given in full, below the
    // destination with its links resolved.
    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec)
        throw std::filesystem::filesystem_error("cannot extract", destination, ec);
    char resolved[PATH_MAX];
    if (::realpath(destination.c_str(), resolved) == nullptr)
        throwErrno("cannot extract", destination);

    // A few bytes can declare gigabytes: what does not fit is not started.
    struct statvfs volume;
    if (::statvfs(resolved, &volume) == 0) {
        const std::uint64_t available = std::uint64_t(volume.f_bavail) * volume.f_frsize;
        const std::uint64_t needed = declaredSize(directory);
        if (needed > available)
            throw NotEnoughSpaceError("cannot extract", destination, needed, available);
    }
    if (directory.empty())
        return;

    ThreadLocale locale(utf8Locale());
    ReadArchive in(archive_read_new());
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_fd(in.get(), fd, chunkSize) != ARCHIVE_OK)
        Extractor::corrupt(archivePath);

    WriteArchive out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    Extractor extractor(archivePath, resolved, directory, legacyNames, progress);
    try {
        extractor.run(in.get(), out.get(), st.st_size);
    } catch (...) {
        // A file cut off in the middle would pass for a complete one.
        out.reset();
        if (!extractor.partial().empty())
            ::unlink(extractor.partial().c_str());
        throw;
    }
}

Path FileSystemService::archiveDestination(const std::vector<Path>& items, const Path& folder) const
{
    std::string base = "Archive";
    if (items.size() == 1) {
        base = splitExtension(lastComponent(items.front())).stem;
    }
    return folder / uniqueDestinationName(base + ".zip", folder);
}

}  // namespace corvane
