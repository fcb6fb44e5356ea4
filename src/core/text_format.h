#pragma once

#include <cstdint>

#include <QString>

#include "core/file_item.h"

namespace corvane {

// A byte count in the file style: decimal units, one decimal where it matters
// ("1.2 MB" for 1,234,567 bytes, "5 kB" for 5,000), in the user's locale.
QString formatFileSize(std::int64_t bytes);

// A date and time in the user's locale, short form.
QString formatDate(TimePoint when);

}  // namespace corvane
