#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/summaries.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/window_title_model.h"
#include "core/support/work_pool.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

// The title follows the newest tab asked for: the summary of a tab left
// before its details were read never replaces it, nor does one asked for
// before the window showed no tab at all.
TEST(WindowTitleModelTest, ShowsOnlyTheNewestTabsSummary)
{
    TempTree tree({"first/", "second/"});
    TabModel first(tree / "first", false);
    TabModel second(tree / "second", false);
    const Localization loc = currentLocalization();
    WindowTitleModel model;
    QSignalSpy changed(&model, &WindowTitleModel::titleChanged);
    model.update(&first, loc);
    model.update(&second, loc);
    ASSERT_TRUE(changed.wait());
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.title(), WindowTitle::summary(tree / "second", true, loc));

    model.update(&first, loc);
    model.update(nullptr, loc);
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.title(), QString());
}

}  // namespace corvane
