/*
 * Filters items by a case- and accent-insensitive substring of their display names: the query and
 * each name both go through fold(), and an empty or blank query returns the items unchanged.
 */
#include "app/models/items/item_filter.h"

#include "core/text_format.h"

namespace corvane::ItemFilter {

QString fold(const QString& text)
{
    // Compatibility decomposition splits "é" into "e" plus a combining mark, which the loop then
    // drops, so "café" matches "cafe".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

QString needle(const QString& query)
{
    const QString trimmed = trimmedSpacesAndTabs(query);
    return trimmed.isEmpty() ? QString() : fold(trimmed);
}

bool matches(const FileItem& item, const QString& foldedNeedle)
{
    return fold(item.displayName()).contains(foldedNeedle);
}

FileItemList apply(const FileItemList& items, const QString& query)
{
    const QString foldedNeedle = needle(query);
    if (foldedNeedle.isEmpty())
        return items;
    FileItemList found;
    for (const FileItem& item : items) {
        if (matches(item, foldedNeedle))
            found.push_back(item);
    }
    return found;
}

}  // namespace corvane::ItemFilter
