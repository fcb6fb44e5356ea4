#pragma once

#include <cstdint>

#include "core/listing/file_item.h"

// Flushing to the disk what a job changed, so that "done" survives a power
// cut. Internal to the core.
namespace corvane {

// Flushes the folder's own entries (names made, renamed or removed in it).
// Returns 0 or the errno of the failure.
int syncFolder(const Path& folder) noexcept;

// Flushes everything written to the file system holding `path` (one flush
// for a whole tree of new files, where fsync of each would cost one per
// file). Returns 0 or the errno of the failure.
int syncFileSystemOf(const Path& path) noexcept;

// The inode number of the item at `path`, a final link not followed; 0 when
// nothing holds the name.
std::uint64_t inodeAt(const Path& path) noexcept;

}  // namespace corvane
