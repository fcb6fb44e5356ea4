/*
 * Checks that the trash view and its TrashModel list trashed files, restore them, delete them and
 * ask the right questions, with XDG_DATA_HOME pointed into a temporary folder. The model asks
 * through a QuestionBoard. In TrashViewTest an Answerer gives each question a preset reply on the
 * next event-loop turn and records what was asked. TrashSheetsTest cuts that link so a
 * QuestionPresenter opens the real dialogs; the tests find these among the top-level widgets and
 * press their buttons. Tests trash files with Trash::moveToTrash and wait for the model to list
 * them before acting. They then wait for the model's progress to clear, which marks the end of the
 * job.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "app/models/settings/app_settings.h"
#include "app/models/questions/question_board.h"
#include "app/views/sheets/common/confirmation_sheet.h"
#include "app/views/sheets/transfers/conflict_prompt.h"
#include "app/views/sheets/question_presenter.h"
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

// Answers the trash's questions without dialogs, recording what was asked.
struct Answerer {
    // The connection's context is the board, so it ends with the board. Replying on a zero-delay
    // timer lets the asking call return first, as it does when a sheet is open.
    explicit Answerer(QuestionBoard& board) : board(board)
    {
        QObject::connect(&board, &QuestionBoard::asked, &board, [this](const Question& question) {
            // Answered on the next turn, as a sheet would be.
            QTimer::singleShot(0, &this->board, [this, question] { answer(question); });
        });
    }
    // Every question gets a reply, including kinds not handled here, so none stays pending. A
    // confirmation is recorded and gets the confirm flag. A conflict is counted and gets
    // conflictAnswer only when one is set; otherwise the reply carries no resolution, which stops
    // the restore (see the first restore test). An alert is kept in errors.
    void answer(const Question& question)
    {
        QuestionAnswer given;
        switch (question.kind) {
        case QuestionKind::confirmation:
            deleteQuestions << question.message;
            given.accepted = confirm;
            break;
        case QuestionKind::conflict:
            ++conflictQuestions;
            if (conflictAnswer)
                given.conflict = ConflictAnswer{*conflictAnswer, true};
            break;
        case QuestionKind::alert:
            errors << question.message;
            break;
        default:
            break;
        }
        board.answer(question.id, given);
    }

    QuestionBoard& board;
    bool confirm = false;
    // Left empty, a conflict reply carries no resolution.
    std::optional<ConflictResolution> conflictAnswer;
    QStringList deleteQuestions;
    int conflictQuestions = 0;
    QStringList errors;
};

// The expected text of the delete confirmation, singular only for 1 item. For example
// deleteQuestion(2, 15) gives "Permanently delete 2 items (…)?" with 15 passed through
// formatFileSize.
QString deleteQuestion(int count, std::int64_t bytes)
{
    return count == 1 ? QStringLiteral("Permanently delete 1 item (%1)?").arg(formatFileSize(bytes))
                      : QStringLiteral("Permanently delete %1 items (%2)?").arg(count).arg(formatFileSize(bytes));
}

// Returns the first visible conflict prompt, or nullptr when none is open; hidden prompts left
// over from earlier questions are skipped.
ConflictPrompt* openConflictPrompt()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* prompt = qobject_cast<ConflictPrompt*>(widget); prompt && prompt->isVisible())
            return prompt;
    }
    return nullptr;
}

// Returns the first visible confirmation sheet, or nullptr when none is open.
ConfirmationSheet* openConfirmation()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<ConfirmationSheet*>(widget); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

}  // namespace

// Members are built in the order written. The temporary data folder and the XDG_DATA_HOME override
// exist before the model that is given the board, and the Answerer is connected before TrashView
// is built.
class TrashViewTest : public ::testing::Test {
protected:
    void selectAll() { place.table()->selectAll(); }
    // False if the model is still loading when waitUntil gives up, so callers assert on it.
    bool settled() { return waitUntil([&] { return !trash.isLoading(); }); }

    TempTree m_data;
    // Points XDG_DATA_HOME into the temporary tree for the fixture's lifetime.
    test::ScopedEnv m_env{"XDG_DATA_HOME", (m_data / "share").native()};
    TempTree tree{"keep/"};
    QSettings store{QString::fromStdString((m_data / "s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    test::TestLanguage language{settings};
    QuestionBoard questions;
    TrashModel trash{nullptr, nullptr, &questions};
    Answerer view{questions};  // answers in place of the sheets
    TrashView place{&trash};
};

// The real sheets, over the same questions.
class TrashSheetsTest : public TrashViewTest {
protected:
    // Removes every asked connection whose context is the board itself, which includes the
    // Answerer's, so only the presenter's sheets answer. The presenter is a member and is already
    // built when this body runs.
    TrashSheetsTest() { QObject::disconnect(&questions, &QuestionBoard::asked, &questions, nullptr); }
    QWidget window;
    // The sheets open over this window; the delete test expects them to be window-modal.
    QuestionPresenter presenter{&questions, &window};
};

TEST_F(TrashViewTest, RestoreAsksOnceForTakenNamesAndDismissingRestoresNothing)
{
    // Both files are trashed, then a new a.txt takes the old name, so restoring a.txt clashes and
    // b.txt does not.
    Trash::moveToTrash(tree.file("keep/a.txt", "trashed a"));
    Trash::moveToTrash(tree.file("keep/b.txt", "trashed b"));
    tree.file("keep/a.txt", "current a");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));
    EXPECT_EQ(place.table()->model()->rowCount(), 2);

    // The taken name is a question of the restore's own job, asked while it runs.
    std::vector<bool> askedWhileRunning;
    // Records, for each question, whether the model reports progress at that moment; true shows
    // the question comes from inside the running restore.
    QObject::connect(&questions, &QuestionBoard::asked, &trash,
                     [&] { askedWhileRunning.push_back(trash.progress().has_value()); });
    selectAll();
    // The conflict reply has no resolution, so the restore stops and b.txt, which had no clash, is
    // not restored either.
    place.restoreSelection();  // dismissed: nothing happens
    ASSERT_TRUE(waitUntil([&] { return view.conflictQuestions == 1 && !trash.progress(); }));
    EXPECT_EQ(askedWhileRunning, std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(tree / "keep/b.txt"));

    // Keep Both leaves the current a.txt alone and restores the trashed one as "a copy.txt". Only
    // a.txt clashes, so the second restore adds one question, giving 2 in all.
    view.conflictAnswer = ConflictResolution::keepBoth;
    QSignalSpy finished(&trash, &TrashModel::finished);
    place.restoreSelection();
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

    // "REP" matches report.txt though the name is lower case, so the filter ignores case.
    place.filterField()->setText("REP");
    EXPECT_EQ(place.table()->model()->rowCount(), 1);
    place.filterField()->clear();

    // confirm is still false, so the question is refused and both items stay. The message counts 2
    // items of 5 + 10 = 15 bytes.
    place.emptyTrash();  // not confirmed
    ASSERT_TRUE(waitUntil([&] { return view.deleteQuestions.size() == 1 && questions.pending().empty(); }));
    EXPECT_EQ(view.deleteQuestions[0], deleteQuestion(2, 15));
    EXPECT_EQ(trash.items().size(), 2u);

    view.confirm = true;
    place.emptyTrash();
    // Once the trash is empty, Empty Trash is disabled.
    ASSERT_TRUE(waitUntil([&] { return trash.isEmpty() && !trash.progress(); }));
    EXPECT_FALSE(place.emptyButton()->isEnabled());
    EXPECT_TRUE(view.errors.isEmpty());
}

// A trashed folder shows before its size is known; until then nothing that
// would state a total (Delete Permanently on it, Empty Trash) can be asked.
TEST_F(TrashViewTest, DeletingWaitsUntilTheSizesOfTrashedFoldersAreKnown)
{
    ASSERT_TRUE(settled());
    std::optional<std::pair<bool, bool>> enabledWhilePending;
    // Fires on the first change in which an item is listed before sizes are known. It records both
    // buttons' states and tries both actions, which must ask nothing; enabledWhilePending keeps it
    // to one run.
    QObject::connect(&trash, &TrashModel::itemsChanged, &place, [&] {
        if (trash.sizesKnown() || trash.items().empty() || enabledWhilePending)
            return;
        selectAll();
        enabledWhilePending = std::pair(place.deleteButton()->isEnabled(), place.emptyButton()->isEnabled());
        place.deleteSelection();
        place.emptyTrash();
    });
    // One 10-byte file, so the folder's size, once known, is 10 bytes.
    tree.file("keep/album/a.jpg", "1234567890");
    Trash::moveToTrash(tree / "keep/album");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && trash.sizesKnown() && !trash.isLoading(); }));
    ASSERT_TRUE(enabledWhilePending.has_value()) << "the folder showed only with its size";
    EXPECT_EQ(*enabledWhilePending, std::pair(false, false));
    EXPECT_TRUE(view.deleteQuestions.empty());

    selectAll();
    EXPECT_TRUE(place.deleteButton()->isEnabled());
    EXPECT_TRUE(place.emptyButton()->isEnabled());
    // With sizes known the same delete asks, for 1 item of 10 bytes.
    place.deleteSelection();
    ASSERT_TRUE(waitUntil([&] { return view.deleteQuestions.size() == 1; }));
    EXPECT_EQ(view.deleteQuestions[0], deleteQuestion(1, 10));
}

// A single trashed item has no byte count, yet its bar still says what it
// is doing: a bar with nothing but a busy range would draw no words at all.
TEST_F(TrashViewTest, OneItemRestoreOrDeleteShowsItsProgressWords)
{
    Trash::moveToTrash(tree.file("keep/one.txt", "1"));
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.isLoading(); }));
    auto* bar = place.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList shown;  // the bar's words at each step of the running job
    // Records the bar's words at each progress change while a job runs; a change with no progress
    // marks the end.
    QObject::connect(&trash, &TrashModel::progressChanged, &place, [&] {
        if (trash.progress())
            shown << bar->text();
    });
    const struct {
        const char* label;
        std::function<void()> start;
        QString words;
    } cases[] = {
        {"restore", [&] { selectAll(); place.restoreSelection(); }, QStringLiteral("Restoring 0 of 1")},
        {"delete", [&] { trash.erase(trash.items()); }, QStringLiteral("Deleting 0 of 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.isLoading(); }));
        shown.clear();
        c.start();
        ASSERT_TRUE(waitUntil([&] { return !trash.progress(); }));
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.front().startsWith(c.words)) << shown.front().toStdString();
        for (const QString& text : shown)
            EXPECT_FALSE(text.isEmpty());
        // Trashes a fresh one.txt so the next case again starts from a single item.
        Trash::moveToTrash(tree.file("keep/one.txt", "1"));
    }
    EXPECT_TRUE(view.errors.isEmpty());
}

// The questions as the user reads them: the real dialogs, answered as they open.
TEST_F(TrashSheetsTest, RealQuestionsSayHowManyOrWhichItem)
{
    TrashView& real = place;
    Trash::moveToTrash(tree.file("keep/a.txt", "12345"));
    Trash::moveToTrash(tree.file("keep/b.txt", "1234567890"));
    tree.file("keep/a.txt", "current a");
    tree.file("keep/b.txt", "current b");
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));

    // Clears the selection, then selects each row whose first-column text is one of the names.
    const auto select = [&](const QStringList& names) {
        QAbstractItemModel* rows = real.table()->model();
        real.table()->clearSelection();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (names.contains(rows->index(row, 0).data().toString()))
                real.table()->selectionModel()->select(rows->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    // Reads the next confirmation that opens and presses `button` in it.
    const auto answer = [](const QString& button) {
        // Shared so the caller can still read the text after this lambda returns, when the timer
        // fills it in.
        auto text = std::make_shared<QString>();
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, text, button] {
            ConfirmationSheet* sheet = openConfirmation();
            if (sheet == nullptr)
                return;
            *text = sheet->messageLabel()->text();
            for (QPushButton* candidate : {sheet->confirmButton(), sheet->cancelButton()}) {
                if (candidate->text() == button)
                    candidate->click();
            }
            poll->deleteLater();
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
    // Both cases press Cancel: a.txt alone is 5 bytes, and a.txt with b.txt is 5 + 10 = 15 bytes.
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
        // Waits for the cancelled job to end before the next case selects again.
        ASSERT_TRUE(waitUntil([&] { return !trash.progress(); }));
    }
    // Every question was cancelled, so the current a.txt is untouched and both items stay in the
    // trash.
    EXPECT_EQ(readFile(tree / "keep/a.txt"), "current a");
    EXPECT_EQ(trash.items().size(), 2u);
}

// Restoring onto taken names asks the copy question, read here in the real
// dialog: which item, both versions, Cancel, and "apply to all" as a choice
// while more names clash.
TEST_F(TrashSheetsTest, RealRestoreQuestionShowsBothVersionsOneItemAtATime)
{
    ASSERT_TRUE(settled());
    TrashView& real = place;
    // Two fixed times, the trashed versions older than the current ones; the prompt's details show
    // both through formatMediumDateTime.
    const auto trashedDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    const auto currentDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Each name is written, dated and trashed, then written again as "current" (7 bytes) with the
    // newer date; those are the "Existing" figures in the details.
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
    // Cancel in the prompt stops the whole restore, not just the one name.
    ASSERT_TRUE(openPrompt()->cancelButton()->isVisibleTo(openPrompt()));
    openPrompt()->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return openPrompt() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !trash.progress(); })) << "the restore's job stops at Cancel";
    EXPECT_EQ(trash.items().size(), 2u) << "cancelled: nothing is restored";

    // Unticked, "apply to all" asks again about the next name.
    real.restoreSelection();
    std::map<std::string, std::string> expected;  // name -> what it holds afterwards
    std::string replaced;
    // The order the names are asked in is not fixed, so each name is read from its prompt. The
    // first prompt gets Replace and the second Keep Both.
    for (const ConflictResolution answer : {ConflictResolution::replace, ConflictResolution::keepBoth}) {
        ASSERT_TRUE(waitUntil([&] { return openPrompt() != nullptr; }));
        ConflictPrompt* prompt = openPrompt();
        const std::string name = askedName(prompt);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        // The trashed a.txt holds 5 bytes and b.txt holds 10.
        const QString trashedSize = formatFileSize(name == "a.txt" ? 5 : 10);
        EXPECT_EQ(prompt->details(), QStringLiteral("New: %1, modified %2\nExisting: 7 bytes, modified %3")
                                         .arg(trashedSize, formatMediumDateTime(trashedDate),
                                              formatMediumDateTime(currentDate)));
        const bool first = answer == ConflictResolution::replace;
        // Only the first prompt offers "apply to all", since another clash still follows it.
        // Unticking it makes the job ask about the second name.
        EXPECT_EQ(prompt->applyToAllBox()->isVisibleTo(prompt), first);
        prompt->applyToAllBox()->setChecked(false);
        if (first) {
            prompt->replaceButton()->click();
            replaced = name;
            // Replace puts the trashed contents under the name, and the file that held it goes to
            // the trash, checked below.
            expected[name] = name == "a.txt" ? "12345" : "1234567890";
        } else {
            prompt->keepBothButton()->click();
            expected[name] = "current";
            // Keep Both leaves "current" in place and restores the trashed one as, for example, "b
            // copy.txt".
            expected[name.substr(0, 1) + " copy.txt"] = name == "a.txt" ? "12345" : "1234567890";
        }
        // Waits for this prompt to close so the next pass does not read it again.
        ASSERT_TRUE(waitUntil([&] { return openPrompt() != prompt; }));
    }
    // One item is left in the trash: the current file that Replace moved aside.
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.progress(); }));
    for (const auto& [name, contents] : expected)
        EXPECT_EQ(readFile(tree / ("keep/" + name)), contents) << name;
    EXPECT_EQ(trash.items().front().originalPath, tree / ("keep/" + replaced)) << "what held the name went to the trash";
}

// The questions leave the window running: the call that asks returns at
// once, and the answer acts when it comes.
TEST_F(TrashSheetsTest, TheDeleteQuestionIsAnsweredWhenTheUserAnswers)
{
    TrashView& real = place;
    Trash::moveToTrash(tree.file("keep/a.txt", "12345"));
    Trash::moveToTrash(tree.file("keep/b.txt", "1234567890"));
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2 && trash.sizesKnown(); }));
    for (const char* button : {"Cancel", "Delete Permanently"}) {
        SCOPED_TRACE(button);
        // The call returns with the sheet still open and nothing deleted. Cancel is pressed first,
        // then Delete Permanently, which empties the trash.
        real.emptyTrash();
        ConfirmationSheet* sheet = openConfirmation();
        ASSERT_NE(sheet, nullptr) << "the question is open after the call returned";
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(trash.items().size(), 2u);
        for (QPushButton* candidate : {sheet->confirmButton(), sheet->cancelButton()})
            if (candidate->text() == QLatin1String(button))
                candidate->click();
        ASSERT_TRUE(waitUntil([&] { return openConfirmation() == nullptr; }));
    }
    ASSERT_TRUE(waitUntil([&] { return trash.isEmpty() && !trash.progress(); }));
}

// Escape skips the name asked about, and the others too only when "apply to
// all" is ticked.
TEST_F(TrashSheetsTest, EscapeOnTheRestoreQuestionSkipsOnlyThatNameWhenNotAppliedToAll)
{
    ASSERT_TRUE(settled());
    TrashView& real = place;
    for (const char* name : {"keep/a.txt", "keep/b.txt"}) {
        Trash::moveToTrash(tree.file(name, "trashed"));
        tree.file(name, "current");
    }
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 2; }));
    real.table()->selectAll();
    real.restoreSelection();
    ASSERT_TRUE(waitUntil([&] { return openConflictPrompt() != nullptr; }));
    // Held by QPointer because the prompt may be deleted after Escape; a null pointer or a
    // different prompt both mean the next question opened.
    QPointer<ConflictPrompt> first = openConflictPrompt();
    first->applyToAllBox()->setChecked(false);
    // With "apply to all" unticked, Escape skips only the name being asked about, so the job goes
    // on to the other one.
    QTest::keyClick(first, Qt::Key_Escape);
    // The job asks again when it meets the other name.
    ConflictPrompt* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        second = openConflictPrompt();
        return second != nullptr && (first.isNull() || second != first.data());
    })) << "the other name is asked about";
    // Keep Both restores the second trashed file as a copy beside its current file.
    second->keepBothButton()->click();
    ASSERT_TRUE(waitUntil([&] { return trash.items().size() == 1 && !trash.progress(); }));
    EXPECT_EQ(openConflictPrompt(), nullptr);
    // Both names still hold "current": the skipped file stays in the trash and the other was
    // restored beside its name.
    EXPECT_EQ(readFile(tree / "keep/a.txt"), "current");
    EXPECT_EQ(readFile(tree / "keep/b.txt"), "current");
}

}  // namespace corvane
