/*
 * Checks NameCollation::compare, a numeric and case-insensitive name order, against a QCollator
 * set up the same way. Also checks NameKeys, which precomputes keys so that positions in a list
 * can be compared while sorting. Random names from small alphabets probe digit runs, case and
 * punctuation, and results are compared by sign only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QCollator>
#include <QLocale>

#include "core/listing/name_collation.h"

namespace corvane {

namespace {
// Reduces a comparison to -1, 0 or 1, since the two comparators agree on the sign but not on the
// magnitude.
[[maybe_unused]] int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}

TEST(NameCollationTest, NumericAndCaseInsensitive)
{
    EXPECT_LT(NameCollation::compare("file1", "File2"), 0);
    EXPECT_LT(NameCollation::compare("File2", "file10"), 0);
    EXPECT_EQ(NameCollation::compare("README", "readme"), 0);
    EXPECT_LT(NameCollation::compare("alpha", "Zeta"), 0);
    EXPECT_LT(NameCollation::compare("caf\xc3\xa9", "cafg"), 0);
}

// The ASCII table must order exactly like the collator it was derived from, or
// mixed folders would sort inconsistently.
TEST(NameCollationTest, AsciiFastPathAgreesWithCollatorOnRandomNames)
{
    QLocale locale = QLocale::system();
    // A C system locale is swapped for US English, so the reference collator always works from a
    // language locale.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    // Numeric mode and case insensitivity match the order that NameCollation::compare is expected
    // to give.
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    std::mt19937 rng(7);
    const std::string alphabet = "abcXYZ0129 .-_~()+,;'&";
    // Lengths from 0 to 8 include the empty name, so a name that is a prefix of another and bare
    // digit runs both occur.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), len(0, 8);
    for (int n = 0; n < 5000; ++n) {
        std::string a, b;
        for (std::size_t k = len(rng); k > 0; --k)
            a += alphabet[pick(rng)];
        for (std::size_t k = len(rng); k > 0; --k)
            b += alphabet[pick(rng)];
        ASSERT_EQ(sign(NameCollation::compare(a, b)),
                  sign(collator.compare(QString::fromStdString(a), QString::fromStdString(b))))
            << "'" << a << "' vs '" << b << "'";
    }
}

TEST(NameKeysTest, MixedAsciiAndOtherNamesSortConsistently)
{
    std::vector<std::string> names = {"b", "\xc3\xa9t\xc3\xa9", "a10", "a2", "Zebra", "caf\xe9"};
    std::vector<std::string_view> views(names.begin(), names.end());
    const NameKeys keys(views);
    std::vector<std::size_t> order{0, 1, 2, 3, 4, 5};
    // Positions are sorted rather than strings, because NameKeys compares entries by their index
    // in the list it was built from.
    std::sort(order.begin(), order.end(), [&](auto x, auto y) { return keys.compare(x, y) < 0; });
    std::vector<std::string> sorted;
    for (auto i : order)
        sorted.push_back(names[i]);
    const auto pos = [&](const std::string& s) { return std::find(sorted.begin(), sorted.end(), s) - sorted.begin(); };
    EXPECT_LT(pos("a2"), pos("a10"));
    EXPECT_LT(pos("a10"), pos("b"));
    // A name beyond ASCII has to fall among the ASCII names, not after all of them.
    EXPECT_LT(pos("\xc3\xa9t\xc3\xa9"), pos("Zebra"));
}

}  // namespace corvane

namespace corvane {

TEST(NameKeysTest, PrecomputedAsciiKeysOrderLikeCompare)
{
    std::mt19937 rng(11);
    const std::string alphabet = "aB0159 ._-~";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), len(0, 7);
    std::vector<std::string> names(400);
    for (auto& name : names)
        for (std::size_t k = len(rng); k > 0; --k)
            name += alphabet[pick(rng)];
    const NameKeys keys(std::vector<std::string_view>(names.begin(), names.end()));
    // Each of the 400 names meets every 13th one, which is 400 × 31 = 12,400 pairs instead of all
    // 160,000.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < names.size(); j += 13)
            ASSERT_EQ(sign(keys.compare(i, j)), sign(NameCollation::compare(names[i], names[j])))
                << "'" << names[i] << "' vs '" << names[j] << "'";
}

}  // namespace corvane
