#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/models/items/file_list_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

TEST(FileListModelTest, RowsFollowTheTabAndHeaderSortSetsTheSortOrder)
{
    TempTree tree({"folder/"});
    tree.fileOfSize("small", 10);
    tree.fileOfSize("large", 5000);
    TabModel tab(tree.root(), false);
    FileListModel model(&tab);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));

    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "folder");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "large");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "5 kB");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "--");

    model.sort(FileListModel::SizeColumn, Qt::AscendingOrder);
    ASSERT_EQ(tab.sortOrder().size(), 1u);
    EXPECT_EQ(tab.sortOrder()[0].key, SortComparator::Key::size);
    EXPECT_EQ(model.itemAt(1)->name, "small");

    tab.setFilterQuery("LARGE");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowOf(tree / "large"), 0);
}

}  // namespace corvane
