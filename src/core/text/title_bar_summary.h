#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "core/support/time_point.h"

namespace corvane::TitleBarSummary {

// One line about one item: the name, then the parts that are known, each
// after `separator`: the kind (left out when empty), the size in the file
// style, `createdLabel` and `modifiedLabel` each followed by a space and the
// formatted date. Just the name when no part is known. Any thread.
QString single(const QString& name, const std::optional<QString>& kind, std::optional<std::int64_t> byteSize,
               std::optional<TimePoint> created, std::optional<TimePoint> modified, const QString& createdLabel,
               const QString& modifiedLabel, const std::function<QString(TimePoint)>& formatDate,
               const QString& separator);

}  // namespace corvane::TitleBarSummary
