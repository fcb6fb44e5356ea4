#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/support/handles.h"

namespace corvane {

namespace {

TimePoint toTimePoint(const struct statx_timestamp& t)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(t.tv_sec)
                                                                  + std::chrono::nanoseconds(t.tv_nsec)));
}

// A symbolic link: where it points, and the kind, size and permissions of
// its target when that resolves (a link's own are meaningless, and changing
// them changes the target's). Its dates stay its own, as the list shows them.
void describeLink(const Path& url, FileInfo& info)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(url.c_str(), target.data(), target.size());
    if (length >= 0) {
        target.resize(static_cast<std::size_t>(length));
        info.linkTarget = Path(std::move(target));
    }
    struct stat resolved;
    if (::stat(url.c_str(), &resolved) != 0)
        return;
    info.isDirectory = S_ISDIR(resolved.st_mode);
    info.byteSize = info.isDirectory ? std::nullopt : std::optional<std::int64_t>(resolved.st_size);
    info.posixPermissions = resolved.st_mode & 07777;
}

}  // namespace

FileInfo FileSystemService::info(const Path& url) const
{
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_UID;
    if (::statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        throwErrno("cannot read details", url);

    FileInfo info;
    info.name = lastComponent(url);
    info.isDirectory = (sx.stx_mode & S_IFMT) == S_IFDIR;
    if (!info.isDirectory)
        info.byteSize = (sx.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(sx.stx_size) : 0;
    // Not every file system records a creation date; then it stays absent.
    if (sx.stx_mask & STATX_BTIME)
        info.created = toTimePoint(sx.stx_btime);
    if (sx.stx_mask & STATX_MTIME)
        info.modified = toTimePoint(sx.stx_mtime);
    if (sx.stx_mask & STATX_MODE)
        info.posixPermissions = sx.stx_mode & 07777;
    if (sx.stx_mask & STATX_UID)
        info.ownerID = sx.stx_uid;
    info.isSymbolicLink = (sx.stx_mode & S_IFMT) == S_IFLNK;
    if ((sx.stx_mode & S_IFMT) == S_IFLNK)
        describeLink(url, info);
    return info;
}

void FileSystemService::setPermissions(const Path& url, int mode) const
{
    if (::fchmodat(AT_FDCWD, url.c_str(), static_cast<mode_t>(mode & 07777), 0) != 0)
        throwErrno("cannot change permissions", url);
}

std::int64_t FileSystemService::directorySize(const Path& folder, const JobControl* progress) const
{
    std::int64_t total = 0;
    // Folders waiting to be read. One folder is open at a time, so a deep tree
    // cannot run out of descriptors.
    std::vector<std::string> pending{folder.native()};
    while (!pending.empty()) {
        if (progress != nullptr && progress->cancelled())
            break;
        std::string path = std::move(pending.back());
        pending.pop_back();
        const DirHandle dir(::opendir(path.c_str()));
        if (!dir)
            continue;  // unreadable or gone: passed over
        const int fd = ::dirfd(dir.get());
        if (path.back() != '/')
            path.push_back('/');
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_name[0] == '.')
                continue;  // hidden, and "." and ".."
            unsigned char type = entry->d_type;
            struct stat st;
            if (type == DT_REG || type == DT_UNKNOWN) {
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_REG)
                total += st.st_size;
            else if (type == DT_DIR)
                pending.push_back(path + entry->d_name);
        }
        if (progress != nullptr && progress->report)
            progress->report(total, -1);
    }
    return total;
}

std::optional<std::int64_t> FileSystemService::volumeAvailableCapacity(const Path& url) const
{
    struct statvfs sv;
    if (::statvfs(url.c_str(), &sv) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

}  // namespace corvane
