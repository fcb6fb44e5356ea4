/*
 * Tests SheetHost and QuestionPresenter together over a real workspace. A PaneActions controller
 * holds one optional property per dialog kind; the host opens a window-modal sheet when a property
 * becomes set and clears the property however the sheet closes. Errors and transfer conflicts
 * arrive as questions on the workspace's board, and the presenter shows them. Before each test the
 * fixture builds a temporary tree, a separate data home and INI settings, then moves the active
 * tab into work/ and waits for the listing. Helpers set and test each property and find each
 * sheet's cancel-role button; the tests check rename, trash, launch, bulk rename, info, focus and
 * language behaviour against the real files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/questions/question_board.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/sheets/opening/app_chooser.h"
#include "app/views/sheets/items/bulk_rename_sheet.h"
#include "app/views/sheets/transfers/conflict_prompt.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/items/info_sheet.h"
#include "app/views/sheets/opening/launch_confirmation.h"
#include "app/views/sheets/items/pattern_sheet.h"
#include "app/views/sheets/items/preview_sheet.h"
#include "app/views/sheets/question_presenter.h"
#include "app/views/sheets/items/rename_sheet.h"
#include "app/views/sheets/sheet_host.h"
#include "app/views/sheets/items/trash_confirmation.h"
#include "core/text/text_format.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;
using Kind = SheetHost::Kind;

class SheetHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is shown so that sheets parented to it can become visible.
        window.resize(800, 600);
        window.show();
        // Every test starts in work/, where a.txt, b.txt and Docs are listed.
        tab()->navigate(tree / "work");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    }
    // The first pane's active tab, which every command here acts on.
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    FileItem item(const std::string& name)
    {
        // Reloads and waits so that items the test created or changed on disk are listed. When the
        // name is missing, it records a failure and returns an empty FileItem.
        tab()->reload();
        waitUntil([&] { return !tab()->isLoading(); });
        for (const FileItem& i : tab()->items())
            if (i.name == name)
                return i;
        ADD_FAILURE() << "not listed: " << name;
        return {};
    }
    // Makes the property of `kind` present, as the controller's commands do.
    void present(Kind kind)
    {
        // Each call sets a fresh value. Info, preview, app chooser and launch get a new QUuid
        // every time, and a later test relies on that to show that a new identity replaces an open
        // sheet.
        switch (kind) {
        case Kind::rename: actions.startRename(item("a.txt")); break;
        case Kind::trash: actions.setPendingTrash(FileItemList{item("a.txt"), item("b.txt")}); break;
        case Kind::bulkRename: actions.startBulkRename({item("a.txt"), item("b.txt")}); break;
        case Kind::info: actions.setInfoTarget(InfoTarget{QUuid::createUuid(), tree / "work/a.txt"}); break;
        case Kind::preview: actions.setPreview(PreviewItem{QUuid::createUuid(), tree / "work/a.txt"}); break;
        case Kind::appChooser:
            actions.setAppChoice(AppChoice{QUuid::createUuid(), {item("a.txt")}, QStringLiteral("text/plain")});
            break;
        case Kind::pattern: actions.setPatternRequest(PatternRequest{}); break;
        case Kind::launch:
            // Two items, so the confirmation has a count to show, with a desktop file name and a
            // display name "Viewer" that appear in its text.
            actions.setPendingLaunch(PendingLaunch{QUuid::createUuid(), {item("a.txt"), item("b.txt")},
                                                   QStringLiteral("corvane-missing.desktop"), QStringLiteral("Viewer")});
            break;
        }
    }
    bool isPresent(Kind kind)
    {
        // Mirrors present: true while the controller still holds the property for `kind`.
        switch (kind) {
        case Kind::rename: return actions.renameTarget().has_value();
        case Kind::trash: return actions.pendingTrash().has_value();
        case Kind::bulkRename: return actions.renameBatch().has_value();
        case Kind::info: return actions.infoTarget().has_value();
        case Kind::preview: return actions.preview().has_value();
        case Kind::appChooser: return actions.appChoice().has_value();
        case Kind::pattern: return actions.patternRequest().has_value();
        case Kind::launch: return actions.pendingLaunch().has_value();
        }
        return false;
    }
    // The window's question sheets.
    ConflictPrompt* conflict() const { return qobject_cast<ConflictPrompt*>(presenter.openSheet()); }
    ErrorAlert* alert() const { return qobject_cast<ErrorAlert*>(presenter.openSheet()); }
    bool asking() const { return !workspace.questions()->pending().empty(); }
    // A conflict question of this pane with nothing behind it.
    std::uint64_t askConflict()
    {
        Question question;
        question.kind = QuestionKind::conflict;
        question.conflict = ConflictQuestion{};
        // Asked with the controller as owner and an empty callback, so an answer reaches no code.
        return workspace.questions()->ask(question, &actions, {});
    }
    // Replaces the field's text the way a user does, so the edit reaches the controller.
    static void type(RenameSheet* sheet, const QString& text)
    {
        // Selecting all and pressing Backspace clears the field through key events, so each edit
        // goes through the field's user-edit path rather than setText.
        sheet->nameField()->selectAll();
        QTest::keyClick(sheet->nameField(), Qt::Key_Backspace);
        QTest::keyClicks(sheet->nameField(), text);
    }
    // The button with the cancel role of each dialog.
    static QPushButton* cancelButton(Kind kind, Sheet* sheet)
    {
        // Info and preview sheets fill this role with their Close button.
        switch (kind) {
        case Kind::rename: return static_cast<RenameSheet*>(sheet)->cancelButton();
        case Kind::trash: return static_cast<TrashConfirmation*>(sheet)->cancelButton();
        case Kind::bulkRename: return static_cast<BulkRenameSheet*>(sheet)->cancelButton();
        case Kind::info: return static_cast<InfoSheet*>(sheet)->closeButton();
        case Kind::preview: return static_cast<PreviewSheet*>(sheet)->closeButton();
        case Kind::appChooser: return static_cast<AppChooser*>(sheet)->cancelButton();
        case Kind::pattern: return static_cast<PatternSheet*>(sheet)->cancelButton();
        case Kind::launch: return static_cast<LaunchConfirmation*>(sheet)->cancelButton();
        }
        return nullptr;
    }

    // dest/a.txt collides with work/a.txt when copying, and Docs/x gives the info test a folder
    // with content.
    TempTree tree{"work/", "work/a.txt", "work/b.txt", "work/Docs/", "work/Docs/x", "dest/", "dest/a.txt"};
    TempTree trashHome;
    // Points XDG_DATA_HOME at an empty temporary tree, so the freedesktop trash location used
    // during the tests is inside it.
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    TempTree settingsDir;
    // Settings persist to an INI file in their own temporary directory.
    QSettings store{QString::fromStdString((settingsDir / "settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    test::TestLanguage language{settings};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], &settings};
    QWidget window;
    // The host and the presenter are declared last, so the controller and the workspace's board
    // exist when they are constructed and outlive them when the fixture is destroyed.
    SheetHost host{&actions, &window};
    QuestionPresenter presenter{workspace.questions(), &window};
};

TEST_F(SheetHostTest, EachDialogOpensOnItsPropertyAndClearsItHoweverClosed)
{
    const Kind kinds[] = {Kind::rename, Kind::trash, Kind::bulkRename, Kind::info,
                          Kind::preview, Kind::pattern, Kind::launch};
    enum class Way { cancelButton, escape, windowClose, reject };
    const std::pair<Way, const char*> ways[] = {{Way::cancelButton, "cancel button"},
                                                {Way::escape, "Escape"},
                                                {Way::windowClose, "window close"},
                                                {Way::reject, "reject"}};
    // Every kind is closed in each of four ways: its cancel-role button, Escape, close() and
    // reject(). Each way must clear the property and drop the sheet.
    for (Kind kind : kinds) {
        for (const auto& [way, wayName] : ways) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", " << wayName);
            // Each round starts with no sheet, which shows that the previous close removed it.
            EXPECT_EQ(host.sheet(kind), nullptr);
            present(kind);
            Sheet* sheet = host.sheet(kind);
            ASSERT_NE(sheet, nullptr);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            EXPECT_EQ(sheet->parentWidget(), &window);
            EXPECT_FALSE(sheet->accessibleName().isEmpty());
            switch (way) {
            case Way::cancelButton: cancelButton(kind, sheet)->click(); break;
            case Way::escape: QTest::keyClick(sheet, Qt::Key_Escape); break;
            case Way::windowClose: sheet->close(); break;
            case Way::reject: sheet->reject(); break;
            }
            EXPECT_FALSE(isPresent(kind));
            EXPECT_EQ(host.sheet(kind), nullptr);
        }
    }
    // The controller's failure is an alert on the window's questions, and
    // however it closes the message is cleared.
    for (const auto& [way, wayName] : ways) {
        // Errors are shown by the presenter as an ErrorAlert, not by the host. Whichever way the
        // alert closes, errorMessage clears and nothing stays pending on the board.
        SCOPED_TRACE(wayName);
        actions.setErrorMessage(QStringLiteral("“a.txt” couldn't be moved."));
        ErrorAlert* sheet = alert();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &window);
        switch (way) {
        // An alert has only OK, which is used here for the button way.
        case Way::cancelButton: sheet->okButton()->click(); break;
        case Way::escape: QTest::keyClick(sheet, Qt::Key_Escape); break;
        case Way::windowClose: sheet->close(); break;
        case Way::reject: sheet->reject(); break;
        }
        EXPECT_FALSE(actions.errorMessage().has_value());
        EXPECT_FALSE(asking());
    }
}

TEST_F(SheetHostTest, ControllerClearingThePropertyClosesTheDialogWithoutActing)
{
    // The job asking is cancelled from the panel: its question goes unanswered.
    actions.requestTransfer({item("a.txt"), item("b.txt")}, tree / "dest", TransferOperation::copy);
    ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
    QPointer<Sheet> sheet = conflict();
    ASSERT_EQ(actions.transfers().size(), 1u);
    // Cancelling the job from the jobs model withdraws its question.
    workspace.jobs()->cancel(actions.transfers().front());
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
    EXPECT_EQ(conflict(), nullptr);
    EXPECT_FALSE(asking());
    // Deferred deletes are processed so that the QPointer can show the sheet was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    // b.txt would have been copied if the withdrawal had been answered as Skip.
    EXPECT_FALSE(fs::exists(tree / "dest/b.txt")) << "closing from the model must not answer Skip";

    // A new identity replaces the open dialog.
    present(Kind::preview);
    Sheet* first = host.sheet(Kind::preview);
    // A second preview with a new id must replace the open sheet rather than keep it, and the
    // property stays set.
    present(Kind::preview);
    EXPECT_NE(host.sheet(Kind::preview), first);
    EXPECT_TRUE(actions.preview().has_value());
}

TEST_F(SheetHostTest, ConflictEscapeSkipsButCancelOrWindowCloseTransfersNothing)
{
    // a.txt collides in dest/, b.txt does not.
    const FileItemList items{item("a.txt"), item("b.txt")};
    // Two ways of stopping: closing the window, and clicking Cancel, which must be visible and
    // labelled. After either, no question is pending, the job list empties and b.txt must not be
    // copied.
    const std::function<void(ConflictPrompt*)> stops[] = {[](ConflictPrompt* prompt) { prompt->close(); },
                                                         [](ConflictPrompt* prompt) {
                                                             ASSERT_TRUE(prompt->cancelButton()->isVisibleTo(prompt));
                                                             EXPECT_EQ(prompt->cancelButton()->text(),
                                                                       QStringLiteral("Cancel"));
                                                             prompt->cancelButton()->click();
                                                         }};
    for (const auto& stop : stops) {
        actions.requestTransfer(items, tree / "dest", TransferOperation::copy);
        ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
        stop(conflict());
        EXPECT_FALSE(asking());
        ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
        EXPECT_FALSE(fs::exists(tree / "dest/b.txt"));
    }

    actions.requestTransfer(items, tree / "dest", TransferOperation::copy);
    ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
    // Escape answers skip, so the copy goes on. b.txt arrives, while dest/a.txt keeps its empty
    // content and no "a copy.txt" is made.
    QTest::keyClick(conflict(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(tree / "dest/b.txt") && actions.transfers().empty(); }));
    EXPECT_EQ(test::readFile(tree / "dest/a.txt"), "") << "the colliding item is left alone";
    EXPECT_FALSE(fs::exists(tree / "dest/a copy.txt"));
}

TEST_F(SheetHostTest, ConflictButtonsInOrderWithTheirAnswers)
{
    // Recreates dest/a.txt so both files hold 3 bytes with different content, which the details
    // text reports.
    fs::remove(tree / "dest/a.txt");
    std::ofstream(tree / "dest/a.txt") << "old";
    std::ofstream(tree / "work/a.txt") << "new";
    actions.requestTransfer({item("a.txt")}, tree / "dest", TransferOperation::copy);
    ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
    auto* prompt = conflict();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->replaceButton()->text(), QStringLiteral("Replace"));
    // Both versions are shown; one clash leaves nothing to apply to all.
    EXPECT_TRUE(prompt->details().startsWith(QStringLiteral("New: 3 bytes, modified "))) << prompt->details().toStdString();
    EXPECT_TRUE(prompt->details().contains(QStringLiteral("Existing: 3 bytes, modified ")));
    EXPECT_TRUE(prompt->details().endsWith(QStringLiteral("The files are the same size but their contents differ.")));
    // There is only one clash, so the apply-to-all box is hidden.
    EXPECT_FALSE(prompt->applyToAllBox()->isVisibleTo(prompt));
    // The buttons run left to right as Replace, Keep Both, Skip.
    EXPECT_LT(prompt->replaceButton()->x(), prompt->keepBothButton()->x());
    EXPECT_LT(prompt->keepBothButton()->x(), prompt->skipButton()->x());
    prompt->keepBothButton()->click();
    EXPECT_FALSE(asking());
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
    // Keep Both leaves the existing file untouched and writes the new one as "a copy.txt".
    EXPECT_EQ(test::readFile(tree / "dest/a.txt"), "old");
    EXPECT_EQ(test::readFile(tree / "dest/a copy.txt"), "new");
}

// Extracting onto a taken name asks the copy question before anything is
// written: which item, both versions, and Cancel; one clash leaves nothing
// to apply to all.
TEST_F(SheetHostTest, ExtractingOntoATakenNameAsksTheCopyQuestionWithBothVersions)
{
    // Two fixed times in seconds since the epoch, set as modification times so the details line's
    // dates can be computed exactly with formatMediumDateTime.
    const auto archived = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    const auto existing = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    std::ofstream(tree / "work/a.txt") << "new";
    std::ofstream(tree / "dest/a.txt") << "taken";
    tree.setModified("work/a.txt", archived);
    tree.setModified("dest/a.txt", existing);
    // Compresses a.txt into work/a.zip first, then moves the tab to dest/, where an a.txt with
    // other content already exists.
    actions.compress({item("a.txt")}, tab());
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty() && fs::exists(tree / "work/a.zip"); }));
    const FileItem archive = item("a.zip");
    tab()->navigate(tree / "dest");
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));

    // Extracting into dest/ clashes on a.txt. The details compare the archived entry (3 bytes, the
    // archived time) with the existing file (5 bytes, the existing time).
    actions.extract(archive, tab());
    ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
    auto* prompt = conflict();
    QStringList texts;
    for (const QLabel* label : prompt->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("“a.txt” already exists in this location.")))
        << texts.join('|').toStdString();
    EXPECT_EQ(prompt->details(), QStringLiteral("New: 3 bytes, modified %1\nExisting: 5 bytes, modified %2")
                                     .arg(formatMediumDateTime(archived), formatMediumDateTime(existing)));
    EXPECT_FALSE(prompt->applyToAllBox()->isVisibleTo(prompt));
    ASSERT_TRUE(prompt->cancelButton()->isVisibleTo(prompt));
    // Cancel ends the extraction with no job left and nothing written.
    prompt->cancelButton()->click();
    EXPECT_FALSE(asking());
    EXPECT_TRUE(actions.transfers().empty());
    EXPECT_EQ(test::readFile(tree / "dest/a.txt"), "taken");
    EXPECT_FALSE(fs::exists(tree / "dest/a copy.txt"));

    // A second extraction, answered with Keep Both, writes the archived content beside the
    // existing file.
    actions.extract(archive, tab());
    ASSERT_TRUE(waitUntil([&] { return conflict() != nullptr; }));
    conflict()->keepBothButton()->click();
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty() && fs::exists(tree / "dest/a copy.txt"); }));
    EXPECT_EQ(test::readFile(tree / "dest/a.txt"), "taken");
    EXPECT_EQ(test::readFile(tree / "dest/a copy.txt"), "new");
}

TEST_F(SheetHostTest, RenameSheetRulesAndOutcomes)
{
    present(Kind::rename);
    auto* sheet = static_cast<RenameSheet*>(host.sheet(Kind::rename));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("a.txt"));
    // The rename button is the default, so Return in the field renames.
    EXPECT_TRUE(sheet->renameButton()->isDefault());

    // The field follows the controller's text (a paste may bring tabs) and
    // the button follows the trimmed text.
    struct Case {
        QString text;
        bool enabled;
    };
    // The text comes from the controller. The field shows it untrimmed, while the button follows
    // the trimmed text, so tabs or spaces alone keep it disabled.
    const Case cases[] = {{QStringLiteral("   "), false}, {QStringLiteral("\t \t"), false}, {QString(), false},
                          {QStringLiteral(" c.txt "), true}, {QStringLiteral("c.txt"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        actions.setRenameText(c.text);
        EXPECT_EQ(sheet->nameField()->text(), c.text);
        EXPECT_EQ(sheet->renameButton()->isEnabled(), c.enabled);
    }
    // Typing reaches the controller.
    type(sheet, QStringLiteral("typed.txt"));
    EXPECT_EQ(actions.renameText(), QStringLiteral("typed.txt"));

    // Return with a blank name does nothing.
    type(sheet, QStringLiteral("  "));
    // A name that is blank after trimming makes Return do nothing: the sheet stays and a.txt is
    // untouched.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(host.sheet(Kind::rename), sheet);
    EXPECT_TRUE(fs::exists(tree / "work/a.txt"));

    // A taken name fails: the error shows and the sheet stays for a correction.
    type(sheet, QStringLiteral("b.txt"));
    // Renaming onto b.txt fails. The error appears as an alert while the rename sheet stays open,
    // and b.txt keeps its empty content.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return actions.errorMessage().has_value(); }));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(host.sheet(Kind::rename), sheet);
    EXPECT_EQ(test::readFile(tree / "work/b.txt"), "");
    // Dismissing the alert clears the error before the next attempt.
    alert()->reject();

    type(sheet, QStringLiteral("renamed.txt"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // The rename runs as a command; once it finishes, the target clears and the host removes the
    // sheet.
    ASSERT_TRUE(waitUntil([&] { return !actions.commandsRunning(); }));
    EXPECT_TRUE(fs::exists(tree / "work/renamed.txt"));
    EXPECT_FALSE(fs::exists(tree / "work/a.txt"));
    EXPECT_FALSE(actions.renameTarget());
    EXPECT_EQ(host.sheet(Kind::rename), nullptr);
}

// The question names what it trashes: the name for one item, the first
// names and how many more for several.
TEST_F(SheetHostTest, TrashConfirmationNamesTheItemsInBothLanguages)
{
    struct Case {
        QStringList names;
        const Localization& loc;
        QString title;
        QString namesLine;
    };
    const QStringList five{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    // title and namesLine are static, so they are checked with an explicit Localization without
    // opening a sheet. No names give empty strings. One name goes into the title with no names
    // line, up to three names are all listed, and five list the first three plus "2 more".
    const Case cases[] = {
        {{}, Localization::english(), QString(), QString()},
        {{"m.txt"}, Localization::english(), "Move “m.txt” to Trash?", QString()},
        {{"m.txt"}, Localization::japanese(), "「m.txt」をゴミ箱に入れますか？", QString()},
        {{"a.txt", "b.txt"}, Localization::english(), "Move 2 items to Trash?", "“a.txt”, “b.txt”"},
        {five.mid(0, 3), Localization::english(), "Move 3 items to Trash?", "“a.txt”, “b.txt”, “c.txt”"},
        {five, Localization::english(), "Move 5 items to Trash?", "“a.txt”, “b.txt”, “c.txt” and 2 more"},
        {five, Localization::japanese(), "5 項目をゴミ箱に入れますか？", "「a.txt」、「b.txt」、「c.txt」ほか 2 項目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(' ').toStdString());
        EXPECT_EQ(TrashConfirmation::title(c.names, c.loc), c.title);
        EXPECT_EQ(TrashConfirmation::namesLine(c.names, c.loc), c.namesLine);
    }
}

// On a server there is no trash: the question asks to delete for good.
TEST_F(SheetHostTest, TrashConfirmationOnAServerAsksToDeletePermanently)
{
    using Action = TrashConfirmation::Action;
    // With deletePermanently, the title says the items can't be trashed on this server; two names
    // are counted, not listed.
    const std::tuple<QStringList, const Localization&, QString> cases[] = {
        {{"m.txt"}, Localization::english(),
         "“m.txt” can't be moved to the trash on this server. Delete it permanently?"},
        {{"m.txt"}, Localization::japanese(), "このサーバでは「m.txt」をゴミ箱に入れられません。完全に削除しますか?"},
        {{"a", "b"}, Localization::english(),
         "These 2 items can't be moved to the trash on this server. Delete them permanently?"},
    };
    for (const auto& [names, loc, title] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(TrashConfirmation::title(names, loc, Action::deletePermanently), title);
    }
    TrashConfirmation sheet({"m.txt"}, nullptr, Action::deletePermanently);
    // The sheet's confirm button takes the delete-permanently text from the current localization.
    EXPECT_EQ(sheet.trashButton()->text(), currentLocalization().text(L10nKey::deletePermanently));
}

TEST_F(SheetHostTest, TrashConfirmationTrashesOnlyOnItsButton)
{
    present(Kind::trash);
    auto* sheet = static_cast<TrashConfirmation*>(host.sheet(Kind::trash));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Move 2 items to Trash?"));
    EXPECT_EQ(sheet->namesLabel()->text(), QStringLiteral("“a.txt”, “b.txt”")) << "the real dialog shows the names";
    EXPECT_FALSE(sheet->trashButton()->isDefault()) << "Return must not trash";
    // The trash button is not the default, so Return closes the sheet without trashing and the
    // pending trash clears.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(fs::exists(tree / "work/a.txt"));
    EXPECT_FALSE(actions.pendingTrash());

    present(Kind::trash);
    // Only the trash button removes both items, and they are gone once the commands finish.
    static_cast<TrashConfirmation*>(host.sheet(Kind::trash))->trashButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !actions.commandsRunning(); }));
    EXPECT_FALSE(fs::exists(tree / "work/a.txt"));
    EXPECT_FALSE(fs::exists(tree / "work/b.txt"));
    EXPECT_FALSE(actions.pendingTrash());
    EXPECT_EQ(host.sheet(Kind::trash), nullptr);
}

// Return must not start many copies of an application: Cancel is the default.
TEST_F(SheetHostTest, LaunchConfirmationSaysHowManyStartsAndDefaultsToCancel)
{
    present(Kind::launch);
    auto* sheet = static_cast<LaunchConfirmation*>(host.sheet(Kind::launch));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Open 2 files with Viewer?"));
    EXPECT_EQ(sheet->detailLabel()->text(),
              QStringLiteral("Viewer opens each file in a window of its own: this starts it 2 times."));
    // Cancel is the default, so Return clears the pending launch and closes the sheet.
    EXPECT_TRUE(sheet->cancelButton()->isDefault());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(actions.pendingLaunch());
    EXPECT_EQ(host.sheet(Kind::launch), nullptr);
}

TEST_F(SheetHostTest, BulkRenameApplyRenamesAndCloses)
{
    present(Kind::bulkRename);
    auto* sheet = static_cast<BulkRenameSheet*>(host.sheet(Kind::bulkRename));
    ASSERT_NE(sheet, nullptr);
    // The check accepts either no focus widget at all or the find field.
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == sheet->findField(), true);
    // Sequence mode with base "Photo", the default start 1 and padding 2 gives "Photo 01.txt" and
    // "Photo 02.txt" for a.txt and b.txt.
    sheet->setSheetMode(BulkRenameSheet::SheetMode::sequence);
    QTest::keyClicks(sheet->baseField(), QStringLiteral("Photo"));
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !actions.commandsRunning(); }));
    EXPECT_TRUE(fs::exists(tree / "work/Photo 01.txt"));
    EXPECT_TRUE(fs::exists(tree / "work/Photo 02.txt"));
    EXPECT_FALSE(actions.renameBatch());
    EXPECT_EQ(host.sheet(Kind::bulkRename), nullptr);
}

TEST_F(SheetHostTest, InfoSheetCalculatesFolderSizeAndStopsTheWalkWhenClosed)
{
    // A folder whose walk only ends when cancelled.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    // A sizer that never finishes by itself: it marks that it started, sleeps in 5 ms steps until
    // the cancel flag is set, then records that it saw the cancel. Shared pointers keep both flags
    // alive after the sheet is gone.
    DirectorySizer endless = [cancelled, started](const Path&, const std::atomic<bool>* cancel) -> std::int64_t {
        started->store(true);
        while (!cancel->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancelled->store(true);
        return 0;
    };
    {
        // The sheet lives only inside this block, so leaving the block destroys it.
        InfoSheet sheet(tree / "work/Docs", &window, readFileInfo, endless);
        ASSERT_TRUE(waitUntil([&] { return sheet.model() != nullptr && started->load(); }));
        EXPECT_EQ(sheet.titleText(), QStringLiteral("Docs"));
        const auto rows = sheet.shownRows();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Kind"), QStringLiteral("Folder")));
        EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Size"), QStringLiteral("Calculating…")));
    }
    // Destroying the sheet must set the cancel flag that the sizer polls.
    EXPECT_TRUE(waitUntil([&] { return cancelled->load(); })) << "closing the sheet stops the walk";

    // With the real walk the size replaces "Calculating…".
    std::ofstream(tree / "work/Docs/x") << std::string(2000, 'x');
    InfoSheet folder(tree / "work/Docs", &window);
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = folder.shownRows();
        return rows.size() >= 2 && rows[1].second != QStringLiteral("Calculating…");
    }));
    EXPECT_EQ(folder.shownRows()[1].second, QStringLiteral("2 kB"));

    // An unreadable item: its last path component and no rows.
    InfoSheet missing(tree / "work/gone.txt", &window);
    ASSERT_TRUE(waitUntil([&] { return missing.model() != nullptr; }));
    EXPECT_EQ(missing.titleText(), QStringLiteral("gone.txt"));
    EXPECT_TRUE(missing.shownRows().empty());
}

TEST_F(SheetHostTest, FocusLandsInTheFirstField)
{
    struct Case {
        Kind kind;
        std::function<QWidget*(Sheet*)> first;
    };
    // The expected first field for each kind; after each check the sheet is rejected so the next
    // kind starts clean.
    const Case cases[] = {
        {Kind::rename, [](Sheet* s) -> QWidget* { return static_cast<RenameSheet*>(s)->nameField(); }},
        {Kind::bulkRename, [](Sheet* s) -> QWidget* { return static_cast<BulkRenameSheet*>(s)->findField(); }},
        {Kind::appChooser, [](Sheet* s) -> QWidget* { return static_cast<AppChooser*>(s)->filterField(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        present(c.kind);
        Sheet* sheet = host.sheet(c.kind);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->focusWidget(), c.first(sheet));
        sheet->reject();
    }
    askConflict();
    ASSERT_NE(conflict(), nullptr);
    // A conflict prompt puts focus on Skip.
    EXPECT_EQ(conflict()->focusWidget(), conflict()->skipButton());
    conflict()->reject();
}

TEST_F(SheetHostTest, OpenDialogsFollowALanguageSwitch)
{
    // A conflict asked directly. It is withdrawn after the language check so that the error alert
    // can become the open sheet.
    const std::uint64_t asked = askConflict();
    auto* prompt = conflict();
    ASSERT_NE(prompt, nullptr);
    // Switching the language updates the open prompt's text and accessible name.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(prompt->skipButton()->text(), Localization::japanese().text(L10nKey::skip));
    EXPECT_EQ(prompt->skipButton()->accessibleName(), Localization::japanese().text(L10nKey::skip));
    workspace.questions()->withdraw(asked);
    actions.setErrorMessage(QStringLiteral("“a.txt” couldn't be moved."));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("エラー"));

    // Switching back and forth shows the alert follows every change, not only the first.
    language.set(AppLanguage::english);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Error"));
    language.set(AppLanguage::japanese);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("エラー"));
    EXPECT_EQ(alert()->okButton()->accessibleName(), Localization::japanese().text(L10nKey::ok));
}

}  // namespace corvane
