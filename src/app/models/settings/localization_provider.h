#pragma once

#include <QObject>
#include <QStringList>
#include <QTranslator>

#include "app/models/settings/localization.h"

namespace corvane {

class AppSettings;

// The string table in force, resolved from AppSettings::language and the
// system's preferred languages, and kept up to date when the setting changes.
// The application creates one for its whole run.
//
// A change is announced once, the way Qt announces a new translator: the
// application receives QEvent::LanguageChange and Qt delivers it to every
// widget of every window (posted, so it arrives on the next turn of the event
// loop). Each widget re-reads its own texts from currentLocalization() in
// changeEvent(); nobody hands a language to another widget. So a new choice
// re-labels all windows at once, without restart.
//
// While the Japanese table is in force, Qt's own Japanese translations
// (qtbase_ja.qm: standard dialog buttons, input context menus) are installed
// on the application; installing or removing them is itself the announcement,
// and Qt's standard buttons re-label themselves on it.
//
// UI thread only. `settings` must outlive this object.
class LocalizationProvider : public QObject {
    Q_OBJECT
public:
    // Uses the system's preferred languages (QLocale::system().uiLanguages()).
    explicit LocalizationProvider(AppSettings& settings, QObject* parent = nullptr);
    // With an explicit list of preferred language tags, most preferred first.
    LocalizationProvider(AppSettings& settings, QStringList preferredLanguages, QObject* parent = nullptr);
    ~LocalizationProvider() override;

    const Localization& current() const { return m_current; }

    // Whether Qt's own Japanese texts are installed right now.
    bool qtTranslationsInstalled() const { return m_qtTranslationsInstalled; }

private:
    void update();
    // Whether Qt announced the change (it does when its translator comes or goes).
    bool installQtTranslations(bool install);

    AppSettings& m_settings;
    QStringList m_preferredLanguages;
    Localization m_current;
    QTranslator m_qtTranslator;
    bool m_qtTranslationsInstalled = false;
};

// The table in force: the live provider's current table, and before any
// provider exists the system's preferred language. What every widget reads
// its texts from, and the same table the models' messages use
// (messageLocalization()). Thread-safe.
Localization currentLocalization();

}  // namespace corvane
