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
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

namespace Lottery = Features::Lottery;
namespace Physics = Engine::Physics;
using Engine::Vec3;

constexpr float PrizeRadius = 0.045F;
// The pile's top in the machine's frame; the chute floor lies lower in the front right corner.
constexpr float PileTop = 0.75F;

// A solid box of the machine that draws nothing (the glass and the pile's floor under the prizes).
void Solid(Engine::SceneObject& machine, std::string name, Vec3 center, Vec3 size) {
    auto& object = machine.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(center);
    object.AddComponent<Physics::BoxCollider>(size);
}

// Where prize `index` rests at first, in rows 0.1 m apart on the pile: twelve over its far half, six over its front
// left quarter, six stacked on the far half's back row and the last two on the front left quarter's first row.
// Blocks, not balls: nothing rolls on.
Vec3 RestingSpot(std::size_t index) {
    if (index < 12) {
        return {-0.25F + 0.1F * static_cast<float>(index % 6), PileTop + PrizeRadius,
                -0.25F + 0.1F * static_cast<float>(index / 6)};
    }
    if (index < 18) {
        const std::size_t spot = index - 12;
        return {-0.25F + 0.1F * static_cast<float>(spot % 2), PileTop + PrizeRadius,
                0.0F + 0.1F * static_cast<float>(spot / 2)};
    }
    if (index < 24) {
        return {-0.25F + 0.1F * static_cast<float>(index - 18), PileTop + 3.0F * PrizeRadius, -0.25F};
    }
    return {-0.25F + 0.1F * static_cast<float>(index - 24), PileTop + 3.0F * PrizeRadius, 0.0F};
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
    const auto prize = Engine::FlatMaterial(lit, "ClawPrize", {0.3F, 0.7F, 0.95F, 1.0F});

    auto& machine = scene.CreateObject("ClawMachine " + std::string(MachineId));
    machine.GetTransform().SetPosition(Position);
    // The glass front (machine-local +z) faces the entrance.
    machine.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    auto& holder = machine.AddComponent<StoreSceneClaw>();

    // The cabinet under the pile, the pile floor (far half and front left quarter), the chute floor, the glass.
    Engine::AddBoxPart(machine, "Base", {0.0F, 0.175F, 0.0F}, {0.8F, 0.35F, 0.8F}, cabinet, true);
    Engine::AddBoxPart(machine, "PileFar", {0.0F, 0.7F, -0.175F}, {0.6F, 0.1F, 0.25F}, floor, true);
    Engine::AddBoxPart(machine, "PileLeft", {-0.175F, 0.7F, 0.125F}, {0.25F, 0.1F, 0.35F}, floor, true);
    Engine::AddBoxPart(machine, "Chute", {0.15F, 0.4F, 0.15F}, {0.3F, 0.1F, 0.3F}, metal, true);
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
        auto& finger = fingerObject.AddComponent<Physics::RigidBody>();
        finger.SetMass(0.05F);
        finger.SetIsKinematic(true);
        fingerObject.AddComponent<Physics::BoxCollider>(Vec3(0.04F, 0.18F, 0.012F), Vec3(0.0F, -0.09F, 0.0F));
        Engine::AddBoxPart(fingerObject, "Blade", {0.0F, -0.09F, 0.0F}, {0.04F, 0.18F, 0.012F}, metal, false);
        const float radians = angle * 3.14159265F / 180.0F;
        fingers[i] = {&anchor, &finger, Vec3(0.06F * std::sin(radians), -0.02F, 0.06F * std::cos(radians)),
                      Engine::AngleAxis(angle, Engine::UpAxis())};
    }
    holder._gripper = std::make_unique<Lottery::Client::ClawPhysicalGripper>(head.GetTransform(), fingers);
    // The engine steps the physics world between the Animation and Physics slots.
    auto& engine = machine.GetEngine();
    auto* gripper = holder._gripper.get();
    holder._beforePhysics = engine.Frame().Subscribe(Engine::FrameSlot::Animation, [gripper] { gripper->BeforeStep(); });
    holder._afterPhysics = engine.Frame().Subscribe(Engine::FrameSlot::Physics, [gripper, &engine] {
        const double step = std::max(engine.Time().DeltaTime(), double{engine.Physics().Settings().FixedTimeStep});
        gripper->AfterStep(engine.Time().Time(), step);
    });

    std::vector<Physics::RigidBody*> prizes;
    for (std::size_t index = 0; index < PrizeCount; ++index) {
        auto& object = machine.CreateChild("Prize " + std::to_string(index));
        object.GetTransform().SetPosition(machine.GetTransform().TransformPoint(RestingSpot(index)));
        auto& body = object.AddComponent<Physics::RigidBody>();
        body.SetMass(0.08F);
        object.AddComponent<Physics::BoxCollider>(Vec3(2.0F * PrizeRadius));
        Engine::AddBoxPart(object, "Plush", {0.0F, 0.0F, 0.0F}, Vec3(2.0F * PrizeRadius), prize, false);
        prizes.push_back(&body);
    }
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
    parts.Prizes = prizes;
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

    machine.AddComponent<StoreSceneClawAction>().SetView(holder._view.get());
    machine.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        MachineId, Lottery::Client::ClawMachineView::DisplayName, StoreDay::ClawPlayLoop::FreePlayText,
        &standing.GetTransform(), ReachMeters);
    return holder;
}

void StoreSceneClaw::OnDestroy() {
    // The view and physics refer to the gripper, whose joints refer to the finger bodies: all before the bodies.
    _beforePhysics = {};
    _afterPhysics = {};
    if (_site != nullptr) {
        _site->SetMachine(nullptr, nullptr);
    }
    if (auto* action = Object().GetComponent<StoreSceneClawAction>()) {
        action->SetView(nullptr);
    }
    _view.reset();
    _physics.reset();
    _gripper.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
