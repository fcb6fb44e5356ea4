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
