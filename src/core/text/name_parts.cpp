/*
 * Splits a name at its last dot into stem and extension, and shortens a stem to a byte budget
 * without splitting a UTF-8 character.
 */
#include "core/text/name_parts.h"

namespace corvane {

NameParts splitExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string shortenedStem(std::string_view stem, std::size_t room)
{
    if (stem.size() <= room)
        return std::string(stem);
    std::size_t cut = room;
    // Steps back over continuation bytes: for "aé" (61 C3 A9) and room 2, stem[2] is A9, so the
    // cut moves to 1 and "a" remains.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(stem.substr(0, cut));
}

}  // namespace corvane
