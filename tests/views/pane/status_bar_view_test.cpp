/*
 * Checks the status bar against a tab model listing a temporary folder tree: its leading text for
 * counts, selection size and filter in English and Japanese, and its free-space text from an
 * injected capacity reader. Each test builds a TempTree, a TabModel on it and a StatusBarView
 * whose reader lambda fixes the capacity, then polls with waitUntil because listing and free-space
 * reads finish asynchronously. The later tests cover re-reading after a reload, hiding the label
 * when capacity is unknown, and dropping late answers for a folder already left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QLabel>

#include "app/models/support/async.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/pane/status_bar_view.h"
#include "support/locale_scope.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::LocaleScope;
using test::TempTree;
using test::waitUntil;

TEST(StatusBarViewTest, TextsInBothLanguages)
{
    LocaleScope locale("en_US");
    TempTree tree({"dir/", ".hidden"});
    tree.fileOfSize("a.bin", 1000);
    tree.fileOfSize("b.bin", 2000);
    TabModel tab(tree.root(), false);
    // The tree has four entries but three listed items are expected; filtering starts only after
    // the listing settles.
    ASSERT_TRUE(waitUntil([&] { return tab.items().size() == 3; }));
    tab.setFilterActive(true);

    test::TestLanguage language;
    // 1,234,567,890 bytes shows as "1.2 GB", so sizes use decimal units with one decimal.
    StatusBarView bar(nullptr, [](const Path&) { return std::optional<std::int64_t>(1'234'567'890); });
    bar.setTab(&tab);
    struct Case {
        const char* name;
        AppLanguage language;
        const char* filter;
        UrlSet selection;
        const char* leading;
        const char* free;
    };
    // The two files total 1000 + 2000 = 3000 bytes, shown as "3 kB"; the folder counts as selected
    // but adds no size.
    const UrlSet three{tree / "a.bin", tree / "b.bin", tree / "dir"};
    const Case cases[] = {
        {"nothing selected, the count says what the filter shows", AppLanguage::english, "a.bin", {}, "1 of 3 shown",
         "1.2 GB free"},
        {"nothing selected, Japanese", AppLanguage::japanese, "a.bin", {}, "3 項目中 1 項目を表示", "空き 1.2 GB"},
        {"no filter, English", AppLanguage::english, "", {}, "3 items", "1.2 GB free"},
        {"two files and a folder, English", AppLanguage::english, "", three, "3 selected · 3 kB total",
         "1.2 GB free"},
        {"two files and a folder, Japanese", AppLanguage::japanese, "", three, "3 項目を選択 ・ 合計 3 kB",
         "空き 1.2 GB"},
        {"what the filter hides is not selected", AppLanguage::english, "a.bin", three,
         "1 selected · 1 kB total · 1 of 3 shown", "1.2 GB free"},
        {"a folder only: its size is not known", AppLanguage::english, "", {tree / "dir"}, "1 selected", "1.2 GB free"},
    };
    // Leading text is read right after the model changes; free text can arrive later, so it is
    // waited for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        language.set(c.language);
        tab.setFilterQuery(c.filter);
        tab.setSelection(c.selection);
        EXPECT_EQ(bar.leadingText(), QString::fromUtf8(c.leading));
        ASSERT_TRUE(waitUntil([&] { return !bar.freeText().isEmpty(); }));
        EXPECT_EQ(bar.freeText(), QString::fromUtf8(c.free));
    }
}

// A job that wrote into another folder of the volume leaves this listing as
// it was; the reload after it still reads the free space again, so two panes
// on one disk agree.
TEST(StatusBarViewTest, AReloadThatChangesNoItemReadsTheFreeSpaceAgain)
{
    LocaleScope locale("en_US");
    TempTree tree({"a"});
    TabModel tab(tree.root(), false);
    test::TestLanguage language;
    // Atomic because the reader may run off the test thread while the test changes the value.
    std::atomic<std::int64_t> available = 1'000'000'000;
    StatusBarView bar(nullptr, [&](const Path&) { return std::optional<std::int64_t>(available.load()); });
    bar.setTab(&tab);
    // Waiting for loading to end too lets the reload below start from an idle tab.
    ASSERT_TRUE(waitUntil([&] { return bar.freeText() == QStringLiteral("1 GB free") && !tab.isLoading(); }))
        << bar.freeText().toStdString();
    // The listing stays the same, so only the reload can make the bar read capacity again.
    available = 2'000'000'000;
    tab.reload();
    EXPECT_TRUE(waitUntil([&] { return bar.freeText() == QStringLiteral("2 GB free"); }))
        << bar.freeText().toStdString();
}

TEST(StatusBarViewTest, UnknownCapacityShowsNoFreeText)
{
    TempTree tree({"a"});
    TabModel tab(tree.root(), false);
    std::atomic<int> asked = 0;
    StatusBarView bar(nullptr, [&](const Path&) {
        ++asked;
        // An empty optional stands for unknown capacity.
        return std::optional<std::int64_t>();
    });
    bar.setTab(&tab);
    ASSERT_TRUE(waitUntil([&] { return asked > 0 && !tab.isLoading(); }));
    // Delivers any queued result to the bar before its text is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.freeText().isEmpty());
    // The last label is taken to be the free-space one; it must be hidden, not merely empty.
    EXPECT_FALSE(bar.findChildren<QLabel*>().last()->isVisibleTo(&bar));
}

// A slow volume must neither stall the window nor, answering late, show its
// free space under another folder.
TEST(StatusBarViewTest, SlowAnswersForAFolderLeftBehindAreDropped)
{
    LocaleScope locale("en_US");
    TempTree tree({"slow/", "fast/"});
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    auto releaseSlow = [&] {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    };
    // Declared before the bar so that it runs last: the slow reader must end
    // before the things it waits on go, whatever the test's outcome.
    const std::unique_ptr<void, std::function<void(void*)>> atEnd(&mutex, [&](void*) {
        releaseSlow();
        WorkPool::shared().waitForIdle();
    });
    test::TestLanguage english;
    StatusBarView bar(nullptr, [&](const Path& folder) -> std::optional<std::int64_t> {
        if (folder == tree / "slow") {
            std::unique_lock lock(mutex);
            // The slow folder's read blocks here until releaseSlow runs.
            released.wait(lock, [&] { return release; });
            return 1'000'000'000;
        }
        return 2'000'000'000;
    });
    TabModel tab(tree / "slow", false);
    const auto before = std::chrono::steady_clock::now();
    bar.setTab(&tab);
    // setTab must return well within 500 ms even though the slow read is blocked.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));

    tab.navigate(tree / "fast");
    ASSERT_TRUE(waitUntil([&] { return bar.freeText() == "2 GB free"; })) << bar.freeText().toStdString();
    releaseSlow();
    // Give the late answer every chance to arrive.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(bar.freeText(), "2 GB free");
}

}  // namespace corvane
