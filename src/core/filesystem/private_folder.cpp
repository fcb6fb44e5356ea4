/*
 * Checks, without following a final link, that a path is a folder the real user owns and neither
 * group nor others can write.
 */
#include "core/filesystem/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

bool isPrivateFolder(const Path& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace corvane
