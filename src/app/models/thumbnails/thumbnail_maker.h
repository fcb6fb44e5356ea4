#pragma once

#include <atomic>
#include <chrono>
#include <vector>

#include <QImage>
#include <QString>

#include "core/thumbnails/thumbnailer_entry.h"

namespace corvane {

// Makes a thumbnail picture of one file: pictures Qt reads, decoded scaled
// (within the decode limits); the first page of a PDF, on white, drawn by the
// page renderer; any other type through the desktop's external thumbnailers,
// each contained (ContainedProcess). Worker threads only: it reads the file
// and runs programs.
class ThumbnailMaker {
public:
    struct Limits {
        std::chrono::milliseconds timeout{10000};  // an external thumbnailer's group is killed after this
        qint64 maxOutputBytes = 32 * 1024 * 1024;   // larger output is not read
    };

    explicit ThumbnailMaker(std::vector<ThumbnailerEntry> thumbnailers);
    ThumbnailMaker(std::vector<ThumbnailerEntry> thumbnailers, Limits limits);

    // The file's type, by its name and first bytes.
    static QString mimeTypeOf(const Path& file);

    // The thumbnail, its longest side at most `pixels` (smaller pictures stay
    // as they are); null when the file cannot be thumbnailed or `cancelled`
    // was set meanwhile (a running program is then killed).
    QImage make(const Path& file, const QString& mimeType, int pixels, const std::atomic<bool>& cancelled) const;

    bool hasThumbnailerFor(const QString& mimeType) const;

private:
    QImage external(const ThumbnailerEntry& entry, const Path& file, int pixels,
                    const std::atomic<bool>& cancelled) const;

    std::vector<ThumbnailerEntry> m_thumbnailers;
    Limits m_limits;
};

// Reads a picture from `device` at most `pixels` on its longest side, decoding
// it scaled where the format allows; null when it is not a picture or over
// the decode limits. Any thread.
QImage readScaledPicture(class QIODevice* device, int pixels);

}  // namespace corvane
