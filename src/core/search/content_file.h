#pragma once

#include <sys/stat.h>

namespace corvane {

// A file found by the search, opened to read its contents.
struct ContentFile {
    int fd = -1;        // >= 0 only when a regular file was opened; the caller closes it
    struct stat st {};  // of what was opened
    int error = 0;      // errno when it could not be opened or examined
};

// Opens `path` (terminated) for reading its contents, following a last
// symbolic link only when `followLinks`. Never blocks on what it finds: a
// FIFO or device put in place of a file after its folder was read would wait
// for a writer forever (and not see a cancel), so it is opened non-blocking
// and let go, with neither an error nor a descriptor, as a link not followed
// (ELOOP) and an item gone since (ENOENT) are.
ContentFile openContentFile(const char* path, bool followLinks);

}  // namespace corvane
