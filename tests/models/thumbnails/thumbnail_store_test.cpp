/*
 * Checks the thumbnail cache. Saving writes a PNG under a name from ThumbnailNames, with
 * owner-only permissions and text chunks that stamp it with the file's URI, modification time,
 * size and type. Loading returns that PNG only while the stamp still matches the subject and the
 * stored size serves the flavor asked for. Failures are recorded per subject and checked the same
 * way. Other tests build PNG bytes by hand to check where PngText places its chunks, and that load
 * and readStamp refuse texts that are too many, too large, after the image data, or not followed
 * by it. Folder permissions decide whether a cache is used, refused, or first made owner-only.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include "app/models/thumbnails/png_text.h"
#include "app/models/thumbnails/thumbnail_store.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using ThumbnailNames::Flavor;

namespace {

// A picture of one colour, so a single pixel read after a round trip shows whether it came back
// intact.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Entry names in directory order; used to show that save leaves nothing beside the thumbnail, such
// as a temporary file.
std::vector<std::string> entriesOf(const Path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    return names;
}

}  // namespace

TEST(ThumbnailStoreTest, SavedThumbnailsLoadOnlyWhileTheFileIsUnchanged)
{
    TempTree tree;
    const Path root = tree / "cache/thumbnails";
    // A long name: Qt would write its URI as a compressed chunk, which other
    // programs do not read.
    const ThumbnailSubject subject{tree / ("photos/a-rather-long-name-for-a-picture-" + test::invalidUtf8Name(".png")),
                                   1700000000, 1234};
    ASSERT_TRUE(ThumbnailStore::save(root, Flavor::normal, subject, filled(128, 96, Qt::red), "image/png"));

    const Path written = ThumbnailNames::thumbnailPath(root, Flavor::normal, subject.file);
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    // 0600 under the 0777 mask: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Exactly one entry in the size folder, the thumbnail itself.
    EXPECT_EQ(entriesOf(written.parent_path()), std::vector<std::string>{written.filename().native()});
    const std::string bytes = test::readFile(written);
    // The explicit length keeps the NUL that separates keyword from value inside the std::string;
    // a plain literal would end there. Finding the chunk type spelled out shows the URI went in as
    // plain tEXt.
    EXPECT_NE(bytes.find(std::string("tEXtThumb::URI\0", 15) + ThumbnailNames::uriOf(subject.file), 0), std::string::npos);
    // An octal escape takes at most three digits, so \000 stops before the digits that follow it.
    EXPECT_NE(bytes.find(std::string("tEXtThumb::MTime\0001700000000", 26)), std::string::npos);
    // at() throws when Thumb::Mime is missing, which also fails the test.
    EXPECT_EQ(ThumbnailStore::readStamp(written).at("Thumb::Mime"), "image/png");

    const QImage loaded = ThumbnailStore::load(root, Flavor::normal, subject);
    EXPECT_EQ(loaded.size(), QSize(128, 96));
    EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::red));

    struct Case { const char* name; ThumbnailSubject subject; Flavor flavor; };
    // Each case changes one thing from the saved subject or the flavor asked for. A 128×96 normal
    // thumbnail is too small to serve the large flavor.
    const Case stale[] = {
        {"modified since", {subject.file, 1700000001, 1234}, Flavor::normal},
        {"other size", {subject.file, 1700000000, 99}, Flavor::normal},
        {"other file", {tree / "photos/b.png", 1700000000, 1234}, Flavor::normal},
        {"too small for the size asked", subject, Flavor::large},
    };
    for (const auto& c : stale)
        EXPECT_TRUE(ThumbnailStore::load(root, c.flavor, c.subject).isNull()) << c.name;
}

TEST(ThumbnailStoreTest, LargerThumbnailsServeSmallerSizes)
{
    TempTree tree;
    const Path root = tree / "thumbnails";
    const ThumbnailSubject subject{"/p/a.jpg", 5, 6};
    // Only a large thumbnail exists here.
    ASSERT_TRUE(ThumbnailStore::save(root, Flavor::large, subject, filled(256, 200, Qt::blue), "image/jpeg"));
    // The normal request is served by the large file, at its stored 256×200 size, not scaled down.
    EXPECT_EQ(ThumbnailStore::load(root, Flavor::normal, subject).size(), QSize(256, 200));
}

TEST(ThumbnailStoreTest, FailuresAreRecordedForTheFileAsItIs)
{
    TempTree tree;
    const Path root = tree / "thumbnails";
    const ThumbnailSubject subject{"/p/broken.jpg", 10, 20};
    EXPECT_FALSE(ThumbnailStore::hasFailed(root, subject));
    ThumbnailStore::recordFailure(root, subject);
    EXPECT_TRUE(ThumbnailStore::hasFailed(root, subject));
    EXPECT_TRUE(std::filesystem::exists(ThumbnailNames::failurePath(root, subject.file)));
    // The record is tied to the modification time too: 11 instead of 10 reads as a file never
    // tried.
    EXPECT_FALSE(ThumbnailStore::hasFailed(root, {subject.file, 11, 20}));
}

TEST(ThumbnailStoreTest, TextChunksGoAfterTheHeader)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(filled(3, 2, Qt::green).save(&buffer, "png"));
    // The new chunk is inserted, not appended: the checks below find it right after the header and
    // expect nothing else to change.
    const QByteArray stamped = PngText::withTextChunks(png, {{"Thumb::URI", "file:///x"}});
    // Length, type, "Thumb::URI\0file:///x", then the CRC of type and data.
    const QByteArray chunk = QByteArray::fromHex("00000014744558745468756d623a3a5552490066696c653a2f2f2f783b1383c2");
    // 33 is the 8-byte PNG signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC
    // bytes.
    EXPECT_EQ(stamped.mid(33, chunk.size()).toHex(), chunk.toHex());
    EXPECT_EQ(stamped.size(), png.size() + chunk.size());
    QImage back;
    ASSERT_TRUE(back.loadFromData(stamped, "png"));
    EXPECT_EQ(back.text("Thumb::URI"), "file:///x");
    // Input that is not a PNG yields an empty array rather than the bytes unchanged.
    EXPECT_TRUE(PngText::withTextChunks("not a png", {}).isEmpty());
}

// Only a cache that is the user's alone is used: one another account owns or
// may write to could hold planted thumbnails, or read and swap new ones.
TEST(ThumbnailStoreTest, ACacheNotPrivateToTheUserIsNeitherReadNorWritten)
{
    struct Case {
        const char* name;
        void (*spoil)(const Path& root);
        bool wholeCache;  // the cache's own folder, rather than one inside it
    };
    const Case cases[] = {
        {"writable by all", [](const Path& root) { ::chmod(root.c_str(), 0777); }, true},
        {"writable by others but not the group", [](const Path& root) { ::chmod(root.c_str(), 0757); }, true},
        {"owned by another account", [](const Path& root) { ::chown(root.c_str(), 65534, 65534); }, true},
        {"a link to a private folder",
         [](const Path& root) {
             std::filesystem::rename(root, root.parent_path() / "real");
             std::filesystem::create_directory_symlink("real", root);
         },
         true},
        {"a size folder writable by all", [](const Path& root) { ::chmod((root / "normal").c_str(), 0777); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "owned by another account" && ::getuid() != 0)
            continue;  // only root can give a folder away
        TempTree tree;
        const Path root = tree / "thumbnails";
        const ThumbnailSubject planted{"/p/planted.jpg", 5, 6};
        // The planted thumbnail and the failure record are made while the cache is still private,
        // so whatever is refused afterwards is refused because of the spoil alone.
        ASSERT_TRUE(ThumbnailStore::save(root, Flavor::normal, planted, filled(128, 96, Qt::red), "image/jpeg"));
        ThumbnailStore::recordFailure(root, {"/p/broken.jpg", 1, 2});
        ASSERT_TRUE(ThumbnailStore::prepare(root));
        c.spoil(root);

        // When only the size folder is spoiled, prepare and the failure record at the root still
        // work, while load and save in that folder are refused.
        EXPECT_EQ(ThumbnailStore::prepare(root), !c.wholeCache);
        EXPECT_EQ(ThumbnailStore::hasFailed(root, {"/p/broken.jpg", 1, 2}), !c.wholeCache);
        EXPECT_TRUE(ThumbnailStore::load(root, Flavor::normal, planted).isNull());
        const ThumbnailSubject other{"/p/other.jpg", 5, 6};
        EXPECT_FALSE(ThumbnailStore::save(root, Flavor::normal, other, filled(128, 96, Qt::red), "image/jpeg"));
        EXPECT_FALSE(std::filesystem::exists(ThumbnailNames::thumbnailPath(root, Flavor::normal, other.file)));
    }
}

// A cache folder of the user's own that an earlier version left writable by
// the group (made under a umask of 002) is made owner-only and used, not
// refused for good.
TEST(ThumbnailStoreTest, AGroupWritableCacheOfTheUsersOwnIsMadePrivate)
{
    TempTree tree;
    const Path root = tree / "thumbnails";
    for (const Path& folder : {root, root / "normal"}) {
        // mkdir's mode passes through the umask, which may drop group write; the chmod after it
        // sets 0775 exactly.
        ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    }
    const ThumbnailSubject subject{"/p/photo.jpg", 5, 6};

    EXPECT_TRUE(ThumbnailStore::prepare(root));
    EXPECT_TRUE(ThumbnailStore::save(root, Flavor::normal, subject, filled(128, 96, Qt::red), "image/jpeg"));
    EXPECT_FALSE(ThumbnailStore::load(root, Flavor::normal, subject).isNull());
    for (const Path& folder : {root, root / "normal"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        // The 07777 mask also covers the setuid, setgid and sticky bits, so the folder must be
        // exactly 0700.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
}

// Texts come before the picture, a handful of them: a file with more or
// larger ones, its stamp after the picture, or no picture after its stamp is
// no thumbnail to trust, and is not read through.
TEST(ThumbnailStoreTest, TextsAreReadBeforeThePictureAndWithinLimits)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(filled(4, 3, Qt::green).save(&buffer, "png"));
    const ThumbnailSubject subject{"/p/a.png", 7, 8};
    // The map that save would write; readStamp is compared against it below.
    const auto stamp = ThumbnailNames::stampFor(ThumbnailNames::uriOf(subject.file), 7, 8, "image/png");
    const QByteArray stamped = PngText::withTextChunks(png, stamp);
    ThumbnailNames::Stamp many = stamp;
    // The loop runs while the count is at most maxTextChunks, so it stops at one text over the
    // limit.
    for (int i = 0; many.size() <= std::size_t(PngText::maxTextChunks); ++i)
        many["Filler" + std::to_string(i)] = "x";
    ThumbnailNames::Stamp large = stamp;
    // The value alone is maxTextBytes long; this case expects the file to be refused.
    large["Comment"] = std::string(PngText::maxTextBytes, 'x');
    // IEND is the last 12 bytes: 4 length, 4 type and 4 CRC bytes, with no data.
    const qsizetype iend = png.size() - 12;
    // The inserted text chunks, found by the size difference and starting right after the 33 bytes
    // of signature and header.
    const QByteArray texts = stamped.sliced(33, stamped.size() - png.size());  // after the header
    // The same texts moved after the image data, just before IEND.
    const QByteArray afterPicture = png.first(iend) + texts + png.sliced(iend);
    struct Case { const char* name; QByteArray bytes; bool valid; };
    const Case cases[] = {
        {"stamped", stamped, true},
        {"too many texts", PngText::withTextChunks(png, many), false},
        {"a text too large", PngText::withTextChunks(png, large), false},
        {"texts after the picture", afterPicture, false},
        {"cut before the picture", stamped.first(33 + texts.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const Path root = tree / "thumbnails";
        ASSERT_TRUE(ThumbnailStore::prepare(root));
        const Path file = ThumbnailNames::thumbnailPath(root, Flavor::normal, subject.file);
        // tree.file takes a name relative to the tree, so the thumbnail path is made relative to
        // its root.
        tree.file(file.lexically_relative(tree.root()).native(), c.bytes.toStdString());
        EXPECT_EQ(ThumbnailStore::load(root, Flavor::normal, subject).size(), c.valid ? QSize(4, 3) : QSize(0, 0));
        // Only an intact, stamped file gives back the whole stamp.
        EXPECT_EQ(ThumbnailStore::readStamp(file) == stamp, c.valid);
    }
}

}  // namespace corvane
