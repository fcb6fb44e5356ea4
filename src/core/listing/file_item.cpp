/*
 * Keeps each directory entry as its name plus a shared pointer to its folder's path. The path
 * constructor splits a full path into the two, and url() joins them again. isAt() checks a path
 * against folder and name without building it. Equality and hashing both use the folder without
 * trailing slashes, so the two agree. View modes convert to and from their stored strings.
 */
#include "core/listing/file_item.h"

namespace corvane {

std::string lastComponent(const Path& path)
{
    const std::string& s = path.native();
    std::size_t end = s.size();
    // Trailing slashes are skipped first: "/a/b//" leaves end at 4, the last slash before it is at
    // 2, and the result is "b". An empty path gives an empty name.
    while (end > 1 && s[end - 1] == '/')
        --end;
    if (end == 1 && s[0] == '/')
        return "/";
    const std::size_t slash = s.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return s.substr(begin, end - begin);
}

namespace {

// The folder part of `url` as lastComponent() sees it, without trailing
// slashes ("/" for the root and for entries of the root).
std::string folderPart(const std::string& s)
{
    std::size_t end = s.size();
    while (end > 1 && s[end - 1] == '/')
        --end;
    // For "/a/b" the slash is at 2 and the folder is "/a". For "/b" the folder end reaches 0 and
    // gives "/". A path with no slash has no folder.
    const std::size_t slash = s.rfind('/', end == 0 ? 0 : end - 1);
    if (slash == std::string::npos)
        return {};
    std::size_t folderEnd = slash;
    while (folderEnd > 0 && s[folderEnd - 1] == '/')
        --folderEnd;
    return folderEnd == 0 ? std::string("/") : s.substr(0, folderEnd);
}

// A folder without trailing slashes, so that records of "/a/" and "/a" compare
// and hash alike, as their url()s are equal.
std::string_view trimmedFolder(const Path& folder) { return withoutTrailingSlashes(folder.native()); }

const Path& noFolder()
{
    static const Path empty;
    return empty;
}

}  // namespace

FileItem::FileItem(const Path& url, std::string name, bool isDirectory, std::int64_t size, TimePoint modificationDate,
                   bool isSymbolicLink)
    : name(std::move(name)), isDirectory(isDirectory), isSymbolicLink(isSymbolicLink), size(size),
      modificationDate(modificationDate)
{
    std::string folder = folderPart(url.native());
    // The root gives name "/" and folder "/"; leaving its folder null makes url() return just "/"
    // rather than "//".
    if (!folder.empty() && !(this->name == "/" && folder == "/"))
        m_folder = std::make_shared<const Path>(std::move(folder));
}

FileItem::FileItem(std::shared_ptr<const Path> folder, std::string name)
    : name(std::move(name)), m_folder(std::move(folder))
{
}

// A record without a folder returns one shared empty path, so the returned reference always stays
// valid.
const Path& FileItem::folder() const { return m_folder ? *m_folder : noFolder(); }

Path FileItem::url() const
{
    if (!m_folder || m_folder->empty())
        return Path(name);
    const std::string& folder = m_folder->native();
    std::string joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder);
    // A folder from the path constructor ends with a slash only when it is the root: folder "/"
    // and name "a" give "/a", folder "/x" gives "/x/a".
    if (folder.back() != '/')
        joined.push_back('/');
    joined.append(name);
    return Path(std::move(joined));
}

bool FileItem::isAt(const Path& url) const
{
    const std::string& s = url.native();
    if (!m_folder || m_folder->empty())
        return s == name;
    const std::string& folder = m_folder->native();
    // Same join rule as url(): for folder "/x" and name "a", the path "/x/a" must first pass the
    // length check 2 + 1 + 1 before any bytes are compared.
    const std::size_t separator = folder.back() == '/' ? 0 : 1;
    return s.size() == folder.size() + separator + name.size() && s.compare(0, folder.size(), folder) == 0
        && (separator == 0 || s[folder.size()] == '/') && s.compare(folder.size() + separator, name.size(), name) == 0;
}

// Rebuilds the whole record, so it gets a folder pointer of its own and no longer shares its
// listing's.
void FileItem::setUrl(const Path& url)
{
    *this = FileItem(url, lastComponent(url), isDirectory, size, modificationDate, isSymbolicLink);
}

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

std::string_view trimmedFolderOf(const FileItem& item) { return trimmedFolder(item.folder()); }

bool FileItem::operator==(const FileItem& other) const { return sameRecord(*this, other); }

bool sameRecord(const FileItem& x, const FileItem& y)
{
    // Cheap fields come first, and the folder bytes are compared only when the pointers differ. A
    // null folder and an empty path both read as the empty folder.
    return x.size == y.size && x.modificationDate == y.modificationDate && x.isDirectory == y.isDirectory
        && x.isSymbolicLink == y.isSymbolicLink && x.name == y.name
        && (x.sharedFolder() == y.sharedFolder() || trimmedFolder(x.folder()) == trimmedFolder(y.folder()));
}

bool sameListing(const FileItemList& a, const FileItemList& b)
{
    if (a.size() != b.size())
        return false;
    // Position by position, so the same records in another order do not match.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameRecord(a[i], b[i]))
            return false;
    }
    return true;
}

std::vector<Path> urlsOf(const FileItemList& items)
{
    std::vector<Path> urls;
    urls.reserve(items.size());
    for (const FileItem& item : items)
        urls.push_back(item.url());
    return urls;
}

std::string_view rawValue(ViewMode mode)
{
    switch (mode) {
    case ViewMode::list: return "list";
    case ViewMode::column: return "column";
    case ViewMode::icons: return "icons";
    }
    return "list";
}

std::optional<ViewMode> viewModeFromRaw(std::string_view raw)
{
    if (raw == "list")
        return ViewMode::list;
    if (raw == "column")
        return ViewMode::column;
    if (raw == "icons")
        return ViewMode::icons;
    // Matching is exact and case-sensitive, so every string rawValue() returns reads back to its
    // mode.
    return std::nullopt;
}

}  // namespace corvane

std::size_t std::hash<corvane::FileItem>::operator()(const corvane::FileItem& item) const noexcept
{
    // The folder is hashed without trailing slashes, as sameRecord() compares it, so equal records
    // hash alike.
    std::size_t h = std::hash<std::string_view>()(corvane::trimmedFolderOf(item));
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(item.name));
    mix(std::hash<bool>()(item.isDirectory));
    mix(std::hash<std::int64_t>()(item.size));
    mix(std::hash<std::int64_t>()(item.modificationDate.time_since_epoch().count()));
    mix(std::hash<bool>()(item.isSymbolicLink));
    return h;
}
