#include "app/models/gio/gvfs_paths.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include <QByteArray>
#include <QUrl>
#include <unistd.h>

#include "core/text/display_name.h"

namespace corvane {

namespace {

// "type:k=v,k=v" with each value escaped as a URI component.
std::optional<std::pair<std::string, std::map<std::string, std::string>>> parseMountName(const std::string& name)
{
    const auto colon = name.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::map<std::string, std::string> keys;
    std::size_t start = colon + 1;
    while (start <= name.size()) {
        const auto end = std::min(name.find(',', start), name.size());
        const std::string pair = name.substr(start, end - start);
        const auto equals = pair.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        keys[pair.substr(0, equals)] = QByteArray::fromPercentEncoding(QByteArray::fromStdString(pair.substr(equals + 1))).toStdString();
        start = end + 1;
    }
    return std::pair{name.substr(0, colon), std::move(keys)};
}

QByteArray encoded(const std::string& text, const char* keep = "")
{
    return QByteArray::fromStdString(text).toPercentEncoding(keep);
}

QByteArray authority(const std::map<std::string, std::string>& keys, const std::string& hostKey)
{
    QByteArray text;
    if (const auto user = keys.find("user"); user != keys.end()) {
        if (const auto domain = keys.find("domain"); domain != keys.end())
            text += encoded(domain->second) + ';';
        text += encoded(user->second) + '@';
    }
    const auto host = keys.find(hostKey);
    if (host == keys.end())
        return {};
    text += host->second.find(':') != std::string::npos ? '[' + encoded(host->second, ":") + ']' : encoded(host->second);
    if (const auto port = keys.find("port"); port != keys.end() && !port->second.empty())
        text += ':' + encoded(port->second);
    return text;
}

// The URI of a mount's root from its mount name; empty for kinds not known here.
QString rootUriOf(const std::string& type, const std::map<std::string, std::string>& keys)
{
    QByteArray scheme;
    QByteArray hostPart;
    QByteArray path = "/";
    if (type == "sftp" || type == "ftp" || type == "ftps") {
        scheme = QByteArray::fromStdString(type);
        hostPart = authority(keys, "host");
    } else if (type == "dav") {
        const auto ssl = keys.find("ssl");
        scheme = ssl != keys.end() && ssl->second == "true" ? "davs" : "dav";
        hostPart = authority(keys, "host");
        if (const auto prefix = keys.find("prefix"); prefix != keys.end() && !prefix->second.empty())
            path = encoded(prefix->second, "/") + (prefix->second.ends_with('/') ? "" : "/");
    } else if (type == "smb-share") {
        scheme = "smb";
        hostPart = authority(keys, "server");
        const auto share = keys.find("share");
        if (share == keys.end())
            return {};
        path = '/' + encoded(share->second) + '/';
    }
    if (scheme.isEmpty() || hostPart.isEmpty())
        return {};
    return QString::fromLatin1(scheme + "://" + hostPart + path);
}

}  // namespace

QString RemoteLocation::displayUri() const
{
    return QUrl::fromPercentEncoding(rootUri.toLatin1()) + (relativePath.empty() ? QString() : displayPath(Path(relativePath)));
}

QByteArray RemoteLocation::encodedUri() const
{
    return rootUri.toLatin1() + encoded(relativePath, "/");
}

namespace GvfsPaths {

Path fuseRoot()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return Path(runtime) / "gvfs";
    return Path("/run/user") / std::to_string(getuid()) / "gvfs";
}

std::optional<RemoteLocation> locate(const Path& path, const Path& root)
{
    const Path normal = path.lexically_normal();
    const Path relative = normal.lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return std::nullopt;
    const std::string mountName = relative.begin()->native();
    const auto parsed = parseMountName(mountName);
    if (!parsed)
        return std::nullopt;
    RemoteLocation location;
    location.rootUri = rootUriOf(parsed->first, parsed->second);
    if (location.rootUri.isEmpty())
        return std::nullopt;
    location.mountFolder = root / mountName;
    std::string rest;
    for (auto part = std::next(relative.begin()); part != relative.end(); ++part) {
        if (part->empty())
            continue;
        if (!rest.empty())
            rest += '/';
        rest += part->native();
    }
    location.relativePath = std::move(rest);
    return location;
}

QString displayLocation(const Path& path, const Path& root)
{
    if (const auto location = locate(path, root))
        return location->displayUri();
    return displayPath(path);
}

bool isServerUri(const QString& text)
{
    static const char* const schemes[] = {"sftp", "smb", "dav", "davs", "ftp", "ftps"};
    const QString trimmed = text.trimmed();
    for (const char* scheme : schemes)
        if (trimmed.startsWith(QLatin1String(scheme) + QLatin1String("://"), Qt::CaseInsensitive))
            return trimmed.size() > static_cast<qsizetype>(std::strlen(scheme)) + 3;
    return false;
}

}  // namespace GvfsPaths

}  // namespace corvane
