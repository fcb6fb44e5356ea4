#pragma once

#include <memory>

#include <QString>

#include "app/models/listing/item_sorter.h"
#include "core/listing/file_item.h"

namespace corvane::ItemFilter {

// The items whose name contains the trimmed query, ignoring case and
// diacritics ("readme" matches "Réadme.txt"); all items for a blank query.
// Only spaces and tabs are trimmed, not line breaks. Any thread.
FileItemList apply(const FileItemList& items, const QString& query);

// The query as apply() looks for it: trimmed and folded; empty when blank.
QString needle(const QString& query);
// Whether the item's name contains `foldedNeedle` (a needle() result).
bool matches(const FileItem& item, const QString& foldedNeedle);

// The positions of `shown` (an order of `items`) whose item matches
// `foldedNeedle`; `shown` itself for an empty needle. Typing narrows a
// filter: a needle that contains `previousNeedle` only looks at `previous`,
// its matches. Any thread.
std::shared_ptr<const ItemOrder> narrow(const FileItemList& items, const std::shared_ptr<const ItemOrder>& shown,
                                        const std::shared_ptr<const ItemOrder>& previous,
                                        const QString& previousNeedle, const QString& foldedNeedle);

// Case- and diacritic-insensitive form used for containment: NFKD, combining
// marks dropped, case-folded.
QString fold(const QString& text);

}  // namespace corvane::ItemFilter
