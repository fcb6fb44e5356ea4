#include "app/models/gio/gvfs_paths.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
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

namespace {

// The parts of a URI's authority ("user:password@host:port"), as positions
// in the URI's text; nothing without "://".
struct Authority {
    qsizetype begin = 0;     // just after "://"
    qsizetype hostBegin = 0; // after the '@', or begin
    qsizetype end = 0;       // the first '/', '?' or '#' after begin, or the end
    qsizetype passwordBegin = -1;  // the ':' of the user part; -1 without one
};

std::optional<Authority> authorityOf(QStringView uri)
{
    const qsizetype scheme = uri.indexOf(u"://");
    if (scheme <= 0)
        return std::nullopt;
    Authority authority;
    authority.begin = scheme + 3;
    authority.end = uri.size();
    for (qsizetype i = authority.begin; i < uri.size(); ++i)
        if (uri[i] == u'/' || uri[i] == u'?' || uri[i] == u'#') {
            authority.end = i;
            break;
        }
    const QStringView text = uri.sliced(authority.begin, authority.end - authority.begin);
    const qsizetype at = text.lastIndexOf(u'@');
    authority.hostBegin = at < 0 ? authority.begin : authority.begin + at + 1;
    if (at >= 0)
        if (const qsizetype colon = text.first(at).indexOf(u':'); colon >= 0)
            authority.passwordBegin = authority.begin + colon;
    return authority;
}

QString decoded(QStringView text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isHostNameLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        if (c.unicode() < 128)
            return std::isalnum(c.unicode()) != 0 || c == u'-' || c == u'_';
        return c.isLetterOrNumber();  // an international name, before its ASCII form
    });
}

bool isSafeHost(const QString& host)
{
    if (host.startsWith(u'[')) {
        if (!host.endsWith(u']'))
            return false;
        QString address = host.sliced(1, host.size() - 2);
        if (const qsizetype zone = address.indexOf(u'%'); zone >= 0) {
            const QString name = address.sliced(zone + 1);
            if (name.isEmpty() || !isHostNameLabel(name))
                return false;
            address.truncate(zone);
        }
        in6_addr parsed{};
        return ::inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) == 1;
    }
    if (host.isEmpty() || host.size() > 253)
        return false;
    if (std::all_of(host.begin(), host.end(), [](QChar c) { return c.isDigit() || c == u'.'; })) {
        in_addr parsed{};
        return ::inet_pton(AF_INET, host.toLatin1().constData(), &parsed) == 1;
    }
    QStringView name(host);
    if (name.endsWith(u'.'))
        name.chop(1);  // a fully qualified name's root
    for (const QStringView label : name.split(u'.'))
        if (!isHostNameLabel(label))
            return false;
    return true;
}

}  // namespace

QString withoutPassword(const QString& uri)
{
    const auto authority = authorityOf(uri);
    if (!authority || authority->passwordBegin < 0)
        return uri;
    return uri.first(authority->passwordBegin) + uri.sliced(authority->hostBegin - 1);
}

bool hasSafeServer(const QString& uri)
{
    const QString text = uri.trimmed();
    const auto authority = authorityOf(text);
    if (!authority || hasControlCharacter(text))
        return false;
    if (authority->hostBegin > authority->begin) {
        const qsizetype userEnd = authority->passwordBegin >= 0 ? authority->passwordBegin : authority->hostBegin - 1;
        const QString user = decoded(QStringView(text).sliced(authority->begin, userEnd - authority->begin));
        const QString userPart = decoded(QStringView(text).sliced(authority->begin, authority->hostBegin - 1 - authority->begin));
        if (user.startsWith(u'-') || hasControlCharacter(userPart))
            return false;
    }
    QStringView hostPort = QStringView(text).sliced(authority->hostBegin, authority->end - authority->hostBegin);
    const qsizetype portColon = hostPort.lastIndexOf(u':');
    if (portColon >= 0 && hostPort.indexOf(u']', portColon) < 0) {
        const QStringView port = hostPort.sliced(portColon + 1);
        bool ok = port.isEmpty();
        const int number = port.isEmpty() ? 0 : port.toInt(&ok);
        if (!ok || number < 0 || number > 65535 || !std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        hostPort.truncate(portColon);
    }
    const QString host = decoded(hostPort);
    if (std::any_of(host.begin(), host.end(), [](QChar c) { return c.isSpace(); }))
        return false;
    return isSafeHost(host);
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
