/*
 * Builds a searchable form of a text: its lowercased characters as bytes on the ASCII path or as
 * keys otherwise, a 64-bit mask of the characters present, and a per-position bonus for word
 * starts and lower-to-upper case changes. Texts of ASCII bytes with no CR LF go byte by byte.
 * Other texts are split into grapheme clusters of the lowercased text, each composed to NFC;
 * clusters of several code points go into m_clusters and are keyed by multiBase plus their index.
 * FuzzyMatcher::score first rules a candidate out by mask and length, then matches the query left
 * to right, using memchr when both texts are in byte form.
 */
#include "core/fuzzy/fuzzy_matcher.h"

#include <cstring>

#include <QList>
#include <QTextBoundaryFinder>

namespace corvane {

namespace {

// A lowercased character is keyed by its code point when it is one code point
// after canonical composition; a character of several code points is keyed
// by this base plus its index in the text's own cluster list.
constexpr char32_t multiBase = 0x110000;

// These five characters earn the character after them the word-start bonus.
bool isSeparator(char32_t c)
{
    return c == U'/' || c == U'_' || c == U'-' || c == U' ' || c == U'.';
}

// Only the low six bits are used, so different characters can share a bit: 'a' (97) and '!' (33)
// both set bit 33. A mask can therefore only rule a match out, never confirm one.
std::uint64_t maskBit(char32_t c)
{
    return std::uint64_t(1) << (c & 63);
}

// True when each byte is one character; an empty text qualifies.
bool isAsciiFastPath(const char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // CR LF is one user-perceived character, so it cannot go byte by byte.
        if (c >= 0x80 || (c == '\r' && i + 1 < size && text[i + 1] == '\n'))
            return false;
    }
    return true;
}

bool isAsciiFastPath(const QString& text)
{
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80 || (c == u'\r' && i + 1 < size && data[i + 1] == u'\n'))
            return false;
    }
    return true;
}

// The boundaries of the text's user-perceived characters: 0, ..., size.
std::vector<qsizetype> characterBounds(const QString& text)
{
    // For example "ab" gives {0, 1, 2} and an empty text gives {0}, so the character count is
    // always size() - 1.
    std::vector<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        bounds.push_back(next);
    // Makes sure the end of the text closes the last character even if the finder did not report
    // it.
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

// A lone non-surrogate unit or a valid surrogate pair; anything longer, such as a letter followed
// by a combining mark, gives nothing.
std::optional<char32_t> singleCodePoint(QStringView s)
{
    if (s.size() == 1 && !s[0].isSurrogate())
        return s[0].unicode();
    if (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return std::nullopt;
}

// Both flags are false for a character without case, such as a digit; the code never sets both.
struct CaseClass {
    bool lower = false;
    bool upper = false;
};

// Lowercase: one code point with the Lowercase property, or a character that
// lowercasing leaves alone while uppercasing changes it; uppercase likewise.
CaseClass caseClass(QStringView s)
{
    const std::optional<char32_t> single = singleCodePoint(s);
    if (single) {
        const char32_t c = *single;
        switch (QChar::category(c)) {
        case QChar::Letter_Lowercase:
            return {true, false};
        case QChar::Letter_Uppercase:
            return {false, true};
        case QChar::Letter_Titlecase:
            break;  // special full mappings: decided on the string below
        default:
            // Outside the cased letter categories the simple mappings are the full ones.
            const bool lowerSame = QChar::toLower(c) == c;
            const bool upperSame = QChar::toUpper(c) == c;
            return {lowerSame && !upperSame, upperSame && !lowerSame};
        }
    }
    // For titlecase letters and multi-code-point clusters the full string mappings decide: a
    // cluster that both mappings change counts as neither.
    const QString text = s.toString();
    const bool lowerSame = text.toLower() == text;
    const bool upperSame = text.toUpper() == text;
    return {lowerSame && !upperSame, upperSame && !lowerSame};
}

}  // namespace

FuzzyText::FuzzyText(const QString& text)
{
    if (isAsciiFastPath(text)) {
        const QByteArray latin = text.toLatin1();
        buildAscii(latin.constData(), static_cast<std::size_t>(latin.size()));
    } else {
        buildGeneral(text);
    }
}

FuzzyText::FuzzyText(std::string_view bytes)
{
    if (isAsciiFastPath(bytes.data(), bytes.size()))
        buildAscii(bytes.data(), bytes.size());
    else
        buildGeneral(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// "fooBar/x" gets bonuses at 'f' (start), 'B' (uppercase after lowercase 'o') and 'x' (after '/').
void FuzzyText::buildAscii(const char* text, std::size_t size)
{
    m_ascii = true;
    m_length = static_cast<std::uint32_t>(size);
    m_lower.resize(size);
    m_bonus.resize(size);
    char* lower = m_lower.data();
    char* bonus = m_bonus.data();
    std::uint64_t mask = 0;
    // What the character before earns the next one: the separator bonus
    // always, the case-change bonus only when the next one is uppercase.
    bool afterSeparator = true;  // the start counts like a separator
    bool afterLowercase = false;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes below 'A' wrap to large unsigned values, so one comparison tests for 'A' to 'Z'.
        const bool upper = static_cast<unsigned>(c - 'A') < 26u;
        const auto l = static_cast<unsigned char>(upper ? c + ('a' - 'A') : c);
        lower[i] = static_cast<char>(l);
        mask |= maskBit(l);
        bonus[i] = afterSeparator || (afterLowercase && upper);
        afterSeparator = isSeparator(c);
        afterLowercase = static_cast<unsigned>(c - 'a') < 26u;
    }
    m_mask = mask;
}

void FuzzyText::buildGeneral(const QString& text)
{
    // Lowercased characters, each in composed form so that canonically
    // equivalent characters get equal keys.
    const QString lower = text.toLower();
    // Lowercasing may change the character count, so keys come from the lowercased text's clusters
    // while case and separators come from the given text.
    const std::vector<qsizetype> lowerBounds = characterBounds(lower);
    const std::size_t lowerCount = lowerBounds.size() - 1;
    m_keys.reserve(lowerCount);
    bool allAscii = true;
    for (std::size_t i = 0; i < lowerCount; ++i) {
        const QStringView cluster = QStringView(lower).mid(lowerBounds[i], lowerBounds[i + 1] - lowerBounds[i]);
        char32_t key;
        if (cluster.size() == 1 && cluster[0].unicode() < 0x80) {
            key = cluster[0].unicode();
        } else {
            const QList<uint> codePoints = cluster.toString().normalized(QString::NormalizationForm_C).toUcs4();
            if (codePoints.size() == 1) {
                key = codePoints.front();
            } else {
                // The key lies beyond every code point, so it cannot collide with one, but its
                // index only means something within this text's own m_clusters.
                key = multiBase + static_cast<char32_t>(m_clusters.size());
                m_clusters.emplace_back(codePoints.begin(), codePoints.end());
            }
        }
        allAscii = allAscii && key < 0x80;
        m_mask |= maskBit(key < multiBase ? key : m_clusters[key - multiBase].front());
        m_keys.push_back(key);
    }

    // The bonus reads the characters as given, at the lowercased positions.
    const std::vector<qsizetype> bounds = characterBounds(text);
    const std::size_t count = bounds.size() - 1;
    m_length = static_cast<std::uint32_t>(count);
    std::vector<CaseClass> cases(count);
    std::vector<bool> separators(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QStringView cluster = QStringView(text).mid(bounds[i], bounds[i + 1] - bounds[i]);
        const std::optional<char32_t> single = singleCodePoint(cluster);
        separators[i] = single && isSeparator(*single);
        cases[i] = caseClass(cluster);
    }
    m_bonus.resize(lowerCount);
    for (std::size_t i = 0; i < lowerCount; ++i) {
        // A lowercased position beyond the given characters earns nothing.
        bool bonus = i == 0;
        // Bonus at lowered position i reads given characters i - 1 and i by index; indices past
        // the given text earn nothing.
        if (i > 0 && i - 1 < count)
            bonus = separators[i - 1] || (cases[i - 1].lower && i < count && cases[i].upper);
        m_bonus[i] = bonus ? 1 : 0;
    }

    // Keys can all be ASCII even when the text was not, e.g. a non-ASCII character whose lowercase
    // is ASCII. No cluster key was made then, so the keys fit m_lower as bytes and the memchr path
    // can be used.
    if (allAscii) {
        m_ascii = true;
        m_lower.assign(m_keys.begin(), m_keys.end());
        m_keys.clear();
        m_keys.shrink_to_fit();
    } else {
        m_ascii = false;
    }
}

namespace {

// The generic scoring loop over keyed characters; `queryKey(j)` and
// `candidateKey(i)` give the keys, `sameKey` compares two of them.
template <typename QueryKey, typename CandidateKey, typename SameKey>
std::optional<std::int64_t> scoreKeys(std::size_t queryLength, QueryKey queryKey, std::size_t candidateLength,
                                      CandidateKey candidateKey, SameKey sameKey, const std::string& bonus)
{
    // Each query key takes its leftmost match after the previous one; other alignments are not
    // tried. Each match scores 1, plus 5 when next to the previous match, plus 8 on a bonus
    // position. Query "fb" on "fooBar/x" scores 9 at 0 plus 9 at 3, 18.
    std::int64_t score = 0;
    std::size_t cursor = 0;
    std::size_t previous = 0;
    for (std::size_t j = 0; j < queryLength; ++j) {
        const char32_t q = queryKey(j);
        std::size_t i = cursor;
        while (i < candidateLength && !sameKey(q, candidateKey(i)))
            ++i;
        if (i == candidateLength)
            return std::nullopt;
        score += 1;
        // Without j > 0, a first match at position 1 would count as adjacent to the initial
        // previous of 0.
        if (j > 0 && previous + 1 == i)
            score += 5;
        if (bonus[i])
            score += 8;
        previous = i;
        cursor = i + 1;
    }
    return score;
}

}  // namespace

namespace FuzzyMatcher {

std::optional<std::int64_t> score(const FuzzyText& query, const FuzzyText& candidate)
{
    const std::size_t queryLength = query.lowerLength();
    if (queryLength == 0)
        return 0;
    // Each query character needs its own candidate position, so a longer query cannot match.
    if ((query.m_mask & ~candidate.m_mask) != 0 || queryLength > candidate.lowerLength())
        return std::nullopt;

    if (query.m_ascii && candidate.m_ascii) {
        const char* text = candidate.m_lower.data();
        const std::size_t size = candidate.m_lower.size();
        const char* bonus = candidate.m_bonus.data();
        std::int64_t score = 0;
        std::size_t cursor = 0;
        std::size_t previous = 0;
        for (std::size_t j = 0; j < queryLength; ++j) {
            const void* hit = std::memchr(text + cursor, query.m_lower[j], size - cursor);
            if (hit == nullptr)
                return std::nullopt;
            const auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
            score += 1 + (j > 0 && previous + 1 == i ? 5 : 0) + (bonus[i] ? 8 : 0);
            previous = i;
            cursor = i + 1;
        }
        return score;
    }

    // A byte-form text is read through unsigned char, which puts its keys in the same space as
    // code points.
    auto keyOf = [](const FuzzyText& t) {
        return [&t](std::size_t i) -> char32_t {
            return t.m_ascii ? static_cast<unsigned char>(t.m_lower[i]) : t.m_keys[i];
        };
    };
    auto sameKey = [&query, &candidate](char32_t q, char32_t c) {
        // A cluster key never equals a code point key; two cluster keys are compared by their code
        // point lists, since their indices belong to different texts.
        if (q < multiBase || c < multiBase)
            return q == c;
        return query.m_clusters[q - multiBase] == candidate.m_clusters[c - multiBase];
    };
    return scoreKeys(queryLength, keyOf(query), candidate.lowerLength(), keyOf(candidate), sameKey,
                     candidate.m_bonus);
}

std::optional<std::int64_t> score(const QString& query, const QString& candidate)
{
    if (query.isEmpty())
        return 0;
    return score(FuzzyText(query), FuzzyText(candidate));
}

}  // namespace FuzzyMatcher

// "a\r\nb" fails the byte check and counts as 3 characters, with CR LF as one.
std::uint32_t characterCount(std::string_view bytes)
{
    if (isAsciiFastPath(bytes.data(), bytes.size()))
        return static_cast<std::uint32_t>(bytes.size());
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return static_cast<std::uint32_t>(characterBounds(text).size() - 1);
}

}  // namespace corvane
