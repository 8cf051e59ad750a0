/*
 * Joins the runs into one string, lets WrapText break it, and cuts each line back into runs by
 * comparing byte ranges. Wrapping uses the label's size alone, so a run drawn larger than that can
 * make a line wider than wrapWidth.
 */
#include "engine/ui/rich_text_layout.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Engine {
namespace {

constexpr std::string_view LayoutSpriteMark = "\xEF\xBF\xBC";

// UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts codepoints.
bool LayoutContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::int32_t LayoutCodepoints(std::string_view text) {
    return static_cast<std::int32_t>(std::count_if(text.begin(), text.end(), [](char c) { return !LayoutContinuationByte(c); }));
}

}  // namespace

std::vector<LaidOutLine> LayoutRichText(const FontMetrics& metrics, const std::vector<TextRun>& runs, float size,
                                        float wrapWidth, float unit) {
    // The shown text and, for each run, where its bytes start.
    std::string shown;
    std::vector<std::size_t> starts;
    for (const TextRun& run : runs) {
        starts.push_back(shown.size());
        shown += run.Kind == TextRunKind::Text ? run.Text : std::string(LayoutSpriteMark);
    }
    // An explicit size wins and ignores the label's size; otherwise the style scales it. Size 40
    // at unit 2 gives 80, while scale 0.5 of a 20 label gives 10.
    const auto sizeOf = [&](const TextStyle& style) {
        return style.Size > 0.0f ? style.Size * unit : size * style.Scale;
    };
    std::vector<LaidOutLine> lines;
    for (const TextLine& wrapped : WrapText(metrics, shown, size, wrapWidth)) {
        LaidOutLine line;
        line.Height = 0.0f;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::size_t runBegin = starts[r];
            const std::size_t runEnd = r + 1 < runs.size() ? starts[r + 1] : shown.size();
            const std::size_t begin = std::max(runBegin, wrapped.Begin);
            const std::size_t end = std::min(runEnd, wrapped.End);
            // Skips empty runs and those wholly outside this line; a run that spans a break
            // appears on both lines.
            if (begin >= end) {
                continue;
            }
            LaidOutRun out;
            out.Text = shown.substr(begin, end - begin);
            out.Style = runs[r].Style;
            out.Size = sizeOf(out.Style);
            if (runs[r].Kind == TextRunKind::Sprite) {
                out.Sprite = runs[r].SpriteName;
                out.Tint = runs[r].Tint;
                out.Width = out.Size;
            } else {
                out.Width = metrics.Width(out.Text, out.Size);
            }
            out.X = line.Width;
            // Counted from the start of the whole text, not of the line, with a sprite mark
            // counting as one.
            out.FirstCharacter = LayoutCodepoints(std::string_view(shown).substr(0, begin));
            line.Width += out.Width;
            line.Height = std::max(line.Height, out.Size);
            line.Runs.push_back(std::move(out));
        }
        // A blank line has no run to take a height from.
        if (line.Runs.empty()) {
            line.Height = size;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace Quorvane::Pellowick::Engine
