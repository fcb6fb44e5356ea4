#pragma once

#include <vector>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// The absolute, lexically clean form of a location: a relative path is taken
// against the process's working folder, "." segments and repeated or trailing
// slashes go, ".." removes the preceding segment (and stays at the root).
// Symbolic links are not resolved and the file system is not asked.
Path standardizedPath(const Path& path);

// One crumb of the breadcrumb path bar.
struct PathComponentItem {
    std::string name;  // raw bytes of the segment; "/" for the root
    Path url;          // the location the crumb navigates to

    const Path& id() const { return url; }
    QString displayName() const { return corvane::displayName(name); }

    bool operator==(const PathComponentItem&) const = default;
};

namespace PathComponentsBuilder {

// The crumbs from the root down to the standardized `url`: never empty, the
// first is "/" itself. Pure; callable from any thread.
std::vector<PathComponentItem> components(const Path& url);

}  // namespace PathComponentsBuilder

}  // namespace corvane
