#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include "app/models/thumbnails/decode_limits.h"
#include "core/listing/file_item.h"

namespace corvane {

// How a file is previewed.
enum class PreviewKind { image, pdf, text, fallback };

// What the decision needs to know about a file, gathered by probePreview.
struct PreviewProbe {
    bool regularFile = false;  // false for folders, devices, pipes, missing files
    bool readable = false;
    std::int64_t size = 0;
    QByteArray head;           // the first bytes (up to previewHeadBytes)
    QByteArray imageFormat;    // what QImageReader recognises in the content; empty if none
};

// Text previews show at most this much of the file.
inline constexpr std::int64_t previewTextLimit = 64 * 1024;
// Bytes read to decide the kind.
inline constexpr std::int64_t previewHeadBytes = 8 * 1024;
// Images and documents larger than this are not decoded: the fallback shows
// instead, so a huge file costs neither minutes nor gigabytes.
inline constexpr std::int64_t previewDecodeLimit = pictureDecodeLimit;

// The kind for a probed file: PDF by its signature, images by their content,
// text when the first bytes hold no NUL byte, everything else (empty,
// unreadable, not a regular file, too large to decode) the fallback. Pure.
PreviewKind previewKind(const PreviewProbe& probe);

// Stats and opens the file and reads its first bytes. Any thread.
PreviewProbe probePreview(const Path& file);

// What a preview shows, produced off the UI thread.
struct PreviewContent {
    PreviewKind kind = PreviewKind::fallback;
    QImage image;                // image, or the first page of a PDF (opaque, on white)
    QSize naturalSize;           // the picture's own size in device-independent pixels
    QString text;                // text: at most previewTextLimit bytes, decoded
    bool truncated = false;      // text: the file is longer than what is shown
    // For the fallback (and the notice under a cut text).
    QString name;
    std::int64_t size = 0;
    bool isDirectory = false;
    QString typeDescription;     // e.g. "PDF document"; empty when unknown
    QString iconName;            // freedesktop icon name of the type
    QString genericIconName;
    std::optional<TimePoint> modified;
    bool unreadable = false;     // the file exists but could not be read or decoded
};

// Loads the preview of `file`, images and pages decoded at most at `bound`
// pixels (keeping their aspect ratio). A file that fails to decode (corrupt,
// too large) gives the fallback. Never throws. Any thread.
PreviewContent loadPreview(const Path& file, QSize bound);

// A small picture is enlarged at most this many times.
inline constexpr int previewMaxUpscale = 2;

// The size at which a picture of `natural` size is shown in `available`: the
// largest that fits, aspect ratio kept, never more than previewMaxUpscale
// times its own size; at least 1×1 for a non-empty picture. Pure.
QSize fittedPreviewSize(QSize natural, QSize available);

// `image` rescaled smoothly to `logical` device-independent pixels at
// `devicePixelRatio`, so it is drawn sharp on a high-density screen. Pure.
QImage scaledForDisplay(const QImage& image, QSize logical, qreal devicePixelRatio);

// Decodes text bytes: by their byte order mark, else the first of UTF-8,
// Shift_JIS, EUC-JP and Windows-1252 that decodes them without error, else
// UTF-8 with U+FFFD for the invalid bytes. A multi-byte character cut off at
// the end of `bytes` is left out.
QString decodePreviewText(QByteArrayView bytes);

}  // namespace corvane
