#include "core/thumbnails/thumbnail_names.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include <QCryptographicHash>

namespace corvane::ThumbnailNames {

namespace {

// Ordered from smallest to largest, which flavorFor relies on to return the first flavor that is
// big enough.
constexpr std::array<Flavor, 4> allFlavors{Flavor::normal, Flavor::large, Flavor::xLarge, Flavor::xxLarge};

bool keptInUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Every other byte is escaped, including each byte of 0x80 and above; a space becomes "%20".
    return std::string_view("-._~!$&'()*+,/:=@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::int64_t> integerOf(const Stamp& stamp, const std::string& key)
{
    const auto found = stamp.find(key);
    if (found == stamp.end())
        return std::nullopt;
    const std::string& text = found->second;
    std::int64_t value = 0;
    // Accepts only digits with an optional minus sign filling the whole text: "12x", " 12" and
    // "+12" give nothing, so a malformed stamp never matches.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

int pixelSize(Flavor flavor)
{
    switch (flavor) {
    case Flavor::normal: return 128;
    case Flavor::large: return 256;
    case Flavor::xLarge: return 512;
    case Flavor::xxLarge: return 1024;
    }
    // Reached only for a value outside the four enumerators, which then gets the normal size.
    return 128;
}

std::string_view folderName(Flavor flavor)
{
    switch (flavor) {
    case Flavor::normal: return "normal";
    case Flavor::large: return "large";
    case Flavor::xLarge: return "x-large";
    case Flavor::xxLarge: return "xx-large";
    }
    return "normal";
}

Flavor flavorFor(int pixels)
{
    // For 200 pixels: 200 is above 128 but at most 256, so the result is large.
    for (Flavor flavor : allFlavors)
        if (pixels <= pixelSize(flavor))
            return flavor;
    return Flavor::xxLarge;
}

std::string uriOf(const Path& file)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char byte : file.native()) {
        const auto c = static_cast<unsigned char>(byte);
        if (keptInUri(c)) {
            uri.push_back(byte);
            continue;
        }
        uri.push_back('%');
        // High nibble first, then the low one: byte 0xC3 becomes "%C3".
        uri.push_back(hex[c >> 4]);
        uri.push_back(hex[c & 0xF]);
    }
    return uri;
}

std::string fileNameFor(std::string_view uri)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(uri.data(), qsizetype(uri.size())),
                                                       QCryptographicHash::Md5);
    // The digest is taken over the URI's bytes exactly as built, so any difference in escaping
    // yields a different file name.
    return digest.toHex().toStdString() + ".png";
}

Path cacheRoot()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored; with HOME unset as well, the root becomes
    // "/.cache/thumbnails".
    if (cache != nullptr && cache[0] == '/')
        return Path(cache) / "thumbnails";
    const char* home = std::getenv("HOME");
    return Path(home != nullptr ? home : "/") / ".cache" / "thumbnails";
}

Path thumbnailPath(const Path& root, Flavor flavor, const Path& file)
{
    return root / std::string(folderName(flavor)) / fileNameFor(uriOf(file));
}

Path failurePath(const Path& root, const Path& file)
{
    // Failures are recorded under a folder of this application's own, so failure records of other
    // programs are never read as ours.
    return root / "fail" / "corvane" / fileNameFor(uriOf(file));
}

bool isInCache(const Path& root, const Path& file)
{
    const Path base = root.lexically_normal();
    const Path target = file.lexically_normal();
    auto b = base.begin();
    auto t = target.begin();
    // Each component of the root must equal the file's at the same position: for root "/c/t/" and
    // file "/c/t/normal/x.png", "/", "c" and "t" match and the trailing empty element is skipped,
    // so the result is true; a file equal to the root also gives true.
    for (; b != base.end(); ++b, ++t) {
        if (b->empty())
            continue;  // the trailing "" of a root written with a final slash
        if (t == target.end() || *b != *t)
            return false;
    }
    return true;
}

Stamp stampFor(const std::string& uri, std::int64_t mtimeSeconds, std::optional<std::int64_t> size,
               std::string_view mimeType)
{
    Stamp stamp{{"Thumb::URI", uri}, {"Thumb::MTime", std::to_string(mtimeSeconds)}, {"Software", "Corvane"}};
    // Size and MIME type are written only when known; isValid compares a size only when the stamp
    // records one.
    if (size)
        stamp["Thumb::Size"] = std::to_string(*size);
    if (!mimeType.empty())
        stamp["Thumb::Mime"] = std::string(mimeType);
    return stamp;
}

bool isValid(const Stamp& stamp, std::string_view uri, std::int64_t mtimeSeconds, std::int64_t size)
{
    const auto recordedUri = stamp.find("Thumb::URI");
    if (recordedUri == stamp.end() || recordedUri->second != uri)
        return false;
    // A missing or malformed MTime gives nullopt, which never equals a number, so the thumbnail is
    // rejected.
    if (integerOf(stamp, "Thumb::MTime") != mtimeSeconds)
        return false;
    if (stamp.count("Thumb::Size") > 0 && integerOf(stamp, "Thumb::Size") != size)
        return false;
    return true;
}

}  // namespace corvane::ThumbnailNames
