/*
 * Draws icons as floating point colours and turns them into bytes at the end. RenderIcon asks
 * ShapeAt for the colour of each pixel, where signed distances to the outline become coverage and
 * so give smooth edges; DrawGlyph then blends the text bitmap over that, with its shadow first
 * where there is one. The colour functions hash an id with 32-bit FNV-1a, so the same id gives the
 * same colour on each run without any stored table of ids.
 */
#include "presentation/icons/icon_art.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/ui/text_raster.hpp"

namespace Quorvane::Pellowick::Icons {
namespace {

using Engine::Vec4;

// 48 is the border between pixels 47 and 48, which is why shapes are sampled at half-pixel
// positions.
constexpr float Centre = static_cast<float>(IconPixels) / 2.0F;
constexpr float Reach = Centre - 4.0F;  // the shape's half size: 4 px of transparent surround
constexpr float TileCorner = 16.0F;
constexpr float TileBorder = 4.0F;
constexpr float BadgeRing = 5.0F;
constexpr float CoinRim = 6.0F;
constexpr float GlyphPixels = 64.0F;
constexpr float GlyphWidest = 64.0F;
constexpr Vec4 White{1.0F, 1.0F, 1.0F, 1.0F};
constexpr Vec4 Shadow{0.0F, 0.0F, 0.0F, 0.35F};
constexpr Vec4 CoinInk{0.5F, 0.31F, 0.04F, 1.0F};

// A ramp one pixel wide across the edge: distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
// Adding a width to the distance first moves the ramp inwards, which is how the borders are made.
float Coverage(float distance) {
    return std::clamp(0.5F - distance, 0.0F, 1.0F);
}

Vec4 Shade(Vec4 colour, float factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor, colour.a};
}

Vec4 Mix(Vec4 a, Vec4 b, float t) {
    return a + (b - a) * t;
}

// Signed distance from the pixel centre (x, y) to the edge of the rounded square: negative inside.
float TileDistance(float x, float y) {
    // The straight sides and the corners share one formula. At (92, 48) qx is 44 - 28 = 16 and qy
    // is -28, so the result is 16 + 0 - 16 = 0, on the edge; at the centre it is 0 - 28 - 16 =
    // -44.
    const float qx = std::abs(x - Centre) - (Reach - TileCorner);
    const float qy = std::abs(y - Centre) - (Reach - TileCorner);
    const float outside = std::hypot(std::max(qx, 0.0F), std::max(qy, 0.0F));
    return outside + std::min(std::max(qx, qy), 0.0F) - TileCorner;
}

float DiscDistance(float x, float y, float radius) {
    return std::hypot(x - Centre, y - Centre) - radius;
}

// The shape's own colour at a pixel, its alpha the shape's coverage.
Vec4 ShapeAt(const IconRecipe& recipe, float x, float y) {
    Vec4 colour;
    float distance = 0.0F;
    switch (recipe.Shape) {
        case IconShape::Tile:
            distance = TileDistance(x, y);
            // The dark border shows where the edge is nearer than 4 px: at distance -2,
            // Coverage(2) is 0 and the shaded colour stays.
            colour = Mix(Shade(recipe.Colour, 0.6F), recipe.Colour, Coverage(distance + TileBorder));
            break;
        case IconShape::Badge:
            distance = DiscDistance(x, y, Reach);
            colour = Mix(White, recipe.Colour, Coverage(distance + BadgeRing));
            break;
        case IconShape::Coin: {
            distance = DiscDistance(x, y, Reach);
            colour = Mix(Shade(recipe.Colour, 0.78F), recipe.Colour, Coverage(distance + CoinRim));
            // A thin engraved ring inside the rim.
            const float ring = std::abs(DiscDistance(x, y, Reach - CoinRim - 6.0F)) - 1.0F;
            colour = Mix(colour, Shade(recipe.Colour, 0.85F), Coverage(ring));
            break;
        }
    }
    // Multiplied, not assigned, so a translucent recipe colour stays translucent inside the shape.
    colour.a *= Coverage(distance);
    return colour;
}

// `over` laid over `under`, both with straight alpha.
Vec4 Over(Vec4 under, Vec4 over) {
    const float alpha = over.a + under.a * (1.0F - over.a);
    // Two fully transparent colours would otherwise divide by zero below.
    if (alpha <= 0.0F) {
        return Vec4(0.0F);
    }
    // Each colour counts by its share of the final alpha. Half transparent black over opaque white
    // gives alpha 1 and grey 0.5.
    const Engine::Vec3 rgb = (Engine::Vec3(over) * over.a + Engine::Vec3(under) * under.a * (1.0F - over.a)) / alpha;
    return {rgb, alpha};
}

void DrawGlyph(std::vector<Vec4>& pixels, const IconRecipe& recipe) {
    if (recipe.Glyph.empty()) {
        return;
    }
    auto glyph = Engine::RasterizeTextLine(recipe.Glyph, GlyphPixels);
    if (!glyph.Empty() && static_cast<float>(glyph.Width) > GlyphWidest) {
        // A line too wide is rasterised again at a smaller size, not scaled as a bitmap: 80 px
        // wide at size 64 becomes size 64 * 64 / 80 = 51.2.
        glyph = Engine::RasterizeTextLine(recipe.Glyph, GlyphPixels * GlyphWidest / static_cast<float>(glyph.Width));
    }
    if (glyph.Empty()) {
        return;
    }
    const bool coin = recipe.Shape == IconShape::Coin;
    const Vec4 ink = coin ? CoinInk : White;
    // Negative when the glyph is taller than the icon (100 px gives -2); the bounds check in stamp
    // cuts off what falls outside.
    const std::int32_t left = (IconPixels - glyph.Width) / 2;
    const std::int32_t top = (IconPixels - glyph.Height) / 2;
    const auto stamp = [&](std::int32_t dx, std::int32_t dy, Vec4 colour) {
        for (std::int32_t y = 0; y < glyph.Height; ++y) {
            for (std::int32_t x = 0; x < glyph.Width; ++x) {
                const std::int32_t px = left + x + dx;
                const std::int32_t py = top + y + dy;
                if (px < 0 || py < 0 || px >= IconPixels || py >= IconPixels || glyph.At(x, y) == 0) {
                    continue;
                }
                auto& pixel = pixels[static_cast<std::size_t>(py * IconPixels + px)];
                // The glyph's byte is its coverage and scales the alpha: the shadow's 0.35 at a
                // byte of 128 becomes about 0.18.
                pixel = Over(pixel, {Engine::Vec3(colour), colour.a * static_cast<float>(glyph.At(x, y)) / 255.0F});
            }
        }
    };
    // The shadow goes down first so that the ink covers it.
    if (!coin) {
        stamp(2, 2, Shadow);
    }
    stamp(0, 0, ink);
}

}  // namespace

std::shared_ptr<Engine::Texture2D> RenderIcon(const IconRecipe& recipe) {
    std::vector<Vec4> pixels(static_cast<std::size_t>(IconPixels * IconPixels));
    for (std::int32_t y = 0; y < IconPixels; ++y) {
        for (std::int32_t x = 0; x < IconPixels; ++x) {
            pixels[static_cast<std::size_t>(y * IconPixels + x)] =
                ShapeAt(recipe, static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
        }
    }
    DrawGlyph(pixels, recipe);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Vec4& pixel : pixels) {
        for (int channel = 0; channel < 4; ++channel) {
            // Recipe colours are not limited to 0..1, so they are clamped before the cast; 0.5
            // becomes 127.5 and rounds to 128.
            bytes.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(pixel[channel], 0.0F, 1.0F) * 255.0F)));
        }
    }
    return std::make_shared<Engine::Texture2D>(IconPixels, IconPixels, std::move(bytes));
}

Engine::Vec4 ProductColour(std::string_view productId) noexcept {
    static constexpr Vec4 Colours[] = {
        {0.86F, 0.22F, 0.2F, 1.0F}, {0.2F, 0.55F, 0.9F, 1.0F}, {0.95F, 0.7F, 0.15F, 1.0F},
        {0.3F, 0.75F, 0.35F, 1.0F}, {0.7F, 0.35F, 0.8F, 1.0F}, {0.95F, 0.5F, 0.2F, 1.0F},
    };
    std::uint32_t hash = 2166136261U;
    for (const char c : productId) {
        // The cast keeps bytes above 127 from being sign extended where char is signed, which
        // would change the colour of non-ASCII ids between platforms.
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    // The index depends on the number and order of the entries, so editing the palette recolours
    // existing products.
    return Colours[hash % std::size(Colours)];
}

Engine::Vec4 HueColour(std::string_view id, float saturation, float value) noexcept {
    std::uint32_t hash = 2166136261U;
    for (const char c : id) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    // The hue in sixths of the colour circle. With hash % 360 = 90, saturation 0.5 and value 0.8:
    // hue 1.5, chroma 0.4, x 0.2, m 0.4, and sector 1 gives (0.6, 0.8, 0.4).
    const float hue = static_cast<float>(hash % 360U) / 60.0F;
    const float chroma = value * saturation;
    const float x = chroma * (1.0F - std::abs(std::fmod(hue, 2.0F) - 1.0F));
    const float m = value - chroma;
    Engine::Vec3 rgb(0.0F);
    switch (static_cast<int>(hue)) {
        case 0: rgb = {chroma, x, 0.0F}; break;
        case 1: rgb = {x, chroma, 0.0F}; break;
        case 2: rgb = {0.0F, chroma, x}; break;
        case 3: rgb = {0.0F, x, chroma}; break;
        case 4: rgb = {x, 0.0F, chroma}; break;
        default: rgb = {chroma, 0.0F, x}; break;
    }
    return {rgb + Engine::Vec3(m), 1.0F};
}

std::string FirstCharacter(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text.front());
    // The high bits of the first byte tell the length of the sequence: 0xE5 starts three bytes. A
    // byte that cannot start a sequence counts as one.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 1;
    // Text cut off inside its first character gives the bytes that are there.
    return std::string(text.substr(0, std::min(length, text.size())));
}

}  // namespace Quorvane::Pellowick::Icons
