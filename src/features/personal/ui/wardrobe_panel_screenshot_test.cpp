// The wardrobe panel in a real window: its texts are drawn with baked Chinese glyphs (runs under the virtual
// display of the personal_ui.Screenshot entry, skipped otherwise).

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/personal/ui/wardrobe_panel_test_fixtures_for_tests.hpp"
#include "features/personal/ui/wardrobe_panel_view.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

// Used for both the headless text collection and the real window, so the two show the same state
// and selection and the baked glyphs match the drawn texts. The returned view lives in the
// engine's scene and must not be used after the engine is gone.
WardrobePanelView& BuildScene(Engine::EngineInstance& engine,
                              std::shared_ptr<const WardrobePanelModel> catalog = Testing::PanelCatalog()) {
    auto& canvas = engine.CreateObject("UI");
    Engine::UiBuild::Canvas(canvas);
    auto& view = BuildWardrobePanel(canvas, std::move(catalog));
    view.Present(Testing::PanelState());
    view.Open();
    view.SelectItem("outfit-chef");
    return view;
}

class WardrobePanelScreenshot : public ::testing::Test {
protected:
    // Suite set-up runs even when each test is then skipped, so it checks the variable itself
    // before it touches SDL video.
    static void SetUpTestSuite() {
        if (std::getenv("PWK_DISPLAY_TESTS") != nullptr) SDL_InitSubSystem(SDL_INIT_VIDEO);
    }

    // A skip here keeps the test body from running, but TearDown still follows and then meets
    // empty pointers, which reset() accepts.
    void SetUp() override {
        if (std::getenv("PWK_DISPLAY_TESTS") == nullptr)
            GTEST_SKIP() << "needs a display; run through personal_ui.Screenshot";
    }

    // The drawer was built on the engine and on the backend the engine owns, so it has to go
    // first. After the second reset _backend dangles.
    void TearDown() override {
        _widgets.reset();
        _engine.reset();
    }

    // Every label text of the scene, from a headless build, so the window's atlas holds exactly those glyphs.
    static std::vector<std::string> SceneTexts() {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        BuildScene(engine);
        engine.Step(1.0 / 60.0);
        std::vector<std::string> texts;
        for (auto* root : engine.Scenes().ActiveScene().RootObjects()) {
            // Passing true takes in labels on inactive objects too, so their glyphs are baked as
            // well. The texts are copied because the engine that holds the labels ends with this
            // function.
            for (auto* label : root->GetComponentsInChildren<Engine::TextLabel>(true)) texts.push_back(label->Text());
        }
        return texts;
    }

    // The capture is requested before the step, as the step is what draws the frame. The callers
    // read the result as four bytes per pixel, rows from the top, without padding.
    std::vector<std::uint8_t> Frame() {
        _backend->CaptureNextFrame();
        _engine->Step(1.0 / 60.0);
        return _backend->CapturedFrame();
    }

    std::shared_ptr<Engine::CapturingLogSink> _log = std::make_shared<Engine::CapturingLogSink>();
    // Not owning: the engine receives the backend through its options, and this pointer is only
    // for reaching it afterwards.
    Engine::Desktop::DesktopBackend* _backend = nullptr;
    std::unique_ptr<Engine::EngineInstance> _engine;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

TEST_F(WardrobePanelScreenshot, ThePanelShowsItsCardsAndCareerInChinese) {
    Engine::Desktop::DesktopOptions options;
    options.Width = 1280;
    options.Height = 720;
    options.VSync = false;
    options.Audio = false;
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    // Collected before the backend is created, because the font texts are part of the options it
    // is created from.
    const auto texts = SceneTexts();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
    auto created = Engine::Desktop::DesktopBackend::Create(std::move(options));
    ASSERT_TRUE(created.Backend) << created.Error;
    // Taken before the move below, which leaves created.Backend empty.
    _backend = created.Backend.get();
    auto engineOptions = Engine::Testing::TestOptions(_log);
    engineOptions.Backend = std::move(created.Backend);
    _engine = std::make_unique<Engine::EngineInstance>(std::move(engineOptions));
    _engine->Scenes().Register("Main", [](Engine::Scene) {});
    _engine->Start("Main");
    // The chef outfit as a red figure, so that the preview's render shows in the panel.
    auto material = std::make_shared<Engine::Material>(_backend->Pipeline().Shaders().Find("Pellowick/Lit"), "Chef");
    material->SetColor(Engine::Material::ColorProperty, {0.85f, 0.15f, 0.1f, 1.0f});
    // The builder captures the shared material by value, so the material lives as long as the
    // template that may still build figures from it.
    auto& view = BuildScene(*_engine, Testing::PanelCatalog([material](Engine::SceneObject& root) {
        auto& body = root.CreateChild("Body");
        // The box is 1.8 high and centred at 0.9, so it spans 0 to 1.8 and stands on the root's
        // origin.
        body.GetTransform().SetLocalPosition({0.0f, 0.9f, 0.0f});
        auto& renderer = body.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box({0.6f, 1.8f, 0.4f}));
        renderer.SetSharedMaterial(material);
    }));
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    for (int i = 0; i < 10; ++i) _engine->Step(1.0 / 60.0);

    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    const char* folder = std::getenv("PWK_ARTIFACTS_DIR");
    const auto path = (std::filesystem::path(folder != nullptr ? folder : ".") / "wardrobe-panel.png").string();
    // The picture is written before its content is checked, so a failing check below still leaves
    // an image to look at.
    ASSERT_NE(
        stbi_write_png(path.c_str(), _backend->Width(), _backend->Height(), 4, frame.data(), _backend->Width() * 4), 0);

    int chinese = 0;
    for (auto* label : view.Object().GetComponentsInChildren<Engine::TextLabel>(false)) {
        // A label without bounds was not drawn, so it is neither checked for glyphs nor counted.
        if (!_widgets->TextBounds(*label).has_value()) continue;
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty())
            << label->Object().Name() << " '" << label->Text() << "'";
        // The range is the basic CJK Unified Ideographs block; digits, Latin letters and
        // punctuation do not count towards the 40.
        for (char32_t c : Engine::Desktop::Codepoints(label->Text())) chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
    }
    EXPECT_GT(chinese, 40) << "card titles, the selection, its ability and career";

    // The preview image shows the stage camera's render of the selected outfit.
    auto* preview = view.Object().FindChild("Detail/Preview");
    ASSERT_NE(preview, nullptr);
    const auto corners = preview->GetComponent<Engine::RawImage>()->Rect()->WorldCorners();
    int figure = 0;
    // The corners have y growing upwards while frame rows count down from the top, so y is
    // flipped: a corner at y = 600 in a 720 high window is row 120. Corner 1 is top left, 0 bottom
    // left and 2 top right. Clamping keeps the loops inside the frame.
    const int top = std::max(0, _backend->Height() - static_cast<int>(corners[1].y));
    const int bottom = std::min(_backend->Height(), _backend->Height() - static_cast<int>(corners[0].y));
    const int left = std::max(0, static_cast<int>(corners[1].x));
    const int right = std::min(_backend->Width(), static_cast<int>(corners[2].x));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * _backend->Width() + x) * 4;
            // A pixel counts as red when its first channel exceeds both others by more than 60.
            // The preview area's own colour, 0xE0E8D4, is 224, 232, 212 and fails this. The bytes
            // are promoted to int, so adding 60 cannot wrap.
            figure += frame[at] > frame[at + 1] + 60 && frame[at] > frame[at + 2] + 60 ? 1 : 0;
        }
    }
    EXPECT_GT(figure, 1000) << "the red figure inside the preview";

    // The title's box changes when its glyphs become fallback boxes: it is drawn with glyphs.
    auto& title = *view.Object().FindChild("Title")->GetComponent<Engine::TextLabel>();
    EXPECT_EQ(title.Text(), "厨师装");
    const auto box = _widgets->TextBounds(title);
    ASSERT_TRUE(box.has_value());
    // A copy, since SetText below replaces the label's text.
    const std::string original = title.Text();
    // Private use characters are not among the baked texts. Three of them stand in for the three
    // characters of the title, and the bounds measured before the swap are used for both frames.
    title.SetText("\uE000\uE000\uE000");
    const auto fallback = Frame();
    title.SetText(original);
    int changed = 0;
    const int width = _backend->Width();
    // These bounds already count from the top, like the frame's rows, so only clamping is needed
    // here.
    for (int y = std::max(0, static_cast<int>(box->Top));
         y < std::min(_backend->Height(), static_cast<int>(box->Bottom)); ++y) {
        for (int x = std::max(0, static_cast<int>(box->Left)); x < std::min(width, static_cast<int>(box->Right)); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            changed += frame[at] != fallback[at] || frame[at + 1] != fallback[at + 1] ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 20);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Client
