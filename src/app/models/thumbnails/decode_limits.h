#pragma once

#include <cstdint>

namespace corvane {

// Pictures and documents larger than this are never decoded, by the preview
// or for thumbnails, so a huge file costs neither minutes nor gigabytes.
inline constexpr std::int64_t pictureDecodeLimit = 256 * 1024 * 1024;
// The most a decoded picture may take in memory (QImageReader's allocation
// limit, in MiB): a small file claiming 60000 × 60000 pixels is refused
// before anything is allocated.
inline constexpr int pictureAllocationLimitMiB = 256;
// Pictures of more pixels than this are not decoded even scaled: a JPEG
// decoded at an eighth of 60000 × 60000 would still take over 200 MB.
inline constexpr std::int64_t pictureMaxPixels = 120'000'000;

}  // namespace corvane
