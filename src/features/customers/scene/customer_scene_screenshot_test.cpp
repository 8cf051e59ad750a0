// Customers in a store aisle in a real window, one of them complaining in a Chinese speech bubble. Skips unless
// PWK_DISPLAY_TESTS is set; the CTest entry customers_scene.Screenshot runs it under xvfb-run with Mesa's software
// renderer and keeps the picture in PWK_ARTIFACTS_DIR.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "features/customers/scene/customer_bubble_icons.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Engine::Vec4;
using Shared::CustomerActivityPhase;
using Shared::CustomerFeedbackReason;

// The fixture drives the real presentation root through a replica and a fake player, then reads
// back rendered frames. Its checks work by difference: draw a frame, alter one thing, draw again,
// and count the pixels that changed inside a small box.
class CustomerSceneScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        auto options = WindowOptions();
        // The texts go into the window options before OpenWindow, because the fonts are baked from
        // these options.
        options.Fonts.Texts = CustomerBubblePhrases::FontTexts();  // the bubbles' texts, as the game bakes them
        OpenWindow(std::move(options), "the customers_scene.Screenshot test");
        // A skip or a fatal assertion inside OpenWindow returns only from OpenWindow, so SetUp has
        // to look for either one itself. Without this return, the aisle would be built with no
        // window behind it.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        BuildAisle();
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    }

    void TearDown() override {
        // _root is still null when SetUp returned early, since BuildAisle is what sets it.
        if (_root != nullptr) {
            _root->Unbind();
        }
        _widgets.reset();
    }

    // The size is the full extent around the centre: the floor at y = -0.05 with height 0.1 has
    // its top at y = 0, where the customers' feet are placed. Each box gets a material of its own,
    // so setting one colour leaves the other boxes as they are.
    void Box(const char* name, Vec3 centre, Vec3 size, Vec4 colour) {
        auto& object = _engine->CreateObject(name);
        object.GetTransform().SetPosition(centre);
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(size));
        auto material = std::make_shared<Engine::Material>(_backend->Pipeline().Shaders().Find("Pellowick/Lit"), name);
        material->SetColor(Engine::Material::ColorProperty, colour);
        renderer.SetSharedMaterial(material);
    }

    // A floor, two shelves facing each other and a camera looking down the aisle between them.
    void BuildAisle() {
        auto& cameraObject = _engine->CreateObject("Main Camera");
        cameraObject.GetTransform().SetPosition({0.0f, 2.4f, -4.5f});
        cameraObject.GetTransform().SetLocalEulerAngles({14.0f, 0.0f, 0.0f});
        _camera = &cameraObject.AddComponent<Engine::Camera>();
        _camera->SetClearColor({0.82f, 0.86f, 0.9f, 1.0f});
        auto& light = _engine->CreateObject("Light");
        light.GetTransform().SetLocalEulerAngles({40.0f, 30.0f, 0.0f});
        light.AddComponent<Engine::DirectionalLight>();
        Box("Floor", {0.0f, -0.05f, 3.0f}, {8.0f, 0.1f, 14.0f}, {0.78f, 0.76f, 0.7f, 1.0f});
        // The shelves' inner faces are at x = -1.8 and 1.8 (2.1 less half of 0.6). Goods centred
        // at 1.72 and 0.16 wide reach from 1.64 to 1.8, so they sit against the shelf and stand
        // out into the aisle.
        Box("Left Shelf", {-2.1f, 0.9f, 4.0f}, {0.6f, 1.8f, 7.0f}, {0.55f, 0.42f, 0.3f, 1.0f});
        Box("Right Shelf", {2.1f, 0.9f, 4.0f}, {0.6f, 1.8f, 7.0f}, {0.55f, 0.42f, 0.3f, 1.0f});
        for (int i = 0; i < 5; ++i) {
            // The rows are centred at z = 1.5, 2.7, 3.9, 5.1 and 6.3. With goods 0.8 long this
            // leaves gaps of 0.4, and all of them fit along the shelf, which runs from z = 0.5 to
            // 7.5.
            const float z = 1.5f + 1.2f * static_cast<float>(i);
            Box("Left Goods", {-1.72f, 1.1f, z}, {0.16f, 0.3f, 0.8f}, {0.9f, 0.3f, 0.25f, 1.0f});
            Box("Right Goods", {1.72f, 0.7f, z}, {0.16f, 0.3f, 0.8f}, {0.25f, 0.55f, 0.9f, 1.0f});
        }
        auto& spawn = _engine->CreateObject("Spawn");
        // This is behind the camera at z = -4.5 and off the floor, which starts at z = -4. One
        // object serves as both spawn and entry point.
        spawn.GetTransform().SetPosition({0.0f, 0.0f, -8.0f});
        auto& customers = _engine->CreateObject("Customers");
        _root = &customers.AddComponent<CustomerPresentationSceneRoot>();
        CustomerPresentationSceneRoot::Settings settings;
        settings.VisualCatalog = CustomerCharacterArt::Catalog();
        settings.SpawnPoint = &spawn;
        settings.EntryPoint = &spawn;
        settings.BubbleTemplate = CustomerBubbleView::Template();
        // Settings and the player's camera are in place before the bind. The replica is still
        // empty at that moment, so the customers arrive later through the commits that Enter
        // applies.
        _root->Configure(settings);
        _player.Camera = _camera;
        _root->Bind(_replica, &_player, true);
    }

    // Adds a customer the way the game state does, as an Entered commit one revision past the
    // replica's current one, and expects the root to have a character for it as soon as Apply
    // returns. The yaw, in degrees, is set on the character itself afterwards. Ids are kept in
    // call order, so _ids[0] is the first customer entered.
    void Enter(std::int32_t plan, std::uint64_t seed, Vec3 at, float yaw, CustomerFeedbackReason feedback) {
        auto state = Testing::Customer(plan, seed, CustomerActivityPhase::Browsing, at);
        state.Feedback = feedback;
        Shared::CustomerEntityCommitDto commit;
        commit.StateRevision = _replica->StateRevision() + 1;
        commit.Kind = Shared::CustomerEntityChangeKind::Entered;
        commit.Customer = state;
        _replica->Apply(Shared::CustomerJson::Write(commit));
        Engine::SceneObject* root = nullptr;
        Engine::Animation::Animator* animator = nullptr;
        ASSERT_TRUE(_root->TryGetCharacter(state.EntityId, root, animator));
        root->GetTransform().SetRotation(Engine::AngleAxis(yaw, Engine::UpAxis()));
        _ids.push_back(state.EntityId);
    }

    // A frame after the player's tick, which moves the bubbles.
    std::vector<std::uint8_t> Frame() {
        _player.Ticked.Raise(1.0f / 60.0f);
        // The qualified name reaches the base class's Frame; a plain call would find this method
        // again and recurse without end.
        return DesktopScreenshotTest::Frame();
    }

    // Pixels of the box (screen pixels from the top-left) that differ between two frames.
    int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                const Engine::Desktop::ScreenBox& box) const {
        // Box edges are cut to whole pixels and the right and bottom edges are exclusive: 100.7 to
        // 124.7 covers columns 100 to 123.
        int changed = 0;
        for (int y = static_cast<int>(box.Top); y < static_cast<int>(box.Bottom); ++y) {
            for (int x = static_cast<int>(box.Left); x < static_cast<int>(box.Right); ++x) {
                const auto* p = Pixel(a, x, y);
                const auto* q = Pixel(b, x, y);
                // The three colour differences are added before the comparison, and alpha is left
                // out. Differences of 20, 20 and 20 make 60 and do not count; 21, 20 and 20 do.
                // This keeps slight shading changes out of the total.
                changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
            }
        }
        return changed;
    }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    Engine::Camera* _camera = nullptr;
    Testing::FakeScenePlayer _player;
    std::shared_ptr<CustomerEntityReplica> _replica = std::make_shared<CustomerEntityReplica>();
    CustomerPresentationSceneRoot* _root = nullptr;
    std::vector<std::string> _ids;
};

TEST_F(CustomerSceneScreenshot, CustomersInAnAisleWithAChineseSpeechBubbleDrawnAsGlyphs) {
    Enter(0, 0, {-0.7f, 0.0f, 1.2f}, 30.0f, CustomerFeedbackReason::OutOfStock);
    Enter(1, 1, {0.8f, 0.0f, 3.2f}, -120.0f, CustomerFeedbackReason::None);
    Enter(2, 2, {-0.3f, 0.0f, 5.5f}, 180.0f, CustomerFeedbackReason::None);
    for (int i = 0; i < 30; ++i) {
        // Thirty ticks of 1/60 s give the bubble half a second.
        Frame();  // the bubble fades in, a new UI window shows from its second frame
    }
    // The first customer is the only one entered with feedback, so the bubble under test is the
    // one over _ids[0].
    auto* bubble = _root->Bubbles()->ViewOf(_ids[0]);
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->Object().ActiveSelf());
    const std::string spoken = bubble->Text();
    EXPECT_EQ(spoken, CustomerBubblePhrases::Lines(CustomerFeedbackReason::OutOfStock)[0]);
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "customers-aisle.png");

    // The bubble's Chinese text has baked glyphs and is drawn where its label is.
    const std::string chinese = CustomerBubblePhrases::WithoutIcons(spoken);
    EXPECT_TRUE(_backend->Ui().MissingGlyphs(chinese).empty()) << chinese;
    // The box is measured once, with the original line in the label, and serves all the text and
    // icon comparisons below. They rely on the camera and the customer staying put.
    const auto box = _widgets->TextBounds(*bubble->Label());
    ASSERT_TRUE(box.has_value());
    EXPECT_GT(box->Right - box->Left, 60.0f) << "readable on screen";
    auto* canvas = bubble->Object().GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // Only the canvas is switched off, so the bubble's object and label stay active and the
    // bubble's drawing is what differs between the two frames.
    canvas->SetEnabled(false);
    const auto withoutBubble = Frame();
    canvas->SetEnabled(true);
    EXPECT_GT(Changed(frame, withoutBubble, *box), 100) << "the bubble's text is drawn";

    // Glyphs, not fallback boxes: the same label with unknown characters looks different.
    bubble->Label()->SetText(FallbackBoxes(chinese));
    const auto fallback = Frame();
    EXPECT_GT(Changed(frame, fallback, *box), 100) << "'" << chinese << "' looks like fallback boxes";
    // The fallback text was made from the line without its icon, so the full line has to be back
    // before the icon is checked.
    bubble->Label()->SetText(spoken);

    // The line's icon (a sad face) is drawn in the text, in its face's yellow: none without the label's icon set.
    bubble->Label()->SetInlineSprites(nullptr);
    const auto withoutIcon = Frame();
    bubble->Label()->SetInlineSprites(CustomerBubbleIcons::Set());
    const auto withIcon = Frame();
    // The limit on blue is what tells yellow from white: (230, 180, 60) passes, (255, 255, 255)
    // does not.
    const auto yellow = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[2] < 120; };
    int iconPixels = 0;
    for (int y = static_cast<int>(box->Top); y < static_cast<int>(box->Bottom); ++y) {
        for (int x = static_cast<int>(box->Left); x < static_cast<int>(box->Right); ++x) {
            // A pixel counts only if it is yellow with the icon set and not without it, so yellow
            // already in the picture behind the text adds nothing.
            iconPixels += yellow(Pixel(withIcon, x, y)) && !yellow(Pixel(withoutIcon, x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(iconPixels, 30) << "the sad face is drawn after the words";

    // The customers stand in the aisle: each one's body changes the picture at its feet and chest.
    auto* customers = _engine->FindFirstComponent<CustomerPresentationSceneRoot>();
    ASSERT_NE(customers, nullptr);
    customers->Object().SetActive(false);
    const auto empty = Frame();
    customers->Object().SetActive(true);
    // The picture is drawn afresh instead of reusing the first frame, whose label and animation
    // state are many ticks old by now.
    const auto shown = Frame();
    for (const auto& id : _ids) {
        Vec3 position{0.0f};
        ASSERT_TRUE(_root->TryGetPosition(id, position));
        const auto chest =
            _camera->WorldToScreenPoint(position + Vec3(0.0f, 1.3f, 0.0f), static_cast<float>(_backend->Width()),
                                        static_cast<float>(_backend->Height()));
        ASSERT_TRUE(chest.has_value());
        const float x = chest->x;
        // The projected y counts up from the bottom edge while Changed counts rows from the top,
        // hence the flip: in a window 720 high, 500 becomes 220.
        const float y = static_cast<float>(_backend->Height()) - chest->y;
        // The box is 24 by 24 pixels, 576 in all, so a little over a sixth of it has to change
        // around the chest.
        EXPECT_GT(Changed(shown, empty, {x - 12.0f, y - 12.0f, x + 12.0f, y + 12.0f}), 100) << id;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
