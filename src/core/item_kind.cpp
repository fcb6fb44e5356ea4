/*
 * Classifies a path with stat(), which follows links: a directory, any other item, or missing
 * whenever stat fails.
 */
#include <sys/stat.h>

#include "core/file_system_service.h"

namespace corvane {

FileSystemService::ItemKind FileSystemService::itemKind(const Path& path) const
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return ItemKind::missing;
    return S_ISDIR(st.st_mode) ? ItemKind::directory : ItemKind::other;
}

}  // namespace corvane
