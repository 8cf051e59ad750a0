#include "engine/ui/text_raster.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "core/foundation/text.hpp"

#ifndef PWK_UI_FONT
#define PWK_UI_FONT ""
#endif

namespace Quorvane::Pellowick::Engine {

namespace {

// The UI font read once per process (read-only afterwards); null when the file cannot be read.
struct LoadedFont {
    std::vector<unsigned char> Bytes;
    stbtt_fontinfo Info{};
};

const LoadedFont* UiFont() {
    static std::once_flag once;
    static std::unique_ptr<LoadedFont> font;
    std::call_once(once, [] {
        std::ifstream file(PWK_UI_FONT, std::ios::binary);
        if (!file) {
            return;
        }
        auto loaded = std::make_unique<LoadedFont>();
        loaded->Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        const int offset = stbtt_GetFontOffsetForIndex(loaded->Bytes.data(), 0);
        if (offset < 0 || stbtt_InitFont(&loaded->Info, loaded->Bytes.data(), offset) == 0) {
            return;
        }
        font = std::move(loaded);
    });
    return font.get();
}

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
    const LoadedFont* font = UiFont();
    const auto codepoints = Codepoints(text);
    if (font == nullptr || codepoints.empty() || !(pixelHeight >= 1.0f) || pixelHeight > 4096.0f) {
        return bitmap;
    }
    const stbtt_fontinfo& info = font->Info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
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
        stbtt_GetCodepointBitmapBox(&info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
        const int width = x1 - x0;
        const int height = y1 - y0;
        if (width <= 0 || height <= 0) {
            continue;
        }
        glyph.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        stbtt_MakeCodepointBitmap(&info, glyph.data(), width, height, width, scale, scale, codepoint);
        const int left = static_cast<int>(std::lround(pens[index])) + x0;
        const int top = baseline + y0;
        for (int y = 0; y < height; ++y) {
            const int row = top + y;
            if (row < 0 || row >= bitmap.Height) continue;
            for (int x = 0; x < width; ++x) {
                const int column = left + x;
                if (column < 0 || column >= bitmap.Width) continue;
                auto& cell = bitmap.Coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.Width) +
                                             static_cast<std::size_t>(column)];
                cell = std::max(cell, glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)]);
            }
        }
    }
    return bitmap;
}

}  // namespace Quorvane::Pellowick::Engine
