#pragma once

#include "core/listing/file_item.h"

namespace corvane {

// Renames `from` to `to` without ever replacing an existing item at `to`.
// Returns 0, or the errno of the failure (EEXIST when `to` is taken).
int moveNoReplace(const Path& from, const Path& to) noexcept;

}  // namespace corvane
