#pragma once

// Dear ImGui in the window: one ImGui context per backend (made current around
// every use, so several backends never share one), the SDL and OpenGL3
// backends, and the UI font baked at start-up: WenQuanYi Micro Hei (face 0)
// with the common simplified-Chinese set, the glyphs of the texts handed in,
// "−", "…", "·", "×", "°" and the full-width punctuation.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/ui/text_metrics.hpp"

struct ImGuiContext;
struct ImFont;

namespace Quorvane::Pellowick::Engine::Desktop {

struct FontOptions {
    std::string Path;  // empty: the WenQuanYi Micro Hei font of the system
    float SizePixels = 20.0f;
    // Texts whose every glyph must be baked (the game's texts and data tables).
    std::vector<std::string> Texts;
};

class ImGuiLayer {
public:
    // Raises InvalidOperationError naming the font when it cannot be read.
    ImGuiLayer(SDL_Window* window, SDL_GLContext context, const FontOptions& fonts);
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;
    ~ImGuiLayer();

    // Passes a window event on; true when the UI wants the keyboard or mouse for it.
    bool ProcessEvent(const SDL_Event& event);
    // One UI frame: subscribers of Drawing issue their widgets, then it is drawn
    // over the current framebuffer.
    void Draw();
    Foundation::Event<>& Drawing() noexcept { return _drawing; }

    // Whether the baked font has a glyph of its own for `codepoint` (no fallback).
    bool HasGlyph(char32_t codepoint) const;
    // The codepoints of `utf8` that the font lacks.
    std::vector<char32_t> MissingGlyphs(std::string_view utf8) const;
    ImFont* Font() const noexcept { return _font; }
    // The baked font's advances, for measuring text as it is drawn.
    const std::shared_ptr<const FontMetrics>& Metrics() const noexcept { return _metrics; }
    double FontBakeMilliseconds() const noexcept { return _bakeMilliseconds; }

    // Makes this layer's context current for direct ImGui calls (inside Drawing it already is).
    void MakeCurrent() const;

private:
    ImGuiContext* _context = nullptr;
    ImFont* _font = nullptr;
    std::vector<std::uint16_t> _glyphRanges;
    double _bakeMilliseconds = 0.0;
    std::shared_ptr<const FontMetrics> _metrics;
    Foundation::Event<> _drawing;
};

// Codepoints of a UTF-8 text; invalid sequences are skipped.
std::vector<char32_t> Codepoints(std::string_view utf8);

}  // namespace Quorvane::Pellowick::Engine::Desktop
