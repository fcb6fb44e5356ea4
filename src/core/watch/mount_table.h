#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/listing/file_item.h"

namespace corvane {

// Which file system holds a folder, read from the kernel's mount table, to
// tell local disks from network and FUSE mounts. inotify sees only the changes
// made through this machine on those, and any call there may wait as long as
// its server does, so they are not watched but listed again from time to time.
namespace MountTable {

// Whether a file system of this type (as /proc/self/mountinfo names it) is a
// network or user-space one: "fuse" and "fuse.*" (sshfs, the desktop's
// remote folders), nfs, cifs, smb3 and their kin. "fuseblk" is a local disk
// driven from user space and counts as local.
bool isRemoteType(std::string_view type);

// The type of the mount holding `path` (absolute; compared as written, after
// removing "." and ".." lexically) in `mountinfo`, text in the format of
// /proc/self/mountinfo: the deepest mount point at or above the path, the
// latest one when several share a point. Absent when no line matches.
std::optional<std::string> typeAt(std::string_view mountinfo, const Path& path);

// Whether `folder` lies on a remote mount of this process's mount table. The
// path is judged as written first, so a folder on a remote mount is never
// touched; otherwise its links are resolved and the result judged again. May
// block on a dead mount reached through a link: not for the UI thread.
bool isRemote(const Path& folder);

}  // namespace MountTable

}  // namespace corvane
