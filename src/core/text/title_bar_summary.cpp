/*
 * Builds the one-line summary of an item: the name, then each fact that is present, joined by the
 * caller's separator, with dates formatted by the caller's function so that the date style is the
 * caller's choice.
 */
#include "core/text/title_bar_summary.h"

#include <QStringList>

#include "core/text/text_format.h"

namespace corvane::TitleBarSummary {

QString single(const QString& name, const std::optional<QString>& kind, std::optional<std::int64_t> byteSize,
               std::optional<TimePoint> created, std::optional<TimePoint> modified, const QString& createdLabel,
               const QString& modifiedLabel, const std::function<QString(TimePoint)>& formatDate,
               const QString& separator)
{
    QStringList parts;
    if (kind && !kind->isEmpty())
        parts.append(*kind);
    if (byteSize)
        parts.append(formatFileSize(*byteSize));
    if (created)
        parts.append(createdLabel + QLatin1Char(' ') + formatDate(*created));
    if (modified)
        parts.append(modifiedLabel + QLatin1Char(' ') + formatDate(*modified));
    if (parts.isEmpty())
        return name;
    // For name "a.txt", separator " — " and only a size of 5,000 bytes known, this gives "a.txt —
    // 5 kB".
    return name + separator + parts.join(separator);
}

}  // namespace corvane::TitleBarSummary
