#pragma once

// Real frames of the progression pages in a window (run under a virtual display; skipped in the ordinary headless
// run). The texts to bake into the font are found by first building the same scene headless and reading every
// label, so the window's atlas holds exactly what the scene will show.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

class ProgressionScreenshot : public ::testing::Test {
public:
    // Builds the scene in `engine` (headless first, then in the window).
    using SceneBuilder = std::function<void(Engine::EngineInstance& engine)>;

protected:
    // The X display stays open for the whole test program: Mesa's software renderer can hang closing and
    // reopening it many times in one process.
    static void SetUpTestSuite() {
        if (std::getenv("PWK_DISPLAY_TESTS") != nullptr) {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
    }

    void SetUp() override {
        if (std::getenv("PWK_DISPLAY_TESTS") == nullptr) {
            GTEST_SKIP() << "needs a display; run through the progression Screenshot tests";
        }
    }

    // Every text the scene shows (TextLabel texts and RichTextLabel visible texts), from a headless build.
    static std::vector<std::string> SceneTexts(const SceneBuilder& build) {
        auto engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        engine->Scenes().Register("Main", [](Engine::Scene) {});
        engine->Start("Main");
        build(*engine);
        engine->Step(1.0 / 60.0);
        std::vector<std::string> texts;
        for (auto* root : engine->Scenes().ActiveScene().RootObjects()) {
            for (auto* label : root->GetComponentsInChildren<Engine::TextLabel>(true)) {
                texts.push_back(label->Text());
            }
            for (auto* label : root->GetComponentsInChildren<Engine::RichTextLabel>(true)) {
                texts.push_back(label->VisibleText());
            }
        }
        return texts;
    }

    // Opens the window with the scene's texts baked and builds the scene in it.
    void Open(const SceneBuilder& build) {
        Engine::Desktop::DesktopOptions options;
        options.Width = 1280;
        options.Height = 720;
        options.VSync = false;
        options.Audio = false;
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        const auto texts = SceneTexts(build);
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        auto created = Engine::Desktop::DesktopBackend::Create(std::move(options));
        ASSERT_TRUE(created.Backend) << created.Error;
        _backend = created.Backend.get();
        auto engineOptions = Engine::Testing::TestOptions(_log);
        engineOptions.Backend = std::move(created.Backend);
        _engine = std::make_unique<Engine::EngineInstance>(std::move(engineOptions));
        _engine->Scenes().Register("Main", [](Engine::Scene) {});
        _engine->Start("Main");
        build(*_engine);
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        for (int i = 0; i < 30; ++i) {
            _engine->Step(1.0 / 60.0);  // tweens settle
        }
    }

    // The engine goes first: the pages it destroys still refer to what the derived fixtures keep.
    void TearDown() override {
        _widgets.reset();
        _engine.reset();
    }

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

    // Every shown label under `root` is drawn with baked glyphs (labels scrolled out of view included); returns the
    // number of Chinese characters on screen.
    int ExpectReadable(Engine::SceneObject& root) {
        const Engine::Desktop::ScreenBox screen{0.0f, 0.0f, static_cast<float>(_backend->Width()),
                                                static_cast<float>(_backend->Height())};
        int chinese = 0;
        auto check = [&](Engine::Graphic& label, const std::string& text) {
            const auto box = _widgets->TextBounds(label);
            if (!box.has_value()) {
                return;
            }
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << label.Object().Name() << " '" << text << "'";
            if (box->Right <= screen.Left || box->Left >= screen.Right || box->Bottom <= screen.Top ||
                box->Top >= screen.Bottom) {
                return;
            }
            for (char32_t c : Engine::Desktop::Codepoints(text)) {
                chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
            }
        };
        for (auto* label : root.GetComponentsInChildren<Engine::TextLabel>(false)) {
            check(*label, label->Text());
        }
        for (auto* label : root.GetComponentsInChildren<Engine::RichTextLabel>(false)) {
            check(*label, label->VisibleText());
        }
        return chinese;
    }

    // How many pixels of the label's text box change when its text becomes fallback boxes (0: not glyphs).
    int GlyphPixels(Engine::TextLabel& label) {
        const auto box = _widgets->TextBounds(label);
        if (!box.has_value()) {
            return 0;
        }
        const auto drawn = Frame();
        const std::string original = label.Text();
        std::string boxes;
        for (std::size_t i = 0; i < Engine::Desktop::Codepoints(original).size(); ++i) {
            boxes += "\uE000";
        }
        label.SetText(boxes);
        const auto fallback = Frame();
        label.SetText(original);
        int changed = 0;
        const int width = _backend->Width();
        for (int y = std::max(0, static_cast<int>(box->Top)); y < std::min(_backend->Height(), static_cast<int>(box->Bottom));
             ++y) {
            for (int x = std::max(0, static_cast<int>(box->Left)); x < std::min(width, static_cast<int>(box->Right)); ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                changed += drawn[at] != fallback[at] || drawn[at + 1] != fallback[at + 1] ? 1 : 0;
            }
        }
        return changed;
    }

    std::shared_ptr<Engine::CapturingLogSink> _log = std::make_shared<Engine::CapturingLogSink>();
    Engine::Desktop::DesktopBackend* _backend = nullptr;
    std::unique_ptr<Engine::EngineInstance> _engine;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
