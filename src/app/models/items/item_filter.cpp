#include "app/models/items/item_filter.h"

#include "core/text_format.h"

namespace corvane::ItemFilter {

QString fold(const QString& text)
{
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

FileItemList apply(const FileItemList& items, const QString& query)
{
    const QString needle = trimmedSpacesAndTabs(query);
    if (needle.isEmpty())
        return items;
    const QString foldedNeedle = fold(needle);
    FileItemList matches;
    for (const FileItem& item : items) {
        if (fold(item.displayName()).contains(foldedNeedle))
            matches.push_back(item);
    }
    return matches;
}

}  // namespace corvane::ItemFilter
