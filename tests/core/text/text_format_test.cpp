/*
 * Tests locale-dependent formatting of dates, date-times and file sizes, and how
 * `TitleBarSummary::single` joins a name with optional details. Each case sets its locale through
 * `LocaleScope` for the span of its own checks, so later cases and tests are not affected.
 */
#include <gtest/gtest.h>


#include "core/text/text_format.h"
#include "core/text/title_bar_summary.h"
#include "support/locale_scope.h"

namespace corvane {

using test::LocaleScope;
using test::localTime;

TEST(TextFormatTest, MediumDatesAndSizesFollowTheLocale)
{
    // `localTime` builds the time from local calendar fields; the expected strings show the same
    // fields, 15:04 on 5 December.
    const TimePoint when = localTime(2026, 12, 5, 15, 4);
    struct Case {
        const char* locale;
        const char* date;
        const char* dateTime;
        const char* size;
        const char* kilo;
    };
    // The size unit is "kB" in en_US and de_DE but "KB" in ja_JP, and de_DE uses a decimal comma.
    // 1'234'567 bytes gives 1.2 MB, so the units go by thousands with one decimal place, while
    // 3'000 gives a whole 3 kB.
    const Case cases[] = {
        {"en_US", "Dec 5, 2026", "Dec 5, 2026 3:04 PM", "1.2 MB", "3 kB"},
        {"ja_JP", "2026年12月5日", "2026年12月5日 15:04", "1.2 MB", "3 KB"},
        {"de_DE", "5. Dez. 2026", "5. Dez. 2026 15:04", "1,2 MB", "3 kB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleScope locale(c.locale);
        EXPECT_EQ(formatMediumDate(when), QString::fromUtf8(c.date));
        EXPECT_EQ(formatMediumDateTime(when), QString::fromUtf8(c.dateTime));
        EXPECT_EQ(formatFileSize(1'234'567), QString::fromUtf8(c.size));
        EXPECT_EQ(formatFileSize(3'000), QString::fromUtf8(c.kilo));
    }
}

// A locale whose short time has seconds (C) still shows hour and minute only.
TEST(TextFormatTest, MediumDateTimeHasNoSeconds)
{
    // The 37 seconds are added to show that they are dropped, not rounded into the minute.
    LocaleScope locale("C");
    EXPECT_EQ(formatMediumDateTime(localTime(2026, 12, 5, 15, 4) + std::chrono::seconds(37)),
              QStringLiteral("5 Dec 2026 15:04"));
}

TEST(TextFormatTest, OneByteIsSingular)
{
    LocaleScope locale("en_US");
    struct Case { std::int64_t bytes; const char* text; };
    // Below 1'000 the count is exact and singular only at 1; 1'000 is already 1 kB, so the step to
    // kilobytes is at 1000, not 1024.
    const Case cases[] = {{0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {999, "999 bytes"}, {1'000, "1 kB"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(TitleBarSummaryTest, JoinsTheKnownParts)
{
    LocaleScope locale("en_US");
    // A fixed date text keeps the expected strings independent of any date format; `t`'s value
    // never matters.
    const auto date = [](TimePoint) { return QStringLiteral("DATE"); };
    const QString dot = QStringLiteral(" \u00b7 ");
    const TimePoint t{};
    struct Case {
        const char* name;
        std::optional<QString> kind;
        std::optional<std::int64_t> size;
        std::optional<TimePoint> created, modified;
        const char* expected;
    };
    // Parts are joined in the order name, kind, size, created, modified. An empty kind counts as
    // absent, but a size of 0 is still shown.
    const Case cases[] = {
        {"name only", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "a"},
        {"empty kind", QString(), std::nullopt, std::nullopt, std::nullopt, "a"},
        {"everything", QStringLiteral("PDF document"), 1'234'567, t, t,
         "a · PDF document · 1.2 MB · Created DATE · Modified DATE"},
        {"modified only", std::nullopt, std::nullopt, std::nullopt, t, "a · Modified DATE"},
        {"zero bytes", std::nullopt, 0, std::nullopt, std::nullopt, "a · 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TitleBarSummary::single("a", c.kind, c.size, c.created, c.modified, "Created", "Modified", date, dot),
                  QString::fromUtf8(c.expected));
    }
}

}  // namespace corvane
