#pragma once

#include <cstdint>

#include <QString>

#include "core/support/time_point.h"

namespace corvane {

// A byte count in the file style: decimal units, one decimal where it matters
// ("1.2 MB" for 1,234,567 bytes, "5 kB" for 5,000), in the user's locale.
QString formatFileSize(std::int64_t bytes);

// The text without leading and trailing spaces and tabs; line breaks stay.
QString trimmedSpacesAndTabs(const QString& text);

// A date and time in the user's locale, short form.
QString formatDate(TimePoint when);

// Year, abbreviated month and day in the user's locale: "Dec 5, 2026" in US
// English, "2026年12月5日" in Japanese.
QString formatMediumDate(TimePoint when);

// The medium date followed by the hour and minute, with the AM/PM marker where
// the locale uses one: "Dec 5, 2026 3:04 PM".
QString formatMediumDateTime(TimePoint when);

}  // namespace corvane
