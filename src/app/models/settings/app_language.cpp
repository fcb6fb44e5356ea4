/*
 * Maps each AppLanguage to its stored text and back. The reverse lookup tries every entry of
 * allAppLanguages against rawValue, so the two directions cannot drift apart.
 */
#include "app/models/settings/app_language.h"

namespace corvane {

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::japanese:
        return QStringLiteral("ja");
    case AppLanguage::english:
        return QStringLiteral("en");
    case AppLanguage::system:
        break;
    }
    // system leaves the switch by break and ends up here.
    return QStringLiteral("system");
}

std::optional<AppLanguage> appLanguageFromRawValue(const QString& raw)
{
    for (AppLanguage language : allAppLanguages) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

}  // namespace corvane
