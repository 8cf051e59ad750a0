#pragma once

// The real-window part of every screenshot test: they run only under the virtual display of their ctest entry
// (PWK_DISPLAY_TESTS set, see CMakeLists.txt) and skip otherwise. The fixture opens an engine on the desktop
// backend, captures frames, writes PNGs to PWK_ARTIFACTS_DIR, counts pixels by colour and cuts label regions out
// of frames to compare them with the same label drawn as fallback boxes.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Engine::Desktop::Testing {

class DesktopScreenshotTest : public ::testing::Test {
protected:
    static bool HasDisplay() { return std::getenv("PWK_DISPLAY_TESTS") != nullptr; }

    // The video subsystem stays open for the whole binary: Mesa's software renderer can hang closing and
    // reopening the X display.
    static void SetUpTestSuite() {
        if (HasDisplay()) {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // A window without vsync or audio; the callers add the texts to bake.
    static DesktopOptions WindowOptions(std::int32_t width = 1280, std::int32_t height = 720) {
        DesktopOptions options;
        options.Width = width;
        options.Height = height;
        options.VSync = false;
        options.Audio = false;
        return options;
    }

    // Skips without a display (`runner` names what runs it: "the <entry> test"); otherwise opens the window and
    // starts an empty scene. Callers check IsSkipped() or HasFatalFailure() afterwards.
    void OpenWindow(DesktopOptions options, const std::string& runner, const std::string& scene = "Main") {
        if (!HasDisplay()) {
            GTEST_SKIP() << "needs a display; run through " << runner;
        }
        auto created = DesktopBackend::Create(std::move(options));
        ASSERT_TRUE(created.Backend) << created.Error;
        _backend = created.Backend.get();
        auto engineOptions = Engine::Testing::TestOptions(_log);
        engineOptions.Backend = std::move(created.Backend);
        _engine = std::make_unique<EngineInstance>(std::move(engineOptions));
        _engine->Scenes().Register(scene, [](Scene) {});
        _engine->Start(scene);
    }

    std::vector<std::uint8_t> Frame() {
        _backend->CaptureNextFrame();
        _engine->Step(1.0 / 60.0);
        return _backend->CapturedFrame();
    }

    // Where a picture named `name` goes: PWK_ARTIFACTS_DIR, else the working directory.
    static std::string ArtifactPath(const std::string& name) {
        const char* folder = std::getenv("PWK_ARTIFACTS_DIR");
        const std::filesystem::path directory = folder != nullptr ? folder : ".";
        std::filesystem::create_directories(directory);
        return (directory / name).string();
    }

    void Save(const std::vector<std::uint8_t>& frame, const std::string& name) {
        const std::string path = ArtifactPath(name);
        ASSERT_NE(
            stbi_write_png(path.c_str(), _backend->Width(), _backend->Height(), 4, frame.data(), _backend->Width() * 4),
            0);
        std::printf("screenshot: %s\n", path.c_str());
    }

    // Writes the frame last captured by the backend.
    void SaveCaptured(const std::string& name) {
        const std::string path = ArtifactPath(name);
        ASSERT_TRUE(_backend->SaveCapturedFrame(path));
        std::printf("screenshot: %s\n", path.c_str());
    }

    // Every shown label under `object` is on screen as `drawer` drew it, in baked glyphs; returns the texts shown.
    template <typename Drawer>
    std::vector<std::string> ExpectLabelsDrawn(const Drawer& drawer, SceneObject& object, const std::string& where) {
        std::vector<std::string> shown;
        for (auto* label : object.GetComponentsInChildren<TextLabel>(false)) {
            if (label->Text().empty() || !label->IsActiveAndEnabled()) {
                continue;
            }
            EXPECT_TRUE(drawer.TextBounds(*label).has_value())
                << where << ": " << label->Object().Name() << " '" << label->Text() << "' is not drawn";
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty())
                << where << ": " << label->Object().Name() << " '" << label->Text() << "'";
            shown.push_back(label->Text());
        }
        return shown;
    }

    // The RGBA pixel at (x, y) from the top-left, clamped to the window.
    const std::uint8_t* Pixel(const std::vector<std::uint8_t>& frame, int x, int y) const {
        x = std::clamp(x, 0, _backend->Width() - 1);
        y = std::clamp(y, 0, _backend->Height() - 1);
        return &frame[(static_cast<std::size_t>(y) * _backend->Width() + x) * 4];
    }

    // As many fallback boxes as `text` has characters.
    static std::string FallbackBoxes(const std::string& text) {
        std::string boxes;
        for (std::size_t i = 0; i < Codepoints(text).size(); ++i) {
            boxes += "\uE000";
        }
        return boxes;
    }

    // The red channel of the frame's pixels in [left, right) × [top, bottom) (screen pixels from the top-left),
    // clamped to the window.
    std::vector<std::uint8_t> RedChannel(const std::vector<std::uint8_t>& pixels, int left, int top, int right,
                                         int bottom) const {
        const int width = _backend->Width();
        const int height = _backend->Height();
        std::vector<std::uint8_t> out;
        for (int y = std::clamp(top, 0, height - 1); y < std::clamp(bottom, 0, height); ++y) {
            for (int x = std::clamp(left, 0, width - 1); x < std::clamp(right, 0, width); ++x) {
                out.push_back(pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
            }
        }
        return out;
    }

    // RedChannel over a label's rectangle (world corners have y up from the bottom of the window).
    std::vector<std::uint8_t> LabelRegion(const std::vector<std::uint8_t>& pixels, TextLabel& label) const {
        const auto corners = label.Rect()->WorldCorners();
        const int height = _backend->Height();
        return RedChannel(pixels, static_cast<int>(corners[1].x), height - static_cast<int>(corners[1].y),
                          static_cast<int>(corners[3].x), height - static_cast<int>(corners[3].y));
    }

    // How many of the frame's pixels `colour(r, g, b)` picks.
    static int CountPixels(const std::vector<std::uint8_t>& frame, const std::function<bool(int, int, int)>& colour) {
        int found = 0;
        for (std::size_t at = 0; at + 3 < frame.size(); at += 4) {
            found += colour(frame[at], frame[at + 1], frame[at + 2]) ? 1 : 0;
        }
        return found;
    }

    // `label` has its glyphs baked, is drawn in `frame`, and its pixels change when its text becomes fallback
    // boxes (drawn in a new frame; the text is put back afterwards).
    void ExpectRealGlyphs(const std::vector<std::uint8_t>& frame, TextLabel& label) {
        const std::string text = label.Text();
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << label.Object().Name() << ": " << text;
        const auto drawn = LabelRegion(frame, label);
        EXPECT_FALSE(drawn.empty()) << label.Object().Name() << ": " << text;
        label.SetText(FallbackBoxes(text));
        const auto fallback = LabelRegion(Frame(), label);
        label.SetText(text);
        EXPECT_NE(drawn, fallback) << label.Object().Name() << " '" << text << "' looks like fallback boxes";
    }

    // Every active label under `root` has its glyphs baked; returns the texts and counts the Chinese characters.
    std::set<std::string> ExpectBakedGlyphs(SceneObject& root, int& chinese) const {
        std::set<std::string> shown;
        chinese = 0;
        for (auto* label : root.GetComponentsInChildren<TextLabel>(false)) {
            const auto& text = label->Text();
            if (text.empty()) {
                continue;
            }
            shown.insert(text);
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << label->Object().Name() << ": " << text;
            for (char32_t c : Codepoints(text)) {
                chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
            }
        }
        return shown;
    }

    std::shared_ptr<CapturingLogSink> _log = std::make_shared<CapturingLogSink>();
    DesktopBackend* _backend = nullptr;
    std::unique_ptr<EngineInstance> _engine;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop::Testing
