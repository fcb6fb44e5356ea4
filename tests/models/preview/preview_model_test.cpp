#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/models/preview/preview_model.h"
#include "core/support/work_pool.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

// A file asked for before the newest is never shown, however its read
// ends; asking again for the newest reads nothing.
TEST(PreviewModelTest, ShowsOnlyTheNewestFile)
{
    TempTree tree;
    tree.file("first.txt", "first");
    tree.file("second.txt", "second");
    PreviewModel model;
    QSignalSpy loaded(&model, &PreviewModel::loaded);
    model.load(tree / "first.txt", QSize(100, 100));
    model.load(tree / "second.txt", QSize(100, 100));
    ASSERT_TRUE(loaded.wait());
    // Both reads have ended and handed their results over.
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(model.content().kind, PreviewKind::text);
    EXPECT_EQ(model.content().text, QStringLiteral("second"));
    EXPECT_FALSE(model.isLoading());

    model.load(tree / "second.txt", QSize(100, 100));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.loadCount(), 1);
}

}  // namespace corvane
