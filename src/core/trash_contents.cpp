/*
 * Finds this user's trash folders, lists what they hold and deletes items for good.
 * userTrashFolders gives the home trash and any per-mount trashes, list passes each one to
 * listFolder, and the resulting items can then be handed to erase. Each item pairs
 * info/NAME.trashinfo, read through readInfoEntry, with files/NAME. Sizes and deletions work
 * through directory descriptors opened with O_NOFOLLOW, so no link is followed, and erase removes
 * an entry only after its file is gone.
 */
#include "core/trash_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "core/errors.h"
#include "core/trash.h"

namespace corvane::Trash {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";

bool isTrashFolder(const Path& folder)
{
    struct stat st {};
    // Each of the three checks uses lstat, so a trash folder, info or files that is a symbolic
    // link is not taken as a trash folder.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::lstat((folder / "info").c_str(), &st) == 0
        && S_ISDIR(st.st_mode) && ::lstat((folder / "files").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<Path> mountTops()
{
    std::vector<Path> tops;
    // When the mount table cannot be opened there are no mount tops, and only the home trash can
    // be found.
    FILE* mounts = ::setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return tops;
    while (const mntent* entry = ::getmntent(mounts))
        tops.emplace_back(entry->mnt_dir);
    ::endmntent(mounts);
    return tops;
}

// Bytes below a folder, without following links; what cannot be read counts 0.
std::int64_t treeSize(int parent, const char* name)
{
    // Paths are resolved relative to `parent`, and O_NOFOLLOW makes a link in place of a folder
    // fail here, so it counts 0.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::int64_t total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A folder's own st_size is never added. For example, a folder holding a 10-byte file and
        // a subfolder with a 5-byte file gives 15. A symbolic link counts as the size of the link
        // itself.
        total += S_ISDIR(st.st_mode) ? treeSize(fd, entry->d_name) : st.st_size;
    }
    ::closedir(dir);
    return total;
}

// Removes what `fd` (a folder) holds, depth first; false when cancelled.
bool removeContents(int fd, const Path& folder, const std::atomic<bool>* cancel)
{
    // A read-only folder (kept so by a copy) cannot give up its entries until it is writable.
    struct stat own {};
    // Only the owner bits are added, so mode 0555 becomes 0755.
    if (::fstat(fd, &own) == 0 && (own.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, own.st_mode | S_IRWXU);
    // The descriptor is duplicated because closedir closes the one it wraps, while the caller's
    // `fd` is still needed for fstatat and unlinkat below.
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir)
        throwErrno("delete", folder);
    // The names are gathered first so that nothing is unlinked while readdir is still walking the
    // folder.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view child(entry->d_name);
        if (child != "." && child != "..")
            names.emplace_back(child);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        // Cancelling is checked before each entry. What is already removed stays removed, and this
        // folder itself is left for the caller.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        struct stat st {};
        // An entry that vanished since it was read is skipped.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                throwErrno("delete", folder / name);
            const bool done = removeContents(child, folder / name, cancel);
            ::close(child);
            if (!done)
                return false;
            // A subfolder is removed only after its contents have gone.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                throwErrno("delete", folder / name);
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            throwErrno("delete", folder / name);
        }
    }
    return true;
}

}  // namespace

std::vector<Path> userTrashFolders()
{
    std::vector<Path> folders;
    std::set<Path> seen;
    const auto consider = [&](const Path& folder) {
        // `seen` drops a path met twice, for example a mount point listed more than once, while
        // the home trash stays first.
        if (isTrashFolder(folder) && seen.insert(folder).second)
            folders.push_back(folder);
    };
    consider(homeTrashDirectory());
    const std::string uid = std::to_string(::getuid());
    for (const Path& top : mountTops()) {
        // A shared .Trash counts only when it is a sticky folder, not a link.
        struct stat st {};
        const Path shared = top / ".Trash";
        // The lstat check rejects a link named .Trash, and the sticky bit is required.
        if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
            consider(shared / uid);
        consider(top / (".Trash-" + uid));
    }
    return folders;
}

std::vector<TrashedItem> listFolder(const Path& trash)
{
    std::vector<TrashedItem> items;
    DIR* dir = ::opendir((trash / "info").c_str());
    if (!dir)
        return items;
    const int filesFd = ::open((trash / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view infoName(entry->d_name);
        // The name must be longer than the suffix, so a file named just ".trashinfo" is skipped.
        if (infoName.size() <= infoSuffix.size() || !infoName.ends_with(infoSuffix))
            continue;
        const std::string name(infoName.substr(0, infoName.size() - infoSuffix.size()));
        struct stat st {};
        // If files/ could not be opened, every entry is skipped. The lstat-style check still finds
        // a dangling link.
        if (filesFd < 0 || ::fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TrashedItem item;
        item.infoFile = trash / "info" / std::string(infoName);
        InfoEntry recorded = readInfoEntry(item.infoFile);
        // An entry without a Path= value is left out.
        if (!recorded.path)
            continue;
        item.location = trash / "files" / name;
        item.originalPath = std::move(*recorded.path);
        item.deletionDate = std::move(recorded.deletionDate);
        item.isDirectory = S_ISDIR(st.st_mode);
        item.size = item.isDirectory ? treeSize(filesFd, name.c_str()) : st.st_size;
        items.push_back(std::move(item));
    }
    if (filesFd >= 0)
        ::close(filesFd);
    ::closedir(dir);
    return items;
}

std::vector<TrashedItem> list(const std::vector<Path>& trashFolders)
{
    std::vector<TrashedItem> items;
    for (const Path& folder : trashFolders) {
        auto some = listFolder(folder);
        items.insert(items.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return items;
}

bool erase(const TrashedItem& item, const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        return false;
    struct stat st {};
    // lstat is used so that a link is unlinked itself and its target is untouched.
    if (::lstat(item.location.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            const int fd = ::open(item.location.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                throwErrno("delete", item.location);
            bool done = false;
            try {
                // The catch closes the descriptor before the error is passed on.
                done = removeContents(fd, item.location, cancel);
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            // When cancelled, the folder and its entry both stay.
            if (!done)
                return false;
            if (::rmdir(item.location.c_str()) != 0)
                throwErrno("delete", item.location);
        } else if (::unlink(item.location.c_str()) != 0) {
            throwErrno("delete", item.location);
        }
    } else if (errno != ENOENT) {
        // ENOENT means the item is already gone, so the entry is still removed.
        throwErrno("delete", item.location);
    }
    // The entry goes only once its file is gone.
    if (::unlink(item.infoFile.c_str()) != 0 && errno != ENOENT)
        throwErrno("delete", item.infoFile);
    return true;
}

std::optional<std::int64_t> parseDeletionDate(const std::string& text)
{
    std::tm parts{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six fields must parse. "2026-12-13T02:15:00" gives year 2026, month 12, day 13,
    // 02:15:00, and any trailing text is ignored.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A value of -1 lets mktime decide whether daylight saving time applied at that local time.
    parts.tm_isdst = -1;
    const std::time_t when = std::mktime(&parts);
    // mktime returns -1 when the time cannot be represented.
    if (when == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(when);
}

}  // namespace corvane::Trash
