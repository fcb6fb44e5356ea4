/*
 * Tests how WorkspaceView splits its width between two given widgets. The split follows the stored
 * fraction, but each pane is kept at least 220 points wide, and the panes get half each when two
 * minimums do not fit. A divider drag writes the fraction live, measured from where the drag
 * began, and the hidden-files preference is pushed into the workspace on show and on change. For
 * example, at a width of 1000 a stored 0.1 gives 100 points, so the left pane is raised to 220.
 */
#include <gtest/gtest.h>

#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/shell/workspace_view.h"
#include "support/temp_settings.h"

namespace corvane {

namespace {
struct Fixture : test::TempSettings {
    WorkspaceModel workspace{false};
    QWidget* left = new QWidget;
    QWidget* right = new QWidget;
    WorkspaceView view{&workspace, &settings, left, right};
};
}  // namespace

TEST(WorkspaceViewTest, SplitsByTheStoredFractionWithinTheMinimums)
{
    const struct {
        int width;
        double fraction;
        bool rightHidden;
        int left;
    } cases[] = {
        {1000, 0.5, false, 500},
        {1000, 0.1, false, 220},  // stored 0.1 stays stored; the pane is kept at 220
        {400, 0.8, false, 200},   // two 220-point panes do not fit: half each
        {1000, 0.5, true, 1000},  // the left pane alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Fixture f;
        f.settings.setPaneSplitFraction(c.fraction);
        f.settings.setRightPaneHidden(c.rightHidden);
        f.view.resize(c.width, 300);
        f.view.show();
        EXPECT_EQ(f.left->width(), c.left);
        EXPECT_EQ(f.right->isVisible(), !c.rightHidden);
        EXPECT_EQ(f.view.handle()->isVisible(), !c.rightHidden);
        EXPECT_DOUBLE_EQ(f.settings.paneSplitFraction(), c.fraction);
        if (!c.rightHidden) {
            // The right widget starts one point after the left pane, just past the divider handle.
            EXPECT_EQ(f.right->x(), c.left + 1);
        }
    }
}

TEST(WorkspaceViewTest, DividerDragWritesTheFractionLiveFromWhereItStarted)
{
    Fixture f;
    f.view.resize(1000, 300);
    f.view.show();
    f.view.beginDrag();
    f.view.dragBy(100);
    // The drag starts from 0.5 of 1000; moving 100 points gives 600, or 0.6.
    EXPECT_DOUBLE_EQ(f.settings.paneSplitFraction(), 0.6);
    EXPECT_EQ(f.left->width(), 600);
    // 0.5 plus 450/1000 is 0.95, which is capped at (1000 − 220)/1000 = 0.78.
    f.view.dragBy(450);  // from the start of the drag, not from 0.6
    EXPECT_DOUBLE_EQ(f.settings.paneSplitFraction(), 0.78);
    f.view.endDrag();
    f.view.beginDrag();
    // The drag goes far past the left edge, so it is held at 220/1000 = 0.22.
    f.view.dragBy(-2000);
    EXPECT_DOUBLE_EQ(f.settings.paneSplitFraction(), 0.22);
    f.view.endDrag();

    f.view.resize(400, 300);
    f.view.beginDrag();
    f.view.dragBy(50);
    // At a width of 400 the panes are split in half, so a drag does nothing and the stored
    // fraction is kept.
    EXPECT_DOUBLE_EQ(f.settings.paneSplitFraction(), 0.22);  // ignored below 2 × 220
}

TEST(WorkspaceViewTest, HiddenFilesPreferenceReachesEveryTabWhenShownAndOnChange)
{
    Fixture f;
    // The preference is stored before the view is built, so the check below shows the view applies
    // it only once shown.
    f.store.setValue("showHidden", true);
    AppSettings stored(f.store);
    WorkspaceView view(&f.workspace, &stored, new QWidget, new QWidget);
    EXPECT_FALSE(f.workspace.showHidden());
    view.show();
    EXPECT_TRUE(f.workspace.showHidden());
    EXPECT_TRUE(f.workspace.panes()[1]->activeTab()->showHidden());
    stored.setShowHidden(false);
    EXPECT_FALSE(f.workspace.panes()[0]->activeTab()->showHidden());
}

}  // namespace corvane
