#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

// The freedesktop.org trash, written and read with byte-exact paths so that
// other trash tools list Corvane's items and can restore them, and the other
// way round. A trash folder holds files/NAME (the item) and
// info/NAME.trashinfo (where it came from and when it was trashed).
// Stateless; every function may run on any thread. Failures throw
// std::filesystem::filesystem_error.
namespace corvane::Trash {

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is an absolute path, otherwise
// ~/.local/share/Trash. Not created by this call.
Path homeTrashDirectory();

// Moves the item (a link itself, never its target) to the trash of its file
// system and returns where it now lies ("TRASH/files/NAME"). Items on the file
// system of the home trash go there, which is created when missing; others go
// to their mount's $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder
// and not a link, otherwise to $topdir/.Trash-$uid. The .trashinfo entry is
// created first, exclusively, under a name free in both files/ and info/
// ("name.2.ext", "name.3.ext", ... after the item's own name); if the item
// cannot be moved, the entry is removed again and the item stays where it was.
Path moveToTrash(const Path& item);

// The trash folder for items of the file system mounted at `topDirectory`,
// chosen as above and created when missing; throws when neither may be used.
Path topDirectoryTrash(const Path& topDirectory);

// Whether `folder`, a mount's $topdir/.Trash-$uid or $topdir/.Trash/$uid,
// may hold this user's trash: a real folder (not a link) owned by the user
// and writable by nobody else, and for $topdir/.Trash/$uid a $topdir/.Trash
// that is a sticky folder, not a link. On a shared or removable disk anyone
// can plant such folders; this one rule decides for trashing and listing.
bool isTrustedTopTrash(const Path& folder);

// What a .trashinfo entry records: where the item came from (absolute,
// without "." and ".." parts or a trailing slash) and when it was trashed
// (DeletionDate= as written, local time). Missing parts stay empty; so does
// the path when the entry is not a small regular file, when Path= is
// malformed or holds an escaped NUL, and, in a mount's trash, when Path= is
// absolute or leads outside the mount (relative values start at the mount).
struct InfoEntry {
    std::optional<Path> path;
    std::string deletionDate;
};
InfoEntry readInfoEntry(const Path& infoFile);
// The same for the entry `name` of the trash folder `trash`, whose info/
// folder is open at `infoFolder`: a listing of thousands then does not look
// up the whole path of each.
InfoEntry readInfoEntryAt(const Path& trash, int infoFolder, const char* name);

// The original location recorded for a trashed item ("TRASH/files/NAME"),
// absolute; nullopt when its entry is missing or unreadable.
std::optional<Path> originalLocation(const Path& trashedItem);

// Moves a trashed item back to `originalPath` (creating missing parent
// folders, never replacing an existing item; across file systems by copying
// first) and removes its .trashinfo entry, so that no trash tool lists it any
// more. Across file systems an item that cannot be removed from the trash is
// not restored: its copy is removed and Error::trashRestoreSourceKept thrown,
// naming `originalPath`. `control` as for FileTransfers::move.
void restore(const Path& trashedItem, const Path& originalPath, const JobControl* control = nullptr);

// The percent-encoding of the Path= key: every byte other than ASCII letters,
// digits and "-_.~/" as %XX. decodePath refuses malformed escapes and an
// escaped NUL (FileUri::decodePercent).
std::string encodePath(std::string_view bytes);
std::optional<std::string> decodePath(std::string_view text);

}  // namespace corvane::Trash
