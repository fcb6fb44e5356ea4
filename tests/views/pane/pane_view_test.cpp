/*
 * Tests PaneView and the controls it holds: header buttons, tab strip, path bar, status bar,
 * sheets, alerts and the transfer overlay. Two pane views sit side by side over one workspace. The
 * fixture makes a temporary tree serve as HOME and holds the settings ini file. It also sets up a
 * test language and a QuestionPresenter that shows the workspace's questions as sheets on the
 * window; openAlert and alertText read the one alert it shows. Most tests act on the left pane's
 * active tab, through its model or its controls, and check that each side follows the other. Case
 * tables run in order, each case starting from the state the previous one left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/items/file_list_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/summaries.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/trash/trash_model.h"
#include "app/views/commands/command_table.h"
#include "app/views/pane/pane_header.h"
#include "app/views/pane/pane_view.h"
#include "app/models/items/column_browser_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/list/file_list_view.h"
#include "app/views/pane/status_bar_view.h"
#include "app/views/pane/tab_strip.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/items/new_item_sheet.h"
#include "app/views/sheets/question_presenter.h"
#include "app/views/sheets/sheet_host.h"
#include "app/views/transfers/transfer_overlay.h"
#include "core/trash/trash.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;
using test::waitUntil;

namespace {

// Two pane views side by side over a workspace whose home is a temporary tree.
class PaneViewTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so HOME and the settings exist before the workspace.
    // The presenter is built after the window it shows sheets on. The pane views are created in
    // the body and added to the window's layout, which makes the window their parent. left and
    // right are plain pointers the window owns.
    PaneViewTest()
        : tree({"home/", "home/docs/", "home/docs/deep/", "home/docs/a.txt", "home/Documents/", "settings/"}),
          home("HOME", (tree / "home").native()),
          store(QString::fromStdString((tree / "settings/s.ini").native()), QSettings::IniFormat),
          settings(store), language(settings), workspace(false)
    {
        auto* layout = new QHBoxLayout(&window);
        left = new PaneView(&workspace, workspace.panes()[0], &settings);
        right = new PaneView(&workspace, workspace.panes()[1], &settings);
        layout->addWidget(left);
        layout->addWidget(right);
        window.resize(1000, 500);
    }

    // Reads the active tab each time, so it follows tab switches and tabs added through the strip.
    TabModel* leftTab() const { return workspace.panes()[0]->activeTab(); }
    const std::vector<TabEntry*>& leftEntries() const { return left->header()->tabStrip()->entries(); }
    void showWindow()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // A fatal failure here only ends this helper; callers that must stop wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    TempTree tree;
    ScopedEnv home;
    QSettings store;
    AppSettings settings;
    test::TestLanguage language;
    WorkspaceModel workspace;
    QWidget window;
    QuestionPresenter presenter{workspace.questions(), &window};
    PaneView* left;
    PaneView* right;
};

// The alert open for the window's questions; null when none.
ErrorAlert* openAlert(const QuestionPresenter& presenter)
{
    // qobject_cast gives null both when no sheet is open and when the open sheet is not an
    // ErrorAlert.
    return qobject_cast<ErrorAlert*>(presenter.openSheet());
}

// Every text the open alert shows, one per line.
QString alertText(const QuestionPresenter& presenter)
{
    QStringList texts;
    // Dereferences openAlert, so callers check first that an alert is open.
    for (const QLabel* label : openAlert(presenter)->findChildren<QLabel*>())
        texts << label->text();
    return texts.join('\n');
}

}  // namespace

TEST_F(PaneViewTest, HeaderButtonsFollowTheActiveTab)
{
    const Path docs = tree / "home/docs";
    struct Case {
        const char* name;
        std::function<void(TabModel&)> act;
        bool back, forward, filterEnabled;
        const char* filterTip;
        ViewMode checkedMode;
    };
    // Cases run in order on one tab. Navigating enables Back, and going back enables Forward. The
    // view-mode changes leave the history alone, so Forward stays enabled through them. The column
    // view disables the filter and gives the button a tooltip that says why.
    const Case cases[] = {
        {"fresh tab", [](TabModel&) {}, false, false, true, "Filter", ViewMode::list},
        {"after navigating", [&](TabModel& t) { t.navigate(docs); }, true, false, true, "Filter", ViewMode::list},
        {"after going back", [](TabModel& t) { t.goBack(); }, false, true, true, "Filter", ViewMode::list},
        {"column view", [](TabModel& t) { t.setViewMode(ViewMode::column); }, false, true, false,
         "Only Available in List View", ViewMode::column},
        {"icon view", [](TabModel& t) { t.setViewMode(ViewMode::icons); }, false, true, true, "Filter",
         ViewMode::icons},
        {"back to list", [](TabModel& t) { t.setViewMode(ViewMode::list); }, false, true, true, "Filter",
         ViewMode::list},
    };
    const std::pair<ViewMode, QString> modeNames[] = {
        {ViewMode::list, "List View"}, {ViewMode::column, "Column View"}, {ViewMode::icons, "Icon View"}};
    PaneHeader* header = left->header();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*leftTab());
        EXPECT_EQ(header->backButton()->isEnabled(), c.back);
        EXPECT_EQ(header->forwardButton()->isEnabled(), c.forward);
        // Up is enabled in every case.
        EXPECT_TRUE(header->upButton()->isEnabled());
        EXPECT_EQ(header->filterButton()->isEnabled(), c.filterEnabled);
        EXPECT_EQ(header->filterButton()->toolTip(), c.filterTip);
        for (const auto& [mode, name] : modeNames) {
            EXPECT_EQ(header->viewModeButton(mode)->accessibleName(), name);
            EXPECT_EQ(header->viewModeButton(mode)->isChecked(), mode == c.checkedMode) << name.toStdString();
        }
    }

    // A second tab brings its own history: the buttons follow the new active tab.
    leftTab()->navigate(docs);
    EXPECT_TRUE(header->backButton()->isEnabled());
    // The new tab opens on the current folder, docs, but with an empty history.
    header->tabStrip()->addButton()->click();
    EXPECT_FALSE(header->backButton()->isEnabled()) << "the new tab starts with a fresh history";
    EXPECT_EQ(leftTab()->currentDirectory(), docs);
}

TEST_F(PaneViewTest, NavigationButtonsMoveTheActiveTab)
{
    PaneHeader* header = left->header();
    // Navigating to deep and then pressing Up to docs adds history, so Back returns to deep and
    // Forward to docs.
    leftTab()->navigate(tree / "home/docs/deep");
    header->upButton()->click();
    EXPECT_EQ(leftTab()->currentDirectory(), tree / "home/docs");
    header->backButton()->click();
    EXPECT_EQ(leftTab()->currentDirectory(), tree / "home/docs/deep");
    header->forwardButton()->click();
    EXPECT_EQ(leftTab()->currentDirectory(), tree / "home/docs");

    // At the root the up button stays enabled and leaves the tab on the root.
    leftTab()->navigate("/");
    EXPECT_TRUE(header->upButton()->isEnabled());
    header->upButton()->click();
    EXPECT_EQ(leftTab()->currentDirectory(), Path("/"));
}

TEST_F(PaneViewTest, FilterButtonOpensAndClosesTheFilter)
{
    QToolButton* filter = left->header()->filterButton();
    // Opening the filter activates it with empty text and checks the button.
    filter->click();
    EXPECT_TRUE(leftTab()->filterActive());
    EXPECT_TRUE(leftTab()->filterQuery().isEmpty()) << "opening keeps the empty text";
    EXPECT_TRUE(filter->isChecked());

    leftTab()->setFilterQuery("abc");
    // Closing it drops the typed text as well.
    filter->click();
    EXPECT_FALSE(leftTab()->filterActive());
    EXPECT_TRUE(leftTab()->filterQuery().isEmpty()) << "closing empties the text";
    EXPECT_FALSE(filter->isChecked());

    // Switching to the column view hides an open filter and empties its text.
    filter->click();
    leftTab()->setFilterQuery("abc");
    // Switching to columns closes the open filter, empties its text and disables its button.
    left->header()->viewModeButton(ViewMode::column)->click();
    EXPECT_EQ(leftTab()->viewMode(), ViewMode::column);
    EXPECT_FALSE(leftTab()->filterActive());
    EXPECT_TRUE(leftTab()->filterQuery().isEmpty());
    EXPECT_FALSE(filter->isChecked());
    EXPECT_FALSE(filter->isEnabled());
}

TEST_F(PaneViewTest, HiddenFilesButtonTogglesTheSettingAndNamesWhatItWillDo)
{
    QToolButton* hidden = left->header()->hiddenFilesButton();
    // The tooltip names what the next click will do: show while hidden files are hidden, and hide
    // while they are shown.
    EXPECT_EQ(hidden->toolTip(), "Show Hidden Files");
    hidden->click();
    EXPECT_TRUE(settings.showHidden());
    EXPECT_EQ(hidden->toolTip(), "Hide Hidden Files");
    // Both panes read the one setting, so the right pane's button changes too.
    EXPECT_EQ(right->header()->hiddenFilesButton()->toolTip(), "Hide Hidden Files") << "one setting for the window";
    hidden->click();
    EXPECT_FALSE(settings.showHidden());
    EXPECT_EQ(hidden->accessibleName(), "Show Hidden Files");
}

TEST_F(PaneViewTest, TabStripShowsCloseButtonsOnlyWithTwoOrMoreTabs)
{
    TabStrip* strip = left->header()->tabStrip();
    auto closeButtonsShown = [&] {
        std::vector<bool> shown;
        for (TabEntry* entry : strip->entries())
            shown.push_back(!entry->closeButton()->isHidden());
        return shown;
    };
    ASSERT_EQ(strip->entries().size(), 1u);
    EXPECT_EQ(closeButtonsShown(), std::vector<bool>{false});

    // Navigates first, so the added tab opens on docs and is titled after it.
    leftTab()->navigate(tree / "home/docs");
    strip->addButton()->click();
    ASSERT_EQ(strip->entries().size(), 2u);
    EXPECT_EQ(closeButtonsShown(), (std::vector<bool>{true, true}));
    EXPECT_EQ(strip->entries()[1]->tab(), leftTab()) << "the new tab is active";
    EXPECT_TRUE(strip->entries()[1]->isActive());
    EXPECT_FALSE(strip->entries()[0]->isActive());
    EXPECT_EQ(strip->entries()[1]->title(), "docs");
    EXPECT_EQ(strip->entries()[1]->closeButton()->accessibleName(), "Close docs");

    // Closes the inactive first tab; afterwards one entry is left and its close button is hidden
    // again.
    strip->entries()[0]->closeButton()->click();
    QCoreApplication::processEvents();  // the closed tab's entry goes on the next turn
    ASSERT_EQ(strip->entries().size(), 1u);
    EXPECT_EQ(closeButtonsShown(), std::vector<bool>{false});
    EXPECT_EQ(workspace.panes()[0]->tabs().size(), 1u);
}

// Where a click at the centre of `widget` lands in its window: the widget
// itself (or a child of it) only when nothing covers it.
bool clickReaches(QWidget* widget)
{
    QWidget* top = widget->window();
    // Maps the widget's centre into its top-level window and asks which widget lies there. The
    // result counts only if it is the widget or one of its descendants, so a covering sibling or
    // an empty spot gives false.
    QWidget* hit = top->childAt(widget->mapTo(top, widget->rect().center()));
    return hit != nullptr && (hit == widget || widget->isAncestorOf(hit));
}

// However many tabs a pane holds, each one and the add button can be reached
// with the mouse in the width the header's buttons leave, and they never lie
// under those buttons.
TEST_F(PaneViewTest, EveryTabAndTheAddButtonCanBeReachedWhenTheStripOverflows)
{
    window.resize(1080, 500);
    showWindow();
    PaneHeader* header = left->header();
    TabStrip* strip = header->tabStrip();
    // Five tabs added to the existing one make six, more than the strip's width shows at once.
    for (const char* folder : {"home/docs", "home/Documents", "home/docs/deep", "home", "home/docs"})
        workspace.panes()[0]->addTab(tree / folder, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(strip->entries().size(), 6u);

    QWidget* stripArea = strip->tabArea();
    // The visible tab area in header coordinates; it must not overlap any of the checked buttons.
    const QRect shown(stripArea->mapTo(header, QPoint(0, 0)), stripArea->size());
    for (QToolButton* button : {header->filterButton(), header->hiddenFilesButton(), header->backButton()})
        EXPECT_FALSE(shown.intersects(button->geometry())) << button->accessibleName().toStdString();
    EXPECT_TRUE(clickReaches(strip->addButton()));
    EXPECT_TRUE(strip->scrollBackButton()->isVisible() && strip->scrollForwardButton()->isVisible());
    EXPECT_TRUE(strip->entries().back()->isActive());

    // From the first tab to the last, each is brought into view by the
    // arrows and then takes the click that activates it.
    QTest::mouseClick(strip->scrollBackButton(), Qt::LeftButton);
    // At most six more clicks, so a button that never disables cannot loop forever.
    for (int i = 0; i < 6 && strip->scrollBackButton()->isEnabled(); ++i)
        QTest::mouseClick(strip->scrollBackButton(), Qt::LeftButton);
    EXPECT_FALSE(strip->scrollBackButton()->isEnabled()) << "the first tab is in view";
    for (std::size_t index = 0; index < strip->entries().size(); ++index) {
        SCOPED_TRACE(index);
        TabEntry* entry = strip->entries()[index];
        // Scrolls forward until the entry's centre can be clicked, with up to six clicks for each
        // tab.
        for (int clicks = 0; clicks < 6 && !clickReaches(entry); ++clicks)
            QTest::mouseClick(strip->scrollForwardButton(), Qt::LeftButton);
        ASSERT_TRUE(clickReaches(entry));
        QTest::mouseClick(entry, Qt::LeftButton);
        // Entries and the pane's tabs are in the same order, so clicking entry i activates tab i.
        EXPECT_EQ(leftTab(), workspace.panes()[0]->tabs()[index]);
    }
    QTest::mouseClick(strip->addButton(), Qt::LeftButton);
    EXPECT_EQ(workspace.panes()[0]->tabs().size(), 7u);
}

// Only the active pane carries the highlight colour: a band along the top
// of its header and under its active tab, in whatever palette is in force.
TEST_F(PaneViewTest, TheActivePaneIsMarkedInTheHighlightColour)
{
    showWindow();
    // A light palette with its own highlight colour, so the check runs under a second palette.
    QPalette light(QColor(0xf2, 0xf2, 0xf2));
    light.setColor(QPalette::Highlight, QColor(0x1e, 0x6f, 0xd9));
    // Runs once with the window's own palette and once with the light one.
    for (const QPalette& palette : {window.palette(), light}) {
        window.setPalette(palette);
        // Opaque: the dark palette's selection colour is translucent.
        QColor highlight = palette.color(QPalette::Highlight);
        highlight.setAlpha(255);
        for (PaneView* active : {left, right}) {
            SCOPED_TRACE((active == left ? "left active, " : "right active, ") + highlight.name().toStdString());
            workspace.setActivePaneID(active->pane()->id());
            for (PaneView* pane : {left, right}) {
                const QImage header = pane->header()->grab().toImage();
                const TabEntry* tab = pane->header()->tabStrip()->entries().front();
                const QImage entry = const_cast<TabEntry*>(tab)->grab().toImage();
                const bool marked = pane == active;
                // The pixel one row below the header's top edge, at its middle, is the highlight
                // colour only for the active pane.
                EXPECT_EQ(header.pixel(header.width() / 2, 1) == highlight.rgb(), marked);
                // The bottom row of the first tab entry is checked at its middle in the same way.
                EXPECT_EQ(entry.pixel(entry.width() / 2, entry.height() - 1) == highlight.rgb(), marked);
            }
        }
    }
}

TEST_F(PaneViewTest, TabTitlesAndClicksOnEntries)
{
    EXPECT_EQ(TabEntry::titleOf("/", Localization::english()), "/");
    EXPECT_EQ(TabEntry::titleOf(tree / "home/docs", Localization::english()), "docs");
    // A right-to-left override in a folder name is shown as a visible <U+202E> token instead of
    // being applied to the title.
    EXPECT_EQ(TabEntry::titleOf(tree / "in\u202Efdp.exe", Localization::english()), "in<U+202E>fdp.exe");

    TabStrip* strip = left->header()->tabStrip();
    TabModel* first = leftTab();
    strip->addButton()->click();
    leftTab()->navigate("/");
    EXPECT_EQ(strip->entries()[1]->title(), "/") << "titles follow their tab's folder";

    // Clicking an entry of the inactive pane activates that tab and the pane.
    workspace.setActivePaneID(workspace.panes()[1]->id());
    QTest::mouseClick(strip->entries()[0], Qt::LeftButton);
    EXPECT_EQ(leftTab(), first);
    EXPECT_TRUE(left->isActivePane());
    // Besides the path bar, the status bar must show the first tab's text.
    EXPECT_EQ(left->pathBar()->tab(), first) << "the path bar shows the active tab";
    EXPECT_EQ(left->statusBar()->leadingText(), StatusBarText::leading(*first, currentLocalization()));
}

// The trash place shows trashed items, not the folder that stores them: it is
// titled by its name, counts what its entries describe, and nothing is made
// there (an item made in the storage would have no entry).
TEST_F(PaneViewTest, TrashPlaceIsTitledAndCountedAsTheTrashAndMakesNothing)
{
    // Trash locations follow XDG_DATA_HOME, so the trashed files and their entries stay inside the
    // tree.
    ScopedEnv data("XDG_DATA_HOME", (tree / "data").native());
    Trash::moveToTrash(tree.file("home/docs/old.txt", "x"));
    Trash::moveToTrash(tree.file("home/docs/older.txt", "x"));
    // A folder put straight into the storage has no trash entry. The tab therefore lists three
    // items, the two trashed files and stray, while the trash model and the status count show two.
    std::filesystem::create_directory(TrashModel::placeLocation() / "stray");
    TrashModel trash;
    left->setTrash(&trash);
    ASSERT_TRUE(waitUntil([&] { return !trash.isLoading() && trash.items().size() == 2; }));
    leftTab()->navigate(TrashModel::placeLocation());
    ASSERT_TRUE(waitUntil([&] { return leftTab()->items().size() == 3; }));

    struct Case {
        AppLanguage language;
        QString title;
        QString count;
    };
    const Case cases[] = {
        {AppLanguage::english, "Trash", "2 items"},
        {AppLanguage::japanese, "ゴミ箱", "2 項目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Switching the language relabels the title, the accessible name, the window title and the
        // count in place.
        language.set(c.language);
        EXPECT_EQ(leftEntries()[0]->title(), c.title);
        EXPECT_EQ(leftEntries()[0]->accessibleName(), c.title);
        EXPECT_EQ(WindowTitle::text(*leftTab(), currentLocalization()), c.title);
        EXPECT_EQ(left->statusBar()->leadingText(), c.count);
    }

    PaneHeader* header = left->header();
    EXPECT_FALSE(header->newFolderButton()->isEnabled());
    EXPECT_FALSE(header->newFileButton()->isEnabled());
    // Builds the command context for the trash folder, in which neither new-item command is
    // present.
    const CommandContext context = CommandTable::contextFor(left->actions(), leftTab(), {}, leftTab()->currentDirectory(),
                                                            currentLocalization());
    EXPECT_FALSE(CommandTable::isPresent(CommandId::newFolder, context));
    EXPECT_FALSE(CommandTable::isPresent(CommandId::newFile, context));
    // Requests for new items are ignored in the trash, so no sheet is created.
    left->actions()->requestNewFolder();
    left->actions()->requestNewFile();
    EXPECT_EQ(left->findChild<NewItemSheet*>(), nullptr);

    // Leaving the trash re-enables the buttons and retitles the tab by its folder.
    leftTab()->navigate(tree / "home/docs");
    EXPECT_TRUE(header->newFolderButton()->isEnabled());
    EXPECT_EQ(leftEntries()[0]->title(), "docs");
}

TEST_F(PaneViewTest, ClickAnywhereInAPaneMakesItActive)
{
    showWindow();
    EXPECT_TRUE(left->isActivePane());
    // The status bar is clicked directly, and a click there must still activate the right pane.
    QTest::mouseClick(right->statusBar(), Qt::LeftButton);
    EXPECT_TRUE(right->isActivePane());
    EXPECT_FALSE(left->isActivePane());
    QTest::mouseClick(left->header()->upButton(), Qt::LeftButton);
    EXPECT_TRUE(left->isActivePane());
}

// Return in the path field opens the typed folder and hands the keyboard
// back to the items; a path that does not resolve keeps the field.
TEST_F(PaneViewTest, ReturnInThePathFieldFocusesTheItemsOfTheOpenedFolder)
{
    showWindow();
    struct Case {
        const char* name;
        ViewMode mode;
        Path typed;
        Path folder;  // shown afterwards
        bool itemsFocused;
    };
    const Path docs = tree / "home/docs";
    // A typed file opens its enclosing folder. A missing path leaves the tab on home and keeps the
    // keyboard in the field.
    const Case cases[] = {
        {"a folder, list", ViewMode::list, docs / "deep", docs / "deep", true},
        {"a file opens its folder", ViewMode::list, docs / "a.txt", docs, true},
        {"a folder, columns", ViewMode::column, docs, docs, true},
        {"a path that does not exist", ViewMode::list, docs / "missing", tree / "home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its view mode and returns to home first, so all of them start from the
        // same folder.
        leftTab()->setViewMode(c.mode);
        leftTab()->navigate(tree / "home");
        workspace.setActivePaneID(workspace.panes()[0]->id());
        left->editPath();
        QLineEdit* field = left->pathBar()->field();
        ASSERT_TRUE(field->hasFocus());
        field->setText(QString::fromStdString(c.typed.native()));
        // The text as the field holds it, compared with what remains after a failed open.
        const QString typed = field->text();
        QTest::keyClick(field, Qt::Key_Return);
        // The typed path is resolved off the UI thread: wait for the folder
        // to open, or for the bar to say that it is not there.
        EXPECT_TRUE(waitUntil([&] {
            return c.itemsFocused ? leftTab()->currentDirectory() == c.folder : !left->pathBar()->message().isEmpty();
        }));
        EXPECT_EQ(leftTab()->currentDirectory(), c.folder);
        if (c.itemsFocused) {
            // The list's table or the column view is the widget that must hold the focus.
            QWidget* items = c.mode == ViewMode::list ? static_cast<QWidget*>(left->listContent()->table())
                                                      : left->columnContent();
            EXPECT_TRUE(items->hasFocus());
        } else {
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(field->text(), typed) << "the text stays to be corrected";
            // Escape gives the edit up and the keyboard back to the items.
            QTest::keyClick(field, Qt::Key_Escape);
            // Escape puts back the display path of the folder still open.
            EXPECT_EQ(field->text(), displayPath(leftTab()->currentDirectory()));
            EXPECT_TRUE(left->listContent()->table()->hasFocus());
        }
    }
}

TEST_F(PaneViewTest, NewItemSheetsOpenOnRequestAndFailuresShowInTheAlert)
{
    leftTab()->navigate(tree / "home/docs");
    left->actions()->requestNewFolder();
    ASSERT_NE(left->newFolderSheet(), nullptr);
    EXPECT_TRUE(left->newFolderSheet()->isVisible());
    QTest::keyClicks(left->newFolderSheet()->nameField(), "deep");
    EXPECT_EQ(left->newItems()->newFolderName(), "deep");
    // "deep" already exists in docs, so creating it fails and raises the alert.
    QTest::keyClick(left->newFolderSheet()->nameField(), Qt::Key_Return);

    // "deep" exists: the alert names the failure, the sheet closes, the name stays.
    ASSERT_TRUE(waitUntil([&] { return openAlert(presenter) != nullptr; }));
    EXPECT_TRUE(alertText(presenter).contains("deep")) << alertText(presenter).toStdString();
    EXPECT_EQ(openAlert(presenter)->windowTitle(), "Error");
    EXPECT_FALSE(left->newFolderSheet()->isVisible());
    EXPECT_EQ(left->newItems()->newFolderName(), "deep");
    // Dismissing the alert clears the error message the actions held.
    openAlert(presenter)->okButton()->click();
    EXPECT_FALSE(left->newItems()->errorMessage().has_value());

    // The header button reopens the sheet with the kept name; a free name creates.
    left->header()->newFolderButton()->click();
    EXPECT_TRUE(left->newFolderSheet()->isVisible());
    EXPECT_EQ(left->newFolderSheet()->nameField()->text(), "deep");
    // Selects the kept name so the typed one replaces it.
    left->newFolderSheet()->nameField()->selectAll();
    QTest::keyClicks(left->newFolderSheet()->nameField(), "fresh");
    left->newFolderSheet()->createButton()->click();
    // Creation runs asynchronously, so the test waits for it to finish before checking the folder.
    ASSERT_TRUE(waitUntil([&] { return !left->newItems()->isCreating(); }));
    EXPECT_TRUE(std::filesystem::is_directory(tree / "home/docs/fresh"));
    EXPECT_FALSE(left->newFolderSheet()->isVisible());

    left->actions()->requestNewFile();
    ASSERT_NE(left->newFileSheet(), nullptr);
    EXPECT_TRUE(left->newFileSheet()->isVisible());
    // The request came from the left pane, so the right one has no sheet at all.
    EXPECT_EQ(right->newFileSheet(), nullptr) << "only the asking pane opens its sheet";
}

TEST_F(PaneViewTest, ActionControllerDialogsOpenFromTheirState)
{
    // A preview opens only in the pane whose actions hold it.
    left->actions()->setPreview(PreviewItem{QUuid::createUuid(), tree / "home/docs/a.txt"});
    ASSERT_NE(left->sheetHost()->sheet(SheetHost::Kind::preview), nullptr);
    EXPECT_EQ(right->sheetHost()->sheet(SheetHost::Kind::preview), nullptr);
    left->actions()->setPreview(std::nullopt);
    // A failure is the window's one alert, whichever pane had it.
    left->actions()->setErrorMessage(QStringLiteral("“a.txt” could not be moved: permission denied"));
    ASSERT_NE(openAlert(presenter), nullptr);
    EXPECT_EQ(alertText(presenter).count("could not be moved"), 1);
}

TEST_F(PaneViewTest, TerminalFailureIsShownInThePaneAlert)
{
    std::vector<Path> asked;
    std::optional<QString> answer = QStringLiteral("No terminal application was found.");
    // The opener returns an optional message; a value means failure and is shown as the pane's
    // alert.
    left->actions()->setTerminalOpener([&](const Path& folder) {
        asked.push_back(folder);
        return answer;
    });
    leftTab()->navigate(tree / "home/docs");
    left->header()->terminalButton()->click();
    EXPECT_EQ(asked, std::vector<Path>{tree / "home/docs"});
    ASSERT_NE(openAlert(presenter), nullptr);
    EXPECT_EQ(left->actions()->errorMessage(), answer);
    // Cleared before the second click, so a message afterwards could only come from that click.
    left->actions()->setErrorMessage(std::nullopt);

    // With no message returned the click counts as success and sets no error.
    answer.reset();
    left->header()->terminalButton()->click();
    EXPECT_FALSE(left->actions()->errorMessage().has_value());
}

TEST_F(PaneViewTest, LanguageSwitchRelabelsEveryControl)
{
    leftTab()->navigate(tree / "home/docs");
    // A second tab gives the first entry a close button to label.
    left->header()->tabStrip()->addButton()->click();
    // Opens the new-folder sheet so its create button can be read.
    left->actions()->requestNewFolder();
    PaneHeader* header = left->header();
    auto labels = [&] {
        return QStringList{header->backButton()->accessibleName(),
                           header->forwardButton()->accessibleName(),
                           header->upButton()->accessibleName(),
                           header->tabStrip()->addButton()->accessibleName(),
                           header->tabStrip()->entries()[0]->closeButton()->accessibleName(),
                           header->filterButton()->toolTip(),
                           header->hiddenFilesButton()->toolTip(),
                           header->newFolderButton()->accessibleName(),
                           header->newFileButton()->accessibleName(),
                           header->viewModeButton(ViewMode::column)->toolTip(),
                           header->viewModeButton(ViewMode::icons)->toolTip(),
                           header->terminalButton()->accessibleName(),
                           left->pathBar()->field()->placeholderText(),
                           left->pathBar()->modeButton()->toolTip(),
                           left->newFolderSheet()->createButton()->text(),
                           left->listContent()->table()->model()->headerData(0, Qt::Horizontal).toString()};
    };
    EXPECT_EQ(labels(), (QStringList{"Back", "Forward", "Enclosing Folder", "New Tab", "Close docs", "Filter",
                                     "Show Hidden Files", "New Folder", "New File", "Column View",
                                     "Icon View", "Open in Terminal", "Path", "Switch to Text Editing", "Create", "Name"}));
    // The same controls in the same order must switch to their Japanese labels.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(labels(),
              (QStringList{"戻る", "進む", "上のフォルダへ", "新規タブ", "docs を閉じる", "絞り込み",
                           "隠しファイルを表示", "新規フォルダ", "新規ファイル", "カラム表示", "アイコン表示",
                           "ターミナルで開く",
                           "パス", "テキスト編集に切替", "作成", "名前"}));
}

// The transfer overlay is created by the pane and follows the language like
// the pane's other controls.
TEST_F(PaneViewTest, LanguageSwitchRelabelsTheTransferOverlay)
{
    showWindow();
    auto* overlay = left->findChild<TransferOverlay*>();
    ASSERT_NE(overlay, nullptr);
    left->actions()->runJob(
        JobKind::compress,
        [](Job& job) {
            // Totals of one item with none done keep the row at 0 of 1. The loop holds the job
            // open until it is cancelled, so the row stays visible.
            job.setTotals(1, 0);
            while (!job.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        {}, {}, [](const std::optional<QString>&) {});
    // The job starts off the UI thread, so the overlay's row is polled for.
    ASSERT_TRUE(waitUntil([&] { return overlay->visibleRowCount() == 1; }));
    const TransferOverlay::Row& row = overlay->rows().front();
    EXPECT_EQ(row.cancel->text(), QStringLiteral("Cancel"));
    language.set(AppLanguage::japanese);
    EXPECT_EQ(overlay->accessibleName(), QStringLiteral("転送"));
    // The row label shows the job's counts, 0 of 1, in the new language.
    EXPECT_EQ(row.label->text(), QStringLiteral("転送中 0 / 1"));
    EXPECT_EQ(row.cancel->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(row.cancel->accessibleName(), QStringLiteral("キャンセル"));
    // Cancelling ends the job's loop; the wait makes sure no transfer is still running when the
    // test ends.
    left->actions()->cancelTransfer();
    ASSERT_TRUE(waitUntil([&] { return left->actions()->transfers().empty(); }));
}

TEST_F(PaneViewTest, ListKeysNavigateTheTab)
{
    showWindow();
    TempTree folder({"sub/", "sub/inner.txt"});
    leftTab()->navigate(folder.root());
    QTableView* table = left->listContent()->table();
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));

    // Selects sub so that Return opens it.
    leftTab()->setSelection({folder / "sub"});
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(leftTab()->currentDirectory(), folder / "sub");

    QTest::keyClick(table, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(leftTab()->currentDirectory(), folder.root());
    QTest::keyClick(table, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(leftTab()->currentDirectory(), folder / "sub");
    QTest::keyClick(table, Qt::Key_Backspace);
    EXPECT_EQ(leftTab()->currentDirectory(), folder.root());
}

TEST_F(PaneViewTest, ContentShowsTheSelectionOfTheTab)
{
    TempTree folder({"a.txt", "b.txt"});
    leftTab()->navigate(folder.root());
    QTableView* table = left->listContent()->table();
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 2; }));
    // Setting the tab's selection marks b.txt's row, row 1, in the table.
    leftTab()->setSelection({folder / "b.txt"});
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 1);

    // A keyboard move in the table is written back to the tab.
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(leftTab()->selection(), UrlSet{folder / "a.txt"});
}

}  // namespace corvane

namespace corvane {

// The commander keys act on the selection of whichever view shows the tab.
TEST_F(PaneViewTest, CommanderKeysActInTheListAndTheColumns)
{
    const Path docs = tree / "home/docs";
    const Path other = tree / "home/Documents";
    // The right pane shows Documents, so F5 has a target folder to copy into.
    workspace.panes()[1]->activeTab()->navigate(other);
    struct Case {
        const char* name;
        QKeyCombination key;
        std::function<bool(PaneView*)> happened;
    };
    // Each case checks its own effect on the left pane. F5 polls for the copied file, because the
    // copy finishes later.
    const std::vector<Case> cases = {
        {"F3 previews", QKeyCombination(Qt::Key_F3), [](PaneView* p) { return p->actions()->preview().has_value(); }},
        {"Shift+F6 renames", QKeyCombination(Qt::SHIFT | Qt::Key_F6),
         [](PaneView* p) { return p->actions()->renameTarget().has_value(); }},
        {"F7 asks for a new folder", QKeyCombination(Qt::Key_F7),
         [](PaneView* p) { return p->newItems()->newFolderPresented(); }},
        {"F8 asks before trashing", QKeyCombination(Qt::Key_F8),
         [](PaneView* p) { return p->actions()->pendingTrash().has_value(); }},
        {"F5 copies to the other pane", QKeyCombination(Qt::Key_F5),
         [&](PaneView*) { return waitUntil([&] { return std::filesystem::exists(other / "a.txt"); }); }},
        {"Tab activates the other pane", QKeyCombination(Qt::Key_Tab),
         [&](PaneView*) { return workspace.activePane() == workspace.panes()[1]; }},
    };
    showWindow();
    for (const ViewMode mode : {ViewMode::list, ViewMode::column}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == ViewMode::list ? " in the list" : " in the columns"));
            // Each case resets the copy, the left pane's activation, the preview, rename, pending
            // trash and new-folder state, so its check sees only its own key.
            std::filesystem::remove(other / "a.txt");
            workspace.setActivePaneID(workspace.panes()[0]->id());
            left->actions()->setPreview(std::nullopt);
            left->actions()->cancelRename();
            left->actions()->cancelPendingTrash();
            left->newItems()->setNewFolderPresented(false);
            // Back to the list before navigating, so the column view is entered fresh each time.
            leftTab()->setViewMode(ViewMode::list);
            leftTab()->navigate(docs);
            ASSERT_TRUE(waitUntil([&] { return !leftTab()->isLoading(); }));
            QWidget* target = nullptr;
            if (mode == ViewMode::list) {
                leftTab()->setSelection({docs / "a.txt"});
                target = left->listContent()->table();
            } else {
                leftTab()->setViewMode(ViewMode::column);
                ColumnBrowserModel* browser = left->columnContent()->model();
                // Waits for the first column to finish loading before selecting in it.
                ASSERT_TRUE(waitUntil([&] { return !browser->columns().empty() && !browser->columns()[0].isLoading; }));
                browser->select(docs / "a.txt", 0, ColumnBrowserModel::SelectMode::single);
                target = left->columnContent();
            }
            // A sheet the last key opened had the window's activation.
            QApplication::setActiveWindow(&window);
            target->setFocus();
            // The combination is split into its key and modifiers for QTest.
            QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
            EXPECT_TRUE(c.happened(left));
        }
    }
}

// F2 renames one item, or several together, in the list and in the columns.
TEST_F(PaneViewTest, F2OnSeveralItemsOpensTheBulkRename)
{
    const Path docs = tree / "home/docs";
    showWindow();
    for (const ViewMode mode : {ViewMode::list, ViewMode::column}) {
        // Runs with one selected item and with two.
        for (const std::vector<Path>& selected : {std::vector<Path>{docs / "a.txt"},
                                                  std::vector<Path>{docs / "deep", docs / "a.txt"}}) {
            SCOPED_TRACE(std::to_string(selected.size()) + (mode == ViewMode::list ? " in the list" : " in the columns"));
            left->actions()->cancelRename();
            left->actions()->setRenameBatch(std::nullopt);
            workspace.setActivePaneID(workspace.panes()[0]->id());
            leftTab()->setViewMode(ViewMode::list);
            leftTab()->navigate(docs);
            ASSERT_TRUE(waitUntil([&] { return !leftTab()->isLoading(); }));
            // The list's table by default; the column view replaces it in column mode.
            QWidget* target = left->listContent()->table();
            if (mode == ViewMode::list) {
                leftTab()->setSelection(UrlSet(selected.begin(), selected.end()));
            } else {
                leftTab()->setViewMode(ViewMode::column);
                ColumnBrowserModel* browser = left->columnContent()->model();
                ASSERT_TRUE(waitUntil([&] { return !browser->columns().empty() && !browser->columns()[0].isLoading; }));
                // The first item is selected alone and each further one is toggled in.
                browser->select(selected[0], 0, ColumnBrowserModel::SelectMode::single);
                for (std::size_t i = 1; i < selected.size(); ++i)
                    browser->select(selected[i], 0, ColumnBrowserModel::SelectMode::toggle);
                target = left->columnContent();
            }
            QApplication::setActiveWindow(&window);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_F2);
            if (selected.size() == 1) {
                ASSERT_TRUE(left->actions()->renameTarget().has_value());
                EXPECT_EQ(left->actions()->renameTarget()->url(), selected[0]);
            } else {
                // Two items open a batch of both instead of a single rename target.
                EXPECT_FALSE(left->actions()->renameTarget().has_value());
                ASSERT_TRUE(left->actions()->renameBatch().has_value());
                EXPECT_EQ(left->actions()->renameBatch()->items.size(), 2u);
            }
        }
    }
}

}  // namespace corvane

namespace corvane {

// Whatever reaches a pane, a click (even on a part that takes no focus) or
// the focus arriving in it, makes it the active one.
TEST_F(PaneViewTest, AClickOrTheFocusAnywhereInAPaneMakesItActive)
{
    // Stops the test if showWindow hit a fatal failure.
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const QUuid leftID = workspace.panes()[0]->id();
    const QUuid rightID = workspace.panes()[1]->id();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a click on the status bar", [&] { QTest::mouseClick(left->statusBar(), Qt::LeftButton); }},
        {"the focus into the item view", [&] { left->focusContent(); }},
    };
    for (const auto& [name, reach] : ways) {
        SCOPED_TRACE(name);
        // Each way starts with the focus in the right pane and that pane active.
        right->focusContent();
        workspace.setActivePaneID(rightID);
        ASSERT_EQ(workspace.activePaneID(), rightID);
        reach();
        // Activation may arrive through later events, so it is polled for.
        EXPECT_TRUE(waitUntil([&] { return workspace.activePaneID() == leftID; }));
    }
}

}  // namespace corvane
