#include "features/inventory/ui/delivery/carton_label_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Engine::Vec4;

// The texture's colour at a point of a cell given as fractions of the cell's width and height (from its low v).
Vec4 ColourAt(const CartonLabelSheet& sheet, Vec4 cell, float across, float up) {
    const auto& texture = *sheet.Texture();
    const float u = cell.x + cell.z * across;
    const float v = cell.y + cell.w * up;
    // The first row of the texture is v = 0.
    const auto x = static_cast<std::size_t>(u * static_cast<float>(texture.Width()));
    const auto y = static_cast<std::size_t>(v * static_cast<float>(texture.Height()));
    const std::size_t at = (y * static_cast<std::size_t>(texture.Width()) + x) * 4;
    const auto& pixels = texture.Pixels();
    return {pixels[at] / 255.0F, pixels[at + 1] / 255.0F, pixels[at + 2] / 255.0F, pixels[at + 3] / 255.0F};
}

bool Near(Vec4 a, Vec4 b) {
    return std::abs(a.r - b.r) < 0.01F && std::abs(a.g - b.g) < 0.01F && std::abs(a.b - b.b) < 0.01F;
}

// The share of dark (ink) pixels along a row of the cell at `up`.
float InkAlong(const CartonLabelSheet& sheet, Vec4 cell, float up) {
    int dark = 0;
    constexpr int Samples = 200;
    for (int k = 0; k < Samples; ++k) {
        const Vec4 colour = ColourAt(sheet, cell, (static_cast<float>(k) + 0.5F) / Samples, up);
        dark += colour.r + colour.g + colour.b < 1.2F ? 1 : 0;
    }
    return static_cast<float>(dark) / Samples;
}

TEST(CartonLabelSheetTest, EachProductGetsItsOwnCardReadUprightThroughItsCell) {
    const auto sheet = CartonLabelSheet::Build(
        {{"product.juice", "果汁"}, {"product.cola", "可乐"}, {"product.water", "矿泉水"}, {"", "nobody"}});
    ASSERT_FALSE(sheet->Empty());
    // The label list in the given order, the empty id left out, laid out as the delivery stack's atlas.
    EXPECT_EQ(sheet->Ids()->Text(), "product.juice\nproduct.cola\nproduct.water\n");
    EXPECT_EQ(sheet->Atlas().Count(), 3U);
    EXPECT_EQ(sheet->Texture()->Width(), sheet->Atlas().Columns() * CartonLabelSheet::CellPixels);
    EXPECT_EQ(sheet->Texture()->Height(), sheet->Atlas().Rows() * CartonLabelSheet::CellPixels);
    ASSERT_NE(sheet->LabelMaterial(), nullptr);
    EXPECT_EQ(sheet->LabelMaterial()->GetTexture(Engine::Material::MainTextureProperty), sheet->Texture());

    for (const char* id : {"product.juice", "product.cola", "product.water"}) {
        SCOPED_TRACE(id);
        Vec4 cell;
        ASSERT_TRUE(sheet->TryGetCell(id, cell));
        DeliveryLabelRect rect;
        ASSERT_TRUE(sheet->Atlas().TryGet(id, rect));
        EXPECT_EQ(cell, Vec4(rect.X, rect.Y, rect.Width, rect.Height));
        // Read through the cell as a face maps it (higher v up): the product's colour on top, the white band with
        // the name below; upside down the band would be on top.
        EXPECT_TRUE(Near(ColourAt(*sheet, cell, 0.5F, 0.9F), CartonLabelSheet::LabelColour(id)));
        EXPECT_TRUE(Near(ColourAt(*sheet, cell, 0.03F, 0.3F), Vec4(0.97F, 0.96F, 0.92F, 1.0F)));
        float ink = 0.0F;
        for (float up = 0.2F; up < 0.5F; up += 0.02F) ink = std::max(ink, InkAlong(*sheet, cell, up));
        EXPECT_GT(ink, 0.05F) << "the name is drawn across the band";
        EXPECT_EQ(InkAlong(*sheet, cell, 0.9F), 0.0F);
    }
    Vec4 cell;
    EXPECT_FALSE(sheet->TryGetCell("product.unknown", cell));
    EXPECT_NE(CartonLabelSheet::LabelColour("product.juice"), CartonLabelSheet::LabelColour("product.cola"));
    EXPECT_EQ(CartonLabelSheet::LabelColour("product.cola"), CartonLabelSheet::LabelColour("product.cola"));
}

TEST(CartonLabelSheetTest, NoProductsMakeAnEmptySheetAndAnIdTwiceIsRefused) {
    const auto empty = CartonLabelSheet::Build({});
    EXPECT_TRUE(empty->Empty());
    EXPECT_EQ(empty->Texture(), nullptr);
    EXPECT_EQ(empty->LabelMaterial(), nullptr);
    EXPECT_THROW(CartonLabelSheet::Build({{"product.cola", "可乐"}, {"product.cola", "可乐"}}),
                 Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
