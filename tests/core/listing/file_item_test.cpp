/*
 * Checks the listing's value types and helpers: FileItem keeps a folder and a name apart and
 * rebuilds its location on demand, with equality and hashing that ignore how the folder was spelt.
 * View modes convert to and from fixed raw strings, byte names decode for display, the project's
 * error codes live in their own category, and file sizes are formatted in decimal units.
 */
#include <gtest/gtest.h>

#include "core/filesystem/errors.h"
#include "core/listing/file_item.h"

namespace corvane {

TEST(FileItemTest, EqualityCoversAllFieldsWhileIdentityIsTheUrl)
{
    // Built in aggregate order; b starts as a copy, so after the change below only the date
    // differs, yet the url still matches.
    const FileItem a{"/tmp/a", "a", false, 10, TimePoint{}, false};
    FileItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FileItem>()(a), std::hash<FileItem>()(b));
    b.modificationDate = TimePoint(std::chrono::seconds(5));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.url(), b.url());
    // Files rank 1 and directories rank 0.
    EXPECT_EQ(a.directorySortRank(), 1);
    b.isDirectory = true;
    EXPECT_EQ(b.directorySortRank(), 0);
}

// A record keeps its folder and its name apart and builds its location on
// demand: the location must come back byte for byte, and records of one
// location must be equal and hash alike however their folder was spelt.
TEST(FileItemTest, LocationIsRebuiltExactlyFromFolderAndName)
{
    struct Case {
        const char* url;
        const char* name;
        const char* folder;
    };
    // Each case gives the url passed in, the name, and the folder expected back; the root keeps
    // "/" as its name with an empty folder, and a relative name has an empty folder too.
    const Case cases[] = {
        {"/tmp/a", "a", "/tmp"},
        {"/a", "a", "/"},
        {"/", "/", ""},
        {"/x/b/", "b", "/x"},          // a trailing slash is not part of the name
        {"rel", "rel", ""},
        {"/d/caf\xe9", "caf\xe9", "/d"},  // not UTF-8
        {"/d/ lead ", " lead ", "/d"},
    };
    for (const Case& c : cases) {
        const FileItem item(Path(c.url), c.name);
        EXPECT_EQ(item.folder().native(), c.folder) << c.url;
        // The expected url drops one trailing slash except on the root: "/x/b/" becomes "/x/b",
        // while "/" stays "/".
        const std::string expected = std::string(c.url).ends_with("/") && std::string(c.url) != "/"
            ? std::string(c.url, std::string(c.url).size() - 1) : c.url;
        EXPECT_EQ(item.url().native(), expected) << c.url;
        EXPECT_TRUE(item.isAt(Path(expected))) << c.url;
        // isAt matches only the exact path, so a longer name or the same name in another folder
        // does not match.
        EXPECT_FALSE(item.isAt(Path(expected + "x"))) << c.url;
        EXPECT_FALSE(item.isAt(Path("/other/" + std::string(c.name)))) << c.url;
    }

    // Shared, separate and slash-ended copies of one folder.
    const auto shared = std::make_shared<const Path>("/data/");
    // The shared folder ends in a slash, yet the built url has a single slash, and the item equals
    // and hashes like one built from the plain url.
    const FileItem viaShared(shared, "f.txt");
    const FileItem viaUrl(Path("/data/f.txt"), "f.txt");
    EXPECT_EQ(viaShared.url().native(), "/data/f.txt");
    EXPECT_TRUE(viaShared.isAt(Path("/data/f.txt")));
    EXPECT_EQ(viaShared, viaUrl);
    EXPECT_EQ(std::hash<FileItem>()(viaShared), std::hash<FileItem>()(viaUrl));
    EXPECT_NE(viaShared, FileItem(Path("/data2/f.txt"), "f.txt"));

    FileItem moved = viaUrl;
    // setUrl replaces the location and takes the name again from its last component.
    moved.setUrl(Path("/elsewhere/g"));
    EXPECT_EQ(moved.name, "g");
    EXPECT_EQ(moved.url().native(), "/elsewhere/g");
}

TEST(FileItemTest, ViewModeRawValues)
{
    // Every mode round-trips through its raw string; the raw forms are lowercase and matching is
    // exact, so capitalised, singular or empty strings give no value.
    for (ViewMode mode : allViewModes)
        EXPECT_EQ(viewModeFromRaw(rawValue(mode)), mode) << rawValue(mode);
    EXPECT_EQ(rawValue(ViewMode::list), "list");
    EXPECT_EQ(rawValue(ViewMode::column), "column");
    EXPECT_EQ(rawValue(ViewMode::icons), "icons");
    for (const char* raw : {"List", "Column", "Icons", "icon", ""})
        EXPECT_FALSE(viewModeFromRaw(raw).has_value()) << raw;
}

TEST(FileItemTest, DisplayNameAndLastComponent)
{
    // Valid UTF-8 decodes, while a lone non-UTF-8 byte becomes the replacement character U+FFFD.
    EXPECT_EQ(displayName(std::string("caf\xc3\xa9")), QStringLiteral("café"));
    EXPECT_EQ(displayName(std::string("caf\xe9")), QStringLiteral("caf\uFFFD"));
    // lastComponent ignores a trailing slash, returns "/" for the root, and passes non-UTF-8 bytes
    // through unchanged.
    EXPECT_EQ(lastComponent("/a/b/"), "b");
    EXPECT_EQ(lastComponent("/"), "/");
    EXPECT_EQ(lastComponent("/a/caf\xe9"), "caf\xe9");
}

TEST(ErrorsTest, OwnCodesAndDescriptions)
{
    const std::error_code exists = Error::fileWriteFileExists;
    // The numeric values and the category name are pinned, so renumbering the enum fails here.
    EXPECT_EQ(exists.value(), 516);
    EXPECT_EQ(exists.category().name(), std::string("corvane"));
    EXPECT_EQ(std::error_code(Error::fileWriteUnknown).value(), 512);
    EXPECT_EQ(std::error_code(Error::fileReadCorruptFile).value(), 259);
    EXPECT_FALSE(exists.message().empty());

    const std::filesystem::filesystem_error error("open", "/tmp/x/notes.txt",
                                                  std::error_code(ENOENT, std::generic_category()));
    // The description carries the file name from the path and the system's message for the error
    // code.
    const QString text = describeError(error);
    EXPECT_TRUE(text.contains("notes.txt")) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file")) << text.toStdString();
}

}  // namespace corvane

#include "core/text/text_format.h"

namespace corvane {

TEST(TextFormatTest, FileSizesInDecimalUnits)
{
    // 1,234,567 bytes over 1,000,000 gives 1.234567, shown with one decimal as 1.2 MB; whole
    // values such as 5,000 show no decimal.
    EXPECT_EQ(formatFileSize(1'234'567), "1.2 MB");
    EXPECT_EQ(formatFileSize(5'000), "5 kB");
    EXPECT_EQ(formatFileSize(3'000), "3 kB");
}

}  // namespace corvane
