#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// One of the desktop's external thumbnailers, read from a
// "[Thumbnailer Entry]" file in a thumbnailers folder of the data folders.
struct ThumbnailerEntry {
    std::string tryExec;                 // the program that must exist; may be empty
    std::string exec;                    // the command line, with %i %o %s %u %%
    std::vector<std::string> mimeTypes;  // the types it makes thumbnails of

    bool operator==(const ThumbnailerEntry&) const = default;
};

namespace Thumbnailers {

// The entry in `text`; nothing when the group or its Exec is missing.
std::optional<ThumbnailerEntry> parse(std::string_view text);

// What to run for `input` (a local path), writing a PNG of at most `size`
// pixels to `output`: Exec split into arguments (double quotes group,
// backslash escapes inside them) with %i the input path, %u its URI, %o the
// output path, %s the size and %% a percent sign. Nothing when Exec is empty
// or its quotes do not close.
std::optional<std::vector<std::string>> command(const ThumbnailerEntry& entry, const Path& input,
                                                const Path& output, int size);

// Whether the entry's program can run: TryExec (or Exec's first word when
// there is no TryExec) is an executable file, as written when it holds a
// slash, otherwise found in `searchPath` (a PATH-style list). Touches the disk.
bool isRunnable(const ThumbnailerEntry& entry, std::string_view searchPath);

// The "thumbnailers" folders of the user's and the system's data folders
// ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS), most important first.
std::vector<Path> searchFolders();

// Every runnable entry in `folders`, the first folder's entry winning for a
// type several offer. Touches the disk: not for the UI thread.
std::vector<ThumbnailerEntry> installed(const std::vector<Path>& folders, std::string_view searchPath);

// The entry for `mimeType` among `entries`, the first that lists it.
const ThumbnailerEntry* forType(const std::vector<ThumbnailerEntry>& entries, std::string_view mimeType);

}  // namespace Thumbnailers

}  // namespace corvane
