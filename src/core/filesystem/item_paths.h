#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/listing/file_item.h"

namespace corvane {

// Path steps shared by every operation that changes the disk (the service's
// own, transfers, trash, archives). Synchronous; callable from any thread.

// The folder holding `path` ("." for a bare name).
Path containingFolder(const Path& path);

// `path` without trailing slashes ("/" stays "/"); the only form the
// operations take apart into folder and name.
Path withoutTrailingSlash(const Path& path);

// The path with every symbolic link resolved, or nothing when it cannot be.
std::optional<std::string> resolvedPath(const Path& path);

// rename() that throws EEXIST instead of replacing what holds the name.
void renameNoReplace(const Path& from, const Path& to);

// The start of the hidden name a copy has until it is placed.
inline constexpr std::string_view copyTemporaryPrefix = ".cvcopy-";

// Whether `name` is such a temporary name. Listings leave such names out: a
// half-made copy is no item of the user's, and its size changes until it is
// renamed.
bool isTemporaryName(std::string_view name);

}  // namespace corvane
