/*
 * Tests presentJob, which turns a JobProgress and a localized format key into three things a job
 * view shows: its text, its progress fraction in thousandths and its busy flag. The first test
 * checks all three in English over a table of measured and unmeasured progress. The second test
 * checks that the wording follows the Localization passed in.
 */
#include <gtest/gtest.h>

#include "app/models/jobs/job_presentation.h"

namespace corvane {

namespace {

// One row of the table. permille is compared only when busy is false.
struct PresentationCase {
    const char* name;
    JobProgress progress;
    L10nKey format;
    const char* text;
    int permille;
    bool busy;
};

// Byte counts default to zero, which the cases use to mean that no sizes are known.
JobProgress progress(int itemsDone, int itemsTotal, std::int64_t bytesDone = 0, std::int64_t bytesTotal = 0)
{
    JobProgress p;
    p.itemsDone = itemsDone;
    p.itemsTotal = itemsTotal;
    p.bytesDone = bytesDone;
    p.bytesTotal = bytesTotal;
    return p;
}

}  // namespace

// The overlay, the transfers panel and the trash place all show a job this
// way; in particular a job that has not counted its items is one item in the
// text and on the bar alike.
TEST(JobPresentationTest, TextBarAndBusyFollowWhatTheJobHasMeasured)
{
    constexpr auto transfer = L10nKey::transferProgressFormat;
    // The fraction comes from bytes when a byte total is known: 1 GB of 4 GB gives 250 and 3 MB of
    // 4 MB gives 750. Otherwise it comes from items: 2 of 5 gives 400. Zero counted items show as
    // 0 / 1, and 12 bytes of 10 is held at 1000.
    const PresentationCase cases[] = {
        {"one item, bytes known", progress(0, 1, 1'000'000'000, 4'000'000'000), transfer, "1 GB of 4 GB", 250, false},
        {"one item, size unknown", progress(0, 1), transfer, "Transferring 0 / 1", 0, true},
        {"items not counted yet", progress(0, 0), transfer, "Transferring 0 / 1", 0, true},
        {"items not counted, bytes known", progress(0, 0, 5, 10), transfer, "5 bytes of 10 bytes", 500, false},
        {"several items, by items", progress(1, 4), transfer, "Transferring 1 / 4", 250, false},
        {"several items, by bytes", progress(1, 2, 3'000'000, 4'000'000), transfer,
         "Transferring 1 / 2 · 3 MB of 4 MB", 750, false},
        {"all done", progress(3, 3), transfer, "Transferring 3 / 3", 1000, false},
        {"bytes beyond the measured total", progress(0, 1, 12, 10), transfer, "12 bytes of 10 bytes", 1000, false},
        {"restore wording", progress(2, 5), L10nKey::restoringProgressFormat, "Restoring 2 of 5…", 400, false},
        {"delete wording, one item", progress(0, 1), L10nKey::deletingProgressFormat, "Deleting 0 of 1…", 0, true},
    };
    for (const PresentationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const JobPresentation shown = presentJob(c.progress, Localization::english(), c.format);
        EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
        EXPECT_EQ(shown.busy, c.busy);
        // A busy result has no fraction to check, so permille is compared only for cases that are
        // not busy.
        if (!c.busy) {
            EXPECT_EQ(shown.permille(), c.permille);
        }
    }
}

TEST(JobPresentationTest, SpeaksTheGivenLanguage)
{
    EXPECT_EQ(presentJob(progress(2, 5), Localization::japanese(), L10nKey::restoringProgressFormat).text,
              QStringLiteral("5 項目中 2 項目を元に戻し中…"));
    // Called without a format key, so the default wording applies to the same numbers as the
    // English several-items-by-bytes case.
    EXPECT_EQ(presentJob(progress(1, 2, 3'000'000, 4'000'000), Localization::japanese()).text,
              QStringLiteral("転送中 1 / 2 · 3 MB / 4 MB"));
}

}  // namespace corvane
