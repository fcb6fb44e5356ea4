#pragma once

#include "core/listing/file_item.h"

namespace corvane {

// Whether `folder` is a real folder (not a link) owned by this user and
// writable by nobody else: one that another account cannot have filled or
// swapped, so what it holds may be trusted and what is written there stays
// the user's. Touches the disk.
bool isPrivateFolder(const Path& folder);

}  // namespace corvane
