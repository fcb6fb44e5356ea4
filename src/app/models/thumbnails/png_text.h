#pragma once

#include <cstdint>

#include <QByteArray>

#include "core/thumbnails/thumbnail_names.h"

namespace corvane {

// Plain text chunks in PNG bytes. Qt writes long or non-Latin-1 texts as
// compressed or international chunks, which the desktop's thumbnail check
// does not read, so the stamp is written as tEXt chunks here. Pure.
namespace PngText {

// `png` with one tEXt chunk per entry of `stamp` placed after its header
// chunk; empty when `png` does not start with a PNG signature and header.
QByteArray withTextChunks(const QByteArray& png, const ThumbnailNames::Stamp& stamp);

// Text chunks a thumbnail may have, and the largest one's data in bytes.
inline constexpr int maxTextChunks = 64;
inline constexpr std::uint32_t maxTextBytes = 64 * 1024;

// The tEXt chunks before the picture data of PNG bytes, by key
// (QImageReader's text keys cannot hold a key with a colon, as "Thumb::URI"
// is); empty when the bytes are no PNG, hold more or larger text chunks than
// the limits above, or end before the picture data (so the start of a file
// is enough to read its stamp).
ThumbnailNames::Stamp textChunks(QByteArrayView png);

// The CRC-32 every PNG chunk ends with, over its type and data.
std::uint32_t crc32(QByteArrayView bytes);

}  // namespace PngText

}  // namespace corvane
