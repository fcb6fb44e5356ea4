#include "core/search/name_pattern.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool containsFolded(std::string_view name, std::string_view lowerNeedle)
{
    const auto it = std::search(name.begin(), name.end(), lowerNeedle.begin(), lowerNeedle.end(),
                                [](char a, char b) { return asciiLower(a) == b; });
    return it != name.end() || lowerNeedle.empty();
}

}  // namespace

NamePattern::NamePattern(std::string_view text, Kind kind, CaseSensitivity sensitivity)
    : m_kind(kind), m_sensitivity(sensitivity)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (part.empty())
            continue;
        std::string alternative(part);
        if (kind == Kind::contains && sensitivity == CaseSensitivity::insensitive)
            std::transform(alternative.begin(), alternative.end(), alternative.begin(), asciiLower);
        m_alternatives.push_back(std::move(alternative));
    }
}

bool NamePattern::matches(std::string_view name) const
{
    if (m_alternatives.empty())
        return true;
    if (m_kind == Kind::contains) {
        for (const std::string& needle : m_alternatives) {
            const bool found = m_sensitivity == CaseSensitivity::sensitive
                                   ? name.find(needle) != std::string_view::npos
                                   : containsFolded(name, needle);
            if (found)
                return true;
        }
        return false;
    }
    // fnmatch needs a terminated string; names are short, so a small copy.
    char buffer[256];
    std::string longName;
    const char* cname = buffer;
    if (name.size() < sizeof buffer) {
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = '\0';
    } else {
        longName.assign(name);
        cname = longName.c_str();
    }
    const int flags = m_sensitivity == CaseSensitivity::insensitive ? FNM_CASEFOLD : 0;
    for (const std::string& glob : m_alternatives) {
        if (::fnmatch(glob.c_str(), cname, flags) == 0)
            return true;
    }
    return false;
}

}  // namespace corvane
