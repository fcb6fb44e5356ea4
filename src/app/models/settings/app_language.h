#pragma once

#include <array>
#include <optional>

#include <QString>

namespace corvane {

// The interface language the user chose. `system` follows the system's
// preferred languages (see Localization::resolve).
enum class AppLanguage { system, japanese, english };

// In the order the Settings window lists them.
inline constexpr std::array<AppLanguage, 3> allAppLanguages{
    AppLanguage::system, AppLanguage::japanese, AppLanguage::english};

// "system", "ja" or "en": the identity of the language and its stored value.
QString rawValue(AppLanguage language);

// The language whose raw value is `raw` exactly; none for any other text.
std::optional<AppLanguage> appLanguageFromRawValue(const QString& raw);

}  // namespace corvane
