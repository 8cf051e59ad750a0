#pragma once

// A real window for screenshot tests of the store's pages (they run only under the virtual display of their
// ctest entry, with PWK_DISPLAY_TESTS set): an engine on the desktop backend with the given texts baked into the
// font, a UI root on a screen canvas, frame capture, PNG output, and checks that every shown label is drawn with
// baked glyphs rather than fallback boxes.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Testing {

class StorePageScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("PWK_DISPLAY_TESTS") != nullptr) {
            SDL_InitSubSystem(SDL_INIT_VIDEO);  // kept open for the whole binary, as the engine's own tests do
        }
    }

    // Skips without a display; otherwise opens a 1280 × 720 window baking `texts` beside the common set.
    void Open(std::vector<std::string> texts) {
        if (std::getenv("PWK_DISPLAY_TESTS") == nullptr) {
            GTEST_SKIP() << "needs a display; run through the screenshot ctest entry";
        }
        Engine::Desktop::DesktopOptions options;
        options.Width = 1280;
        options.Height = 720;
        options.VSync = false;
        options.Audio = false;
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        auto created = Engine::Desktop::DesktopBackend::Create(std::move(options));
        ASSERT_TRUE(created.Backend) << created.Error;
        _backend = created.Backend.get();
        auto engineOptions = Engine::Testing::TestOptions(_log);
        engineOptions.Backend = std::move(created.Backend);
        _engine = std::make_unique<Engine::EngineInstance>(std::move(engineOptions));
        _engine->Scenes().Register("Main", [](Engine::Scene) {});
        _engine->Start("Main");
        _canvas = &_engine->CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(*_canvas);
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    }

    void TearDown() override { _widgets.reset(); }

    std::vector<std::uint8_t> Frame() {
        _backend->CaptureNextFrame();
        _engine->Step(1.0 / 60.0);
        return _backend->CapturedFrame();
    }

    void Save(const std::vector<std::uint8_t>& frame, const std::string& name) {
        const char* folder = std::getenv("PWK_ARTIFACTS_DIR");
        const std::filesystem::path directory = folder != nullptr ? folder : ".";
        std::filesystem::create_directories(directory);
        const std::string path = (directory / name).string();
        ASSERT_NE(
            stbi_write_png(path.c_str(), _backend->Width(), _backend->Height(), 4, frame.data(), _backend->Width() * 4),
            0);
        std::printf("screenshot: %s\n", path.c_str());
    }

    // Every active label under `root` is drawn with glyphs of the baked font; returns the texts shown and how
    // many Chinese characters they hold.
    std::set<std::string> ExpectBakedGlyphs(Engine::SceneObject& root, int& chinese) {
        std::set<std::string> shown;
        chinese = 0;
        const auto check = [&](const std::string& text, const std::string& name) {
            if (text.empty()) {
                return;
            }
            shown.insert(text);
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << name << ": " << text;
            for (char32_t c : Engine::Desktop::Codepoints(text)) {
                chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
            }
        };
        for (auto* label : root.GetComponentsInChildren<Engine::TextLabel>(false)) {
            check(label->Text(), label->Object().Name());
        }
        for (auto* label : root.GetComponentsInChildren<Engine::RichTextLabel>(false)) {
            check(label->Text(), label->Object().Name());
        }
        return shown;
    }

    // The pixels of the label's rectangle change when its text becomes fallback boxes: the glyphs are real.
    void ExpectNotFallbackBoxes(Engine::TextLabel& label) {
        const auto corners = label.Rect()->WorldCorners();
        const int width = _backend->Width();
        const int height = _backend->Height();
        auto region = [&](const std::vector<std::uint8_t>& pixels) {
            std::vector<std::uint8_t> out;
            const int x0 = std::clamp(static_cast<int>(corners[1].x), 0, width - 1);
            const int x1 = std::clamp(static_cast<int>(corners[3].x), 0, width);
            const int y0 = std::clamp(height - static_cast<int>(corners[1].y), 0, height - 1);
            const int y1 = std::clamp(height - static_cast<int>(corners[3].y), 0, height);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    out.push_back(pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
                }
            }
            return out;
        };
        const auto drawn = region(Frame());
        const std::string original = label.Text();
        std::string boxes;
        for (std::size_t i = 0; i < Engine::Desktop::Codepoints(original).size(); ++i) {
            boxes += "\uE000";
        }
        label.SetText(boxes);
        const auto fallback = region(Frame());
        label.SetText(original);
        EXPECT_FALSE(drawn.empty());
        EXPECT_NE(drawn, fallback) << label.Object().Name() << " '" << original << "' looks like fallback boxes";
    }

    std::shared_ptr<Engine::CapturingLogSink> _log = std::make_shared<Engine::CapturingLogSink>();
    Engine::Desktop::DesktopBackend* _backend = nullptr;
    std::unique_ptr<Engine::EngineInstance> _engine;
    Engine::SceneObject* _canvas = nullptr;
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

}  // namespace Quorvane::Pellowick::Features::Testing
