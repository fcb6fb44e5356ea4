#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "app/models/settings/app_settings.h"

namespace corvane::test {

// Settings of a test's own, in a temporary file, so that no test reads or
// writes the user's.
struct TempSettings {
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    AppSettings settings{store};
};

}  // namespace corvane::test
