/*
 * Drives PaneActions and NewItemController through a real WorkspaceModel whose first pane's active
 * tab lists a temporary work folder, with trash and settings kept in their own temporary trees.
 * Each test issues an action, waits through the fixture's helpers until background commands,
 * transfers and undo steps have ended, then checks the files on disk, the error message, the undo
 * stack or the tab's selection. The tests cover trash with its confirmation and undo, rename with
 * trimming, taken names and unprintable characters, duplicate, compress, extract with name
 * conflicts and zip name encodings, copying paths, revealing found items, and creating files and
 * folders.
 */
#include <gtest/gtest.h>

#include <map>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>

#include "app/models/settings/app_settings.h"
#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "support/questions.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

// Every path below `root`, relative and sorted, folders with a final "/".
std::vector<std::string> listTree(const Path& root)
{
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).native() + (it->is_directory() ? "/" : ""));
    // The recursive iterator yields entries in no set order, so the list is sorted to compare as a
    // vector; the trailing slash tells a folder from a file of the same name.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class PaneActionsItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with the active tab showing work, fully loaded.
        tab()->navigate(tree / "work");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    // Reloads first so items the test made since the last listing are found; a name not listed
    // fails the test and returns an empty FileItem.
    FileItem item(const char* name)
    {
        tab()->reload();
        waitUntil([&] { return !tab()->isLoading(); });
        for (const FileItem& i : tab()->items())
            if (i.name == name)
                return i;
        ADD_FAILURE() << "not listed: " << name;
        return {};
    }
    // Duplicate, compress and extract count as done once the action's transfer list is empty.
    bool idle() { return waitUntil([&] { return actions.transfers().empty(); }); }
    // Item commands and undo steps run on the pool: waits for them to end.
    bool settled(const NewItemController* controller = nullptr)
    {
        return waitUntil([&] {
            // When a controller is given, its own creation must also have ended, since new files
            // and folders are made through it rather than through actions.
            return !actions.commandsRunning() && !undo.isRunning() && !(controller && controller->isCreating());
        });
    }
    std::size_t trashEntries()
    {
        // env points XDG_DATA_HOME at trashHome, so the trash lives there and each entry in
        // Trash/info stands for one trashed item.
        const Path info = trashHome.root() / "Trash" / "info";
        return fs::exists(info) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(info), {})) : 0;
    }

    // Members are built in declaration order: the trees and the XDG_DATA_HOME override exist
    // before the workspace and actions that use them, and undo refers into the workspace built
    // just before it.
    TempTree tree{"work/", "work/a.txt", "work/b.txt", "work/c.txt", "work/Docs/", "work/Docs/x"};
    TempTree trashHome;
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    TempTree settingsDir;
    QSettings store{QString::fromStdString((settingsDir / "settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], &settings};
    UndoCoordinator& undo = *workspace.undo();
};

// With confirmation on, a request only parks a pending trash that cancelling drops; with it off,
// three items go at once and one undo brings all three back.
TEST_F(PaneActionsItemsTest, TrashAsksWhenConfiguredAndUndoRestores)
{
    settings.setConfirmBeforeTrash(true);
    actions.requestTrash({item("a.txt")}, tab());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(actions.pendingTrash().has_value());
    actions.cancelPendingTrash();
    EXPECT_FALSE(actions.pendingTrash().has_value());
    EXPECT_TRUE(fs::exists(tree / "work/a.txt"));

    settings.setConfirmBeforeTrash(false);
    actions.requestTrash({item("a.txt"), item("b.txt"), item("c.txt")}, tab());
    ASSERT_TRUE(settled());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_FALSE(fs::exists(tree / "work" / name));
    EXPECT_EQ(trashEntries(), 3u);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    ASSERT_TRUE(settled());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_TRUE(fs::exists(tree / "work" / name)) << name;
    EXPECT_EQ(trashEntries(), 0u) << "restored items leave no trash entries behind";
    EXPECT_FALSE(undo.canRedo());
}

// The middle item does not exist: a.txt is trashed, the run stops there so c.txt stays, and the
// partial run leaves no undo step.
TEST_F(PaneActionsItemsTest, TrashStopsAtTheFirstFailureWithoutUndo)
{
    FileItemList items = {item("a.txt"), FileItem{tree / "work/gone", "gone", false, 0, {}, false}, item("c.txt")};
    actions.trash(items, tab());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(actions.errorMessage().has_value());
    EXPECT_FALSE(fs::exists(tree / "work/a.txt"));
    EXPECT_TRUE(fs::exists(tree / "work/c.txt"));
    EXPECT_FALSE(undo.canUndo());
}

// The typed name is trimmed to plan.txt and undo and redo move it back and forth; renaming onto a
// taken name fails and keeps the sheet and its text for a correction.
TEST_F(PaneActionsItemsTest, RenameTrimsAndUndoesAndRedoes)
{
    actions.startRename(item("a.txt"));
    EXPECT_EQ(actions.renameText(), "a.txt");
    actions.setRenameText("  plan.txt ");
    actions.performRename(*actions.renameTarget(), tab());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(actions.renameTarget().has_value());
    EXPECT_TRUE(fs::exists(tree / "work/plan.txt"));
    undo.undo();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(fs::exists(tree / "work/a.txt"));
    undo.redo();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(fs::exists(tree / "work/plan.txt"));

    actions.startRename(item("b.txt"));
    actions.setRenameText("c.txt");
    actions.performRename(*actions.renameTarget(), tab());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(actions.errorMessage().has_value());
    EXPECT_TRUE(actions.renameTarget().has_value()) << "the sheet stays open";
    EXPECT_EQ(actions.renameText(), "c.txt");
}

// What Return in the rename field does with the text it holds.
TEST_F(PaneActionsItemsTest, RenameOutcomes)
{
    struct Case {
        const char* name;
        const char* original;
        std::optional<const char*> typed;  // absent: the field is left untouched
        const char* onDisk;  // the name the item has afterwards
        std::optional<const char*> errorNames;  // the name an error message must show
    };
    // Only typed text is trimmed: a name that already has outer spaces survives a Return on the
    // untouched field, and no undo step is added for it.
    const Case cases[] = {
        {"untouched keeps its spaces", " lead and trail ", std::nullopt, " lead and trail ", std::nullopt},
        {"typed text is trimmed", "d.txt", "  plan.txt ", "plan.txt", std::nullopt},
        {"a taken name is the one reported", "b.txt", "c.txt", "b.txt", "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the original file again in each case so every case starts from a file on disk.
        tree.file(std::string("work/") + c.original, "x");
        // Clears any error left by an earlier case so the checks below see only this one.
        actions.setErrorMessage(std::nullopt);
        actions.startRename(item(c.original));
        const bool couldUndo = undo.canUndo();
        if (c.typed)
            actions.setRenameText(*c.typed);
        actions.performRename(*actions.renameTarget(), tab());
        ASSERT_TRUE(settled());
        EXPECT_TRUE(fs::exists(tree / "work" / c.onDisk));
        if (c.errorNames) {
            ASSERT_TRUE(actions.errorMessage().has_value());
            EXPECT_TRUE(actions.errorMessage()->contains(QString::fromUtf8(*c.errorNames)))
                << actions.errorMessage()->toStdString();
            // The message must name the taken target, not the file being renamed.
            EXPECT_FALSE(actions.errorMessage()->contains(QString::fromUtf8(c.original)));
            EXPECT_TRUE(actions.renameTarget().has_value()) << "the sheet stays for a correction";
            // Closes the sheet so the next case's startRename begins afresh.
            actions.cancelRename();
        } else {
            EXPECT_FALSE(actions.errorMessage().has_value());
            EXPECT_FALSE(actions.renameTarget().has_value());
        }
        if (!c.typed) {
            EXPECT_EQ(undo.canUndo(), couldUndo) << "nothing was renamed, so nothing to undo";
        }
    }
}

// Renaming a name that is not valid UTF-8 without touching the field must leave the file under its
// original bytes and raise no error.
TEST_F(PaneActionsItemsTest, NonUtf8NameSurvivesAnUnchangedRename)
{
    tree.file("work/" + test::invalidUtf8Name(), "x");
    const FileItem odd = item(test::invalidUtf8Name().c_str());
    actions.startRename(odd);
    actions.performRename(odd, tab());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(actions.errorMessage().has_value());
    EXPECT_TRUE(fs::exists(tree / "work" / test::invalidUtf8Name()));
}

// The rename field shows hidden characters as visible marks: an untouched
// field keeps the name's bytes, and an edited one is taken as typed.
TEST_F(PaneActionsItemsTest, RenameFieldShowsHiddenCharactersVisibly)
{
    struct Case {
        std::string name;
        QString field;
        QString typed;
        std::string renamed;
    };
    // The first name holds the right-to-left override, shown as the text <U+202E>; the second
    // holds a newline, shown as the visible symbol U+240A. An untouched field keeps the real name,
    // while typed text becomes the name literally, so <U+202E> is then eight plain characters.
    const Case cases[] = {
        {"in\u202Efdp.exe", QStringLiteral("in<U+202E>fdp.exe"), QStringLiteral("in<U+202E>fdp.txt"),
         "in<U+202E>fdp.txt"},
        {"a\nb.txt", QStringLiteral("a\u240Ab.txt"), QStringLiteral("ab.txt"), "ab.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.file("work/" + c.name, "x");
        actions.startRename(item(c.name.c_str()));
        EXPECT_EQ(actions.renameText(), c.field);
        actions.performRename(*actions.renameTarget(), tab());
        ASSERT_TRUE(settled());
        EXPECT_FALSE(actions.errorMessage().has_value());
        EXPECT_TRUE(fs::exists(tree / "work" / c.name));

        actions.startRename(item(c.name.c_str()));
        actions.setRenameText(c.typed);
        actions.performRename(*actions.renameTarget(), tab());
        ASSERT_TRUE(settled());
        EXPECT_FALSE(fs::exists(tree / "work" / c.name));
        EXPECT_TRUE(fs::exists(tree / "work" / c.renamed));
    }
}

// Each copy gets " copy" before its extension; one undo removes both copies and leaves the
// originals.
TEST_F(PaneActionsItemsTest, DuplicateAndItsUndo)
{
    actions.duplicate({item("a.txt"), item("b.txt")}, tab());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "work/a copy.txt"));
    EXPECT_TRUE(fs::exists(tree / "work/b copy.txt"));
    undo.undo();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(fs::exists(tree / "work/a copy.txt"));
    EXPECT_FALSE(fs::exists(tree / "work/b copy.txt"));
    EXPECT_TRUE(fs::exists(tree / "work/a.txt"));
}

// Names follow the source: one file gives its stem (a.zip), one folder its name (Docs.zip),
// several items Archive.zip, and a second Archive.zip becomes Archive copy.zip.
TEST_F(PaneActionsItemsTest, CompressNamesTheArchive)
{
    actions.compress({item("a.txt")}, tab());
    ASSERT_TRUE(idle());
    actions.compress({item("Docs")}, tab());
    ASSERT_TRUE(idle());
    for (int round = 0; round < 2; ++round) {
        actions.compress({item("a.txt"), item("b.txt"), item("c.txt")}, tab());
        ASSERT_TRUE(idle());
    }
    for (const char* name : {"a.zip", "Docs.zip", "Archive.zip", "Archive copy.zip"})
        EXPECT_TRUE(fs::exists(tree / "work" / name)) << name;
    EXPECT_FALSE(undo.canUndo()) << "no undo for archives";
}

TEST_F(PaneActionsItemsTest, ExtractIsOfferedForOneArchiveOfAKnownKind)
{
    // Only the name and folder flag matter here; the paths need not exist.
    auto named = [](const char* name, bool folder = false) {
        return FileItem{Path("/x") / name, name, folder, 0, {}, false};
    };
    // Extensions match whatever their case (Data.ZIP) and compound tar suffixes count; two
    // archives, or a folder named like one, are not offered.
    const std::pair<FileItemList, bool> cases[] = {
        {{named("Data.ZIP")}, true},        {{named("data.tar.gz")}, true}, {{named("src.tgz")}, true},
        {{named("a.tar.bz2")}, true},       {{named("a.tar.xz")}, true},    {{named("a.tar.zst")}, true},
        {{named("photos.7z")}, true},       {{named("book.rar")}, true},    {{named("notes.txt")}, false},
        {{named("a.zip"), named("b.zip")}, false}, {{named("Backup.zip", true)}, false},
    };
    for (const auto& [items, offered] : cases) {
        SCOPED_TRACE(items.front().name);
        EXPECT_EQ(PaneActions::canExtract(items), offered);
    }
}

TEST_F(PaneActionsItemsTest, ExtractPlacesTheContentsAndReportsFailures)
{
    actions.compress({item("Docs")}, tab());
    ASSERT_TRUE(idle());
    actions.compress({item("a.txt"), item("b.txt")}, tab());
    ASSERT_TRUE(idle());
    tree.folder("out");
    tab()->navigate(tree / "out");
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    // Archives are taken from work while the tab shows out, so their contents land in the tab's
    // folder, not beside the archive.
    for (const char* name : {"Docs.zip", "Archive.zip"}) {
        actions.extract(FileItem{tree / "work" / name, name, false, 0, {}, false}, tab());
        ASSERT_TRUE(idle());
    }
    // One top-level item as it is; several in a folder named after the archive.
    EXPECT_EQ(listTree(tree / "out"),
              (std::vector<std::string>{"Archive/", "Archive/a.txt", "Archive/b.txt", "Docs/", "Docs/x"}));
    // No name was taken, so no conflict question was raised.
    EXPECT_TRUE(workspace.questions()->pending().empty());

    // A .zip file whose contents are not an archive must end in an error message.
    tree.file("work/fake.zip", "not a zip");
    actions.extract(FileItem{tree / "work/fake.zip", "fake.zip", false, 0, {}, false}, tab());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsItemsTest, ExtractOntoATakenNameAsksFirst)
{
    tree.file("work/Docs/x", "old");
    actions.compress({item("Docs")}, tab());
    ASSERT_TRUE(idle());
    const FileItem archive = item("Docs.zip");
    struct Case {
        ConflictResolution answer;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {ConflictResolution::skip, {"Docs/", "Docs/x"}},
        {ConflictResolution::keepBoth, {"Docs copy/", "Docs copy/x", "Docs/", "Docs/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each round recreates dest/Docs/x holding "taken" so the archive's Docs meets an existing
        // folder.
        tree.file("dest/Docs/x", "taken");
        // Removes the previous round's keep-both result so each answer starts from the same tree.
        fs::remove_all(tree / "dest/Docs copy");
        tab()->navigate(tree / "dest");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
        actions.extract(archive, tab());
        ASSERT_TRUE(idle());
        // Asked before anything was written.
        const auto asked = test::openQuestion(*workspace.questions(), QuestionKind::conflict);
        ASSERT_TRUE(asked.has_value());
        ASSERT_TRUE(asked->conflict.has_value());
        EXPECT_EQ(asked->jobId, 0u) << "no job waits: nothing runs until the answer";
        EXPECT_EQ(asked->conflict->existing.url, tree / "dest/Docs");
        // While the question is open, dest still holds only the old folder.
        EXPECT_EQ(listTree(tree / "dest"), (std::vector<std::string>{"Docs/", "Docs/x"}));
        test::answerConflict(*workspace.questions(), c.answer);
        ASSERT_TRUE(idle());
        EXPECT_TRUE(workspace.questions()->pending().empty());
        EXPECT_EQ(listTree(tree / "dest"), c.after);
        // Neither answer overwrites: the existing x keeps "taken", and with keep-both the
        // archive's contents go to Docs copy instead.
        EXPECT_EQ(test::readFile(tree / "dest/Docs/x"), "taken");
    }
}

namespace {

// A one-entry zip as written on Japanese Windows: host MS-DOS, the name in
// CP932 without the UTF-8 flag, the contents stored.
std::string japaneseWindowsZip(const std::string& name, const std::string& contents)
{
    // CRC-32 over the contents, one bit at a time with the reflected polynomial; 0 - (crc & 1) is
    // all ones when the low bit is set and zero otherwise, which selects the XOR without a branch.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char ch : contents) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc = ~crc;
    // Writes the low bytes of value least significant first, as zip fields are little-endian;
    // put(out, 0, 8) thus writes eight zero bytes spanning several fields.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // Both headers carry the CRC, the two sizes (equal because the data is stored uncompressed),
    // the name length and a zero extra-field length, in that order.
    auto sizes = [&](std::string& out) {
        put(out, crc, 4);
        put(out, std::uint32_t(contents.size()), 4);
        put(out, std::uint32_t(contents.size()), 4);
        put(out, std::uint32_t(name.size()), 2);
        put(out, 0, 2);
    };
    std::string zip;
    // The local header with its name and data comes first, then the central directory entry, then
    // the end record that points back at the directory by size and offset.
    put(zip, 0x04034b50, 4);
    put(zip, 20, 2);
    put(zip, 0, 2 + 2 + 4);  // flags, stored, time and date
    sizes(zip);
    zip += name + contents;
    std::string directory;
    put(directory, 0x02014b50, 4);
    put(directory, 20, 2);  // made by MS-DOS
    put(directory, 20, 2);
    put(directory, 0, 2 + 2 + 4);
    sizes(directory);
    put(directory, 0, 2 + 2 + 2);
    put(directory, 0x20, 4);
    put(directory, 0, 4);
    directory += name;
    // Taken before the directory is appended, so it is the directory's first byte.
    const std::uint32_t offset = std::uint32_t(zip.size());
    zip += directory;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, 1, 2);
    put(zip, 1, 2);
    put(zip, std::uint32_t(directory.size()), 4);
    put(zip, offset, 4);
    put(zip, 0, 2);
    return zip;
}

}  // namespace

// The same archive, lacking the UTF-8 flag, yields the Japanese name when the app language is
// Japanese and the CP437 reading under English, with the English half checked only when the system
// locale is not Japanese.
TEST_F(PaneActionsItemsTest, ExtractReadsJapaneseWindowsNamesWhenTheLanguageIsJapanese)
{
    tree.file("work/jp.zip", japaneseWindowsZip("\x93\xfa\x96\x7b.txt", "nihon"));  // "日本.txt"
    const FileItem archive{tree / "work/jp.zip", "jp.zip", false, 0, {}, false};
    tree.folder("ja");
    tab()->navigate(tree / "ja");
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    settings.setLanguage(AppLanguage::japanese);
    actions.extract(archive, tab());
    ASSERT_TRUE(idle());
    EXPECT_EQ(test::readFile(tree / "ja/\xe6\x97\xa5\xe6\x9c\xac.txt"), "nihon");

    // The CP437 expectation only holds when the system locale is not Japanese.
    if (QLocale::system().language() == QLocale::Japanese)
        GTEST_SKIP() << "the system locale is Japanese";
    tree.folder("en");
    tab()->navigate(tree / "en");
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    settings.setLanguage(AppLanguage::english);
    actions.extract(archive, tab());
    ASSERT_TRUE(idle());
    EXPECT_EQ(test::readFile(tree / "en/\xc3\xb4\xc2\xb7\xc3\xbb{.txt"), "nihon");  // CP437
}

TEST_F(PaneActionsItemsTest, CopyPathsPutsShellTextOnTheClipboard)
{
    tree.file("work/with space");
    // The plain path goes bare and the one with a space is single-quoted, joined by a space, ready
    // to paste into a shell; the app's own file clipboard stays empty.
    actions.copyPaths({item("a.txt"), item("with space")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString((tree / "work/a.txt").native() + " '" + (tree / "work/with space").native() + "'"));
    EXPECT_FALSE(workspace.clipboard().has_value());
}

// Items found away from their folders (search results) are shown selected
// in their own folders: a new tab for each folder, the finding tab kept.
TEST_F(PaneActionsItemsTest, RevealShowsEachItemSelectedInItsFolder)
{
    PaneModel& pane = *workspace.panes()[0];
    const FileItem a = item("a.txt"), docs = item("Docs");
    const FileItem x(tree / "work/Docs/x", "x");
    tab()->navigate(tree.root());
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    TabModel* finding = tab();

    // x sits in Docs while a and Docs sit in work, so two tabs open, one per folder, each
    // selecting its items, and the tab at the root stays as it was.
    actions.reveal({x, a, docs});
    ASSERT_EQ(pane.tabs().size(), 3u);
    EXPECT_EQ(finding->currentDirectory(), tree.root()) << "the tab the items were found in stays";
    std::map<Path, UrlSet> shown;
    for (TabModel* t : pane.tabs())
        if (t != finding) {
            // Each new tab loads in the background, so its selection is read only once loading has
            // ended and something is selected.
            ASSERT_TRUE(waitUntil([&] { return !t->isLoading() && !t->selection().empty(); }));
            shown[t->currentDirectory()] = t->selection();
        }
    EXPECT_EQ(shown, (std::map<Path, UrlSet>{{tree / "work", {tree / "work/a.txt", tree / "work/Docs"}},
                                             {tree / "work/Docs", {tree / "work/Docs/x"}}}));
    EXPECT_NE(pane.activeTab(), finding);
    EXPECT_FALSE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsItemsTest, NewFolderAndFile)
{
    NewItemController controller(workspace.panes()[0], &undo);
    // The connection lets requestNewFolder present the new-folder sheet through the controller.
    QObject::connect(&actions, &PaneActions::newFolderRequested, [&] { controller.setNewFolderPresented(true); });
    actions.requestNewFolder();
    controller.setNewFolderName("  Reports ");
    EXPECT_TRUE(controller.canCreateFolder());
    // The name is trimmed to Reports; success closes the sheet and clears the name.
    controller.createFolder();
    ASSERT_TRUE(settled(&controller));
    EXPECT_TRUE(fs::is_directory(tree / "work/Reports"));
    EXPECT_FALSE(controller.newFolderPresented());
    EXPECT_TRUE(controller.newFolderName().isEmpty());

    controller.setNewFolderPresented(true);
    controller.setNewFolderName("Reports");
    // Reports now exists, so this attempt fails: the sheet closes with an error but the name is
    // kept.
    controller.createFolder();
    ASSERT_TRUE(settled(&controller));
    EXPECT_TRUE(controller.errorMessage().has_value());
    EXPECT_FALSE(controller.newFolderPresented());
    EXPECT_EQ(controller.newFolderName(), "Reports") << "kept for the next attempt";

    controller.setNewFileName("notes.md");
    controller.createFile();
    ASSERT_TRUE(settled(&controller));
    EXPECT_TRUE(fs::exists(tree / "work/notes.md"));
    undo.undo();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(fs::exists(tree / "work/notes.md"));

    // In the column view the new item goes to the focused column's folder.
    tab()->setViewMode(ViewMode::column);
    tab()->setColumnFocusDirectory(tree / "work/Docs");
    controller.setNewFileName("deep.txt");
    controller.createFile();
    ASSERT_TRUE(settled(&controller));
    EXPECT_TRUE(fs::exists(tree / "work/Docs/deep.txt"));
}

// A new item becomes the selection once its folder is listed again, even
// when a filter would have hidden it or other items were selected.
TEST_F(PaneActionsItemsTest, ANewItemBecomesTheSelection)
{
    NewItemController controller(workspace.panes()[0], &undo);
    struct Case {
        const char* name;
        bool folder;
        const char* filter;
        const char* created;
    };
    const Case cases[] = {
        {"a folder", true, "", "Reports"},
        {"a file, with other items selected", false, "", "notes.md"},
        {"a file the filter would hide", false, "a.txt", "plan.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a.txt selected and a filter set; afterwards the selection must be
        // only the new item, and revealed must fire once with its path.
        tab()->setSelection({tree / "work/a.txt"});
        // The filter "a.txt" would hide plan.md, yet it must still become the selection.
        tab()->setFilterQuery(c.filter);
        // The spy is made in each case so its count covers only this creation.
        QSignalSpy revealed(tab(), &TabModel::revealed);
        c.folder ? controller.setNewFolderName(c.created) : controller.setNewFileName(c.created);
        c.folder ? controller.createFolder() : controller.createFile();
        ASSERT_TRUE(settled(&controller));
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
        EXPECT_EQ(tab()->selection(), UrlSet{tree / "work" / c.created});
        EXPECT_EQ(test::names(tab()->selectedItems()), std::vector<std::string>{c.created});
        ASSERT_EQ(revealed.count(), 1) << "the views scroll to it";
        EXPECT_EQ(revealed.front().front().value<Path>(), tree / "work" / c.created);
    }
}

}  // namespace corvane
