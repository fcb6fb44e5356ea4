#include "app/models/thumbnails/page_renderer.h"

#include <sys/stat.h>

#include <cmath>
#include <memory>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include "app/models/support/read_only_file.h"
#include "app/models/thumbnails/page_render_protocol.h"
#include "core/jobs/contained_process.h"

namespace corvane::PageRenderer {

namespace {

// The page's size in points from the text the renderer puts in its PNG.
std::optional<QSizeF> pointsOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return std::nullopt;
    bool okWidth = false;
    bool okHeight = false;
    const QSizeF points(parts[0].toDouble(&okWidth), parts[1].toDouble(&okHeight));
    if (!okWidth || !okHeight || !std::isfinite(points.width()) || !std::isfinite(points.height())
        || points.isEmpty())
        return std::nullopt;
    return points;
}

// The renderer's output is checked as any untrusted picture is: a PNG that
// decodes within the size asked for.
std::optional<Page> pageFrom(const std::string& output, QSize bound)
{
    QByteArray bytes = QByteArray::fromStdString(output);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > bound.width() || size.height() > bound.height())
        return std::nullopt;
    const std::optional<QSizeF> points = pointsOf(reader.text(QString::fromLatin1(PageRenderProtocol::pageTextKey)));
    QImage image = reader.read();
    if (image.isNull() || image.size() != size || !points)
        return std::nullopt;
    return Page{image.convertToFormat(QImage::Format_RGB32), *points};
}

}  // namespace

Path program()
{
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + '/'
           + PageRenderProtocol::programName;
}

std::optional<Page> firstPage(const Path& file, QSize bound, const std::atomic<bool>& cancelled,
                              const Limits& limits)
{
    bound = bound.boundedTo(QSize(PageRenderProtocol::maxSide, PageRenderProtocol::maxSide));
    if (bound.isEmpty())
        return std::nullopt;
    // The renderer reads the document from a descriptor opened here, so it
    // needs no name (which may not be UTF-8) and meets no FIFO.
    const std::unique_ptr<QFile> input = openForReading(file);
    struct stat st {};
    if (!input || ::fstat(input->handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    ContainedProcess::Limits processLimits;
    processLimits.timeout = limits.timeout;
    processLimits.cpuSeconds = limits.cpuSeconds;
    processLimits.addressSpaceBytes = limits.addressSpaceBytes;
    // A PNG is at most a little larger than its pixels.
    processLimits.maxOutputBytes = std::size_t(bound.width()) * std::size_t(bound.height()) * 4 + (1 << 20);
    const ContainedProcess::Outcome outcome = ContainedProcess::run(
        {program().native(), std::to_string(bound.width()), std::to_string(bound.height())}, processLimits, cancelled,
        input->handle());
    if (!outcome.succeeded())
        return std::nullopt;
    return pageFrom(outcome.output, bound);
}

}  // namespace corvane::PageRenderer
