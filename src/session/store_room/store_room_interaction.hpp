#pragma once

// How the local player of a store room acts on the store scene: the interaction scene runtime on the player's
// avatar (beside its carry slot), selecting what lies under the camera's aim with the assisted selection,
// highlighting it and writing the prompts ("按E拾取 · <product>", "按E上架", "按R装回", "按Q放下" ...), and sending
// what the player's E, R and Q ask through the target's own action. The targets are the store's own parts:
//   - every loose box of the mirrored inventory (a product box carryable whose pick-up and drop are requests);
//   - the tools (the broom, the pricing gun) and their storage targets, which are the inventory scene binding's:
//     the tool entities it binds, picked up through the tool's own request, and the ToolStorageTarget that takes a
//     held tool back;
//   - every shelf lane (stocking unit by unit the lane aimed at, putting units back, and the lane's context actions
//     other features add: AddLaneContextAction);
//   - the trash bin (a held box is disposed of), the counter (its own cashier mode) and the door panel's buttons.
// What the local player holds (the players' carry slot) acts as the box or tool it is: lanes stock from it, the bin
// takes it, Q sets it down in front.
//
// The scripted players and tests drive the same path as a window's keyboard and mouse: the view is turned by mouse
// motion on the engine's input (AimAt), and E, R and Q are pressed there (Press). Main thread only; the device, the
// players, the scene and the engine outlive this.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/input/input_system.hpp"
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"
#include "features/inventory/scene/inventory_scene_source.hpp"
#include "features/inventory/shelves/shelf_lane_context_action.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/inventory_follow.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomInteractionSurface;

// What the prompts under the aim say now; empty strings when hidden.
struct StoreRoomPrompt {
    std::string Primary;    // "按E" + the target's action (and its subject): "按E拾取 · 可乐"
    std::string Secondary;  // "按R" + the secondary action: "按R装回"
    std::string Drop;       // "按Q放下" while something is held
};

class StoreRoomInteraction {
public:
    static constexpr std::string_view DropText = "放下";
    // The furthest a target is usable, in metres from the player's eyes (the camera may stand behind them).
    static constexpr float Reach = 2.5f;
    // How close to the aimed point the view must turn before AimAt answers true.
    static constexpr float AimToleranceDegrees = 1.0f;

    // The targets are made at once and follow the device's mirrored inventory; the runtime is bound to the
    // players' root once its local player stands in the store. The device must be composed.
    StoreRoomInteraction(Engine::EngineInstance& engine, StoreScene::StoreScene& scene, StoreRoomDevice& device,
                         StoreRoomPlayers& players);
    StoreRoomInteraction(const StoreRoomInteraction&) = delete;
    StoreRoomInteraction& operator=(const StoreRoomInteraction&) = delete;
    ~StoreRoomInteraction();

    StoreRoomPlayers& Players() const noexcept { return _players; }
    StoreScene::StoreScene& Scene() const noexcept { return _scene; }
    // Null until the local player stands in the store.
    Features::Interaction::PlayerInteractionSceneRuntime* Runtime() const { return _runtime.Get(); }
    // The runtime's binding to the players' root, which the store scene's scope holds in a window: bound by
    // default (a headless store), at once when the local player stands in the store, else as soon as it does.
    // UnbindRuntime takes it off (the runtime stays on the avatar, selecting nothing) until BindRuntime; each
    // may be called again.
    void BindRuntime();
    void UnbindRuntime();
    // The runtime is on the local player's avatar and bound to the players' root.
    bool IsRuntimeBound() const;
    // How far from the camera `target` is usable: its own reach, at most Reach from the player's eyes, grown by the
    // local player's outfit for product boxes and shelf lanes (never past 8 m), plus the camera's distance behind
    // the eyes.
    float ReachOf(const Features::Interaction::InteractionTarget& target) const;
    // The target under the aim, or null.
    Features::Interaction::InteractionTarget* Aimed() const;
    const StoreRoomPrompt& Prompt() const noexcept;

    // Lanes ask `action` after their own stocking declined (the pricing gun's panel plugs in here); every lane now
    // and every lane of a shelf built later. The action must outlive its registration.
    void AddLaneContextAction(Features::Inventory::Client::IShelfLaneContextAction* action);
    void RemoveLaneContextAction(Features::Inventory::Client::IShelfLaneContextAction* action);
    // The lane of a shelf, or null.
    Features::Inventory::Client::ShelfLaneEntity* FindLane(std::string_view shelfEntityId,
                                                           std::string_view laneId) const;
    // The scene object a loose box or a free tool (not held by anyone) is aimed at by, or null.
    Engine::SceneObject* FindTarget(std::string_view entityId) const;
    // The storage target (ToolStorageTarget) a held tool of that kind goes back on, or null.
    Engine::SceneObject* FindHook(std::string_view toolContentId) const;

    // As a player's input does: turns the view toward `point` by mouse motion (a part of the way each frame); true
    // once the camera looks at it within AimToleranceDegrees. Nothing before the local player stands in the store.
    bool AimAt(Engine::Vec3 point);
    // The key goes down on the engine's input now and up again after the next frame the player read.
    void Press(Engine::Key key);
    // Holds the key down until Release.
    void Hold(Engine::Key key);
    void Release(Engine::Key key);

private:
    void Frame();
    void TryBind();
    // The runtime on the local player's avatar, beside its carry slot; null while the player is not there yet.
    Features::Interaction::PlayerInteractionSceneRuntime* EnsureRuntime();
    void Refresh();
    void RefreshLanes();
    void ApplyLaneStates();
    void RefreshHeld();
    void PrepareHeldItems();
    void BindFixedTargets();
    // The door panel sends the local player's open and close requests while the player holds the store's
    // management right (the host checks it again).
    void BindDoorPanel();
    Engine::SceneObject& LooseTarget(const std::string& id);

    Engine::EngineInstance& _engine;
    StoreScene::StoreScene& _scene;
    StoreRoomDevice& _device;
    StoreRoomPlayers& _players;
    std::shared_ptr<Session::Inventory::InventoryClientSceneSource> _source;
    std::unique_ptr<StoreRoomInteractionSurface> _surface;
    std::shared_ptr<Features::StoreDay::Client::IStoreDayClientSurface> _doorSurface;
    Engine::ObjectRef<Features::Interaction::PlayerInteractionSceneRuntime> _runtime;
    Engine::ObjectRef<Engine::SceneObject> _root;
    // Loose boxes by entity id.
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>, std::less<>> _loose;
    std::vector<Engine::ObjectRef<Features::Inventory::Client::ShelfLaneEntity>> _lanes;
    std::vector<Features::Inventory::Client::IShelfLaneContextAction*> _laneActions;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _preparedHeld;
    std::vector<Engine::Key> _releaseAfterFrame;
    std::int64_t _pressedAtUpdate = -1;
    double _nextLaneScanAt = 0.0;
    bool _dirty = true;
    bool _bindRuntime = true;  // the runtime is to be bound (BindRuntime, UnbindRuntime)
    bool _bindFailed = false;  // the player's interaction could not start: it is not tried again
    StoreScene::InventoryFollow _follow;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
