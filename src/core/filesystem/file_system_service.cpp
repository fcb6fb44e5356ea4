#include "core/filesystem/file_system_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <set>
#include <string_view>

#include "core/filesystem/errors.h"
#include "core/support/handles.h"
#include "core/support/spread.h"
#include "core/listing/name_collation.h"
#include "core/filesystem/item_paths.h"

namespace corvane {

namespace {

TimePoint toTimePoint(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)
                                                                  + std::chrono::nanoseconds(nanoseconds)));
}

// The folder to read: a folder given as a symbolic link is read at its fully
// resolved location, so that the children's locations lie under the target.
Path folderToRead(const Path& directory)
{
    struct stat st;
    if (::lstat(directory.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return directory;
    char resolved[PATH_MAX];
    if (::realpath(directory.c_str(), resolved) == nullptr)
        return directory;
    return Path(resolved);
}

// Fills in what a stat says of the record named item.name in `dirFd`. False
// when it could not be looked at (removed or unreadable since the folder was
// read): the record then keeps its defaults.
bool fillDetails(int dirFd, FileItem& item)
{
    const char* cname = item.name.c_str();
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME;
    if (::statx(dirFd, cname, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return false;
    const mode_t type = sx.stx_mode & S_IFMT;
    item.isSymbolicLink = type == S_IFLNK;
    if (sx.stx_mask & STATX_MTIME)
        item.modificationDate = toTimePoint(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if (item.isSymbolicLink) {
        // A link shows what it points to: a folder, or a file of the target's
        // size (a dangling link has none).
        struct stat target;
        const bool resolved = ::fstatat(dirFd, cname, &target, 0) == 0;
        item.isDirectory = resolved && S_ISDIR(target.st_mode);
        item.size = resolved && !item.isDirectory ? static_cast<std::int64_t>(target.st_size) : 0;
        return true;
    }
    item.isDirectory = type == S_IFDIR;
    item.size = !item.isDirectory && (sx.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(sx.stx_size) : 0;
    return true;
}

FileItem makeItem(int dirFd, const std::shared_ptr<const Path>& folder, std::string_view name, unsigned char dType)
{
    FileItem item(folder, std::string(name));
    // Unreadable: listed with defaults, except that the directory's own type
    // hint still tells a folder.
    if (!fillDetails(dirFd, item))
        item.isDirectory = dType == DT_DIR;
    return item;
}

// The one copy of the folder's location that a listing's records share; an
// update keeps the copy its listing already has.
std::shared_ptr<const Path> sharedFolder(const Path& folder, const std::vector<FileItem>& listing)
{
    const std::string_view trimmed = withoutTrailingSlashes(folder.native());
    if (!listing.empty() && listing.front().folder().native() == trimmed)
        return listing.front().sharedFolder();
    return std::make_shared<const Path>(std::string(trimmed));
}

// Copies and extractions on their way sit under hidden temporary names until
// they are placed: no items of the user's, even with hidden items shown.
bool isWorkInProgress(std::string_view name)
{
    return isTemporaryName(name) || name.starts_with(".cvextract-");
}

// A listing's stats are shared between threads from about this many entries on.
constexpr std::size_t statsPerThread = 1024;

std::vector<std::uint32_t> folderFirstOrder(const std::vector<FileItem>& items, std::size_t limit);

// Entry names read in one pass before any stat, so the records can be built
// into a vector of the exact size.
struct RawEntries {
    std::string names;  // each name followed by NUL
    std::vector<std::pair<std::size_t, unsigned char>> entries;  // offset, d_type
};

}  // namespace

std::vector<FileItem> FileSystemService::listDirectory(const Path& directory, bool showHidden,
                                                      const FirstRows& firstRows) const
{
    const Path folder = folderToRead(directory);
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir)
        throwErrno("cannot list folder", directory);
    const int fd = ::dirfd(dir.get());

    RawEntries raw;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.') {
            if (!showHidden)
                continue;
            if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0') || isWorkInProgress(name))
                continue;
        }
        raw.entries.emplace_back(raw.names.size(), entry->d_type);
        raw.names.append(name).push_back('\0');
        errno = 0;
    }
    const int readError = errno;
    if (readError != 0) {
        errno = readError;
        throwErrno("cannot list folder", directory);
    }

    const auto shared = sharedFolder(folder, {});
    std::vector<FileItem> items;
    items.reserve(raw.entries.size());
    std::vector<std::size_t> unsure;
    for (const auto& [offset, type] : raw.entries) {
        if (type == DT_LNK || type == DT_UNKNOWN)
            unsure.push_back(items.size());
        items.emplace_back(shared, std::string(raw.names.c_str() + offset));
        items.back().isDirectory = type == DT_DIR;
    }
    raw = RawEntries();  // freed before the stats
    // The order depends only on the names and on which entries are folders,
    // which the folder's own type hints tell for all but links and entries of
    // unknown type. Those are looked at first; then a large folder's first
    // rows are picked out and handed over before the rest are looked at.
    // Unreadable entries keep their defaults (and a folder's hint).
    spreadOverThreads(unsure.size(), statsPerThread, [&](std::size_t i) { fillDetails(fd, items[unsure[i]]); });
    if (firstRows && items.size() >= firstRowsThreshold) {
        const std::vector<std::uint32_t> order = folderFirstOrder(items, firstRowsCount);
        FileItemList first;
        first.reserve(firstRowsCount);
        for (std::size_t i = 0; i < firstRowsCount; ++i) {
            first.push_back(items[order[i]]);
            fillDetails(fd, first.back());
        }
        firstRows(std::move(first));
    }
    std::vector<char> looked(items.size(), 0);
    for (std::size_t i : unsure)
        looked[i] = 1;
    spreadOverThreads(items.size(), statsPerThread, [&](std::size_t i) {
        if (!looked[i])
            fillDetails(fd, items[i]);
    });
    sortFoldersFirstByName(items);
    return items;
}

std::vector<FileItem> FileSystemService::updateListing(const Path& directory, const std::vector<FileItem>& listing,
                                                      const std::vector<std::string>& names, bool showHidden) const
{
    const Path folder = folderToRead(directory);
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        throwErrno("cannot list folder", directory);
    const auto shared = sharedFolder(folder, listing);
    const std::set<std::string_view> changed(names.begin(), names.end());
    std::vector<FileItem> items;
    items.reserve(listing.size() + names.size());
    for (const FileItem& item : listing)
        if (!changed.contains(item.name))
            items.push_back(item);
    for (const std::string& name : names) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        if (name.front() == '.' && (!showHidden || isWorkInProgress(name)))
            continue;
        struct stat st;
        if (::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone
        items.push_back(makeItem(fd.get(), shared, name, DT_UNKNOWN));
    }
    sortFoldersFirstByName(items);
    return items;
}

namespace {

// Moves the records into the order of `indexes` (position i takes the record
// at indexes[i]) in place, one cycle of the permutation at a time: a second
// vector of a million records would cost a hundred megabytes at the peak.
void applyOrder(std::vector<FileItem>& items, std::vector<std::uint32_t>& indexes)
{
    for (std::uint32_t start = 0; start < indexes.size(); ++start) {
        if (indexes[start] == start)
            continue;
        FileItem held = std::move(items[start]);
        std::uint32_t at = start;
        while (indexes[at] != start) {
            const std::uint32_t from = indexes[at];
            items[at] = std::move(items[from]);
            indexes[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        indexes[at] = at;
    }
}

struct KeyEntry {
    std::uint32_t offset, length, index;
};

// The key's byte at `depth`, or -1 past its end.
int keyByte(const KeyEntry& e, std::size_t depth, std::string_view keys)
{
    return depth < e.length ? static_cast<unsigned char>(keys[e.offset + depth]) : -1;
}

// Puts the first `limit` of entries whose keys agree on their first `depth`
// bytes in order, by key and then by index (the rest end in no set order): a
// three-way radix quicksort, which looks at each byte of a shared prefix once
// per partition instead of once per comparison, and leaves alone partitions
// wholly past the limit. Names in a large folder often share long prefixes,
// where comparing whole keys spent most of a listing's time.
void sortKeys(KeyEntry* a, std::size_t n, std::size_t depth, std::string_view keys, std::size_t limit)
{
    while (n > 1 && limit > 0) {
        if (n < 24) {
            auto less = [keys, depth](const KeyEntry& x, const KeyEntry& y) {
                const int order = keys.substr(x.offset + depth, x.length - depth)
                                      .compare(keys.substr(y.offset + depth, y.length - depth));
                return order != 0 ? order < 0 : x.index < y.index;
            };
            std::partial_sort(a, a + std::min(n, limit), a + n, less);
            return;
        }
        const int p0 = keyByte(a[0], depth, keys), p1 = keyByte(a[n / 2], depth, keys),
                  p2 = keyByte(a[n - 1], depth, keys);
        const int pivot = std::max(std::min(p0, p1), std::min(std::max(p0, p1), p2));
        // a[0, lt) below the pivot, a[lt, i) equal, a[gt, n) above.
        std::size_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            const int c = keyByte(a[i], depth, keys);
            if (c < pivot)
                std::swap(a[lt++], a[i++]);
            else if (c > pivot)
                std::swap(a[i], a[--gt]);
            else
                ++i;
        }
        sortKeys(a, lt, depth, keys, std::min(lt, limit));
        if (gt < limit)
            sortKeys(a + gt, n - gt, depth, keys, limit - gt);
        if (lt >= limit)
            return;
        if (pivot < 0) {
            // Keys that ended here are equal: the directory's order decides.
            std::sort(a + lt, a + gt, [](const KeyEntry& x, const KeyEntry& y) { return x.index < y.index; });
            return;
        }
        limit = std::min(gt, limit) - lt;
        a += lt;
        n = gt - lt;
        ++depth;
    }
}

// The order of plain-ASCII names: one byte string per record (a folder flag,
// then the name's sort key) in byte order, the index breaking ties so that the
// sort is stable. Only the first `limit` positions are in order. Nothing when
// some name needs the collator.
std::optional<std::vector<std::uint32_t>> asciiOrder(const std::vector<FileItem>& items, std::size_t limit)
{
    std::string arena;
    arena.reserve(items.size() * 24);
    std::vector<KeyEntry> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t start = arena.size();
        arena.push_back(items[i].isDirectory ? '\x01' : '\x02');
        if (!NameCollation::appendSortKey(items[i].name, arena))
            return std::nullopt;
        entries.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(arena.size() - start),
                           static_cast<std::uint32_t>(i)});
    }
    sortKeys(entries.data(), entries.size(), 0, arena, limit);
    std::vector<std::uint32_t> indexes;
    indexes.reserve(entries.size());
    for (const KeyEntry& entry : entries)
        indexes.push_back(entry.index);
    return indexes;
}

// Positions of `items` folders first, then in name order; only the first
// `limit` of them are in order.
std::vector<std::uint32_t> folderFirstOrder(const std::vector<FileItem>& items, std::size_t limit)
{
    if (items.size() < std::numeric_limits<std::uint32_t>::max())
        if (auto order = asciiOrder(items, limit))
            return std::move(*order);

    std::vector<std::string_view> names;
    names.reserve(items.size());
    for (const FileItem& item : items)
        names.emplace_back(item.name);
    const NameKeys keys(std::move(names));

    std::vector<std::uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        if (items[a].isDirectory != items[b].isDirectory)
            return items[a].isDirectory;
        const int result = keys.compare(a, b);
        return result != 0 ? result < 0 : a < b;
    };
    if (limit < order.size())
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(), less);
    else
        std::sort(order.begin(), order.end(), less);
    return order;
}

}  // namespace

void sortFoldersFirstByName(std::vector<FileItem>& items)
{
    std::vector<std::uint32_t> order = folderFirstOrder(items, items.size());
    applyOrder(items, order);
}

}  // namespace corvane
