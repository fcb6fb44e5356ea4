/*
 * Tests the new-folder and new-file sheets driven by a NewItemController over a pane rooted in a
 * temporary tree. Typed names enable Create only when they are creatable. Return creates the
 * trimmed name and closes the sheet, while Escape or Cancel closes it and clears the name. Closing
 * the window keeps the name for the next time, and the labels follow the language. The
 * controller's presented flags decide which sheet shows, so tests set a flag rather than calling
 * show.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/models/actions/new_item_controller.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/sheets/items/new_item_sheet.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;

namespace {

// A temporary tree with one existing folder, a pane at its root, and the controller that both
// sheets share.
struct SheetFixture {
    TempTree tree{"existing/"};
    PaneModel pane{tree.root(), false};
    NewItemController controller{&pane, nullptr};
};

}  // namespace

TEST(NewItemSheetTest, CreateIsEnabledOnlyForACreatableName)
{
    SheetFixture f;
    // Both kinds follow the same name rules, so every case runs for each kind.
    for (auto kind : {NewItemSheet::Kind::folder, NewItemSheet::Kind::file}) {
        NewItemSheet sheet(&f.controller, kind);
        // Blank or whitespace-only names, "." and ".." (also after trimming), and any name
        // containing a slash are refused. A leading dot and "..." are accepted, and surrounding
        // spaces are allowed because the name is trimmed.
        const struct {
            const char* typed;
            bool enabled;
        } cases[] = {
            {"", false}, {"   \t ", false}, {"a", true}, {"  name with spaces  ", true}, {".", false},
            {"..", false}, {" .. ", false}, {"a/b", false}, {"/", false}, {".hidden", true}, {"...", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == NewItemSheet::Kind::folder ? "folder: " : "file: ") + c.typed);
            // Cleared before each case so typed text does not build up across cases.
            sheet.nameField()->clear();
            QTest::keyClicks(sheet.nameField(), QString::fromUtf8(c.typed));
            EXPECT_EQ(sheet.createButton()->isEnabled(), c.enabled);
        }
    }
}

TEST(NewItemSheetTest, ReturnCreatesAndEscapeCancels)
{
    SheetFixture f;
    NewItemSheet folderSheet(&f.controller, NewItemSheet::Kind::folder);
    NewItemSheet fileSheet(&f.controller, NewItemSheet::Kind::file);

    // Only the folder flag is set, so only the folder sheet becomes visible.
    f.controller.setNewFolderPresented(true);
    EXPECT_TRUE(folderSheet.isVisible());
    EXPECT_FALSE(fileSheet.isVisible());
    QTest::keyClicks(folderSheet.nameField(), " New Stuff ");
    QTest::keyClick(folderSheet.nameField(), Qt::Key_Return);
    // Creation runs asynchronously, so the test waits for the controller to finish before it
    // checks the disk.
    ASSERT_TRUE(test::waitUntil([&] { return !f.controller.isCreating(); }));
    EXPECT_TRUE(std::filesystem::is_directory(f.tree / "New Stuff")) << "the name is trimmed";
    EXPECT_FALSE(folderSheet.isVisible());
    EXPECT_FALSE(f.controller.newFolderPresented());
    // After a successful create the sheet closes, the presented flag clears and the field is
    // emptied for the next time.
    EXPECT_TRUE(folderSheet.nameField()->text().isEmpty());

    // Return on a blank name does nothing: the sheet stays open.
    f.controller.setNewFilePresented(true);
    QTest::keyClicks(fileSheet.nameField(), "  ");
    QTest::keyClick(fileSheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(fileSheet.isVisible());

    // Escape cancels: the sheet closes, the name is emptied, nothing is created.
    QTest::keyClicks(fileSheet.nameField(), "draft.txt");
    QTest::keyClick(fileSheet.nameField(), Qt::Key_Escape);
    EXPECT_FALSE(fileSheet.isVisible());
    EXPECT_FALSE(f.controller.newFilePresented());
    EXPECT_TRUE(f.controller.newFileName().isEmpty());
    // After Escape, neither the untrimmed nor the trimmed name may exist.
    EXPECT_FALSE(std::filesystem::exists(f.tree / "  draft.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.tree / "draft.txt"));

    // The Cancel button does the same.
    f.controller.setNewFilePresented(true);
    QTest::keyClicks(fileSheet.nameField(), "other.txt");
    fileSheet.cancelButton()->click();
    EXPECT_FALSE(fileSheet.isVisible());
    EXPECT_TRUE(f.controller.newFileName().isEmpty());
}

TEST(NewItemSheetTest, ClosingTheWindowKeepsTheName)
{
    SheetFixture f;
    NewItemSheet sheet(&f.controller, NewItemSheet::Kind::file);
    f.controller.setNewFilePresented(true);
    QTest::keyClicks(sheet.nameField(), "notes.md");
    // Closing the window differs from Cancel: the presented flag clears, but the typed name stays
    // in the controller and reappears in the field when the sheet is presented again.
    sheet.close();
    EXPECT_FALSE(f.controller.newFilePresented());
    EXPECT_EQ(f.controller.newFileName(), "notes.md");

    f.controller.setNewFilePresented(true);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.nameField()->text(), "notes.md");
}

TEST(NewItemSheetTest, LabelsInBothLanguages)
{
    SheetFixture f;
    test::TestLanguage language;
    NewItemSheet sheet(&f.controller, NewItemSheet::Kind::folder);
    EXPECT_EQ(sheet.windowTitle(), "New Folder");
    EXPECT_EQ(sheet.nameField()->placeholderText(), "Folder Name");
    EXPECT_EQ(sheet.createButton()->text(), "Create");
    EXPECT_EQ(sheet.cancelButton()->accessibleName(), "Cancel");
    // The sheet is already open, and switching to Japanese must update its title, placeholder,
    // button text and accessible name.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(sheet.windowTitle(), "新規フォルダ");
    EXPECT_EQ(sheet.nameField()->placeholderText(), "フォルダ名");
    EXPECT_EQ(sheet.createButton()->text(), "作成");
    EXPECT_EQ(sheet.cancelButton()->accessibleName(), "キャンセル");
}

}  // namespace corvane
