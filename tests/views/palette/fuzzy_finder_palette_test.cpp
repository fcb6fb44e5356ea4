/*
 * Tests FuzzyFinderPalette, which scans a tab's folder tree through a FuzzyFinderModel and ranks
 * the entries as the user types. The Palette helper builds a small tree, separate settings set to
 * English, a tab on the tree root and an 800×600 overlay that hosts the palette. Its helpers type
 * queries, move the highlight and read it back. The tests cover the spinner, count and placeholder
 * states, keys in the search field, choosing folders and files, cancelling, the scan limit, and
 * how result paths are shown relative to the searched root. A chosen file is selected only after
 * its folder is listed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "app/models/finder/fuzzy_finder_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/palette/fuzzy_finder_palette.h"
#include "app/views/palette/fuzzy_results_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

// A palette over a tab on a small project tree, in English.
struct Palette {
    // Members are built in declaration order, so settingsDir exists before the store opens its ini
    // file inside it, and the palette comes last, after the tab and overlay it uses.
    explicit Palette(std::initializer_list<std::string> entries = {"docs/", "docs/report.txt", "docs/notes.md",
                                                                    "src/", "src/main.cpp", "readme.txt"})
        : tree(entries),
          store(QString::fromStdString((settingsDir / "s.ini").native()), QSettings::IniFormat),
          settings(store), tab(tree.root(), false), palette(&tab, &settings, &overlay)
    {
        settings.setLanguage(AppLanguage::english);
        overlay.resize(800, 600);
        overlay.show();
        // A non-fatal check, since a constructor cannot use gtest's fatal assertions.
        EXPECT_TRUE(waitUntil([&] { return !tab.isLoading(); }));
    }

    FuzzyFinderModel& model() const { return *palette.model(); }
    // True once the palette has a model and it has stopped scanning; the null check covers the
    // time before open() creates the model.
    bool scanned() const { return waitUntil([&] { return palette.model() && !model().isScanning(); }); }
    // Types `text` and waits for the ranking of it.
    bool type(const QString& text)
    {
        QTest::keyClicks(palette.searchField(), text);
        return waitUntil([&] { return !model().isScanning() && !palette.placeholderLabel()->isVisible()
                                      ? !model().results().empty()
                                      : false; },
                         std::chrono::seconds(5));
    }
    void key(int k) { QTest::keyClick(palette.searchField(), static_cast<Qt::Key>(k)); }
    std::string highlighted() const
    {
        const auto item = model().selectedItem();
        // An empty string when nothing is highlighted.
        return item ? item->name : std::string();
    }
    void highlight(const std::string& name)
    {
        for (std::size_t i = 0; i < model().results().size(); ++i)
            if (model().results()[i].name == name) {
                // moveSelection takes a relative step, so the offset is the target index minus the
                // current one; with 0 highlighted and the name at index 2 it moves by 2.
                model().moveSelection(static_cast<int>(i) - model().selectedIndex());
                return;
            }
        // A non-fatal failure, so the test goes on with the highlight unchanged.
        ADD_FAILURE() << name << " is not among the results";
    }

    TempTree tree;
    TempTree settingsDir;
    QSettings store;
    AppSettings settings;
    TabModel tab;
    QWidget overlay;
    FuzzyFinderPalette palette;
};

}  // namespace

TEST(FuzzyFinderPaletteTest, OpensOverTheAreaWithASpinnerThenTheCount)
{
    Palette p;
    p.overlay.activateWindow();
    QApplication::setActiveWindow(&p.overlay);
    EXPECT_FALSE(p.palette.isVisible());
    p.palette.open();
    EXPECT_TRUE(p.palette.isVisible());
    EXPECT_EQ(p.palette.width(), FuzzyFinderPalette::paletteWidth);
    // Centred in the 800-px overlay: half of what the palette's width leaves.
    EXPECT_EQ(p.palette.x(), (800 - FuzzyFinderPalette::paletteWidth) / 2);
    EXPECT_TRUE(p.palette.searchField()->hasFocus());
    EXPECT_TRUE(p.palette.spinner()->isVisible());
    EXPECT_FALSE(p.palette.countLabel()->isVisible());
    EXPECT_FALSE(p.palette.placeholderLabel()->isVisible()) << "nothing while the scan runs without results";

    ASSERT_TRUE(p.scanned());
    EXPECT_FALSE(p.palette.spinner()->isVisible());
    EXPECT_TRUE(p.palette.countLabel()->isVisible());
    // Before anything is typed the scan has finished but nothing is ranked, so the count is zero
    // and the placeholder asks for input.
    EXPECT_EQ(p.palette.countLabel()->text(), "0 items");
    EXPECT_EQ(p.palette.placeholderLabel()->text(), "Type to search");
    EXPECT_FALSE(p.palette.truncationNotice()->isVisible());

    // "txt" matches report.txt and readme.txt, hence two items and two rows.
    ASSERT_TRUE(p.type("txt"));
    EXPECT_EQ(p.palette.countLabel()->text(), "2 items");
    EXPECT_EQ(p.palette.resultsView()->model()->rowCount(), 2);

    // The typed letters are appended, giving "txtqqq", which matches nothing.
    QTest::keyClicks(p.palette.searchField(), "qqq");
    EXPECT_TRUE(waitUntil([&] { return p.palette.placeholderLabel()->isVisible(); }));
    EXPECT_EQ(p.palette.placeholderLabel()->text(), "No Matches");
    EXPECT_EQ(p.palette.countLabel()->text(), "0 items");
}

TEST(FuzzyFinderPaletteTest, KeysMoveTheHighlightNotTheCursor)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int highlighted;
    };
    // The "txt" query gives two rows, so the highlight can only be 0 or 1; Down on row 1 and Up on
    // row 0 leave it where it is.
    const std::vector<Case> cases = {
        {"down moves to the next row", {Qt::Key_Down}, 1},
        {"down on the last row stays", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 1},
        {"up on the first row stays", {Qt::Key_Up}, 0},
        {"down then up", {Qt::Key_Down, Qt::Key_Up}, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh palette for each case, so the highlight always starts on row 0.
        Palette p;
        p.palette.open();
        ASSERT_TRUE(p.scanned());
        ASSERT_TRUE(p.type("txt"));
        // The text cursor sits mid-text, so a key that moved it instead of the highlight would
        // show here.
        p.palette.searchField()->setCursorPosition(1);
        for (int k : row.keys)
            p.key(k);
        EXPECT_EQ(p.model().selectedIndex(), row.highlighted);
        EXPECT_EQ(p.palette.searchField()->cursorPosition(), 1) << "the text cursor stays";
        EXPECT_EQ(p.palette.searchField()->text(), "txt");
        const auto* rows = p.palette.resultsView()->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            EXPECT_EQ(rows->index(r, 0).data(FuzzyResultsModel::HighlightedRole).toBool(), r == row.highlighted);
    }
}

TEST(FuzzyFinderPaletteTest, WithoutResultsKeysDoNothingAndReturnKeepsItOpen)
{
    Palette p;
    p.palette.open();
    ASSERT_TRUE(p.scanned());
    QTest::keyClicks(p.palette.searchField(), "qqq");
    ASSERT_TRUE(waitUntil([&] { return p.palette.placeholderLabel()->isVisible(); }));
    p.key(Qt::Key_Down);
    p.key(Qt::Key_Up);
    // With no rows the highlight index stays 0.
    EXPECT_EQ(p.model().selectedIndex(), 0);
    p.key(Qt::Key_Return);
    // Return with no results neither closes the palette nor moves the tab.
    EXPECT_TRUE(p.palette.isOpen());
    EXPECT_EQ(p.tab.currentDirectory(), p.tree.root());
}

TEST(FuzzyFinderPaletteTest, ChoosingAFolderOpensItInTheTab)
{
    Palette p;
    QSignalSpy closed(&p.palette, &FuzzyFinderPalette::closed);
    QSignalSpy revealed(&p.palette, &FuzzyFinderPalette::revealed);
    p.palette.open();
    ASSERT_TRUE(p.scanned());
    ASSERT_TRUE(p.type("docs"));
    // Highlights by name, since "docs" need not rank the folder first.
    p.highlight("docs");
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.tab.currentDirectory(), p.tree / "docs");
    // A chosen folder is opened with nothing selected in it, and revealed fires once with the
    // folder's path.
    EXPECT_TRUE(p.tab.selection().empty());
    EXPECT_FALSE(p.palette.isOpen());
    EXPECT_FALSE(p.palette.isVisible());
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_EQ(revealed[0][0].value<Path>(), p.tree / "docs");
}

TEST(FuzzyFinderPaletteTest, ChoosingAFileSelectsItAloneOnceItsFolderIsListed)
{
    Palette p;
    // A selection to start from, so the test can tell it was replaced.
    p.tab.setSelection({p.tree / "readme.txt"});
    QSignalSpy revealed(&p.palette, &FuzzyFinderPalette::revealed);
    // What the tab looked like whenever its selection changed.
    std::vector<std::pair<bool, std::size_t>> atSelection;
    // Records, at each selection change, whether the tab was loading and how many items were
    // selected.
    QObject::connect(&p.tab, &TabModel::selectionChanged, [&] {
        atSelection.emplace_back(p.tab.isLoading(), p.tab.selectedItems().size());
    });
    p.palette.open();
    ASSERT_TRUE(p.scanned());
    ASSERT_TRUE(p.type("main"));
    p.highlight("main.cpp");
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.tab.currentDirectory(), p.tree / "src");
    // Right after Return the tab is in src but not yet listed, so nothing is selected and nothing
    // has been revealed.
    EXPECT_TRUE(p.tab.selection().empty()) << "not before the listing";
    EXPECT_EQ(revealed.count(), 0);

    ASSERT_TRUE(waitUntil([&] { return revealed.count() == 1; }));
    EXPECT_EQ(revealed[0][0].value<Path>(), p.tree / "src/main.cpp");
    EXPECT_EQ(p.tab.selection(), UrlSet{p.tree / "src/main.cpp"});
    ASSERT_FALSE(atSelection.empty());
    // The last change came with loading over and exactly one item selected, which shows that
    // main.cpp was selected within the listed folder.
    EXPECT_EQ(atSelection.back(), std::make_pair(false, std::size_t{1})) << "selected in the listed folder";
}

TEST(FuzzyFinderPaletteTest, ARevealGivesUpWhenTheTabMovesOnFirst)
{
    Palette p;
    QSignalSpy revealed(&p.palette, &FuzzyFinderPalette::revealed);
    p.palette.open();
    ASSERT_TRUE(p.scanned());
    ASSERT_TRUE(p.type("main"));
    p.highlight("main.cpp");
    p.key(Qt::Key_Return);
    // Moves the tab elsewhere before src is listed, so the pending reveal has no folder to finish
    // in.
    p.tab.navigate(p.tree / "docs");
    ASSERT_TRUE(waitUntil([&] { return !p.tab.isLoading(); }));
    // Leaves time for a late reveal to show up before checking that none came.
    QTest::qWait(50);
    EXPECT_EQ(revealed.count(), 0);
    EXPECT_TRUE(p.tab.selection().empty());
}

TEST(FuzzyFinderPaletteTest, AClickChoosesTheRow)
{
    Palette p;
    p.palette.open();
    ASSERT_TRUE(p.scanned());
    ASSERT_TRUE(p.type("notes"));
    QListView* list = p.palette.resultsView();
    // Clicks the first row of the "notes" results, which must act like Return on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(p.tab.currentDirectory(), p.tree / "docs");
    EXPECT_FALSE(p.palette.isOpen());
    EXPECT_TRUE(waitUntil([&] { return p.tab.selection() == UrlSet{p.tree / "docs/notes.md"}; }));
}

TEST(FuzzyFinderPaletteTest, EscapeLeavesTheTabUnchangedAndNothingIsRemembered)
{
    Palette p;
    p.tab.setSelection({p.tree / "readme.txt"});
    QSignalSpy closed(&p.palette, &FuzzyFinderPalette::closed);
    p.palette.open();
    // The model's id for this opening, compared after reopening.
    const QUuid first = p.model().id();
    ASSERT_TRUE(p.scanned());
    ASSERT_TRUE(p.type("txt"));
    p.key(Qt::Key_Down);
    p.key(Qt::Key_Escape);
    EXPECT_FALSE(p.palette.isOpen());
    EXPECT_FALSE(p.palette.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(p.tab.currentDirectory(), p.tree.root());
    EXPECT_EQ(p.tab.selection(), UrlSet{p.tree / "readme.txt"});

    p.palette.open();
    // Reopening builds a new model with a new id, an empty query and no rows, so nothing from the
    // cancelled search is kept.
    EXPECT_NE(p.model().id(), first);
    EXPECT_TRUE(p.palette.searchField()->text().isEmpty());
    EXPECT_TRUE(p.model().query().isEmpty());
    EXPECT_EQ(p.palette.resultsView()->model()->rowCount(), 0);
}

TEST(FuzzyFinderPaletteTest, ATreeOverTheLimitShowsTheNotice)
{
    Palette p({"big/"});
    // One file over the limit, so the scan stops short and reports truncation.
    test::makeFiles(p.tree / "big", FuzzyFinderModel::scanLimit + 1);
    p.palette.open();
    ASSERT_TRUE(waitUntil([&] { return !p.model().isScanning(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(p.palette.truncationNotice()->isVisible());
    EXPECT_EQ(p.palette.truncationNotice()->text(), "Showing partial results (too many matches)");
    ASSERT_TRUE(p.type("f1"));
    // Shown rows are capped at 100 even though the query matches more files.
    EXPECT_LE(p.palette.resultsView()->model()->rowCount(), 100);
}

TEST(FuzzyFinderPaletteTest, ResultPathsAreRelativeToTheSearchedFolder)
{
    struct Case {
        const char* name;
        std::string path;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"below the root", "/data/project/src/main.cpp", "src/main.cpp"},
        {"outside the root", "/elsewhere/x.txt", "/elsewhere/x.txt"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FuzzyResultsModel model;
        const FileItem item(row.path, Path(row.path).filename().native());
        // The root ends with a slash. A path under it is shown without the root, and a path
        // outside it is shown whole.
        model.setResults({item}, "/data/project/");
        EXPECT_EQ(model.index(0).data(FuzzyResultsModel::PathRole).toString(), row.shown);
        // The display role is the item's name, separate from the path role.
        EXPECT_EQ(model.index(0).data().toString(), QString::fromStdString(item.name));
    }
}

}  // namespace corvane
