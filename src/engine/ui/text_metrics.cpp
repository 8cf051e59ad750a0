/*
 * Turns text into advances, and advances into lines. A table of advances per codepoint, filled
 * from a font file or by a fixed rule, feeds Advance; Width, WrapText and MeasureText all build on
 * that, so a change there moves line breaks as well as widths. The shared default is built on
 * first use and handed out as a pointer to const from then on.
 */
#include "engine/ui/text_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/foundation/text.hpp"
#include "engine/ui/font_file.hpp"

#ifndef PWK_UI_FONT
#define PWK_UI_FONT ""
#endif

namespace Quorvane::Pellowick::Engine {

namespace {

// The table is indexed directly by codepoint, U+0000 to U+FFFF.
constexpr char32_t PlaneSize = 0x10000;
constexpr float FitSlack = 0.01f;

bool IsUsable(float value) noexcept { return std::isfinite(value) && value >= 0.0f; }

bool IsBlank(char32_t c) noexcept { return c == U' ' || c == U'\t'; }

bool IsClosingPunctuation(char32_t c) noexcept {
    static constexpr std::u32string_view closing = U",.;:!?)]}%，。、：；！？）」』】〉》〕…—～·";
    return closing.find(c) != std::u32string_view::npos;
}

bool IsOpeningPunctuation(char32_t c) noexcept {
    static constexpr std::u32string_view opening = U"([{（「『【〈《〔“‘";
    return opening.find(c) != std::u32string_view::npos;
}

// A line may break between `before` and `after` (not counting a break after blanks, handled apart).
bool CanBreakBetween(char32_t before, char32_t after) noexcept {
    // The punctuation rules come first because full-width punctuation is itself wide. No break is
    // allowed between "我" and "：", but one is allowed between "：" and "h", since the colon is wide
    // and only closes.
    if (IsClosingPunctuation(after) || IsOpeningPunctuation(before)) {
        return false;
    }
    return IsWideCharacter(before) || IsWideCharacter(after);
}

// The next codepoint from `offset`; an invalid byte counts as U+FFFD of one byte.
char32_t Next(std::string_view text, std::size_t& offset) noexcept {
    const std::size_t start = offset;
    if (auto codepoint = Foundation::Text::DecodeNext(text, offset)) {
        return *codepoint;
    }
    // Stepping exactly one byte past the start makes every call advance, so loops over malformed
    // text still end.
    offset = start + 1;
    return U'\uFFFD';
}

}  // namespace

// Both the line breaking rule and the approximate table rest on these ranges, so a change here
// affects where text wraps with any font, and the widths when no font is read.
bool IsWideCharacter(char32_t c) noexcept {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

FontMetrics::FontMetrics(std::vector<float> emAdvances, float fallbackEm)
    : _em(std::move(emAdvances)), _fallbackEm(IsUsable(fallbackEm) ? fallbackEm : 0.5f) {
    // Entries past the plane are dropped, so those codepoints take the fallback in Advance.
    if (_em.size() > PlaneSize) {
        _em.resize(PlaneSize);
    }
    for (float& advance : _em) {
        if (!IsUsable(advance)) {
            advance = _fallbackEm;
        }
    }
}

std::shared_ptr<const FontMetrics> FontMetrics::FromFontFile(const std::string& path) {
    const auto font = ReadFontFile(path);
    if (!font) {
        return nullptr;
    }
    const stbtt_fontinfo& info = font->Info;
    // The baking scales by pixel height, so the advance per unit of size is the advance at height 1.
    const float scale = stbtt_ScaleForPixelHeight(&info, 1.0f);
    // The negated comparison also rejects NaN, which a plain "scale <= 0" would let through.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return nullptr;
    }
    auto advanceOf = [&](int glyph) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        return static_cast<float>(advance) * scale;
    };
    // Glyph index 0 means the font has no such character. The question mark's advance then stands
    // in for it, or 0.5 em if that is absent too.
    const int question = stbtt_FindGlyphIndex(&info, '?');
    const float fallback = question != 0 ? advanceOf(question) : 0.5f;
    std::vector<float> em(PlaneSize, fallback);
    // Entries below 0x20 keep the fallback. This matters only for the tab, which is the one
    // control character Advance looks up in the table.
    for (char32_t c = 0x20; c < PlaneSize; ++c) {
        if (const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(c)); glyph != 0) {
            em[c] = advanceOf(glyph);
        }
    }
    return std::make_shared<const FontMetrics>(std::move(em), fallback);
}

std::shared_ptr<const FontMetrics> FontMetrics::Approximate() {
    std::vector<float> em(PlaneSize, 0.5f);
    for (char32_t c = 0; c < PlaneSize; ++c) {
        if (IsWideCharacter(c)) {
            em[c] = 1.0f;
        }
    }
    // Codepoints outside the plane count as 1 em here, so an emoji at size 10 advances 10.
    return std::make_shared<const FontMetrics>(std::move(em), 1.0f);
}

std::shared_ptr<const FontMetrics> FontMetrics::SystemDefault() {
    static std::once_flag once;
    static std::shared_ptr<const FontMetrics> metrics;
    // Threads that arrive during the first call wait for it to finish, so none sees the pointer
    // before it is set.
    std::call_once(once, [] {
        metrics = FromFontFile(PWK_UI_FONT);
        if (!metrics) {
            metrics = Approximate();
        }
    });
    return metrics;
}

float FontMetrics::Advance(char32_t codepoint, float size) const noexcept {
    if (Foundation::Text::IsControl(codepoint) && codepoint != U'\t') {
        return 0.0f;
    }
    const float em = codepoint < _em.size() ? _em[codepoint] : _fallbackEm;
    return em * size;
}

float FontMetrics::Width(std::string_view text, float size) const noexcept {
    float width = 0.0f;
    std::size_t offset = 0;
    while (offset < text.size()) {
        width += Advance(Next(text, offset), size);
    }
    return width;
}

// Fills each line greedily and remembers the last place it may be cut. With advances of 5 and a
// width of 20, "ab cd ef" reaches 25 at "d", cuts after the first blank at byte 3, drops that
// blank from the shown part and restarts at "c"; the lines are "ab", "cd" and "ef".
std::vector<TextLine> WrapText(const FontMetrics& metrics, std::string_view text, float size, float wrapWidth) {
    std::vector<TextLine> lines;
    if (text.empty()) {
        return lines;
    }
    // A negative, infinite or NaN width turns wrapping off, while 0 still wraps, with one visible
    // character to a line.
    const bool wraps = wrapWidth >= 0.0f && std::isfinite(wrapWidth);
    std::size_t at = 0;
    while (true) {
        const std::size_t paragraphEnd = std::min(text.find('\n', at), text.size());
        // One paragraph: lines of at most wrapWidth; a break cuts at the last opportunity on the line.
        std::size_t lineBegin = at;
        float width = 0.0f;
        std::size_t breakAt = std::string_view::npos;  // bytes: where the line would end
        char32_t previous = 0;
        std::size_t offset = at;
        auto closeLine = [&](std::size_t end) {
            // Trailing blanks are not drawn.
            std::size_t shownEnd = end;
            while (shownEnd > lineBegin && (text[shownEnd - 1] == ' ' || text[shownEnd - 1] == '\t')) {
                --shownEnd;
            }
            // Measured afresh from the shown bytes, because the running width may include trailing
            // blanks and characters beyond the cut.
            lines.push_back({lineBegin, shownEnd, metrics.Width(text.substr(lineBegin, shownEnd - lineBegin), size)});
        };
        while (offset < paragraphEnd) {
            const std::size_t charBegin = offset;
            const char32_t c = Next(text, offset);
            const float advance = metrics.Advance(c, size);
            if (charBegin > lineBegin && !IsBlank(previous) && !IsBlank(c) && CanBreakBetween(previous, c)) {
                breakAt = charBegin;
            }
            // A text exactly as wide as the line fits, whatever the rounding of the line's width.
            if (wraps && !IsBlank(c) && charBegin > lineBegin && width + advance > wrapWidth + FitSlack) {
                // Without a break opportunity the cut falls before the character that did not fit:
                // "abcdefgh" with advances of 5 and a width of 20 is cut at byte 4.
                std::size_t cut = breakAt != std::string_view::npos ? breakAt : charBegin;
                closeLine(cut);
                // The next line starts at its first non-blank character.
                while (cut < paragraphEnd && (text[cut] == ' ' || text[cut] == '\t')) {
                    ++cut;
                }
                lineBegin = cut;
                // Goes back to the cut, so characters already read after it are counted again on
                // the new line.
                offset = cut;
                width = 0.0f;
                breakAt = std::string_view::npos;
                previous = 0;
                continue;
            }
            width += advance;
            if (IsBlank(c)) {
                breakAt = offset;
            }
            previous = c;
        }
        closeLine(paragraphEnd);
        if (paragraphEnd >= text.size()) {
            break;
        }
        // When the text ends in a line feed this equals its size, and the next pass adds one empty
        // line before leaving the loop.
        at = paragraphEnd + 1;
    }
    return lines;
}

TextExtent MeasureText(const FontMetrics& metrics, std::string_view text, float size, float wrapWidth) {
    TextExtent extent;
    for (const TextLine& line : WrapText(metrics, text, size, wrapWidth)) {
        extent.Width = std::max(extent.Width, line.Width);
        ++extent.Lines;
    }
    // Empty lines count towards the height, so "a\n" at size 20 is 40 high; empty text has no
    // lines and height 0.
    extent.Height = static_cast<float>(extent.Lines) * size;
    return extent;
}

}  // namespace Quorvane::Pellowick::Engine
