// Zip archives, written in-process with libarchive.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <QUuid>

#include "core/archive/archive.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/move_no_replace.h"
#include "core/text/name_parts.h"
#include "core/archive/archive_support.h"
#include "core/archive/zip_names.h"

namespace corvane {

namespace {

using namespace archive_support;

// Any byte of 0x80 or more makes the name non-ASCII, so "café" fails here and is left to the full
// UTF-8 check in writeHeader; pure ASCII names skip that check.
bool isAscii(std::string_view s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ---- Compressing ----

struct SourceEntry {
    std::string name;  // name in the archive, relative to the items' folder
    std::string path;
    // Filled by lstat, so a link describes itself rather than its target; writeEntry takes the
    // type, permissions, time and owners from it.
    struct stat st;
};

// Collects the entries of one item, a folder before what it holds. Only
// regular files, folders and links are stored; reading a pipe or a device
// could block or never end.
class SourceWalk {
public:
    // The device and inode identify the partial archive file; a walk over the folder that holds it
    // must not pack the archive into itself.
    SourceWalk(dev_t skipDevice, ino_t skipInode) : m_skipDevice(skipDevice), m_skipInode(skipInode) {}

    // Throws the operating system's error naming the item that failed.
    void addItem(const Path& item)
    {
        SourceEntry entry;
        entry.path = item.native();
        // The item's last component becomes its top-level name in the archive, so items from one
        // folder sit side by side at the archive's root.
        entry.name = lastComponent(item);
        if (::lstat(entry.path.c_str(), &entry.st) != 0)
            throwErrno("cannot compress", entry.path);
        add(std::move(entry));
    }

    // A folder is pushed before its contents, and Compressor writes the entries in exactly this
    // order.
    std::vector<SourceEntry> entries;
    // Counts only regular files, at their size when walked; it becomes the progress total, so
    // folders and links add nothing to it.
    std::int64_t totalBytes = 0;

private:
    void add(SourceEntry entry)
    {
        const mode_t type = entry.st.st_mode & S_IFMT;
        // Checked before the type, so the partial archive is skipped even though it is a regular
        // file.
        if (entry.st.st_dev == m_skipDevice && entry.st.st_ino == m_skipInode)
            return;  // the archive being written, inside a compressed folder
        if (type == S_IFREG) {
            totalBytes += entry.st.st_size;
        } else if (type != S_IFDIR && type != S_IFLNK) {
            // Pipes, sockets and devices are dropped silently rather than refused.
            return;
        }
        if (type != S_IFDIR) {
            entries.push_back(std::move(entry));
            return;
        }
        // The trailing slash marks a folder in the zip and prefixes its children: "photos/" plus
        // "a.jpg" gives "photos/a.jpg".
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
            // Skips only the "." and ".." entries; other hidden names are kept.
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            names.emplace_back(n);
        }
        ::closedir(dir);
        // add recurses here, so the call depth follows the depth of the tree.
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
        // Up to 16 random names are tried, retrying only on EEXIST; any other error ends the loop
        // with m_fd still negative, and errno is left for the caller to report.
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
            m_path = destination.parent_path() / (".cvzip-" + id.left(16).toStdString());
            // O_EXCL means an existing file is never opened, so a name taken between attempts
            // forces another try.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    ~PartialFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // m_fd is -1 when nothing was created, so nothing is unlinked then; -2 marks a file that
        // commit closed but did not rename.
        if (!m_committed && m_fd != -1)
            ::unlink(m_path.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int fd() const { return m_fd; }
    bool commit(const Path& destination)
    {
        // Closing comes first so a failing close fails the commit before the file is moved into
        // place.
        if (::close(m_fd) != 0) {
            m_fd = -2;  // closed, still to be removed
            return false;
        }
        m_fd = -2;
        // moveNoReplace returns an error number, which is placed in errno so the caller's
        // throwErrno reports it.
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
    Compressor(const Path& archivePath, const JobControl* progress)
        : m_archivePath(archivePath), m_progress(progress), m_buffer(new char[chunkSize])
    {
    }

    // Writes every entry. Throws on failure: the operating system's error
    // naming the item or the archive where it is known.
    void write(archive* a, const SourceWalk& walk)
    {
        // One entry object serves every source; it is cleared before each use so no field carries
        // over.
        Entry entry(archive_entry_new());
        for (const SourceEntry& source : walk.entries) {
            // The job control is consulted before each entry; a null pointer means no job control
            // at all.
            if (m_progress != nullptr)
                m_progress->checkpoint(m_archivePath);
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
        // The locale is held only for this header and restored when the guard leaves scope.
        ThreadLocale locale(utf8 ? utf8Locale() : cLocale());
        // Warnings are tolerated; only results below ARCHIVE_WARN fail.
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            archiveFailed(a);
    }

    void writeEntry(archive* a, archive_entry* entry, const SourceEntry& source, std::int64_t total)
    {
        const struct stat& st = source.st;
        // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
        archive_entry_set_perm(entry, st.st_mode & 07777);
        archive_entry_set_mtime(entry, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        archive_entry_set_uid(entry, st.st_uid);
        archive_entry_set_gid(entry, st.st_gid);
        switch (st.st_mode & S_IFMT) {
        case S_IFDIR:
            archive_entry_set_filetype(entry, AE_IFDIR);
            return writeHeader(a, entry, source.name);
        case S_IFLNK: {
            // The buffer is one byte longer than lstat's size: for a size of 10, a readlink result
            // of 11 shows the link grew after the walk.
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
        // The file is reopened without following links and stat'ed again, so the header uses the
        // size and type as they are now.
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
            if (m_progress != nullptr)
                m_progress->checkpoint(m_archivePath);
            // Reading at most the remaining count keeps a growing file from adding bytes the
            // header did not declare.
            const ssize_t n = ::read(fd, m_buffer.get(), std::min<std::int64_t>(remaining, chunkSize));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno("cannot compress", source.path);
            // End of file with bytes still remaining means the file is shorter than the size in
            // the header.
            if (n == 0)
                throwError(Error::fileWriteUnknown, "cannot compress", source.path);  // shrank meanwhile
            if (archive_write_data(a, m_buffer.get(), static_cast<std::size_t>(n)) != n)
                archiveFailed(a);
            remaining -= n;
            // m_done runs across all files, so progress is measured over the whole archive against
            // walk.totalBytes.
            m_done += n;
            report(m_progress, m_done, total);
        }
    }

    const Path& m_archivePath;
    const JobControl* m_progress;
    std::unique_ptr<char[]> m_buffer;
    std::int64_t m_done = 0;
};

}  // namespace

void Archive::compress(const std::vector<Path>& items, const Path& archivePath,
                       const JobControl* progress)
{
    // With no items, no archive file is created.
    if (items.empty())
        return;
    auto failed = [&]() { throwError(Error::fileWriteUnknown, "cannot compress", archivePath); };
    struct stat st;
    // lstat refuses an existing destination, a dangling link included.
    if (::lstat(archivePath.c_str(), &st) == 0)
        throwError(std::make_error_code(std::errc::file_exists), "cannot compress", archivePath);

    PartialFile file(archivePath);
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0)
        throwErrno("cannot compress", archivePath);  // a read-only folder, for example
    // st now describes the partial file, so the walk skips the archive being written.
    SourceWalk walk(st.st_dev, st.st_ino);
    for (const Path& item : items) {
        if (progress != nullptr)
            progress->checkpoint(archivePath);
        walk.addItem(item);
    }

    // The UTF-8 locale stays in force through close, and writeHeader switches to "C" only for a
    // single name.
    ThreadLocale locale(utf8Locale());
    WriteArchive a(archive_write_new());
    archive_write_set_format_zip(a.get());
    archive_write_zip_set_compression_deflate(a.get());
    archive_write_set_bytes_per_block(a.get(), 256 * 1024);
    // A last block of 1 byte means the final block is not padded, while writes are otherwise
    // buffered in 256 KiB blocks.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archive_write_open_fd(a.get(), file.fd()) != ARCHIVE_OK)
        failed();
    Compressor compressor(archivePath, progress);
    try {
        compressor.write(a.get(), walk);
    } catch (...) {
        // The archive is marked failed so that freeing it does not finish it; PartialFile then
        // removes the file as it unwinds.
        archive_write_fail(a.get());
        throw;
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        // libarchive's error is copied into errno so that throwErrno names the operating system's
        // error.
        errno = archive_errno(a.get());
        if (errno > 0)
            throwErrno("cannot compress", archivePath);
        failed();
    }
    // Only after a successful close is the partial file moved to its final name.
    if (!file.commit(archivePath))
        throwErrno("cannot compress", archivePath);
}

Path Archive::archiveDestination(const std::vector<Path>& items, const Path& folder)
{
    std::string base = "Archive";
    if (items.size() == 1) {
        // A single item gives the base its stem; several items share the base "Archive", and the
        // folder then settles the final name through uniqueDestinationName.
        base = splitExtension(lastComponent(items.front())).stem;
    }
    return folder / FileSystemService().uniqueDestinationName(base + ".zip", folder);
}

}  // namespace corvane
