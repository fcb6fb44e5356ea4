/*
 * Table-driven checks of the pure layout helpers. PaneLayout turns a split fraction, or a drag,
 * into pane sizes that keep both panes minPane wide. ColumnChain trims and extends a column list,
 * and DragSelection picks what a drag carries. SCOPED_TRACE makes a failing row name its inputs.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/listing/layout_helpers.h"

namespace corvane {

TEST(PaneLayoutTest, LeftWidthKeepsBothPanesAtLeastMinimumWide)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double total, fraction, minPane, expected;
    };
    // With 1000 and 220, a fraction of 0.5 gives 500, and 0.1 gives 100, raised to 220. A fraction
    // of 0.9 gives 900, cut to 780, and bad fractions clamp the same way. Below 2 × 220 the total
    // is halved, and a total that is zero, negative or NaN gives 0.
    const Case cases[] = {
        {1000, 0.5, 220, 500},
        {1000, 0.1, 220, 220},
        {1000, 0.9, 220, 780},
        {1000, -1, 220, 220},
        {1000, 2, 220, 780},
        {1000, nan, 220, 220},
        {400, 0.9, 220, 200},  // two minimum panes do not fit: halves
        {440, 0.9, 220, 220},  // exactly fits
        {440, 0.1, 220, 220},
        {0, 0.5, 220, 0},
        {-100, 0.5, 220, 0},
        {nan, 0.5, 220, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.fraction << " " << c.minPane);
        EXPECT_DOUBLE_EQ(PaneLayout::leftWidth(c.total, c.fraction, c.minPane), c.expected);
    }
}

TEST(PaneLayoutTest, DraggedFractionFollowsThePointerWithinTheMinimums)
{
    const struct {
        double start, translation, total;
        std::optional<double> expected;
    } cases[] = {
        {0.5, 100, 1000, 0.6},
        {0.5, 450, 1000, 0.78},   // 1 - 220/1000
        {0.5, -450, 1000, 0.22},  // 220/1000
        {0.5, 50, 400, std::nullopt},  // two 220-point panes do not fit: ignored
        {0.5, 50, 440, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        // 0.5 + 100/1000 = 0.6, and 0.5 + 450/1000 = 0.95 clamps to 1 − 220/1000. At 440 the two
        // minimums fill the width, so no drag is taken.
        const auto fraction = PaneLayout::draggedFraction(c.start, c.translation, c.total, 220);
        // ASSERT ends the row before an empty optional could be dereferenced.
        ASSERT_EQ(fraction.has_value(), c.expected.has_value());
        if (fraction) {
            EXPECT_NEAR(*fraction, *c.expected, 1e-12);
        }
    }
}

TEST(ColumnChainTest, TruncatedKeepsColumnsUpToTheIndex)
{
    using Chars = std::vector<char>;
    const Chars abcd = {'a', 'b', 'c', 'd'};
    // Index i keeps columns 0 to i, while an index past the end, or a negative one, keeps them
    // all.
    const std::pair<std::ptrdiff_t, Chars> cases[] = {
        {0, {'a'}}, {1, {'a', 'b'}}, {3, abcd}, {4, abcd}, {-1, abcd},
    };
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ColumnChain::truncated(abcd, index), expected);
    }
    for (std::ptrdiff_t index : {-1, 0, 1})
        EXPECT_TRUE(ColumnChain::truncated(Chars{}, index).empty());
}

TEST(ColumnChainTest, ShouldExpandExactlyForFolders)
{
    EXPECT_TRUE(ColumnChain::shouldExpand({"/d", "d", true}));
    EXPECT_TRUE(ColumnChain::shouldExpand({"/l", "l", true, 0, {}, true}));  // link to a folder
    EXPECT_FALSE(ColumnChain::shouldExpand({"/f", "f", false}));
    EXPECT_FALSE(ColumnChain::shouldExpand({"/l2", "l2", false, 0, {}, true}));
}

TEST(DragSelectionTest, SelectedDragCarriesTheSelectionInListOrder)
{
    const FileItemList items = {{"/a", "a"}, {"/b", "b"}, {"/c", "c"}, {"/d", "d"}, {"/e", "e"}};
    // The selection lists /e before /b and holds /gone, which items lack. The result follows the
    // order of items and drops what items lack, and a dragged item outside the selection goes
    // alone.
    const std::set<Path> selection = {"/e", "/b", "/d", "/gone"};

    EXPECT_EQ(DragSelection::resolve(items[0], selection, items), FileItemList{items[0]});
    EXPECT_EQ(DragSelection::resolve(items[3], selection, items), (FileItemList{items[1], items[3], items[4]}));
    EXPECT_EQ(DragSelection::resolve(items[2], {}, items), FileItemList{items[2]});
}

}  // namespace corvane
