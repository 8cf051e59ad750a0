#pragma once

// Where a rich label's runs go: the shown text (sprites as U+FFFC) broken into lines as WrapText breaks it at the
// label's size, each line cut where the style changes into laid-out runs with their own size and width. Runs
// carry only shown text: no markup of any kind is left in them. A sprite is a run of its own, one em square.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/text_label.hpp"
#include "engine/ui/text_metrics.hpp"

namespace Quorvane::Pellowick::Engine {

struct LaidOutRun {
    std::string Text;
    TextStyle Style;
    float X = 0.0f;      // from the line's left edge
    float Width = 0.0f;  // at Size
    float Size = 0.0f;   // the run's font size
    std::int32_t FirstCharacter = 0;  // its first codepoint's index in the shown text (for colour spans)
    std::string Sprite;  // a sprite run's sprite name (its Text the U+FFFC mark, its Width one em: Size)
    bool Tint = true;    // false: the sprite keeps its own colours
    friend bool operator==(const LaidOutRun&, const LaidOutRun&) = default;
};

struct LaidOutLine {
    std::vector<LaidOutRun> Runs;
    float Width = 0.0f;
    float Height = 0.0f;  // the largest run size, the label's size on an empty line
};

// `size` is the label's font size as drawn; a run's `<size=N>` is N × `unit` (the drawn size of one font unit).
std::vector<LaidOutLine> LayoutRichText(const FontMetrics& metrics, const std::vector<TextRun>& runs, float size,
                                        float wrapWidth = std::numeric_limits<float>::infinity(), float unit = 1.0f);

}  // namespace Quorvane::Pellowick::Engine
