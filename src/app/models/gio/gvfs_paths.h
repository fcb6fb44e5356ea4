#pragma once

#include <optional>
#include <string>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// Where a folder under GVfs's FUSE mount lives on its server. GVfs names each
// mount's folder after the mount's kind and keys
// ("sftp:host=h,port=2222,user=u"), so the server's URI is read off the path
// itself: no GLib, no file-system call, safe on any thread.
struct RemoteLocation {
    QString rootUri;            // the mount's root as a URI, percent-encoded ("sftp://u@h:2222/")
    std::string relativePath;   // raw bytes below the mount's root, no leading '/'; empty at the root
    Path mountFolder;           // the mount's folder under the FUSE root

    // The URI for people: the root with the path's bytes shown as text.
    QString displayUri() const;
    // The same, percent-encoded, for GIO.
    QByteArray encodedUri() const;
};

namespace GvfsPaths {

// GVfs's FUSE root: $XDG_RUNTIME_DIR/gvfs, or /run/user/UID/gvfs without one.
Path fuseRoot();

// Where `path` is on its server, when it lies below a mount under `root`
// whose kind is known (sftp, ftp, ftps, dav, davs, smb shares); nullopt for
// anything else.
std::optional<RemoteLocation> locate(const Path& path, const Path& root = fuseRoot());

// What the path bar and the title show for `path`: its server URI under a
// GVfs mount, otherwise the path itself.
QString displayLocation(const Path& path, const Path& root = fuseRoot());

// Whether `text` names a server by URI in one of the schemes Connect to
// Server accepts.
bool isServerUri(const QString& text);

// `uri` without the password of its user part ("smb://ann:secret@nas/" is
// "smb://ann@nas/"): what every message, title, log line and the recent
// servers show or keep of an address. Other text is returned as it is.
QString withoutPassword(const QString& uri);

// Whether a server URI names its server safely: a valid host name, IPv4
// address or bracketed IPv6 address, a port of digits, a user that does not
// start with '-', and no control characters (nor white space in the host).
// The host and the user reach programs such as ssh on their command line,
// where a leading '-' would read as an option.
bool hasSafeServer(const QString& uri);

}  // namespace GvfsPaths

}  // namespace corvane
