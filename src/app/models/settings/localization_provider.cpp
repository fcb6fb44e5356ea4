/*
 * Keeps the string table in force in step with the language setting. Each constructor resolves the
 * table from the setting and the preferred language tags, hands it to the models' messages through
 * setMessageLocalization, and installs Qt's Japanese translator when the table is Japanese. update
 * runs on each languageChanged signal and returns early when the resolved table is unchanged.
 * Otherwise it makes sure QEvent::LanguageChange reaches the application once, either through the
 * translator change or by sending the event itself. The destructor resets the message table and
 * removes the translator.
 */
#include "app/models/settings/localization_provider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/error_messages.h"

namespace corvane {

LocalizationProvider::LocalizationProvider(AppSettings& settings, QObject* parent)
    : LocalizationProvider(settings, QLocale::system().uiLanguages(), parent)
{
}

LocalizationProvider::LocalizationProvider(AppSettings& settings, QStringList preferredLanguages, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_preferredLanguages(std::move(preferredLanguages)),
      m_current(Localization::resolve(settings.language(), m_preferredLanguages))
{
    installQtTranslations(m_current.language() == AppLanguage::japanese);
    setMessageLocalization(m_current);
    connect(&m_settings, &AppSettings::languageChanged, this, &LocalizationProvider::update);
}

LocalizationProvider::~LocalizationProvider()
{
    resetMessageLocalization();
    installQtTranslations(false);
}

void LocalizationProvider::update()
{
    const Localization resolved = Localization::resolve(m_settings.language(), m_preferredLanguages);
    if (resolved == m_current)
        return;
    m_current = resolved;
    setMessageLocalization(m_current);
    // A true result means Qt already announced the change when its translator came or went, so
    // sending the event below as well would announce it twice.
    if (installQtTranslations(m_current.language() == AppLanguage::japanese))
        return;
    // Without Qt's translations (the package is optional) nothing else tells
    // the widgets; announce it the same way.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &change);
    }
}

bool LocalizationProvider::installQtTranslations(bool install)
{
    // When nothing changes, or no application exists yet, this reports that no announcement
    // happened, so update sends one itself.
    if (install == m_qtTranslationsInstalled || !QCoreApplication::instance())
        return false;
    if (install) {
        // Without the translations package Qt's texts simply stay English.
        if (m_qtTranslator.isEmpty()
            && !m_qtTranslator.load(QStringLiteral("qtbase_ja"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return false;
        // The installed flag follows installTranslator's result, so a refused install is tried
        // again on the next change.
        m_qtTranslationsInstalled = QCoreApplication::installTranslator(&m_qtTranslator);
        return m_qtTranslationsInstalled;
    }
    m_qtTranslationsInstalled = false;
    return QCoreApplication::removeTranslator(&m_qtTranslator);
}

Localization currentLocalization()
{
    return messageLocalization();
}

}  // namespace corvane
