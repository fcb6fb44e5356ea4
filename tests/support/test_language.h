#pragma once

#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "support/temp_settings.h"

namespace corvane::test {

// Widgets receive QEvent::LanguageChange posted; this delivers what is pending.
inline void deliverLanguageChange()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

namespace detail {

// A base, so that own settings exist before the provider and outlive it.
struct SettingsHolder {
    std::unique_ptr<TempSettings> own;
};

}  // namespace detail

// The language of a test, put in force the way the application does it: the
// language setting and a LocalizationProvider over it (on a system whose
// preferred language is English). set() returns once every widget has
// relabelled. Uses the given settings, which must outlive it, or settings of
// its own in a temporary file.
class TestLanguage : private detail::SettingsHolder {
public:
    explicit TestLanguage(AppLanguage language = AppLanguage::english)
        : SettingsHolder{std::make_unique<TempSettings>()}, m_settings(own->settings),
          m_provider(withLanguage(m_settings, language), QStringList{QStringLiteral("en-US")})
    {
        deliverLanguageChange();
    }
    explicit TestLanguage(AppSettings& settings, AppLanguage language = AppLanguage::english)
        : SettingsHolder{}, m_settings(settings),
          m_provider(withLanguage(settings, language), QStringList{QStringLiteral("en-US")})
    {
        deliverLanguageChange();
    }
    TestLanguage(const TestLanguage&) = delete;
    TestLanguage& operator=(const TestLanguage&) = delete;

    void set(AppLanguage language)
    {
        m_settings.setLanguage(language);
        deliverLanguageChange();
    }
    AppSettings& settings() { return m_settings; }
    const LocalizationProvider& provider() const { return m_provider; }

private:
    static AppSettings& withLanguage(AppSettings& settings, AppLanguage language)
    {
        settings.setLanguage(language);
        return settings;
    }

    AppSettings& m_settings;
    LocalizationProvider m_provider;
};

}  // namespace corvane::test
