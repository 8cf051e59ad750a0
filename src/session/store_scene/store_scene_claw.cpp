#include "session/store_scene/store_scene_claw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_scene/store_scene_claw_prizes.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

namespace Lottery = Features::Lottery;
namespace Physics = Engine::Physics;
using Engine::Vec3;

// The prizes are round plush balls: the fingers' hooks close under a ball's belly and hold it through the lift,
// where a flat-sided block slid out of them. Their cloth rolls little and soon comes to rest on the pile.
constexpr float PrizeRadius = 0.05F;
constexpr float PrizeMass = 0.08F;
// The pile's top in the machine's frame; the chute floor lies lower in the front right corner.
constexpr float PileTop = 0.75F;
// The low guard round the chute's opening, so that a ball settling on the pile does not roll in.
constexpr float ChuteGuardHeight = 0.04F;
// A finger: its blade hangs from the hinge, its hook turns inwards and up from the blade's tip.
constexpr float BladeLength = 0.18F;
constexpr float BladeWidth = 0.04F;
constexpr float BladeThickness = 0.012F;
constexpr float HookLength = 0.04F;
constexpr float HookDegrees = 60.0F;
constexpr float FingerMass = 0.05F;

Engine::Physics::RigidBodyMaterial PlushMaterial() {
    Engine::Physics::RigidBodyMaterial plush;
    plush.Friction = 0.5F;
    plush.RollingFriction = 0.05F;
    plush.LinearDamping = 0.1F;
    plush.AngularDamping = 0.3F;
    return plush;
}

// A solid box of the machine that draws nothing (the glass and the pile's floor under the prizes).
void Solid(Engine::SceneObject& machine, std::string name, Vec3 center, Vec3 size) {
    auto& object = machine.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(center);
    object.AddComponent<Physics::BoxCollider>(size);
}

// Where prize `index` rests at first, a ball beside the next on the pile: twelve over its far half and six over its
// front left quarter, then the rest in the hollows between them.
Vec3 RestingSpot(std::size_t index) {
    constexpr float Spacing = 2.0F * PrizeRadius;
    constexpr float Floor = PileTop + PrizeRadius;
    // A ball in the hollow of four touching balls lies √2 radii above their centres.
    constexpr float Hollow = Floor + 1.41421356F * PrizeRadius;
    if (index < 12) {
        return {-0.25F + Spacing * static_cast<float>(index % 6), Floor, -0.25F + Spacing * static_cast<float>(index / 6)};
    }
    if (index < 18) {
        const std::size_t spot = index - 12;
        return {-0.25F + Spacing * static_cast<float>(spot % 2), Floor, Spacing * static_cast<float>(spot / 2)};
    }
    if (index < 23) {
        return {-0.2F + Spacing * static_cast<float>(index - 18), Hollow, -0.2F};
    }
    if (index < 25) {
        return {-0.2F, Hollow, 0.05F + Spacing * static_cast<float>(index - 23)};
    }
    return {-0.2F, Hollow + PrizeRadius, -0.075F};
}

// One finger of the claw: a blade hanging from its hinge and, at its tip, a hook turned inwards (towards the
// finger's -z, the claw's centre) and up.
Physics::RigidBody& BuildFinger(Engine::SceneObject& fingerObject, const std::shared_ptr<Engine::Material>& metal) {
    auto& finger = fingerObject.AddComponent<Physics::RigidBody>();
    finger.SetMass(FingerMass);
    finger.SetIsKinematic(true);
    const Vec3 blade(BladeWidth, BladeLength, BladeThickness);
    fingerObject.AddComponent<Physics::BoxCollider>(blade, Vec3(0.0F, -BladeLength / 2.0F, 0.0F));
    Engine::AddBoxPart(fingerObject, "Blade", {0.0F, -BladeLength / 2.0F, 0.0F}, blade, metal, false);
    auto& tip = fingerObject.CreateChild("Hook");
    tip.GetTransform().SetLocalPosition({0.0F, -BladeLength + BladeThickness / 2.0F, 0.0F});
    tip.GetTransform().SetLocalEulerAngles({-HookDegrees, 0.0F, 0.0F});
    const Vec3 hook(BladeWidth, HookLength, BladeThickness);
    tip.AddComponent<Physics::BoxCollider>(hook, Vec3(0.0F, HookLength / 2.0F, 0.0F));
    Engine::AddBoxPart(tip, "HookBlade", {0.0F, HookLength / 2.0F, 0.0F}, hook, metal, false);
    return finger;
}

// The rail stands between the glass (z 0.33) and the operator's place (z 0.9), a little wider than the cabinet.
constexpr float GateZ = 0.6F;
constexpr float GateHalfWidth = 0.5F;
constexpr float RailHeight = 0.85F;
// The notice board hangs from the rail, its text 2.5 mm per canvas unit.
constexpr Engine::Vec2 NoticeSize{340.0F, 150.0F};
constexpr float NoticeScale = 0.0025F;
constexpr float NoticeHeight = 1.08F;

// The opening gate in front of the glass, between it and the operator's place: a low rail on two posts with the
// notice hung on it (a world canvas). It stands closed until the store day presents the day.
Features::Tutorial::Client::ClawOpeningGate& BuildGate(Engine::SceneObject& machine) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto post = Engine::FlatMaterial(lit, "ClawGatePost", {0.2F, 0.2F, 0.22F, 1.0F});
    const auto stripe = Engine::FlatMaterial(lit, "ClawGateRail", {0.95F, 0.75F, 0.1F, 1.0F});

    auto& root = machine.CreateChild("OpeningGate");
    auto& gate = root.AddComponent<Features::Tutorial::Client::ClawOpeningGate>();
    auto& barrier = root.CreateChild("Barrier");
    for (const float x : {-GateHalfWidth, GateHalfWidth}) {
        Engine::AddBoxPart(barrier, "Post", {x, RailHeight / 2.0F, GateZ}, {0.05F, RailHeight, 0.05F}, post, false);
        Engine::AddBoxPart(barrier, "Foot", {x, 0.015F, GateZ}, {0.2F, 0.03F, 0.2F}, post, false);
    }
    Engine::AddBoxPart(barrier, "Rail", {0.0F, RailHeight - 0.05F, GateZ}, {2.0F * GateHalfWidth, 0.06F, 0.03F},
                       stripe, false);
    Engine::AddBoxPart(barrier, "LowRail", {0.0F, 0.4F, GateZ}, {2.0F * GateHalfWidth, 0.06F, 0.03F}, stripe, false);

    // The notice reads from the front: a world canvas faces its -z, so it turns to the machine's +z. A world
    // canvas's rectangle owns its position.
    auto& sign = barrier.CreateChild("Notice");
    auto& canvas = Engine::UiBuild::Canvas(sign);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *sign.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta(NoticeSize);
    rect.SetAnchoredPosition3D({0.0F, NoticeHeight, GateZ + 0.02F});
    sign.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    sign.GetTransform().SetLocalScale(Vec3(NoticeScale));
    auto& board = Engine::UiBuild::Image(sign, "Board", NoticeSize);
    board.SetColor({0.16F, 0.16F, 0.18F, 1.0F});
    board.SetRaycastTarget(false);
    auto& notice = Engine::UiBuild::Label(board.Object(), "Text", "", NoticeSize - Engine::Vec2(20.0F));
    notice.SetFontSize(44.0F);
    notice.SetColor({1.0F, 0.86F, 0.3F, 1.0F});

    gate.Barrier = &barrier;
    gate.Notice = &notice;
    return gate;
}

}  // namespace

bool StoreSceneClawAction::CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    return _view != nullptr && _view->CanInteract(carrySlot == nullptr || !carrySlot->HasHeldEntity());
}

bool StoreSceneClawAction::TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    return _view != nullptr && _view->TryInteract(carrySlot == nullptr || !carrySlot->HasHeldEntity());
}

std::string StoreSceneClawAction::DisplayName() const { return Lottery::Client::ClawMachineView::DisplayName; }

std::string StoreSceneClawAction::ActionText() const {
    return _view != nullptr ? _view->ActionText() : std::string(StoreDay::ClawPlayLoop::FreePlayText);
}

std::string StoreSceneClawAction::ActionIconKey() const { return Lottery::Client::ClawMachineView::ActionIconKey; }

StoreSceneClaw& StoreSceneClaw::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto cabinet = Engine::FlatMaterial(lit, "ClawCabinet", {0.85F, 0.2F, 0.45F, 1.0F});
    const auto metal = Engine::FlatMaterial(lit, "ClawMetal", {0.75F, 0.75F, 0.78F, 1.0F});
    const auto floor = Engine::FlatMaterial(lit, "ClawPile", {0.95F, 0.85F, 0.55F, 1.0F});
    const auto palette = ClawPrizes::MakePalette(lit);

    auto& machine = scene.CreateObject("ClawMachine " + std::string(MachineId));
    machine.GetTransform().SetPosition(Position);
    // The glass front (machine-local +z) faces the entrance.
    machine.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    auto& holder = machine.AddComponent<StoreSceneClaw>();

    // The cabinet under the pile, the pile floor (far half and front left quarter), the chute floor, the glass.
    Engine::AddBoxPart(machine, "Base", {0.0F, 0.175F, 0.0F}, {0.8F, 0.35F, 0.8F}, cabinet, true);
    Engine::AddBoxPart(machine, "PileFar", {0.0F, 0.7F, -0.175F}, {0.6F, 0.1F, 0.25F}, floor, true);
    Engine::AddBoxPart(machine, "PileLeft", {-0.175F, 0.7F, 0.125F}, {0.25F, 0.1F, 0.35F}, floor, true);
    // Under the pile's floor the cabinet is solid, so that a ball dropped onto the pile never goes through it.
    Solid(machine, "PileFarFill", {0.0F, 0.5F, -0.175F}, {0.6F, 0.3F, 0.25F});
    Solid(machine, "PileLeftFill", {-0.175F, 0.5F, 0.125F}, {0.25F, 0.3F, 0.35F});
    // The chute's floor covers the whole opening, where the sensor looks for a prize.
    Engine::AddBoxPart(machine, "Chute", {0.14F, 0.4F, 0.14F}, {0.38F, 0.1F, 0.38F}, metal, true);
    Solid(machine, "ChuteGuardX", {-0.05F, PileTop + ChuteGuardHeight / 2.0F, 0.14F}, {0.01F, ChuteGuardHeight, 0.38F});
    Solid(machine, "ChuteGuardZ", {0.14F, PileTop + ChuteGuardHeight / 2.0F, -0.05F}, {0.38F, ChuteGuardHeight, 0.01F});
    Solid(machine, "GlassBack", {0.0F, 1.0F, -0.33F}, {0.66F, 1.3F, 0.02F});
    Solid(machine, "GlassFront", {0.0F, 1.0F, 0.33F}, {0.66F, 1.3F, 0.02F});
    Solid(machine, "GlassLeft", {-0.33F, 1.0F, 0.0F}, {0.02F, 1.3F, 0.66F});
    Solid(machine, "GlassRight", {0.33F, 1.0F, 0.0F}, {0.02F, 1.3F, 0.66F});
    for (const float x : {-0.36F, 0.36F}) {
        for (const float z : {-0.36F, 0.36F}) {
            Engine::AddBoxPart(machine, "Post", {x, 1.0F, z}, {0.04F, 1.3F, 0.04F}, cabinet, false);
        }
    }
    Engine::AddBoxPart(machine, "Top", {0.0F, 1.72F, 0.0F}, {0.8F, 0.1F, 0.8F}, cabinet, true);

    // The claw: the gantry runs along z, the carriage along x, the lift along y with the head under it.
    auto& gantry = machine.CreateChild("Gantry");
    Engine::AddBoxPart(gantry, "Rail", {0.0F, 1.64F, 0.0F}, {0.64F, 0.03F, 0.04F}, metal, false);
    auto& carriage = gantry.CreateChild("Carriage");
    // The lift's height is the head's (the view writes it each frame): parked until the view is bound.
    auto& lift = carriage.CreateChild("Lift");
    lift.GetTransform().SetLocalPosition({0.0F, Lottery::Shared::ClawWire::ParkedHeight, 0.0F});
    auto& cable = carriage.CreateChild("Cable");
    cable.GetTransform().SetLocalPosition({0.0F, 1.62F, 0.0F});
    Engine::AddBoxPart(cable, "Wire", {0.0F, -0.5F, 0.0F}, {0.01F, 1.0F, 0.01F}, metal, false);
    auto& head = lift.CreateChild("Head");
    Engine::AddBoxPart(head, "Hub", {0.0F, 0.0F, 0.0F}, {0.1F, 0.05F, 0.1F}, metal, false);
    auto& grip = head.CreateChild("Grip");
    grip.GetTransform().SetLocalPosition({0.0F, -0.12F, 0.0F});

    // The fingers' bodies hang under the machine itself: physics, not the lift, moves them.
    std::array<Lottery::Client::ClawFingerPart, 3> fingers;
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        const float angle = 120.0F * static_cast<float>(i);
        auto& anchor = machine.CreateChild("FingerAnchor").AddComponent<Physics::RigidBody>();
        anchor.SetIsKinematic(true);
        auto& fingerObject = machine.CreateChild("Finger");
        fingerObject.GetTransform().SetPosition(head.GetTransform().Position());
        auto& finger = BuildFinger(fingerObject, metal);
        const float radians = angle * 3.14159265F / 180.0F;
        fingers[i] = {&anchor, &finger, Vec3(0.06F * std::sin(radians), -0.02F, 0.06F * std::cos(radians)),
                      Engine::AngleAxis(angle, Engine::UpAxis())};
    }
    holder._gripper = std::make_unique<Lottery::Client::ClawPhysicalGripper>(head.GetTransform(), fingers);
    // The gripper's work goes with every fixed step of the engine's physics (a frame takes several at a low frame
    // rate): its anchors follow the head, its springs drive the fingers and its contacts are recorded.
    auto& engine = machine.GetEngine();
    auto* gripper = holder._gripper.get();
    holder._beforePhysics = engine.Physics().BeforeFixedStep().Subscribe([gripper] { gripper->BeforeStep(); });
    holder._afterPhysics = engine.Physics().AfterFixedStep().Subscribe([gripper, &engine](double simulated) {
        gripper->AfterStep(simulated, double{engine.Physics().Settings().FixedTimeStep});
    });

    std::vector<Physics::RigidBody*> prizes;
    for (std::size_t index = 0; index < PrizeCount; ++index) {
        auto& object = machine.CreateChild("Prize " + std::to_string(index));
        object.GetTransform().SetPosition(machine.GetTransform().TransformPoint(RestingSpot(index)));
        auto& body = object.AddComponent<Physics::RigidBody>();
        body.SetMass(PrizeMass);
        body.SetMaterial(PlushMaterial());
        object.AddComponent<Physics::SphereCollider>(PrizeRadius);
        holder._visuals.push_back(ClawPrizes::DrawPlush(object, palette, PrizeRadius));
        prizes.push_back(&body);
    }
    // A won prize's confetti bursts over the chute; the chute's door swings open as the claw lets go over it.
    holder._feedback = std::make_unique<Lottery::Client::ClawSuccessFeedback>();
    holder._feedback->Confetti = &ClawPrizes::BuildConfetti(machine, {0.14F, 1.0F, 0.14F});
    auto& door = machine.CreateChild("ChuteDoor");
    door.GetTransform().SetLocalPosition({0.14F, 0.34F, 0.405F});
    Engine::AddBoxPart(door, "Flap", {0.0F, -0.1F, 0.0F}, {0.26F, 0.2F, 0.012F}, metal, false);
    holder._physics = std::make_unique<Lottery::Client::ClawMachinePhysics>(machine.GetTransform(),
                                                                          grip.GetTransform(), prizes,
                                                                          *holder._gripper);
    Lottery::Client::ClawMachineParts parts;
    parts.MachineId = std::string(MachineId);
    parts.Machine = &machine.GetTransform();
    parts.Gantry = &gantry.GetTransform();
    parts.Carriage = &carriage.GetTransform();
    parts.Lift = &lift.GetTransform();
    parts.Cable = &cable.GetTransform();
    parts.Door = &door.GetTransform();
    parts.Prizes = prizes;
    for (const auto& visual : holder._visuals) {
        parts.Visuals.push_back(visual.get());
    }
    parts.Feedback = holder._feedback.get();
    holder._view = std::make_unique<Lottery::Client::ClawMachineView>(parts, *holder._physics, *holder._gripper);

    // The operator stands in front of the glass facing it; the machine's camera looks down into it from above.
    auto& standing = machine.CreateChild("OperatorAnchor");
    standing.GetTransform().SetLocalPosition({0.0F, 0.0F, 0.9F});
    standing.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    auto& camera = machine.CreateChild("CameraAnchor");
    camera.GetTransform().SetLocalPosition({0.0F, 1.55F, 0.72F});
    camera.GetTransform().SetLocalEulerAngles({28.0F, 180.0F, 0.0F});
    holder._operator = &standing.GetTransform();
    holder._site = &machine.AddComponent<StoreDay::ClawMachineSite>();
    holder._site->SetMachine(holder._view.get(), holder._physics.get());
    holder._site->SetAnchors(&standing.GetTransform(), &camera.GetTransform());

    holder._gate = &BuildGate(machine);

    // The decorative pile passes through everything that moves in the machine; it fills over its first frames.
    for (auto* body : prizes) {
        for (auto* collider : body->Object().GetComponentsInChildren<Physics::Collider>()) {
            holder._moving.push_back(collider);
        }
    }
    for (const auto& finger : fingers) {
        for (auto* collider : finger.Finger->Object().GetComponentsInChildren<Physics::Collider>()) {
            holder._moving.push_back(collider);
        }
    }
    holder._pile = ClawPrizes::BuildDecorPile(machine, palette);
    holder._pile->Refill(ClawPrizes::DecorVariants(DecorSeed, holder._pile->Variants.size()), DecorSeed);
    holder._pileFrame = engine.Frame().Subscribe(Engine::FrameSlot::Tweens, [&holder, &engine] {
        if (holder._pile->IsFilling()) {
            holder._pile->Tick(engine.Time().DeltaTime());
            holder.PassThroughMoving();
        }
    });
    holder._ticket = ClawPrizes::BuildScratchTicket(machine);

    machine.AddComponent<StoreSceneClawAction>().SetView(holder._view.get());
    machine.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        MachineId, Lottery::Client::ClawMachineView::DisplayName, StoreDay::ClawPlayLoop::FreePlayText,
        &standing.GetTransform(), ReachMeters);
    return holder;
}

void StoreSceneClaw::PassThroughMoving() {
    auto& root = _pile->PrizeRoot->GetTransform();
    auto& physics = GetEngine().Physics();
    for (; _decorSeen < root.ChildCount(); ++_decorSeen) {
        for (auto* decor : root.GetChild(_decorSeen).Object().GetComponentsInChildren<Physics::Collider>()) {
            for (auto* moving : _moving) {
                physics.IgnoreCollision(*decor, *moving);
            }
        }
    }
}

void StoreSceneClaw::OnDestroy() {
    // The view and physics refer to the gripper, whose joints refer to the finger bodies: all before the bodies.
    _beforePhysics = {};
    _afterPhysics = {};
    _pileFrame = {};
    if (_pile) {
        _pile->Disable();
    }
    _moving.clear();
    if (_site != nullptr) {
        _site->SetMachine(nullptr, nullptr);
    }
    if (auto* action = Object().GetComponent<StoreSceneClawAction>()) {
        action->SetView(nullptr);
    }
    _view.reset();
    _feedback.reset();
    _visuals.clear();
    _physics.reset();
    _gripper.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
