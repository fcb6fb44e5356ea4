#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "app/models/settings/app_settings.h"
#include "app/views/sheets/conflict_prompt.h"
#include "app/views/trash/trash_view.h"
#include "core/text/text_format.h"
#include "core/trash/trash.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::readFile;
using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

// Answers the view's questions without dialogs, recording what was asked.
class AnsweringTrashView : public TrashView {
public:
    using TrashView::TrashView;
    bool confirm = false;
    std::optional<ConflictResolution> conflictAnswer;
    std::vector<std::pair<int, std::int64_t>> deleteQuestions;
    int conflictQuestions = 0;
    QStringList errors;

protected:
    void confirmDelete(int count, std::int64_t bytes, DeleteAnswered answered) override
    {
        deleteQuestions.emplace_back(count, bytes);
        answered(confirm);
    }
    void askConflict(const ConflictQuestion&, ConflictAnswered answered) override
    {
        ++conflictQuestions;
        answered(conflictAnswer ? std::optional(ConflictAnswer{*conflictAnswer, true}) : std::nullopt);
    }
    void showError(const QString& message) override { errors << message; }
};

ConflictPrompt* openConflictPrompt()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* prompt = qobject_cast<ConflictPrompt*>(widget); prompt && prompt->isVisible())
            return prompt;
    }
    return nullptr;
}

QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

class TrashViewTest : public ::testing::Test {
protected:
    void selectAll() { view.table()->selectAll(); }
    bool settled() { return waitUntil([&] { return !trash.isLoading(); }); }

    TempTree m_data;
    test::ScopedEnv m_env{"XDG_DATA_HOME", (m_data / "share").native()};
    TempTree tree{"keep/"};
    QSettings store{QString::fromStdString((m_data / "s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    test::TestLanguage language{settings};
    TrashModel trash;
    AnsweringTrashView view{&trash};
};

TEST_F(TrashViewTest, RestoreAsksOnceForTakenNamesAndDismissingRestoresNothing)
{
    Trash::moveToTrash(tree.file("keep/a.txt", "trashed a"));
    Trash::moveToTrash(tree.file("keep/b.txt", "trashed b"));
    tree.file("keep/a.txt", "current a");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));
    EXPECT_EQ(view.table()->model()->rowCount(), 2);

    selectAll();
    view.restoreSelection();  // dismissed: nothing happens
    ASSERT_TRUE(waitUntil([&] { return view.conflictQuestions == 1; }));
    EXPECT_FALSE(fs::exists(tree / "keep/b.txt"));

    view.conflictAnswer = ConflictResolution::keepBoth;
    QSignalSpy finished(&trash, &TrashModel::finished);
    view.restoreSelection();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(view.conflictQuestions, 2);
    EXPECT_EQ(readFile(tree / "keep/a.txt"), "current a");
    EXPECT_EQ(readFile(tree / "keep/a copy.txt"), "trashed a");
    EXPECT_EQ(readFile(tree / "keep/b.txt"), "trashed b");
}

TEST_F(TrashViewTest, DeletingAsksWithCountAndSizeAndFiltersNarrowTheList)
{
    Trash::moveToTrash(tree.file("keep/report.txt", "12345"));
    Trash::moveToTrash(tree.file("keep/photo.jpg", "1234567890"));
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));

    view.filterField()->setText("REP");
    EXPECT_EQ(view.table()->model()->rowCount(), 1);
    view.filterField()->clear();

    view.emptyTrash();  // not confirmed
    ASSERT_EQ(view.deleteQuestions.size(), 1u);
    EXPECT_EQ(view.deleteQuestions[0], (std::pair<int, std::int64_t>{2, 15}));
    EXPECT_EQ(trash.items().size(), 2u);

    view.confirm = true;
    view.emptyTrash();
    ASSERT_TRUE(waitUntil([&] { return trash.isEmpty() && !trash.progress(); }));
    EXPECT_FALSE(view.emptyButton()->isEnabled());
    EXPECT_TRUE(view.errors.isEmpty());
}

// A trashed folder shows before its size is known; until then nothing that
// would state a total (Delete Permanently on it, Empty Trash) can be asked.
TEST_F(TrashViewTest, DeletingWaitsUntilTheSizesOfTrashedFoldersAreKnown)
{
    ASSERT_TRUE(settled());
    std::optional<std::pair<bool, bool>> enabledWhilePending;
    QObject::connect(&trash, &TrashModel::itemsChanged, &view, [&] {
        if (trash.sizesKnown() || trash.items().empty() || enabledWhilePending)
            return;
        selectAll();
        enabledWhilePending = std::pair(view.deleteButton()->isEnabled(), view.emptyButton()->isEnabled());
        view.deleteSelection();
        view.emptyTrash();
    });
    tree.file("keep/album/a.jpg", "1234567890");
    Trash::moveToTrash(tree / "keep/album");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && trash.sizesKnown() && !trash.isLoading(); }));
    ASSERT_TRUE(enabledWhilePending.has_value()) << "the folder showed only with its size";
    EXPECT_EQ(*enabledWhilePending, std::pair(false, false));
    EXPECT_TRUE(view.deleteQuestions.empty());

    selectAll();
    EXPECT_TRUE(view.deleteButton()->isEnabled());
    EXPECT_TRUE(view.emptyButton()->isEnabled());
    view.deleteSelection();
    ASSERT_EQ(view.deleteQuestions.size(), 1u);
    EXPECT_EQ(view.deleteQuestions[0], (std::pair<int, std::int64_t>{1, 10}));
}

// The questions as the user reads them: the real dialogs, answered as they open.
TEST_F(TrashViewTest, RealQuestionsSayHowManyOrWhichItem)
{
    TrashView real{&trash};
    Trash::moveToTrash(tree.file("keep/a.txt", "12345"));
    Trash::moveToTrash(tree.file("keep/b.txt", "1234567890"));
    tree.file("keep/a.txt", "current a");
    tree.file("keep/b.txt", "current b");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));

    const auto select = [&](const QStringList& names) {
        QAbstractItemModel* rows = real.table()->model();
        real.table()->clearSelection();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (names.contains(rows->index(row, 0).data().toString()))
                real.table()->selectionModel()->select(rows->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    // Reads the next message box that opens and presses `button` in it.
    const auto answer = [](const QString& button) {
        auto text = std::make_shared<QString>();
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, text, button] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible())
                    continue;
                *text = box->text();
                for (QAbstractButton* candidate : box->buttons()) {
                    if (candidate->text() == button)
                        candidate->click();
                }
                poll->deleteLater();
                return;
            }
        });
        poll->start(10);
        return text;
    };
    struct Case {
        QStringList names;
        std::function<void()> ask;
        QString button;
        QString expected;
    };
    const Case cases[] = {
        {{"a.txt"}, [&] { real.deleteSelection(); }, "Cancel", "Permanently delete 1 item (" + formatFileSize(5) + ")?"},
        {{"a.txt", "b.txt"}, [&] { real.deleteSelection(); }, "Cancel",
         "Permanently delete 2 items (" + formatFileSize(15) + ")?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        select(c.names);
        ASSERT_EQ(real.selectedItems().size(), std::size_t(c.names.size()));
        const auto asked = answer(c.button);
        c.ask();
        ASSERT_TRUE(waitUntil([&] { return !asked->isEmpty(); }));
        EXPECT_EQ(*asked, c.expected);
        ASSERT_TRUE(waitUntil([&] { return !trash.progress(); }));
    }
    EXPECT_EQ(readFile(tree / "keep/a.txt"), "current a");
    EXPECT_EQ(trash.items().size(), 2u);
}

// Restoring onto taken names asks the copy question, read here in the real
// dialog: which item, both versions, Cancel, and "apply to all" as a choice
// while more names clash.
TEST_F(TrashViewTest, RealRestoreQuestionShowsBothVersionsOneItemAtATime)
{
    ASSERT_TRUE(settled());
    TrashView real{&trash};
    const auto trashedDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    const auto currentDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    for (const auto& [name, trashed] : {std::pair{"a.txt", "12345"}, std::pair{"b.txt", "1234567890"}}) {
        tree.file(std::string("keep/") + name, trashed);
        tree.setModified(std::string("keep/") + name, trashedDate);
        Trash::moveToTrash(tree / (std::string("keep/") + name));
        tree.file(std::string("keep/") + name, "current");
        tree.setModified(std::string("keep/") + name, currentDate);
    }
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));
    const auto openPrompt = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* prompt = qobject_cast<ConflictPrompt*>(widget); prompt && prompt->isVisible())
                return prompt;
        }
        return static_cast<ConflictPrompt*>(nullptr);
    };
    // The item a prompt asks about, by its message.
    const auto askedName = [](ConflictPrompt* prompt) {
        for (const QLabel* label : prompt->findChildren<QLabel*>()) {
            for (const char* name : {"a.txt", "b.txt"}) {
                if (label->text() == QStringLiteral("“%1” already exists in this location.").arg(name))
                    return std::string(name);
            }
        }
        return std::string();
    };

    real.table()->selectAll();
    real.restoreSelection();
    ASSERT_TRUE(waitUntil([&] { return openPrompt() != nullptr; }));
    ASSERT_TRUE(openPrompt()->cancelButton()->isVisibleTo(openPrompt()));
    openPrompt()->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return openPrompt() == nullptr; }));
    EXPECT_FALSE(trash.progress());
    EXPECT_EQ(trash.items().size(), 2u) << "cancelled: nothing is restored";

    // Unticked, "apply to all" asks again about the next name.
    real.restoreSelection();
    std::map<std::string, std::string> expected;  // name -> what it holds afterwards
    std::string replaced;
    for (const ConflictResolution answer : {ConflictResolution::replace, ConflictResolution::keepBoth}) {
        ASSERT_TRUE(waitUntil([&] { return openPrompt() != nullptr; }));
        ConflictPrompt* prompt = openPrompt();
        const std::string name = askedName(prompt);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        const QString trashedSize = formatFileSize(name == "a.txt" ? 5 : 10);
        EXPECT_EQ(prompt->details(), QStringLiteral("New: %1, modified %2\nExisting: 7 bytes, modified %3")
                                         .arg(trashedSize, formatMediumDateTime(trashedDate),
                                              formatMediumDateTime(currentDate)));
        const bool first = answer == ConflictResolution::replace;
        EXPECT_EQ(prompt->applyToAllBox()->isVisibleTo(prompt), first);
        prompt->applyToAllBox()->setChecked(false);
        if (first) {
            prompt->replaceButton()->click();
            replaced = name;
            expected[name] = name == "a.txt" ? "12345" : "1234567890";
        } else {
            prompt->keepBothButton()->click();
            expected[name] = "current";
            expected[name.substr(0, 1) + " copy.txt"] = name == "a.txt" ? "12345" : "1234567890";
        }
        ASSERT_TRUE(waitUntil([&] { return openPrompt() != prompt; }));
    }
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.progress(); }));
    for (const auto& [name, contents] : expected)
        EXPECT_EQ(readFile(tree / ("keep/" + name)), contents) << name;
    EXPECT_EQ(trash.items().front().originalPath, tree / ("keep/" + replaced)) << "what held the name went to the trash";
}

// The questions leave the window running: the call that asks returns at
// once, and the answer acts when it comes.
TEST_F(TrashViewTest, TheDeleteQuestionIsAnsweredWhenTheUserAnswers)
{
    TrashView real{&trash};
    Trash::moveToTrash(tree.file("keep/a.txt", "12345"));
    Trash::moveToTrash(tree.file("keep/b.txt", "1234567890"));
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2 && trash.sizesKnown(); }));
    for (const char* button : {"Cancel", "Delete Permanently"}) {
        SCOPED_TRACE(button);
        real.emptyTrash();
        QMessageBox* box = openMessageBox();
        ASSERT_NE(box, nullptr) << "the question is open after the call returned";
        EXPECT_EQ(trash.items().size(), 2u);
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == QLatin1String(button))
                candidate->click();
        ASSERT_TRUE(waitUntil([&] { return openMessageBox() == nullptr; }));
    }
    ASSERT_TRUE(waitUntil([&] { return trash.isEmpty() && !trash.progress(); }));
}

// Escape skips the name asked about, and the others too only when "apply to
// all" is ticked.
TEST_F(TrashViewTest, EscapeOnTheRestoreQuestionSkipsOnlyThatNameWhenNotAppliedToAll)
{
    ASSERT_TRUE(settled());
    TrashView real{&trash};
    for (const char* name : {"keep/a.txt", "keep/b.txt"}) {
        Trash::moveToTrash(tree.file(name, "trashed"));
        tree.file(name, "current");
    }
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));
    real.table()->selectAll();
    real.restoreSelection();
    ASSERT_TRUE(waitUntil([&] { return openConflictPrompt() != nullptr; }));
    ConflictPrompt* first = openConflictPrompt();
    first->applyToAllBox()->setChecked(false);
    QTest::keyClick(first, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return openConflictPrompt() != first; }));
    ConflictPrompt* second = openConflictPrompt();
    ASSERT_NE(second, nullptr) << "the other name is asked about";
    second->keepBothButton()->click();
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.progress(); }));
    EXPECT_EQ(openConflictPrompt(), nullptr);
    EXPECT_EQ(readFile(tree / "keep/a.txt"), "current");
    EXPECT_EQ(readFile(tree / "keep/b.txt"), "current");
}

}  // namespace corvane
