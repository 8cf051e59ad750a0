/*
 * Draws one line of text in two passes over its codepoints: the first places the pen for each
 * glyph and yields the bitmap's width, the second renders each glyph into a scratch buffer and
 * merges it at its pen position. The bitmap can be allocated only after the first pass, as its
 * size depends on the sum of advances and kerning.
 */
#include "engine/ui/text_raster.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/text.hpp"
#include "engine/ui/font_file.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// Each invalid byte becomes one U+FFFD. Text made only of line breaks gives an empty list, which
// the caller treats like empty text.
std::vector<char32_t> Codepoints(std::string_view text) {
    std::vector<char32_t> codepoints;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        auto codepoint = Foundation::Text::DecodeNext(text, offset);
        if (!codepoint) {
            offset = start + 1;
            codepoint = U'\uFFFD';
        }
        if (*codepoint != U'\n' && *codepoint != U'\r') {
            codepoints.push_back(*codepoint);
        }
    }
    return codepoints;
}

}  // namespace

TextBitmap RasterizeTextLine(std::string_view text, float pixelHeight) {
    TextBitmap bitmap;
    const FontFile* font = UiFontFile();
    const auto codepoints = Codepoints(text);
    // The negated comparison also turns away a NaN height, and the upper limit bounds the rows to
    // allocate.
    if (font == nullptr || codepoints.empty() || !(pixelHeight >= 1.0f) || pixelHeight > 4096.0f) {
        return bitmap;
    }
    const stbtt_fontinfo& info = font->Info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The row of the baseline counted from the top of the bitmap, which puts the font's ascent at
    // row 0.
    const int baseline = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
    // The pen's positions first: the line's width is the sum of the advances and kerning.
    std::vector<float> pens;
    pens.reserve(codepoints.size());
    float pen = 0.0f;
    for (std::size_t index = 0; index < codepoints.size(); ++index) {
        pens.push_back(pen);
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(codepoints[index]), &advance, &bearing);
        pen += static_cast<float>(advance) * scale;
        if (index + 1 < codepoints.size()) {
            pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<int>(codepoints[index]),
                                                                   static_cast<int>(codepoints[index + 1]))) *
                   scale;
        }
    }
    // Rounded up so a fractional last advance keeps its column; at least 1, so a line whose
    // advances sum to 0 still gives a bitmap that is not Empty.
    bitmap.Width = std::max(1, static_cast<int>(std::ceil(pen)));
    bitmap.Height = std::max(1, static_cast<int>(std::ceil(pixelHeight)));
    bitmap.Coverage.assign(static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Height), 0);
    std::vector<unsigned char> glyph;
    for (std::size_t index = 0; index < codepoints.size(); ++index) {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        const int codepoint = static_cast<int>(codepoints[index]);
        // The box is relative to the pen on the baseline with y growing downwards, so y0 is
        // negative for parts above it: baseline 15 and y0 -12 start at row 3.
        stbtt_GetCodepointBitmapBox(&info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
        const int width = x1 - x0;
        const int height = y1 - y0;
        // A space has no pixels to draw; its advance is already in the pen positions.
        if (width <= 0 || height <= 0) {
            continue;
        }
        glyph.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        stbtt_MakeCodepointBitmap(&info, glyph.data(), width, height, width, scale, scale, codepoint);
        // Rounds the exact pen position for each glyph, so rounding errors do not add up along the
        // line.
        const int left = static_cast<int>(std::lround(pens[index])) + x0;
        const int top = baseline + y0;
        for (int y = 0; y < height; ++y) {
            const int row = top + y;
            // A glyph may reach outside its advance or the font's ascent and descent; those pixels
            // are cut off, as writing them would land outside Coverage or in a neighbouring row.
            if (row < 0 || row >= bitmap.Height) continue;
            for (int x = 0; x < width; ++x) {
                const int column = left + x;
                if (column < 0 || column >= bitmap.Width) continue;
                auto& cell = bitmap.Coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.Width) +
                                             static_cast<std::size_t>(column)];
                // Keeps the stronger value where glyph boxes overlap, so the blank part of one box
                // does not erase its neighbour.
                cell = std::max(cell, glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)]);
            }
        }
    }
    return bitmap;
}

}  // namespace Quorvane::Pellowick::Engine
