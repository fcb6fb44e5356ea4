/*
 * Tests the bulk-rename sheet over three fixed items under /work. A table of field settings checks
 * the plan list rows and whether Apply is enabled. A signal spy checks that Return emits applied
 * with only the changed names, in list order. The number steppers are checked against their bounds
 * and their starting labels. The fixture shows the sheet before each test so key events reach its
 * fields.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "app/models/settings/theme.h"
#include "app/views/sheets/items/bulk_rename_sheet.h"
#include "support/test_language.h"

namespace corvane {

namespace {

// Builds an item whose path is /work joined with the name and whose display name is the same
// string, so "IMG_1.jpg" becomes /work/IMG_1.jpg.
FileItem file(const std::string& name)
{
    return FileItem(Path("/work") / name, name);
}

// One plan list row as the tests compare it; the defaulted equality lets a whole expected vector
// be compared in a single EXPECT_EQ.
struct Row {
    QString oldName;
    QString newName;
    bool newNameIsMain;  // drawn in the main text colour (a real change)
    bool operator==(const Row&) const = default;
};

// Reads every top-level row of the plan list into Rows. For each row it also checks that column 0
// (the old name) uses the secondary colour and that column 1 holds the arrow. newNameIsMain only
// records whether column 2 uses the standard dark theme's main foreground.
std::vector<Row> rowsOf(const QTreeWidget& list)
{
    std::vector<Row> rows;
    const QColor main = Theme::standardDark().foreground;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        EXPECT_EQ(item->foreground(0).color(), Theme::standardDark().secondaryForeground);
        EXPECT_EQ(item->text(1), QStringLiteral("→"));
        rows.push_back({item->text(0), item->text(2), item->foreground(2).color() == main});
    }
    return rows;
}

}  // namespace

class BulkRenameSheetTest : public ::testing::Test {
protected:
    void SetUp() override { sheet.show(); }
    test::TestLanguage english;
    // Two IMG_ files share a prefix and notes.txt does not, so a find of "IMG_" changes exactly
    // two rows and leaves one alone.
    BulkRenameSheet sheet{{file("IMG_1.jpg"), file("IMG_2.jpg"), file("notes.txt")}, nullptr};
};

TEST_F(BulkRenameSheetTest, PlanListAndApplyFollowTheFields)
{
    using Mode = BulkRenameSheet::SheetMode;
    struct Case {
        const char* name;
        Mode mode;
        QString find, replace, base;
        int start, padding;
        std::vector<Row> rows;
        bool applyEnabled;
    };
    // Every row unchanged: this is expected whenever the fields produce no real rename, and in
    // each such case Apply must be disabled.
    const std::vector<Row> unchanged = {{"IMG_1.jpg", "IMG_1.jpg", false},
                                        {"IMG_2.jpg", "IMG_2.jpg", false},
                                        {"notes.txt", "notes.txt", false}};
    // Sequence example: base "Trip", start 9 and padding 3 give 009, 010 and 011 in plan order,
    // and each keeps its own extension. The "sequence without a base" case shows that find and
    // replace text has no effect in sequence mode, and that an empty base changes nothing.
    const Case cases[] = {
        {"nothing typed", Mode::replace, "", "", "", 1, 2, unchanged, false},
        {"find matches nothing", Mode::replace, "zzz", "y", "", 1, 2, unchanged, false},
        {"find matches some", Mode::replace, "IMG_", "Trip ", "", 1, 2,
         {{"IMG_1.jpg", "Trip 1.jpg", true}, {"IMG_2.jpg", "Trip 2.jpg", true}, {"notes.txt", "notes.txt", false}},
         true},
        {"replacing with the same text", Mode::replace, "IMG", "IMG", "", 1, 2, unchanged, false},
        {"sequence without a base", Mode::sequence, "IMG_", "x", "", 1, 2, unchanged, false},
        {"sequence", Mode::sequence, "", "", "Trip", 9, 3,
         {{"IMG_1.jpg", "Trip 009.jpg", true}, {"IMG_2.jpg", "Trip 010.jpg", true}, {"notes.txt", "Trip 011.txt", true}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.findField()->setText(c.find);
        sheet.replaceField()->setText(c.replace);
        sheet.baseField()->setText(c.base);
        sheet.startStepper()->setValue(c.start);
        sheet.paddingStepper()->setValue(c.padding);
        // The mode is set after every field, so the checked list reflects all of this case's
        // fields together.
        sheet.setSheetMode(c.mode);
        EXPECT_EQ(rowsOf(*sheet.planList()), c.rows);
        EXPECT_EQ(sheet.applyButton()->isEnabled(), c.applyEnabled);
    }
}

TEST_F(BulkRenameSheetTest, ApplySendsOnlyTheChangesInPlanOrder)
{
    QSignalSpy applied(&sheet, &BulkRenameSheet::applied);
    sheet.findField()->setText(QStringLiteral("IMG_"));
    sheet.replaceField()->setText(QStringLiteral("Trip "));
    // Return in the find field activates Apply, and the spy counts each applied emission.
    QTest::keyClick(sheet.findField(), Qt::Key_Return);  // Apply is the default button
    ASSERT_EQ(applied.count(), 1);
    // The signal's first argument is the vector of rename pairs; notes.txt is absent because its
    // name does not change.
    const auto renames = applied.at(0).at(0).value<std::vector<FileSystemService::RenamePair>>();
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_EQ(renames[0].url, Path("/work/IMG_1.jpg"));
    EXPECT_EQ(renames[0].newName, "Trip 1.jpg");
    EXPECT_EQ(renames[1].newName, "Trip 2.jpg");

    // A find that matches nothing disables Apply, so the second Return must not emit again.
    sheet.findField()->setText(QStringLiteral("zzz"));
    QTest::keyClick(sheet.findField(), Qt::Key_Return);
    EXPECT_EQ(applied.count(), 1) << "Return does nothing while Apply is disabled";
}

TEST_F(BulkRenameSheetTest, SteppersStopAtTheirBounds)
{
    struct Case {
        QSpinBox* stepper;
        int set;
        int steps;
        int expected;
    };
    // Each case sets a value, possibly out of range, and then steps. The results show that start
    // is clamped to 0..9999 and padding to 1..6, both by setValue and by stepBy.
    const Case cases[] = {
        {sheet.startStepper(), 0, -1, 0},    {sheet.startStepper(), 9999, 1, 9999},
        {sheet.startStepper(), -5, 0, 0},    {sheet.startStepper(), 12000, 0, 9999},
        {sheet.paddingStepper(), 1, -1, 1},  {sheet.paddingStepper(), 6, 1, 6},
        {sheet.paddingStepper(), 0, 0, 1},   {sheet.paddingStepper(), 9, 0, 6},
    };
    for (const Case& c : cases) {
        c.stepper->setValue(c.set);
        c.stepper->stepBy(c.steps);
        EXPECT_EQ(c.stepper->value(), c.expected) << c.set << " stepped " << c.steps;
    }
    // The designed starting values and labels.
    BulkRenameSheet fresh({file("a")}, nullptr);
    // A fresh sheet checks the defaults without the values set above.
    EXPECT_EQ(fresh.startStepper()->value(), 1);
    EXPECT_EQ(fresh.paddingStepper()->value(), 2);
    // The stepper text carries a label before the value.
    EXPECT_EQ(fresh.startStepper()->text(), QStringLiteral("Start Number: 1"));
    EXPECT_EQ(fresh.paddingStepper()->text(), QStringLiteral("File Name #: 2"));
}

}  // namespace corvane

