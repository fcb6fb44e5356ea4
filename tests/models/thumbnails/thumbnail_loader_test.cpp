#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include "app/models/thumbnails/thumbnail_loader.h"
#include "core/thumbnails/thumbnail_names.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

FileItem itemOf(const Path& file)
{
    FileItem item;
    item.url = file;
    item.name = lastComponent(file);
    item.isDirectory = std::filesystem::is_directory(file);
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
        const Path file = tree / (folder + "/p" + std::to_string(i) + ".jpg");
        std::filesystem::create_directories(file.parent_path());
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 40 % 360, 200, 200));
        image.save(QString::fromStdString(file.native()));
        items.push_back(itemOf(file));
    }
    return items;
}

ThumbnailLoader::Options optionsFor(const TempTree& tree, int threads = 1)
{
    ThumbnailLoader::Options options;
    options.cacheRoot = tree / "cache/thumbnails";
    options.threads = threads;
    return options;
}

bool waitIdle(const ThumbnailLoader& loader)
{
    return waitUntil([&] { return loader.runningCount() == 0 && loader.queuedCount() == 0; },
                     std::chrono::seconds(20));
}

int thumbnailsIn(const Path& folder)
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// What GIO says of the file's thumbnail, with `cache` as the user's cache.
std::map<QString, QString> gioThumbnailInfo(const Path& file, const Path& cache)
{
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", QString::fromStdString(cache.native()));
    gio.setProcessEnvironment(env);
    gio.start("gio", {"info", "-a", "thumbnail::path,thumbnail::is-valid",
                      QString::fromLatin1(ThumbnailNames::uriOf(file))});
    gio.waitForFinished(20000);
    std::map<QString, QString> info;
    for (const QString& line : QString::fromUtf8(gio.readAllStandardOutput()).split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        if (line.trimmed().startsWith("thumbnail::") && colon > 0)
            info[line.left(colon).trimmed()] = line.mid(colon + 2).trimmed();
    }
    return info;
}

}  // namespace

TEST(ThumbnailLoaderTest, MadeThumbnailsLandInTheSharedCacheAndTheDesktopAcceptsThem)
{
    TempTree tree;
    FileItemList items = photos(tree, "pics", 1);
    const Path odd = tree / ("pics/" + test::invalidUtf8Name(" &(1).jpg"));
    std::filesystem::copy_file(items.front().url, odd);
    items.push_back(itemOf(odd));
    ThumbnailLoader loader(optionsFor(tree));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    const QObject client;
    loader.setWanted(&client, tree / "pics", items, 96);
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_EQ(ready.count(), 2);
    for (const FileItem& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(loader.cached(item, 96).size(), QSize(96, 72));
        const Path thumbnail = ThumbnailNames::thumbnailPath(tree / "cache/thumbnails",
                                                             ThumbnailNames::Flavor::normal, item.url);
        ASSERT_TRUE(std::filesystem::exists(thumbnail));
        const auto info = gioThumbnailInfo(item.url, tree / "cache");
        EXPECT_EQ(info.count("thumbnail::path") ? info.at("thumbnail::path") : QString(),
                  QString::fromStdString(thumbnail.native()));
        EXPECT_EQ(info.count("thumbnail::is-valid") ? info.at("thumbnail::is-valid") : QString(), "TRUE");
    }
}

TEST(ThumbnailLoaderTest, ShownItemsComeFirstAndALeftFolderIsCancelled)
{
    TempTree tree;
    const FileItemList items = photos(tree, "a", 6);
    tree.folder("b");
    ThumbnailLoader loader(optionsFor(tree));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    const QObject client;
    loader.setWanted(&client, tree / "a", {items[4], items[1]}, 64);
    ASSERT_TRUE(waitIdle(loader));
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(ready[0][0].value<Path>(), items[4].url);
    EXPECT_EQ(ready[1][0].value<Path>(), items[1].url);

    // Scrolled away before they were made: the rest never are.
    loader.setWanted(&client, tree / "a", items, 64);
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
    options.budgetBytes = 3 * 64 * 48 * 4;
    ThumbnailLoader loader(options);
    const QObject client;
    loader.setWanted(&client, tree / "a", items, 64);
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_EQ(loader.keptBytes(), options.budgetBytes);
    EXPECT_TRUE(loader.cached(items[0], 64).isNull());
    EXPECT_TRUE(loader.cached(items[1], 64).isNull());
    EXPECT_FALSE(loader.cached(items[4], 64).isNull());
    loader.forget(&client);
    EXPECT_EQ(loader.keptBytes(), 0u);
}

TEST(ThumbnailLoaderTest, OnlyFilesOutsideTheCacheWithinTheLimitAreCandidates)
{
    TempTree tree;
    ThumbnailLoader::Options options = optionsFor(tree);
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

}  // namespace corvane
