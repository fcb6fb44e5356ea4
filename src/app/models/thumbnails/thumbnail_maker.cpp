/*
 * Makes one file's thumbnail on a worker thread. make first checks for a regular, non-empty file.
 * Up to pictureDecodeLimit, it renders a PDF's first page through PageRenderer and decodes formats
 * QImageReader recognises through readScaledPicture. Larger files, and files neither path takes,
 * go to a matching external thumbnailer. That thumbnailer runs as a contained process writing a
 * PNG into a temporary folder, which is decoded the same way. mimeTypeOf and hasThumbnailerFor let
 * callers decide beforehand whether making is worth trying.
 */
#include "app/models/thumbnails/thumbnail_maker.h"

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "app/models/support/read_only_file.h"
#include "app/models/thumbnails/decode_limits.h"
#include "app/models/thumbnails/page_renderer.h"
#include "core/jobs/contained_process.h"

namespace corvane {

namespace {

// Only shrinks, keeping the aspect ratio; a null or small image is returned unchanged.
QImage fitted(QImage image, int pixels)
{
    if (image.isNull() || (image.width() <= pixels && image.height() <= pixels))
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage readScaledPicture(QIODevice* device, int pixels)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(pictureAllocationLimitMiB);
    // The size comes from the header, before decoding; when the header gives none, only the
    // allocation limit applies.
    const QSize full = reader.size();
    if (full.isValid() && std::int64_t(full.width()) * full.height() > pictureMaxPixels)
        return {};
    // True-colour pictures decode scaled. Qt would scale a palette picture in
    // its own format, dithering it into noise, so it is read whole (within
    // the limits above) and scaled in true colour.
    const bool large = full.isValid() && (full.width() > pixels || full.height() > pixels);
    // An 8-bit indexed picture counts as palette; Grayscale8 is also 8 bits but is excluded, so it
    // decodes scaled.
    const bool palette = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() < 24
                         && reader.imageFormat() != QImage::Format_Grayscale8;
    if (large && !palette)
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && image.depth() < 24)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // A picture whose orientation tag turns it keeps its longest side in bounds either way.
    return fitted(std::move(image), pixels);
}

ThumbnailMaker::ThumbnailMaker(std::vector<ThumbnailerEntry> thumbnailers)
    : ThumbnailMaker(std::move(thumbnailers), Limits{})
{
}

ThumbnailMaker::ThumbnailMaker(std::vector<ThumbnailerEntry> thumbnailers, Limits limits)
    : m_thumbnailers(std::move(thumbnailers)), m_limits(limits)
{
}

QString ThumbnailMaker::mimeTypeOf(const Path& file)
{
    const QMimeDatabase types;
    const std::unique_ptr<QFile> device = openForReading(file);
    // Only the first 8 KiB is read; an unreadable file is typed by its name alone.
    const QByteArray head = device ? device->read(8 * 1024) : QByteArray();
    return types.mimeTypeForFileNameAndData(QString::fromStdString(lastComponent(file)), head).name();
}

bool ThumbnailMaker::hasThumbnailerFor(const QString& mimeType) const
{
    return Thumbnailers::forType(m_thumbnailers, mimeType.toStdString()) != nullptr;
}

QImage ThumbnailMaker::make(const Path& file, const QString& mimeType, int pixels,
                            const std::atomic<bool>& cancelled) const
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return {};
    // Files above the limit are never decoded here and can only go to an external thumbnailer.
    if (st.st_size <= pictureDecodeLimit) {
        if (const std::unique_ptr<QFile> device = openForReading(file)) {
            if (mimeType == QLatin1String("application/pdf")) {
                const auto page = PageRenderer::firstPage(file, QSize(pixels, pixels), cancelled);
                // A PDF ends here even when rendering fails, without falling back to a
                // thumbnailer.
                return page ? page->image : QImage();
            }
            // The format is judged from the content, whatever the type says.
            if (!QImageReader::imageFormat(device.get()).isEmpty())
                return readScaledPicture(device.get(), pixels);
        }
    }
    if (const ThumbnailerEntry* entry = Thumbnailers::forType(m_thumbnailers, mimeType.toStdString()))
        return external(*entry, file, pixels, cancelled);
    return {};
}

QImage ThumbnailMaker::external(const ThumbnailerEntry& entry, const Path& file, int pixels,
                                const std::atomic<bool>& cancelled) const
{
    // The temporary folder and the thumbnailer's output are removed when `folder` goes out of
    // scope.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const Path here = QFile::encodeName(folder.path()).toStdString();
    const Path output = here / "thumbnail.png";
    const auto arguments = Thumbnailers::command(entry, file, output, pixels);
    if (!arguments)
        return {};
    // Its own process group, killed whole when it ends or overruns, so
    // nothing it starts outlives it; its standard error is dropped, as a
    // broken thumbnailer could otherwise fill the app's log.
    const ContainedProcess::Outcome outcome =
        ContainedProcess::run(*arguments, {.timeout = m_limits.timeout}, cancelled);
    if (!outcome.succeeded())
        return {};
    struct stat st {};
    // The output's size is checked on disk before any of it is decoded.
    if (::stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > m_limits.maxOutputBytes)
        return {};
    const std::unique_ptr<QFile> device = openForReading(output);
    return device ? readScaledPicture(device.get(), pixels) : QImage();
}

}  // namespace corvane
