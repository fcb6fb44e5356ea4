/*
 * Exercises the path bar against a real temporary folder tree. Each test builds a TabModel,
 * attaches a PathBarView with setTab, then drives the field, the mode button or the crumbs. It
 * checks the tab's folder, selection, mode and history, and the bar's own text and message. A
 * typed path is resolved asynchronously, so outcomes are polled with waitUntil rather than read
 * right after the key press. The helpers in the anonymous namespace read the breadcrumb back out
 * of the widget tree, using the demi-bold weight that marks the current folder's label to tell it
 * from the chevrons.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/models/trash/trash_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/path_bar/path_bar_view.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;

namespace {

// Passes through displayPath, so expectations compare against the same form the bar puts in its
// field.
QString shown(const Path& path) { return displayPath(path); }

// Collects the text of each clickable crumb in order. The current folder is drawn as a label, not
// a button, so it never appears here.
QStringList crumbNames(const PathBarView& bar)
{
    QStringList names;
    for (QToolButton* crumb : bar.crumbButtons())
        names << crumb->text();
    return names;
}

// Counts chevrons by elimination: any visible label in the breadcrumb's content widget whose
// weight is not DemiBold counts, which leaves out the demi-bold current-folder label. Hidden
// labels are skipped so only what is drawn is counted.
int chevronCount(const PathBarView& bar)
{
    int count = 0;
    for (QLabel* label : bar.breadcrumb()->widget()->findChildren<QLabel*>())
        if (!label->isHidden() && label->font().weight() != QFont::DemiBold)
            ++count;
    return count;
}

}  // namespace

TEST(PathBarViewTest, SubmitRules)
{
    // HOME points into the tree so that "~/in home" resolves to tree/home/in home.
    TempTree tree({"home/", "home/in home/", "docs/", "docs/report.pdf", "docs/other.txt", "with space/"});
    ScopedEnv home("HOME", (tree / "home").native());
    // An empty message means the submit must succeed. A non-empty one is the reason expected after
    // the quoted typed text in the bar's message.
    struct Case {
        const char* name;
        std::string typed;
        Path folder;         // where the tab is afterwards
        UrlSet selection;    // the tab's selection afterwards
        const char* message = "";  // and what the bar says about the text, which then stays
    };
    // Every case starts at the tree root, so the cases that end at the root (the missing path and
    // the blank text) are the ones where nothing navigated. The history check at the end relies on
    // this.
    const Case cases[] = {
        {"a folder", (tree / "docs").native(), tree / "docs", {}},
        {"a file opens its folder with just that file selected", (tree / "docs/report.pdf").native(),
         tree / "docs", {tree / "docs/report.pdf"}},
        {"a quoted folder with a space", "'" + (tree / "with space").native() + "'", tree / "with space", {}},
        {"a home-relative folder", "~/in home", tree / "home/in home", {}},
        {"a missing path", (tree / "nowhere").native(), tree.root(), {}, "No such file or directory"},
        {"blank text", "   ", tree.root(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tab and bar per case keeps history, selection and messages from carrying over
        // between cases.
        TabModel tab(tree.root(), false);
        // Starting in text mode lets the last check confirm that submitting, successful or not,
        // does not switch to the breadcrumb.
        tab.setPathBarMode(PathBarMode::text);
        test::TestLanguage english;
        PathBarView bar;
        bar.setTab(&tab);
        bar.field()->setText(QString::fromStdString(c.typed));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        // For example, the missing-path case carries "No such file or directory", so failed is
        // true and the field must keep the typed text. For a folder the message is "", so the
        // field must show the folder's display form.
        const bool failed = *c.message != '\0';
        const QString after = failed ? QString::fromStdString(c.typed) : shown(c.folder);
        // The path is resolved off the UI thread; the field shows the outcome.
        ASSERT_TRUE(test::waitUntil([&] {
            // All four conditions are awaited together so the EXPECTs below read a settled state,
            // not one caught between the navigation and the field update.
            return tab.currentDirectory() == c.folder && tab.selection() == c.selection
                && bar.field()->text() == after && bar.message().isEmpty() != failed;
        }));
        EXPECT_EQ(tab.currentDirectory(), c.folder);
        EXPECT_EQ(tab.selection(), c.selection);
        EXPECT_EQ(bar.field()->text(), after) << "the field shows where the tab is, or the text to correct";
        if (failed) {
            // The message quotes the typed text in curly quotes and then gives the reason, as in
            // “<typed>”: No such file or directory.
            EXPECT_EQ(bar.message(), QString::fromStdString("“" + c.typed + "”: " + c.message));
            QTest::keyClick(bar.field(), Qt::Key_Backspace);
            EXPECT_TRUE(bar.message().isEmpty()) << "an edit clears the message";
        }
        EXPECT_EQ(tab.pathBarMode(), PathBarMode::text) << "submitting never leaves text mode";
        // canGoBack must be true exactly when the tab left the root. For the blank and missing
        // cases the folder is the root, so no history entry may exist.
        EXPECT_EQ(tab.history().canGoBack(), c.folder != tree.root()) << "a failed submit does not navigate";
    }
}

// Escape gives up what was typed: the field shows the tab's folder again, the
// breadcrumb comes back when the edit began there, and the keyboard goes back
// (editCancelled) to the items.
TEST(PathBarViewTest, EscapePutsTheShownFolderBack)
{
    TempTree tree({"sub/"});
    TabModel tab(tree.root(), false);
    PathBarView bar;
    bar.setTab(&tab);
    bar.show();
    // One spy serves both cases and is cleared after each, so the expected count of 1 belongs to
    // the current Escape.
    QSignalSpy cancelled(&bar, &PathBarView::editCancelled);
    struct Case {
        const char* name;
        PathBarMode before;
    };
    for (const Case& c : {Case{"begun in the breadcrumb", PathBarMode::breadcrumb}, Case{"begun in the field", PathBarMode::text}}) {
        SCOPED_TRACE(c.name);
        tab.setPathBarMode(c.before);
        // editPath opens the field from either mode. The mode set on the line before is what
        // Escape must restore.
        bar.editPath();
        QTest::keyClicks(bar.field(), "half typed");
        QTest::keyClick(bar.field(), Qt::Key_Escape);
        // The half-typed text is dropped and the root's display form comes back.
        EXPECT_EQ(bar.field()->text(), shown(tree.root()));
        EXPECT_EQ(tab.pathBarMode(), c.before);
        EXPECT_EQ(cancelled.count(), 1);
        cancelled.clear();
    }
    EXPECT_EQ(tab.currentDirectory(), tree.root());
}

// A submitted address ends the edit like a submitted path: a later Escape in
// the field keeps the field, though the edit began in the breadcrumb.
TEST(PathBarViewTest, ASubmittedAddressEndsTheEdit)
{
    TempTree tree({"share/Trash/files/"});
    // XDG_DATA_HOME is moved into the tree so that the trash address has a Trash/files folder to
    // open.
    ScopedEnv data("XDG_DATA_HOME", (tree / "share").native());
    for (const char* address : {"trash:///", "sftp://host/"}) {
        SCOPED_TRACE(address);
        TabModel tab(tree.root(), false);
        PathBarView bar;
        bar.setTab(&tab);
        bar.show();
        // The edit starts from a new tab's breadcrumb mode, as in the other tests, where a new
        // tab's mode button offers text editing.
        bar.editPath();
        bar.field()->setText(QString::fromLatin1(address));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        // After the submit the tab is in text mode, so the later Escape finds no breadcrumb edit
        // to go back to and the mode stays text.
        ASSERT_EQ(tab.pathBarMode(), PathBarMode::text);
        QTest::keyClick(bar.field(), Qt::Key_Escape);
        EXPECT_EQ(tab.pathBarMode(), PathBarMode::text);
    }
}

// The field offers the folders of the folder typed so far; Tab completes as
// far as they agree.
TEST(PathBarViewTest, TheFieldCompletesFolderNames)
{
    TempTree tree({"documents/", "documents/inner/", "downloads/", "deck.txt", "music/"});
    TabModel tab(tree.root(), false);
    tab.setPathBarMode(PathBarMode::text);
    PathBarView bar;
    bar.setTab(&tab);
    bar.show();
    // The window is made active and the field focused so that typed keys, Tab and the completer
    // popup behave as they would for a user.
    QApplication::setActiveWindow(&bar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    bar.field()->setFocus();
    // The tree root with a trailing slash, so typing "d" asks for the entries of the root that
    // begin with d.
    const QString root = QString::fromStdString(tree.root().native()) + u'/';
    // Cleared first because keyClicks appends to whatever the field already holds.
    bar.field()->setText(QString());
    QTest::keyClicks(bar.field(), root + "d");
    ASSERT_TRUE(test::waitUntil([&] { return bar.completer()->popup()->isVisible(); }));
    QStringList offered;
    for (int row = 0; row < bar.completer()->completionModel()->rowCount(); ++row)
        offered << bar.completer()->completionModel()->index(row, 0).data().toString();
    // deck.txt also begins with d but is a file, and music does not match, so exactly the two
    // folders are offered, each ending in a slash.
    EXPECT_EQ(offered, (QStringList{root + "documents/", root + "downloads/"})) << "folders only";
    // Hidden so the keys that follow go to the field, not to the popup.
    bar.completer()->popup()->hide();

    QTest::keyClick(bar.field(), Qt::Key_O);
    // With "do" typed, Tab extends only to the common prefix. documents and downloads differ at
    // the third letter, so the text stays root + "do".
    QTest::keyClick(bar.field(), Qt::Key_Tab);
    EXPECT_EQ(bar.field()->text(), root + "do") << "documents and downloads share no more";
    // With "doc" only documents is left, so the next Tab completes to the whole folder with its
    // slash.
    QTest::keyClick(bar.field(), Qt::Key_C);
    bar.completer()->popup()->hide();
    QTest::keyClick(bar.field(), Qt::Key_Tab);
    EXPECT_EQ(bar.field()->text(), root + "documents/");
    EXPECT_TRUE(bar.field()->hasFocus()) << "Tab completed instead of moving on";
    // Completing to a folder path makes the completer list that folder's children, and inner is
    // its only one.
    ASSERT_TRUE(test::waitUntil([&] {
        return bar.completer()->popup()->isVisible() && bar.completer()->completionCount() == 1
            && bar.completer()->currentCompletion() == root + "documents/inner/";
    })) << "the chosen folder's own folders come next";
    // With the popup open, keys reach the popup first; Tab still completes.
    QTest::keyClick(bar.completer()->popup(), Qt::Key_Tab);
    EXPECT_EQ(bar.field()->text(), root + "documents/inner/");
    EXPECT_TRUE(bar.field()->hasFocus()) << "Tab completed instead of moving on";
}

TEST(PathBarViewTest, SubmittingAFileInTheShownFolderSelectsIt)
{
    TempTree tree({"a.txt", "b.txt"});
    TabModel tab(tree.root(), false);
    // A different file is selected first, so the wait below can only succeed if the submit
    // replaced the selection.
    tab.setSelection({tree / "a.txt"});
    PathBarView bar;
    bar.setTab(&tab);
    bar.field()->setText(shown(tree / "b.txt"));
    // submit() is called directly, without a key press, and its result is still awaited.
    bar.submit();
    ASSERT_TRUE(test::waitUntil([&] { return tab.selection() == UrlSet{tree / "b.txt"}; }));
    // The folder is unchanged, and the field shows the folder again rather than the submitted file
    // path.
    EXPECT_EQ(bar.field()->text(), shown(tree.root()));
}

TEST(PathBarViewTest, FieldTextFollowsTheFolderAndTheMode)
{
    TempTree tree({"sub/"});
    TabModel tab(tree.root(), false);
    test::TestLanguage english;
    PathBarView bar;
    bar.setTab(&tab);
    // The tooltip names the mode the button switches to, so a new tab in breadcrumb mode offers
    // text editing.
    EXPECT_EQ(bar.modeButton()->toolTip(), "Switch to Text Editing");

    bar.modeButton()->click();
    EXPECT_EQ(tab.pathBarMode(), PathBarMode::text);
    EXPECT_EQ(bar.field()->text(), shown(tree.root()));
    EXPECT_EQ(bar.modeButton()->toolTip(), "Switch to Breadcrumb View");

    // Unsubmitted edits go when the tab navigates by other means...
    bar.field()->setText("half typed");
    tab.navigate(tree / "sub");
    EXPECT_EQ(bar.field()->text(), shown(tree / "sub"));

    // ...and on every switch into text mode.
    bar.field()->setText("half typed");
    bar.modeButton()->click();
    EXPECT_EQ(tab.pathBarMode(), PathBarMode::breadcrumb);
    bar.modeButton()->click();
    EXPECT_EQ(bar.field()->text(), shown(tree / "sub"));

    // Each tab keeps its own mode.
    TabModel other(tree.root(), false);
    bar.setTab(&other);
    EXPECT_EQ(bar.modeButton()->toolTip(), "Switch to Text Editing");
    bar.setTab(&tab);
    EXPECT_EQ(bar.modeButton()->toolTip(), "Switch to Breadcrumb View");
}

TEST(PathBarViewTest, BreadcrumbCrumbsNavigate)
{
    TempTree tree({"a/", "a/b/"});
    TabModel tab(tree / "a/b", false);
    PathBarView bar;
    bar.setTab(&tab);

    // Expected crumbs are "/", then each component of the tree root, then "a". A root of /tmp/t,
    // for example, gives "/", "tmp", "t", "a", while b, the current folder, is a label.
    QStringList expected{"/"};
    for (const auto& part : tree.root().relative_path())
        expected << QString::fromStdString(part.native());
    expected << "a";
    EXPECT_EQ(crumbNames(bar), expected) << "every folder but the current one is a button";
    // One chevron follows each button, including the one before the current folder, so the two
    // counts match.
    EXPECT_EQ(chevronCount(bar), expected.size());

    bar.crumbButtons().back()->click();
    EXPECT_EQ(tab.currentDirectory(), tree / "a");
    // The first crumb is "/", so clicking it goes to the filesystem root.
    bar.crumbButtons().front()->click();
    EXPECT_EQ(tab.currentDirectory(), Path("/"));

    // At the root: one crumb "/", not clickable, and no chevron.
    QCoreApplication::processEvents();
    // At the root "/" is itself the current folder, so no button and no chevron remain.
    EXPECT_TRUE(bar.crumbButtons().isEmpty());
    EXPECT_EQ(chevronCount(bar), 0);
}

TEST(PathBarViewTest, BreadcrumbKeepsTheCurrentFolderInView)
{
    TempTree tree;
    std::string deep = "a-rather-long-folder-name/another-long-folder-name/and-one-more-level/leaf-folder";
    tree.folder(deep);
    TabModel tab(tree.root(), false);
    PathBarView bar;
    // At 220 pixels wide the deep path cannot fit, so the breadcrumb has to scroll.
    bar.resize(220, 40);
    bar.setTab(&tab);
    bar.show();
    tab.navigate(tree / deep);
    QScrollBar* scroll = bar.breadcrumb()->horizontalScrollBar();
    // Waits until the layout has made the content wider than the viewport before checking where
    // the scroll stands.
    ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > 0; }));
    // Scrolled fully to the right, the end where the current folder is drawn.
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // Going back up changes the content width; the scroll must still settle at its maximum.
    tab.navigate(tree / "a-rather-long-folder-name");
    ASSERT_TRUE(test::waitUntil([&] { return scroll->value() == scroll->maximum(); }));
}

TEST(PathBarViewTest, LanguageSwitchRelabels)
{
    TempTree tree;
    TabModel tab(tree.root(), false);
    test::TestLanguage language;
    PathBarView bar;
    bar.setTab(&tab);
    // The placeholder, the mode button, the bar itself and the completer popup are all relabelled
    // by the switch, with no new bar built.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(bar.field()->placeholderText(), "パス");
    EXPECT_EQ(bar.modeButton()->accessibleName(), "テキスト編集に切替");
    EXPECT_EQ(bar.accessibleName(), "パスバー");
    EXPECT_EQ(bar.completer()->popup()->accessibleName(), "一致するフォルダ");
    // Switching back restores the English name, so relabelling works in both directions.
    language.set(AppLanguage::english);
    EXPECT_EQ(bar.modeButton()->accessibleName(), "Switch to Text Editing");
}

// The trash place reads as the trash, by name and address, in both modes and
// languages; its address typed into the field leads there.
TEST(PathBarViewTest, TheTrashShowsItsOwnNameNotItsStorage)
{
    TempTree tree({"share/Trash/files/", "docs/"});
    ScopedEnv data("XDG_DATA_HOME", (tree / "share").native());
    // The trash place is derived from XDG_DATA_HOME, which here is share/Trash/files inside the
    // tree.
    ASSERT_EQ(TrashModel::placeLocation(), tree / "share/Trash/files");
    TabModel tab(TrashModel::placeLocation(), false);
    test::TestLanguage language;
    PathBarView bar;
    bar.setTab(&tab);
    // Returns the accessible name of the visible demi-bold label, which is the current crumb.
    const auto current = [&] {
        for (QLabel* label : bar.breadcrumb()->widget()->findChildren<QLabel*>())
            if (!label->isHidden() && label->font().weight() == QFont::DemiBold)
                return label->accessibleName();
        return QStringLiteral("no current crumb");
    };
    // The trash shows as a single current crumb with no buttons or chevrons, not the folders
    // leading to its storage.
    EXPECT_TRUE(bar.crumbButtons().isEmpty());
    EXPECT_EQ(chevronCount(bar), 0);
    EXPECT_EQ(current(), "Trash");
    EXPECT_EQ(bar.field()->text(), "trash:///");
    language.set(AppLanguage::japanese);
    // Events are processed before the relabelled crumb is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), QStringLiteral("ゴミ箱"));
    language.set(AppLanguage::english);

    tab.navigate(tree / "docs");
    EXPECT_EQ(bar.field()->text(), shown(tree / "docs"));
    for (const char* typed : {"trash:///", " trash: "}) {
        SCOPED_TRACE(typed);
        // Each pass starts from docs, so arriving at the trash is the submit's doing.
        tab.navigate(tree / "docs");
        bar.editPath();
        bar.field()->setText(QString::fromLatin1(typed));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        EXPECT_EQ(tab.currentDirectory(), TrashModel::placeLocation());
        EXPECT_EQ(bar.field()->text(), "trash:///");
    }
}

// The chosen font reaches the crumbs and the field, and the bar grows with
// it so that no crumb is cut at a large size, nor kept tall at a small one.
TEST(PathBarViewTest, TheBarFitsTheChosenFont)
{
    TempTree tree({"folder/"});
    TabModel tab(tree / "folder", false);
    PathBarView bar;
    bar.resize(600, 80);
    bar.setTab(&tab);
    bar.show();
    // The large size comes first, so the second pass checks that the bar shrinks back rather than
    // keeping the 20-point height.
    for (const double size : {20.0, 9.0}) {
        SCOPED_TRACE(size);
        QFont font;
        font.setPointSizeF(size);
        bar.setUiFont(font);
        ASSERT_FALSE(bar.crumbButtons().isEmpty());
        QToolButton* crumb = bar.crumbButtons().front();
        EXPECT_EQ(crumb->font().pointSizeF(), size);
        // The viewport must be exactly as tall as the taller of a crumb and the field at this
        // font. Shorter would cut a crumb, and taller would waste space.
        const int needed = std::max(crumb->sizeHint().height(), bar.field()->sizeHint().height());
        EXPECT_TRUE(test::waitUntil([&] { return bar.breadcrumb()->viewport()->height() == needed; }))
            << bar.breadcrumb()->viewport()->height() << " for " << needed;
    }
}

}  // namespace corvane
