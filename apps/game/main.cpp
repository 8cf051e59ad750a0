// The game in a window. Until the store's scenes exist it shows the preview
// scene with the baked UI font.
//
// Usage: pellowick-game [--pwk-backend=desktop|headless] [--pwk-frames=N] [--pwk-screenshot=FILE]
// Without a display it says so and points to the headless session.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/headless_runner.hpp"
#include "engine/desktop/backend_choice.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "features/interaction/highlight/highlight_world.hpp"

namespace {

using namespace Quorvane::Pellowick::Engine;

// Every text of the packaged data tables, so their glyphs are baked.
std::vector<std::string> TableTexts() {
    std::vector<std::string> texts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PWK_SOURCE_TABLES_DIR, error)) {
        if (entry.path().extension() == ".json") {
            std::ifstream file(entry.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return texts;
}

int ParseFrames(const Application& app) {
    auto value = app.ArgumentValue("--pwk-frames=");
    if (!value) {
        return 0;
    }
    try {
        return std::max(0, std::stoi(*value));
    } catch (...) {
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const Desktop::BackendChoice choice = Desktop::ChooseBackend(arguments, Desktop::DisplayAvailable());
    if (!choice.Message.empty()) {
        std::fprintf(stderr, "%s\n", choice.Message.c_str());
    }
    if (choice.Kind == Desktop::BackendKind::Headless) {
        if (choice.Refused || !choice.Message.empty()) {
            return 2;
        }
        std::fprintf(stderr, "The game has no headless scene of its own yet; run pellowick-headless.\n");
        return 0;
    }

    Desktop::DesktopOptions desktop;
    desktop.Fonts.Texts = TableTexts();
    desktop.Fonts.Texts.insert(desktop.Fonts.Texts.end(), Desktop::PreviewLabels().begin(),
                               Desktop::PreviewLabels().end());
    auto created = Desktop::DesktopBackend::Create(std::move(desktop));
    if (!created.Backend) {
        std::fprintf(stderr,
                     "The game window could not open: %s\nRun the headless session instead: pellowick-headless.\n",
                     created.Error.c_str());
        return 2;
    }
    Desktop::DesktopBackend& backend = *created.Backend;
    EngineOptions options;
    options.Arguments = arguments;
    options.Backend = std::move(created.Backend);
    EngineInstance engine(std::move(options));
    engine.Scenes().Register("Preview", [](Scene) {});
    engine.Start("Preview");
    engine.CreateObject("HighlightWorld")
        .AddComponent<Quorvane::Pellowick::Features::Interaction::HighlightWorld>()
        .BindShaders(&backend.Pipeline().Shaders());
    Desktop::PreviewScene scene = Desktop::BuildPreviewScene(engine, backend);

    const int frames = ParseFrames(engine.App());
    const auto screenshot = engine.App().ArgumentValue("--pwk-screenshot=");
    auto counter = engine.Frame().Subscribe(FrameSlot::Render, [&] {
        if (frames > 0 && backend.RenderedFrames() + 1 == frames) {
            if (screenshot) {
                backend.CaptureNextFrame();
            }
        }
        if (frames > 0 && backend.RenderedFrames() >= frames) {
            engine.App().Quit();
        }
    });
    RunRealtime(engine, 60.0);
    if (screenshot && !backend.SaveCapturedFrame(*screenshot)) {
        std::fprintf(stderr, "The screenshot '%s' could not be written.\n", screenshot->c_str());
        return 1;
    }
    std::printf("pellowick-game: %lld frames drawn\n", static_cast<long long>(backend.RenderedFrames()));
    return 0;
}
