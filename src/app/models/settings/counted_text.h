#pragma once

#include <cstdint>

#include "app/models/settings/localization.h"

namespace corvane {

// The key to use for `count` things: English says "1 item" but "2 items", so
// a count of exactly one takes the singular pattern where the table has one.
// Japanese has no plural forms; its singular patterns read like the others.
constexpr L10nKey countedKey(L10nKey pattern, std::int64_t count)
{
    if (count != 1)
        return pattern;
    switch (pattern) {
    case L10nKey::itemCountFormat:
        return L10nKey::itemCountOneFormat;
    case L10nKey::trashConfirmFormat:
        return L10nKey::trashConfirmOneFormat;
    case L10nKey::itemsSelectedFormat:
        return L10nKey::itemsSelectedOneFormat;
    case L10nKey::locationsLeftOutFormat:
        return L10nKey::locationsLeftOutOneFormat;
    default:
        return pattern;
    }
}

// `pattern` filled with `count` (its first placeholder) and then `rest`.
template <typename... Rest>
QString formatCount(const Localization& loc, L10nKey pattern, std::int64_t count, const Rest&... rest)
{
    return loc.format(countedKey(pattern, count), static_cast<qlonglong>(count), rest...);
}

}  // namespace corvane
