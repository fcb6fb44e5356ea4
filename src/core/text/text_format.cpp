#include "core/text/text_format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace corvane {

QString formatFileSize(std::int64_t bytes)
{
    const QLocale locale;
    QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    const QString zeroDecimal = locale.decimalPoint() + locale.zeroDigit() + QLatin1Char(' ');
    text.replace(zeroDecimal, QStringLiteral(" "));
    // Qt writes "1 bytes"; one byte is singular in English.
    if ((bytes == 1 || bytes == -1) && text.endsWith(QLatin1String(" bytes")))
        text.chop(1);
    return text;
}

namespace {

QDateTime toDateTime(TimePoint when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

// Qt has no medium date format: take the locale's long one, which keeps the
// locale's order and punctuation, without the weekday and with the month
// abbreviated.
QString mediumDateFormat(const QLocale& locale)
{
    static const QRegularExpression weekday(QStringLiteral("\\s*dddd,?\\s*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// Hour and minute in the locale's short form; some locales' short form has
// seconds too (the C locale's "HH:mm:ss"), which a listing does not show.
QString hourMinuteFormat(const QLocale& locale)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

}  // namespace

QString trimmedSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString formatDate(TimePoint when)
{
    return QLocale().toString(toDateTime(when), QLocale::ShortFormat);
}

QString formatMediumDate(TimePoint when)
{
    const QLocale locale;
    return locale.toString(toDateTime(when).date(), mediumDateFormat(locale));
}

QString formatMediumDateTime(TimePoint when)
{
    const QLocale locale;
    const QDateTime dateTime = toDateTime(when);
    return locale.toString(dateTime.date(), mediumDateFormat(locale)) + QLatin1Char(' ')
           + locale.toString(dateTime.time(), hourMinuteFormat(locale));
}

}  // namespace corvane
