/*
 * Checks IconCache, which turns a path into a QIcon through an IconProvider run off the UI thread
 * and keeps the result per path. A request passes a receiver and a callback. A hit calls back at
 * once, a miss calls back later on the UI thread, and the callback is skipped when the receiver
 * has been deleted. Most tests give the cache a provider that paints a solid colour, so the colour
 * read back from an icon shows which provider call made it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/models/support/async.h"
#include "app/models/support/icon_cache.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

QImage filled(QColor colour)
{
    // Builds an 8 × 8 image of one colour, and colourOf reads the centre pixel back from an
    // 8-pixel pixmap.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QColor colourOf(const QIcon& icon)
{
    return icon.pixmap(8).toImage().pixelColor(4, 4);
}

}  // namespace

TEST(IconCacheTest, ThemeIconsExistForCommonKindsOnAFreshMachine)
{
    TempTree tree({"folder/", "notes.txt"});
    tree.file("report.pdf", "%PDF-1.4");
    const IconProvider provider = themeIconProvider();
    // missing.pdf does not exist, so its icon has to come from the name alone.
    for (const char* name : {"folder", "notes.txt", "report.pdf", "missing.pdf"}) {
        SCOPED_TRACE(name);
        const IconBox box = provider(tree / name);
        // The drawn stand-in has a single size; theme icons come in several.
        EXPECT_GT(box.images.size(), 1);
    }
    EXPECT_FALSE(iconThemeFiles("folder").isEmpty());
    EXPECT_TRUE(iconThemeFiles("no-such-icon-name").isEmpty());

    IconCache cache(provider);
    for (const char* name : {"folder", "notes.txt", "report.pdf"}) {
        SCOPED_TRACE(name);
        std::optional<QIcon> icon;
        // A null receiver means no object's lifetime limits the callback.
        cache.icon(tree / name, nullptr, [&](const QIcon& i) { icon = i; });
        ASSERT_TRUE(waitUntil([&] { return icon.has_value(); }));
        EXPECT_FALSE(icon->isNull());
        EXPECT_FALSE(icon->pixmap(32).isNull());
    }
    EXPECT_FALSE(IconCache::placeholder().isNull());
}

TEST(IconCacheTest, ASecondRequestIsAnsweredFromTheCache)
{
    std::atomic<int> calls = 0;
    IconCache cache([&calls](const Path&) {
        ++calls;
        return IconBox{{filled(Qt::blue)}};
    });
    int answers = 0;
    cache.icon("/any/path", nullptr, [&](const QIcon&) { ++answers; });
    EXPECT_EQ(answers, 0) << "a miss answers later, on the UI thread";
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));

    QIcon second;
    cache.icon("/any/path", nullptr, [&](const QIcon& icon) { second = icon; });
    EXPECT_FALSE(second.isNull()) << "a hit answers at once";
    EXPECT_EQ(colourOf(second), QColor(Qt::blue));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_TRUE(cache.cachedIcon("/any/path").has_value());
    EXPECT_FALSE(cache.cachedIcon("/other").has_value());
}

TEST(IconCacheTest, ConcurrentRequestsEachRunTheProviderAndLeaveOneEntry)
{
    std::atomic<int> calls = 0;
    IconCache cache([&calls](const Path&) {
        // The first call paints red and any later one green, so the surviving entry tells which
        // call finished last.
        return IconBox{{filled(++calls == 1 ? Qt::red : Qt::green)}};
    });
    std::vector<QColor> answers;
    for (int i = 0; i < 2; ++i)
        cache.icon("/same", nullptr, [&](const QIcon& icon) { answers.push_back(colourOf(icon)); });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(colourOf(*cache.cachedIcon("/same")), answers.back()) << "the last to finish stays";
}

TEST(IconCacheTest, AGoneReceiverIsNotCalledButTheIconIsKept)
{
    IconCache cache([](const Path&) { return IconBox{{filled(Qt::red)}}; });
    bool called = false;
    auto* receiver = new QObject;
    cache.icon("/p", receiver, [&](const QIcon&) { called = true; });
    delete receiver;
    // Waits on the cache size rather than the callback, which never comes once the receiver is
    // gone.
    ASSERT_TRUE(waitUntil([&] { return cache.size() == 1; }));
    EXPECT_FALSE(called);
}

TEST(IconCacheTest, PathsWithTheSameImageShareOneIcon)
{
    const QImage shared = filled(Qt::red);
    IconCache cache([shared](const Path&) { return IconBox{{shared}}; });
    int answers = 0;
    for (const char* path : {"/a.txt", "/b.txt"})
        cache.icon(path, nullptr, [&](const QIcon&) { ++answers; });
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    // Equal cache keys show that one QIcon serves both paths when the provider returns the same
    // image.
    EXPECT_EQ(cache.cachedIcon("/a.txt")->cacheKey(), cache.cachedIcon("/b.txt")->cacheKey());
}

}  // namespace corvane
