/*
 * Checks ThumbnailLoader end to end against real files in a temporary tree. The loader makes
 * thumbnails for the items a client says it wants and writes them to a shared thumbnail cache
 * under the options' cacheRoot, a cache that GIO also reads. It keeps decoded pictures in memory
 * within a byte budget. A client registers with setWanted, giving the folder, the items in the
 * order to make them and a size. thumbnailReady fires as each thumbnail finishes, and cached
 * returns the decoded picture. Tests wait until nothing is running or queued, then inspect the
 * signal, the in-memory pictures and the files on disk.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/models/thumbnails/thumbnail_store.h"
#include "core/thumbnails/thumbnail_names.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

FileItem itemOf(const Path& file)
{
    // Builds the item from the file on disk, and the modification time keeps only the whole
    // seconds that stat reports.
    FileItem item(file, lastComponent(file));
    item.isDirectory = std::filesystem::is_directory(file);
    // Folders get size 0, so file_size is never asked of a directory.
    item.size = item.isDirectory ? 0 : std::int64_t(std::filesystem::file_size(file));
    struct stat st {};
    ::stat(file.c_str(), &st);
    item.modificationDate = Clock::from_time_t(st.st_mtim.tv_sec);
    return item;
}

// `count` photos p0.jpg, p1.jpg, ... of 640 × 480 in `folder`.
FileItemList photos(TempTree& tree, const std::string& folder, int count)
{
    FileItemList items;
    for (int i = 0; i < count; ++i) {
        // Missing folders are created, so folder may be a nested path.
        const Path file = tree / (folder + "/p" + std::to_string(i) + ".jpg");
        std::filesystem::create_directories(file.parent_path());
        QImage image(640, 480, QImage::Format_RGB32);
        // Every photo is 640 × 480, and the hue steps by 40 degrees per photo so neighbouring
        // photos differ in colour.
        image.fill(QColor::fromHsv(i * 40 % 360, 200, 200));
        image.save(QString::fromStdString(file.native()));
        items.push_back(itemOf(file));
    }
    return items;
}

ThumbnailLoader::Options optionsFor(const TempTree& tree, int threads = 1)
{
    ThumbnailLoader::Options options;
    // Keeping the cache inside the tree leaves the user's own thumbnail cache untouched, and one
    // thread by default makes the order of work predictable.
    options.cacheRoot = tree / "cache/thumbnails";
    options.threads = threads;
    return options;
}

bool waitIdle(const ThumbnailLoader& loader)
{
    // Idle means nothing running and nothing queued, and the 20-second limit allows time for
    // external thumbnailer processes.
    return waitUntil([&] { return loader.runningCount() == 0 && loader.queuedCount() == 0; },
                     std::chrono::seconds(20));
}

int thumbnailsIn(const Path& folder)
{
    std::error_code error;
    int count = 0;
    // Stops at the first error, so a folder that does not exist counts as 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// What GIO says of the file's thumbnail, with `cache` as the user's cache.
std::map<QString, QString> gioThumbnailInfo(const Path& file, const Path& cache)
{
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // GIO looks for thumbnails under $XDG_CACHE_HOME/thumbnails, which is the loader's cacheRoot
    // when cache is the tree's cache folder.
    env.insert("XDG_CACHE_HOME", QString::fromStdString(cache.native()));
    gio.setProcessEnvironment(env);
    gio.start("gio", {"info", "-a", "thumbnail::path,thumbnail::is-valid",
                      QString::fromLatin1(ThumbnailNames::uriOf(file))});
    gio.waitForFinished(20000);
    std::map<QString, QString> info;
    for (const QString& line : QString::fromUtf8(gio.readAllStandardOutput()).split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        // Keeps only lines of the form "thumbnail::key: value", keyed by the attribute name.
        if (line.trimmed().startsWith("thumbnail::") && colon > 0)
            info[line.left(colon).trimmed()] = line.mid(colon + 2).trimmed();
    }
    return info;
}

// A short video: an AVI of five Motion-JPEG frames of one colour, written by
// hand, as no video encoder is installed.
void writeVideo(const Path& file, QColor colour)
{
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "jpg", 90);
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };  // little-endian
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // Each chunk is its four-character code, the data length and the data. It is padded with a
    // zero byte to an even length as RIFF requires, and the length written excludes that padding.
    auto chunk = [&](const char* fourcc, const QByteArray& data) {
        QByteArray out = QByteArray(fourcc, 4) + u32(quint32(data.size())) + data;
        if (data.size() % 2)
            out.append('\0');
        return out;
    };
    // A LIST chunk's data begins with its own four-character type.
    auto list = [&](const char* kind, const QByteArray& data) { return chunk("LIST", QByteArray(kind, 4) + data); };
    const int frames = 5;
    QByteArray avih = u32(40000) + u32(0) + u32(0) + u32(0x10) + u32(frames) + u32(0) + u32(1) + u32(0) + u32(320)
                      + u32(240) + QByteArray(16, '\0');
    QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(25) + u32(0)
                      + u32(frames) + u32(0) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) + u16(320) + u16(240);
    QByteArray strf = u32(40) + u32(320) + u32(240) + u16(1) + u16(24) + QByteArray("MJPG") + u32(320 * 240 * 3)
                      + QByteArray(16, '\0');
    QByteArray movi;
    QByteArray index;
    // Every frame is the same JPEG. Each index entry records the frame's length and where its
    // chunk starts inside the movi list, counting the 4-byte movi tag. That offset is computed
    // before the frame is appended.
    for (int i = 0; i < frames; ++i) {
        index += QByteArray("00dc") + u32(0x10) + u32(quint32(4 + movi.size())) + u32(quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ")
                            + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
                            + list("movi", movi) + chunk("idx1", index);
    // The RIFF size counts the body only, not the RIFF tag or the size field itself.
    std::ofstream(file, std::ios::binary) << (QByteArray("RIFF") + u32(quint32(body.size())) + body).toStdString();
}

}  // namespace

TEST(ThumbnailLoaderTest, VideosGoThroughTheSystemsThumbnailer)
{
    // Finds thumbnailers installed in the system folder, passing the current PATH; the test skips
    // rather than fails where none handles AVI.
    const auto installed = Thumbnailers::installed({"/usr/share/thumbnailers"}, qgetenv("PATH").toStdString());
    if (Thumbnailers::forType(installed, "video/x-msvideo") == nullptr)
        GTEST_SKIP() << "no thumbnailer for videos (install ffmpegthumbnailer)";
    TempTree tree;
    tree.folder("clips");
    writeVideo(tree / "clips/clip.avi", Qt::red);
    ThumbnailLoader::Options options = optionsFor(tree);
    options.thumbnailers = installed;
    ThumbnailLoader loader(options);
    const FileItem item = itemOf(tree / "clips/clip.avi");
    const QObject client;
    loader.setWanted(&client, tree / "clips", {item}, 128);
    ASSERT_TRUE(waitIdle(loader));
    // The 320 × 240 frame is scaled to 128 wide, and its centre must be strongly red with little
    // green or blue, allowing for JPEG and scaling error.
    const QImage shown = loader.cached(item, 128).toImage();
    ASSERT_EQ(shown.width(), 128);
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green() + middle.blue(), 60);
    const Path cached = ThumbnailNames::thumbnailPath(options.cacheRoot, ThumbnailNames::Flavor::normal, item.url());
    // The saved thumbnail records the MIME type of its source under Thumb::Mime.
    EXPECT_EQ(ThumbnailStore::readStamp(cached).at("Thumb::Mime"), "video/x-msvideo");
}

TEST(ThumbnailLoaderTest, MadeThumbnailsLandInTheSharedCacheAndTheDesktopAcceptsThem)
{
    TempTree tree;
    FileItemList items = photos(tree, "pics", 1);
    // A copy under a name that is not valid UTF-8 and has a space, an ampersand and brackets must
    // be named and found the same way GIO does.
    const Path odd = tree / ("pics/" + test::invalidUtf8Name(" &(1).jpg"));
    std::filesystem::copy_file(items.front().url(), odd);
    items.push_back(itemOf(odd));
    ThumbnailLoader loader(optionsFor(tree));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    const QObject client;
    loader.setWanted(&client, tree / "pics", items, 96);
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_EQ(ready.count(), 2);
    for (const FileItem& item : items) {
        SCOPED_TRACE(item.name);
        // 640 × 480 scaled to 96 wide keeps the 4:3 shape, giving 96 × 72.
        EXPECT_EQ(loader.cached(item, 96).size(), QSize(96, 72));
        const Path thumbnail = ThumbnailNames::thumbnailPath(tree / "cache/thumbnails",
                                                             ThumbnailNames::Flavor::normal, item.url());
        ASSERT_TRUE(std::filesystem::exists(thumbnail));
        // GIO, pointed at the tree's cache, must find the same file and call it valid, so the
        // desktop would reuse it.
        const auto info = gioThumbnailInfo(item.url(), tree / "cache");
        EXPECT_EQ(info.count("thumbnail::path") ? info.at("thumbnail::path") : QString(),
                  QString::fromStdString(thumbnail.native()));
        EXPECT_EQ(info.count("thumbnail::is-valid") ? info.at("thumbnail::is-valid") : QString(), "TRUE");
    }
}

// Thumbnails (and the thumbnailers they start) run a little below the
// window, as copies do, not as low as a search left running.
TEST(ThumbnailLoaderTest, ThumbnailersRunAtTheNiceOfJobs)
{
    TempTree tree;
    const Path text = tree.file("notes/a.txt", "some words\n");
    const Path record = tree / "nice.txt";
    ThumbnailLoader::Options options = optionsFor(tree);
    // A thumbnailer for text/plain that writes its niceness to record instead of making a picture,
    // where %i is the input file.
    options.thumbnailers = {{"", "sh -c \"nice > '" + record.native() + "'\" %i", {"text/plain"}}};
    ThumbnailLoader loader(options);
    const QObject client;
    loader.setWanted(&client, tree / "notes", {itemOf(text)}, 64);
    ASSERT_TRUE(waitIdle(loader));
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, 0);
    int nice = -100;
    // Starts at -100, so a missing or empty record fails the check.
    std::ifstream(record) >> nice;
    // Expects five above the test's own niceness, capped at 19, the highest niceness: for example,
    // 0 gives 5 and 17 gives 19.
    EXPECT_EQ(nice, std::min(base + 5, 19));
}

TEST(ThumbnailLoaderTest, ShownItemsComeFirstAndALeftFolderIsCancelled)
{
    TempTree tree;
    const FileItemList items = photos(tree, "a", 6);
    tree.folder("b");
    ThumbnailLoader loader(optionsFor(tree));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    const QObject client;
    // Items are made in the order given, not folder order, so item 4 is ready before item 1.
    loader.setWanted(&client, tree / "a", {items[4], items[1]}, 64);
    ASSERT_TRUE(waitIdle(loader));
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(ready[0][0].value<Path>(), items[4].url());
    EXPECT_EQ(ready[1][0].value<Path>(), items[1].url());

    // Scrolled away before they were made: the rest never are.
    loader.setWanted(&client, tree / "a", items, 64);
    // Switching to folder b straight after asking for all six cancels what was queued. With one
    // thread, at most one more thumbnail is in flight, so at most 3 files exist counting the two
    // made earlier.
    loader.setWanted(&client, tree / "b", {}, 64);
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_LE(thumbnailsIn(tree / "cache/thumbnails/normal"), 3);
    EXPECT_EQ(loader.keptBytes(), 0u);  // the pictures of a folder no longer shown go
}

TEST(ThumbnailLoaderTest, DecodedPicturesStayWithinTheirBudget)
{
    TempTree tree;
    const FileItemList items = photos(tree, "a", 5);
    ThumbnailLoader::Options options = optionsFor(tree);
    // Gives room for three 64 × 48 pictures at 4 bytes per pixel (36,864 bytes), since 640 × 480
    // scales to 64 × 48. Of the five made, the first two are dropped.
    options.budgetBytes = 3 * 64 * 48 * 4;
    ThumbnailLoader loader(options);
    const QObject client;
    loader.setWanted(&client, tree / "a", items, 64);
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_EQ(loader.keptBytes(), options.budgetBytes);
    EXPECT_TRUE(loader.cached(items[0], 64).isNull());
    EXPECT_TRUE(loader.cached(items[1], 64).isNull());
    EXPECT_FALSE(loader.cached(items[4], 64).isNull());
    // forget drops every picture kept for that client.
    loader.forget(&client);
    EXPECT_EQ(loader.keptBytes(), 0u);
}

TEST(ThumbnailLoaderTest, OnlyFilesOutsideTheCacheWithinTheLimitAreCandidates)
{
    TempTree tree;
    ThumbnailLoader::Options options = optionsFor(tree);
    // The limit is inclusive, so 1000 bytes is a candidate and 1001 is not; empty files, folders
    // and files inside the cache are not candidates either.
    options.maxFileSize = 1000;
    ThumbnailLoader loader(options);
    struct Case { const char* name; FileItem item; bool candidate; };
    const Case cases[] = {
        {"small file", itemOf(tree.fileOfSize("a.jpg", 1000)), true},
        {"too large", itemOf(tree.fileOfSize("b.jpg", 1001)), false},
        {"empty", itemOf(tree.fileOfSize("c.jpg", 0)), false},
        {"folder", itemOf(tree.folder("d")), false},
        {"a thumbnail", itemOf(tree.fileOfSize("cache/thumbnails/normal/x.png", 10)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loader.isCandidate(c.item), c.candidate) << c.name;
}

// A cache that another account owns, or may write to, could hold planted
// pictures and would see what the user browses: it is neither read nor
// written, and no thumbnail is made.
TEST(ThumbnailLoaderTest, ACacheThatIsNotTheUsersAloneIsNotUsed)
{
    TempTree tree;
    const FileItemList items = photos(tree, "pics", 1);
    // Describes the photo as the cache stamps it, with path, modification time in whole seconds
    // and size, so the planted picture is stamped as current for it.
    const ThumbnailSubject subject{items[0].url(), std::chrono::duration_cast<std::chrono::seconds>(
                                                       items[0].modificationDate.time_since_epoch()).count(),
                                   items[0].size};
    QImage planted(128, 96, QImage::Format_RGB32);
    planted.fill(Qt::magenta);
    const Path root = tree / "cache/thumbnails";
    ASSERT_TRUE(ThumbnailStore::save(root, ThumbnailNames::Flavor::normal, subject, planted, "image/jpeg"));
    const Path plantedFile = ThumbnailNames::thumbnailPath(root, ThumbnailNames::Flavor::normal, subject.file);
    // Makes the cache root writable by everyone, and when running as root also gives it to another
    // account.
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);  // as an account of its own would own it
    }

    ThumbnailLoader loader(optionsFor(tree));
    const QObject client;
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    loader.setWanted(&client, tree / "pics", items, 128);
    ASSERT_TRUE(waitIdle(loader));
    // The item still gets one thumbnailReady, but no picture is kept, none is written and no fail
    // folder is made.
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(loader.cached(items[0], 128).isNull());
    EXPECT_EQ(thumbnailsIn(root / "normal"), 1);  // only the planted one
    EXPECT_FALSE(std::filesystem::exists(root / "fail"));
    // The planted file is left in place, not deleted.
    EXPECT_TRUE(std::filesystem::exists(plantedFile));
}

}  // namespace corvane
