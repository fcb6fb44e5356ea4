/*
 * Checks that FileUri turns native paths into file URIs byte by byte and reads them back, that it
 * refuses URIs it cannot map to a local path, and that clipboard payloads carry both the file list
 * and the cut-or-copy flag in the formats other file managers read. Each case checks both
 * directions, so a loss in either one shows up.
 */
#include <gtest/gtest.h>

#include <QMimeData>

#include "core/paths/file_uri.h"

namespace corvane {

TEST(FileUriTest, EncodesBytesAndDecodesThemBack)
{
    struct Case { const char* name; std::string path; const char* uri; };
    const Case cases[] = {
        {"plain", "/home/u/a.txt", "file:///home/u/a.txt"},
        {"space and percent", "/t/a b%c", "file:///t/a%20b%25c"},
        {"utf-8", "/t/caf\xc3\xa9", "file:///t/caf%C3%A9"},
        {"not utf-8", "/t/caf\xe9", "file:///t/caf%E9"},
        {"hash and query marks", "/t/#1?x", "file:///t/%231%3Fx"},
        {"newline", "/t/a\nb", "file:///t/a%0Ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileUri::encode(c.path), QByteArray(c.uri));
        ASSERT_TRUE(FileUri::decode(c.uri).has_value());
        EXPECT_EQ(FileUri::decode(c.uri)->native(), c.path);
    }
    // A "localhost" host counts as local and is dropped, leaving the absolute path.
    EXPECT_EQ(FileUri::decode("file://localhost/x%20y")->native(), "/x y");
    // Refused inputs include other schemes, non-local hosts, non-absolute forms, an escaped NUL,
    // the empty string, and any truncated or non-hex escape; "%%41" fails because the first % is
    // followed by "%4" rather than two hex digits.
    for (const char* bad : {"http://h/x", "file://otherhost/x", "file:relative", "file:///a%00b", "", "file:///tmp/%ZZ%",
                            "file:///tmp/a%", "file:///tmp/a%4", "file:///tmp/%4G", "file:///tmp/%%41"})
        EXPECT_FALSE(FileUri::decode(bad).has_value()) << bad;
}

TEST(FileUriTest, PercentDecodingRefusesMalformedEscapesAndNul)
{
    // Hex case does not matter, and "%2F" becomes a literal slash instead of staying escaped.
    EXPECT_EQ(FileUri::decodePercent("/a%41%e9%2F"), std::optional<std::string>("/aA\xe9/"));
    EXPECT_EQ(FileUri::decodePercent(""), std::optional<std::string>(""));
    // "100%" fails because the trailing % has no digits after it.
    for (const char* bad : {"%", "%4", "%ZZ", "a%00", "%0g", "100%"})
        EXPECT_EQ(FileUri::decodePercent(bad), std::nullopt) << bad;
}

TEST(FileUriTest, PayloadRoundTripAndOtherProgramsCutMarkers)
{
    const std::vector<Path> paths = {"/t/one", "/t/caf\xe9"};
    QMimeData ours;
    // The third argument marks the payload as cut.
    FileUri::writeFiles(ours, paths, true);
    EXPECT_EQ(ours.data("x-special/gnome-copied-files"), QByteArray("cut\nfile:///t/one\nfile:///t/caf%E9"));
    EXPECT_EQ(ours.data("application/x-kde-cutselection"), QByteArray("1"));
    EXPECT_EQ(ours.data("text/uri-list"), QByteArray("file:///t/one\r\nfile:///t/caf%E9\r\n"));
    auto read = FileUri::readFiles(ours);
    EXPECT_EQ(read.paths, paths);
    EXPECT_TRUE(read.cut);

    QMimeData gnomeCut;
    gnomeCut.setData("x-special/gnome-copied-files", "cut\nfile:///a/b\n");
    EXPECT_TRUE(FileUri::readFiles(gnomeCut).cut);

    QMimeData kdeCut;
    // Lines starting with # are skipped, so only /a/b is read.
    kdeCut.setData("text/uri-list", "file:///a/b\r\n# comment\r\n");
    kdeCut.setData("application/x-kde-cutselection", "1");
    read = FileUri::readFiles(kdeCut);
    EXPECT_EQ(read.paths, std::vector<Path>{"/a/b"});
    EXPECT_TRUE(read.cut);

    QMimeData copy;
    copy.setData("text/uri-list", "file:///a/b\r\n");
    // With no KDE marker and no GNOME verb, a plain uri-list is read as a copy.
    EXPECT_FALSE(FileUri::readFiles(copy).cut);

    QMimeData text;
    text.setText("/a/b");
    // Plain text is never parsed as a path.
    EXPECT_TRUE(FileUri::readFiles(text).paths.empty());
}

}  // namespace corvane
