// The entry-by-entry tree copy under ItemTransfer's copies, and what it
// shares with the moves and removals built on it. Internal to transfers/.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"

namespace corvane::ItemTransfer {

inline bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry of the source as the copy saw it, by its full source path: a
// move removes at its source only entries that are still what was copied.
struct Taken {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    bool copied;  // false: left out after a failure the user chose to skip
};
using TakenEntries = std::unordered_map<std::string, Taken>;

// `error` as an ItemEntryError when it names an entry inside the source or
// the destination item, so that the user learns which of many equal names
// failed.
std::exception_ptr namedWithin(const std::filesystem::filesystem_error& error, const Path& source,
                               const Path& destination);
[[noreturn]] void throwNamedWithin(const std::filesystem::filesystem_error& error, const Path& source,
                                   const Path& destination);

// Removes what a failed copy left, ignoring any error.
void removeQuietly(const Path& path) noexcept;

// Copies one item tree, entry by entry, through descriptors of the folders
// involved so that no path is resolved twice and no link is ever followed.
// Records what it copied in `taken` when given.
class Copier {
public:
    Copier(const JobControl* control, Path source, Path temporary, Path destination, TakenEntries* taken);
    ~Copier();
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    // Copies entry `name` of `srcDir` (described by `st`) to the new name
    // `dstName` in `dstDir`; `source` and `target` are their full paths.
    void copyEntry(int srcDir, const char* name, const struct stat& st, int dstDir, const char* dstName,
                   const Path& source, const Path& target);
    // Appends to the partial copy `out` of the regular file `in` from
    // `offset`, then gives it the file's metadata.
    void continueFile(int in, int out, off_t offset, const Path& source, const Path& target);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace corvane::ItemTransfer
