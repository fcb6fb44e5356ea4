#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/models/workspace/undo_coordinator.h"

namespace corvane {

TEST(UndoCoordinatorTest, UndoAndRedoAlternateIndefinitely)
{
    UndoCoordinator undo;
    QSignalSpy canUndoSpy(&undo, &UndoCoordinator::canUndoChanged);
    int state = 1;  // the forward effect has already happened
    undo.registerAction([&] { state = 1; }, [&] { state = 0; });
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(canUndoSpy.count(), 1);

    undo.undo();
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(undo.canRedo());
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(state, 1);
    undo.undo();
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    undo.redo();  // nothing more to redo
    EXPECT_EQ(state, 1);
}

TEST(UndoCoordinatorTest, UndoOnlyOffersNoRedoAndNewActionsEndTheRedoChain)
{
    UndoCoordinator undo;
    int inverseRuns = 0;
    undo.registerUndoOnly([&] { ++inverseRuns; });
    undo.undo();
    undo.undo();
    EXPECT_EQ(inverseRuns, 1);
    EXPECT_FALSE(undo.canRedo());

    int value = 0;
    undo.registerAction([&] { value = 1; }, [&] { value = 0; });
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    undo.registerAction([&] { value = 2; }, [&] { value = 0; });
    EXPECT_FALSE(undo.canRedo());
}

}  // namespace corvane
