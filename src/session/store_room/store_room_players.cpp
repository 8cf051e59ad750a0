#include "session/store_room/store_room_players.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/animator.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_carry_ik.hpp"
#include "features/player/client/remote_carry_pose.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_scene/store_scene.hpp"
#include "session/store_scene/store_scene_player_rig.hpp"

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
constexpr const char* CarrySocketName = "CarrySocket";
constexpr Vec3 HeldBoxAt{0.0F, 1.0F, 0.42F};
constexpr Vec3 HeldToolAt{0.22F, 1.05F, 0.35F};
// What the local player holds sits low in the first-person view, in front of the chest while the player looks level;
// the hand follows the view's pitch, so the held item stays in view wherever the player looks.
constexpr Vec3 LocalHoldAt{0.0F, 1.3F, 0.55F};
// The figure's rig (the head at the eye height): the players' rig the outfits are made for.
using StoreScene::PlayerRig::HeadAt;
constexpr Vec3 HeldBoxSize{0.5F, 0.36F, 0.36F};
constexpr Vec3 HeldToolSize{0.08F, 0.12F, 0.3F};
// The name plate over another player's head: a card of 200 x 40 canvas units drawn 1 cm a unit, its centre
// 0.45 m above the eyes.
constexpr Engine::Vec2 NameplateSize{200.0F, 40.0F};
constexpr Vec3 NameplateAt{0.0F, 2.05F, 0.0F};
constexpr float NameplateScale = 0.01F;
// Above the floor by more than this the player is in the air.
constexpr float AirborneTolerance = 0.02F;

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
    // The carry IK poses the arms in the base layer's pass.
    controller->SetIkPass(0, true);
    return controller;
}


// The local player's own body as one skinned mesh over the rig's bones, so the first-person split can take the
// head from the view and leave the torso, legs and arms (LocalBodyVisibility splits skinned meshes by bone weight):
// the shirt (slot 0) on the torso, legs and sleeves, the skin (slot 1) on the face, forearms and hands.
std::shared_ptr<Engine::Mesh> SkinnedFigureMesh() {
    using StoreScene::PlayerRig::Piece;
    std::vector<StoreScene::PlayerRig::SlottedBox> boxes;
    for (const auto& part : StoreScene::PlayerRig::Body) {
        const bool shirt = part.Kind == Piece::Torso || part.Kind == Piece::Legs || part.Kind == Piece::Sleeve;
        boxes.push_back({part.Center, part.Size, part.Bone, shirt ? 0 : 1});
    }
    return StoreScene::PlayerRig::SkinnedBoxMesh("StorePlayerFigure", boxes, 2);
}

// The other player's name over its head: a world-space card the presenter turns to the local view, shown only
// within its range in front of that view (the local player's own figure has none).
void AddNameplate(Engine::SceneObject& root, RemotePlayerPresenter& presenter) {
    auto& plate = root.CreateChild(StoreRoomPlayers::NameplateName);
    auto& canvas = Engine::UiBuild::Canvas(plate);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *plate.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta(NameplateSize);
    rect.SetAnchoredPosition3D(NameplateAt);
    plate.GetTransform().SetLocalScale(Vec3(NameplateScale));
    auto& backing = Engine::UiBuild::Image(plate, "Backing", {NameplateSize.x * 0.7F, NameplateSize.y});
    backing.SetColor({0.1F, 0.12F, 0.16F, 0.55F});
    backing.SetRaycastTarget(false);
    auto& label = Engine::UiBuild::Label(plate, "Name", "", NameplateSize);
    label.SetFontSize(26.0F);
    label.SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    presenter.SetNameplate(&canvas);
    presenter.SetNameLabel(&label);
}

// A prop held in front of a figure (hidden until held), its look a box of `size`, with the grip for the hands.
Engine::SceneObject& HeldProp(Engine::SceneObject& root, const char* name, Vec3 at, Vec3 size,
                              const std::shared_ptr<Engine::Material>& material, bool twoHanded) {
    auto& prop = root.CreateChild(name);
    prop.GetTransform().SetLocalPosition(at);
    Part(prop, "Look", Vec3(0.0F), size, material);
    AddCarryGrip(prop, twoHanded ? size.x * 0.5F : 0.0F, twoHanded).SetSocketOffset(at, Vec3(0.0F));
    prop.SetActive(false);
    return prop;
}

// A box figure on a humanoid rig (hips, head, two arms), what it holds in front of it (hidden until held), its
// carry IK putting the hands on what it holds or on what another feature gives it (the handcart's handle). The
// figure is one skinned mesh (see SkinnedFigureMesh), the local player's in its own shirt.
std::shared_ptr<const Engine::ObjectTemplate> BodyTemplate(bool local) {
    return std::make_shared<const Engine::ObjectTemplate>(
        local ? "StorePlayerBody" : "StoreOtherPlayerBody", [local](Engine::SceneObject& root) {
            const FigureArt& art = Art();
            const auto& shirt = local ? art.Shirt : art.GuestShirt;
            auto& model = root.CreateChild("Model");
            auto& animator = model.AddComponent<Animator>();
            animator.SetController(BodyController());
            animator.SetIsHuman(true);
            const auto bones = StoreScene::PlayerRig::CreateBones(model);
            for (std::size_t i = 0; i < bones.size(); ++i) {
                animator.SetBoneTransform(StoreScene::PlayerRig::Bones[i].Human, bones[i]);
            }
            // Every figure is one skinned mesh, so the outfit a player wears replaces it bone by bone.
            static const auto mesh = SkinnedFigureMesh();
            auto& skin = model.CreateChild("Figure").AddComponent<Engine::SkinnedMeshRenderer>();
            skin.SetSharedMesh(mesh);
            skin.SetSharedMaterials({shirt, art.Skin});
            std::vector<Engine::Transform*> skinBones;
            for (auto* bone : bones) {
                skinBones.push_back(&bone->GetTransform());
            }
            skin.SetBones(std::move(skinBones));
            skin.SetRootBone(&bones[0]->GetTransform());
            skin.SetLocalBounds({Vec3(0.0F), Vec3(0.45F, 0.9F, 0.6F)});
            model.AddComponent<CharacterAnimationPresenter>();
            model.AddComponent<RemoteCarryIk>();
            auto& pivot = root.CreateChild("LookPivot");
            pivot.GetTransform().SetLocalPosition(HeadAt);
            HeldProp(root, HeldBoxName, HeldBoxAt, HeldBoxSize, art.Cardboard, true);
            HeldProp(root, HeldToolName, HeldToolAt, HeldToolSize, art.Metal, false);
            auto& presenter = root.AddComponent<RemotePlayerPresenter>();
            presenter.SetLookPivot(&pivot);
            if (!local) {
                AddNameplate(root, presenter);
                // The carton another player holds is the inventory's, shown from its pool at this socket.
                auto& socket = root.CreateChild(CarrySocketName);
                socket.GetTransform().SetLocalPosition(HeldBoxAt);
                presenter.SetRemoteCarrySocket(&socket);
            }
        });
}

// The walking player: capsule, input, motor (walking and jumping), its hand (the carry slot and the socket in
// front of its chest) and the first-person camera in its head, on the pivot the motor pitches. The camera stays
// inside the capsule (a few centimetres ahead of its axis, the near plane closer still), so wherever the floor
// lets the player stand the view never reaches into a wall.
std::shared_ptr<const Engine::ObjectTemplate> LocalTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("StoreLocalPlayer", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::Physics::CharacterController>(0.3F, 1.8F, Vec3(0.0F, 0.9F, 0.0F));
        root.AddComponent<InputSystemPlayerInputSource>();
        // The motor's own tuning: Space jumps 0.55 m.
        auto& motor = root.AddComponent<FirstPersonMotor>();
        root.AddComponent<LocalPlayerAvatar>();
        root.AddComponent<Features::Interaction::PlayerCarrySlot>();
        auto& view = root.CreateChild("View");
        view.GetTransform().SetLocalPosition(HeadAt);
        view.CreateChild(HoldSocketName).GetTransform().SetLocalPosition(LocalHoldAt - HeadAt);
        motor.SetCameraPivot(&view);
        auto& eye = view.CreateChild("PlayerCamera");
        eye.GetTransform().SetLocalPosition(StoreRoomPlayers::EyeOffset);
        auto& camera = eye.AddComponent<Engine::Camera>();
        camera.SetFieldOfView(StoreRoomPlayers::DefaultFieldOfView);
        camera.SetClipPlanes(StoreRoomPlayers::NearClip, camera.FarClip());
        camera.SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    });
}

// The content of an empty hand.
const std::string NoContent;

// What another player holds shows in its figure's hands, gripped by its carry IK.
void ShowHeldBy(RemotePlayerPresenter& body, const std::string& contentId) {
    const bool tool = contentId.starts_with("tool.");
    // The inventory's remote carry pools show the carton or the tool at the figure's socket where the scene is bound
    // to the inventory (attached to the figure's carry IK there); the figure's own carton or tool stands in while
    // nothing hangs there.
    bool pooled = false;
    if (auto* socket = body.RemoteCarrySocket(); socket != nullptr) {
        const auto& at = socket->GetTransform();
        for (std::size_t index = 0; index < at.ChildCount(); ++index) {
            pooled = pooled || at.GetChild(index).Object().ActiveInHierarchy();
        }
    }
    const bool box = !contentId.empty() && !tool && !pooled;
    const bool toolShown = tool && !pooled;
    RemoteCarryIk* ik = body.CarryIk();
    for (const auto& [name, shown] : {std::pair{HeldBoxName, box}, std::pair{HeldToolName, toolShown}}) {
        auto* held = body.Object().FindChild(name);
        if (held == nullptr) {
            continue;
        }
        if (held->ActiveSelf() != shown) {
            held->SetActive(shown);
        }
        auto* pose = held->GetComponent<RemoteCarryPose>();
        if (ik == nullptr || pose == nullptr) {
            continue;
        }
        if (shown && ik->Pose() != pose) {
            ik->SetPose(pose);
        } else if (!shown) {
            ik->ClearPose(pose);
        }
    }
}

// A carryable the local hand holds while the replica says so, hidden until then; the own body's hands take it
// at its grip.
Features::Interaction::CarryableEntity& HeldItem(Engine::SceneObject& parent, const char* name, Vec3 size,
                                                 const std::shared_ptr<Engine::Material>& material, bool twoHanded) {
    auto& item = parent.CreateChild(name);
    Part(item, "Look", Vec3(0.0F), size, material);
    AddCarryGrip(item, twoHanded ? size.x * 0.5F : 0.0F, twoHanded);
    auto& carryable = item.AddComponent<Features::Interaction::CarryableEntity>();
    item.SetActive(false);
    return carryable;
}

// The own body's hands on what the local hand holds (the item's grip as world targets), let go when it goes.
void GripHeld(LocalPlayerAvatar& avatar, Features::Interaction::CarryableEntity* held,
              Engine::ObjectRef<Engine::SceneObject>& gripped) {
    auto* body = avatar.Body();
    RemoteCarryIk* ik = body != nullptr ? body->CarryIk() : nullptr;
    Engine::SceneObject* wanted = held != nullptr ? &held->Object() : nullptr;
    if (ik == nullptr || gripped.Get() == wanted) {
        return;
    }
    if (auto* previous = gripped.Get()) {
        ik->ClearWorldTargets(previous);
    }
    gripped.Reset();
    const auto* grip = wanted != nullptr ? wanted->GetComponent<RemoteCarryPose>() : nullptr;
    if (grip != nullptr) {
        ik->SetWorldTargets(wanted, grip->LeftHand(), grip->RightHand(), grip->LeftElbow(), grip->RightElbow(),
                            grip->FingerGrip(), grip->FingerGrip(), 1.0F);
        gripped = wanted;
    }
}

Features::Interaction::CarryableKind KindOf(Features::Inventory::Shared::NetworkCarryableKind kind) {
    return kind == Features::Inventory::Shared::NetworkCarryableKind::Tool
               ? Features::Interaction::CarryableKind::Tool
               : Features::Interaction::CarryableKind::ProductBox;
}

}  // namespace

Features::Player::Client::RemoteCarryPose& AddCarryGrip(Engine::SceneObject& prop, float halfWidth, bool twoHanded) {
    auto node = [&prop](const char* name, Vec3 at) {
        auto& child = prop.CreateChild(name);
        child.GetTransform().SetLocalPosition(at);
        return &child;
    };
    auto* right = node("RightGrip", {halfWidth, -0.03F, -0.04F});
    auto* rightElbow = node("RightElbowHint", {halfWidth + 0.25F, -0.3F, -0.35F});
    Engine::SceneObject* left = nullptr;
    Engine::SceneObject* leftElbow = nullptr;
    if (twoHanded) {
        left = node("LeftGrip", {-halfWidth, -0.03F, -0.04F});
        leftElbow = node("LeftElbowHint", {-halfWidth - 0.25F, -0.3F, -0.35F});
    }
    auto& pose = prop.AddComponent<RemoteCarryPose>();
    pose.SetHandTargets(left, right, leftElbow, rightElbow);
    return pose;
}

StoreRoomPlayers::StoreRoomPlayers(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomDevice& device,
                                   Vec3 spawn, Engine::Navigation::NavigationSurface* floor, bool sendsLocalPose)
    : _engine(engine), _device(device), _spawn(spawn), _onFloor(spawn), _floor(floor), _sendsLocalPose(sendsLocalPose) {
    const auto& composition = device.Composition();
    if (!composition || !composition->Router()) {
        throw std::logic_error("Compose the store device before its players.");
    }
    _channel =
        std::make_shared<Features::Player::Replication::RouterPlayerEphemeralChannel>(composition->Router().get());
    _bridge = std::make_unique<Features::Player::Replication::PlayerPoseReplicationBridge>(_channel);
    auto& root = scene.CreateObject("[Players]").AddComponent<PlayerFeatureRoot>();
    root.SetLocalPlayerTemplate(LocalTemplate());
    root.SetPlayerBodyTemplate(BodyTemplate(false));
    _root = &root;
    // The players' module attaches, ticks and pauses the root through these (the spawn point is placed on the floor
    // when the local player comes).
    _bindings = &root.Object().AddComponent<Features::Player::Replication::GameplayPlayerSceneBindings>();
    _bindings->SetPlayerFeatureRoot(&root);
    _spawnPoint = &root.Object().CreateChild("Spawn");
    _bindings->SetSpawnPoints({Engine::ObjectRef<Engine::SceneObject>(_spawnPoint.Get())});
    for (auto* camera : scene.FindComponents<Engine::Camera>()) {
        if (camera->Object().Name() == StoreScene::StoreScene::OverviewCameraName) {
            _bindings->SetOverviewCamera(camera);
        }
    }
    _heldBox = &HeldItem(root.Object(), "LocalHeldBox", HeldBoxSize, Art().Cardboard, true);
    _added = root.RemotePlayerInitialized().Subscribe(
        [this](RemotePlayerPresenter& body) { _bodies[body.PlayerId()] = &body; });
    _removing =
        root.RemotePlayerRemoving().Subscribe([this](RemotePlayerPresenter& body) { _bodies.erase(body.PlayerId()); });
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
    // The application's pause (the platform suspending it) and a minimised window hold the players' root.
    _applicationPaused = engine.App().Paused().Subscribe([this](bool) { ForwardPause(); });
    _minimized = engine.App().MinimizedChanged().Subscribe([this](bool) { ForwardPause(); });
}

StoreRoomPlayers::~StoreRoomPlayers() {
    _applicationPaused = {};
    _minimized = {};
    _frame = {};
    _stepped = {};
    _added = {};
    _removing = {};
    if (auto* bindings = _bindings.Get()) {
        bindings->Deactivate();  // detaches and shuts down the root; the overview shows again
    }
    if (const auto& poses = _device.PlayerPoses(); poses && poses->Target() == _bridge.get()) {
        poses->Retarget(nullptr, true);
    }
    if (auto* root = _root.Get()) {
        if (root->IsInitialized()) {
            root->Shutdown();
        }
        root->Object().Destroy();
    }
    _bridge->Dispose();
    _channel->Dispose();
}

// The platform's pause and a minimised window go to the players' module, which holds the root it attached.
void StoreRoomPlayers::ForwardPause() {
    auto* module = _device.PlayerModule();
    const bool paused = _engine.App().IsPaused() || _engine.App().IsMinimized();
    if (module == nullptr || module->IsApplicationPaused() == paused) {
        return;
    }
    if (paused) {
        module->OnApplicationSuspending();
    } else {
        module->OnApplicationResumed();
    }
}

LocalPlayerAvatar* StoreRoomPlayers::LocalPlayer() const {
    auto* root = _root.Get();
    return root != nullptr && root->IsInitialized() ? root->LocalPlayer() : nullptr;
}

Engine::Camera* StoreRoomPlayers::LocalCamera() const {
    auto* avatar = LocalPlayer();
    auto* view = avatar != nullptr ? avatar->ViewTransform() : nullptr;
    return view != nullptr ? view->Object().GetComponent<Engine::Camera>() : nullptr;
}

void StoreRoomPlayers::SetLocalDisplayName(std::string name) {
    _displayName = std::move(name);
    _bridge->SetLocalDisplayName(_displayName);
}

Engine::Transform* StoreRoomPlayers::FirstPersonHoldSocket() const {
    auto* avatar = LocalPlayer();
    auto* socket = avatar != nullptr ? avatar->Object().FindChild(std::string("View/") + HoldSocketName) : nullptr;
    return socket != nullptr ? &socket->GetTransform() : nullptr;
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
    // The players' module ticks the root in the runtime's presentation phase.
    ShowHeld();
    HoldLocal();
}

void StoreRoomPlayers::TryInitialize() {
    auto* root = _root.Get();
    if (root->IsInitialized()) {
        return;
    }
    const std::string self = _channel->LocalPlayerId();
    if (self.empty()) {
        return;
    }
    if (auto* surface = _floor.Get(); surface != nullptr && surface->World().IsBuilt()) {
        if (const auto point = surface->World().FindNearest(_spawn, FloorSnapRadius, Engine::Navigation::AllAreas)) {
            _onFloor = point->Position;
        }
    }
    // The module attaches the root once the runtime runs, bound to this device's local player and pose bridge.
    auto* module = _device.PlayerModule();
    auto* bindings = _bindings.Get();
    if (module == nullptr || bindings == nullptr ||
        module->State() != Foundation::Lifecycle::RuntimeModuleState::Running) {
        return;
    }
    // The module's bridge forwards to this root's (a view that sends nothing without the local pose).
    const auto& poses = _device.PlayerPoses();
    if (!module->IsBound()) {
        module->Bind(self, poses);
    }
    auto* attached = module->AttachedRoot();
    if (module->LocalPlayerId() != self || module->Bridge() != poses.get() ||
        (attached != nullptr && attached != root)) {
        if (!_refusedModule) {
            _refusedModule = true;
            _engine.Log().Error("Players", "The players' module serves another root of this device.");
        }
        return;
    }
    poses->Retarget(_bridge.get(), _sendsLocalPose);
    ForwardPause();
    // The others show this name over the local player's figure ("玩家" there without one), never the player id.
    _bridge->SetLocalDisplayName(_displayName);
    _spawnPoint->GetTransform().SetPositionAndRotation(_onFloor, Engine::IdentityRotation());
    // The local player's own figure replaces the others' look for its body. The player's own view takes over from
    // the scene's overview; a scene with an initialised in-game UI also has its UI bindings (its gameplay input
    // blocking, the mobile controls), a scene without one (a scripted player's, a test's) the headless form.
    root->SetPlayerBodyTemplate(BodyTemplate(true));
    const auto uis = root->Object().GetScene().FindComponents<Ui::InGameUiRoot>();
    if (uis.size() == 1 && uis.front()->IsInitialized()) {
        bindings->Activate(module, {self});
    } else {
        bindings->ActivateHeadless(module, {self});
    }
    root->SetPlayerBodyTemplate(BodyTemplate(false));
    auto* avatar = root->LocalPlayer();
    // Through the eyes: the own torso, legs and hands in view, the head not (the avatar's first-person split).
    avatar->SetFirstPersonBody(true);
    // Without a display nobody sees the player stand: an idle player at rest is not moved again each frame.
    if (auto* motor = avatar->Object().GetComponent<FirstPersonMotor>()) {
        motor->SetRestsWhenIdle(!_engine.HasDisplay());
    }
    _slot = avatar->Object().GetComponent<Features::Interaction::PlayerCarrySlot>();
    if (auto* socket = FirstPersonHoldSocket()) {
        _slot->BindViewHoldSocket(socket);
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
    // A resting motor stands where the last frame's keeping left it.
    const auto* motor = avatar->Object().GetComponent<FirstPersonMotor>();
    if (motor != nullptr && motor->IsResting()) {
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
    // In a jump the motor owns the height (the floor's colliders land it); only the walkable area is kept.
    if (at.y > target.y + AirborneTolerance || (motor != nullptr && motor->VerticalVelocity() > 0.0F)) {
        target.y = std::max(target.y, at.y);
    }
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
            const auto* carry = replica->FindCarry(id);
            ShowHeldBy(*remote, carry != nullptr ? carry->HeldContentId : NoContent);
        }
    }
}

// The hand follows the local player's carry record: the held carton is identified as the held entity and carried as
// the host decided; it leaves the hand (and is hidden) once the record no longer names it. A held tool is the
// store's own tool entity, which the inventory's scene binding puts in the hand and takes out of it.
void StoreRoomPlayers::HoldLocal() {
    auto* slot = _slot.Get();
    const auto& replica = _device.Inventory()->Replica();
    if (slot == nullptr || !replica) {
        return;
    }
    // Read in place (the mirror changes only as commits arrive, never from the hand's presentation).
    static const Features::Inventory::Shared::PlayerCarryStateDto Empty{};
    const auto* found = replica->FindCarry(_root->LocalPlayerId());
    const auto& carry = found != nullptr ? *found : Empty;
    Features::Interaction::CarryableEntity* wanted = nullptr;
    if (!carry.HeldEntityId.empty() && !carry.HeldContentId.empty() &&
        carry.HeldKind != Features::Inventory::Shared::NetworkCarryableKind::Tool) {
        wanted = _heldBox.Get();
    }
    auto* held = slot->HeldEntity();
    if (held != nullptr && held == _heldBox.Get() && (held != wanted || held->EntityId() != carry.HeldEntityId)) {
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
    // Where the inventory shows the hand's carton from its pool (the carry proxy the hand follows), the stand-in's
    // own look stays hidden.
    if (auto* box = _heldBox.Get()) {
        const bool pooled = slot->HeldEntity() == box && slot->PresentationProxy() != nullptr;
        box->Object().GetComponentsInChildren(_heldRenderers, true);
        for (auto* renderer : _heldRenderers) {
            if (renderer->Enabled() == pooled) {
                renderer->SetEnabled(!pooled);
            }
        }
    }
    if (auto* avatar = LocalPlayer()) {
        GripHeld(*avatar, slot->HeldEntity(), _gripped);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
