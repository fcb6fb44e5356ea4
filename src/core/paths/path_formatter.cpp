/*
 * Quotes byte strings as single shell words. A compile-time table marks the bytes that may stay
 * bare. escape returns safe words unchanged and wraps all others in single quotes. joinForShell
 * applies escape to each path.
 */
#include "core/paths/path_formatter.h"

#include <array>

namespace corvane::PathFormatter {

namespace {

constexpr std::array<bool, 256> makeSafeBytes()
{
    // The string_view excludes the terminating NUL, so byte 0 stays unsafe, like every byte not
    // listed.
    std::array<bool, 256> safe{};
    for (unsigned char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-/"))
        safe[c] = true;
    return safe;
}

// Deciding per byte matches deciding per character: a multi-byte UTF-8
// character consists of bytes >= 0x80, none of which is safe.
constexpr std::array<bool, 256> safeBytes = makeSafeBytes();

bool isSafe(std::string_view bytes)
{
    for (unsigned char c : bytes)
        if (!safeBytes[c])
            return false;
    return true;
}

}  // namespace

std::string escape(std::string_view bytes)
{
    if (bytes.empty())
        return "''";
    if (isSafe(bytes))
        return std::string(bytes);
    std::string quoted;
    // This covers the two surrounding quotes; each embedded quote adds three more bytes.
    quoted.reserve(bytes.size() + 2);
    quoted += '\'';
    for (char c : bytes) {
        // For example, it's becomes 'it'\''s': close the quote, add an escaped quote, then reopen.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string joinForShell(const std::vector<Path>& urls)
{
    std::string joined;
    for (const Path& url : urls) {
        if (!joined.empty())
            joined += ' ';
        joined += escape(url.native());
    }
    return joined;
}

}  // namespace corvane::PathFormatter
