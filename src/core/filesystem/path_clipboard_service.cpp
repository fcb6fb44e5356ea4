/*
 * Resolves typed or pasted path text. The text is trimmed of ASCII and Unicode blanks, unquoted,
 * tilde-expanded and standardized, then the file system service classifies it as a folder, a file
 * or not found. Home folders come from $HOME or from the password database through its reentrant
 * lookups.
 */
#include "core/filesystem/path_clipboard_service.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/paths/path_components.h"
#include "core/paths/path_formatter.h"

namespace corvane {

namespace {

// White space and line breaks, as UTF-8: the ASCII ones plus NEL, no-break
// space and the Unicode spaces and separators a pasted text may carry.
constexpr std::string_view blanks[] = {
    " ", "\t", "\n", "\v", "\f", "\r",
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029",
    "\u202f", "\u205f", "\u3000",
};

std::string_view trimmed(std::string_view text)
{
    for (bool trimming = true; trimming;) {
        trimming = false;
        for (std::string_view blank : blanks) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                trimming = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                trimming = true;
            }
        }
    }
    return text;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t begin = 0;
    for (std::size_t at; (at = text.find(from, begin)) != std::string_view::npos; begin = at + from.size()) {
        out.append(text.substr(begin, at - begin));
        out.append(to);
    }
    out.append(text.substr(begin));
    return out;
}

std::optional<std::string> passwordHome(const char* user)
{
    // sysconf gives -1 when the limit is indeterminate, and then a 16384-byte buffer is tried
    // first.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = user ? ::getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                            : ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the record did not fit: the buffer doubles and the lookup repeats up to 1
        // MiB, beyond which no value is returned.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr)
            return std::nullopt;
        return std::string(found->pw_dir);
    }
}

}  // namespace

std::optional<PathClipboardService::Resolution> PathClipboardService::resolve(std::string_view text) const
{
    const std::string_view path = trimmed(text);
    if (path.empty())
        return std::nullopt;
    const Path url = standardizedPath(expandTilde(unescape(path)));
    switch (m_fileManager.itemKind(url)) {
    case FileSystemService::ItemKind::directory:
        return Resolution::directory(url);
    case FileSystemService::ItemKind::other:
        // Anything that exists and is not a folder, after a final link is followed, counts as a
        // file paired with its containing folder.
        return Resolution::file(url.parent_path(), url);
    case FileSystemService::ItemKind::missing:
        break;
    }
    return Resolution::notFound(url);
}

std::string PathClipboardService::unescape(std::string_view text)
{
    // Only a matching pair of single or double quotes unquotes, so "'a" falls through to
    // backslash-space unescaping; inside single quotes the shell sequence '\'' stands for one
    // quote.
    const bool enclosed = text.size() >= 2 && text.front() == text.back();
    if (enclosed && text.front() == '\'')
        return replaceAll(text.substr(1, text.size() - 2), "'\\''", "'");
    if (enclosed && text.front() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return replaceAll(text, "\\ ", " ");
}

std::string PathClipboardService::expandTilde(std::string_view path)
{
    if (!path.starts_with('~'))
        return std::string(path);
    // Without a slash, all the text after "~" is the user name; "~name/docs" gives "name" and
    // keeps "/docs".
    const std::size_t slash = std::min(path.find('/'), path.size());
    const std::string user(path.substr(1, slash - 1));
    std::optional<std::string> home;
    if (user.empty()) {
        const char* env = std::getenv("HOME");
        // An unset or empty $HOME falls back to the current user's password entry.
        home = env && *env ? std::optional<std::string>(env) : passwordHome(nullptr);
    } else {
        home = passwordHome(user.c_str());
    }
    if (!home)
        return std::string(path);
    return *home + std::string(path.substr(slash));
}

std::string PathClipboardService::copyString(const std::vector<Path>& urls) const
{
    return PathFormatter::joinForShell(urls);
}

}  // namespace corvane
