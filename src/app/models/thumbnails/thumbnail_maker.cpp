#include "app/models/thumbnails/thumbnail_maker.h"

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "app/models/support/read_only_file.h"
#include "app/models/thumbnails/decode_limits.h"

namespace corvane {

namespace {

QImage firstPage(QIODevice* device, int pixels)
{
    QPdfDocument document;
    document.load(device);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return {};
    const QSize target = page.scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio).toSize();
    const QImage rendered = document.render(0, target);
    if (rendered.isNull())
        return {};
    // Pages leave their background transparent; paper is white.
    QImage onWhite(rendered.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, rendered);
    return onWhite;
}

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
    const QSize full = reader.size();
    if (full.isValid() && std::int64_t(full.width()) * full.height() > pictureMaxPixels)
        return {};
    // True-colour pictures decode scaled. Qt would scale a palette picture in
    // its own format, dithering it into noise, so it is read whole (within
    // the limits above) and scaled in true colour.
    const bool large = full.isValid() && (full.width() > pixels || full.height() > pixels);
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
    if (st.st_size <= pictureDecodeLimit) {
        if (const std::unique_ptr<QFile> device = openForReading(file)) {
            if (mimeType == QLatin1String("application/pdf"))
                return firstPage(device.get(), pixels);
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
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const Path here = QFile::encodeName(folder.path()).toStdString();
    const Path output = here / "thumbnail.png";
    // Arguments pass through QString: a name that is not UTF-8 would lose its
    // bytes, so such a file is handed over through a link of a plain name.
    Path input = file;
    const QByteArray bytes = QByteArray::fromStdString(file.native());
    if (QFile::encodeName(QFile::decodeName(bytes)) != bytes) {
        input = here / ("input" + file.extension().native());
        if (QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(input.native())))
                != QByteArray::fromStdString(input.native()))
            input = here / "input";
        if (::symlink(file.c_str(), input.c_str()) != 0)
            return {};
    }
    const auto args = Thumbnailers::command(entry, input, output, pixels);
    if (!args)
        return {};
    QStringList arguments;
    for (std::size_t i = 1; i < args->size(); ++i)
        arguments << QFile::decodeName(QByteArray::fromStdString((*args)[i]));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QFile::decodeName(QByteArray::fromStdString(args->front())), arguments);
    if (!process.waitForStarted(int(m_limits.timeout.count())))
        return {};
    const QDeadlineTimer deadline(m_limits.timeout);
    // Short waits, so a cancelled request stops its program soon.
    while (!process.waitForFinished(100)) {
        if (cancelled.load() || deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > m_limits.maxOutputBytes)
        return {};
    const std::unique_ptr<QFile> device = openForReading(output);
    return device ? readScaledPicture(device.get(), pixels) : QImage();
}

}  // namespace corvane
