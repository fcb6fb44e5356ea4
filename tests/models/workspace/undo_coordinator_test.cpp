/*
 * Tests UndoCoordinator, which keeps registered actions as forward and inverse closures, or as an
 * inverse alone, and runs undo or redo on another thread. The caller learns the end of a run from
 * the finished signal, and it learns what may run next from canUndo and canRedo. The tests check
 * how undo and redo alternate, how registering a new action ends the redo chain, and that only one
 * run happens at a time. They also check where steps registered inside a Beneath scope fall in the
 * undo order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include <QSignalSpy>

#include "app/models/workspace/undo_coordinator.h"

namespace corvane {

namespace {

// Runs one undo or redo to its end; false when nothing ran.
bool step(UndoCoordinator& undo, void (UndoCoordinator::*operation)())
{
    // The spy is made before the operation starts, so a finished signal sent during the call is
    // still counted.
    QSignalSpy finished(&undo, &UndoCoordinator::finished);
    (undo.*operation)();
    // The && stops early: when nothing started, isRunning is false and the helper returns at once
    // instead of waiting out the 5000 ms limit.
    return undo.isRunning() && finished.wait(5000);
}

}  // namespace

TEST(UndoCoordinatorTest, UndoAndRedoAlternateIndefinitely)
{
    UndoCoordinator undo;
    QSignalSpy canUndoSpy(&undo, &UndoCoordinator::canUndoChanged);
    std::atomic<int> state = 1;  // the forward effect has already happened
    undo.registerAction([&] { state = 1; }, [&] { state = 0; });
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    // Registering one action onto an empty stack raises canUndoChanged exactly once.
    EXPECT_EQ(canUndoSpy.count(), 1);

    ASSERT_TRUE(step(undo, &UndoCoordinator::undo));
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(undo.canRedo());
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(step(undo, &UndoCoordinator::redo));
    EXPECT_EQ(state, 1);
    ASSERT_TRUE(step(undo, &UndoCoordinator::undo));
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(undo.canRedo());
    ASSERT_TRUE(step(undo, &UndoCoordinator::redo));
    // Two undo and redo cycles leave the redo side empty, so this step returns false without
    // running anything and state stays 1.
    EXPECT_FALSE(step(undo, &UndoCoordinator::redo)) << "nothing more to redo";
    EXPECT_EQ(state, 1);
}

TEST(UndoCoordinatorTest, UndoOnlyOffersNoRedoAndNewActionsEndTheRedoChain)
{
    UndoCoordinator undo;
    std::atomic<int> inverseRuns = 0;
    undo.registerUndoOnly([&] { ++inverseRuns; });
    ASSERT_TRUE(step(undo, &UndoCoordinator::undo));
    // An undo-only entry is not moved to the redo side, so a second undo has nothing to run and
    // inverseRuns stays 1.
    EXPECT_FALSE(step(undo, &UndoCoordinator::undo));
    EXPECT_EQ(inverseRuns, 1);
    EXPECT_FALSE(undo.canRedo());

    std::atomic<int> value = 0;
    undo.registerAction([&] { value = 1; }, [&] { value = 0; });
    ASSERT_TRUE(step(undo, &UndoCoordinator::undo));
    EXPECT_TRUE(undo.canRedo());
    // Registering a new action after an undo drops the redo chain, which was still offered on the
    // line above.
    undo.registerAction([&] { value = 2; }, [&] { value = 0; });
    EXPECT_FALSE(undo.canRedo());
}

// The action runs off the UI thread, one at a time; an action registered
// meanwhile is kept and ends the redo chain of the one running.
TEST(UndoCoordinatorTest, RunsOffTheUiThreadOneAtATime)
{
    UndoCoordinator undo;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> offUiThread = false;
    const auto uiThread = std::this_thread::get_id();
    // The inverse blocks on its own copy of the shared future until the test releases it, which
    // keeps the coordinator running while the next checks are made.
    undo.registerAction([] {}, [&, released] {
        offUiThread = std::this_thread::get_id() != uiThread;
        released.wait();
    });
    QSignalSpy finished(&undo, &UndoCoordinator::finished);
    undo.undo();
    // While a run is in progress, neither undo nor redo is offered.
    EXPECT_TRUE(undo.isRunning());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());

    undo.registerAction([] {}, [] {});
    EXPECT_FALSE(undo.canUndo()) << "nothing starts while one runs";
    release.set_value();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(offUiThread);
    // After the finish, the action registered during the run is what can be undone, and the redo
    // chain of the finished undo is gone.
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

// Steps registered beneath come after everything already on the stack, in
// the order registered, and do not end the redo chain.
TEST(UndoCoordinatorTest, StepsRegisteredBeneathAreUndoneLastAndKeepRedo)
{
    UndoCoordinator undo;
    std::mutex mutex;
    std::vector<std::string> undone;
    // Each closure appends its name under the mutex, because inverses run on the coordinator's
    // thread and not on the test thread.
    const auto note = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            undone.push_back(name);
        };
    };
    undo.registerUndoOnly(note("first"));
    undo.registerAction([] {}, note("session"));
    ASSERT_TRUE(step(undo, &UndoCoordinator::undo));
    ASSERT_TRUE(undo.canRedo());
    {
        // While this object lives, new registrations go below what is already on the stack instead
        // of on top of it.
        const UndoCoordinator::Beneath beneath(&undo);
        undo.registerUndoOnly(note("older"));
        undo.registerUndoOnly(note("newer"));
    }
    EXPECT_TRUE(undo.canRedo());
    // Undoes until step returns false, which means the stack is empty.
    while (step(undo, &UndoCoordinator::undo)) {
    }
    // "session" comes from the undo above the block, then "first" is undone as the older top
    // entry, then "newer" and "older": the later of the two steps registered beneath is undone
    // first.
    EXPECT_EQ(undone, (std::vector<std::string>{"session", "first", "newer", "older"}));
}

}  // namespace corvane
