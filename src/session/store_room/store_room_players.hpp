#pragma once

// The players of a store device in its scene: the scene's PlayerFeatureRoot ("[Players]") with the store's own
// figures and its pose bridge over the device's router. The local player walks as the root's avatar (kept on the
// walkable floor) and sees through its own eyes: the first-person camera in its head, its own torso, legs and arms
// in view and its head not (the avatar's first-person split of its skinned body); its pose goes out through the
// bridge; every other player of the room is drawn as a figure at the poses its device sends, its name on a plate
// over its head (turned to the local view, shown within 25 m in front of it). What a player holds in the mirrored
// inventory shows in its hands: the local player's in its PlayerCarrySlot (a carton, or the store's own tool entity
// the inventory's scene binding puts there, carried under the host's authority), the others' on their figures.
// Every figure has arms (upper arm, forearm, hand) that its carry IK puts on what it holds (the held item's grip), or
// on world targets another feature gives (the handcart's handle). The root belongs to the device's players' module
// (PlayerGameplayRuntimeModule): once the router knows the local player and the runtime runs, the module attaches it
// through the root's GameplayPlayerSceneBindings (their headless form without an initialised in-game UI), ticks it in
// the runtime's presentation phase and holds it while the application is paused or the window minimised. Main
// thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_carry_pose.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/replication/player_ephemeral_channel.hpp"
#include "features/player/replication/gameplay_player_scene_bindings.hpp"
#include "features/player/replication/player_pose_replication_bridge.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// Where a figure's hands take a carried prop: a RemoteCarryPose on `prop` (its socket offset left at the origin)
// whose hand targets are on the prop's sides, `halfWidth` out from its centre a little below and behind it, the
// elbow hints out, down and back from there; a one-handed prop has only the right hand.
Features::Player::Client::RemoteCarryPose& AddCarryGrip(Engine::SceneObject& prop, float halfWidth, bool twoHanded);

class StoreRoomPlayers {
public:
    static constexpr float FloorSnapRadius = 0.4f;
    // The furthest a frame's step may leave the floor sideways before it is refused (walls, shelves, counters).
    static constexpr float FloorStepTolerance = 0.05f;
    // The first-person camera: on the view pivot at eye height, a little ahead of the capsule's axis (well inside
    // its 0.3 m radius), with a near plane close enough that the view never reaches into a wall the floor keeps
    // the player from.
    static constexpr Engine::Vec3 EyeOffset{0.0f, 0.05f, 0.05f};
    static constexpr float NearClip = 0.05f;
    // Until the device settings give theirs.
    static constexpr float DefaultFieldOfView = 68.0f;
    // The child of another player's figure that carries its name plate (a world-space canvas with the label
    // "Name").
    static constexpr const char* NameplateName = "Nameplate";

    // The root on a new object of `scene`, its local player to stand at `spawn`; with `floor`, the local player
    // keeps to its walkable mesh. Without `sendsLocalPose` the local player's poses stay on the device (a scripted
    // player of the same seat sends its own). The device must be composed; it, the engine and the floor outlive
    // this.
    StoreRoomPlayers(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomDevice& device, Engine::Vec3 spawn,
                     Engine::Navigation::NavigationSurface* floor = nullptr, bool sendsLocalPose = true);
    StoreRoomPlayers(const StoreRoomPlayers&) = delete;
    StoreRoomPlayers& operator=(const StoreRoomPlayers&) = delete;
    ~StoreRoomPlayers();

    Features::Player::Client::PlayerFeatureRoot& Root() const { return *_root; }
    // Null until the root is initialised.
    Features::Player::Client::LocalPlayerAvatar* LocalPlayer() const;
    // Degrees about y; 0 faces +z.
    float LocalYaw() const;
    // The local player's first-person camera; null until the root is initialised.
    Engine::Camera* LocalCamera() const;
    // The name the other devices show over the local player's figure (normalised there; empty, as it is until
    // this is called: they show "玩家").
    void SetLocalDisplayName(std::string name);
    // The local player's hand (on its avatar); null until the root is initialised.
    Features::Interaction::PlayerCarrySlot* CarrySlot() const { return _slot.Get(); }
    // Where the hand holds an item in the first-person view: low in front while the player looks level, following
    // the view's pitch; null until the root is initialised. The interaction binds the hand to it.
    Engine::Transform* FirstPersonHoldSocket() const;

private:
    void Frame();
    void TryInitialize();
    void KeepOnFloor();
    void ShowHeld();
    void HoldLocal();
    void ForwardPause();

    Engine::EngineInstance& _engine;
    StoreRoomDevice& _device;
    Engine::Vec3 _spawn;
    std::string _displayName;
    Engine::Vec3 _onFloor;
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _floor;
    std::shared_ptr<Features::Player::Replication::RouterPlayerEphemeralChannel> _channel;
    // The root's bridge, reached through the device's (the module's) bridge; the local poses go out through it
    // only with _sendsLocalPose.
    std::unique_ptr<Features::Player::Replication::PlayerPoseReplicationBridge> _bridge;
    bool _sendsLocalPose = true;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _root;
    // The scene bindings the device's players' module attaches the root through, and their one spawn point (the
    // spawn on the floor).
    Engine::ObjectRef<Features::Player::Replication::GameplayPlayerSceneBindings> _bindings;
    Engine::ObjectRef<Engine::SceneObject> _spawnPoint;
    bool _refusedModule = false;
    std::map<std::string, Engine::ObjectRef<Features::Player::Client::RemotePlayerPresenter>> _bodies;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _slot;
    // The carton the local hand holds, identified as the held entity when taken (a tool is the scene's own).
    Engine::ObjectRef<Features::Interaction::CarryableEntity> _heldBox;
    // What the own body's hands grip (the held item), if anything.
    Engine::ObjectRef<Engine::SceneObject> _gripped;
    // The held carton's renderers (storage kept between frames).
    std::vector<Engine::Renderer*> _heldRenderers;
    Foundation::Subscription _frame;
    Foundation::Subscription _stepped;
    // The application's pause (the platform suspending it) and a minimised window reach the players' root.
    Foundation::Subscription _applicationPaused;
    Foundation::Subscription _minimized;
    Foundation::Subscription _added;
    Foundation::Subscription _removing;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
