#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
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

QString shown(const Path& path) { return displayPath(path); }

QStringList crumbNames(const PathBarView& bar)
{
    QStringList names;
    for (QToolButton* crumb : bar.crumbButtons())
        names << crumb->text();
    return names;
}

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
    TempTree tree({"home/", "home/in home/", "docs/", "docs/report.pdf", "docs/other.txt", "with space/"});
    ScopedEnv home("HOME", (tree / "home").native());
    struct Case {
        const char* name;
        std::string typed;
        Path folder;         // where the tab is afterwards
        UrlSet selection;    // the tab's selection afterwards
    };
    const Case cases[] = {
        {"a folder", (tree / "docs").native(), tree / "docs", {}},
        {"a file opens its folder with just that file selected", (tree / "docs/report.pdf").native(),
         tree / "docs", {tree / "docs/report.pdf"}},
        {"a quoted folder with a space", "'" + (tree / "with space").native() + "'", tree / "with space", {}},
        {"a home-relative folder", "~/in home", tree / "home/in home", {}},
        {"a missing path", (tree / "nowhere").native(), tree.root(), {}},
        {"blank text", "   ", tree.root(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabModel tab(tree.root(), false);
        tab.setPathBarMode(PathBarMode::text);
        PathBarView bar;
        bar.setTab(&tab);
        bar.field()->setText(QString::fromStdString(c.typed));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        // The path is resolved off the UI thread; the field shows the outcome.
        ASSERT_TRUE(test::waitUntil([&] {
            return tab.currentDirectory() == c.folder && tab.selection() == c.selection
                && bar.field()->text() == shown(c.folder);
        }));
        EXPECT_EQ(tab.currentDirectory(), c.folder);
        EXPECT_EQ(tab.selection(), c.selection);
        EXPECT_EQ(bar.field()->text(), shown(c.folder)) << "the field shows where the tab is";
        EXPECT_EQ(tab.pathBarMode(), PathBarMode::text) << "submitting never leaves text mode";
        EXPECT_EQ(tab.history().canGoBack(), c.folder != tree.root()) << "a failed submit does not navigate";
    }
}

TEST(PathBarViewTest, SubmittingAFileInTheShownFolderSelectsIt)
{
    TempTree tree({"a.txt", "b.txt"});
    TabModel tab(tree.root(), false);
    tab.setSelection({tree / "a.txt"});
    PathBarView bar;
    bar.setTab(&tab);
    bar.field()->setText(shown(tree / "b.txt"));
    bar.submit();
    ASSERT_TRUE(test::waitUntil([&] { return tab.selection() == UrlSet{tree / "b.txt"}; }));
    EXPECT_EQ(bar.field()->text(), shown(tree.root()));
}

TEST(PathBarViewTest, FieldTextFollowsTheFolderAndTheMode)
{
    TempTree tree({"sub/"});
    TabModel tab(tree.root(), false);
    test::TestLanguage english;
    PathBarView bar;
    bar.setTab(&tab);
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

    QStringList expected{"/"};
    for (const auto& part : tree.root().relative_path())
        expected << QString::fromStdString(part.native());
    expected << "a";
    EXPECT_EQ(crumbNames(bar), expected) << "every folder but the current one is a button";
    EXPECT_EQ(chevronCount(bar), expected.size());

    bar.crumbButtons().back()->click();
    EXPECT_EQ(tab.currentDirectory(), tree / "a");
    bar.crumbButtons().front()->click();
    EXPECT_EQ(tab.currentDirectory(), Path("/"));

    // At the root: one crumb "/", not clickable, and no chevron.
    QCoreApplication::processEvents();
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
    bar.resize(220, 40);
    bar.setTab(&tab);
    bar.show();
    tab.navigate(tree / deep);
    QScrollBar* scroll = bar.breadcrumb()->horizontalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > 0; }));
    EXPECT_EQ(scroll->value(), scroll->maximum());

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
    language.set(AppLanguage::japanese);
    EXPECT_EQ(bar.field()->placeholderText(), "パス");
    EXPECT_EQ(bar.modeButton()->accessibleName(), "テキスト編集に切替");
    EXPECT_EQ(bar.accessibleName(), "パスバー");
    language.set(AppLanguage::english);
    EXPECT_EQ(bar.modeButton()->accessibleName(), "Switch to Text Editing");
}

// The trash place reads as the trash, by name and address, in both modes and
// languages; its address typed into the field leads there.
TEST(PathBarViewTest, TheTrashShowsItsOwnNameNotItsStorage)
{
    TempTree tree({"share/Trash/files/", "docs/"});
    ScopedEnv data("XDG_DATA_HOME", (tree / "share").native());
    ASSERT_EQ(TrashModel::placeLocation(), tree / "share/Trash/files");
    TabModel tab(TrashModel::placeLocation(), false);
    test::TestLanguage language;
    PathBarView bar;
    bar.setTab(&tab);
    const auto current = [&] {
        for (QLabel* label : bar.breadcrumb()->widget()->findChildren<QLabel*>())
            if (!label->isHidden() && label->font().weight() == QFont::DemiBold)
                return label->accessibleName();
        return QStringLiteral("no current crumb");
    };
    EXPECT_TRUE(bar.crumbButtons().isEmpty());
    EXPECT_EQ(chevronCount(bar), 0);
    EXPECT_EQ(current(), "Trash");
    EXPECT_EQ(bar.field()->text(), "trash:///");
    language.set(AppLanguage::japanese);
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), QStringLiteral("ゴミ箱"));
    language.set(AppLanguage::english);

    tab.navigate(tree / "docs");
    EXPECT_EQ(bar.field()->text(), shown(tree / "docs"));
    for (const char* typed : {"trash:///", " trash: "}) {
        SCOPED_TRACE(typed);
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
    for (const double size : {20.0, 9.0}) {
        SCOPED_TRACE(size);
        QFont font;
        font.setPointSizeF(size);
        bar.setUiFont(font);
        ASSERT_FALSE(bar.crumbButtons().isEmpty());
        QToolButton* crumb = bar.crumbButtons().front();
        EXPECT_EQ(crumb->font().pointSizeF(), size);
        const int needed = std::max(crumb->sizeHint().height(), bar.field()->sizeHint().height());
        EXPECT_TRUE(test::waitUntil([&] { return bar.breadcrumb()->viewport()->height() == needed; }))
            << bar.breadcrumb()->viewport()->height() << " for " << needed;
    }
}

}  // namespace corvane
