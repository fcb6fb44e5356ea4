#pragma once

#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"
#include "core/filesystem/item_paths.h"
#include "core/text/name_parts.h"
#include "core/transfers/transfer_types.h"

// The byte-level copy, move and removal that FileTransfers and Trash build
// on. Internal to the core: callers outside it use FileTransfers. Every
// function is synchronous, stateless and may run on any thread; failures throw
// std::filesystem::filesystem_error.
namespace corvane::ItemTransfer {

// Name and path steps that the file system service shares, kept below it.
using corvane::NameParts;
using corvane::splitExtension;
using corvane::shortenedStem;
using corvane::withoutTrailingSlash;
using corvane::resolvedPath;
using corvane::renameNoReplace;
using corvane::isTemporaryName;

// Throws folderIntoItself when `source` is a folder (not a link to one) and
// `folder` is that folder or lies below it, symbolic links resolved.
void checkNotIntoItself(const Path& source, const Path& folder);

// Waits while the control's job is paused, then throws filesystem_error
// with std::errc::operation_canceled, naming `item`, when it is cancelled.
void checkCancelled(const JobControl* control, const Path& item);

// Copies `source` into the folder of `destination` under a fresh hidden
// temporary name (control->temporaryName(), or ".cvcopy-" and a UUID) and returns that path; errors name
// the item under `destination`, never the temporary name, and an entry inside
// the item by its path from the item's folder (ItemEntryError). The copy
// keeps what `cp -a` keeps: symbolic links as links, permissions, ownership
// where allowed, extended attributes, modification and access times, hard
// links within the item, holes of sparse files; file data moves through a
// reflink or copy_file_range where the file system allows. A file takes the
// length it had when opened: one still being written is copied as far as it
// was, so the copy ends and its size matches what the job measured. A failure
// on an entry inside the item goes to control->entryFailed, which may leave
// that entry out; on any other failure or cancellation the partial copy is
// removed.
Path copyToTemporary(const Path& source, const Path& destination, const JobControl* control);

// Where a transfer puts its item when the name it was given is taken by the
// time the item arrives (another transfer into the same folder got there
// first): the next free name in that folder, asked for at that moment. Empty:
// a taken name fails with EEXIST.
using FreeDestination = std::function<Path()>;

// Called once the item is ready to take its name, just before it does, to
// free a name that is taken (replace moves what holds it to the trash): the
// name is empty for the shortest time. A throw stops the transfer and
// removes the item's temporary copy; the source is untouched.
using MakeRoom = std::function<void()>;

// Renames a finished temporary copy to `destination`, never replacing an
// existing item, and returns where it went (see FreeDestination). On failure
// the temporary copy is removed and the error thrown.
Path placeTemporary(const Path& temporary, const Path& destination, const FreeDestination& freeDestination = {});

// copyToTemporary + placeTemporary: the item appears only once complete, at
// the returned path.
Path copyItem(const Path& source, const Path& destination, const JobControl* control,
              const FreeDestination& freeDestination = {}, const MakeRoom& makeRoom = {});

// Continues a copy of the regular file `source` into `temporary` (one that
// copyToTemporary left partial) from the temporary's size, then gives it the
// source's permissions and times. The caller has checked that the source is
// unchanged since; on failure the temporary is removed.
void continueCopy(const Path& source, const Path& temporary, const JobControl* control);

// Moves `source` to `destination` (never replacing) and returns where it went.
// Within one file system a rename; across file systems (EXDEV) a complete
// copy first, made durable on the destination's file system (so that a power
// loss or a pulled drive cannot take both), then removal of what was copied
// from the source. An entry left out of the copy stays at the source with its
// folders, and so does one that appeared or changed while the item was being
// copied (told to control->entryLeft). A failed or cancelled copy leaves the
// source as it was.
Path moveItem(const Path& source, const Path& destination, const JobControl* control,
              const FreeDestination& freeDestination = {}, const MakeRoom& makeRoom = {});

// Deletes the item, and everything in it for a folder, without following
// links. Only for items Corvane wrote itself or has just copied elsewhere.
enum class Permissions { keep, makeWritable };
void removeTree(const Path& path, Permissions permissions = Permissions::keep);

// Bytes of file data in the items: the sizes of regular files, below folders
// too (hidden ones included), links not followed. Unreadable parts add nothing.
std::int64_t byteCount(const std::vector<Path>& items);

}  // namespace corvane::ItemTransfer
