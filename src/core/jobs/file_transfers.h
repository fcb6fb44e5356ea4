#pragma once

#include <cstdint>
#include <vector>

#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

// Copying and moving items into a folder: what a transfer job does with each
// of its items, and the single-item commands (duplicate, undo) use directly.
// Stateless and synchronous; any thread. Failures are the operating system's
// errors, thrown as std::filesystem::filesystem_error (see
// core/filesystem/errors.h for the few Corvane makes itself).
namespace corvane::FileTransfers {

// Copy and move into `folder` under the item's own name, without conflict
// handling: a taken name throws EEXIST. Both return the destination.
// A copy works like `cp -a` (links copied as links, permissions, owners
// where allowed, times, extended attributes, hard links and holes kept)
// and appears under its name only once complete: a failed or cancelled
// copy leaves nothing behind. A move is a rename within one file system;
// across file systems the item is copied completely first and the source
// removed after. Moving or copying a folder into itself or below itself
// throws Error::folderIntoItself before anything changes.
Path copy(const Path& item, const Path& folder, const JobControl* control = nullptr);
Path move(const Path& item, const Path& folder, const JobControl* control = nullptr);

// Copy and move with conflict handling. When the name is free, or under
// keepBoth, the item arrives and the result is completed(destination).
// skip leaves everything untouched. replace copies the item next to the
// existing one first, then moves that to the trash and gives the copy its
// name; if placing fails the old item is put back from the trash. Returns
// skipped without touching anything when a move's source already lies in
// `folder` (symbolic links resolved), and when replace would replace the
// item with itself. Throws Error::replaceContainingFolder when the item to be
// replaced contains the source. A missing source throws before anything
// changes.
TransferOutcome copy(const Path& item, const Path& folder, ConflictResolution resolution,
                     const JobControl* control = nullptr);
TransferOutcome move(const Path& item, const Path& folder, ConflictResolution resolution,
                     const JobControl* control = nullptr);

// Copies the item next to itself under FileSystemService::
// uniqueDestinationName's first free name ("notes copy.txt") and returns the
// copy's location.
Path duplicate(const Path& item, const JobControl* control = nullptr);

// The bytes of file data a copy of the items writes (regular files, below
// folders too, hidden ones included, links not followed): the total that
// JobControl::report counts towards. Unreadable parts count 0.
std::int64_t byteCount(const std::vector<Path>& items);

}  // namespace corvane::FileTransfers
