/*
 * Matches file names against alternatives separated by ";", each either a glob for fnmatch or a
 * substring. Names are compared in one form: valid non-ASCII UTF-8 in NFC and, when case does not
 * matter, case-folded; anything else as bytes with ASCII lowercasing. The constructor stores each
 * alternative in that form already, and matches brings a name into it only when both the pattern
 * and the name hold non-ASCII bytes.
 */
#include "core/search/name_pattern.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <QString>
#include <QStringDecoder>

namespace corvane {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// std::search gives begin for an empty needle, which is end for an empty name, hence the extra
// test.
bool containsFolded(std::string_view name, std::string_view lowerNeedle)
{
    const auto it = std::search(name.begin(), name.end(), lowerNeedle.begin(), lowerNeedle.end(),
                                [](char a, char b) { return asciiLower(a) == b; });
    return it != name.end() || lowerNeedle.empty();
}

std::optional<QString> decodedUtf8(std::string_view text)
{
    // Stateless, so each call decodes on its own; invalid UTF-8 gives nothing and comparable falls
    // back to bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool fnmatches(const std::string& glob, std::string_view name, int flags)
{
    // fnmatch needs a terminated string; names are short, so a small copy.
    char buffer[256];
    // Names shorter than 256 bytes are copied onto the stack; longer ones go through a
    // std::string.
    if (name.size() < sizeof buffer) {
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = '\0';
        return ::fnmatch(glob.c_str(), buffer, flags) == 0;
    }
    return ::fnmatch(glob.c_str(), std::string(name).c_str(), flags) == 0;
}

}  // namespace

NamePattern::NamePattern(std::string_view text, Kind kind, CaseSensitivity sensitivity) : m_sensitivity(sensitivity)
{
    // " *.txt ; ;readme" gives "*.txt" and "readme": parts are trimmed of spaces and tabs and
    // empty ones skipped, and the final part, with no ";" after it, ends the loop.
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (part.empty())
            continue;
        // For textOrGlob, "a*.c" becomes a glob and "notes" a substring.
        const bool glob = kind == Kind::glob
                          || (kind == Kind::textOrGlob && part.find_first_of("*?[") != std::string_view::npos);
        m_alternatives.push_back({comparable(part), glob});
        m_unicode = m_unicode || !isAscii(part);
    }
}

std::string NamePattern::comparable(std::string_view text) const
{
    const bool fold = m_sensitivity == CaseSensitivity::insensitive;
    if (!isAscii(text)) {
        if (std::optional<QString> decoded = decodedUtf8(text)) {
            QString form = decoded->normalized(QString::NormalizationForm_C);
            if (fold)
                form = form.toCaseFolded();
            return form.toStdString();
        }
    }
    std::string form(text);
    if (fold)
        std::transform(form.begin(), form.end(), form.begin(), asciiLower);
    return form;
}

bool NamePattern::matches(std::string_view name) const
{
    if (m_alternatives.empty())
        return true;
    // Most names are ASCII, and an ASCII pattern needs no more than ASCII
    // folding: only the rest pay for decoding.
    if (m_unicode && !isAscii(name))
        return matchesForm(comparable(name));
    return matchesForm(name);
}

bool NamePattern::matchesForm(std::string_view name) const
{
    const bool fold = m_sensitivity == CaseSensitivity::insensitive;
    for (const Alternative& alternative : m_alternatives) {
        // The alternative is already in comparable form, so only the name is folded here: by
        // FNM_CASEFOLD for globs, by asciiLower for substrings.
        const bool found = alternative.glob ? fnmatches(alternative.text, name, fold ? FNM_CASEFOLD : 0)
                           : fold           ? containsFolded(name, alternative.text)
                                            : name.find(alternative.text) != std::string_view::npos;
        if (found)
            return true;
    }
    return false;
}

}  // namespace corvane
