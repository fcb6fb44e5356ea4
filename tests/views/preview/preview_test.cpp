/*
 * Checks the preview widget with files written into a temporary tree: text longer than the limit,
 * binary bytes, and PNG images. Loading happens off the UI thread, so each check waits for
 * isLoading to turn false before reading what is shown. The fixture gives each test a fresh tree.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QImage>
#include <QPainter>

#include "app/models/preview/preview_content.h"
#include "app/views/preview/preview_picture.h"
#include "app/views/preview/preview_widget.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

void writeBytes(const Path& path, const std::string& bytes)
{
    // The temporary ofstream writes the bytes and closes at the end of the statement, so the file
    // is complete before it is previewed.
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeImage(const Path& path, const char* format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // An ASSERT inside a void helper only leaves the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(image.save(QString::fromStdString(path.native()), format));
}

}  // namespace

class PreviewTest : public ::testing::Test {
protected:
    TempTree tree{"folder/"};
};

TEST_F(PreviewTest, WidgetLoadsOffTheUiThreadAndOnlyWhenTheUrlChanges)
{
    // Ten bytes past previewTextLimit makes the widget cut the text and show its notice. The zero
    // bytes of program.bin lead to the fallback view.
    writeBytes(tree / "long.txt", std::string(previewTextLimit + 10, 'x'));
    writeBytes(tree / "program.bin", std::string(10, '\0'));
    test::TestLanguage english;
    PreviewWidget widget;

    widget.setUrl(tree / "long.txt");
    EXPECT_TRUE(widget.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !widget.isLoading(); }));
    EXPECT_EQ(widget.shownKind(), PreviewKind::text);
    EXPECT_TRUE(widget.noticeText().startsWith(QStringLiteral("Only the first 65.5 kB"))) << widget.noticeText().toStdString();
    EXPECT_EQ(widget.loadCount(), 1);

    widget.setUrl(tree / "long.txt");
    // isLoading is still false right after the call, which shows no new load was started.
    EXPECT_FALSE(widget.isLoading()) << "the same URL does not reload";

    // A newer URL wins over one still loading.
    widget.setUrl(tree / "missing.txt");
    widget.setUrl(tree / "program.bin");
    ASSERT_TRUE(waitUntil([&] { return !widget.isLoading(); }));
    // Lets any late result from the replaced load arrive, so it has the chance to overwrite the
    // newer one before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.content().name, QStringLiteral("program.bin"));
    EXPECT_EQ(widget.shownKind(), PreviewKind::fallback);
    EXPECT_TRUE(widget.noticeText().isEmpty());
    const QStringList lines = widget.fallbackText().split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.front(), QStringLiteral("program.bin"));
    EXPECT_TRUE(lines.contains(QStringLiteral("10 bytes"))) << widget.fallbackText().toStdString();
}

// A large photo is shown whole, edges included, not cropped to its middle;
// a small one is enlarged no more than twice.
TEST_F(PreviewTest, WidgetShowsTheWholePictureCentred)
{
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::blue);
    // A red rectangle inset by 150 pixels leaves a blue frame. At the 640-pixel scale the frame is
    // about 32 pixels wide, so points 5 pixels inside each edge are blue only if nothing was
    // cropped.
    QPainter(&large).fillRect(large.rect().adjusted(150, 150, -150, -150), Qt::red);
    ASSERT_TRUE(large.save(QString::fromStdString((tree / "large.png").native()), "PNG"));
    ASSERT_NO_FATAL_FAILURE(writeImage(tree / "small.png", "PNG"));

    test::TestLanguage english;
    PreviewWidget widget;
    widget.resize(640, 460);
    widget.show();
    struct Case {
        const char* name;
        QRect rect;
    };
    // At 640x460, the 3000x2000 image scales to 640x427 and is centred at y 16 ((460 - 427) / 2
    // rounded down). The 40x30 image is only doubled, to 80x60, at (280, 200).
    const Case cases[] = {{"large.png", QRect(0, 16, 640, 427)}, {"small.png", QRect(280, 200, 80, 60)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget.setUrl(tree / c.name);
        ASSERT_TRUE(waitUntil([&] { return !widget.isLoading(); }));
        ASSERT_EQ(widget.shownKind(), PreviewKind::image);
        PreviewPicture* picture = widget.picture();
        ASSERT_EQ(picture->size(), widget.size());
        EXPECT_EQ(picture->pictureRect(), c.rect);
        // The pixmap is compared in device-independent pixels so that the check holds on high-DPI
        // screens too.
        EXPECT_EQ(picture->shownPixmap().deviceIndependentSize().toSize(), c.rect.size());
    }

    // The large photo's blue frame shows on all four sides.
    widget.setUrl(tree / "large.png");
    ASSERT_TRUE(waitUntil([&] { return !widget.isLoading(); }));
    const QImage drawn = widget.picture()->grab().toImage();
    const QRect r = widget.picture()->pictureRect();
    const QPoint edges[] = {{r.left() + 5, r.center().y()}, {r.right() - 5, r.center().y()},
                            {r.center().x(), r.top() + 5}, {r.center().x(), r.bottom() - 5}};
    for (const QPoint& edge : edges)
        EXPECT_EQ(drawn.pixelColor(edge), QColor(Qt::blue)) << edge.x() << "," << edge.y();
    EXPECT_EQ(drawn.pixelColor(r.center()), QColor(Qt::red));
}

}  // namespace corvane
