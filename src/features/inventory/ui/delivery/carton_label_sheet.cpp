#include "features/inventory/ui/delivery/carton_label_sheet.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/box_parts.hpp"
#include "engine/ui/text_raster.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

using Engine::Vec4;

// The white band across the card's lower half that holds the name, from the cell's top as fractions of its height
// (above it the card shows the product's colour).
constexpr float BandTop = 0.42F;
constexpr float BandBottom = 0.86F;
// The name's height at most, and the share of the cell's width it may take.
constexpr float NamePixels = 40.0F;
constexpr float NameWidthShare = 0.84F;
// The border round the card, in pixels.
constexpr std::int32_t LabelBorder = 4;
constexpr Vec4 LabelInk{0.12F, 0.1F, 0.08F, 1.0F};
constexpr Vec4 LabelBand{0.97F, 0.96F, 0.92F, 1.0F};

// A picture whose first row is its top.
struct LabelPicture {
    std::int32_t Width;
    std::int32_t Height;
    std::vector<Vec4> Pixels;

    Vec4& At(std::int32_t x, std::int32_t y) {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
};

Vec4 DarkerShade(Vec4 colour, float factor) { return {colour.r * factor, colour.g * factor, colour.b * factor, 1.0F}; }

// The card of one label in the cell whose top-left pixel is (left, top).
void DrawLabelCard(LabelPicture& picture, std::int32_t left, std::int32_t top, const CartonLabel& label) {
    constexpr std::int32_t Side = CartonLabelSheet::CellPixels;
    const Vec4 colour = CartonLabelSheet::LabelColour(label.ProductId);
    const Vec4 edge = DarkerShade(colour, 0.6F);
    const auto bandTop = static_cast<std::int32_t>(BandTop * Side);
    const auto bandBottom = static_cast<std::int32_t>(BandBottom * Side);
    for (std::int32_t y = 0; y < Side; ++y) {
        for (std::int32_t x = 0; x < Side; ++x) {
            const bool border = x < LabelBorder || y < LabelBorder || x >= Side - LabelBorder || y >= Side - LabelBorder;
            picture.At(left + x, top + y) = border ? edge : (y >= bandTop && y < bandBottom ? LabelBand : colour);
        }
    }
    // The name, as large as the band and the cell's width allow, in the band's middle.
    auto name = Engine::RasterizeTextLine(label.Name, NamePixels);
    const float widest = NameWidthShare * static_cast<float>(Side);
    if (!name.Empty() && static_cast<float>(name.Width) > widest) {
        name = Engine::RasterizeTextLine(label.Name, NamePixels * widest / static_cast<float>(name.Width));
    }
    if (name.Empty()) {
        return;
    }
    const std::int32_t textLeft = left + (Side - name.Width) / 2;
    const std::int32_t textTop = top + (bandTop + bandBottom - name.Height) / 2;
    for (std::int32_t y = 0; y < name.Height; ++y) {
        for (std::int32_t x = 0; x < name.Width; ++x) {
            const std::int32_t px = textLeft + x;
            const std::int32_t py = textTop + y;
            if (px < left || py < top || px >= left + Side || py >= top + Side) continue;
            const float cover = static_cast<float>(name.At(x, y)) / 255.0F;
            Vec4& pixel = picture.At(px, py);
            pixel = pixel * (1.0F - cover) + LabelInk * cover;
        }
    }
}

std::uint8_t LabelChannel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255.0F));
}

}  // namespace

Vec4 CartonLabelSheet::LabelColour(std::string_view productId) noexcept {
    // FNV-1a of the id picks the hue; saturation and value stay where a dark name on white reads well beside it.
    std::uint32_t hash = 2166136261u;
    for (const char c : productId) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    const float hue = static_cast<float>(hash % 360u) / 60.0F;
    constexpr float Saturation = 0.55F;
    constexpr float Value = 0.85F;
    const float chroma = Value * Saturation;
    const float x = chroma * (1.0F - std::abs(std::fmod(hue, 2.0F) - 1.0F));
    const float m = Value - chroma;
    Vec4 rgb{0.0F, 0.0F, 0.0F, 1.0F};
    switch (static_cast<int>(hue)) {
        case 0: rgb = {chroma, x, 0.0F, 1.0F}; break;
        case 1: rgb = {x, chroma, 0.0F, 1.0F}; break;
        case 2: rgb = {0.0F, chroma, x, 1.0F}; break;
        case 3: rgb = {0.0F, x, chroma, 1.0F}; break;
        case 4: rgb = {x, 0.0F, chroma, 1.0F}; break;
        default: rgb = {chroma, 0.0F, x, 1.0F}; break;
    }
    return {rgb.r + m, rgb.g + m, rgb.b + m, 1.0F};
}

std::shared_ptr<const CartonLabelSheet> CartonLabelSheet::Build(const std::vector<CartonLabel>& labels) {
    auto sheet = std::make_shared<CartonLabelSheet>();
    std::string list;
    std::vector<const CartonLabel*> listed;
    for (const auto& label : labels) {
        if (label.ProductId.empty()) continue;
        list += label.ProductId + "\n";
        listed.push_back(&label);
    }
    sheet->_atlas = DeliveryLabelAtlas::Parse(list);
    sheet->_ids = std::make_shared<const Engine::TextAsset>(list);
    if (sheet->_atlas.Count() == 0) {
        return sheet;
    }
    const std::int32_t columns = sheet->_atlas.Columns();
    const std::int32_t rows = sheet->_atlas.Rows();
    LabelPicture picture{columns * CellPixels, rows * CellPixels, {}};
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height),
                          Vec4(1.0F));
    for (std::size_t k = 0; k < listed.size(); ++k) {
        // Cell k is column k % columns and row k / columns counted from the picture's top, where the atlas puts it.
        const auto column = static_cast<std::int32_t>(k) % columns;
        const auto row = static_cast<std::int32_t>(k) / columns;
        DrawLabelCard(picture, column * CellPixels, row * CellPixels, *listed[k]);
    }
    // The texture's first row lands at v = 0, and the atlas's first row of cells lies at the top of v: the
    // picture goes in bottom row first.
    std::vector<std::uint8_t> pixels(picture.Pixels.size() * 4);
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        for (std::int32_t x = 0; x < picture.Width; ++x) {
            const Vec4 pixel = picture.At(x, picture.Height - 1 - y);
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(x)) *
                4;
            pixels[at] = LabelChannel(pixel.r);
            pixels[at + 1] = LabelChannel(pixel.g);
            pixels[at + 2] = LabelChannel(pixel.b);
            pixels[at + 3] = 255;
        }
    }
    sheet->_texture = std::make_shared<Engine::Texture2D>(picture.Width, picture.Height, std::move(pixels));
    sheet->_material = Engine::FlatMaterial(std::make_shared<Engine::Shader>(std::string("Pellowick/Lit")),
                                            "CartonLabels", Vec4(1.0F));
    sheet->_material->SetTexture(Engine::Material::MainTextureProperty, sheet->_texture);
    return sheet;
}

std::shared_ptr<const CartonLabelSheet> CartonLabelSheet::FromCatalog(
    Features::Inventory::Shared::ProductCatalog& catalog) {
    std::vector<CartonLabel> labels;
    for (const auto& product : catalog.Products()) {
        if (product != nullptr) labels.push_back({product->ProductId(), product->DisplayName()});
    }
    return Build(labels);
}

bool CartonLabelSheet::TryGetCell(std::string_view productId, Engine::Vec4& cell) const {
    DeliveryLabelRect rect;
    if (!_atlas.TryGet(productId, rect)) {
        return false;
    }
    cell = {rect.X, rect.Y, rect.Width, rect.Height};
    return true;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
