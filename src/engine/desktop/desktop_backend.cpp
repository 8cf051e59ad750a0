/*
 * Opens a window with an OpenGL context, passes its events to the engine and draws the engine's
 * frames into it. Create builds the parts in order, and a failure on the way drops the half-built
 * backend, whose destructor releases whatever had been made. After that, PollInput and Render do
 * the work of each frame, while Attach links the engine to the UI metrics and the system
 * clipboard. The drawable size in pixels is shared by drawing, capturing and saving, whereas input
 * and UI layout use window points.
 */
#include "engine/desktop/desktop_backend.hpp"

#include <stb_image_write.h>

#include <exception>

#include "engine/core/engine_instance.hpp"
#include "engine/desktop/backend_choice.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

DesktopBackendResult DesktopBackend::Create(DesktopOptions options) {
    std::unique_ptr<DesktopBackend> backend(new DesktopBackend());
    auto fail = [](std::string error) { return DesktopBackendResult{nullptr, std::move(error)}; };
    if (!DisplayAvailable()) {
        return fail("No display was found (DISPLAY and WAYLAND_DISPLAY are unset).");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        return fail(std::string("The window system could not start: ") + SDL_GetError());
    }
    // Set once the subsystems have started, so that the destructor quits them just when Create got
    // this far.
    backend->_sdlVideo = true;
    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would change neither.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // so cameras can draw straight into the window
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    backend->_window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.Width, options.Height, flags);
    if (backend->_window == nullptr) {
        // A display without a stencil visual: the renderer then draws through its own targets.
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        backend->_window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            options.Width, options.Height, flags);
    }
    if (backend->_window == nullptr) {
        return fail(std::string("The window could not open: ") + SDL_GetError());
    }
    backend->_gl = SDL_GL_CreateContext(backend->_window);
    if (backend->_gl == nullptr) {
        return fail(std::string("No OpenGL 3.3 core context: ") + SDL_GetError());
    }
    SDL_GL_MakeCurrent(backend->_window, backend->_gl);
    SDL_GL_SetSwapInterval(options.VSync ? 1 : 0);
    backend->UpdateSize();
    backend->_translator.SetMotionDeltas(false);  // released until captured
    try {
        backend->_pipeline = std::make_unique<RenderPipeline>();
        backend->_renderer = std::make_unique<GlRenderer>(*backend->_pipeline);
        int depthBits = 0;
        int stencilBits = 0;
        // Asks what the context really got, which can differ from the request. 24 and 8 bits give
        // true; the retry without stencil may give 24 and 0, which gives false.
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
        SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
        backend->_renderer->SetWindowDepthStencil(depthBits >= 24 && stencilBits >= 8);
        backend->_ui = std::make_unique<ImGuiLayer>(backend->_window, backend->_gl, options.Fonts);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    // Audio comes last and its absence is no failure: without an output device the backend is
    // still returned.
    if (options.Audio) {
        backend->_audio = std::make_unique<DesktopAudio>();
    }
    return {std::move(backend), {}};
}

// The UI, renderer and pipeline go while the context is still current, since they hold objects
// that live in it. The null checks and flags let this run on a backend that Create gave up
// halfway.
DesktopBackend::~DesktopBackend() {
    if (_mouseCaptured) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    _audio.reset();
    if (_gl != nullptr) {
        SDL_GL_MakeCurrent(_window, _gl);
        glFinish();  // the software renderer's threads must be idle before the display closes
    }
    _ui.reset();
    _renderer.reset();
    _pipeline.reset();
    // The context is released first (the software renderer can fault deleting the current context) and deleted
    // after its window: deleted while the window it swapped frames into remained, it now and then corrupted the
    // heap.
    if (_gl != nullptr) {
        SDL_GL_MakeCurrent(_window, nullptr);
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
    }
    if (_gl != nullptr) {
        SDL_GL_DeleteContext(_gl);
    }
    if (_sdlVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    }
}

bool DesktopBackend::SetMouseCaptured(bool captured) {
    const bool applied = SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) == 0;
    // If SDL refuses a capture, applied is false and this stays false, though motion deltas are
    // still switched on below. A release makes it false whatever SDL answers.
    _mouseCaptured = captured && applied;
    // Refused, the mouse still looks while asked to (its cursor shows and may leave the window).
    _translator.SetMotionDeltas(captured);
    return applied;
}

// Pixels can outnumber window points: at a display scale of 2, a window of 1280 x 720 points may
// have 2560 x 1440 pixels.
void DesktopBackend::UpdateSize() {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    _width = width;
    _height = height;
}

void DesktopBackend::PollInput(EngineInstance& engine) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    if (engine.Screen().Width() != windowWidth || engine.Screen().Height() != windowHeight) {
        engine.Screen().SetResolution(windowWidth, windowHeight);  // UI units are window points
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // The UI layer sees each event before the branches below, which end in continue and so
        // keep quit, window and device-added events from the translator.
        _ui->ProcessEvent(event);
        if (event.type == SDL_QUIT) {
            engine.App().RequestClose();
            continue;
        }
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    engine.App().NotifyFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    engine.App().NotifyFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    engine.App().NotifyMinimized(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    engine.App().NotifyMinimized(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    UpdateSize();
                    // Refreshes the locals too, so events later in this same loop are translated
                    // against the new size.
                    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
                    engine.Screen().SetResolution(windowWidth, windowHeight);
                    break;
                default:
                    break;
            }
            continue;
        }
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            // SDL sends a controller's button and axis events once it is open. Pads already
            // plugged in at the start are also announced by this event.
            SDL_GameControllerOpen(event.cdevice.which);  // closed with the video subsystem
            continue;
        }
        _translator.Translate(event, engine.Input(), windowWidth, windowHeight);
    }
}

void DesktopBackend::Render(EngineInstance& engine) {
    SDL_GL_MakeCurrent(_window, _gl);
    UpdateSize();
    _renderer->Render(engine, _width, _height);
    _ui->Draw();
    // Read before the swap, because the back buffer's contents are undefined after it. The flag is
    // cleared first, so one request keeps one frame.
    if (_captureNext) {
        _captureNext = false;
        _captured = _renderer->ReadScreen(_width, _height);
    }
    SDL_GL_SwapWindow(_window);
    ++_frames;
    if (_audio) {
        _audio->Sync(engine);
    }
}

void DesktopBackend::Attach(EngineInstance& engine) {
    engine.Ui().SetMetrics(_ui->Metrics());
    // Both lambdas hold this pointer, so the backend must outlive the engine's use of its
    // clipboard.
    engine.Device().UseSystemClipboard([this] { return ClipboardText(); },
                                       [this](std::string_view text) { return SetClipboardText(std::string(text)); });
}

bool DesktopBackend::SetClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::string DesktopBackend::ClipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    // SDL allocated the text, so SDL has to free it, after the copy is made. A null result becomes
    // an empty string.
    SDL_free(text);
    return copy;
}

// The check runs first, and a refused address never reaches SDL.
bool DesktopBackend::OpenUrl(const std::string& url) { return IsOpenableUrl(url) && SDL_OpenURL(url.c_str()) == 0; }

bool DesktopBackend::SaveCapturedFrame(const std::string& path) const {
    if (_captured.empty()) {
        return false;
    }
    return stbi_write_png(path.c_str(), _width, _height, 4, _captured.data(), _width * 4) != 0;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
