/*
 * Checks the grid size, the cell rectangles and the handling of separators, blank lines and
 * repeated ids by parsing short literal lists.
 */
#include "features/inventory/ui/delivery/delivery_label_atlas.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

TEST(DeliveryLabelAtlasTest, IdsFillAPowerOfTwoGridWithAMarginInEachCell) {
    // Mixes \r\n, a blank line, a lone \r and a trailing \n; five ids must remain.
    const auto atlas = DeliveryLabelAtlas::Parse("a\r\nb\n\nc\rd\ne\n");
    EXPECT_EQ(atlas.Count(), 5u);
    EXPECT_EQ(atlas.Columns(), 4);
    EXPECT_EQ(atlas.Rows(), 2);
    DeliveryLabelRect rect;
    ASSERT_TRUE(atlas.TryGet("a", rect));
    EXPECT_FLOAT_EQ(rect.X, 0.04f / 4.0f);
    EXPECT_FLOAT_EQ(rect.Y, 1.0f - 0.96f / 2.0f);
    EXPECT_FLOAT_EQ(rect.Width, 0.23f);
    EXPECT_FLOAT_EQ(rect.Height, 0.46f);
    ASSERT_TRUE(atlas.TryGet("e", rect));  // cell column 0, row 1 (the bottom row)
    EXPECT_FLOAT_EQ(rect.X, 0.01f);
    EXPECT_FLOAT_EQ(rect.Y, 1.0f - 1.96f / 2.0f);
    // The fourth id ends the first row, in cell column 3.
    ASSERT_TRUE(atlas.TryGet("d", rect));
    EXPECT_FLOAT_EQ(rect.X, 3.04f / 4.0f);
    // Lookup is case-sensitive.
    EXPECT_FALSE(atlas.TryGet("A", rect));

    const auto single = DeliveryLabelAtlas::Parse("product.cola");
    EXPECT_EQ(single.Columns(), 1);
    EXPECT_EQ(single.Rows(), 1);
    ASSERT_TRUE(single.TryGet("product.cola", rect));
    EXPECT_EQ(rect, (DeliveryLabelRect{0.04f, 1.0f - 0.96f, 0.92f, 0.92f}));

    // Without ids the atlas stays at its defaults, with no columns, rows or rectangles.
    EXPECT_EQ(DeliveryLabelAtlas::Parse("\r\n\n").Count(), 0u);
    EXPECT_EQ(DeliveryLabelAtlas::Parse("").Columns(), 0);
}

// The repeat is not adjacent to the first "a", so the check has to cover the whole list.
TEST(DeliveryLabelAtlasTest, ARepeatedIdIsAContentError) {
    try {
        (void)DeliveryLabelAtlas::Parse("a\nb\na");
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Duplicate carton label id: a");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
