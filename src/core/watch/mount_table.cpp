/*
 * Reads the kernel's mount table from /proc/self/mountinfo and tells which file system type holds
 * a path, so that network and FUSE mounts can be told from local ones. typeAt splits the text into
 * lines and space-separated fields, unescapes each mount point, and keeps the type of the deepest
 * mount point at or above the path. isRemoteType then matches that type against the fuse names and
 * a fixed list of network types. isRemote reads the table once and judges the path as written
 * before resolving any links, so a folder found remote that way is never passed to
 * weakly_canonical.
 */
#include "core/watch/mount_table.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace corvane {

namespace {

// Mount points in mountinfo escape space, tab, newline and backslash as
// three octal digits.
std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    // Each backslash followed by three octal digits becomes one byte; for example "\040" gives
    // (0<<6)|(4<<3)|0 = 32, a space. A backslash with fewer than three characters after it, or
    // with any non-octal digit, is copied unchanged.
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                // Skips the three digits; the loop's ++i then steps past the last of them.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Splits on single spaces and drops empty pieces, so runs of spaces yield no empty fields; an
// empty line gives no fields at all.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < line.size()) {
        // find returns npos when no space remains; min clamps it to the line's end so the last
        // field is still taken.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start)
            out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Whether `mountPoint` is `path` or one of the folders above it.
bool holds(const std::string& mountPoint, const std::string& path)
{
    // The root holds every path; without this case the check below would need path[1] to be '/'
    // and would reject "/home".
    if (mountPoint == "/")
        return true;
    // Demands a whole-component match: "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not "/mnt/ab".
    return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::string readMountInfo()
{
    // If the file cannot be opened, no characters are copied and the text comes back empty, so
    // typeAt finds no mount and the path counts as local.
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool remoteAt(const std::string& mountinfo, const Path& path)
{
    // A path with no matching mount counts as local.
    const std::optional<std::string> type = MountTable::typeAt(mountinfo, path);
    return type && MountTable::isRemoteType(*type);
}

}  // namespace

bool MountTable::isRemoteType(std::string_view type)
{
    // "fuseblk" matches neither the exact name "fuse" nor the "fuse." prefix, and is not in the
    // list below, so it stays local.
    if (type == "fuse" || type.starts_with("fuse."))
        return true;
    static constexpr std::array<std::string_view, 12> network{
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph", "coda", "lustre", "davfs"};
    for (std::string_view name : network)
        if (type == name)
            return true;
    return false;
}

std::optional<std::string> MountTable::typeAt(std::string_view mountinfo, const Path& path)
{
    // Normalizing removes "." and ".." without touching the disk; trailing slashes are then
    // dropped so "/mnt/a/" compares like "/mnt/a", while a lone "/" is kept.
    std::string wanted = path.lexically_normal().native();
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    std::optional<std::string> type;
    std::size_t deepest = 0;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', start), mountinfo.size());
        const std::vector<std::string_view> parts = fields(mountinfo.substr(start, end - start));
        start = end + 1;
        // id, parent, device, root, mount point, options, optional fields..., "-", type, source, options
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-")
            ++separator;
        // Lines too short, or with nothing after "-", are skipped rather than misread.
        if (parts.size() < 7 || separator + 1 >= parts.size())
            continue;
        const std::string mountPoint = unescape(parts[4]);
        // Using < rather than <= lets a later line with the same mount point win, so the mount
        // stacked last at that point decides.
        if (!holds(mountPoint, wanted) || mountPoint.size() < deepest)
            continue;
        deepest = mountPoint.size();
        type = std::string(parts[separator + 1]);
    }
    return type;
}

bool MountTable::isRemote(const Path& folder)
{
    const std::string mountinfo = readMountInfo();
    if (remoteAt(mountinfo, folder))
        return true;
    std::error_code error;
    // Only when links resolve to a different path is the table consulted again, e.g. "/home/u/net"
    // linking to an nfs mount at "/mnt/share"; an error from weakly_canonical leaves the answer
    // local.
    const Path resolved = std::filesystem::weakly_canonical(folder, error);
    return !error && resolved != folder.lexically_normal() && remoteAt(mountinfo, resolved);
}

}  // namespace corvane
