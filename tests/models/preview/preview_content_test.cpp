/*
 * Tests the preview loader. loadPreview reads a file and decides from its content, not its name,
 * whether to show an image, a PDF page, text or a fallback of the file's details, then fills a
 * PreviewContent. The kind decision is also checked directly through previewKind on hand-made
 * PreviewProbe values. Text decoding is checked through decodePreviewText, and picture sizing
 * through fittedPreviewSize and scaledForDisplay. Each test gets a fresh TempTree, and special
 * files such as a 2 GiB file, a dangling link and a FIFO must fall back within two seconds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

#include "app/models/preview/preview_content.h"
#include "support/hostile_pdf.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
namespace fs = std::filesystem;

namespace {

// Writes in binary mode so no newline translation alters the bytes. The temporary stream is closed
// at the end of the statement, before any read.
void writeBytes(const Path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Saves a 40 by 30 red picture. ASSERT_TRUE only returns from this helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void writeImage(const Path& path, const char* format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path.native()), format));
}

// Draws one line of text on a single page. The file is completed as the painter and then the
// writer are destroyed at the end of the scope.
void writePdf(const Path& path)
{
    QPdfWriter writer(QString::fromStdString(path.native()));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Hello"));
}

}  // namespace

class PreviewContentTest : public ::testing::Test {
protected:
    // Holds an empty folder, which the first test expects to be reported as a directory.
    TempTree tree{"folder/"};
};

TEST_F(PreviewContentTest, KindAndContentPerFile)
{
    ASSERT_NO_FATAL_FAILURE(writeImage(tree / "photo.png", "PNG"));
    ASSERT_NO_FATAL_FAILURE(writeImage(tree / "photo.jpeg", "JPEG"));
    // The name lies: the content decides.
    ASSERT_NO_FATAL_FAILURE(writeImage(tree / "picture.txt", "PNG"));
    writePdf(tree / "paper.pdf");
    writeBytes(tree / "notes.txt", "hello\nworld\n");
    writeBytes(tree / "latin1.txt", "caf\xe9 cr\xe8me\n");
    writeBytes(tree / "header.h", "#define width 10\n#define height 10\n");
    // A binary header followed by NUL bytes: the NULs keep it from being taken as text.
    writeBytes(tree / "program.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + std::string(100, '\0'));
    writeBytes(tree / "empty.txt", "");
    // A real PNG signature followed by junk. It is recognized as an image but fails to decode, so
    // it becomes an unreadable fallback.
    writeBytes(tree / "broken.png", "\x89PNG\r\n\x1a\n" + std::string(200, 'z'));
    writeBytes(tree / "broken.pdf", "%PDF-1.7\nnot really\n");
    // 2 GB of zeros without using the disk.
    writeBytes(tree / "huge.img", "");
    // resize_file extends the empty file to 2 << 30 bytes without writing them. Loading it must
    // not read it whole.
    fs::resize_file(tree / "huge.img", std::int64_t(2) << 30);
    // A sparse "image" whose size alone rules out decoding it.
    ASSERT_NO_FATAL_FAILURE(writeImage(tree / "huge.png", "PNG"));
    // One byte over previewDecodeLimit is enough to refuse decoding, even though the leading bytes
    // are a valid PNG.
    fs::resize_file(tree / "huge.png", previewDecodeLimit + 1);
    fs::create_symlink(tree / "nowhere", tree / "dangling");
    // Opening a FIFO for reading waits for a writer, so the loader has to classify it as a
    // fallback without reading it, within the time check below.
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);

    struct Case {
        const char* name;
        PreviewKind kind;
        bool unreadable;
    };
    // Only the two corrupt files are marked unreadable. The other fallbacks (binary, empty, too
    // large, link, pipe, folder, missing) are not counted as read failures.
    const Case cases[] = {
        {"photo.png", PreviewKind::image, false},   {"photo.jpeg", PreviewKind::image, false},
        {"picture.txt", PreviewKind::image, false}, {"paper.pdf", PreviewKind::pdf, false},
        {"notes.txt", PreviewKind::text, false},    {"latin1.txt", PreviewKind::text, false},
        {"header.h", PreviewKind::text, false},     {"program.bin", PreviewKind::fallback, false},
        {"empty.txt", PreviewKind::fallback, false}, {"broken.png", PreviewKind::fallback, true},
        {"broken.pdf", PreviewKind::fallback, true}, {"huge.img", PreviewKind::fallback, false},
        {"huge.png", PreviewKind::fallback, false}, {"dangling", PreviewKind::fallback, false},
        {"pipe", PreviewKind::fallback, false},     {"folder", PreviewKind::fallback, false},
        {"missing", PreviewKind::fallback, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const PreviewContent content = loadPreview(tree / c.name, QSize(640, 460));
        // Every case, including the 2 GiB file and the pipe, must finish within two seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.unreadable, c.unreadable);
        // Comparing as Latin-1 works because every name in the table is ASCII.
        EXPECT_EQ(content.name, QString::fromLatin1(c.name));
        if (c.kind == PreviewKind::image || c.kind == PreviewKind::pdf) {
            EXPECT_FALSE(content.image.isNull());
        }
    }
    // A fallback still reports the size and whether the path is a directory. An empty QSize is
    // enough here because nothing is drawn.
    EXPECT_EQ(loadPreview(tree / "huge.img", {}).size, std::int64_t(2) << 30);
    EXPECT_TRUE(loadPreview(tree / "folder", {}).isDirectory);
}

TEST_F(PreviewContentTest, KindDecisionTable)
{
    struct Case {
        const char* name;
        PreviewProbe probe;
        PreviewKind kind;
    };
    // The probe's positional fields are two flags, the size, the leading bytes and a format name.
    // Clearing either flag forces a fallback whatever else is set. A PDF signature counts only up
    // to previewDecodeLimit. An xbm format whose bytes are #define lines is treated as text. A
    // single NUL byte, or a size of zero, gives a fallback.
    const Case cases[] = {
        {"pdf signature", {true, true, 100, "%PDF-1.4\n", ""}, PreviewKind::pdf},
        {"pdf too large", {true, true, previewDecodeLimit + 1, "%PDF-1.4\n", ""}, PreviewKind::fallback},
        {"image", {true, true, 100, "\x89PNG", "png"}, PreviewKind::image},
        {"xbm is source text", {true, true, 100, "#define x_width 1", "xbm"}, PreviewKind::text},
        {"text", {true, true, 5, "hello", ""}, PreviewKind::text},
        {"nul byte", {true, true, 5, QByteArray("he\0lo", 5), ""}, PreviewKind::fallback},
        {"empty", {true, true, 0, "", ""}, PreviewKind::fallback},
        {"unreadable", {true, false, 100, "", ""}, PreviewKind::fallback},
        {"not a file", {false, false, 0, "", ""}, PreviewKind::fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewKind(c.probe), c.kind) << c.name;
}

TEST_F(PreviewContentTest, TextIsCutAt64KiBWithoutBreakingACharacter)
{
    // "あ" is three bytes; 64 KiB is not a multiple of three, so one is cut.
    std::string japanese;
    // Appends one three-byte character until 70 KiB is passed, so the file is longer than
    // previewTextLimit.
    while (japanese.size() < 70 * 1024)
        japanese += "\xe3\x81\x82";
    writeBytes(tree / "long.txt", japanese);
    writeBytes(tree / "exact.txt", std::string(previewTextLimit, 'a'));
    // Invalid UTF-8 sits in the middle. The file is still text and both readable ends survive;
    // whatever replaces the middle is not checked.
    writeBytes(tree / "invalid.txt", "ok \xff\xfe\xc3 end");

    const PreviewContent cut = loadPreview(tree / "long.txt", {});
    EXPECT_TRUE(cut.truncated);
    // 64 KiB is 65536 bytes, which holds 21845 whole three-byte characters (65535 bytes). The one
    // leftover byte is dropped rather than decoded into a replacement character.
    EXPECT_EQ(cut.text.size(), previewTextLimit / 3);
    EXPECT_FALSE(cut.text.contains(QChar::ReplacementCharacter));

    const PreviewContent exact = loadPreview(tree / "exact.txt", {});
    EXPECT_FALSE(exact.truncated);
    // A file of exactly previewTextLimit bytes is kept whole and not flagged as truncated, so the
    // limit itself is allowed.
    EXPECT_EQ(exact.text.size(), previewTextLimit);

    const PreviewContent invalid = loadPreview(tree / "invalid.txt", {});
    EXPECT_EQ(invalid.kind, PreviewKind::text);
    EXPECT_TRUE(invalid.text.startsWith(QStringLiteral("ok ")));
    EXPECT_TRUE(invalid.text.endsWith(QStringLiteral(" end")));
}

TEST_F(PreviewContentTest, TextEncodingIsDetected)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The last case ends with the first two bytes of a three-byte character. The partial character
    // is dropped, leaving ab. The UTF-16 case is recognized from its byte order mark.
    const Case cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", QStringLiteral("café 日本")},
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea", QStringLiteral("日本語")},
        {"Windows-1252", "caf\xe9 cr\xe8me", QStringLiteral("café crème")},
        {"UTF-16 with a byte order mark", QByteArray("\xff\xfeh\0i\0", 6), QStringLiteral("hi")},
        {"UTF-8 cut inside a character", "ab\xe3\x81", QStringLiteral("ab")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodePreviewText(c.bytes), c.text) << c.name;
}

TEST_F(PreviewContentTest, PicturesFitTheAreaKeepingTheirShapeAndGrowAtMostTwice)
{
    struct Case {
        const char* name;
        QSize natural, available, shown;
    };
    // The scale is the smaller of the width and height ratios, capped at 2. For 3000x1000 in
    // 600x400 that is min(0.2, 0.4), giving 600x200. For 100x50 it is min(6, 8) capped to 2,
    // giving 200x100. For 250x250 it is 1.6, giving 400x400. A height of 0.04 is kept at one
    // pixel.
    const Case cases[] = {
        {"large, same shape", {3000, 2000}, {600, 400}, {600, 400}},
        {"large and wide", {3000, 1000}, {600, 400}, {600, 200}},
        {"large and tall", {1000, 3000}, {600, 400}, {133, 400}},
        {"wider than the area only", {800, 100}, {600, 400}, {600, 75}},
        {"small: twice its size", {100, 50}, {600, 400}, {200, 100}},
        {"small: as large as fits", {250, 250}, {600, 400}, {400, 400}},
        {"a thread of a picture keeps a pixel", {10000, 1}, {600, 400}, {600, 1}},
        {"no area", {10, 10}, {0, 0}, {0, 0}},
        {"no picture", {0, 0}, {600, 400}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedPreviewSize(c.natural, c.available), c.shown) << c.name;
}

TEST_F(PreviewContentTest, PicturesAreScaledForTheDevicePixelRatio)
{
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The pixel size grows with the ratio, so 1.5 gives 450 by 225, while the device-independent
    // size stays 300 by 150.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shown = scaledForDisplay(image, QSize(300, 150), ratio);
        EXPECT_EQ(shown.size(), QSize(qRound(300 * ratio), qRound(150 * ratio)));
        EXPECT_EQ(shown.devicePixelRatio(), ratio);
        EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(300, 150));
    }
}

// Pages leave their background transparent; a text-only page must still
// read as black on white.
TEST_F(PreviewContentTest, PdfPagesAreDrawnOnWhite)
{
    writePdf(tree / "paper.pdf");
    const PreviewContent content = loadPreview(tree / "paper.pdf", QSize(640, 460));
    // Stops here if no page was rendered, since the pixel reads below would use an empty image.
    ASSERT_EQ(content.kind, PreviewKind::pdf);
    EXPECT_FALSE(content.image.hasAlphaChannel());
    // Both corners are white and the image has no alpha channel, so the page was filled before the
    // text was drawn.
    EXPECT_EQ(content.image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(content.image.pixelColor(content.image.width() - 1, content.image.height() - 1), QColor(Qt::white));
    // An A4 page, 595 × 842 points, at 96 pixels to the inch (rounded).
    EXPECT_EQ(content.naturalSize, QSize(793, 1123));
}

// A page whose content inflates to a gigabyte is given up within the page
// renderer's limits: the preview shows the file's details instead.
TEST_F(PreviewContentTest, APdfBeyondTheRenderersLimitsFallsBack)
{
    writeBytes(tree / "bomb.pdf", test::pdfWithContent(test::inflatingToSpaces(1024)).toStdString());
    const PreviewContent content = loadPreview(tree / "bomb.pdf", QSize(640, 460));
    EXPECT_EQ(content.kind, PreviewKind::fallback);
    // A refused render is marked unreadable like a broken PDF, but the name is still filled in for
    // the details view.
    EXPECT_TRUE(content.unreadable);
    EXPECT_EQ(content.name, QStringLiteral("bomb.pdf"));
}

TEST_F(PreviewContentTest, ImagePluginsForWebpAndTiffAreInstalled)
{
    // Lists the image plugins found at run time, so this fails wherever the webp or tiff plugin is
    // not installed.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("webp"));
    EXPECT_TRUE(formats.contains("tiff"));
}

}  // namespace corvane
