/*
 * Decides how a file is previewed and loads that preview away from the UI thread. probePreview()
 * stats the file and reads its head, and previewKind() picks image, PDF, text or fallback from
 * that probe. loadPreview() fills in the metadata, reopens the file and decodes only the chosen
 * kind. It drops to the fallback when decoding yields nothing. fittedPreviewSize() and
 * scaledForDisplay() then size the picture for the screen.
 */
#include "app/models/preview/preview_content.h"

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

#include "app/models/support/read_only_file.h"
#include "app/models/thumbnails/page_renderer.h"

namespace corvane {

namespace {

void loadImage(PreviewContent& content, QIODevice* device, QSize bound)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(pictureAllocationLimitMiB);
    const QSize full = reader.size();
    if (full.isValid() && bound.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
    content.image = reader.read();  // null when corrupt or over Qt's allocation limit
    content.naturalSize = full.isValid() ? full : content.image.size();
    // A rotation read from the file turns the picture on its side.
    const bool turned = (content.image.width() > content.image.height()) != (full.width() > full.height());
    if (full.isValid() && turned && full.width() != full.height())
        content.naturalSize.transpose();
}

// The first page, drawn on white by the page renderer. Nothing cancels it
// but quitting, which stops the renderer.
void loadFirstPage(PreviewContent& content, const Path& file, QSize bound)
{
    // A flag nothing sets, so the render always runs to the end.
    static const std::atomic<bool> never{false};
    const auto page = PageRenderer::firstPage(file, bound, never);
    if (!page)
        return;
    // Points are 1/72 inch, device-independent pixels 1/96.
    content.naturalSize = (page->points * 96.0 / 72.0).toSize();
    content.image = page->image;
}

void describe(PreviewContent& content, const Path& file, const QByteArray& head)
{
    content.name = displayName(lastComponent(file));
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        content.isDirectory = S_ISDIR(st.st_mode);
        content.size = content.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
        content.modified = Clock::from_time_t(st.st_mtim.tv_sec);
    }
    const QMimeDatabase types;
    const QMimeType type = content.isDirectory ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                               : types.mimeTypeForFileNameAndData(plainName(lastComponent(file)), head);
    // A type that is only the default for unknown data leaves the description empty, but its icon
    // names are still taken.
    if (type.isValid() && !type.isDefault())
        content.typeDescription = type.comment();
    content.iconName = type.iconName();
    content.genericIconName = type.genericIconName();
}

}  // namespace

PreviewKind previewKind(const PreviewProbe& probe)
{
    if (!probe.regularFile || !probe.readable || probe.size <= 0)
        return PreviewKind::fallback;
    // The PDF signature takes precedence over any image format found for the same bytes.
    if (probe.head.startsWith("%PDF-"))
        return probe.size <= previewDecodeLimit ? PreviewKind::pdf : PreviewKind::fallback;
    // XBM is C source text; a header file would otherwise pass for an image.
    if (!probe.imageFormat.isEmpty() && probe.imageFormat != "xbm")
        return probe.size <= previewDecodeLimit ? PreviewKind::image : PreviewKind::fallback;
    // Only the head is checked for NUL bytes, so a file whose first NUL lies past previewHeadBytes
    // still counts as text.
    if (!probe.head.contains('\0'))
        return PreviewKind::text;
    return PreviewKind::fallback;
}

PreviewProbe probePreview(const Path& file)
{
    PreviewProbe probe;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return probe;
    probe.regularFile = true;
    probe.size = st.st_size;
    std::unique_ptr<QFile> device = openForReading(file);
    if (!device)
        return probe;
    probe.readable = true;
    probe.head = device->read(previewHeadBytes);
    // Reading the head moved the position, and format sniffing needs the start. The format stays
    // empty if the rewind fails.
    if (device->seek(0))
        probe.imageFormat = QImageReader::imageFormat(device.get());
    return probe;
}

QString decodePreviewText(QByteArrayView bytes)
{
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    // UTF-8 first (the Linux default), then the legacy encodings most likely
    // on this desktop. A stateful decoder keeps a character cut off at the
    // end back instead of reporting it as an error.
    for (const char* name : {"UTF-8", "Shift_JIS", "EUC-JP", "windows-1252"}) {
        QStringDecoder decoder(name);
        if (!decoder.isValid())
            continue;
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    QStringDecoder lenient(QStringConverter::Utf8);
    return lenient.decode(bytes);  // invalid bytes become U+FFFD
}

PreviewContent loadPreview(const Path& file, QSize bound)
{
    PreviewContent content;
    const PreviewProbe probe = probePreview(file);
    describe(content, file, probe.head);
    content.kind = previewKind(probe);
    // Only a regular file that failed to open is flagged; a missing file or a folder is a plain
    // fallback.
    content.unreadable = probe.regularFile && !probe.readable;
    if (content.kind == PreviewKind::fallback)
        return content;
    // The probe's device is gone, so the file is opened again, and it may have become unreadable
    // meanwhile.
    std::unique_ptr<QFile> device = openForReading(file);
    if (!device) {
        content.kind = PreviewKind::fallback;
        content.unreadable = true;
        return content;
    }
    switch (content.kind) {
    case PreviewKind::text: {
        const QByteArray bytes = device->read(previewTextLimit);
        // The check uses the stat size, not what was read: a 100 KiB file shows its first 64 KiB
        // and is marked truncated.
        content.truncated = probe.size > previewTextLimit;
        content.text = decodePreviewText(bytes);
        break;
    }
    case PreviewKind::image:
        loadImage(content, device.get(), bound);
        break;
    case PreviewKind::pdf:
        loadFirstPage(content, file, bound);
        break;
    case PreviewKind::fallback:
        break;
    }
    // A null decode, from corruption or the allocation limit, turns the preview into the
    // unreadable fallback.
    if ((content.kind == PreviewKind::image || content.kind == PreviewKind::pdf) && content.image.isNull()) {
        content.kind = PreviewKind::fallback;
        content.unreadable = true;
    }
    return content;
}

QSize fittedPreviewSize(QSize natural, QSize available)
{
    if (natural.isEmpty() || available.isEmpty())
        return {0, 0};
    // For example, 100×50 in 800×600 gives min(8, 12, 2) = 2, so 200×100. 4000×3000 in 800×600
    // gives 0.2, so 800×600.
    const qreal scale = std::min({qreal(available.width()) / natural.width(),
                                  qreal(available.height()) / natural.height(), qreal(previewMaxUpscale)});
    // The floor of 1 keeps a sliver visible: 10000×1 in 500×500 scales by 0.05, and its height
    // would otherwise round to 0. boundedTo catches rounding past the available size.
    return QSize(std::max(1, qRound(natural.width() * scale)), std::max(1, qRound(natural.height() * scale)))
        .boundedTo(available);
}

QImage scaledForDisplay(const QImage& image, QSize logical, qreal devicePixelRatio)
{
    if (image.isNull() || logical.isEmpty())
        return {};
    const QSize pixels(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
    // Logical 200×100 at ratio 1.5 needs 300×150 pixels; an image already that size is reused
    // without rescaling.
    QImage scaled = image.size() == pixels ? image
                                           : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

}  // namespace corvane
