#include <gtest/gtest.h>

#include <QProcess>

#include "app/models/finder/fuzzy_finder_model.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace std::chrono_literals;
using test::TempTree;
using test::waitUntil;

namespace {

// What `corvane-bench rank QUERY ROOT` prints for `paths` fed on its input.
std::string benchRanking(const std::string& query, const Path& root, const std::string& paths)
{
    QProcess bench;
    bench.start(QStringLiteral(CORVANE_BENCH_PROGRAM),
                {QStringLiteral("rank"), QString::fromStdString(query), QString::fromStdString(root.native())});
    if (!bench.waitForStarted())
        return "not started";
    bench.write(paths.data(), static_cast<qint64>(paths.size()));
    bench.closeWriteChannel();
    if (!bench.waitForFinished(20000) || bench.exitCode() != 0)
        return "failed: " + bench.readAllStandardError().toStdString();
    return bench.readAllStandardOutput().toStdString();
}

}  // namespace

// The bench ranks a list of paths as the fuzzy finder ranks the folder they
// were scanned from: the same items in the same order, one NAME<TAB>PATH line
// each.
TEST(RankCommandTest, PrintsTheFuzzyFindersRankingOfTheSamePaths)
{
    TempTree tree({"src/", "src/readme.md", "src/core.cpp", "src/core_test.cpp", "docs/", "docs/Report.txt",
                   "docs/reports/", "docs/reports/q1.txt", "notes.txt"});
    FuzzyFinderModel model(tree.root(), false, 0ms);
    model.start();
    ASSERT_TRUE(waitUntil([&] { return !model.isScanning(); }, 20s));
    std::string paths;
    for (const FileItem& item : model.indexed())
        paths += item.url().native() + '\n';

    // Each query ranks differently from the one before, so a new ranking is
    // seen to have arrived.
    for (const char* query : {"re", "core", "rpq", "docs/rep", "n"}) {
        SCOPED_TRACE(query);
        const FileItemList before = model.results();
        model.setQuery(QString::fromUtf8(query));
        model.rank(false);
        ASSERT_TRUE(waitUntil([&] { return model.results() != before; }));
        std::string expected;
        for (const FileItem& item : model.results())
            expected += item.name + '\t' + item.url().native() + '\n';
        EXPECT_FALSE(model.results().empty());
        EXPECT_EQ(benchRanking(query, tree.root(), paths), expected);
    }
}

}  // namespace corvane
