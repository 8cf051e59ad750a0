/*
 * Runs a Dear ImGui context of its own for an SDL window drawn with OpenGL. Construction bakes the
 * font atlas, takes the text metrics from it and then starts the two backends; after that, events
 * are fed in through ProcessEvent and Draw runs a whole frame around the Drawing subscribers. The
 * glyph queries decode UTF-8 and look the codepoints up in the baked font.
 */
#include "engine/desktop/imgui_layer.hpp"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <filesystem>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

std::vector<char32_t> Codepoints(std::string_view utf8) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || end - p < length) {
            ++p;
            continue;
        }
        // The mask keeps the lead's payload bits: for C3 A9 the length is 2, 0xC3 & 0x1F is 3, and
        // (3 << 6) | 0x29 gives U+00E9.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (valid) {
            out.push_back(value);
            p += length;
        } else {
            // Only the lead is dropped, so a valid character starting inside the broken sequence
            // is still found.
            ++p;
        }
    }
    return out;
}

namespace {
// Makes a context current for one block and puts back the one found at its start, also when the
// block is left by an exception.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : _previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* _previous;
};
}  // namespace

ImGuiLayer::ImGuiLayer(SDL_Window* window, SDL_GLContext glContext, const FontOptions& fonts) {
    const std::string path = fonts.Path.empty() ? std::string(PWK_DEFAULT_FONT) : fonts.Path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw Foundation::InvalidOperationError("The UI font '" + path + "' cannot be read.");
    }
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _context = ImGui::CreateContext();
    ContextScope scope(_context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();

    const auto start = std::chrono::steady_clock::now();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
    // Inclusive first and last pairs, ended by the zero.
    static const ImWchar punctuation[] = {0x2010, 0x205E, 0x3000, 0x303F, 0xFF00, 0xFFEF, 0};
    builder.AddRanges(punctuation);
    builder.AddText("\u2212\u2026\u00B7\u00D7\u00B0");
    for (const std::string& text : fonts.Texts) {
        builder.AddText(text.data(), text.data() + text.size());
    }
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    _glyphRanges.assign(ranges.begin(), ranges.end());  // the atlas keeps pointing at them
    ImFontConfig config;
    config.FontNo = 0;
    // One sample per pixel keeps the atlas small despite the thousands of Chinese glyphs.
    config.OversampleH = 1;
    config.OversampleV = 1;
    _font = io.Fonts->AddFontFromFileTTF(path.c_str(), fonts.SizePixels, &config, _glyphRanges.data());
    // Building here, rather than at the first frame, makes a bad font fail in the constructor and
    // fills the advances read below.
    if (_font == nullptr || !io.Fonts->Build()) {
        ImGui::DestroyContext(_context);
        ImGui::SetCurrentContext(previous);
        _context = nullptr;
        throw Foundation::InvalidOperationError("The UI font '" + path + "' cannot be read.");
    }
    _bakeMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Advances per unit of size, as the drawing scales the baked size (glyphs not baked draw the fallback).
    std::vector<float> advances(static_cast<std::size_t>(_font->IndexAdvanceX.Size));
    for (int c = 0; c < _font->IndexAdvanceX.Size; ++c) {
        // Dividing by the baked size makes advances scalable: 10 pixels at size 20 is stored as
        // 0.5, which gives 15 at size 30.
        advances[static_cast<std::size_t>(c)] = _font->IndexAdvanceX[c] / _font->FontSize;
    }
    _metrics = std::make_shared<const FontMetrics>(std::move(advances), _font->FallbackAdvanceX / _font->FontSize);
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330");
}

ImGuiLayer::~ImGuiLayer() {
    if (_context == nullptr) {
        return;
    }
    ContextScope scope(_context);
    // The backends keep their state through the current ImGui context, so both shut down before it
    // is destroyed. The OpenGL one also deletes its GL objects, which needs the GL context still
    // alive and current.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(_context);
}

void ImGuiLayer::MakeCurrent() const { ImGui::SetCurrentContext(_context); }

bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
    ContextScope scope(_context);
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    const bool keyboard = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
    // Events other than key and text input, window events included, are answered with the mouse
    // flag.
    return keyboard ? io.WantCaptureKeyboard : io.WantCaptureMouse;
}

void ImGuiLayer::Draw() {
    ContextScope scope(_context);
    // The backends go first because ImGui::NewFrame uses the display size, time and input they
    // supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    try {
        _drawing.Raise();
    } catch (...) {
        // Closes the frame a throwing subscriber left open, so that the next Draw can begin a new
        // one; nothing is rendered for this one.
        ImGui::EndFrame();
        throw;
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiLayer::HasGlyph(char32_t codepoint) const {
    if (codepoint > 0xFFFF) {
        return false;  // ImGui 1.86 keeps 16-bit glyph ids
    }
    return _font->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) != nullptr;
}

std::vector<char32_t> ImGuiLayer::MissingGlyphs(std::string_view utf8) const {
    std::vector<char32_t> missing;
    for (char32_t c : Codepoints(utf8)) {
        // Control characters such as line breaks and tabs need no glyph. A missing codepoint is
        // listed once per occurrence, in text order.
        if (c >= 0x20 && !HasGlyph(c)) {
            missing.push_back(c);
        }
    }
    return missing;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
