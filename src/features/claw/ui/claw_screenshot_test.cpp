// The claw machine in a real window: the blockout machine with its claw carried halfway to the chute by the
// machine view, prizes in their rarity colours, the operator's controls with the result card of an owned prize
// (its cash line and the coupon retry), and a scratch ticket's prize rows, drawn with baked Chinese glyphs.
// Runs only under the virtual display of the claw_ui.Screenshot ctest entry and skips otherwise.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/claw/ui/claw_controls_view.hpp"
#include "features/claw/ui/claw_machine_view.hpp"
#include "features/claw/ui/scratch_ticket_art.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Lottery::UI {
namespace {

namespace Physics = ::Quorvane::Pellowick::Engine::Physics;
using Engine::Vec3;
using Engine::Vec4;

// Indexed by rarity 0..3, like ClawPrizeVisual::BodyMaterials. The pixel check for rare prizes at
// the end looks for the blue of rarity 1.
const std::vector<Vec4> RarityColours = {{0.55f, 0.6f, 0.55f, 1}, {0.15f, 0.35f, 0.95f, 1}, {0.95f, 0.6f, 0.1f, 1},
                                         {0.2f, 0.8f, 0.3f, 1}};

// Holds the claw objects as members because they refer to one another and must go in a set order;
// the test builds them from the bottom up: gripper, physics, view.
class ClawScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // Users go before what they use: the view refers to the physics and the gripper, and the
    // physics is built on the gripper.
    void TearDown() override {
        _view.reset();
        _physics.reset();
        _gripper.reset();
        _widgets.reset();
    }

    // A body object at `position` (world) with one box part drawn in `material`.
    Physics::RigidBody& BodyBox(Engine::SceneObject* parent, const char* name, Vec3 position, Vec3 size,
                                const std::shared_ptr<Engine::Material>& material, bool kinematic) {
        auto& object = _engine->CreateObject(name);
        if (parent != nullptr) {
            object.GetTransform().SetParent(&parent->GetTransform(), false);
        }
        // Set after parenting, so the position is the world's even under a moved parent.
        object.GetTransform().SetPosition(position);
        auto& body = object.AddComponent<Physics::RigidBody>();
        body.SetIsKinematic(kinematic);
        // The box sits half its height below the object's origin: 0.09 for a finger 0.18 long,
        // 0.045 for a prize of 0.09.
        Engine::AddBoxPart(object, "Part", Vec3(0.0f, -size.y / 2.0f, 0.0f), size, material, true);
        return body;
    }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    std::unique_ptr<Client::ClawPhysicalGripper> _gripper;
    std::unique_ptr<Client::ClawMachinePhysics> _physics;
    std::unique_ptr<Client::ClawMachineView> _view;
};

TEST_F(ClawScreenshot, TheMachineResultCardAndScratchTicketAreDrawnInChineseGlyphs) {
    const std::vector<std::string> ticketLabels = {"一等奖 100元", "二等奖 20元", "三等奖 5元"};
    auto options = WindowOptions();
    // The font gets its glyphs from this list, handed over with OpenWindow, so a text that
    // ExpectRealGlyphs checks later has to be in it beforehand.
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    for (const auto& text : std::vector<std::string>{Client::ClawMachineView::DisplayName, "游玩", "已拥有 厨师服",
                                                     "收下", "再抓一次 · 2张券", "离开", "兑换为 12.5", "移开一点",
                                                     Personal::Client::WardrobeColors::RarityName(1)}) {
        options.Fonts.Texts.push_back(text);
    }
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), ticketLabels.begin(), ticketLabels.end());
    OpenWindow(std::move(options), "the claw_ui.Screenshot ctest entry");
    // A skip or fatal failure inside OpenWindow ends only that call, so the test must return by
    // itself; the code below needs the engine and backend.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto cabinet = Engine::FlatMaterial(lit, "ClawCabinet", {0.85f, 0.2f, 0.45f, 1});
    const auto metal = Engine::FlatMaterial(lit, "ClawMetal", {0.75f, 0.75f, 0.78f, 1});
    auto& camera = _engine->CreateObject("Camera");
    camera.GetTransform().SetPosition({0.0f, 1.3f, -2.2f});
    camera.GetTransform().SetLocalEulerAngles({8.0f, 0.0f, 0.0f});
    camera.AddComponent<Engine::Camera>().SetClearColor({0.9f, 0.9f, 0.86f, 1});
    auto& sun = _engine->CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0f, 30.0f, 0.0f});
    sun.AddComponent<Engine::DirectionalLight>();

    // The cabinet, its posts, the chute and the claw's moving parts.
    auto& machine = _engine->CreateObject("Claw Machine");
    // The machine stands left of the world's origin, so poses local to it need TransformPoint
    // before they serve as world positions.
    machine.GetTransform().SetPosition({-0.45f, 0.0f, 0.0f});
    Engine::AddBoxPart(machine, "Base", {0.0f, 0.35f, 0.0f}, {0.7f, 0.7f, 0.7f}, cabinet, true);
    for (float x : {-0.34f, 0.34f}) {
        Engine::AddBoxPart(machine, "Post", {x, 1.2f, -0.34f}, {0.03f, 1.0f, 0.03f}, metal, false);
    }
    Engine::AddBoxPart(machine, "Top", {0.0f, 1.72f, 0.0f}, {0.72f, 0.06f, 0.72f}, cabinet, false);
    // Gantry, carriage and lift are nested, so their travel along Z, X and Y adds up at the claw's
    // head.
    auto& gantry = _engine->CreateObject("Gantry");
    gantry.GetTransform().SetParent(&machine.GetTransform(), false);
    Engine::AddBoxPart(gantry, "Rail", {0.0f, 1.66f, 0.0f}, {0.66f, 0.03f, 0.04f}, metal, false);
    auto& carriage = _engine->CreateObject("Carriage");
    carriage.GetTransform().SetParent(&gantry.GetTransform(), false);
    auto& lift = _engine->CreateObject("Lift");
    lift.GetTransform().SetParent(&carriage.GetTransform(), false);
    auto& cable = _engine->CreateObject("Cable");
    // The cable hangs from the carriage, not the lift: it follows the claw sideways but gets its
    // length from its own Y scale, the wire being one unit long.
    cable.GetTransform().SetParent(&carriage.GetTransform(), false);
    cable.GetTransform().SetLocalPosition({0.0f, 1.62f, 0.0f});
    Engine::AddBoxPart(cable, "Wire", {0.0f, -0.5f, 0.0f}, {0.01f, 1.0f, 0.01f}, metal, false);
    auto& head = _engine->CreateObject("Head");
    head.GetTransform().SetParent(&lift.GetTransform(), false);
    Engine::AddBoxPart(head, "Hub", {0.0f, 0.0f, 0.0f}, {0.1f, 0.05f, 0.1f}, metal, false);
    auto& grip = _engine->CreateObject("Grip");
    grip.GetTransform().SetParent(&head.GetTransform(), false);
    grip.GetTransform().SetLocalPosition({0.0f, -0.12f, 0.0f});
    std::array<Client::ClawFingerPart, 3> fingers;
    for (int i = 0; i < 3; ++i) {
        // Three fingers a third of a turn apart on a circle of radius 0.06: finger 1, at 120
        // degrees, sits at about (0.052, -0.02, -0.03) and is turned by the same angle.
        const float angle = 120.0f * static_cast<float>(i);
        auto& anchor = _engine->CreateObject("Anchor").AddComponent<Physics::RigidBody>();
        anchor.SetIsKinematic(true);
        auto& finger = BodyBox(nullptr, "Finger", head.GetTransform().Position(), {0.04f, 0.18f, 0.012f}, metal, true);
        fingers[static_cast<std::size_t>(i)] = {&anchor, &finger,
                                                Vec3(0.06f * std::sin(glm::radians(angle)), -0.02f,
                                                     0.06f * std::cos(glm::radians(angle))),
                                                Engine::AngleAxis(angle, Engine::UpAxis())};
    }
    _gripper = std::make_unique<Client::ClawPhysicalGripper>(head.GetTransform(), fingers);

    Shared::ClawState state;
    state.Id = "claw.1";
    state.Owner = "guest";
    state.Lease = 1;
    state.Cycle = 1;
    state.Phase = Shared::ClawPhase::Delivering;
    // 900 ms into the delivery is halfway, as the carriage check below expects.
    state.AgeMilliseconds = 900;
    state.X = state.Z = -0.14f;
    state.RewardsEnabled = true;
    std::vector<Physics::RigidBody*> prizes;
    std::vector<std::unique_ptr<Client::ClawPrizeVisual>> visuals;
    for (std::int32_t i = 0; i < 8; ++i) {
        auto pose = Server::ClawMachineRules::HomePose(i);
        // Neighbouring slots differ in height: 0.75 for even ones and 0.80 for odd.
        pose.Y = 0.75f + 0.05f * static_cast<float>(i % 2);
        state.Poses.push_back(pose);
        // Rarity runs 0, 1, 2, 3 and starts again, so each colour appears on two of the eight
        // prizes.
        state.Stock.push_back({i, i % 4});
        auto& body = BodyBox(nullptr, "Prize", machine.GetTransform().TransformPoint({pose.X, pose.Y, pose.Z}),
                             Vec3(0.09f), metal, true);
        // Bodies, visuals, stock and poses are filled in one loop so that index i means the same
        // slot in each.
        prizes.push_back(&body);
        auto visual = std::make_unique<Client::ClawPrizeVisual>();
        visual->Body = body.Object().FindChild("Part")->GetComponent<Engine::MeshRenderer>();
        for (std::size_t r = 0; r < 4; ++r) {
            visual->BodyMaterials[r] = Engine::FlatMaterial(lit, "Prize" + std::to_string(r), RarityColours[r]);
        }
        visuals.push_back(std::move(visual));
    }
    _physics = std::make_unique<Client::ClawMachinePhysics>(machine.GetTransform(), grip.GetTransform(), prizes,
                                                            *_gripper);
    // Door and Feedback stay null, and Drop keeps its default of (0.2, 0.2), on which the halfway
    // check relies.
    Client::ClawMachineParts parts;
    parts.MachineId = "claw.1";
    parts.Machine = &machine.GetTransform();
    parts.Gantry = &gantry.GetTransform();
    parts.Carriage = &carriage.GetTransform();
    parts.Lift = &lift.GetTransform();
    parts.Cable = &cable.GetTransform();
    parts.Prizes = prizes;
    for (auto& visual : visuals) {
        parts.Visuals.push_back(visual.get());
    }
    _view = std::make_unique<Client::ClawMachineView>(parts, *_physics, *_gripper);
    // Bound as an observer, so the prizes are kept at the poses in the state rather than left to
    // physics.
    _view->Bind(false, [] { return true; }, [] { return true; }, [] {});
    _view->Present(state);
    // A tick of zero writes the parts without carrying the motion past 900 ms.
    _view->Tick(0.0);
    EXPECT_NEAR(carriage.GetTransform().LocalPosition().x, (-0.14f + 0.2f) / 2.0f, 1e-3f);  // halfway to the chute
    // Slot 2 holds rarity 2, so Present must have passed the stock on to the visuals.
    EXPECT_EQ(visuals[2]->Shown(), 2);

    // The controls with the result of a prize the player already owned, and the scratch ticket.
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
    _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Claw", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{ClawControlsTemplate()}})});
    auto& controls = root.Show<ClawControlsView>();
    controls.Bind([] {}, [] {}, [] {});
    // Only the controls get this copy; the machine view keeps the delivering state, so the picture
    // shows a claw in mid-carry beside a finished result.
    auto result = state;
    result.Phase = Shared::ClawPhase::Result;
    result.Result = Shared::ClawResult::Awarded;
    // 1250 cents are the 12.5 of the cash line listed for the font above.
    result.ResultCashCents = 1250;
    // The 2 is the number of coupons in the retry label checked below.
    controls.SetCouponRetry(true, false, 2, false);
    // The won outfit: an orange body the card's preview turns over its portrait.
    const auto orange = Engine::FlatMaterial(lit, "Outfit", {0.95f, 0.5f, 0.1f, 1});
    // The lambda holds its own reference to the material, so the template can build the body
    // whenever the card asks for it.
    const auto outfit = std::make_shared<Engine::ObjectTemplate>("outfit-chef", [orange](Engine::SceneObject& body) {
        Engine::AddBoxPart(body, "Body", {0.0f, 1.0f, 0.0f}, {0.5f, 1.6f, 0.3f}, orange, false);
    });
    controls.PresentResult(result, "厨师服", 1, false, outfit);
    controls.Tick(0.3);  // the card's entrance is over

    auto& ticket = Engine::UiBuild::Image(controls.Object(), "Ticket", {300.0f, 200.0f}, {-470.0f, -230.0f});
    ticket.SetColor({1.0f, 0.93f, 0.7f, 1});
    Client::ScratchTicketArt art;
    const auto foilShader = std::make_shared<Engine::Shader>("Pellowick/Lit");
    // The foil and symbols are boxes in the scene, placed to the right of the cabinet, while the
    // prize rows are labels and images on the canvas.
    art.Foil = Engine::AddBoxPart(machine, "Foil", {0.8f, 1.2f, -0.3f}, {0.3f, 0.2f, 0.01f}, metal, false)
                   .GetComponent<Engine::MeshRenderer>();
    std::vector<std::shared_ptr<Engine::Texture>> symbols;
    for (int i = 0; i < 9; ++i) {
        // A grid of three by three: symbol 5 is in column 2 and row 1, at x 0.82 and y 0.94.
        art.Symbols.push_back(Engine::AddBoxPart(machine, "Symbol", {0.7f + 0.06f * (i % 3), 1.0f - 0.06f * (i / 3), -0.3f},
                                                 {0.05f, 0.05f, 0.01f}, cabinet, false)
                                  .GetComponent<Engine::MeshRenderer>());
        symbols.push_back(std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{200, 40, 40, 255}));
    }
    for (int i = 0; i < 3; ++i) {
        // Rows lie 55 apart, at 55, 0 and -55. The text is empty until Present fills it in.
        auto& label = Engine::UiBuild::Label(ticket.Object(), "Prize", "", {260.0f, 40.0f},
                                             {0.0f, 55.0f - 55.0f * static_cast<float>(i)});
        label.SetFontSize(26.0f);
        label.SetColor({0.2f, 0.1f, 0.05f, 1});
        art.Labels.push_back(&label);
        art.Rows.push_back(&Engine::UiBuild::Image(ticket.Object(), "Win", {14.0f, 14.0f},
                                                   {-140.0f, 55.0f - 55.0f * static_cast<float>(i)})
                                .Object());
    }
    art.Present(symbols, {ticketLabels[0], ticketLabels[1], ticketLabels[2]}, {true, false, false}, nullptr);

    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    // Saved before the pixel checks, so the picture is there to look at when one fails.
    Save(frame, "claw-machine.png");

    const auto count = [&](const auto& colour) { return CountPixels(frame, colour); };
    // The flat cabinet colour is about (217, 51, 115) and meets all three conditions; at half
    // brightness, (108, 25, 57), it still does.
    EXPECT_GT(count([](int r, int g, int b) { return r > 2 * g && r > b + 40 && r > 90; }), 400) << "cabinet";
    // Rarity 1 is about (38, 89, 242) when flat; the grey metal fails because its blue is not
    // twice its red.
    EXPECT_GT(count([](int r, int g, int b) { return b > 80 && b > 2 * r && b > g + 30; }), 20) << "rare prizes";

    const auto& card = controls.Parts().Card;
    // The orange body, in the light and shade of the preview's stage.
    const auto outfitOrange = [](int r, int g, int b) { return r > 60 && r > g + 25 && g > 2 * b + 10; };
    // The flat orange is about (242, 128, 26): red leads green by 114, and green is above 2 * 26 +
    // 10 = 62.
    EXPECT_GT(count(outfitOrange), 3000) << "the won outfit's model on the card";
    EXPECT_EQ(card.Label->Text(), "已拥有 厨师服");
    EXPECT_EQ(card.CouponLabel->Text(), "再抓一次 · 2张券");
    for (auto* label : {card.Label, card.ButtonLabel, card.CouponLabel, card.Rarity, art.Labels[0], art.Labels[2]}) {
        ExpectRealGlyphs(frame, *label);
    }
    EXPECT_TRUE(art.Rows[0]->ActiveSelf());
    EXPECT_FALSE(art.Rows[1]->ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::UI
