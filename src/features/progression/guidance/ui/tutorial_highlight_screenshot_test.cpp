// The tutorial's highlight in a small store, in a real window (run under a virtual display by the
// progression_guidance_ui.Screenshot test; skipped in the ordinary headless run): the mirrored milestones choose
// the next target, the shelf for building, then the order button of the HUD.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <tuple>

#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_pipeline.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/guidance/ui/tutorial_highlight.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

using Engine::Vec3;
using Engine::Vec4;

// Holds a real window, three boxes and two HUD buttons. The replica decides the step, Guide turns
// it into a highlight target, and the test counts coloured pixels in the captured frames. The raw
// pointers refer to objects created in _engine and are valid only while it lives.
class TutorialHighlightScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        auto options = WindowOptions();
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        // The same two strings label the buttons in BuildStore; a changed label has to be changed
        // here too.
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), {"进货", "开店"});
        OpenWindow(std::move(options), "the progression_guidance_ui.Screenshot test");
        // A skip or fatal failure inside OpenWindow returns from that function only, so SetUp has
        // to check for it before it uses the engine and the backend.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        BuildStore();
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        _engine->Step(1.0 / 60.0);  // a new UI window shows from its second frame
        _engine->Step(1.0 / 60.0);
    }

    void TearDown() override {
        // The highlight goes first because its destructor takes materials off renderers and
        // destroys its frame, which needs a living engine; the widget drawer was built on the
        // engine as well. After a skipped SetUp these pointers are null and the resets do nothing.
        _highlight.reset();
        _widgets.reset();
        _engine.reset();
    }

    // Builds a lit box with a material of its own. The standing pieces are placed at half their
    // height, the shelf being 1.4 high at y 0.7 and the checkout 0.9 high at 0.45.
    Engine::SceneObject& Fixture(const char* name, Vec3 size, Vec3 position, Vec4 colour) {
        auto& object = _engine->CreateObject(name);
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(size));
        auto material = std::make_shared<Engine::Material>(_backend->Pipeline().Shaders().Find("Pellowick/Lit"), "Lit");
        material->SetColor(Engine::Material::ColorProperty, colour);
        renderer.SetSharedMaterial(std::move(material));
        object.GetTransform().SetPosition(position);
        return object;
    }

    void BuildStore() {
        auto& cameraObject = _engine->CreateObject("Main Camera");
        cameraObject.GetTransform().SetPosition({0.0f, 2.4f, -5.0f});
        cameraObject.GetTransform().SetLocalEulerAngles({20.0f, 0.0f, 0.0f});
        _camera = &cameraObject.AddComponent<Engine::Camera>();
        _camera->SetClearColor({0.85f, 0.87f, 0.9f, 1.0f});
        _engine->CreateObject("Light").AddComponent<Engine::DirectionalLight>();
        Fixture("Floor", {12.0f, 0.05f, 12.0f}, {0.0f, 0.0f, 0.0f}, {0.75f, 0.8f, 0.72f, 1.0f});
        _shelf = &Fixture("Shelf", {1.6f, 1.4f, 0.5f}, {-1.4f, 0.7f, 0.5f}, {0.45f, 0.55f, 0.75f, 1.0f});
        Fixture("Checkout", {1.2f, 0.9f, 0.6f}, {1.6f, 0.45f, -0.5f}, {0.55f, 0.4f, 0.3f, 1.0f});

        auto& hud = _engine->CreateObject("HUD");
        Engine::UiBuild::Canvas(hud);
        // The centres lie 110 units apart and the buttons are 90 high, which leaves a gap of 20.
        // Order is the upper one, so the room above it stays free for the hand that the test looks
        // for there.
        for (const auto& [name, text, y] : {std::tuple{"Order", "进货", -150.0f}, std::tuple{"Open", "开店", -260.0f}}) {
            auto& button = Engine::UiBuild::Button(hud, name, text, {220.0f, 90.0f}, {440.0f, y});
            for (auto* label : button.Object().GetComponentsInChildren<Engine::TextLabel>(true)) {
                // Dark text, about 31 of 255 in red, cannot add to the Golden count, which needs
                // more than 190.
                label->SetColor({0.12f, 0.13f, 0.16f, 1.0f});
                label->SetFontSize(32.0f);
            }
            if (std::string_view(name) == "Order") {
                _order = button.Object().GetComponent<Engine::RectTransform>();
            }
        }
        _highlight = std::make_unique<TutorialHighlight>(_backend->Pipeline().Shaders(), _engine->Tweens());
    }

    // What the store-day session does every frame: point the highlight at the target of the mirrored step.
    void Guide() {
        switch (_tutorial->Step()) {
            case Shared::TutorialStep::Build:
                _highlight->SetWorld(_shelf);
                break;
            case Shared::TutorialStep::Order:
                _highlight->SetUi(_order);
                break;
            default:
                // A null world target clears both kinds of highlight, since SetWorld also drops
                // the UI frame.
                _highlight->SetWorld(nullptr);
                break;
        }
        _highlight->Render(_camera);
    }

    // Pixels of the highlight's amber or the frame's gold within the box (screen pixels, origin top-left).
    int Golden(const std::vector<std::uint8_t>& frame, int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const auto* p = Pixel(frame, x, y);
                // The highlight's colour, about 219, 171, 56, passes all the limits. The pale
                // clear colour, with blue near 230, fails the limit of 110, as does the white of
                // the hand.
                count += p[0] > 190 && p[1] > 130 && p[1] < 225 && p[2] < 110 ? 1 : 0;
            }
        }
        return count;
    }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    std::unique_ptr<TutorialHighlight> _highlight;
    std::shared_ptr<TutorialReplica> _tutorial = TutorialReplica::Create();
    Engine::Camera* _camera = nullptr;
    Engine::SceneObject* _shelf = nullptr;
    Engine::RectTransform* _order = nullptr;
};

TEST_F(TutorialHighlightScreenshot, TheHighlightFollowsTheNextTutorialTarget) {
    _tutorial->Stage(R"({"Milestones":0})")->Commit();
    // With milestones at 0 the step is Build, so this marks the shelf.
    Guide();
    const auto build = Frame();
    ASSERT_FALSE(build.empty());
    Save(build, "tutorial-build.png");
    const int width = _backend->Width();
    const int height = _backend->Height();
    const auto shelf = _camera->WorldToScreenPoint(_shelf->GetTransform().Position(), width, height);
    ASSERT_TRUE(shelf);
    const int sx = static_cast<int>(shelf->x);
    // Screen points count y up from the bottom while image rows count down from the top. In a
    // window 720 high, y 300 becomes row 419.
    const int sy = height - 1 - static_cast<int>(shelf->y);
    const int shelfOutline = Golden(build, sx - 200, sy - 200, sx + 200, sy + 200);
    EXPECT_GT(shelfOutline, 300) << "the shelf is outlined in amber";

    const auto corners = _order->WorldCorners();  // y up from the bottom of the window
    // Corner 0 supplies left and bottom, corner 2 right and top. After the flip top is the smaller
    // row, as the loops in Golden need; swapped, they would count nothing and the check for no
    // frame would pass without testing anything.
    const int left = static_cast<int>(corners[0].x);
    const int right = static_cast<int>(corners[2].x);
    const int top = height - static_cast<int>(corners[2].y);
    const int bottom = height - static_cast<int>(corners[0].y);
    // The box reaches 120 rows above the button to cover the place of the hand as well; the
    // allowance of 50 leaves room for stray pixels.
    EXPECT_LT(Golden(build, left, top - 120, right, bottom), 50) << "no frame before ordering is due";

    _tutorial->Apply(R"({"Milestones":3})");
    ASSERT_EQ(_tutorial->Step(), Shared::TutorialStep::Order);
    // Guide runs before each step, as in play, and must keep one frame throughout. Twenty steps
    // make a third of a second, which brings the 1.8 second pulse to about 0.19, with the hand
    // partly pressed.
    for (int i = 0; i < 20; ++i) {
        Guide();
        _engine->Step(1.0 / 60.0);
    }
    const auto order = Frame();
    Save(order, "tutorial-order.png");
    EXPECT_GT(Golden(order, left, top, right, bottom), 150) << "golden brackets frame the order button";
    int hand = 0;
    for (int y = top - 110; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            const auto* p = Pixel(order, x, y);
            // Near white only: the clear colour, about 217, 222, 230, fails all three limits. The
            // rows end just above the button, so nothing drawn inside it counts.
            hand += p[0] > 240 && p[1] > 240 && p[2] > 235 ? 1 : 0;
        }
    }
    EXPECT_GT(hand, 200) << "the hand points down at the button from above";
    // Measured against the first picture rather than a fixed number: if the outline had 400 golden
    // pixels, fewer than 100 may remain.
    EXPECT_LT(Golden(order, sx - 200, sy - 200, sx + 200, sy + 200), shelfOutline / 4) << "the shelf is let go";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
