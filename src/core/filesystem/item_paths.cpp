/*
 * Small path helpers for the operations that change the disk: finding the containing folder,
 * trimming trailing slashes, resolving links through realpath, a rename that refuses to replace,
 * and recognising a copy's temporary name.
 */
#include "core/filesystem/item_paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "core/filesystem/errors.h"

namespace corvane {

Path containingFolder(const Path& path)
{
    const Path parent = path.parent_path();
    // A bare name such as "a.txt" has an empty parent, so "." stands for the working folder.
    return parent.empty() ? Path(".") : parent;
}

Path withoutTrailingSlash(const Path& path)
{
    std::string s = path.native();
    // Stops at one character, so "///" ends as "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return Path(std::move(s));
}

std::optional<std::string> resolvedPath(const Path& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    std::string result(resolved);
    // realpath with a null buffer allocates its result with malloc, so it is freed once copied.
    std::free(resolved);
    return result;
}

void renameNoReplace(const Path& from, const Path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL)
        throwErrno("cannot move", from, to);
    // File systems without RENAME_NOREPLACE: check, then rename. (A folder
    // moved into itself also gives EINVAL, and rename() repeats it.)
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        throwErrno("cannot move", from, to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        throwErrno("cannot move", from, to);
}

bool isTemporaryName(std::string_view name)
{
    return name.starts_with(copyTemporaryPrefix);
}

}  // namespace corvane
