#pragma once

// The desktop backend: an SDL window with an OpenGL 3.3 core context. Each
// frame's Input slot polls the window (close, focus, size) and its devices into
// the engine's input; the Render slot draws the scene (GlRenderer), then the UI
// (ImGuiLayer), and presents. Audio sources are heard through DesktopAudio.
// Only the thread that made the engine drives it.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_backend.hpp"
#include "engine/desktop/desktop_audio.hpp"
#include "engine/desktop/gl_renderer.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/desktop/sdl_input.hpp"
#include "engine/render/render_pipeline.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

struct DesktopOptions {
    std::string Title = "Pellowick";
    std::int32_t Width = 1280;
    std::int32_t Height = 720;
    bool Hidden = false;
    bool VSync = true;
    bool Audio = true;
    FontOptions Fonts;
};

class DesktopBackend;

struct DesktopBackendResult {
    std::unique_ptr<DesktopBackend> Backend;
    std::string Error;  // set exactly when Backend is null
};

class DesktopBackend final : public IEngineBackend {
public:
    // Never raises: a missing display, GL 3.3 context or font comes back as Error.
    static DesktopBackendResult Create(DesktopOptions options);
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    std::string_view Name() const noexcept override { return "desktop"; }
    // Routes the engine's clipboard to the system clipboard.
    void Attach(EngineInstance& engine) override;
    void PollInput(EngineInstance& engine) override;
    void Render(EngineInstance& engine) override;

    RenderPipeline& Pipeline() noexcept { return *_pipeline; }
    GlRenderer& Renderer() noexcept { return *_renderer; }
    ImGuiLayer& Ui() noexcept { return *_ui; }
    DesktopAudio* Audio() noexcept { return _audio.get(); }
    SDL_Window* Window() const noexcept { return _window; }
    // The drawable size in pixels.
    std::int32_t Width() const noexcept { return _width; }
    std::int32_t Height() const noexcept { return _height; }
    std::int64_t RenderedFrames() const noexcept { return _frames; }

    // The system clipboard.
    bool SetClipboardText(const std::string& text);
    std::string ClipboardText() const;
    // Opens an http or https address in the system's browser; refuses anything else.
    bool OpenUrl(const std::string& url);

    // The mouse as a first-person game wants it. Captured: relative mouse mode (the cursor hidden and held in
    // the window) and its motion is the look (InputSystem::MouseDelta). Released (the default): the cursor
    // points and its motion turns nothing. Returns whether relative mode is now as asked; when SDL refuses it,
    // MouseCaptured stays false but the motion is the look all the same (the cursor showing).
    bool SetMouseCaptured(bool captured);
    bool MouseCaptured() const noexcept { return _mouseCaptured; }

    // Keeps the next rendered frame (read before it is presented): RGBA rows top
    // to bottom, Width() x Height(). SaveCapturedFrame writes it as PNG.
    void CaptureNextFrame() noexcept { _captureNext = true; }
    const std::vector<std::uint8_t>& CapturedFrame() const noexcept { return _captured; }
    bool SaveCapturedFrame(const std::string& path) const;

private:
    DesktopBackend() = default;
    void UpdateSize();

    SDL_Window* _window = nullptr;
    SDL_GLContext _gl = nullptr;
    bool _sdlVideo = false;
    std::unique_ptr<RenderPipeline> _pipeline;
    std::unique_ptr<GlRenderer> _renderer;
    std::unique_ptr<ImGuiLayer> _ui;
    std::unique_ptr<DesktopAudio> _audio;
    SdlInputTranslator _translator;
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    std::int64_t _frames = 0;
    bool _captureNext = false;
    bool _mouseCaptured = false;
    std::vector<std::uint8_t> _captured;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
