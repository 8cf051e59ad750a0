#pragma once

// One icon drawn in code from its recipe: a square picture of IconPixels a side with a transparent surround, in
// one of three shapes (a rounded tile, a round badge, a coin) filled with the recipe's colour and carrying one
// glyph drawn with the UI font. The same recipe draws the same pixels on every machine with that font.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Icons {

// The side of every icon, in pixels.
inline constexpr std::int32_t IconPixels = 96;

enum class IconShape {
    Tile,   // a rounded square with a darker border: products
    Badge,  // a disc with a white ring: events
    Coin,   // a gold disc with a raised rim: money
};

struct IconRecipe {
    std::string Id;     // the icon's id; its file is Id + ".png"
    IconShape Shape = IconShape::Tile;
    Engine::Vec4 Colour{1.0F};  // the fill, red, green, blue, alpha on 0..1
    std::string Glyph;  // drawn in the middle (white on a tile or badge, dark gold on a coin); may be empty
};

// The recipe's picture, rows top to bottom (as Texture2D holds them). Without the UI font the glyph is left out.
std::shared_ptr<Engine::Texture2D> RenderIcon(const IconRecipe& recipe);

// The colour of a product's models and icon, picked from a bright palette by the id: the same on every device.
Engine::Vec4 ProductColour(std::string_view productId) noexcept;
// A colour for any id, its hue picked by the id at the given saturation and value (0..1).
Engine::Vec4 HueColour(std::string_view id, float saturation, float value) noexcept;
// The first character (one UTF-8 sequence) of the text; empty for empty text.
std::string FirstCharacter(std::string_view text);

}  // namespace Quorvane::Pellowick::Icons
