#pragma once

#include <filesystem>
#include <vector>

#include "core/file_item.h"

namespace corvane {

// Every file system operation of the core. Stateless: construct one where it is
// needed; every method is synchronous and may run on any thread. Failures are
// the operating system's errors, thrown as std::filesystem::filesystem_error
// (see core/errors.h for the few errors Corvane makes itself).
class FileSystemService {
public:
    // What exists at a location, following a final symbolic link (so a link to
    // a folder is a folder). Anything unreadable counts as missing.
    enum class ItemKind { missing, directory, other };
    ItemKind itemKind(const Path& path) const;

    // The folder's direct children, folders first, then in the standard name
    // order (see NameCollation); names equal under that order keep the order
    // the directory returned them in. Hidden means a name beginning with ".".
    // A folder given through a symbolic link is listed at its resolved path.
    // Throws when the folder cannot be read; an entry whose details cannot be
    // read is still listed, with defaults.
    std::vector<FileItem> listDirectory(const Path& directory, bool showHidden) const;
};

// Sorts records folders first, then by name in the standard order (stable).
void sortFoldersFirstByName(std::vector<FileItem>& items);

}  // namespace corvane
