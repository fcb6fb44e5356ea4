#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// One row of a bulk-rename plan. Names are raw bytes, like FileItem::name.
struct RenameEntry {
    Path url;
    std::string oldName;
    std::string newName;

    const Path& id() const { return url; }
    bool operator==(const RenameEntry&) const = default;
};

// Planning of bulk renames: pure, never fails, safe on any thread. Applying a
// plan is FileSystemService::applyBulkRename.
namespace BulkRename {

// Replaces every occurrence of `find` in the whole name (extension included):
// literal, case-sensitive, left to right without overlap. An empty `find`
// changes nothing.
struct FindReplace {
    QString find;
    QString replace;
    bool operator==(const FindReplace&) const = default;
};

// Names the items `base`, a space and the running number start + position
// (zero-padded to `padding` digits when padding > 1), keeping each item's
// extension. An empty `base` changes nothing.
struct Sequence {
    QString base;
    int start = 1;
    int padding = 0;
    bool operator==(const Sequence&) const = default;
};

using Mode = std::variant<FindReplace, Sequence>;

// One entry per item, in the order of `items`.
std::vector<RenameEntry> plan(const std::vector<FileItem>& items, const Mode& mode);

}  // namespace BulkRename

}  // namespace corvane

template <>
struct std::hash<corvane::RenameEntry> {
    std::size_t operator()(const corvane::RenameEntry& entry) const noexcept;
};
