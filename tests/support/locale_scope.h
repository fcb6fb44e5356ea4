#pragma once

#include <chrono>

#include <QDateTime>
#include <QLocale>

#include "core/listing/file_item.h"

namespace corvane::test {

// Makes `name` the default locale for one scope, then restores the previous one.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_saved;
};

// A moment given in the machine's local time.
inline TimePoint localTime(int year, int month, int day, int hour, int minute)
{
    const QDateTime when(QDate(year, month, day), QTime(hour, minute));
    return TimePoint(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

}  // namespace corvane::test
