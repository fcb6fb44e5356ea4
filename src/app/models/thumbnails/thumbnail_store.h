#pragma once

#include <cstdint>

#include <QImage>
#include <QString>

#include "core/thumbnails/thumbnail_names.h"

namespace corvane {

// A file as its thumbnails know it: where it is and the state they were made of.
struct ThumbnailSubject {
    Path file;
    std::int64_t mtimeSeconds = 0;
    std::int64_t size = 0;
};

// Reading and writing the shared thumbnail cache under `root` (normally
// ThumbnailNames::cacheRoot()). PNG files with their tEXt chunks, as every
// desktop application reads them. Any thread; touches the disk.
namespace ThumbnailStore {

// Whether the cache may be used at all: `root` (created owner-only when
// missing) is a real folder of the user's that nobody else may write to.
// Another account could otherwise plant thumbnails there, or read and swap
// what the user's programs write. Every call below also refuses a folder
// under `root` that is not the user's alone.
bool prepare(const Path& root);

// A valid thumbnail of `subject` at least as large as `flavor` (that folder
// first, then the larger ones), made by anyone; null when there is none.
QImage load(const Path& root, ThumbnailNames::Flavor flavor, const ThumbnailSubject& subject);

// Writes `image` (at most the flavor's size) with its stamp: to a temporary
// file beside the final one (mode 0600), then renamed over it, so a reader
// never meets half a file. Creates the folders (mode 0700). False on failure.
bool save(const Path& root, ThumbnailNames::Flavor flavor, const ThumbnailSubject& subject, const QImage& image,
          const QString& mimeType);

// Our record of having failed to make a thumbnail of the file as it is now.
bool hasFailed(const Path& root, const ThumbnailSubject& subject);
void recordFailure(const Path& root, const ThumbnailSubject& subject);

// The text chunks of a PNG file; empty when it cannot be read.
ThumbnailNames::Stamp readStamp(const Path& png);

}  // namespace ThumbnailStore

}  // namespace corvane
