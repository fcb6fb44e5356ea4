#include <gtest/gtest.h>

#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "app/models/thumbnails/page_renderer.h"
#include "app/models/thumbnails/png_text.h"
#include "app/models/thumbnails/thumbnail_maker.h"
#include "support/hostile_pdf.h"
#include "support/process_probe.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

namespace {

QString qpath(const Path& path)
{
    return QString::fromStdString(path.native());
}

void savePicture(const Path& file, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(qpath(file)));
}

// A valid PNG whose header claims `width` × `height` pixels.
QByteArray claimedPng(quint32 width, quint32 height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&buffer, "png");
    auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    put(29, PngText::crc32(QByteArrayView(png).sliced(12, 17)));
    return png;
}

void makeScript(TempTree& tree, const std::string& name, const std::string& body)
{
    const Path script = tree.file(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

const std::atomic<bool> notCancelled{false};

}  // namespace

TEST(ThumbnailMakerTest, PicturesAndDocumentsAreReadScaled)
{
    TempTree tree;
    savePicture(tree / "photo.jpg", {1600, 1200}, Qt::red);
    savePicture(tree / "small.png", {40, 30}, Qt::blue);
    {
        // One bit per pixel, as image tools save a picture of one colour.
        QImage palette(400, 300, QImage::Format_Mono);
        palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 0)});
        palette.fill(0);
        ASSERT_TRUE(palette.save(qpath(tree / "palette.png")));
    }
    {
        QPdfWriter pdf(qpath(tree / "letter.pdf"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&pdf);
        painter.fillRect(QRect(0, 0, 200, 200), Qt::black);
    }
    const ThumbnailMaker maker({});
    struct Case { const char* name; const char* type; QSize size; QPoint probe; QColor colour; };
    const Case cases[] = {
        {"photo.jpg", "image/jpeg", {128, 96}, {60, 50}, Qt::red},
        {"small.png", "image/png", {40, 30}, {5, 5}, Qt::blue},
        {"palette.png", "image/png", {128, 96}, {60, 50}, Qt::red},
        // A4 at 256 pixels high; the page's empty part is white, not transparent.
        {"letter.pdf", "application/pdf", {181, 256}, {170, 240}, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailMaker::mimeTypeOf(tree / c.name), c.type);
        const int pixels = std::string(c.name) == "letter.pdf" ? 256 : 128;
        const QImage made = maker.make(tree / c.name, c.type, pixels, notCancelled);
        EXPECT_EQ(made.size(), c.size);
        // Every pixel around the probe has the colour: no dithering noise.
        for (int dy = -4; dy <= 4 && !made.isNull(); ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const QColor seen = made.pixelColor(c.probe + QPoint(dx, dy));
                EXPECT_LT(std::abs(seen.red() - c.colour.red()) + std::abs(seen.green() - c.colour.green())
                              + std::abs(seen.blue() - c.colour.blue()),
                          24)
                    << dx << "," << dy;
            }
    }
}

TEST(ThumbnailMakerTest, PicturesClaimingHugeSizesAreNotDecoded)
{
    TempTree tree;
    tree.file("bomb.png", claimedPng(60000, 60000).toStdString());
    const ThumbnailMaker maker({});
    EXPECT_TRUE(maker.make(tree / "bomb.png", "image/png", 128, notCancelled).isNull());
    // A size within the limits still reads (corrupt data aside).
    QBuffer fine;
    fine.setData(claimedPng(1, 1));
    fine.open(QIODevice::ReadOnly);
    EXPECT_EQ(readScaledPicture(&fine, 128).size(), QSize(1, 1));
}

TEST(ThumbnailMakerTest, ExternalThumbnailersRunWithinTheirLimits)
{
    TempTree tree;
    savePicture(tree / "fixture.png", {400, 300}, Qt::green);
    // Over the output limit, though a valid picture.
    QImage noise(600, 600, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            noise.setPixel(x, y, (state = state * 1664525u + 1013904223u) >> 8);
    ASSERT_TRUE(noise.save(qpath(tree / "noise.png")));
    ASSERT_GT(std::filesystem::file_size(tree / "noise.png"), 200u * 1024);
    makeScript(tree, "bin/copy", "cp \"" + (tree / "fixture.png").native() + "\" \"$2\"");
    makeScript(tree, "bin/huge", "cp \"" + (tree / "noise.png").native() + "\" \"$2\"");
    makeScript(tree, "bin/hang", "exec sleep 30");
    makeScript(tree, "bin/fail", "exit 1");
    const Path clip = tree.file("clip " + test::invalidUtf8Name(".mp4"), std::string(64, 'x'));
    EXPECT_EQ(ThumbnailMaker::mimeTypeOf(clip), "video/mp4");

    // Only the program that hangs meets its time limit: a short one for the
    // others would fail them on a busy machine.
    using std::chrono::milliseconds;
    struct Case { const char* program; bool made; milliseconds timeout; };
    const Case cases[] = {{"copy", true, milliseconds(60000)},
                          {"huge", false, milliseconds(60000)},
                          {"hang", false, milliseconds(500)},
                          {"fail", false, milliseconds(60000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string exec = (tree / "bin" / c.program).native() + " %i %o %s";
        const ThumbnailMaker maker({{"", exec, {"video/mp4"}}}, {c.timeout, 200 * 1024});
        const QImage made = maker.make(clip, "video/mp4", 128, notCancelled);
        EXPECT_EQ(made.size(), c.made ? QSize(128, 96) : QSize(0, 0));
    }
    const ThumbnailMaker copying({{"", (tree / "bin/copy").native() + " %i %o", {"video/mp4"}}});
    EXPECT_TRUE(copying.make(clip, "video/webm", 128, notCancelled).isNull());
}

// A thumbnailer that starts programs of its own and chatters on standard
// error: whether it finishes or is stopped at the time limit, nothing it
// started lives on, and none of its chatter reaches the app's own log.
TEST(ThumbnailMakerTest, ExternalThumbnailersLeaveNothingBehind)
{
    TempTree tree;
    savePicture(tree / "fixture.png", {400, 300}, Qt::green);
    const std::string start = "sleep 300 &\necho $! >> \"" + (tree / "pids").native()
                              + "\"\nhead -c 1000000 /dev/zero | tr '\\0' E >&2\n";
    makeScript(tree, "bin/copy", start + "cp \"" + (tree / "fixture.png").native() + "\" \"$2\"");
    makeScript(tree, "bin/hang", start + "exec sleep 300");
    const Path clip = tree.file("clip.mp4", std::string(64, 'x'));

    using std::chrono::milliseconds;
    struct Case { const char* program; QSize made; milliseconds timeout; };
    const Case cases[] = {{"copy", {128, 96}, milliseconds(60000)}, {"hang", {0, 0}, milliseconds(2000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string exec = (tree / "bin" / c.program).native() + " %i %o";
        const ThumbnailMaker maker({{"", exec, {"video/mp4"}}}, {c.timeout, 1 << 20});
        QImage made;
        const std::string log = test::capturingStandardError(tree / "stderr.log", [&] {
            made = maker.make(clip, "video/mp4", 128, notCancelled);
        });
        EXPECT_EQ(made.size(), c.made);
        EXPECT_EQ(log.find("EEEE"), std::string::npos);
    }
    std::istringstream pids(test::readFile(tree / "pids"));
    int count = 0;
    for (pid_t pid; pids >> pid; ++count)
        EXPECT_TRUE(test::waitUntil([&] { return test::hasEnded(pid); }, std::chrono::seconds(10)))
            << "a program the thumbnailer started is still running";
    EXPECT_EQ(count, 2);
}

// A page whose content inflates to a gigabyte: the renderer gives up within
// its limits, and the app gets no picture (a white page was drawn after 20 s
// and a gigabyte before). An ordinary PDF beside it still renders.
TEST(ThumbnailMakerTest, APageThatInflatesBeyondTheLimitsGivesNoPicture)
{
    TempTree tree;
    const QByteArray bomb = test::pdfWithContent(test::inflatingToSpaces(1024));
    ASSERT_LT(bomb.size(), 2 << 20);
    tree.file("bomb.pdf", bomb.toStdString());
    tree.file("plain.pdf", test::pdfWithContent(qCompress(QByteArray("0 0 1 rg 0 0 306 396 re f\n")).sliced(4)).toStdString());
    EXPECT_TRUE(ThumbnailMaker({}).make(tree / "bomb.pdf", "application/pdf", 256, notCancelled).isNull());

    const auto plain = PageRenderer::firstPage(tree / "plain.pdf", QSize(200, 200), notCancelled);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->points, QSizeF(612, 792));
    EXPECT_EQ(plain->image.size(), QSize(155, 200));
    EXPECT_EQ(plain->image.pixelColor(10, 190), QColor(Qt::blue));   // the lower left quarter
    EXPECT_EQ(plain->image.pixelColor(140, 10), QColor(Qt::white));  // paper
}

}  // namespace corvane
