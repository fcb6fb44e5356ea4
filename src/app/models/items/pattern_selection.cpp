/*
 * Computes new selection sets from a tab's visible items: changed() adds or removes the items
 * whose names match a glob pattern, and inverted() takes the visible complement. Both return fresh
 * sets and leave their inputs untouched.
 */
#include "app/models/items/pattern_selection.h"

#include "core/search/name_pattern.h"

namespace corvane::PatternSelection {

std::set<Path> changed(const FileItemList& visible, const std::set<Path>& current, const QString& pattern,
                       Change change)
{
    // The pattern is passed as UTF-8 bytes, to be tested against the names' raw bytes.
    const QByteArray bytes = pattern.toUtf8();
    const NamePattern globs(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                            NamePattern::Kind::glob, CaseSensitivity::insensitive);
    std::set<Path> result = current;
    // A blank pattern would match everything; it is taken as no pattern.
    if (globs.matchesEverything())
        return result;
    for (const FileItem& item : visible) {
        if (!globs.matches(item.name))
            continue;
        if (change == Change::select)
            result.insert(item.url());
        else
            result.erase(item.url());
    }
    return result;
}

std::set<Path> inverted(const FileItemList& visible, const std::set<Path>& current)
{
    // The result starts empty, so selected items that are not visible are left out of it.
    std::set<Path> result;
    for (const FileItem& item : visible) {
        if (!current.contains(item.url()))
            result.insert(item.url());
    }
    return result;
}

}  // namespace corvane::PatternSelection
