#pragma once

// Text drawn in code into a coverage bitmap with the UI font (the font the desktop backend bakes and FontMetrics
// reads), for pictures made at run time such as printed labels. Headless engines draw with the same font file; a
// missing file draws nothing.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Engine {

// One line of drawn text: `Width` x `Height` coverage values (0 to 255), rows top to bottom.
struct TextBitmap {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Coverage;

    bool Empty() const noexcept { return Width == 0 || Height == 0; }
    std::uint8_t At(std::int32_t x, std::int32_t y) const noexcept {
        return Coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
};

// `text` on one line (line feeds are skipped), `pixelHeight` pixels from the font's ascent to its descent; the
// bitmap is as wide as the line's advances and as high as that. Empty for empty text, a height below 1 or
// without the font file. Characters the font lacks draw its missing glyph.
TextBitmap RasterizeTextLine(std::string_view text, float pixelHeight);

}  // namespace Quorvane::Pellowick::Engine
