#include "core/listing/name_collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <random>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

namespace corvane {

namespace {

QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool isPlainAscii(std::string_view s)
{
    // Control characters are ignorable to the collator, so they leave the fast path.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Everything a thread needs to order names: its own collator (QCollator is not
// safe to share between threads) and the ASCII table derived from it.
class Collation {
public:
    Collation()
    {
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_collator = QCollator(locale);
        m_collator.setNumericMode(true);
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        buildTable();
        m_fastPath = validate();
    }

    int compareSlow(std::string_view a, std::string_view b) const
    {
        return m_collator.compare(toQString(a), toQString(b));
    }

    int compare(std::string_view a, std::string_view b) const
    {
        if (m_fastPath && isPlainAscii(a) && isPlainAscii(b))
            return compareAscii(a, b);
        return compareSlow(a, b);
    }

    QCollatorSortKey sortKey(std::string_view s) const { return m_collator.sortKey(toQString(s)); }
    bool fastPath() const { return m_fastPath; }

    // Mirrors the collator for printable ASCII: each character weighs its rank,
    // a run of digits weighs as one number (leading zeros ignored) ranked with the digits.
    int compareAscii(std::string_view a, std::string_view b) const
    {
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            const char ca = a[i], cb = b[j];
            if (isDigit(ca) && isDigit(cb)) {
                const int d = compareNumbers(a, i, b, j);
                if (d != 0)
                    return d;
                continue;
            }
            const int ra = m_rank[static_cast<unsigned char>(ca)];
            const int rb = m_rank[static_cast<unsigned char>(cb)];
            if (ra != rb)
                return ra < rb ? -1 : 1;
            ++i;
            ++j;
        }
        if (i < a.size())
            return 1;
        if (j < b.size())
            return -1;
        return 0;
    }

    // Appends a byte string whose plain byte order is the order of
    // compareAscii; false (with `out` unchanged) when the name cannot be
    // encoded: not plain ASCII, or a digit run too long to carry its length in
    // one byte. No key byte is zero.
    bool appendAsciiKey(std::string_view s, std::string& out) const
    {
        if (!isPlainAscii(s))
            return false;
        const std::size_t start = out.size();
        const char digitMarker = static_cast<char>(m_rank[static_cast<unsigned char>('0')] + 1);
        for (std::size_t i = 0; i < s.size();) {
            if (isDigit(s[i])) {
                while (i + 1 < s.size() && s[i] == '0' && isDigit(s[i + 1]))
                    ++i;
                std::size_t end = i;
                while (end < s.size() && isDigit(s[end]))
                    ++end;
                if (end - i > 250) {
                    out.resize(start);
                    return false;
                }
                out.push_back(digitMarker);
                out.push_back(static_cast<char>(end - i));
                out.append(s.substr(i, end - i));
                i = end;
            } else {
                // Ranks are shifted by one so that no key byte is zero.
                out.push_back(static_cast<char>(m_rank[static_cast<unsigned char>(s[i])] + 1));
                ++i;
            }
        }
        return true;
    }

private:
    static int compareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j)
    {
        while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1]))
            ++i;
        while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1]))
            ++j;
        std::size_t ei = i, ej = j;
        while (ei < a.size() && isDigit(a[ei]))
            ++ei;
        while (ej < b.size() && isDigit(b[ej]))
            ++ej;
        const std::size_t la = ei - i, lb = ej - j;
        int result = 0;
        if (la != lb)
            result = la < lb ? -1 : 1;
        else
            result = a.substr(i, la).compare(b.substr(j, lb));
        i = ei;
        j = ej;
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }

    void buildTable()
    {
        std::vector<char> chars;
        for (char c = 0x20; c < 0x7f; ++c)
            chars.push_back(c);
        std::stable_sort(chars.begin(), chars.end(), [this](char x, char y) {
            return m_collator.compare(QString(QChar(x)), QString(QChar(y))) < 0;
        });
        m_rank.fill(0);
        int rank = 0;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (k > 0 && m_collator.compare(QString(QChar(chars[k - 1])), QString(QChar(chars[k]))) != 0)
                ++rank;
            m_rank[static_cast<unsigned char>(chars[k])] = rank;
        }
    }

    // The table is only trusted when it agrees with the collator on a sample of
    // awkward pairs; a locale with contractions or other tailoring for ASCII
    // (e.g. "aa" in Danish) falls back to the collator for everything.
    bool validate() const
    {
        static const char* const probes[] = {
            "file1", "File2", "file10", "file01", "file001", "a", "A", "aa", "ab", "b", "-a", "_a",
            ".a", "a.b", "a b", "a-b", "a_b", "a~b", "0", "00", "1", "9", "10", "a9b", "a10b",
            "ch", "cz", "h", "ll", "lz", "z", "Z", "zz", "th", "oe", "ae", "ss", "1a", "1 a", "1.5",
            "1.10", "x1y2", "x1y10", "report", "Report 2", "report 10", "(a)", "[a]", "{a}", "@a",
            "#a", "$a", "%a", "&a", "+a", "=a", "'a", "\"a", ",a", ";a", "!a", "?a", "^a", "`a",
            "|a", "\\a", "/a", ":a", "<a", ">a", "*a",
        };
        std::vector<std::string> samples(std::begin(probes), std::end(probes));
        std::mt19937 rng(12345);
        const std::string alphabet = "aAbBcChHlLzZ0123456789 ._-~(";
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), len(1, 6);
        for (int n = 0; n < 300; ++n) {
            std::string s;
            for (std::size_t k = len(rng); k > 0; --k)
                s += alphabet[pick(rng)];
            samples.push_back(s);
        }
        auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        for (std::size_t x = 0; x < samples.size(); ++x) {
            for (std::size_t y = x + 1; y < samples.size(); y += (y < 80 ? 1 : 7)) {
                if (sign(compareAscii(samples[x], samples[y])) != sign(compareSlow(samples[x], samples[y])))
                    return false;
            }
        }
        return true;
    }

    QCollator m_collator;
    std::array<int, 128> m_rank{};
    bool m_fastPath = false;
};

const Collation& threadCollation()
{
    thread_local const Collation collation;
    return collation;
}

}  // namespace

namespace NameCollation {

int compare(std::string_view a, std::string_view b)
{
    return threadCollation().compare(a, b);
}

bool asciiFastPathActive()
{
    return threadCollation().fastPath();
}

bool appendSortKey(std::string_view name, std::string& out)
{
    const Collation& collation = threadCollation();
    return collation.fastPath() && collation.appendAsciiKey(name, out);
}

}  // namespace NameCollation

struct NameKeys::Keys {
    const Collation* collation = nullptr;
    bool allAscii = true;
    std::string asciiArena;  // every key, back to back
    std::vector<std::pair<std::size_t, std::size_t>> asciiKeys;  // offset and length in the arena
    std::vector<QCollatorSortKey> sortKeys;
};

NameKeys::NameKeys(std::vector<std::string_view> names)
    : m_names(std::move(names)), m_keys(std::make_unique<Keys>())
{
    m_keys->collation = &threadCollation();
    m_keys->allAscii = m_keys->collation->fastPath();
    if (m_keys->allAscii) {
        m_keys->asciiKeys.reserve(m_names.size());
        for (std::string_view name : m_names) {
            const std::size_t start = m_keys->asciiArena.size();
            if (!m_keys->collation->appendAsciiKey(name, m_keys->asciiArena)) {
                m_keys->allAscii = false;
                m_keys->asciiKeys.clear();
                break;
            }
            m_keys->asciiKeys.emplace_back(start, m_keys->asciiArena.size() - start);
        }
    }
    if (!m_keys->allAscii) {
        m_keys->sortKeys.reserve(m_names.size());
        for (std::string_view name : m_names)
            m_keys->sortKeys.push_back(m_keys->collation->sortKey(name));
    }
}

NameKeys::~NameKeys() = default;

int NameKeys::compare(std::size_t i, std::size_t j) const
{
    if (m_keys->allAscii) {
        const std::string_view arena = m_keys->asciiArena;
        const auto& [oi, li] = m_keys->asciiKeys[i];
        const auto& [oj, lj] = m_keys->asciiKeys[j];
        return arena.substr(oi, li).compare(arena.substr(oj, lj));
    }
    return m_keys->sortKeys[i].compare(m_keys->sortKeys[j]);
}

}  // namespace corvane
