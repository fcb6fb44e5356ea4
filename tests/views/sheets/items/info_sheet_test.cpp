/*
 * Tests the info sheet's permission editor on a real temporary file set to mode 0640. Clicking the
 * nine owner, group and others boxes writes the new mode to disk and updates the Permissions row.
 * A permission changer that throws produces a localized error and puts the boxes back. A symbolic
 * link shows all its boxes disabled. The sheet loads asynchronously, so each test first waits
 * until permissions() returns non-null.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>

#include "app/views/sheets/items/info_sheet.h"
#include "core/filesystem/file_system_service.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
using Who = PermissionEditor::Who;
using Access = PermissionEditor::Access;

namespace {

// The nine boxes as "rwxr-x---".
QString boxes(const InfoSheet& sheet)
{
    // Walks owner, group and others in that order, with read, write and execute within each, so
    // mode 0640 reads "rw-r-----".
    const std::pair<Access, char> letters[] = {{Access::read, 'r'}, {Access::write, 'w'}, {Access::execute, 'x'}};
    QString shown;
    for (const Who who : {Who::owner, Who::group, Who::others})
        for (const auto& [access, letter] : letters)
            shown += sheet.permissionBox(who, access)->isChecked() ? QChar(letter) : QChar('-');
    return shown;
}

// Returns the value of the row labelled Permissions in English or Japanese, or an empty string
// when no such row is shown.
QString permissionsRow(const InfoSheet& sheet)
{
    for (const auto& [label, value] : sheet.shownRows())
        if (label == QStringLiteral("Permissions") || label == QStringLiteral("権限"))
            return value;
    return {};
}

}  // namespace

class InfoSheetTest : public ::testing::Test {
protected:
    // Sets the mode before each test so the starting boxes do not depend on the process umask.
    void SetUp() override { ::chmod(file.c_str(), 0640); }

    TempTree tree{"notes.txt"};
    const Path file = tree / "notes.txt";
    // A separate file-system service used to read the mode back from disk, independent of what the
    // sheet shows.
    const FileSystemService fs{};
    test::TestLanguage language;
    QWidget window;
};

TEST_F(InfoSheetTest, TheOwnerChangesPermissionsWithTheBoxes)
{
    InfoSheet sheet(file, &window);
    ASSERT_TRUE(waitUntil([&] { return sheet.permissions() != nullptr; }));
    EXPECT_EQ(boxes(sheet), QStringLiteral("rw-r-----"));
    EXPECT_EQ(permissionsRow(sheet), QStringLiteral("640"));
    QCheckBox* ownerExecute = sheet.permissionBox(Who::owner, Access::execute);
    EXPECT_TRUE(ownerExecute->isEnabled());
    EXPECT_EQ(ownerExecute->accessibleName(), QStringLiteral("Owner: Execute"));

    struct Step {
        Who who;
        Access access;
        const char* shown;
        int mode;
    };
    // Each step flips one box, and the expected mode follows from that bit. Owner execute adds
    // 0100 (0640 to 0740), others read adds 0004 (0744), and clearing owner write removes 0200
    // (0544).
    const Step steps[] = {{Who::owner, Access::execute, "rwxr-----", 0740},
                          {Who::others, Access::read, "rwxr--r--", 0744},
                          {Who::owner, Access::write, "r-xr--r--", 0544}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        sheet.permissionBox(step.who, step.access)->click();
        EXPECT_EQ(boxes(sheet), QString::fromLatin1(step.shown));
        // The change reaches the disk asynchronously, so the test polls the file's mode instead of
        // reading it once.
        ASSERT_TRUE(waitUntil([&] { return fs.info(file).posixPermissions == step.mode; }));
        // The row shows the mode in octal, so 0744 appears as "744".
        EXPECT_EQ(permissionsRow(sheet), QString::number(step.mode, 8));
    }
    // After the last step the editor must finish applying and leave no error text.
    ASSERT_TRUE(waitUntil([&] { return !sheet.permissions()->isApplying(); }));
    EXPECT_TRUE(sheet.permissionErrorText().isEmpty());
}

TEST_F(InfoSheetTest, ARefusalShowsTheItemAndTheReasonAndFollowsTheLanguage)
{
    // A permission changer that always throws operation_not_permitted. It is passed as the fifth
    // constructor argument, after the real info reader and directory sizer.
    auto refuse = [](const Path& url, int) {
        throw std::filesystem::filesystem_error("cannot change permissions", url,
                                                std::make_error_code(std::errc::operation_not_permitted));
    };
    InfoSheet sheet(file, &window, readFileInfo, measureDirectorySize, refuse);
    ASSERT_TRUE(waitUntil([&] { return sheet.permissions() != nullptr; }));
    sheet.permissionBox(Who::others, Access::write)->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.permissionErrorText().isEmpty(); }));
    // The message names the item by its file name and ends with the error code's message text.
    EXPECT_EQ(sheet.permissionErrorText(), QStringLiteral("The permissions of “notes.txt” couldn't be changed: Permission denied"));
    EXPECT_EQ(boxes(sheet), QStringLiteral("rw-r-----")) << "the box goes back to what the item has";
    EXPECT_EQ(fs.info(file).posixPermissions, 0640);

    // Switching the language updates the error already shown, the accessible names and the column
    // header labels without reopening the sheet.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(sheet.permissionErrorText(), QStringLiteral("「notes.txt」の権限を変更できませんでした: アクセス権がありません"));
    EXPECT_EQ(sheet.permissionBox(Who::group, Access::read)->accessibleName(), QStringLiteral("グループ: 読み取り"));
    const QStringList headers = [&] {
        QStringList texts;
        for (const QLabel* label : sheet.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }();
    for (const char* text : {"所有者", "グループ", "その他", "読み取り", "書き込み", "実行"})
        EXPECT_TRUE(headers.contains(QString::fromUtf8(text))) << text;
}

TEST_F(InfoSheetTest, ALinkShowsItsBitsButCannotChangeThem)
{
    // The sheet is opened on the link rather than its target, and every one of its boxes must be
    // disabled.
    const Path link = tree.symlink("link", file);
    InfoSheet sheet(link, &window);
    ASSERT_TRUE(waitUntil([&] { return sheet.permissions() != nullptr; }));
    for (const Who who : {Who::owner, Who::group, Who::others})
        for (const Access access : {Access::read, Access::write, Access::execute})
            EXPECT_FALSE(sheet.permissionBox(who, access)->isEnabled());
}

}  // namespace corvane
