#include "core/trash/trash_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "core/filesystem/errors.h"
#include "core/support/spread.h"
#include "core/trash/trash.h"

namespace corvane::Trash {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";

bool isTrashFolder(const Path& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::lstat((folder / "info").c_str(), &st) == 0
        && S_ISDIR(st.st_mode) && ::lstat((folder / "files").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<Path> mountTops()
{
    std::vector<Path> tops;
    FILE* mounts = ::setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return tops;
    while (const mntent* entry = ::getmntent(mounts))
        tops.emplace_back(entry->mnt_dir);
    ::endmntent(mounts);
    return tops;
}

// Calls `f(name, st)` for each entry of `dir` (open on `fd`) but "." and "..",
// with what lstat tells of it; an entry gone meanwhile is left out.
template <typename F>
void forEachEntry(DIR* dir, int fd, F f)
{
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            f(entry->d_name, st);
    }
}

// Bytes below a folder, without following links; what cannot be read counts 0.
std::int64_t treeSize(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::int64_t total = 0;
    forEachEntry(dir, fd, [&](const char* child, const struct stat& st) {
        total += S_ISDIR(st.st_mode) ? treeSize(fd, child) : st.st_size;
    });
    ::closedir(dir);
    return total;
}

// A trashed folder's size from an earlier listing, when the folder is the same one.
std::optional<std::int64_t> knownSize(const TrashedItem& item, const KnownFolderSizes* known)
{
    if (known == nullptr)
        return std::nullopt;
    const auto found = known->find(item.infoFile.native());
    if (found == known->end() || found->second.first != item.identity)
        return std::nullopt;
    return found->second.second;
}

using Identity = std::pair<dev_t, ino_t>;

// One folder on the way down a tree being deleted: its name in its parent
// and the subfolders still to delete. Files go as soon as a folder is read.
struct Level {
    std::string name;
    Identity identity;
    std::vector<std::string> folders;
};

Path pathOf(const Path& top, const std::vector<Level>& levels, std::string_view child = {})
{
    Path path = top;
    for (std::size_t i = 1; i < levels.size(); ++i)
        path /= levels[i].name;
    return child.empty() ? path : path / std::string(child);
}

// Reads the folder open at `fd`, deletes its files and returns the level
// with its subfolders left to do.
Level enterLevel(int fd, std::string name, const Path& path)
{
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        throwErrno("delete", path);
    // A read-only folder (kept so by a copy) cannot give up its entries until it is writable.
    if ((own.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, own.st_mode | S_IRWXU);
    Level level{std::move(name), {own.st_dev, own.st_ino}, {}};
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        throwErrno("delete", path);
    }
    std::vector<std::string> files;
    forEachEntry(dir, fd, [&](const char* child, const struct stat& st) {
        (S_ISDIR(st.st_mode) ? level.folders : files).emplace_back(child);
    });
    ::closedir(dir);
    for (const std::string& file : files) {
        if (::unlinkat(fd, file.c_str(), 0) != 0 && errno != ENOENT)
            throwErrno("delete", path / file);
    }
    return level;
}

// Removes what the folder `top` holds, depth first, holding one descriptor
// at a time whatever the depth (a tree deeper than the descriptor limit is
// still deleted): going back up opens "..", checked to be the folder we came
// from. Takes `fd`. False when cancelled.
bool removeContents(int fd, const Path& top, const std::atomic<bool>* cancel)
{
    std::vector<Level> levels;
    try {
        levels.push_back(enterLevel(fd, {}, top));
        while (true) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                ::close(fd);
                return false;
            }
            Level& level = levels.back();
            if (!level.folders.empty()) {
                std::string name = std::move(level.folders.back());
                level.folders.pop_back();
                const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    throwErrno("delete", pathOf(top, levels, name));
                ::close(fd);
                fd = child;
                const Path path = pathOf(top, levels, name);
                levels.push_back(enterLevel(fd, std::move(name), path));
                continue;
            }
            if (levels.size() == 1)
                break;
            const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (parent < 0 || ::fstat(parent, &st) != 0 || Identity{st.st_dev, st.st_ino} != levels[levels.size() - 2].identity) {
                if (parent >= 0)
                    ::close(parent);
                errno = parent < 0 ? errno : ESTALE;
                throwErrno("delete", pathOf(top, levels));
            }
            ::close(fd);
            fd = parent;
            const Path removed = pathOf(top, levels);
            if (::unlinkat(fd, levels.back().name.c_str(), AT_REMOVEDIR) != 0)
                throwErrno("delete", removed);
            levels.pop_back();
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return true;
}

}  // namespace

std::vector<Path> topDirectoryTrashes(const Path& topDirectory)
{
    std::vector<Path> folders;
    const std::string uid = std::to_string(::getuid());
    for (const Path& folder : {topDirectory / ".Trash" / uid, topDirectory / (".Trash-" + uid)}) {
        if (isTrustedTopTrash(folder) && isTrashFolder(folder))
            folders.push_back(folder);
    }
    return folders;
}

std::vector<Path> userTrashFolders()
{
    std::vector<Path> folders;
    std::set<Path> seen;
    const auto consider = [&](const Path& folder) {
        if (seen.insert(folder).second)
            folders.push_back(folder);
    };
    if (const Path home = homeTrashDirectory(); isTrashFolder(home))
        consider(home);
    for (const Path& top : mountTops()) {
        for (const Path& folder : topDirectoryTrashes(top))
            consider(folder);
    }
    return folders;
}

KnownFolderSizes folderSizesOf(const std::vector<TrashedItem>& items)
{
    KnownFolderSizes sizes;
    for (const TrashedItem& item : items)
        if (item.isDirectory && item.sizeKnown)
            sizes.emplace(item.infoFile.native(), std::pair(item.identity, item.size));
    return sizes;
}

namespace {

// Where one trash folder's entries are read from, open once for them all.
struct Folder {
    const Path& trash;
    std::string filesPrefix;  // "TRASH/files/"
    std::string infoPrefix;   // "TRASH/info/"
    int filesFd;
    int infoFd;
};

// One entry of the trash folder, read from its .trashinfo and its file;
// nothing when either is missing or the entry does not parse.
std::optional<TrashedItem> readItem(const Folder& folder, const std::string& infoName, const KnownFolderSizes* known,
                                    FolderSizes sizes)
{
    const std::string name = infoName.substr(0, infoName.size() - infoSuffix.size());
    struct stat st {};
    if (::fstatat(folder.filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    InfoEntry recorded = readInfoEntryAt(folder.trash, folder.infoFd, infoName.c_str());
    if (!recorded.path)
        return std::nullopt;
    TrashedItem item;
    item.infoFile = folder.infoPrefix + infoName;
    item.location = folder.filesPrefix + name;
    item.originalPath = std::move(*recorded.path);
    item.deletionDate = std::move(recorded.deletionDate);
    // Read here, on the listing's thread: a table sorting by date would
    // otherwise parse (and consult the time zone) on every comparison.
    item.deletedAt = parseDeletionDate(item.deletionDate);
    item.isDirectory = S_ISDIR(st.st_mode);
    item.identity = {static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    item.size = st.st_size;
    if (item.isDirectory) {
        if (const auto size = knownSize(item, known))
            item.size = *size;
        else if (sizes == FolderSizes::walk)
            item.size = treeSize(folder.filesFd, name.c_str());
        else
            item.sizeKnown = false;
        if (!item.sizeKnown)
            item.size = 0;
    }
    return item;
}

std::vector<std::string> infoNamesIn(int infoFd)
{
    std::vector<std::string> names;
    const int copy = ::dup(infoFd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view infoName(entry->d_name);
        if (infoName.size() > infoSuffix.size() && infoName.ends_with(infoSuffix))
            names.emplace_back(infoName);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

std::vector<TrashedItem> listFolder(const Path& trash, const KnownFolderSizes* known, FolderSizes sizes)
{
    std::vector<TrashedItem> items;
    const Path files = trash / "files", info = trash / "info";
    const int infoFd = ::open(info.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (infoFd < 0)
        return items;
    const int filesFd = ::open(files.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (filesFd < 0) {
        ::close(infoFd);
        return items;
    }
    const Folder folder{trash, files.native() + '/', info.native() + '/', filesFd, infoFd};
    const std::vector<std::string> infoNames = infoNamesIn(infoFd);
    std::vector<std::optional<TrashedItem>> found(infoNames.size());
    spreadOverThreads(infoNames.size(), 500, [&](std::size_t i) { found[i] = readItem(folder, infoNames[i], known, sizes); });
    ::close(filesFd);
    ::close(infoFd);
    items.reserve(found.size());
    for (std::optional<TrashedItem>& item : found)
        if (item)
            items.push_back(std::move(*item));
    return items;
}

std::vector<TrashedItem> list(const std::vector<Path>& trashFolders, const KnownFolderSizes* known, FolderSizes sizes)
{
    std::vector<TrashedItem> items;
    for (const Path& folder : trashFolders) {
        auto some = listFolder(folder, known, sizes);
        items.insert(items.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return items;
}

void measureFolders(std::vector<TrashedItem>& items, const std::atomic<bool>* cancel)
{
    std::vector<TrashedItem*> unknown;
    for (TrashedItem& item : items)
        if (!item.sizeKnown)
            unknown.push_back(&item);
    spreadOverThreads(unknown.size(), 50, [&](std::size_t i) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        unknown[i]->size = treeSize(AT_FDCWD, unknown[i]->location.c_str());
        unknown[i]->sizeKnown = true;
    });
}

bool erase(const TrashedItem& item, const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        return false;
    struct stat st {};
    if (::lstat(item.location.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            const int fd = ::open(item.location.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                throwErrno("delete", item.location);
            if (!removeContents(fd, item.location, cancel))
                return false;
            if (::rmdir(item.location.c_str()) != 0)
                throwErrno("delete", item.location);
        } else if (::unlink(item.location.c_str()) != 0) {
            throwErrno("delete", item.location);
        }
    } else if (errno != ENOENT) {
        throwErrno("delete", item.location);
    }
    // The entry goes only once its file is gone.
    if (::unlink(item.infoFile.c_str()) != 0 && errno != ENOENT)
        throwErrno("delete", item.infoFile);
    return true;
}

namespace {

// Whether the entry `infoName` of the info/ folder open at `infoFd` is an
// old enough regular file whose item is missing from the files/ folder open
// at `filesFd`.
bool isOrphanEntry(int infoFd, int filesFd, const std::string& infoName, std::chrono::seconds minimumAge)
{
    struct stat st {};
    if (::fstatat(infoFd, infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
    if (std::chrono::system_clock::now() - changed < minimumAge)
        return false;
    const std::string name = infoName.substr(0, infoName.size() - infoSuffix.size());
    return ::fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

int removeOrphanEntriesIn(const Path& trash, std::chrono::seconds minimumAge)
{
    const int trashFd = ::open(trash.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (trashFd < 0)
        return 0;
    const int infoFd = ::openat(trashFd, "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int filesFd = ::openat(trashFd, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(trashFd);
    int removed = 0;
    // Without a files/ folder to look in, every entry would seem an orphan.
    if (infoFd >= 0 && filesFd >= 0) {
        for (const std::string& infoName : infoNamesIn(infoFd))
            if (isOrphanEntry(infoFd, filesFd, infoName, minimumAge) && ::unlinkat(infoFd, infoName.c_str(), 0) == 0)
                ++removed;
    }
    for (const int fd : {infoFd, filesFd})
        if (fd >= 0)
            ::close(fd);
    return removed;
}

}  // namespace

int removeOrphanEntries(const std::vector<Path>& trashFolders, std::chrono::seconds minimumAge)
{
    int removed = 0;
    for (const Path& trash : trashFolders)
        removed += removeOrphanEntriesIn(trash, minimumAge);
    return removed;
}

std::optional<std::int64_t> parseDeletionDate(const std::string& text)
{
    // Exactly YYYY-MM-DDThh:mm:ss, digits where digits go.
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // No trash existed before the epoch; mktime would quietly carry a 13th
    // month or a 32nd day into the next, so a date it changed is refused.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    const std::time_t when = std::mktime(&parts);
    if (when == static_cast<std::time_t>(-1) || parts.tm_mday != day || parts.tm_mon != month - 1)
        return std::nullopt;
    return static_cast<std::int64_t>(when);
}

std::optional<Path> trashedSince(const Path& originalPath, std::int64_t sinceNs, const Path& recorded)
{
    // DeletionDate= has whole seconds.
    const std::int64_t since = sinceNs / 1'000'000'000;
    const auto bearsOut = [&](const std::optional<Path>& path, const std::string& date) {
        const std::optional<std::int64_t> when = parseDeletionDate(date);
        return path && *path == originalPath && when && *when >= since;
    };
    if (!recorded.empty()) {
        const Path info = recorded.parent_path().parent_path() / "info" / (lastComponent(recorded) + ".trashinfo");
        struct stat st;
        const InfoEntry entry = readInfoEntry(info);
        if (::lstat(recorded.c_str(), &st) == 0 && bearsOut(entry.path, entry.deletionDate))
            return recorded;
        return std::nullopt;
    }
    std::optional<Path> found;
    std::int64_t newest = 0;
    for (const TrashedItem& item : list(userTrashFolders(), nullptr, FolderSizes::later)) {
        if (bearsOut(item.originalPath, item.deletionDate) && (!found || *item.deletedAt >= newest)) {
            found = item.location;
            newest = *item.deletedAt;
        }
    }
    return found;
}

}  // namespace corvane::Trash
