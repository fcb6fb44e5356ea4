/*
 * Provides the fixture the list tests share. It holds a temporary folder tree, settings and an XDG
 * data home in a second temporary folder, a two-pane workspace, and a FileListView bound to the
 * left pane's active tab. Before each test the view is shown, activated and loaded. Helpers map
 * item names to paths under the tree root and to model rows, send clicks and key presses, and read
 * back the tab's and the table's selections as sets of names. Members are built in declaration
 * order, so each can use those above it: the settings need the store, the actions the workspace,
 * and the view the actions.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/file_list_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/commands/command_actions.h"
#include "app/views/list/file_list_view.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane::test {

// A size-by-size square in premultiplied ARGB, filled with one colour.
inline QImage solidImage(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A list view on the left pane's tab, showing a small folder tree; icons come
// from a provider that draws a red 16-px and a blue 32-px square.
class ListViewFixture : public ::testing::Test {
public:
    // The tab navigates before the view binds to it, and loaded() then waits for the model to
    // catch up with the tab's visible items. Focus goes to the table last, so key tests start
    // there.
    void SetUp() override
    {
        // Trashing then runs without first asking a question.
        settings.setConfirmBeforeTrash(false);
        view.setIconCache(&icons);
        view.setFileOpener([this](const Path& url) { opened.push_back(url); });
        tab()->navigate(tree.root());
        view.setTab(tab());
        view.resize(640, 480);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_TRUE(loaded());
        view.table()->setFocus();
    }

    // Reads the pane's active tab each time, which need not be the tab the view is bound to.
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    QTableView* table() { return view.table(); }
    FileListModel* model() { return view.listModel(); }
    Path url(const std::string& name) { return tree / name; }
    // False if the wait gives up before the tab stops loading with one model row for each visible
    // item.
    bool loaded()
    {
        return waitUntil([&] { return !tab()->isLoading() && model()->rowCount() == int(tab()->visibleItems().size()); });
    }
    int row(const std::string& name) { return model()->rowOf(url(name)); }
    UrlSet urls(std::initializer_list<const char*> names)
    {
        UrlSet set;
        for (const char* name : names)
            set.insert(url(name));
        return set;
    }
    void select(std::initializer_list<const char*> names) { tab()->setSelection(urls(names)); }
    // The rows the table's selection model shows as selected, by name.
    std::set<std::string> tableSelection()
    {
        std::set<std::string> names;
        for (const QModelIndex& index : table()->selectionModel()->selectedRows())
            names.insert(model()->itemAt(index.row())->name);
        return names;
    }
    std::set<std::string> tabSelection()
    {
        std::set<std::string> names;
        for (const Path& path : tab()->selection())
            names.insert(path.filename().native());
        return names;
    }
    // A name with no row gives an invalid index; the fatal assertion then returns from this helper
    // only.
    void click(const std::string& name, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        const QModelIndex index = model()->index(row(name), 0);
        ASSERT_TRUE(index.isValid()) << name;
        QTest::mouseClick(table()->viewport(), button, mods, table()->visualRect(index).center());
    }
    // Presses the key in the table; true when one of the list's own key
    // commands (Return, Backspace) ran.
    bool press(int key, Qt::KeyboardModifiers mods = {})
    {
        bool ran = false;
        // The connections capture the local flag by reference, so they are removed before it goes
        // out of scope.
        std::vector<QMetaObject::Connection> watches;
        for (const CommandId id : {CommandId::activateItem, CommandId::goToParentFolder})
            watches.push_back(QObject::connect(view.keyCommands()->action(id), &QAction::triggered, [&] { ran = true; }));
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key(key), mods);
        for (const QMetaObject::Connection& watch : watches)
            QObject::disconnect(watch);
        return ran;
    }

    TempTree tree{"alpha/", "alpha/inner.txt", "beta/", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"};
    TempTree home;
    // Trash locations follow XDG_DATA_HOME, so it points into the temporary home.
    ScopedEnv dataHome{"XDG_DATA_HOME", (home / "data").native()};
    QSettings store{QString::fromStdString((home / "settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    TestLanguage language{settings};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], &settings};
    // Every path gets the same two squares, one for each size.
    IconCache icons{[](const Path&) { return IconBox{{solidImage(16, Qt::red), solidImage(32, Qt::blue)}}; }};
    FileListView view{&actions};
    std::vector<Path> opened;
};

}  // namespace corvane::test
