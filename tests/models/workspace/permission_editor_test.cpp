/*
 * Tests PermissionEditor, which edits an item's POSIX mode bits through an injected apply
 * function. Editing is allowed for the owner or user id 0, but never through a symbolic link or
 * when the bits are unknown. Each box maps to one bit from sys/stat.h. A change shows in mode() at
 * once while the apply function runs in the background, one call at a time; changes asked while a
 * call is running end up in a single later call with the newest bits. A thrown filesystem_error
 * rolls the bits back and leaves an error message, which the next change clears.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include <QSignalSpy>

#include "app/models/workspace/permission_editor.h"
#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
using Who = PermissionEditor::Who;
using Access = PermissionEditor::Access;

namespace {

// Builds the smallest FileInfo the editor reads: mode bits, owner user id and the link flag. The
// fixed name "a.txt" is what error messages quote.
FileInfo infoOf(int mode, unsigned owner, bool link = false)
{
    FileInfo info;
    info.name = "a.txt";
    info.posixPermissions = mode;
    info.ownerID = owner;
    info.isSymbolicLink = link;
    return info;
}

}  // namespace

TEST(PermissionEditorTest, OnlyTheOwnerOrTheSuperuserMayEditAndNeverThroughALink)
{
    FileInfo withoutBits = infoOf(0644, 1000);
    // Emptying the optional bits leaves the editor with nothing to start from, so that case must
    // not be editable.
    withoutBits.posixPermissions.reset();
    struct Case {
        const char* name;
        FileInfo info;
        unsigned user;
        bool editable;
    };
    const Case cases[] = {
        {"owner", infoOf(0644, 1000), 1000, true},
        {"someone else", infoOf(0644, 1000), 1001, false},
        {"superuser", infoOf(0644, 1000), 0, true},
        {"symbolic link", infoOf(0755, 1000, true), 1000, false},
        {"bits unknown", withoutBits, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int applied = 0;
        // The third argument is the current user's id, compared with the item's owner; the
        // callback only counts calls so the test can see whether a change was sent to disk.
        PermissionEditor editor("/x/a.txt", c.info, c.user, [&](const Path&, int) { ++applied; });
        EXPECT_EQ(editor.isEditable(), c.editable);
        // On a non-editable item this set is ignored: the bit stays clear and no apply call
        // follows.
        editor.set(Who::others, Access::write, true);
        EXPECT_EQ(editor.isSet(Who::others, Access::write), c.editable);
        // The apply call runs in the background, so the count is read only after the editor
        // reports that it has finished.
        waitUntil([&] { return !editor.isApplying(); });
        EXPECT_EQ(applied, c.editable ? 1 : 0);
    }
}

TEST(PermissionEditorTest, EachBoxIsOneBit)
{
    // All nine boxes, each paired with the single stat.h permission constant it must equal.
    const struct {
        Who who;
        Access access;
        int bit;
    } cases[] = {
        {Who::owner, Access::read, S_IRUSR},  {Who::owner, Access::write, S_IWUSR},  {Who::owner, Access::execute, S_IXUSR},
        {Who::group, Access::read, S_IRGRP},  {Who::group, Access::write, S_IWGRP},  {Who::group, Access::execute, S_IXGRP},
        {Who::others, Access::read, S_IROTH}, {Who::others, Access::write, S_IWOTH}, {Who::others, Access::execute, S_IXOTH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PermissionEditor::bit(c.who, c.access), c.bit) << std::oct << c.bit;
}

TEST(PermissionEditorTest, ChangesReachTheDiskAtOnceAndInOrder)
{
    TempTree tree({"a.txt"});
    const Path file = tree / "a.txt";
    ::chmod(file.c_str(), 04644);
    const FileSystemService fs;

    // The first chmod waits until the test lets it go, while two more
    // changes are asked: the item must end with the last bits.
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::vector<int> applied;  // guarded by mutex
    auto apply = [&](const Path& url, int mode) {
        std::unique_lock lock(mutex);
        applied.push_back(mode);
        // The first apply call blocks while holding the mutex until the test sets go, so the
        // second and third set calls are made while a change is still in flight.
        if (applied.size() == 1)
            released.wait(lock, [&] { return go; });
        fs.setPermissions(url, mode);
    };
    PermissionEditor editor(file, fs.info(file), ::geteuid(), apply);
    QSignalSpy settled(&editor, &PermissionEditor::settled);
    editor.set(Who::owner, Access::execute, true);
    editor.set(Who::group, Access::write, true);
    editor.set(Who::others, Access::read, false);
    // mode() already shows all three changes: 04644 plus owner execute 0100 is 04744, plus group
    // write 0020 is 04764, minus others read 0004 is 04760.
    EXPECT_EQ(editor.mode(), 04760);
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }));
    // Only two calls reach the callback: 04744 from the first set, then 04760, the newest bits.
    // The 04764 in between is never applied.
    EXPECT_EQ(applied, (std::vector<int>{04744, 04760})) << "one change at a time, the set-user-id bit kept";
    EXPECT_EQ(fs.info(file).posixPermissions, 04760);
    EXPECT_FALSE(editor.error());
}

TEST(PermissionEditorTest, ARefusalRestoresTheBitsAndSaysWhyInBothLanguages)
{
    const Path file = "/work/a.txt";
    // Every apply fails with operation_not_permitted, the error the message reports as "Permission
    // denied".
    PermissionEditor editor(file, infoOf(0644, 1000), 1000, [](const Path& url, int) {
        throw std::filesystem::filesystem_error("cannot change permissions", url,
                                                std::make_error_code(std::errc::operation_not_permitted));
    });
    QSignalSpy settled(&editor, &PermissionEditor::settled);
    editor.set(Who::others, Access::write, true);
    ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }));
    // After the refusal the mode is back at 0644 and the box reads as clear again.
    EXPECT_EQ(editor.mode(), 0644);
    EXPECT_FALSE(editor.isSet(Who::others, Access::write));
    EXPECT_EQ(editor.errorMessage(Localization::english()),
              QStringLiteral("The permissions of “a.txt” couldn't be changed: Permission denied"));
    EXPECT_EQ(editor.errorMessage(Localization::japanese()),
              QStringLiteral("「a.txt」の権限を変更できませんでした: アクセス権がありません"));

    editor.set(Who::owner, Access::execute, true);
    // The next set call must clear the earlier refusal at once, before its own apply has run.
    EXPECT_FALSE(editor.error()) << "a new change clears the old refusal";
}

}  // namespace corvane
