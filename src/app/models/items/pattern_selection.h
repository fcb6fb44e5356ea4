#pragma once

#include <set>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// Selection by name pattern: shell globs ("*.jpg", several separated by
// ";"), matched case-insensitively against each item's whole name (its raw
// bytes). Pure functions over a tab's visible items and its selection.
namespace PatternSelection {

enum class Change { select, deselect };

// `current` with the visible items whose name matches `pattern` added
// (select) or taken out (deselect); selected items that are not visible stay
// as they are.
std::set<Path> changed(const FileItemList& visible, const std::set<Path>& current, const QString& pattern,
                       Change change);
// The visible items that are not in `current`.
std::set<Path> inverted(const FileItemList& visible, const std::set<Path>& current);

}  // namespace PatternSelection

}  // namespace corvane
