#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Reading a whole small file that a user or another program may have swapped
// for something that never ends. Internal to the core.
namespace corvane {

// What a small-file read does with a final symbolic link.
enum class FinalLink { follow, refuse };

// The whole text of `name` (taken from the folder descriptor `folder`, or
// AT_FDCWD) when it is a regular file of at most `limit` bytes; nothing for
// anything else (a FIFO, which could block for ever, a device such as
// /dev/zero, which never ends, a folder, a larger file) or on a read error.
std::optional<std::string> readSmallFile(int folder, const char* name, std::size_t limit, FinalLink link);

}  // namespace corvane
