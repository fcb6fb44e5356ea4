/*
 * Exercises DirectoryWatcher on real folders made by TempTree: each watcher gets a quiet period
 * and a callback, and the tests count calls in atomics while waitUntil polls for them. They check
 * that a burst collapses into one call after the quiet period, that starting again moves the
 * watch, that stop drops a pending call, and that watchers stay independent even past the
 * per-process inotify instance limit. Timing-sensitive cases skip rather than fail when the
 * machine is too slow.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/directory_watcher.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace std::chrono_literals;
using test::TempTree;
using test::waitUntil;

TEST(DirectoryWatcherTest, BurstGivesOneNotificationAfterTheQuietPeriod)
{
    TempTree tree;
    DirectoryWatcher watcher(150ms);
    std::atomic<int> calls{0};
    watcher.start(tree.root(), [&] { ++calls; });
    ASSERT_TRUE(watcher.isWatching());

    const auto burstStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        tree.file("f" + std::to_string(i));
        std::this_thread::sleep_for(5ms);
    }
    const auto lastChange = std::chrono::steady_clock::now();
    // The burst must finish well inside the 150ms quiet period; if it took longer the watcher
    // could rightly fire mid-burst and the expected single call would not hold.
    if (lastChange - burstStart > 120ms)
        GTEST_SKIP() << "the machine was too busy to make the changes in one burst";
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // 140ms rather than 150ms leaves slack for timer granularity while still proving the call
    // waited for quiet after the last change.
    EXPECT_GE(std::chrono::steady_clock::now() - lastChange, 140ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 1);

    // A second change after the quiet period gives a second notification.
    tree.file("later");
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
}

TEST(DirectoryWatcherTest, StopAndRestartRules)
{
    TempTree tree({"a/", "b/"});
    DirectoryWatcher watcher(150ms);
    std::atomic<int> calls{0};

    watcher.start(tree / "missing", [&] { ++calls; });
    EXPECT_FALSE(watcher.isWatching());

    watcher.start(tree / "a", [&] { ++calls; });
    watcher.start(tree / "b", [&] { ++calls; });
    tree.file("a/x");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(calls, 0) << "the first folder is no longer watched";

    // Stopping inside the quiet period drops the pending notification.
    const auto changed = std::chrono::steady_clock::now();
    tree.file("b/y");
    std::this_thread::sleep_for(50ms);
    watcher.stop();
    // Past 140ms the quiet period may already have ended and the call fired legitimately, so the
    // zero count below would prove nothing.
    if (std::chrono::steady_clock::now() - changed > 140ms)
        GTEST_SKIP() << "the machine was too busy to stop within the quiet period";
    // A second stop on an already stopped watcher must be harmless.
    watcher.stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 0);
}

TEST(DirectoryWatcherTest, ManyWatchersShareOneInstanceAndAllHearTheirChanges)
{
    // More folders than a process may open inotify instances (128).
    TempTree tree;
    constexpr int count = 200;
    std::vector<std::unique_ptr<DirectoryWatcher>> watchers;
    std::vector<std::atomic<int>> calls(count);
    for (int i = 0; i < count; ++i) {
        tree.folder("d" + std::to_string(i));
        watchers.push_back(std::make_unique<DirectoryWatcher>(150ms));
        watchers.back()->start(tree / ("d" + std::to_string(i)), [&calls, i] { ++calls[i]; });
        ASSERT_TRUE(watchers.back()->isWatching()) << i;
    }
    for (int i = 0; i < count; ++i)
        tree.file("d" + std::to_string(i) + "/new");
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c.load() == 1; });
    }));
}

TEST(DirectoryWatcherTest, TwoWatchersOnOneFolderAreIndependent)
{
    TempTree tree;
    DirectoryWatcher first(150ms), second(150ms);
    std::atomic<int> a{0}, b{0};
    first.start(tree.root(), [&] { ++a; });
    second.start(tree.root(), [&] { ++b; });
    first.stop();
    tree.file("x");
    ASSERT_TRUE(waitUntil([&] { return b == 1; }));
    EXPECT_EQ(a, 0);
}

}  // namespace corvane
