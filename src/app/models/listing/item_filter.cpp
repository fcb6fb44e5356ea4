/*
 * Finds the items whose names contain a query, ignoring case and diacritics. needle() trims and
 * folds the query once, and matches() tests one name against that folded needle. apply() runs
 * matches() over a whole list, and narrow() runs it over an order of positions. matches() skips
 * folding for plain ASCII names. narrow() reuses the previous result when the new needle extends
 * the old one, so each keystroke scans fewer items.
 */
#include "app/models/listing/item_filter.h"

#include "core/text/text_format.h"

namespace corvane::ItemFilter {

QString fold(const QString& text)
{
    // NFKD splits an accented letter into its base and a combining mark, so "é" becomes "e" plus a
    // mark, and the loop then drops the mark.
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
    // A query of only spaces and tabs gives an empty needle, which apply() and narrow() treat as
    // no filter at all.
    return trimmed.isEmpty() ? QString() : fold(trimmed);
}

namespace {

bool isAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `needle` is folded, so for an ASCII name folding is just lower case.
bool asciiContains(std::string_view name, const QString& needle)
{
    const auto length = static_cast<std::size_t>(needle.size());
    if (length > name.size())
        return false;
    for (std::size_t start = 0; start + length <= name.size(); ++start) {
        std::size_t i = 0;
        // A non-ASCII character in the needle never equals a lowered ASCII byte, so such a needle
        // finds nothing in an ASCII name.
        while (i < length && needle[static_cast<qsizetype>(i)].unicode() == static_cast<unsigned char>(asciiLower(name[start + i])))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

}  // namespace

bool matches(const FileItem& item, const QString& foldedNeedle)
{
    // Most names are plain ASCII, which folds to its lower case: skipping the
    // normalization keeps a keystroke in a 100,000-entry folder fast.
    if (isAscii(item.name))
        return asciiContains(item.name, foldedNeedle);
    return fold(plainName(item.name)).contains(foldedNeedle);
}

std::shared_ptr<const ItemOrder> narrow(const FileItemList& items, const std::shared_ptr<const ItemOrder>& shown,
                                        const std::shared_ptr<const ItemOrder>& previous,
                                        const QString& previousNeedle, const QString& foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return shown;
    // Every name containing "read" also contains "rea", so a longer needle's matches are a subset
    // of the previous needle's. This needs `previous` to hold previousNeedle's matches over the
    // same shown order.
    const bool narrows = previous && !previousNeedle.isEmpty() && foldedNeedle.contains(previousNeedle);
    ItemOrder found;
    for (std::uint32_t index : narrows ? *previous : *shown)
        if (matches(items[index], foldedNeedle))
            found.push_back(index);
    return std::make_shared<const ItemOrder>(std::move(found));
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
