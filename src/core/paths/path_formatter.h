#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// Paths as text that a POSIX shell reads back as exactly the same bytes.
// Pure functions; callable from any thread.
namespace PathFormatter {

// One word for the shell. A string made only of ASCII letters, digits and
// "._-/" stays bare; the empty string is "''"; anything else (including every
// non-ASCII byte) is wrapped in single quotes, with each single quote written
// as '\''. Inside single quotes the shell takes every byte literally, so any
// byte string without NUL survives unchanged, newlines and invalid UTF-8
// included.
std::string escape(std::string_view bytes);

// Each path escaped, joined by single spaces, in order; "" for no paths.
std::string joinForShell(const std::vector<Path>& urls);

}  // namespace PathFormatter

}  // namespace corvane
