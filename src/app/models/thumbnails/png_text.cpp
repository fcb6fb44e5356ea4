#include "app/models/thumbnails/png_text.h"

#include <array>
#include <cstdint>

namespace corvane::PngText {

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
constexpr qsizetype headerEnd = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR's length, type, data, CRC

}  // namespace

std::uint32_t crc32(QByteArrayView bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

void appendBigEndian(QByteArray& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

QByteArray textChunk(const std::string& key, const std::string& value)
{
    QByteArray body("tEXt");
    body.append(key.data(), qsizetype(key.size()));
    body.append('\0');
    body.append(value.data(), qsizetype(value.size()));
    QByteArray chunk;
    appendBigEndian(chunk, std::uint32_t(body.size() - 4));
    chunk.append(body);
    appendBigEndian(chunk, crc32(body));
    return chunk;
}

}  // namespace

QByteArray withTextChunks(const QByteArray& png, const ThumbnailNames::Stamp& stamp)
{
    if (png.size() < headerEnd || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return {};
    QByteArray out = png.first(headerEnd);
    for (const auto& [key, value] : stamp)
        out.append(textChunk(key, value));
    out.append(png.sliced(headerEnd));
    return out;
}

ThumbnailNames::Stamp textChunks(QByteArrayView png)
{
    ThumbnailNames::Stamp stamp;
    if (!png.startsWith(signature))
        return stamp;
    int texts = 0;
    qsizetype at = signature.size();
    while (at + 12 <= png.size()) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(png[at + i]);
        if (length > std::uint32_t(png.size() - at - 12))
            break;
        const QByteArrayView type = png.sliced(at + 4, 4);
        // The stamp is written before the picture; what follows it is not read.
        if (type == "IDAT")
            return stamp;
        if (type == "IEND")
            break;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            // A thumbnail carries a handful of texts: thousands of them (or a
            // huge one) make a planted file, not worth the time to read or decode.
            if (++texts > maxTextChunks || length > maxTextBytes)
                return {};
        }
        if (type == "tEXt") {
            const QByteArrayView data = png.sliced(at + 8, length);
            const qsizetype nul = data.indexOf('\0');
            if (nul > 0)
                stamp[data.first(nul).toByteArray().toStdString()] = data.sliced(nul + 1).toByteArray().toStdString();
        }
        at += 12 + qsizetype(length);
    }
    // No picture data after the texts: a broken file, or only its start.
    return {};
}

}  // namespace corvane::PngText
