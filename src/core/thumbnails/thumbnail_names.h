#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/listing/file_item.h"

namespace corvane {

// Where the desktop's shared thumbnail cache keeps a file's thumbnail and when
// one found there may be used. Other applications read and write the same
// folders, so every name and rule here must match theirs byte for byte. Pure
// functions, any thread, except cacheRoot() which reads the environment.
namespace ThumbnailNames {

// The cache's sizes: the longest side of a thumbnail in each folder.
enum class Flavor { normal, large, xLarge, xxLarge };

int pixelSize(Flavor flavor);            // 128, 256, 512, 1024
std::string_view folderName(Flavor flavor);  // "normal", "large", "x-large", "xx-large"
// The smallest flavor whose thumbnails are at least `pixels` wide, the
// largest for anything bigger.
Flavor flavorFor(int pixels);

// The file's file:// URI as the desktop's own libraries write it: the path's
// bytes, with everything but letters, digits and -._~!$&'()*+,/:=@ escaped as
// %XX (upper-case hex). Names that are not UTF-8 keep their bytes.
std::string uriOf(const Path& file);
// The lower-case hex MD5 of the URI, with ".png": the thumbnail's file name.
std::string fileNameFor(std::string_view uri);

// $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when that is unset or
// not absolute.
Path cacheRoot();
Path thumbnailPath(const Path& root, Flavor flavor, const Path& file);
// Where a failed attempt of ours is recorded, so it is not retried until the
// file changes.
Path failurePath(const Path& root, const Path& file);
// Whether `file` lies in the cache itself, which must never be thumbnailed
// (each thumbnail would beget another). Lexical: both paths absolute.
bool isInCache(const Path& root, const Path& file);

// The text chunks of a thumbnail's PNG, by key ("Thumb::URI", ...).
using Stamp = std::map<std::string, std::string>;

// The text chunks a thumbnail of ours carries.
Stamp stampFor(const std::string& uri, std::int64_t mtimeSeconds, std::optional<std::int64_t> size,
               std::string_view mimeType);
// A thumbnail stands for the file as it is now only when its URI and its
// modification time (whole seconds) match; a size, when recorded, must match
// too.
bool isValid(const Stamp& stamp, std::string_view uri, std::int64_t mtimeSeconds, std::int64_t size);

}  // namespace ThumbnailNames

}  // namespace corvane
