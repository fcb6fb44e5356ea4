#pragma once

#include <cstdint>
#include <ctime>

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

// A file time in nanoseconds since the epoch, the form journals record.
inline std::int64_t nanosecondsOf(const timespec& ts)
{
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The inode number of the item at `path`, a final link not followed; 0 when
// nothing holds the name.
std::uint64_t inodeAt(const Path& path) noexcept;

// What tells an item from a later one under the same name: its device,
// inode and birth time (the change time where the file system keeps no
// birth time). Freed inode numbers are given out again at once.
struct ItemIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthNs = 0;
    bool operator==(const ItemIdentity&) const = default;
};
// The identity of the item at `path`, a final link not followed; all 0
// when it cannot be read.
ItemIdentity identityAt(const Path& path) noexcept;

}  // namespace corvane
