#include "core/paths/file_uri.h"

#include <QMimeData>
#include <QUrl>

namespace corvane::FileUri {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnome = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

// Returns -1 for any character that is not a hex digit, which decodePercent treats as a malformed
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<Path> decodeLines(const QByteArray& text)
{
    std::vector<Path> paths;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (auto path = decode(line))
            paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

QByteArray encode(const Path& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    // Everything outside the unreserved set and "/" is escaped, byte by byte.
    return QByteArrayLiteral("file://") + bytes.toPercentEncoding("/");
}

std::optional<Path> decode(QByteArrayView uri)
{
    const QByteArrayView scheme("file://");
    if (uri.size() < scheme.size() || QByteArrayView(uri.data(), scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView rest = uri.sliced(scheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare(QByteArrayView("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Slicing at the slash keeps the leading "/", so the decoded path is always absolute.
    QByteArrayView encodedPath = rest.sliced(slash);
    // A query or fragment is not part of a local path.
    const qsizetype cut = std::min(encodedPath.indexOf('?') < 0 ? encodedPath.size() : encodedPath.indexOf('?'),
                                   encodedPath.indexOf('#') < 0 ? encodedPath.size() : encodedPath.indexOf('#'));
    encodedPath = encodedPath.first(cut);
    auto bytes = decodePercent(std::string_view(encodedPath.data(), std::size_t(encodedPath.size())));
    if (!bytes || bytes->empty() || bytes->find('\0') != std::string::npos)
        return std::nullopt;
    return Path(std::move(*bytes));
}

std::optional<std::string> decodePercent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' needs two characters after it, so a trailing "%4" yields nullopt. Example: "%41"
        // gives 4*16+1 = 65.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        // low is also -1 whenever high failed, and "%00" is refused because a path cannot hold a
        // NUL byte.
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

void writeFiles(QMimeData& mime, const std::vector<Path>& paths, bool cut)
{
    // The GNOME data starts with the verb, and each URI is preceded by a newline, so the data has
    // no trailing newline.
    QByteArray uriList, gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    QByteArray plain;
    for (const Path& path : paths) {
        const QByteArray uri = encode(path);
        uriList += uri + "\r\n";
        gnome += '\n' + uri;
        if (!plain.isEmpty())
            plain += '\n';
        plain += QByteArray::fromStdString(path.native());
    }
    mime.setData(kUriList, uriList);
    mime.setData(kGnome, gnome);
    mime.setData(kKdeCut, cut ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    // Plain text is for people and text fields; a name that is not UTF-8 shows
    // as U+FFFD there, but the URI formats keep its bytes.
    mime.setText(QString::fromUtf8(plain));
}

FileList readFiles(const QMimeData& mime)
{
    FileList list;
    if (mime.hasFormat(kGnome)) {
        const QByteArray data = mime.data(kGnome);
        const qsizetype newline = data.indexOf('\n');
        const QByteArray verb = (newline < 0 ? data : data.first(newline)).trimmed();
        list.paths = decodeLines(newline < 0 ? QByteArray() : data.sliced(newline + 1));
        list.cut = verb == "cut";
    }
    // The URI list is read only when the GNOME list gave no paths.
    if (list.paths.empty() && mime.hasFormat(kUriList))
        list.paths = decodeLines(mime.data(kUriList));
    if (mime.hasFormat(kKdeCut) && mime.data(kKdeCut).trimmed() == "1")
        list.cut = true;
    // An empty list is never reported as cut.
    if (list.paths.empty())
        list.cut = false;
    return list;
}

}  // namespace corvane::FileUri
