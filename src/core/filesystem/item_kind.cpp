/*
 * Classifies a location with stat, which follows a final symbolic link, and climbs parent paths
 * until it meets an existing folder.
 */
#include <sys/stat.h>

#include "core/filesystem/file_system_service.h"

namespace corvane {

FileSystemService::ItemKind FileSystemService::itemKind(const Path& path) const
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return ItemKind::missing;
    return S_ISDIR(st.st_mode) ? ItemKind::directory : ItemKind::other;
}

Path FileSystemService::nearestExistingFolder(const Path& path) const
{
    for (Path candidate = path; !candidate.empty(); candidate = candidate.parent_path()) {
        if (itemKind(candidate) == ItemKind::directory)
            return candidate;
        // The parent of "/" is "/" itself, so without this check the climb would never end.
        if (candidate == candidate.root_path())
            break;
    }
    return Path("/");
}

}  // namespace corvane
