#include "core/transfers/item_copier.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/filesystem/errors.h"
#include "core/filesystem/item_paths.h"
#include "core/support/handles.h"
#include "core/transfers/item_transfer.h"

namespace corvane::ItemTransfer {

namespace {

namespace fs = std::filesystem;

// With a JobControl, large files are copied in chunks of this size so that
// cancellation, pausing and progress are noticed at least this often; without one, in
// as few calls as the kernel allows.
constexpr off_t chunkSize = off_t(16) << 20;
constexpr off_t uncontrolledChunkSize = off_t(1) << 30;
constexpr std::size_t fallbackBufferSize = std::size_t(1) << 20;

// Errors whose cause lies with the destination rather than the source.
bool isDestinationError(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EFBIG || code == EROFS;
}

// The entry's path from the folder holding `item` ("item/docs/f5"), when the
// entry lies inside the item; empty otherwise.
std::string pathWithin(const Path& entry, const Path& item)
{
    const std::string& e = entry.native();
    const std::string& i = item.native();
    if (i.empty() || e.size() <= i.size() + 1 || e.compare(0, i.size(), i) != 0 || e[i.size()] != '/')
        return {};
    return lastComponent(item) + e.substr(i.size());
}

}  // namespace

std::exception_ptr namedWithin(const fs::filesystem_error& error, const Path& source, const Path& destination)
{
    for (const Path* item : {&source, &destination}) {
        if (std::string shown = pathWithin(error.path1(), *item); !shown.empty())
            return std::make_exception_ptr(ItemEntryError(error, std::move(shown)));
    }
    return std::make_exception_ptr(error);
}

[[noreturn]] void throwNamedWithin(const fs::filesystem_error& error, const Path& source, const Path& destination)
{
    std::rethrow_exception(namedWithin(error, source, destination));
}

class Copier::Impl {
public:
    Impl(const JobControl* control, Path source, Path temporary, Path destination, TakenEntries* taken)
        : m_control(control), m_source(std::move(source)), m_temporary(std::move(temporary)),
          m_destination(std::move(destination)), m_taken(taken), m_uid(::geteuid()), m_gid(::getegid())
    {
    }

    // Copies entry `name` of `srcDir` (described by `st`) to the new name
    // `dstName` in `dstDir`; `source` and `target` are their full paths.
    void copyEntry(int srcDir, const char* name, const struct stat& st, int dstDir, const char* dstName,
                   const Path& source, const Path& target)
    {
        checkCancel(source);
        const bool mayBeLinked = !S_ISDIR(st.st_mode) && st.st_nlink > 1;
        if (mayBeLinked && linkToEarlierCopy(st, dstDir, dstName)) {
            take(source, st);
            return;
        }
        struct stat seen = st;
        switch (st.st_mode & S_IFMT) {
        case S_IFDIR:
            copyDirectory(srcDir, name, st, dstDir, dstName, source, target);
            break;
        case S_IFREG:
            copyFile(srcDir, name, dstDir, dstName, source, target, seen);
            break;
        case S_IFLNK:
            copySymlink(srcDir, name, st, dstDir, dstName, source, target);
            break;
        default:
            copySpecial(st, dstDir, dstName, target);
            break;
        }
        if (mayBeLinked)
            m_links.emplace(std::make_pair(st.st_dev, st.st_ino), target);
        take(source, seen);
    }

    // Appends to the partial copy `out` of the regular file `in` from
    // `offset`, then gives it the file's metadata.
    void continueFile(int in, int out, off_t offset, const Path& source, const Path& target)
    {
        struct stat st;
        if (::fstat(in, &st) != 0)
            throwErrno("cannot read", source);
        if (offset < st.st_size)
            copyRange(in, out, offset, st.st_size, st, source, target);
        else if (::ftruncate(out, st.st_size) != 0)
            failAt("cannot write", target);
        applyMetadata(in, out, st, target);
    }

private:
    void take(const Path& source, const struct stat& st, bool copied = true)
    {
        if (m_taken)
            m_taken->insert_or_assign(source.native(), Taken{st.st_dev, st.st_ino, st.st_size, st.st_mtim, copied});
    }

    // An entry inside the item: a failure reading it is asked about on its
    // own, so that one unreadable file costs that file and not the whole
    // item. A failure writing the destination (a full disk) would fail every
    // entry after it too, and skipping them would leave a partial copy that
    // looks done: it fails the item.
    void copyChild(int srcDir, const char* name, const struct stat& st, int dstDir, const Path& source,
                   const Path& target)
    {
        struct stat current = st;
        for (;;) {
            const std::int64_t doneBefore = m_done;
            try {
                copyEntry(srcDir, name, current, dstDir, name, source, target);
                return;
            } catch (const fs::filesystem_error& error) {
                if (!m_control || !m_control->entryFailed || m_control->cancelled()
                    || error.code() == std::errc::operation_canceled || writingFailed(error))
                    throw;
                // What the failed attempt counted is counted again when it is retried.
                m_done = doneBefore;
                removeQuietly(target);
                const auto answer = m_control->entryFailed(source, namedWithin(error, m_source, m_destination));
                if (answer == JobControl::EntryFailure::skip) {
                    take(source, current, false);
                    return;
                }
                if (::fstatat(srcDir, name, &current, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT)
                        return;  // gone meanwhile: nothing left to copy
                    throwErrno("cannot read", source);
                }
            }
        }
    }

    bool writingFailed(const fs::filesystem_error& error) const
    {
        const std::error_code code = error.code();
        const bool errnoCode = code.category() == std::system_category() || code.category() == std::generic_category();
        return m_destinationFailed || (errnoCode && isDestinationError(code.value()));
    }

    // Errors name the item where the user will look for it, not the hidden
    // temporary copy.
    [[noreturn]] void failAt(const char* what, const Path& target)
    {
        const int code = errno;
        m_destinationFailed = true;
        const Path shown = target == m_temporary ? m_destination
                                                 : m_destination / target.lexically_relative(m_temporary);
        errno = code;
        throwErrno(what, shown);
    }

    void checkCancel(const Path& source) const { checkCancelled(m_control, source); }

    void report(std::int64_t bytesDone) const
    {
        if (m_control)
            m_control->reportProgress(bytesDone);
    }

    bool linkToEarlierCopy(const struct stat& st, int dstDir, const char* dstName)
    {
        const auto found = m_links.find(std::make_pair(st.st_dev, st.st_ino));
        if (found == m_links.end())
            return false;
        // A file system without hard links gets an independent copy instead.
        if (::linkat(AT_FDCWD, found->second.c_str(), dstDir, dstName, 0) != 0)
            return false;
        if (S_ISREG(st.st_mode)) {
            m_done += st.st_size;
            report(m_done);
        }
        return true;
    }

    void copyDirectory(int srcDir, const char* name, const struct stat& st, int dstDir, const char* dstName,
                       const Path& source, const Path& target)
    {
        FileDescriptor in(::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid())
            throwErrno("cannot open folder", source);
        // Owner-only until its contents are in: a read-only source folder must
        // still be writable while it is filled.
        if (::mkdirat(dstDir, dstName, S_IRWXU) != 0)
            failAt("cannot create folder", target);
        FileDescriptor out(::openat(dstDir, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!out.valid())
            failAt("cannot open folder", target);
        DirHandle dir(::fdopendir(in.get()));
        if (!dir)
            throwErrno("cannot read folder", source);
        in.release();
        const int fd = ::dirfd(dir.get());

        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0)
                    throwErrno("cannot read folder", source);
                break;
            }
            const char* child = entry->d_name;
            if (isDotOrDotDot(child))
                continue;
            struct stat childStat;
            if (::fstatat(fd, child, &childStat, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;  // removed while the folder was being copied
                throwErrno("cannot read", source / child);
            }
            copyChild(fd, child, childStat, out.get(), source / child, target / child);
        }
        applyMetadata(fd, out.get(), st, target);
    }

    // `st` becomes the file as opened: what was copied is its first st_size
    // bytes, however it grows meanwhile.
    void copyFile(int srcDir, const char* name, int dstDir, const char* dstName, const Path& source,
                  const Path& target, struct stat& st)
    {
        // Non-blocking, so that a FIFO swapped in since the folder was read
        // cannot hang the copy; it has no effect on regular files.
        FileDescriptor in(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.valid())
            throwErrno("cannot open", source);
        if (::fstat(in.get(), &st) != 0)
            throwErrno("cannot read", source);
        if (!S_ISREG(st.st_mode)) {
            errno = EAGAIN;
            throwErrno("changed while being copied", source);
        }
        FileDescriptor out(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    S_IRUSR | S_IWUSR));
        if (!out.valid())
            failAt("cannot create", target);

        if (st.st_size > 0 && !reflink(in.get(), out.get(), st)) {
            // A large file read from a cold cache comes faster with the
            // longer read-ahead of a sequential reader.
            if (st.st_size > chunkSize)
                ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            if (std::int64_t(st.st_blocks) * 512 < std::int64_t(st.st_size))
                copySparse(in.get(), out.get(), st, source, target);
            else
                copyRange(in.get(), out.get(), 0, st.st_size, st, source, target);
        }
        applyMetadata(in.get(), out.get(), st, target);
        if (out.close() != 0)
            failAt("cannot write", target);
        m_done += st.st_size;
        report(m_done);
    }

    bool reflink(int in, int out, const struct stat& st)
    {
        if (m_reflinkFailedOn == st.st_dev)
            return false;
        if (::ioctl(out, FICLONE, in) == 0)
            return true;
        // Asking again for every small file of the same file system costs a
        // system call each time for nothing.
        m_reflinkFailedOn = st.st_dev;
        return false;
    }

    // Copies only the data regions and leaves holes as holes.
    void copySparse(int in, int out, const struct stat& st, const Path& source, const Path& target)
    {
        off_t position = 0;
        while (position < st.st_size) {
            const off_t data = ::lseek(in, position, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO)
                    break;  // only a hole remains
                copyRange(in, out, position, -1, st, source, target);
                return;
            }
            off_t hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0)
                hole = st.st_size;
            copyRange(in, out, data, hole, st, source, target);
            position = hole;
        }
        if (::ftruncate(out, st.st_size) != 0)
            failAt("cannot write", target);
    }

    // Copies [start, end) at the same offsets, or from start to the end of
    // the file when end < 0.
    void copyRange(int in, int out, off_t start, off_t end, const struct stat& st, const Path& source,
                   const Path& target)
    {
        loff_t inOffset = start;
        loff_t outOffset = start;
        bool useFallback = m_copyRangeUnsupported;
        while (end < 0 || inOffset < end) {
            checkCancel(source);
            const off_t chunk = m_control ? chunkSize : uncontrolledChunkSize;
            const off_t length = end < 0 ? chunk : std::min<off_t>(chunk, end - inOffset);
            ssize_t n;
            if (!useFallback) {
                n = ::copy_file_range(in, &inOffset, out, &outOffset, std::size_t(length), 0);
                if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                              || errno == EPERM || errno == ETXTBSY || errno == EBADF)) {
                    m_copyRangeUnsupported = errno == ENOSYS;
                    useFallback = true;
                    continue;
                }
                // Pseudo files report data that copy_file_range does not see.
                if (n == 0 && inOffset == 0 && st.st_size > 0) {
                    useFallback = true;
                    continue;
                }
            } else {
                n = copyChunkByReading(in, out, inOffset, std::size_t(length), source, target);
                outOffset = inOffset;
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (isDestinationError(errno))
                    failAt("cannot write", target);
                throwErrno("cannot copy", source);
            }
            if (n == 0)
                break;
            if (st.st_size > chunkSize) {
                // The copy is flushed before the job is done: starting the
                // write of each chunk now lets the disk write while the next
                // is read, instead of all at the end.
                ::sync_file_range(out, outOffset - n, n, SYNC_FILE_RANGE_WRITE);
                report(m_done + std::min<std::int64_t>(inOffset, st.st_size));
            }
        }
    }

    // read/write for file systems that cannot copy in the kernel. Advances
    // `offset` and returns the bytes copied (0 at the end of the file).
    ssize_t copyChunkByReading(int in, int out, loff_t& offset, std::size_t length, const Path& source,
                               const Path& target)
    {
        if (m_buffer.empty())
            m_buffer.resize(fallbackBufferSize);
        const ssize_t n = ::pread(in, m_buffer.data(), std::min(length, m_buffer.size()), offset);
        if (n < 0) {
            if (errno == EINTR)
                return copyChunkByReading(in, out, offset, length, source, target);
            throwErrno("cannot read", source);
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(out, m_buffer.data() + written, std::size_t(n - written), offset + written);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                failAt("cannot write", target);
            }
            written += w;
        }
        offset += n;
        return n;
    }

    void copySymlink(int srcDir, const char* name, const struct stat& st, int dstDir, const char* dstName,
                     const Path& source, const Path& target)
    {
        std::string linkTarget(std::max<std::size_t>(std::size_t(st.st_size) + 1, 256), '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(srcDir, name, linkTarget.data(), linkTarget.size());
            if (n < 0)
                throwErrno("cannot read link", source);
            if (std::size_t(n) < linkTarget.size()) {
                linkTarget.resize(std::size_t(n));
                break;
            }
            linkTarget.resize(linkTarget.size() * 2);
        }
        if (::symlinkat(linkTarget.c_str(), dstDir, dstName) != 0)
            failAt("cannot create link", target);
        applyMetadataAt(dstDir, dstName, st, /*setMode=*/false);
    }

    void copySpecial(const struct stat& st, int dstDir, const char* dstName, const Path& target)
    {
        if (::mknodat(dstDir, dstName, st.st_mode & (S_IFMT | S_IRWXU), st.st_rdev) != 0)
            failAt("cannot create", target);
        applyMetadataAt(dstDir, dstName, st, /*setMode=*/true);
    }

    // Ownership where allowed, extended attributes, permissions, then times
    // (last, because everything before may touch them).
    void applyMetadata(int srcFd, int dstFd, const struct stat& st, const Path& target)
    {
        mode_t mode = st.st_mode & 07777;
        if (st.st_uid != m_uid || st.st_gid != m_gid) {
            if (::fchown(dstFd, st.st_uid, st.st_gid) != 0) {
                // Not allowed to give the item away: keep the group when we
                // belong to it, and drop set-id bits that would now be ours.
                if (::fchown(dstFd, uid_t(-1), st.st_gid) != 0)
                    mode &= ~mode_t(S_ISGID);
                mode &= ~mode_t(S_ISUID);
            }
        }
        copyExtendedAttributes(srcFd, dstFd);
        if (::fchmod(dstFd, mode) != 0)
            failAt("cannot set permissions", target);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(dstFd, times) != 0)
            failAt("cannot set dates", target);
    }

    // For links and special files, which cannot be opened; best effort like
    // `cp -a`, which also keeps going when a link's owner cannot be set.
    void applyMetadataAt(int dstDir, const char* dstName, const struct stat& st, bool setMode)
    {
        if (st.st_uid != m_uid || st.st_gid != m_gid)
            ::fchownat(dstDir, dstName, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        if (setMode)
            ::fchmodat(dstDir, dstName, st.st_mode & 07777, 0);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(dstDir, dstName, times, AT_SYMLINK_NOFOLLOW);
    }

    // Attributes the destination refuses (another file system, a security
    // label we may not set) are dropped, as `cp -a` does.
    static void copyExtendedAttributes(int srcFd, int dstFd)
    {
        ssize_t size = ::flistxattr(srcFd, nullptr, 0);
        if (size <= 0)
            return;
        std::string names(std::size_t(size), '\0');
        size = ::flistxattr(srcFd, names.data(), names.size());
        if (size <= 0)
            return;
        names.resize(std::size_t(size));
        std::string value;
        for (std::size_t begin = 0; begin < names.size();) {
            const char* attribute = names.c_str() + begin;
            begin += std::char_traits<char>::length(attribute) + 1;
            const ssize_t length = ::fgetxattr(srcFd, attribute, nullptr, 0);
            if (length < 0)
                continue;
            value.resize(std::size_t(length));
            const ssize_t read = ::fgetxattr(srcFd, attribute, value.data(), value.size());
            if (read >= 0)
                ::fsetxattr(dstFd, attribute, value.data(), std::size_t(read), 0);
        }
    }

    const JobControl* m_control;
    const Path m_source;
    const Path m_temporary;
    const Path m_destination;
    TakenEntries* m_taken;
    const uid_t m_uid;
    const gid_t m_gid;
    std::int64_t m_done = 0;
    // Set by a failure writing the destination, which no entry's retry or
    // skip can get past.
    bool m_destinationFailed = false;
    std::optional<dev_t> m_reflinkFailedOn;
    bool m_copyRangeUnsupported = false;
    std::string m_buffer;
    // Files with several names already copied, by (device, inode), so that
    // they stay one file with several names in the copy.
    std::map<std::pair<dev_t, ino_t>, Path> m_links;
};

Copier::Copier(const JobControl* control, Path source, Path temporary, Path destination, TakenEntries* taken)
    : m_impl(std::make_unique<Impl>(control, std::move(source), std::move(temporary), std::move(destination), taken))
{
}

Copier::~Copier() = default;

void Copier::copyEntry(int srcDir, const char* name, const struct stat& st, int dstDir, const char* dstName,
                       const Path& source, const Path& target)
{
    m_impl->copyEntry(srcDir, name, st, dstDir, dstName, source, target);
}

void Copier::continueFile(int in, int out, off_t offset, const Path& source, const Path& target)
{
    m_impl->continueFile(in, out, offset, source, target);
}

}  // namespace corvane::ItemTransfer
