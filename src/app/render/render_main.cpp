// The page renderer: draws a PDF's first page in a process of its own, so a
// document that takes minutes or gigabytes to draw costs only this process,
// which the app runs under time and memory limits and kills at will.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>

#include "app/models/thumbnails/page_render_protocol.h"

namespace {

using corvane::PageRenderProtocol::maxSide;

bool parseSide(const char* text, int& side)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > maxSide)
        return false;
    side = int(value);
    return true;
}

QImage firstPage(QPdfDocument& document, QSize bound)
{
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return {};
    const QSize target = page.scaled(QSizeF(bound), Qt::KeepAspectRatio).toSize().boundedTo(bound);
    const QImage rendered = document.render(0, target.isEmpty() ? QSize(1, 1) : target);
    if (rendered.isNull())
        return {};
    // Pages leave their background transparent; paper is white.
    QImage onWhite(rendered.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, rendered);
    painter.end();
    onWhite.setText(QString::fromLatin1(corvane::PageRenderProtocol::pageTextKey),
                    QStringLiteral("%1 %2").arg(page.width()).arg(page.height()));
    return onWhite;
}

bool writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    if (argc != 3 || !parseSide(argv[1], width) || !parseSide(argv[2], height)) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT < document.pdf > page.png\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return 1;
    QPdfDocument document;
    document.load(&input);
    const QImage page = firstPage(document, QSize(width, height));
    if (page.isNull())
        return 1;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(page))
        return 1;
    return writeAll(png) ? 0 : 1;
}
