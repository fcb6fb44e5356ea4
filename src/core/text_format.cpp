/*
 * Formats byte counts and dates in the current default locale; each call builds a fresh QLocale,
 * so a locale change shows on the next call.
 */
#include "core/text_format.h"

#include <QDateTime>
#include <QLocale>

namespace corvane {

QString formatFileSize(std::int64_t bytes)
{
    const QLocale locale;
    QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    const QString zeroDecimal = locale.decimalPoint() + locale.zeroDigit() + QLatin1Char(' ');
    // Drops a zero decimal before the unit: "5.0 kB" for 5,000 bytes becomes "5 kB".
    text.replace(zeroDecimal, QStringLiteral(" "));
    return text;
}

QString formatDate(TimePoint when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms.count()), QLocale::ShortFormat);
}

}  // namespace corvane
