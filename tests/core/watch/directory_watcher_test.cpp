/*
 * Exercises DirectoryWatcher against real folders made by TempTree: each test starts a watcher on
 * a path with a quiet period and a callback that counts or records calls, changes the tree, then
 * polls with waitUntil or sleeps for fixed spans before checking the count. The tests cover
 * folding a burst into one report, restart and stop rules, many watchers at once, two watchers on
 * one folder, a file rewritten without pause, folders that vanish and return or do not exist yet,
 * and reports that name the changed entries. Timing checks skip rather than fail when the machine
 * was too slow to make its changes inside the window an assertion depends on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>
#include <algorithm>
#include <thread>

#include "core/watch/directory_watcher.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace std::chrono_literals;
using test::TempTree;
using test::waitUntil;

// Ten files about 5 ms apart make a burst of roughly 50 ms, well inside the 150 ms quiet period,
// so exactly one callback is expected, and no sooner than the quiet period after the last change.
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
    // A burst stretched past 120 ms may hold one gap close to the 150 ms quiet period, which would
    // let the watcher report mid-burst and make the count of one meaningless.
    if (lastChange - burstStart > 120ms)
        GTEST_SKIP() << "the machine was too busy to make the changes in one burst";
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // 140 ms leaves 10 ms of slack below the 150 ms quiet period for timing taken on the test
    // thread.
    EXPECT_GE(std::chrono::steady_clock::now() - lastChange, 140ms);
    // Another 300 ms, twice the quiet period, shows that no second callback follows the first.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 1);

    // A second change after the quiet period gives a second notification.
    tree.file("later");
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
}

// Covers a start on a missing folder, a second start that replaces the first folder, and a stop
// that drops a pending callback and may be repeated.
TEST(DirectoryWatcherTest, StopAndRestartRules)
{
    TempTree tree({"a/", "b/"});
    DirectoryWatcher watcher(150ms);
    std::atomic<int> calls{0};

    watcher.start(tree / "missing", [&] { ++calls; });
    EXPECT_FALSE(watcher.isWatching());

    watcher.start(tree / "a", [&] { ++calls; });
    // Starting again on b while a is watched moves the watcher, so a change in a must stay silent
    // for 400 ms, over twice the quiet period.
    watcher.start(tree / "b", [&] { ++calls; });
    tree.file("a/x");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(calls, 0) << "the first folder is no longer watched";

    // Stopping inside the quiet period drops the pending notification.
    const auto changed = std::chrono::steady_clock::now();
    tree.file("b/y");
    std::this_thread::sleep_for(50ms);
    watcher.stop();
    // The stop came about 50 ms after the change, inside the 150 ms quiet period; past 140 ms the
    // pending callback may already have run, so the zero count below would prove nothing.
    if (std::chrono::steady_clock::now() - changed > 140ms)
        GTEST_SKIP() << "the machine was too busy to stop within the quiet period";
    // A second stop on a stopped watcher must do no harm and must not revive the dropped
    // notification.
    watcher.stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 0);
}

TEST(DirectoryWatcherTest, ManyWatchersShareOneInstanceAndAllHearTheirChanges)
{
    // More folders than a process may open inotify instances (128).
    TempTree tree;
    // Each watcher bumps only its own index, so the final check shows every watcher heard its own
    // folder's change exactly once and no other folder's.
    constexpr int count = 200;
    std::vector<std::unique_ptr<DirectoryWatcher>> watchers;
    // The counters are sized once and never grown, since atomics cannot be moved; the callbacks
    // capture the vector by reference and index into it.
    std::vector<std::atomic<int>> calls(count);
    for (int i = 0; i < count; ++i) {
        tree.folder("d" + std::to_string(i));
        watchers.push_back(std::make_unique<DirectoryWatcher>(150ms));
        watchers.back()->start(tree / ("d" + std::to_string(i)), [&calls, i] { ++calls[i]; });
        ASSERT_TRUE(watchers.back()->isWatching()) << i;
    }
    // Files are made only after every watcher has started, so no change happens before its watcher
    // is set up.
    for (int i = 0; i < count; ++i)
        tree.file("d" + std::to_string(i) + "/new");
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c.load() == 1; });
    }));
}

// Two watchers on the same root keep separate state: stopping the first leaves the second
// reporting, and the first stays silent.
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

namespace {

// Rewrites one file in `folder` every `period` until stopped, as a log or a
// download in progress does.
class Rewriter {
public:
    // The thread starts in the initializer list and reads m_stop, which is declared before
    // m_thread and so is built first; each pass truncates and rewrites the file, skipping the
    // write if fopen fails.
    Rewriter(std::filesystem::path file, std::chrono::milliseconds period)
        : m_thread([this, file = std::move(file), period] {
              while (!m_stop) {
                  FILE* f = std::fopen(file.c_str(), "w");
                  if (f) {
                      std::fputs("tick", f);
                      std::fclose(f);
                  }
                  std::this_thread::sleep_for(period);
              }
          })
    {
    }
    // Setting the flag and joining ends the loop within one period; the join must come before
    // m_thread is destroyed, since destroying a joinable std::thread calls std::terminate.
    ~Rewriter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

// A file rewritten every 50 ms would keep resetting a trailing 150 ms quiet period; the watcher
// must still report on a cadence and must not let those writes delay new entries.
TEST(DirectoryWatcherTest, ContentWritesNeitherSilenceNorStarveTheFolder)
{
    TempTree tree;
    DirectoryWatcher watcher(150ms);
    std::atomic<int> calls{0};
    watcher.start(tree.root(), [&] { ++calls; });
    Rewriter rewriter(tree / "busy.log", 50ms);

    // Every rewrite would push a trailing quiet period back forever; a burst
    // still reports at least once a second.
    std::this_thread::sleep_for(2500ms);
    // One report a second at the least over 2.5 s makes two the floor.
    EXPECT_GE(calls, 2) << "a folder written to every 50 ms went unreported for 2.5 s";

    // A new entry among the writes is reported after the quiet period, not
    // only when the once-a-second report comes round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = calls;
        const auto created = std::chrono::steady_clock::now();
        tree.file("new" + std::to_string(attempt));
        ASSERT_TRUE(waitUntil([&] { return calls > before; }, 2s));
        // The bound sits below the one-second cadence, so a new entry must not have to wait for
        // the periodic report.
        EXPECT_LT(std::chrono::steady_clock::now() - created, 700ms) << attempt;
        // 330 ms, over twice the quiet period, lets the previous report finish so the next attempt
        // counts up from a settled value.
        std::this_thread::sleep_for(330ms);
    }
}

TEST(DirectoryWatcherTest, FolderThatComesBackIsWatchedAgain)
{
    namespace fs = std::filesystem;
    // Each case removes the watched folder in its own way and then makes a folder at the same
    // path; the watcher must report both the removal and the return and then follow the new
    // folder.
    struct Case {
        const char* name;
        const char* watched;
        std::function<void(const TempTree&)> remove, recreate;
    };
    const Case cases[] = {
        {"deleted and made again", "dir",
         [](const TempTree& t) { fs::remove_all(t / "dir"); },
         [](const TempTree& t) { fs::create_directory(t / "dir"); }},
        {"moved away, another moved in", "dir",
         [](const TempTree& t) { fs::rename(t / "dir", t / "old"); },
         [](const TempTree& t) {
             fs::create_directory(t / "staging");
             // Renaming a ready folder into place makes dir appear in a single move rather than as
             // a fresh creation.
             fs::rename(t / "staging", t / "dir");
         }},
        {"its parent deleted and both made again", "outer/inner",
         [](const TempTree& t) { fs::remove_all(t / "outer"); },
         [](const TempTree& t) {
             fs::create_directory(t / "outer");
             // The pause lets outer appear before inner, so the path comes back in two steps that
             // the watcher has to follow.
             std::this_thread::sleep_for(50ms);
             fs::create_directory(t / "outer/inner");
         }},
        {"replaced by a file, then a folder again", "dir",
         [](const TempTree& t) {
             fs::remove_all(t / "dir");
             // Between the two steps a regular file holds the path, which the watcher must not
             // take for the folder.
             std::ofstream(t / "dir") << "x";
         },
         [](const TempTree& t) {
             fs::remove(t / "dir");
             fs::create_directory(t / "dir");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.folder(c.watched);
        // A 50 ms quiet period keeps each case short; the 150 ms sleeps below are three times it.
        DirectoryWatcher watcher(50ms);
        std::atomic<int> calls{0};
        watcher.start(tree / c.watched, [&] { ++calls; });
        ASSERT_TRUE(watcher.isWatching());

        c.remove(tree);
        ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
        // The sleep lets any late reports of the removal land before the count is taken, so the
        // next wait counts only the return.
        std::this_thread::sleep_for(150ms);
        const int afterRemoval = calls;

        c.recreate(tree);
        ASSERT_TRUE(waitUntil([&] { return calls > afterRemoval; }, 2s)) << "the folder's return went unnoticed";
        std::this_thread::sleep_for(150ms);
        const int afterReturn = calls;
        EXPECT_TRUE(watcher.isWatching());

        // And its own entries are watched again, not the old folder's.
        tree.file(std::string(c.watched) + "/fresh");
        ASSERT_TRUE(waitUntil([&] { return calls > afterReturn; }, 2s));
        // Only the rename case leaves old behind; silence for a change there shows the watcher
        // follows the path and not the moved folder.
        if (fs::exists(tree / "old")) {
            std::this_thread::sleep_for(150ms);
            const int settled = calls;
            tree.file("old/stale");
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(calls, settled) << "the moved-away folder is no longer this watcher's";
        }
    }
}

// A path two levels below a missing folder gives no callback and no watching until it exists; its
// creation gives one report, and after that changes inside it are reported.
TEST(DirectoryWatcherTest, FolderMissingAtStartIsWaitedFor)
{
    namespace fs = std::filesystem;
    TempTree tree;
    DirectoryWatcher watcher(50ms);
    std::atomic<int> calls{0};
    watcher.start(tree / "later" / "inner", [&] { ++calls; });
    EXPECT_FALSE(watcher.isWatching());
    // A change in the root, above the missing path, must not count.
    tree.file("unrelated");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls, 0);

    fs::create_directories(tree / "later" / "inner");
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 2s));
    EXPECT_TRUE(watcher.isWatching());
    tree.file("later/inner/x");
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }, 2s));
}

}  // namespace corvane

namespace corvane {

// Reports name what changed, so that an owner can look at just those; when
// the folder itself goes, only a fresh listing will do.
TEST(DirectoryWatcherTest, ReportsNameTheChangedEntries)
{
    TempTree tree({"dir/", "dir/old.txt", "dir/keep.txt"});
    DirectoryWatcher watcher(std::chrono::milliseconds(50));
    std::mutex mutex;
    std::vector<DirectoryChange> reports;
    // merged reads reports on the test thread while callbacks append to it, so both go through the
    // mutex.
    watcher.start(tree / "dir", [&](DirectoryChange change) {
        std::lock_guard lock(mutex);
        reports.push_back(std::move(change));
    });
    // One change may arrive split across several reports, so merged ORs their relist flags and
    // unions their names, sorted and without duplicates, before comparing.
    const auto merged = [&] {
        std::lock_guard lock(mutex);
        DirectoryChange all;
        for (const DirectoryChange& report : reports) {
            all.relist = all.relist || report.relist;
            all.names.insert(all.names.end(), report.names.begin(), report.names.end());
        }
        std::sort(all.names.begin(), all.names.end());
        all.names.erase(std::unique(all.names.begin(), all.names.end()), all.names.end());
        return all;
    };

    tree.file("dir/new.txt");
    std::filesystem::rename(tree / "dir/old.txt", tree / "dir/renamed.txt");
    // The rename reports both its old and its new name, so three names are expected for two
    // operations.
    const std::vector<std::string> expected{"new.txt", "old.txt", "renamed.txt"};
    ASSERT_TRUE(waitUntil([&] { return merged().names == expected; }));
    EXPECT_FALSE(merged().relist);

    {
        std::lock_guard lock(mutex);
        reports.clear();
    }
    // Moving the watched folder itself cannot be described by entry names, so the watcher must ask
    // for a fresh listing instead.
    std::filesystem::rename(tree / "dir", tree / "moved");
    EXPECT_TRUE(waitUntil([&] { return merged().relist; }));
}

}  // namespace corvane
