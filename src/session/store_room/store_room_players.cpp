#include "session/store_room/store_room_players.hpp"

#include <stdexcept>
#include <string_view>

#include "engine/animation/animator.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/input/input_system_player_input_source.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Engine::Animation::Animator;
using Engine::Animation::AnimatorController;
using Engine::Animation::AnimatorParameterKind;
using Engine::Animation::HumanBone;
using namespace Features::Player::Client;

constexpr const char* HeldBoxName = "HeldBox";
constexpr const char* HeldToolName = "HeldTool";
constexpr const char* HoldSocketName = "HoldSocket";
constexpr Vec3 HeldBoxAt{0.0F, 1.0F, 0.42F};
constexpr Vec3 HeldToolAt{0.22F, 1.05F, 0.35F};
constexpr Vec3 HeldBoxSize{0.5F, 0.36F, 0.36F};
constexpr Vec3 HeldToolSize{0.08F, 0.12F, 0.3F};

struct FigureArt {
    std::shared_ptr<Engine::Material> Shirt;
    std::shared_ptr<Engine::Material> GuestShirt;
    std::shared_ptr<Engine::Material> Skin;
    std::shared_ptr<Engine::Material> Cardboard;
    std::shared_ptr<Engine::Material> Metal;
};

std::shared_ptr<Engine::Material> Flat(const char* name, Engine::Vec4 color) {
    static const auto shader = std::make_shared<Engine::Shader>(std::string("Pellowick/Lit"));
    return Engine::FlatMaterial(shader, name, color);
}

const FigureArt& Art() {
    static const FigureArt art{
        Flat("PlayerShirt", {0.95F, 0.55F, 0.15F, 1.0F}), Flat("OtherPlayerShirt", {0.25F, 0.55F, 0.9F, 1.0F}),
        Flat("PlayerHead", {0.95F, 0.8F, 0.65F, 1.0F}), Flat("HeldBox", {0.72F, 0.55F, 0.36F, 1.0F}),
        Flat("HeldTool", {0.35F, 0.37F, 0.4F, 1.0F})};
    return art;
}

Engine::SceneObject& Part(Engine::SceneObject& parent, const char* name, Vec3 center, Vec3 size,
                          const std::shared_ptr<Engine::Material>& material) {
    return Engine::AddBoxPart(parent, name, center, size, material, false);
}

std::shared_ptr<AnimatorController> BodyController() {
    auto controller = std::make_shared<AnimatorController>("StoreFigure");
    controller->AddParameter("MoveX", AnimatorParameterKind::Float);
    controller->AddParameter("MoveY", AnimatorParameterKind::Float);
    controller->AddParameter("IsMoving", AnimatorParameterKind::Bool);
    controller->AddParameter("IsCarrying", AnimatorParameterKind::Bool);
    controller->AddParameter("ActionType", AnimatorParameterKind::Int);
    controller->AddParameter("ActionStarted", AnimatorParameterKind::Trigger);
    return controller;
}

// A box figure on a humanoid rig of two bones, what it holds in front of it (hidden until held).
std::shared_ptr<const Engine::ObjectTemplate> BodyTemplate(bool local) {
    return std::make_shared<const Engine::ObjectTemplate>(
        local ? "StorePlayerBody" : "StoreOtherPlayerBody", [local](Engine::SceneObject& root) {
            const FigureArt& art = Art();
            const auto& shirt = local ? art.Shirt : art.GuestShirt;
            auto& model = root.CreateChild("Model");
            auto& animator = model.AddComponent<Animator>();
            animator.SetController(BodyController());
            animator.SetIsHuman(true);
            auto& hips = model.CreateChild("Hips");
            hips.GetTransform().SetLocalPosition({0.0F, 0.9F, 0.0F});
            auto& head = hips.CreateChild("Head");
            head.GetTransform().SetLocalPosition({0.0F, 0.7F, 0.0F});
            animator.SetBoneTransform(HumanBone::Hips, &hips);
            animator.SetBoneTransform(HumanBone::Head, &head);
            Part(hips, "Torso", {0.0F, 0.15F, 0.0F}, {0.45F, 0.7F, 0.28F}, shirt);
            Part(hips, "Legs", {0.0F, -0.55F, 0.0F}, {0.36F, 0.7F, 0.24F}, shirt);
            Part(head, "Face", {0.0F, 0.0F, 0.0F}, {0.26F, 0.28F, 0.26F}, art.Skin);
            model.AddComponent<CharacterAnimationPresenter>();
            auto& pivot = root.CreateChild("LookPivot");
            pivot.GetTransform().SetLocalPosition({0.0F, 1.6F, 0.0F});
            Part(root, HeldBoxName, HeldBoxAt, HeldBoxSize, art.Cardboard).SetActive(false);
            Part(root, HeldToolName, HeldToolAt, HeldToolSize, art.Metal).SetActive(false);
            root.AddComponent<RemotePlayerPresenter>().SetLookPivot(&pivot);
        });
}

// The walking player: capsule, input, motor (no jumping in the store), its hand (the carry slot and the socket in
// front of its chest) and the camera over its shoulder, high enough to see into the room with the back to the
// storefront.
std::shared_ptr<const Engine::ObjectTemplate> LocalTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("StoreLocalPlayer", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::Physics::CharacterController>(0.3F, 1.8F, Vec3(0.0F, 0.9F, 0.0F));
        root.AddComponent<InputSystemPlayerInputSource>();
        auto& motor = root.AddComponent<FirstPersonMotor>();
        FirstPersonMotorTuning tuning;
        tuning.JumpHeight = 0.0F;
        motor.SetTuning(tuning);
        root.AddComponent<LocalPlayerAvatar>();
        root.AddComponent<Features::Interaction::PlayerCarrySlot>();
        root.CreateChild(HoldSocketName).GetTransform().SetLocalPosition(HeldBoxAt);
        auto& view = root.CreateChild("View");
        view.GetTransform().SetLocalPosition({0.0F, 1.6F, 0.0F});
        motor.SetCameraPivot(&view);
        auto& eye = view.CreateChild("PlayerCamera");
        eye.GetTransform().SetLocalPosition({0.0F, 1.8F, -1.7F});
        eye.GetTransform().SetLocalEulerAngles({38.0F, 0.0F, 0.0F});
        auto& camera = eye.AddComponent<Engine::Camera>();
        camera.SetFieldOfView(62.0F);
        camera.SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    });
}

void ShowHeldBy(RemotePlayerPresenter& body, const std::string& contentId) {
    const bool tool = contentId.starts_with("tool.");
    const bool box = !contentId.empty() && !tool;
    if (auto* held = body.Object().FindChild(HeldBoxName); held != nullptr && held->ActiveSelf() != box) {
        held->SetActive(box);
    }
    if (auto* held = body.Object().FindChild(HeldToolName); held != nullptr && held->ActiveSelf() != tool) {
        held->SetActive(tool);
    }
}

// A carryable the local hand holds while the replica says so, hidden until then.
Features::Interaction::CarryableEntity& HeldItem(Engine::SceneObject& parent, const char* name, Vec3 size,
                                                 const std::shared_ptr<Engine::Material>& material) {
    auto& item = parent.CreateChild(name);
    Part(item, "Look", Vec3(0.0F), size, material);
    auto& carryable = item.AddComponent<Features::Interaction::CarryableEntity>();
    item.SetActive(false);
    return carryable;
}

// The bridge's remote players without the local sending.
class ReceivingBridge final : public Features::Player::Shared::IPlayerPoseReplicationBridge {
public:
    explicit ReceivingBridge(Features::Player::Shared::IPlayerPoseReplicationBridge& bridge) : _bridge(bridge) {}
    Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override {
        return _bridge.RemotePoseReceived();
    }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return _bridge.RemotePlayerRemoved(); }
    bool IsReady() const override { return _bridge.IsReady(); }
    void SubmitLocalPose(const Features::Player::Shared::PlayerPoseFrame&) override {}

private:
    Features::Player::Shared::IPlayerPoseReplicationBridge& _bridge;
};

Features::Interaction::CarryableKind KindOf(Features::Inventory::Shared::NetworkCarryableKind kind) {
    return kind == Features::Inventory::Shared::NetworkCarryableKind::Tool
               ? Features::Interaction::CarryableKind::Tool
               : Features::Interaction::CarryableKind::ProductBox;
}

}  // namespace

StoreRoomPlayers::StoreRoomPlayers(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomDevice& device,
                                   Vec3 spawn, Engine::Navigation::NavigationSurface* floor, bool sendsLocalPose)
    : _engine(engine), _device(device), _spawn(spawn), _onFloor(spawn), _floor(floor) {
    const auto& composition = device.Composition();
    if (!composition || !composition->Router()) {
        throw std::logic_error("Compose the store device before its players.");
    }
    _channel =
        std::make_shared<Features::Player::Replication::RouterPlayerEphemeralChannel>(composition->Router().get());
    _bridge = std::make_unique<Features::Player::Replication::PlayerPoseReplicationBridge>(_channel);
    if (!sendsLocalPose) {
        _receiving = std::make_unique<ReceivingBridge>(*_bridge);
    }
    auto& root = scene.CreateObject("[Players]").AddComponent<PlayerFeatureRoot>();
    root.SetLocalPlayerTemplate(LocalTemplate());
    root.SetPlayerBodyTemplate(BodyTemplate(false));
    _root = &root;
    _heldBox = &HeldItem(root.Object(), "LocalHeldBox", HeldBoxSize, Art().Cardboard);
    _heldTool = &HeldItem(root.Object(), "LocalHeldTool", HeldToolSize, Art().Metal);
    _added = root.RemotePlayerInitialized().Subscribe(
        [this](RemotePlayerPresenter& body) { _bodies[body.PlayerId()] = &body; });
    _removing =
        root.RemotePlayerRemoving().Subscribe([this](RemotePlayerPresenter& body) { _bodies.erase(body.PlayerId()); });
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

StoreRoomPlayers::~StoreRoomPlayers() {
    _frame = {};
    _stepped = {};
    _added = {};
    _removing = {};
    if (auto* root = _root.Get()) {
        root->Shutdown();
        root->Object().Destroy();
    }
    _bridge->Dispose();
    _channel->Dispose();
}

LocalPlayerAvatar* StoreRoomPlayers::LocalPlayer() const {
    auto* root = _root.Get();
    return root != nullptr && root->IsInitialized() ? root->LocalPlayer() : nullptr;
}

float StoreRoomPlayers::LocalYaw() const {
    auto* avatar = LocalPlayer();
    return avatar != nullptr ? avatar->GetTransform().EulerAngles().y : 0.0F;
}

void StoreRoomPlayers::Frame() {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    TryInitialize();
    if (!root->IsInitialized()) {
        return;
    }
    ShowHeld();
    root->Tick(static_cast<float>(_engine.Time().UnscaledDeltaTime()));
    HoldLocal();
}

void StoreRoomPlayers::TryInitialize() {
    auto* root = _root.Get();
    const std::string self = _channel->LocalPlayerId();
    if (root->IsInitialized() || self.empty()) {
        return;
    }
    if (auto* surface = _floor.Get(); surface != nullptr && surface->World().IsBuilt()) {
        if (const auto point = surface->World().FindNearest(_spawn, FloorSnapRadius, Engine::Navigation::AllAreas)) {
            _onFloor = point->Position;
        }
    }
    // The local player's own figure replaces the others' look for its body.
    root->SetPlayerBodyTemplate(BodyTemplate(true));
    Features::Player::Shared::IPlayerPoseReplicationBridge* bridge = _bridge.get();
    if (_receiving) {
        bridge = _receiving.get();
    }
    root->Initialize(self, bridge, _onFloor, Engine::IdentityRotation());
    root->SetPlayerBodyTemplate(BodyTemplate(false));
    auto* avatar = root->LocalPlayer();
    // Seen from behind: the whole figure, head included.
    avatar->SetFirstPersonBody(false);
    _slot = avatar->Object().GetComponent<Features::Interaction::PlayerCarrySlot>();
    if (auto* socket = avatar->Object().FindChild(HoldSocketName)) {
        _slot->BindViewHoldSocket(&socket->GetTransform());
    }
    // Right after the motor moved and before the pose goes out.
    _stepped = avatar->InputSampled().Subscribe([this](const PlayerInputFrame&) { KeepOnFloor(); });
}

// Only onto the walkable mesh: walls, shelves and counters stop the player; the height follows the floor.
void StoreRoomPlayers::KeepOnFloor() {
    auto* surface = _floor.Get();
    auto* avatar = LocalPlayer();
    if (surface == nullptr || avatar == nullptr || !surface->World().IsBuilt()) {
        return;
    }
    const Vec3 at = avatar->GetTransform().Position();
    Vec3 target = _onFloor;
    if (const auto point =
            surface->World().FindNearest({at.x, _onFloor.y, at.z}, FloorSnapRadius, Engine::Navigation::AllAreas)) {
        const float dx = point->Position.x - at.x;
        const float dz = point->Position.z - at.z;
        if (dx * dx + dz * dz <= FloorStepTolerance * FloorStepTolerance) {
            target = point->Position;
        }
    }
    _onFloor = target;
    const Vec3 off = target - at;
    if (off.x * off.x + off.y * off.y + off.z * off.z > 1e-8F) {
        avatar->RestoreLocomotion(target);
    }
}

void StoreRoomPlayers::ShowHeld() {
    const auto& replica = _device.Inventory()->Replica();
    if (!replica) {
        return;
    }
    for (const auto& [id, presenter] : _bodies) {
        if (auto* remote = presenter.Get()) {
            ShowHeldBy(*remote, replica->GetCarry(id).HeldContentId);
        }
    }
}

// The hand follows the local player's carry record: the held carton or tool is identified as the held entity and
// carried as the host decided; it leaves the hand (and is hidden) once the record no longer names it.
void StoreRoomPlayers::HoldLocal() {
    auto* slot = _slot.Get();
    const auto& replica = _device.Inventory()->Replica();
    if (slot == nullptr || !replica) {
        return;
    }
    const auto carry = replica->GetCarry(_root->LocalPlayerId());
    Features::Interaction::CarryableEntity* wanted = nullptr;
    if (!carry.HeldEntityId.empty() && !carry.HeldContentId.empty()) {
        wanted = carry.HeldKind == Features::Inventory::Shared::NetworkCarryableKind::Tool ? _heldTool.Get()
                                                                                           : _heldBox.Get();
    }
    auto* held = slot->HeldEntity();
    if (held != nullptr && (held != wanted || held->EntityId() != carry.HeldEntityId)) {
        slot->ApplyAuthoritativeRelease(held);
        held->Object().SetActive(false);
        held = nullptr;
    }
    const auto* socket = slot->ViewHoldSocket();
    if (wanted != nullptr && held == nullptr && socket != nullptr) {
        wanted->Object().SetActive(true);
        wanted->ApplyAuthoritativeAvailable(socket->Position(), socket->Rotation());
        wanted->ConfigureIdentity(carry.HeldEntityId, KindOf(carry.HeldKind), carry.HeldContentId);
        slot->ApplyAuthoritativeCarry(wanted);
    }
    slot->TickHeldPresentation();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
