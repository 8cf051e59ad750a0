// The game's settings panel in a real window (see desktop_screenshot_test.cpp
// for when these run): every label of the panel is drawn with glyphs of the
// baked font, none as fallback boxes.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "audio/audio_manager.hpp"
#include "engine/engine_fixture_for_tests.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine_desktop/desktop_backend.hpp"
#include "engine_desktop/widget_tree_drawer.hpp"
#include "settings/engine_settings_output.hpp"
#include "settings/local_settings_service.hpp"
#include "settings/settings_presenter.hpp"
#include "settings/settings_view_templates.hpp"
#include "ui/in_game_ui_scene_binding.hpp"
#include "ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Opens the settings panel in a 1280×720 window, waits out its opening animation, saves one
// captured frame as a PNG and checks the text in two ways: the font is asked for missing glyphs,
// and one label's pixels are compared before and after its text is swapped for private-use
// characters. SetUp builds the backend, engine, canvas, services, presenter and drawer in that
// order, because later ones take pointers or references to earlier ones. Without PWK_DISPLAY_TESTS
// in the environment, SetUp skips the test before it creates a window.
class SettingsPanelScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("PWK_DISPLAY_TESTS") != nullptr) {
            SDL_InitSubSystem(SDL_INIT_VIDEO);  // kept open: see DesktopScreenshot
        }
    }

    void SetUp() override {
        if (std::getenv("PWK_DISPLAY_TESTS") == nullptr) {
            GTEST_SKIP() << "needs a display; run through the engine_desktop.Screenshot test";
        }
        DesktopOptions options;
        options.Width = 1280;
        options.Height = 720;
        options.VSync = false;
        options.Audio = false;
        auto created = DesktopBackend::Create(std::move(options));
        ASSERT_TRUE(created.Backend) << created.Error;
        // This pointer does not own the backend. It has to be taken here, because the move into
        // the engine options below leaves created.Backend empty.
        _backend = created.Backend.get();
        auto engineOptions = Engine::Testing::TestOptions(_log);
        engineOptions.Backend = std::move(created.Backend);
        _engine = std::make_unique<EngineInstance>(std::move(engineOptions));
        // The scene's builder does nothing, since SetUp creates the objects it needs after Start.
        _engine->Scenes().Register("Main", [](Scene) {});
        _engine->Start("Main");

        SceneObject& canvas = _engine->CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _input = std::make_unique<Ui::UiInputService>(&canvas);
        _audio = std::make_unique<Audio::AudioManager>(nullptr, &_engine->CreateObject("Audio"), 24);
        auto& binding = canvas.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetCatalogs({Settings::SettingsViewTemplates::Catalog()});
        binding.Bind(_audio.get());
        _storage = std::make_unique<Settings::KeyValueSettingsStorage>(_engine->KeyValues());
        _output = std::make_unique<Settings::EngineSettingsOutput>(_engine->Graphics(), _audio.get());
        // The callback reads _output whenever it is called, so _output is built before the service
        // and must outlive it.
        _service = std::make_unique<Settings::LocalSettingsService>(
            _storage.get(), [this](const Settings::LocalSettingsData& data) { _output->Apply(data); }, &_engine->Log());
        _presenter = std::make_unique<Settings::SettingsPresenter>(_root, _service.get(), false,
                                                                   Settings::SettingsPresenterCallbacks{});
        _widgets = std::make_unique<WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    }

    // Also runs after a skipped SetUp, where resetting the empty pointers does nothing. The
    // drawer, the presenter and then the service go first, as each uses objects released later.
    // The engine is released with the fixture's members, after everything reset here.
    void TearDown() override {
        _widgets.reset();
        _presenter.reset();
        _service.reset();
        _input.reset();
        _audio.reset();
    }

    // The capture is requested before the step, so that the step's own frame is the one captured.
    // Each call therefore also moves the engine on by 1/60 s.
    std::vector<std::uint8_t> Frame() {
        _backend->CaptureNextFrame();
        _engine->Step(1.0 / 60.0);
        return _backend->CapturedFrame();
    }

    std::shared_ptr<CapturingLogSink> _log = std::make_shared<CapturingLogSink>();
    DesktopBackend* _backend = nullptr;
    std::unique_ptr<EngineInstance> _engine;
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    std::unique_ptr<Audio::AudioManager> _audio;
    std::unique_ptr<Settings::KeyValueSettingsStorage> _storage;
    std::unique_ptr<Settings::EngineSettingsOutput> _output;
    std::unique_ptr<Settings::LocalSettingsService> _service;
    std::unique_ptr<Settings::SettingsPresenter> _presenter;
    std::unique_ptr<WidgetTreeDrawer> _widgets;
};

TEST_F(SettingsPanelScreenshot, EveryLabelOfThePanelIsDrawnWithGlyphs) {
    _presenter->Open();
    for (int i = 0; i < 60; ++i) {
        _engine->Step(1.0 / 60.0);  // the opening animation runs on real time
    }
    const auto frame = Frame();
    // Fatal on purpose: the PNG writer below reads Width × Height × 4 bytes through frame.data(),
    // which an empty frame does not have.
    ASSERT_FALSE(frame.empty());
    const char* folder = std::getenv("PWK_ARTIFACTS_DIR");
    // Without PWK_ARTIFACTS_DIR the picture goes into the working directory.
    const std::filesystem::path directory = folder != nullptr ? folder : ".";
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "settings-panel.png").string();
    // Four bytes per pixel and no padding between rows: a width of 1280 gives a stride of 5120
    // bytes. The writer returns 0 on failure.
    ASSERT_NE(
        stbi_write_png(path.c_str(), _backend->Width(), _backend->Height(), 4, frame.data(), _backend->Width() * 4), 0);
    std::printf("screenshot: %s\n", path.c_str());

    std::vector<TextLabel*> labels = _presenter->Panel()->Object().GetComponentsInChildren<TextLabel>(false);
    int chinese = 0;
    for (TextLabel* label : labels) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty())
            << label->Object().Name() << ": " << label->Text();
        for (char32_t c : Codepoints(label->Text())) {
            // Counts characters, not labels, in the CJK Unified Ideographs block. The total must
            // be at least 11, so the glyph check above cannot pass merely because the panel had no
            // Chinese text.
            chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
        }
    }
    EXPECT_GT(chinese, 10) << "the panel shows Chinese labels";

    // A visible Chinese label's pixels change when its text becomes fallback glyphs.
    TextLabel* sample = nullptr;
    for (TextLabel* label : labels) {
        const auto cps = Codepoints(label->Text());
        const auto box = label->Rect()->WorldCorners();
        const Vec4 color = label->Color();
        // Rec. 709 weights turn the colour into one brightness: black gives 0, pure red 0.2126
        // (dark), pure green 0.7152 (not dark).
        const bool dark = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b < 0.5f;
        // Corner 1 is the top left and corner 3 the bottom right, with y counted upwards. The
        // whole box must lie inside the window, or the compared region would be cut short.
        const bool onScreen = box[1].x >= 0.0f && box[3].x <= static_cast<float>(_backend->Width()) &&
                              box[3].y >= 0.0f && box[1].y <= static_cast<float>(_backend->Height());
        if (label->IsActiveAndEnabled() && dark && onScreen && !cps.empty() && cps.front() >= 0x4E00 &&
            cps.front() <= 0x9FFF) {
            sample = label;
            break;
        }
    }
    ASSERT_NE(sample, nullptr);
    const auto corners = sample->Rect()->WorldCorners();
    // Copies one byte per pixel, the red channel, from the sample's box. Corners count y from the
    // bottom and frame rows from the top, so in a 720-pixel window a top edge at y = 700 starts at
    // row 20. The clamps keep every index inside the frame.
    auto region = [&](const std::vector<std::uint8_t>& pixels) {
        std::vector<std::uint8_t> out;
        const int width = _backend->Width();
        const int height = _backend->Height();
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
    const auto drawn = region(frame);
    const std::string original = sample->Text();
    std::string boxes;
    for (std::size_t i = 0; i < Codepoints(original).size(); ++i) {
        // U+E000 is a private-use code point. One is added for each original character, so the
        // replacement has the same length in characters.
        boxes += "\uE000";
    }
    sample->SetText(boxes);
    // The box was measured before the text changed, so both regions cover the same pixels and a
    // difference can only come from what was drawn there.
    const auto fallback = region(Frame());
    EXPECT_FALSE(drawn.empty());
    EXPECT_NE(drawn, fallback) << sample->Object().Name() << " '" << original << "' looks like fallback boxes";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
