#include "core/trash/trash.h"

#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "core/filesystem/errors.h"
#include "core/filesystem/private_folder.h"
#include "core/filesystem/small_file.h"
#include "core/paths/file_uri.h"
#include "core/transfers/item_transfer.h"

namespace corvane::Trash {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";
constexpr const char* trashWhat = "cannot move to the trash";

Path homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    passwd entry;
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && entry.pw_dir)
        return Path(entry.pw_dir);
    return Path("/");
}

// mkdir -p with owner-only permissions for what it creates, as the trash
// and the XDG folders above it should be.
void makeDirectories(const Path& path)
{
    Path current;
    for (const Path& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            throwErrno("cannot create the trash", current);
    }
}

// A trash folder we may use (isTrustedTopTrash), with files/ and info/
// inside; created when missing.
bool prepareTrashFolder(const Path& folder)
{
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    if (!isTrustedTopTrash(folder))
        return false;
    for (const char* sub : {"files", "info"}) {
        if (::mkdir((folder / sub).c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The device of the path, or of its nearest existing ancestor.
dev_t deviceOf(Path path)
{
    struct stat st;
    while (::stat(path.c_str(), &st) != 0) {
        if (!path.has_relative_path())
            return 0;
        path = path.parent_path();
    }
    return st.st_dev;
}

// The mount point holding `folder` (symbolic links resolved): the highest
// ancestor still on `device`.
Path mountTop(const Path& folder, dev_t device)
{
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        throwErrno(trashWhat, folder);
    Path top(resolved);
    std::free(resolved);
    struct stat st;
    while (top.has_relative_path()) {
        const Path parent = top.parent_path();
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

using Identity = std::pair<dev_t, ino_t>;

// `path` absolute, without "." and ".." components or a trailing slash: a
// spelling to compare, not to operate on (".." after a link means another
// folder to the kernel).
Path plainAbsolute(const Path& path)
{
    return ItemTransfer::withoutTrailingSlash(std::filesystem::absolute(path).lexically_normal());
}

// `ancestor` is `path` or one of the folders above it, by their spelling.
bool lexicallyHolds(const Path& ancestor, const Path& path)
{
    const std::string& a = ancestor.native();
    const std::string& p = path.native();
    return p.compare(0, a.size(), a) == 0 && (p.size() == a.size() || a == "/" || p[a.size()] == '/');
}

// The folders that hold `path` (itself included), as the path spells them
// and with links resolved, so that a link or a second mount of one of them
// is recognised too. Parts that do not exist yet are left out.
std::set<Identity> foldersHolding(const Path& path)
{
    std::set<Identity> found;
    const auto addWithAncestors = [&found](Path folder) {
        for (;;) {
            struct stat st;
            if (::stat(folder.c_str(), &st) == 0)
                found.emplace(st.st_dev, st.st_ino);
            if (!folder.has_relative_path())
                break;
            folder = folder.parent_path();
        }
    };
    const Path plain = plainAbsolute(path);
    addWithAncestors(plain);
    Path existing = plain;
    struct stat st;
    while (::stat(existing.c_str(), &st) != 0 && existing.has_relative_path())
        existing = existing.parent_path();
    if (const auto resolved = ItemTransfer::resolvedPath(existing))
        addWithAncestors(*resolved);
    return found;
}

// Refuses, before anything is created or moved, what must never go to the
// trash: "/" (whose entry would be named after an empty name), the home
// folder and the folders above it (the whole home would move), and a folder
// holding the trash that would receive it or the home trash (it would have
// to move into itself, or take the trash with it).
void refuseProtected(const Path& path, const struct stat& st, const std::vector<Path>& trashes)
{
    std::vector<Path> homes{homeDirectory()};
    passwd entry;
    passwd* account = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) == 0 && account && entry.pw_dir)
        homes.emplace_back(entry.pw_dir);

    const bool isFolder = S_ISDIR(st.st_mode);
    const Identity identity{st.st_dev, st.st_ino};
    const Path spelling = plainAbsolute(path);
    const auto holds = [&](const Path& inside) {
        return lexicallyHolds(spelling, plainAbsolute(inside)) || (isFolder && foldersHolding(inside).count(identity));
    };
    struct stat root;
    bool refused = !path.has_relative_path()
        || (isFolder && ::stat("/", &root) == 0 && Identity{root.st_dev, root.st_ino} == identity);
    for (const Path& home : homes)
        refused = refused || holds(home);
    if (refused)
        throwError(make_error_code(Error::trashRefusedProtected), trashWhat, path);
    for (const Path& trash : trashes) {
        if (holds(trash))
            throwError(make_error_code(Error::trashRefusedHoldsTrash), trashWhat, path);
    }
}

std::string localDeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The n-th name tried for an item in the trash: its own name, then
// "stem.2.ext", "stem.3.ext", ..., each short enough that NAME.trashinfo is
// still a valid file name.
std::string trashName(std::string_view name, long n)
{
    ItemTransfer::NameParts parts = ItemTransfer::splitExtension(name);
    std::string suffix = n > 1 ? "." + std::to_string(n) : std::string();
    if (!parts.extension.empty())
        suffix += "." + parts.extension;
    const std::size_t limit = NAME_MAX - infoSuffix.size();
    if (suffix.size() + 1 > limit) {
        parts.stem = std::string(name);
        suffix = n > 1 ? "." + std::to_string(n) : std::string();
    }
    return ItemTransfer::shortenedStem(parts.stem, limit - suffix.size()) + suffix;
}

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        text.remove_prefix(std::size_t(n));
    }
}

// Creates info/NAME.trashinfo exclusively under the first name free in both
// info/ and files/, and returns NAME.
std::string reserveEntry(const Path& trash, const Path& item, const std::string& contents)
{
    const std::string name = lastComponent(item);
    for (long n = 1;; ++n) {
        const std::string candidate = trashName(name, n);
        const Path infoPath = trash / "info" / (candidate + std::string(infoSuffix));
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throwErrno(trashWhat, item);
        }
        // An item left in files/ without its entry still holds the name.
        struct stat st;
        if (::lstat((trash / "files" / candidate).c_str(), &st) == 0) {
            ::close(fd);
            ::unlink(infoPath.c_str());
            continue;
        }
        try {
            writeAll(fd, contents);
        } catch (const std::system_error& error) {
            ::close(fd);
            ::unlink(infoPath.c_str());
            throw std::filesystem::filesystem_error(trashWhat, item, error.code());
        }
        if (::close(fd) != 0) {
            const int code = errno;
            ::unlink(infoPath.c_str());
            errno = code;
            throwErrno(trashWhat, item);
        }
        return candidate;
    }
}

Path infoPathOf(const Path& trashedItem)
{
    const Path item = ItemTransfer::withoutTrailingSlash(trashedItem);
    return item.parent_path().parent_path() / "info" / (lastComponent(item) + std::string(infoSuffix));
}

// The folder that relative Path= values of a trash folder start from.
std::optional<Path> relativeBase(const Path& trash)
{
    const std::string name = lastComponent(trash);
    if (name.rfind(".Trash-", 0) == 0)
        return trash.parent_path();
    if (lastComponent(trash.parent_path()) == ".Trash")
        return trash.parent_path().parent_path();
    return std::nullopt;
}

// Where an entry's Path= points: a home trash records absolute paths; a
// mount's trash records paths relative to the mount, which must stay inside
// it, so that a planted entry cannot send a restore anywhere else.
std::optional<Path> recordedLocation(const Path& trash, std::string_view value)
{
    auto bytes = decodePath(value);
    if (!bytes || bytes->empty())
        return std::nullopt;
    const Path recorded = Path(std::move(*bytes)).lexically_normal();
    const auto base = relativeBase(trash);
    if (!base)
        return recorded.is_absolute() ? std::optional(ItemTransfer::withoutTrailingSlash(recorded)) : std::nullopt;
    if (recorded.is_absolute() || recorded.empty() || *recorded.begin() == ".." || recorded == ".")
        return std::nullopt;
    return ItemTransfer::withoutTrailingSlash(*base / recorded);
}

// The text of an entry: a regular file (never a link, a FIFO or a device,
// which could block or never end) of at most `infoLimit` bytes. `name` is
// taken from `folder`, a descriptor or AT_FDCWD.
constexpr std::size_t infoLimit = 32 * 1024;
std::optional<std::string> readInfoFile(int folder, const char* name)
{
    return readSmallFile(folder, name, infoLimit, FinalLink::refuse);
}

// The keys of an entry's [Trash Info] group; `trash` is the trash folder
// that holds it.
InfoEntry parseInfoEntry(const Path& trash, std::string_view text)
{
    InfoEntry entry;
    bool inGroup = false;
    bool pathSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        if (line.starts_with("Path=") && !pathSeen) {
            pathSeen = true;
            entry.path = recordedLocation(trash, line.substr(5));
        } else if (line.starts_with("DeletionDate=") && entry.deletionDate.empty()) {
            entry.deletionDate = line.substr(13);
        }
    }
    return entry;
}

// Whether every folder of the tree at `item` can give up its entries: it is
// writable by us, or ours to make so. A folder that fails would leave a
// trashed item half removed after its copy was made.
bool removableTree(const Path& item)
{
    const auto check = [](const char* path, const struct stat* st, int type, struct FTW*) {
        if (type == FTW_DNR || type == FTW_NS)
            return 1;
        if (type != FTW_D)
            return 0;
        return st->st_uid == ::geteuid() || ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : 1;
    };
    return ::nftw(item.c_str(), check, 16, FTW_PHYS) == 0;
}

// Restores by copying, then removing the trashed item. An item that cannot
// leave the trash would otherwise be both restored and still trashed (and a
// restore from a folder we cannot write would look like a failure while its
// copy stays): its copy goes again. Whether it can go is asked first, so
// that the usual refusal costs no copy.
void restoreAcross(const Path& item, const Path& destination, const JobControl* control)
{
    const auto refuse = [&destination] {
        throwError(make_error_code(Error::trashRestoreSourceKept), "cannot restore", destination);
    };
    if (::faccessat(AT_FDCWD, item.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0 || !removableTree(item))
        refuse();
    const Path placed = ItemTransfer::copyItem(item, destination, control);
    const auto removeCopy = [&placed] {
        try {
            ItemTransfer::removeTree(placed, ItemTransfer::Permissions::makeWritable);
        } catch (...) {
            // The failure being reported matters more than a copy left behind.
        }
    };
    // On the disk before the trashed item goes, as a move across file systems.
    const int fd = ::open(placed.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool durable = fd >= 0 && ::syncfs(fd) == 0;
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!durable) {
        removeCopy();
        errno = syncError;
        throwErrno("cannot restore", destination);
    }
    try {
        ItemTransfer::removeTree(item, ItemTransfer::Permissions::makeWritable);
    } catch (const std::filesystem::filesystem_error&) {
        removeCopy();
        refuse();
    }
}

}  // namespace

bool isTrustedTopTrash(const Path& folder)
{
    if (!isPrivateFolder(folder))
        return false;
    if (lastComponent(folder).rfind(".Trash-", 0) == 0)
        return true;
    const Path shared = folder.parent_path();
    struct stat st;
    return lastComponent(shared) == ".Trash" && ::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX) != 0;
}

Path homeTrashDirectory()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const Path base = dataHome && dataHome[0] == '/' ? Path(dataHome) : homeDirectory() / ".local" / "share";
    return base / "Trash";
}

Path topDirectoryTrash(const Path& topDirectory)
{
    const std::string uid = std::to_string(::getuid());
    const Path shared = topDirectory / ".Trash";
    struct stat st;
    // Nothing is created in a shared folder that the rule would refuse anyway.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        if (prepareTrashFolder(shared / uid))
            return shared / uid;
    }
    const Path own = topDirectory / (".Trash-" + uid);
    errno = 0;
    if (!prepareTrashFolder(own)) {
        if (errno == 0 || errno == EEXIST)
            errno = EACCES;
        throwErrno(trashWhat, own);
    }
    return own;
}

Path moveToTrash(const Path& item)
{
    const Path path = std::filesystem::absolute(ItemTransfer::withoutTrailingSlash(item));
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        throwErrno(trashWhat, path);
    if (const std::string name = lastComponent(path); name == "." || name == "..") {
        errno = EINVAL;
        throwErrno(trashWhat, path);
    }

    const Path home = homeTrashDirectory();
    const bool toHomeTrash = deviceOf(home) == st.st_dev;
    std::vector<Path> trashes{home};
    if (!toHomeTrash && path.has_relative_path()) {
        // Either of the two trash folders a mount may have.
        struct stat parent;
        if (::stat(path.parent_path().c_str(), &parent) == 0 && parent.st_dev == st.st_dev) {
            const Path top = mountTop(path.parent_path(), st.st_dev);
            const std::string uid = std::to_string(::getuid());
            trashes.push_back(top / ".Trash" / uid);
            trashes.push_back(top / (".Trash-" + uid));
        }
    }
    refuseProtected(path, st, trashes);

    Path trash;
    Path recorded;
    if (toHomeTrash) {
        makeDirectories(home / "files");
        makeDirectories(home / "info");
        trash = home;
        recorded = path;
    } else {
        const Path folder = path.parent_path();
        // A mount point cannot leave its place; fail before creating a trash
        // folder on the file system above it.
        struct stat parent;
        if (::stat(folder.c_str(), &parent) == 0 && parent.st_dev != st.st_dev) {
            errno = EBUSY;
            throwErrno(trashWhat, path);
        }
        const Path top = mountTop(folder, st.st_dev);
        trash = topDirectoryTrash(top);
        // Relative to the mount, so that the entry stays valid wherever the
        // file system is mounted next time.
        char* resolved = ::realpath(folder.c_str(), nullptr);
        if (resolved == nullptr)
            throwErrno(trashWhat, path);
        recorded = (Path(resolved) / lastComponent(path)).lexically_relative(top);
        std::free(resolved);
    }

    const std::string contents = "[Trash Info]\nPath=" + encodePath(recorded.native())
        + "\nDeletionDate=" + localDeletionDate() + "\n";
    const std::string name = reserveEntry(trash, path, contents);
    const Path destination = trash / "files" / name;
    try {
        ItemTransfer::renameNoReplace(path, destination);
    } catch (...) {
        ::unlink((trash / "info" / (name + std::string(infoSuffix))).c_str());
        throw;
    }
    return destination;
}

InfoEntry readInfoEntry(const Path& infoFile)
{
    const auto text = readInfoFile(AT_FDCWD, infoFile.c_str());
    return text ? parseInfoEntry(infoFile.parent_path().parent_path(), *text) : InfoEntry{};
}

InfoEntry readInfoEntryAt(const Path& trash, int infoFolder, const char* name)
{
    const auto text = readInfoFile(infoFolder, name);
    return text ? parseInfoEntry(trash, *text) : InfoEntry{};
}

std::optional<Path> originalLocation(const Path& trashedItem)
{
    return readInfoEntry(infoPathOf(trashedItem)).path;
}

void restore(const Path& trashedItem, const Path& originalPath, const JobControl* control)
{
    const Path item = ItemTransfer::withoutTrailingSlash(trashedItem);
    const Path destination = ItemTransfer::withoutTrailingSlash(originalPath);
    std::filesystem::create_directories(destination.parent_path());
    try {
        ItemTransfer::renameNoReplace(item, destination);
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() != std::errc::cross_device_link)
            throw;
        restoreAcross(item, destination, control);
    }
    // Only an entry beside a files/ folder is a trash entry; anything else is
    // not ours to delete. A leftover entry would merely show a missing item.
    if (lastComponent(item.parent_path()) == "files")
        ::unlink(infoPathOf(item).c_str());
}

std::string encodePath(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> decodePath(std::string_view text) { return FileUri::decodePercent(text); }

}  // namespace corvane::Trash
