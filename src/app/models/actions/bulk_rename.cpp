#include "app/models/actions/bulk_rename.h"

#include <algorithm>
#include <cstdio>

#include "core/text/name_parts.h"

namespace corvane {

namespace {

// Names are matched as bytes: UTF-8 is self-synchronizing, so a valid UTF-8
// needle only matches at character boundaries, and bytes of a name that are
// not valid UTF-8 pass through untouched.
std::string replaceAll(const std::string& name, const std::string& find, const std::string& replace)
{
    if (find.empty())
        return name;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = name.find(find); at != std::string::npos; at = name.find(find, from)) {
        out.append(name, from, at - from).append(replace);
        from = at + find.size();
    }
    out.append(name, from, std::string::npos);
    return out;
}

std::string sequenceName(const std::string& oldName, const std::string& base, long long number, int padding)
{
    // Wider than any file name allows; keeps a typo from asking for a huge string.
    const int width = std::clamp(padding, 1, 255);
    char digits[300];
    std::snprintf(digits, sizeof digits, "%0*lld", width, number);
    std::string name = base + ' ' + digits;
    const std::string ext = splitExtension(oldName).extension;
    if (!ext.empty())
        name.append(".").append(ext);
    return name;
}

}  // namespace

std::vector<RenameEntry> BulkRename::plan(const std::vector<FileItem>& items, const Mode& mode)
{
    std::vector<RenameEntry> entries;
    entries.reserve(items.size());
    if (const auto* fr = std::get_if<FindReplace>(&mode)) {
        const std::string find = fr->find.toStdString();
        const std::string replace = fr->replace.toStdString();
        for (const FileItem& item : items)
            entries.push_back({item.url(), item.name, replaceAll(item.name, find, replace)});
    } else {
        const auto& seq = std::get<Sequence>(mode);
        const std::string base = seq.base.toStdString();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const FileItem& item = items[i];
            const std::string newName = base.empty()
                ? item.name
                : sequenceName(item.name, base, seq.start + static_cast<long long>(i), seq.padding);
            entries.push_back({item.url(), item.name, newName});
        }
    }
    return entries;
}

}  // namespace corvane

std::size_t std::hash<corvane::RenameEntry>::operator()(const corvane::RenameEntry& entry) const noexcept
{
    std::size_t h = std::hash<std::string>()(entry.url.native());
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(entry.oldName));
    mix(std::hash<std::string>()(entry.newName));
    return h;
}
