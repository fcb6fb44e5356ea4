#include "core/listing/file_item.h"

namespace corvane {

std::string lastComponent(const Path& path)
{
    const std::string& s = path.native();
    std::size_t end = s.size();
    while (end > 1 && s[end - 1] == '/')
        --end;
    if (end == 1 && s[0] == '/')
        return "/";
    const std::size_t slash = s.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return s.substr(begin, end - begin);
}

bool sameRecord(const FileItem& x, const FileItem& y)
{
    return x.size == y.size && x.modificationDate == y.modificationDate && x.isDirectory == y.isDirectory
        && x.isSymbolicLink == y.isSymbolicLink && x.name == y.name && x.url.native() == y.url.native();
}

bool sameListing(const FileItemList& a, const FileItemList& b)
{
    if (a.size() != b.size())
        return false;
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
        urls.push_back(item.url);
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
    return std::nullopt;
}

}  // namespace corvane

std::size_t std::hash<corvane::FileItem>::operator()(const corvane::FileItem& item) const noexcept
{
    std::size_t h = std::hash<std::string>()(item.url.native());
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(item.name));
    mix(std::hash<bool>()(item.isDirectory));
    mix(std::hash<std::int64_t>()(item.size));
    mix(std::hash<std::int64_t>()(item.modificationDate.time_since_epoch().count()));
    mix(std::hash<bool>()(item.isSymbolicLink));
    return h;
}
