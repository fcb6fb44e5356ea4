#include <gtest/gtest.h>

#include <filesystem>

#include <memory>

#include <QMimeData>

#include "app/models/search/search_item_model.h"
#include "app/models/search/search_model.h"
#include "core/paths/file_uri.h"
#include "app/models/workspace/tab_model.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

using test::TempTree;
using test::waitUntil;

class SearchModelTest : public ::testing::Test {
protected:
    bool finished() { return waitUntil([&] { return !search->isRunning(); }); }
    std::vector<std::string> found() const
    {
        std::vector<std::string> names = test::names(search->results());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempTree tree{"docs/", "docs/Report.txt", "docs/notes.md", "src/", "src/main.cpp"};
    TabModel tab{tree.root(), false};
    SearchModel* search = SearchModel::of(&tab);
};

TEST_F(SearchModelTest, FindsWithTheOptionsAndKeepsTheFirstLine)
{
    tree.file("docs/notes.md", "intro\nsee the budget here\n");
    EXPECT_EQ(SearchModel::of(&tab), search);  // one per tab
    search->setRoot(tree.root());
    SearchModel::Options options;
    options.name = "*.txt;*.cpp";
    search->setOptions(options);
    ASSERT_TRUE(waitUntil([&] { return search->results().size() == 2; }));
    ASSERT_TRUE(finished());
    EXPECT_EQ(found(), (std::vector<std::string>{"Report.txt", "main.cpp"}));

    options.name.clear();
    options.content = "BUDGET";
    search->setOptions(options);
    ASSERT_TRUE(waitUntil([&] { return search->results().size() == 1 && !search->isRunning(); }));
    EXPECT_EQ(search->results()[0].url(), tree / "docs/notes.md");
    EXPECT_EQ(search->lines()[0].line, "see the budget here");

    options.matchCase = true;
    search->setOptions(options);
    ASSERT_TRUE(waitUntil([&] { return search->results().empty() && !search->isRunning(); }));
}

// Dragging results out hands other programs their files, each once however
// many cells of a row were selected.
TEST_F(SearchModelTest, DraggedResultsCarryTheirFiles)
{
    search->setRoot(tree.root());
    SearchModel::Options options;
    options.name = "*.txt;*.cpp";
    search->setOptions(options);
    ASSERT_TRUE(waitUntil([&] { return search->results().size() == 2 && !search->isRunning(); }));
    SearchItemModel rows(search);
    ASSERT_EQ(rows.rowCount(), 2);
    const QModelIndexList cells{rows.index(0, SearchItemModel::NameColumn), rows.index(0, SearchItemModel::SizeColumn),
                                rows.index(1, SearchItemModel::NameColumn)};
    std::unique_ptr<QMimeData> mime(rows.mimeData(cells));
    ASSERT_NE(mime, nullptr);
    const std::vector<Path> dragged = FileUri::readFiles(*mime).paths;
    EXPECT_EQ(dragged, (std::vector<Path>{rows.item(0)->url(), rows.item(1)->url()}));
    EXPECT_TRUE(rows.flags(cells.front()).testFlag(Qt::ItemIsDragEnabled));
}

// What people type finds what they mean: plain text inside names, in any
// case, composed or decomposed; a glob only where there is a wildcard.
TEST_F(SearchModelTest, PlainTextFindsTheNamesHoldingIt)
{
    tree.file("photos/旅行 写真.jpg", "");
    tree.file("photos/cafe\xcc\x81 menu.pdf", "");  // "é" decomposed, as some systems store it
    search->setRoot(tree.root());
    const struct {
        const char* typed;
        std::vector<std::string> found;
    } cases[] = {
        {"notes", {"notes.md"}},
        {"REPORT", {"Report.txt"}},
        {"caf", {"cafe\xcc\x81 menu.pdf"}},
        {"CAFÉ", {"cafe\xcc\x81 menu.pdf"}},
        {"写真", {"旅行 写真.jpg"}},
        {"photo", {"photos"}},
        {"*.md", {"notes.md"}},
        {"*.MD;main", {"main.cpp", "notes.md"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SearchModel::Options options;
        options.name = QString::fromUtf8(c.typed);
        search->setOptions(options);
        search->start();
        ASSERT_TRUE(finished());
        EXPECT_EQ(found(), c.found);
    }
}

// "(a+)+$" backtracks for minutes on lines of "a" ended by "b": the search
// must end on its own, say which file it could not search and why, and Stop
// and restarts must end the searches they replace, so that they never pile
// up and hold the threads that list folders.
TEST_F(SearchModelTest, ARunawayRegexEndsAndLeavesListingsAlone)
{
    std::string runaway;
    while (runaway.size() < 120 * 1000)
        runaway += std::string(40, 'a') + "b\n";
    tree.file("src/runaway.txt", runaway);
    tree.file("docs/plain.txt", "aaa\n");
    search->setRoot(tree.root());
    SearchModel::Options options;
    options.content = "(a+)+$";
    options.regex = true;
    search->setOptions(options);
    search->start();
    ASSERT_TRUE(finished());
    EXPECT_EQ(found(), (std::vector<std::string>{"plain.txt"}));
    EXPECT_EQ(search->failures(), (std::vector<SearchFailure>{{tree / "src/runaway.txt", SearchError::tooComplex}}));

    // Lines of 22 "a" stay just below the bound: this file alone takes
    // minutes to match.
    std::string slow;
    while (slow.size() < 120 * 1000)
        slow += std::string(22, 'a') + "b\n";
    tree.file("src/slow.txt", slow);
    for (int i = 0; i < 40; ++i)
        search->start();
    TabModel other(tree / "docs", false);
    ASSERT_TRUE(waitUntil([&] { return !other.isLoading() && other.items().size() == 3; }));
    search->stop();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(search->wasStopped());
}

TEST_F(SearchModelTest, ABadRegexIsReportedAndNothingRuns)
{
    search->setRoot(tree.root());
    SearchModel::Options options;
    options.content = "(";
    options.regex = true;
    search->setOptions(options);
    search->start();
    EXPECT_FALSE(search->isRunning());
    ASSERT_TRUE(search->queryError().has_value());
    EXPECT_TRUE(search->queryError()->contains("parenthesis"));
}

TEST_F(SearchModelTest, DropsResultsThatAreGone)
{
    search->setRoot(tree.root());
    SearchModel::Options options;
    options.name = "*";
    options.kinds = SearchQuery::Kinds::files;
    search->setOptions(options);
    search->start();
    ASSERT_TRUE(finished());
    ASSERT_EQ(found().size(), 3u);
    search->setSelection({tree / "src/main.cpp", tree / "docs/notes.md"});
    std::filesystem::remove(tree / "src/main.cpp");
    search->dropMissing();
    ASSERT_TRUE(waitUntil([&] { return search->results().size() == 2; }));
    EXPECT_EQ(found(), (std::vector<std::string>{"Report.txt", "notes.md"}));
    EXPECT_EQ(search->selection(), (std::set<Path>{tree / "docs/notes.md"}));
}

}  // namespace

}  // namespace corvane
