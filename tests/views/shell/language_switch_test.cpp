// After a language switch no widget of the window, nor of any sheet, dialog,
// menu or overlay it has open, shows a text of the other language.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QUuid>

#include "app/models/actions/pane_actions.h"
#include "app/models/questions/question_board.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/list/file_list_view.h"
#include "app/views/pane/pane_view.h"
#include "app/views/settings/settings_window.h"
#include "app/views/shell/main_window.h"
#include "app/views/sidebar/sidebar_view.h"
#include "app/views/transfers/transfer_overlay.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

// Tells which side of the string table a shown text comes from: a text of
// one language, or a pattern of one language filled in. Texts the two
// languages share ("OK") belong to neither.
class TableSides {
public:
    // Only keys whose two texts differ are added; a key with the same text in both languages is
    // left out of both sides.
    TableSides()
    {
        for (int k = 0; k < l10nKeyCount; ++k) {
            const auto key = static_cast<L10nKey>(k);
            const QString& english = Localization::english().text(key);
            const QString& japanese = Localization::japanese().text(key);
            if (english != japanese) {
                add(m_english, english);
                add(m_japanese, japanese);
            }
        }
    }

    // Whether `text` is of `language` and not also of the other one.
    bool onlyOf(AppLanguage language, const QString& text) const
    {
        // A text matching both sides, say through a broad pattern on each, counts as neither
        // language's.
        const bool english = matches(m_english, text);
        const bool japanese = matches(m_japanese, text);
        return language == AppLanguage::english ? english && !japanese : japanese && !english;
    }

private:
    struct Side {
        QSet<QString> texts;
        std::vector<QRegularExpression> patterns;
    };

    // A text with no %N placeholder is kept for exact lookup; otherwise it becomes an anchored
    // pattern. For example "Move %1 items" splits into "Move " and " items", each escaped, joined
    // by ".+", so it matches "Move 3 items" but not "Move items".
    static void add(Side& side, const QString& text)
    {
        static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
        if (!text.contains(placeholder)) {
            side.texts.insert(text);
            return;
        }
        QStringList literals = text.split(placeholder);
        for (QString& literal : literals)
            literal = QRegularExpression::escape(literal);
        side.patterns.emplace_back(QRegularExpression::anchoredPattern(literals.join(QStringLiteral(".+"))));
    }

    // Exact texts are tried first with a set lookup, and the patterns are then tried one by one.
    static bool matches(const Side& side, const QString& text)
    {
        if (side.texts.contains(text))
            return true;
        for (const QRegularExpression& pattern : side.patterns)
            if (pattern.match(text).hasMatch())
                return true;
        return false;
    }

    Side m_english;
    Side m_japanese;
};

// One shown text together with a readable path to its widget, used in failure messages.
struct Shown {
    QString where;
    QString text;
};

// A submenu's title is collected as well, so menus reached only through an action are covered.
void addAction(std::vector<Shown>& out, const QString& where, const QAction* action)
{
    out.push_back({where + " action text", action->text()});
    out.push_back({where + " action tooltip", action->toolTip()});
    if (const QMenu* menu = action->menu())
        out.push_back({where + " submenu title", menu->title()});
}

// Rows are capped at 200 to bound the walk over large models; every column of each visited row
// contributes both its display text and its tooltip.
void addItemTexts(std::vector<Shown>& out, const QString& where, const QAbstractItemModel* model)
{
    for (int column = 0; column < model->columnCount(); ++column)
        out.push_back({where + " header", model->headerData(column, Qt::Horizontal).toString()});
    for (int row = 0; row < std::min(model->rowCount(), 200); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            out.push_back({where + " cell", index.data(Qt::DisplayRole).toString()});
            out.push_back({where + " cell tooltip", index.data(Qt::ToolTipRole).toString()});
        }
    }
}

// Every text a widget shows or tells assistive tools.
void addWidget(std::vector<Shown>& out, QWidget* widget)
{
    // Builds a path such as "MainWindow > QLabel > named \"…\":" by walking parents up to the top,
    // so a failure names where the text was found.
    QString where;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        where.prepend(QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" > "));
    where += QStringLiteral("named \"") + widget->accessibleName() + QStringLiteral("\":");
    out.push_back({where + " window title", widget->windowTitle()});
    out.push_back({where + " accessible name", widget->accessibleName()});
    out.push_back({where + " accessible description", widget->accessibleDescription()});
    out.push_back({where + " tooltip", widget->toolTip()});
    if (auto* label = qobject_cast<QLabel*>(widget))
        out.push_back({where + " text", label->text()});
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        out.push_back({where + " text", button->text()});
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        out.push_back({where + " placeholder", field->placeholderText()});
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        out.push_back({where + " prefix", spin->prefix()});
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i)
            out.push_back({where + " item", combo->itemText(i)});
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        out.push_back({where + " text", bar->text()});
    if (auto* menu = qobject_cast<QMenu*>(widget))
        out.push_back({where + " title", menu->title()});
    for (const QAction* action : widget->actions())
        addAction(out, where, action);
    // Item views contribute their model's headers and cells as well as their widget texts.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
        addItemTexts(out, where, view->model());
}

// Deferred deletes are flushed first so that widgets already scheduled for deletion are not
// walked.
std::vector<Shown> shownTexts(const QList<QWidget*>& windows)
{
    // Widgets on their way out (a path bar's old crumbs) show nothing more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<Shown> out;
    for (QWidget* window : windows) {
        addWidget(out, window);
        for (QWidget* widget : window->findChildren<QWidget*>())
            addWidget(out, widget);
    }
    return out;
}

// The window with everything it can have open at once: in the left pane
// every sheet and dialog, the new item sheets, the palette, a filter and a
// context menu; in the right pane a column view and a running transfer; a
// bookmark and its menu in the sidebar; and the Settings window. Hidden
// widgets count too: the trash place's page, the list behind the columns.
class LanguageSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Waits for both tabs to finish loading and for the left tab to list the three entries of
        // "home".
        left()->tabs().front()->navigate(tree / "home");
        right()->tabs().front()->navigate(tree / "dest");
        ASSERT_TRUE(waitUntil([&] {
            return !left()->activeTab()->isLoading() && !right()->activeTab()->isLoading() &&
                   left()->activeTab()->items().size() == 3;
        }));
        favorites.add(tree / "home");
        window.resize(1200, 700);
        window.show();

        // Every sheet, dialog and question of the left pane is opened at once on the alpha and
        // beta files.
        PaneActions* actions = window.leftPane()->actions();
        const FileItemList items = actions->fileItems({tree / "home/alpha.txt", tree / "home/beta.txt"});
        actions->setErrorMessage(QStringLiteral("“alpha.txt” couldn't be moved."));
        actions->startRename(items.front());
        actions->setPendingTrash(items);
        actions->startBulkRename(items);
        actions->setInfoTarget(InfoTarget{QUuid::createUuid(), tree / "home/alpha.txt"});
        actions->setPreview(PreviewItem{QUuid::createUuid(), tree / "home/alpha.txt"});
        Question conflict;
        conflict.kind = QuestionKind::conflict;
        workspace.questions()->ask(conflict, actions, {});
        actions->requestNewFolder();
        actions->requestNewFile();
        left()->activeTab()->setFilterActive(true);
        left()->activeTab()->setSelection({tree / "home/alpha.txt"});
        window.leftPane()->openPalette();
        window.sidebar()->bookmarkMenu(0);

        right()->activeTab()->setViewMode(ViewMode::column);
        overlay = window.rightPane()->findChild<TransferOverlay*>();
        ASSERT_NE(overlay, nullptr);
        // The job captures its own copy of the shared stop flag, so the flag outlives the fixture
        // if the job is still running; the job runs until it is cancelled or TearDown sets the
        // flag.
        window.rightPane()->actions()->runJob(
            JobKind::compress,
            [stop = stop](Job& job) {
                job.setTotals(1, 0);
                while (!job.isCancelled() && !stop->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            {tree / "home/alpha.txt"}, tree / "home", [](const std::optional<QString>&) {});
        // The overlay must show the running job before the transfers view and Settings are opened.
        ASSERT_TRUE(waitUntil([&] { return overlay->visibleRowCount() == 1; }));
        window.showTransfers();
        window.openSettings();
        // Last: a popup closes when another window comes up.
        emit window.leftPane()->listContent()->contextMenuRequested(window.mapToGlobal(QPoint(300, 300)));
    }

    void TearDown() override
    {
        // Stops the compress job and waits until the pane lists no transfers, so none is still
        // running when the fixture is destroyed.
        stop->store(true);
        waitUntil([&] { return window.rightPane()->actions()->transfers().empty(); });
    }

    PaneModel* left() { return workspace.panes()[0]; }
    PaneModel* right() { return workspace.panes()[1]; }
    // The Settings window is a separate top-level window, so it is walked next to the main window.
    QList<QWidget*> windows() { return {&window, window.settingsWindow()}; }

    TempTree tree{"home/", "home/alpha.txt", "home/beta.txt", "home/gamma/", "dest/", "dest/alpha.txt", "settings/"};
    test::ScopedEnv home{"HOME", (tree / "home").native()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (tree / "data").native()};
    QSettings store{QString::fromStdString((tree / "settings/s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    test::TestLanguage language{settings, AppLanguage::english};
    WorkspaceModel workspace{false};
    FavoritesStore favorites{store};
    MainWindow window{&workspace, &settings, &favorites};
    TransferOverlay* overlay = nullptr;
    // Held in a shared_ptr so the job's lambda can keep its own reference.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

TEST_F(LanguageSwitchTest, NoTextOfTheOtherLanguageIsLeftAfterASwitch)
{
    const TableSides sides;
    // Texts the walk must meet, so that it is known to reach the sheets,
    // menus and windows it is meant to look into.
    const L10nKey landmarks[] = {
        L10nKey::errorTitle,   L10nKey::renameTitle,          L10nKey::moveToTrash,     L10nKey::bulkRename,
        L10nKey::getInfo,      L10nKey::preview,              L10nKey::duplicateTitle,  L10nKey::newFolderTitle,
        L10nKey::newFileTitle, L10nKey::fuzzyFinderPlaceholder, L10nKey::closeFilter,   L10nKey::compress,
        L10nKey::removeBookmark, L10nKey::columnBrowserName,  L10nKey::transfersTitle,  L10nKey::settingsTitle,
        L10nKey::menuEdit,     L10nKey::trashFilterPlaceholder, L10nKey::sidebarFavorites, L10nKey::columnName,
    };
    struct Step {
        AppLanguage to;
        AppLanguage from;
        const char* name;
    };
    // Switching both ways checks each language for leftovers of the other.
    const Step steps[] = {{AppLanguage::japanese, AppLanguage::english, "English to Japanese"},
                          {AppLanguage::english, AppLanguage::japanese, "Japanese to English"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        language.set(step.to);
        const std::vector<Shown> shown = shownTexts(windows());
        QSet<QString> texts;
        // Every shown text is also kept for the landmark check that follows the scan.
        for (const Shown& s : shown) {
            texts.insert(s.text);
            EXPECT_FALSE(sides.onlyOf(step.from, s.text)) << s.where.toStdString() << " \"" << s.text.toStdString()
                                                         << "\"";
        }
        const Localization& table =
            step.to == AppLanguage::japanese ? Localization::japanese() : Localization::english();
        // A landmark missing in the new language means the walk never reached that sheet, menu or
        // window, so an empty scan cannot pass.
        for (const L10nKey key : landmarks)
            EXPECT_TRUE(texts.contains(table.text(key))) << "not met: " << Localization::keyName(key);
    }
}

}  // namespace corvane
