/*
 * Checks that PathEntryModel emits resolved only for its latest resolve call. An earlier path that
 * resolves later gets no answer, and a resolve followed by cancel gets none either. Each time,
 * waiting for the shared work pool to go idle and then processing events hands over whatever
 * results the workers posted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/models/workspace/path_entry_model.h"
#include "core/support/work_pool.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using Resolution = PathClipboardService::Resolution;

// Only the newest submit is answered: an older one that resolves later, or
// one given up, never moves the tab.
TEST(PathEntryModelTest, AnswersOnlyTheNewestSubmit)
{
    TempTree tree({"first/", "second/"});
    PathEntryModel model;
    // Every emitted resolution is recorded, so a stale answer would show up as an extra entry.
    std::vector<std::optional<Resolution>> answers;
    QObject::connect(&model, &PathEntryModel::resolved,
                     [&](const std::optional<Resolution>& resolution) { answers.push_back(resolution); });
    model.resolve(QByteArray::fromStdString((tree / "first").native()));
    model.resolve(QByteArray::fromStdString((tree / "second").native()));
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    // Two submits, one answer: only the later path, "second", may be reported as a directory.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front(), Resolution::directory(tree / "second"));

    model.resolve(QByteArray::fromStdString((tree / "first").native()));
    // cancel right after a submit must drop its answer, so the count stays at one.
    model.cancel();
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1u);
}

}  // namespace corvane
