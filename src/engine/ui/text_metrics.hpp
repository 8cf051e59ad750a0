#pragma once

// Text measurement without drawing. FontMetrics holds the UI font's advance of every character of the Basic
// Multilingual Plane as a fraction of the font size (characters outside it, and those the font lacks, take the
// fallback advance); the desktop backend installs the advances of the font it baked, and a headless engine reads
// the same font file, or a fixed approximation when the file is missing. WrapText breaks text into lines exactly
// as the widget drawer draws it: at line feeds, after blanks, and beside wide (CJK) characters except before
// closing or after opening punctuation; a word wider than the line is cut between characters. Each line is one
// font size high.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Engine {

class FontMetrics {
public:
    // `emAdvances[c]` is the advance of codepoint c per unit of font size; missing entries and values that are
    // not finite numbers of at least 0 take `fallbackEm` (itself 0.5 when not such a number).
    FontMetrics(std::vector<float> emAdvances, float fallbackEm);

    // The advances of face 0 of the TrueType or collection file at `path`; null when it cannot be read.
    static std::shared_ptr<const FontMetrics> FromFontFile(const std::string& path);
    // Every wide character 1 em, every other 0.5 em (no font at hand).
    static std::shared_ptr<const FontMetrics> Approximate();
    // The system UI font (the one the desktop backend bakes), read once per process; Approximate when missing.
    static std::shared_ptr<const FontMetrics> SystemDefault();

    // The advance of `codepoint` at font size `size`; line feeds and other control characters advance 0.
    float Advance(char32_t codepoint, float size) const noexcept;
    // The width of `text` on one line at font size `size` (line feeds count 0).
    float Width(std::string_view text, float size) const noexcept;

private:
    std::vector<float> _em;
    float _fallbackEm;
};

// One drawn line: bytes [Begin, End) of the text (trailing blanks left out) and its width.
struct TextLine {
    std::size_t Begin = 0;
    std::size_t End = 0;
    float Width = 0.0f;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The lines of `text` at font size `size` within `wrapWidth` (infinity: only line feeds break). Empty text has
// no lines; every line feed starts a line, so "a\n" has two. Invalid UTF-8 bytes count as one character each.
std::vector<TextLine> WrapText(const FontMetrics& metrics, std::string_view text, float size,
                               float wrapWidth = std::numeric_limits<float>::infinity());

struct TextExtent {
    float Width = 0.0f;   // the widest line
    float Height = 0.0f;  // lines × size
    std::int32_t Lines = 0;
};

TextExtent MeasureText(const FontMetrics& metrics, std::string_view text, float size,
                       float wrapWidth = std::numeric_limits<float>::infinity());

// Whether the character is drawn two columns wide (CJK ideographs and symbols, kana, Hangul, full-width forms).
bool IsWideCharacter(char32_t codepoint) noexcept;

}  // namespace Quorvane::Pellowick::Engine
