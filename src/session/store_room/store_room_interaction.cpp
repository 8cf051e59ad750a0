/*
 * Turns the mirrored inventory and the scene's fixed parts into things the local player can aim at
 * and use: loose boxes, shelf lanes, the bin, the counter and the door controls. The constructor
 * wires what exists from the start and subscribes a frame callback, which keeps trying to bind the
 * player's interaction runtime until an avatar and a carry slot are there. Once bound, a frame
 * ticks stocking, copies the held box's numbers and, when a replica change has set _dirty,
 * rebuilds the loose targets and updates the lanes; new lanes are looked for on a slower timer.
 * Boxes, bin and lanes share one _source over the device's inventory client, so that client must
 * exist before construction.
 */
#include "session/store_room/store_room_interaction.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/crypto/random.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/shelves/shelf_lane_adapters.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_interaction_parts.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Interaction::CarryableEntity;
using Features::Interaction::CarryableKind;
using Features::Interaction::InteractionTarget;
using Features::Inventory::Client::ProductBoxEntity;
using Features::Inventory::Client::ShelfLaneEntity;
using Features::Inventory::Shared::InventoryWireContract;

// Walking the fixtures' children is too much for each frame, so a newly built shelf may wait up to
// this long before its lanes can be aimed at.
constexpr double LaneScanSeconds = 1.0;
constexpr Vec3 BoxSize{0.5f, 0.36f, 0.36f};
// The lane volume's centre is raised by half of this, 0.3, so it spans 0 to 0.6 above the lane's
// own origin.
constexpr float LaneHeight = 0.6f;

// Takes whichever rotation record has W, X, Y and Z and makes it unit length, as a transform
// needs.
template <class Rotation>
Engine::Quat RotationOf(const Rotation& rotation) {
    // The quaternion's constructor takes W first; passing X first would give a different rotation.
    const Engine::Quat quaternion(rotation.W, rotation.X, rotation.Y, rotation.Z);
    const float length = glm::length(quaternion);
    // A record of all zeros has length 0 and would divide by zero, so it becomes the identity; (W
    // 2, rest 0) has length 2 and becomes (W 1, rest 0).
    return length > 1.0e-4f ? quaternion / length : Engine::IdentityRotation();
}

// A box counts as loose only when all four holder fields are empty: a player, an employee, a drone
// or a storage slot each takes it out of the aimable set.
bool StandsLoose(const Features::Inventory::Shared::ProductBoxStateDto& box) {
    return box.HeldByPlayerId.empty() && box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty() &&
           box.BoxStorageSlotId.empty();
}


// What a loose box is called where it is aimed at: its carton's product ("货箱" for a product the catalogue does not
// know).
const std::string& LooseName(Features::Inventory::Shared::ProductCatalog& products, std::string_view productId) {
    // Static because the function returns a reference; a local string would be gone by the time
    // the caller reads it.
    static const std::string Carton("货箱");
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    // The catalogue keeps its definitions, so the name stays valid after the shared pointer here goes.
    return products.TryGet(productId, product) && product != nullptr && !product->DisplayName().empty()
               ? product->DisplayName()
               : Carton;
}

// Names the loose target (the pick-up stays its action; its id is the carryable's).
void NameLoose(Engine::SceneObject& object, std::string_view id, const std::string& name) {
    // Called for each loose box on each refresh, so the target is written only when the name
    // differs, as when the box's product changed. Its reach is passed back unchanged.
    auto* target = object.GetComponent<InteractionTarget>();
    if (target != nullptr && target->DisplayName() != name) {
        target->SetSceneValues(id, name, InteractionTarget::DefaultActionText, target->MaxDistance());
    }
}

}  // namespace

// The frame subscription comes last, so the first Frame finds the source, the surface and the root
// already made.
StoreRoomInteraction::StoreRoomInteraction(Engine::EngineInstance& engine, StoreScene::StoreScene& scene,
                                           StoreRoomDevice& device, StoreRoomPlayers& players)
    : _engine(engine), _scene(scene), _device(device), _players(players) {
    auto* client = device.Inventory() ? device.Inventory()->Client() : nullptr;
    // Checked before anything is wired: a constructor that throws gets no destructor call, so
    // there must be nothing to detach yet.
    if (client == nullptr) {
        throw std::logic_error("Compose the store device before its interaction.");
    }
    // The shared pointer is built on an empty owner: it points at the client but neither counts
    // nor deletes it. The device keeps ownership, and its client has to outlive _source.
    _source = std::make_shared<Session::Inventory::InventoryClientSceneSource>(
        std::shared_ptr<Features::Inventory::Client::InventoryClientRuntime>(std::shared_ptr<void>(), client));
    // The runtime paces stocking clicks on the clock the lanes pace theirs on: the engine's unscaled time.
    client->SetStockingClockSeconds([&engine] { return engine.Time().UnscaledTime(); });
    _surface = std::make_unique<StoreRoomInteractionSurface>(players.Root());
    // Parent of the loose box targets, kept in the players' scene, so destroying this one object
    // also removes them.
    _root = &players.Root().Object().GetScene().CreateObject("[Interaction]");
    BindFixedTargets();
    BindDoorPanel();
    PrepareHeldItems();
    // The callback only marks the change. Several changes between two frames cost one Refresh, and
    // no scene object is made or destroyed from inside a replica notification.
    _follow = StoreScene::InventoryFollow(*device.Inventory()->Replica(), [this] { _dirty = true; });
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

// Callbacks are dropped first so that nothing can rebuild targets during the teardown; then come
// the parts that point into _surface and _source, while both members are still alive.
StoreRoomInteraction::~StoreRoomInteraction() {
    _frame = {};
    _follow = {};
    // Unbinds only a panel this object bound: _doorSurface stays empty when BindDoorPanel returned
    // early.
    if (_scene.DoorPanel != nullptr && _doorSurface) {
        _scene.DoorPanel->Unbind();
    }
    // No later Frame will release these keys, and a key left down would go on acting after this
    // object is gone.
    for (const Engine::Key key : _releaseAfterFrame) {
        _engine.Input().QueueKey(key, false);
    }
    // The runtime was bound to the raw _surface pointer, so it has to let go before that member is
    // destroyed.
    if (auto* runtime = _runtime.Get()) {
        runtime->Unbind();
        runtime->Destroy();
    }
    // The lanes belong to the scene's shelves and can outlive this object, so the actions and the
    // runtime pointer given to them are taken back. Lanes already destroyed with their shelf yield
    // null and are passed over.
    for (const auto& lane : _lanes) {
        if (auto* live = lane.Get()) {
            for (auto* action : _laneActions) {
                live->RemoveContextAction(action);
            }
            live->SetNetworkRuntime(nullptr);
        }
    }
    if (auto* bin = _scene.TrashBin) {
        bin->BindInventory(nullptr);
    }
    if (auto* client = _device.Inventory() ? _device.Inventory()->Client() : nullptr) {
        // The clock set in the constructor captures the engine by reference, so it is cleared
        // rather than left in a client that may live longer.
        client->SetStockingClockSeconds(nullptr);
    }
    if (auto* root = _root.Get()) {
        root->Destroy();
    }
}

Features::Interaction::InteractionTarget* StoreRoomInteraction::Aimed() const {
    auto* runtime = _runtime.Get();
    return runtime != nullptr ? runtime->SelectedTarget() : nullptr;
}

const StoreRoomPrompt& StoreRoomInteraction::Prompt() const noexcept { return _surface->Prompt(); }

// The store's fixed parts: the bin, the counter and the door panel's buttons.
void StoreRoomInteraction::BindFixedTargets() {
    // An existing target is kept, so a bin that already has one is not given a second; the
    // inventory is bound in either case.
    if (auto* bin = _scene.TrashBin) {
        if (bin->Object().GetComponent<InteractionTarget>() == nullptr) {
            bin->Object().AddComponent<InteractionTarget>().ConfigureMetadata(
                StoreRoomBinEntityId, "垃圾桶", "丢弃货箱", &bin->GetTransform(), InteractionTarget::DefaultMaxDistance);
        }
        bin->BindInventory(_source->StorageRuntime());
    }
    // The counter becomes a target only when it also carries the checkout controller; without one
    // there is nothing for the action to work.
    if (auto* counter = _scene.Counter;
        counter != nullptr && counter->GetComponent<InteractionTarget>() == nullptr &&
        counter->GetComponent<Features::Customers::Client::CheckoutStationTestController>() != nullptr) {
        counter->AddComponent<InteractionTarget>().ConfigureMetadata(counter->Name(), "收银台", "收银",
                                                                    &counter->GetTransform(),
                                                                    InteractionTarget::DefaultMaxDistance);
    }
    if (auto* panel = _scene.DoorPanelObject) {
        // The two buttons and the breaker lever's handle, each its own target.
        const struct {
            const char* Path;
            const char* Id;
        } controls[] = {{"OpenButton", "OpenButton"}, {"CloseButton", "CloseButton"}, {"Lever/Handle", "Breaker"}};
        // The id comes from Id and not from the path, so "Lever/Handle" is known as
        // "store.door.Breaker". Code that matches targets by id depends on these strings.
        for (const auto& control : controls) {
            auto* button = panel->FindChild(control.Path);
            if (button != nullptr && button->GetComponent<InteractionTarget>() == nullptr) {
                button->AddComponent<InteractionTarget>().ConfigureMetadata(
                    std::string("store.door.") + control.Id, "营业门牌", "操作", &button->GetTransform(),
                    InteractionTarget::DefaultMaxDistance);
            }
        }
    }
}

// What the local hand holds acts as the box or tool it is: every carryable of the players' root gets the
// inventory's box and tool parts over this device's runtime (their pick-up and drop are requests), and a solid
// volume from its look that the drop is placed by.
void StoreRoomInteraction::PrepareHeldItems() {
    // The search includes inactive objects, because a held item may be hidden while the hand is
    // empty.
    for (auto* held : _players.Root().Object().GetComponentsInChildren<CarryableEntity>(true)) {
        auto& object = held->Object();
        // The box part doubles as the mark of an object already prepared.
        if (object.GetComponent<ProductBoxEntity>() != nullptr) {
            continue;
        }
        // The fallback when no bounds can be read from the look: centred on the object, with half
        // of BoxSize, (0.25, 0.18, 0.18), as its extents.
        Engine::Bounds local{Vec3(0.0f), BoxSize * 0.5f};
        if (Features::Inventory::Client::TryGetObjectWorldBounds(object, local)) {
            // The bounds are in world space while the collider wants an offset from its object: a
            // centre at (2, 1.2, 3) on an object at (2, 1, 3) becomes (0, 0.2, 0).
            local.Center -= object.GetTransform().Position();
        }
        object.AddComponent<Engine::Physics::BoxCollider>(local.Size(), local.Center);
        auto& box = object.AddComponent<ProductBoxEntity>();
        box.ConfigureCatalog(_device.Store()->Products());
        box.SetNetworkRuntime(_source.get());
        object.AddComponent<Features::Inventory::Client::ProductBoxStockingSource>();
        // Remembered so that RefreshHeld can find the objects without searching the hierarchy each
        // frame.
        _preparedHeld.emplace_back(object);
    }
}

void StoreRoomInteraction::BindDoorPanel() {
    auto* session = _device.Store();
    if (_scene.DoorPanel == nullptr || session == nullptr || session->Client() == nullptr) {
        return;
    }
    // Built on an empty owner like the inventory client: the store session still owns its client,
    // and the surface only points at it.
    _doorSurface = std::make_shared<Features::StoreDay::Client::StoreDayClientRuntimeSurface>(
        std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime>(std::shared_ptr<void>(), session->Client()));
    _scene.DoorPanel->Bind(_doorSurface, session->CanLocalSellBuildings());
}

// Runs the steps in a fixed order: the door right is refreshed even with no player bound, then
// binding is tried, and the rest waits until the runtime is bound.
void StoreRoomInteraction::Frame() {
    // The right follows the room: the host grants and takes back management, the local id arrives late.
    if (auto* session = _device.Store(); session != nullptr && _doorSurface && _scene.DoorPanel != nullptr) {
        _scene.DoorPanel->SetCanControlStore(session->CanLocalSellBuildings());
    }
    TryBind();
    if (!IsRuntimeBound()) {
        return;
    }
    _source->TickStocking();
    RefreshHeld();
    if (_dirty) {
        // Cleared before the work, so a change reported while Refresh runs sets it again and is
        // handled next frame instead of being lost.
        _dirty = false;
        Refresh();
        ApplyLaneStates();
    }
    if (_engine.Time().UnscaledTime() >= _nextLaneScanAt) {
        // Counted from now and not from the missed deadline: a scan at 12.3 sets the next for
        // 13.3, so a long stall leads to one scan and not a burst.
        _nextLaneScanAt = _engine.Time().UnscaledTime() + LaneScanSeconds;
        RefreshLanes();
    }
    // A key pressed before this frame's input update was read by the player this frame: it goes up again.
    if (!_releaseAfterFrame.empty() && _engine.Input().UpdateCount() > _pressedAtUpdate) {
        // With _pressedAtUpdate at 41 the keys stay down while the update count is 41 and go up
        // once it reaches 42. Releasing them sooner could hide the press from the player's input
        // read.
        for (const Engine::Key key : _releaseAfterFrame) {
            _engine.Input().QueueKey(key, false);
        }
        _releaseAfterFrame.clear();
    }
}

void StoreRoomInteraction::BindRuntime() {
    // Tries at once, so a caller whose player is already standing in the store need not wait for
    // the next frame; otherwise Frame repeats the attempt.
    _bindRuntime = true;
    TryBind();
}

void StoreRoomInteraction::UnbindRuntime() {
    // The wish is cleared first, or the next Frame would bind the runtime again. The runtime
    // component itself is kept for a later BindRuntime.
    _bindRuntime = false;
    if (auto* runtime = _runtime.Get(); runtime != nullptr && runtime->IsBound()) runtime->Unbind();
}

bool StoreRoomInteraction::IsRuntimeBound() const {
    const auto* runtime = _runtime.Get();
    return runtime != nullptr && runtime->IsBound();
}

// Returns the one runtime on the local avatar, making it on first need. Null means the avatar or
// its carry slot is not there yet, which is a reason to wait and not an error.
Features::Interaction::PlayerInteractionSceneRuntime* StoreRoomInteraction::EnsureRuntime() {
    if (auto* runtime = _runtime.Get()) {
        return runtime;
    }
    auto* avatar = _players.LocalPlayer();
    auto* slot = _players.CarrySlot();
    if (avatar == nullptr || slot == nullptr) {
        return nullptr;
    }
    if (avatar->ViewHoldSocket() == nullptr) {
        // The held item's pose follows a carry socket of the player's own figure.
        if (auto* body = avatar->Body()) {
            // The socket is set on the body before the avatar binds that body, so the binding
            // finds it there.
            auto& socket = body->Object().CreateChild("CarrySocket");
            socket.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.42f});
            body->SetRemoteCarrySocket(&socket);
            avatar->BindBody(body, _players.Root().LocalPlayerId());
        }
    }
    auto& runtime = avatar->Object().AddComponent<Features::Interaction::PlayerInteractionSceneRuntime>();
    runtime.SetCarrySlot(slot);
    // Stored before the hooks are set, since ReachOf looks up the camera through _runtime.
    _runtime = &runtime;
    // The outfit's hooks (its reach, the held action) come with the runtime, which the store day's scene
    // binding did not find; the reach is then the room's own, grown by the outfit.
    if (_device.Store()->IsRunning(StoreDay::StoreDayFeature::Wardrobe)) {
        // Has to come before SetInteractionReach below: the outfit's binding brings a reach hook
        // of its own, and the room's must be the one left in place.
        _device.Store()->Wardrobe().BindInteraction(runtime);
    }
    runtime.SetInteractionReach([this](const InteractionTarget& target) { return ReachOf(target); });
    return &runtime;
}

// Once the local player stands in the store (and while the binding is wanted): the runtime bound to the root.
void StoreRoomInteraction::TryBind() {
    // Cheap to call each frame: it returns at once when binding is not wanted, has failed before
    // or is already done.
    if (!_bindRuntime || _bindFailed || IsRuntimeBound()) {
        return;
    }
    try {
        auto* runtime = EnsureRuntime();
        if (runtime == nullptr) {
            return;
        }
        runtime->Bind(_surface.get());
        // The runtime hands the slot the figure's carry socket (inside the body, under the eyes); the hand holds
        // items in the first-person view instead.
        if (auto* hand = _players.FirstPersonHoldSocket()) {
            _players.CarrySlot()->BindViewHoldSocket(hand);
        }
        // Changes that arrived before the binding are shown by forcing a refresh, and a next scan
        // time of 0 makes the lane search due in this same frame.
        _dirty = true;
        _nextLaneScanAt = 0.0;
    } catch (const std::exception& error) {
        _engine.Log().Error("Interaction", std::string("The player's interaction could not start: ") + error.what());
        // A half-started runtime is removed and the failure is final: _bindFailed stops TryBind
        // from repeating it, and dropping the frame subscription keeps the same error from being
        // logged each frame.
        if (auto* runtime = _runtime.Get()) {
            runtime->Destroy();
        }
        _runtime = nullptr;
        _bindFailed = true;
        _frame = {};
    }
}

// Reach is measured from the camera, so the camera's distance behind the player's view point is
// added last. If the outfit's rule gives 2.5 and the camera stands 1.5 from the view, the ray may
// travel 4.0, and the player still reaches 2.5 from the eyes.
float StoreRoomInteraction::ReachOf(const InteractionTarget& target) const {
    const auto* runtime = _runtime.Get();
    auto* avatar = _players.LocalPlayer();
    const Engine::Camera* camera = runtime != nullptr ? runtime->InteractionCamera() : nullptr;
    if (camera == nullptr && avatar != nullptr) {
        // Falls back to a camera under the avatar, inactive ones included, when the runtime has
        // none. With no camera or no view nothing is added.
        camera = avatar->Object().GetComponentInChildren<Engine::Camera>(true);
    }
    const auto* view = avatar != nullptr ? avatar->ViewTransform() : nullptr;
    const float behind =
        camera != nullptr && view != nullptr ? glm::distance(camera->GetTransform().Position(), view->Position()) : 0.0f;
    const auto* outfit = _device.Store()->IsRunning(StoreDay::StoreDayFeature::Wardrobe)
                             ? _device.Store()->Wardrobe().LocalWardrobeEffects()
                             : nullptr;
    // A target can shorten the room's reach but not lengthen it. The outfit's percentage is
    // applied after this cap, so a bonus can go beyond Reach.
    const float own = std::min(target.MaxDistance(), Reach);
    return StoreDay::WardrobeWiring::InteractionReach(own, StoreDay::WardrobeWiring::ReachBonusApplies(target),
                                                      outfit != nullptr ? outfit->ProductReachBonusPercent : 0) +
           behind;
}

// The held carton or tool answers as the replica's record of it.
void StoreRoomInteraction::RefreshHeld() {
    // Looks up what the replica says the local player holds. An empty hand or a held tool has no
    // box record, so isBox is false and no entity is written.
    const auto carry = _device.Inventory()->Replica()->GetCarry(_players.Root().LocalPlayerId());
    Features::Inventory::Shared::ProductBoxStateDto box;
    const bool isBox = !carry.HeldEntityId.empty() &&
                       _device.Inventory()->Replica()->TryGetBox(carry.HeldEntityId, box);
    for (const auto& held : _preparedHeld) {
        auto* object = held.Get();
        auto* entity = object != nullptr ? object->GetComponent<ProductBoxEntity>() : nullptr;
        if (entity == nullptr) {
            continue;
        }
        if (isBox && object->GetComponent<CarryableEntity>()->EntityId() == carry.HeldEntityId) {
            // Capacity is raised to at least 1, so a record with capacity 0 is not passed on as a
            // box that can hold nothing.
            entity->SetSceneValues(box.RemainingQuantity, std::max(1, box.Capacity));
        }
    }
}

Engine::SceneObject& StoreRoomInteraction::LooseTarget(const std::string& id) {
    auto& object = _root->CreateChild("Box " + id);
    // A trigger, so the volume can be aimed at without blocking anyone who walks through it.
    object.AddComponent<Engine::Physics::BoxCollider>(BoxSize).SetIsTrigger(true);
    object.AddComponent<StoreRoomTargetVolume>();
    object.AddComponent<CarryableEntity>();
    auto& box = object.AddComponent<ProductBoxEntity>();
    box.ConfigureCatalog(_device.Store()->Products());
    box.SetNetworkRuntime(_source.get());
    object.AddComponent<InteractionTarget>();
    // Assigning through the index also replaces an entry whose object has died, which is how
    // Refresh recovers from a lost target.
    _loose[id] = &object;
    return object;
}

// Loose boxes follow the mirrored inventory (the tools are the inventory scene binding's own entities).
void StoreRoomInteraction::Refresh() {
    // Works in two passes: the first creates or updates a target for each loose box, the second
    // removes targets whose box is no longer loose or no longer listed. When a player picks up box
    // A, its HeldByPlayerId is set, so the first pass skips it and the second drops its target.
    const auto& world = _device.Inventory()->Replica()->State();
    for (const auto& box : world.Boxes) {
        if (!StandsLoose(box)) {
            continue;
        }
        auto found = _loose.find(box.BoxEntityId);
        auto* object = found != _loose.end() ? found->second.Get() : nullptr;
        if (object == nullptr) {
            object = &LooseTarget(box.BoxEntityId);
        }
        object->GetComponent<CarryableEntity>()->ConfigureIdentity(box.BoxEntityId, CarryableKind::ProductBox,
                                                                   box.ProductId);
        object->GetComponent<ProductBoxEntity>()->SetSceneValues(box.RemainingQuantity, std::max(1, box.Capacity));
        NameLoose(*object, box.BoxEntityId, LooseName(*_device.Store()->Products(), box.ProductId));
        const auto position = box.Position();
        object->GetTransform().SetPositionAndRotation({position.X, position.Y, position.Z}, RotationOf(box.Rotation()));
    }
    const auto shown = [&](std::string_view id) {
        return std::any_of(world.Boxes.begin(), world.Boxes.end(),
                           [&](const auto& box) { return box.BoxEntityId == id && StandsLoose(box); });
    };
    for (auto entry = _loose.begin(); entry != _loose.end();) {
        if (shown(entry->first)) {
            ++entry;
            continue;
        }
        if (auto* object = entry->second.Get()) {
            // Switched off before Destroy, so the box cannot be aimed at even if the destruction
            // is carried out later.
            object->SetActive(false);
            object->Destroy();
        }
        // Erasing returns the next entry; advancing the erased iterator instead would be
        // undefined.
        entry = _loose.erase(entry);
    }
}

// Every lane of the scene's shelves (built ones included) is a target stocking through this device's runtime.
void StoreRoomInteraction::RefreshLanes() {
    // Lanes of removed shelves are forgotten here, so the list does not grow as players build and
    // take down racks.
    std::erase_if(_lanes, [](const auto& lane) { return !lane.IsAlive(); });
    bool added = false;
    for (auto* fixture : _scene.ShelfFixtures) {
        if (fixture == nullptr) {
            continue;
        }
        for (auto* lane : fixture->Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
            auto& object = lane->Object();
            // A lane that already has a target is left alone, which makes the scan repeatable:
            // volumes, runtime and context actions are added to it once.
            if (object.GetComponent<InteractionTarget>() != nullptr) {
                continue;
            }
            // The lane's volume: the space its units stand in, in front of the shelf's back.
            object.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.56f, LaneHeight, 0.46f),
                                                              Vec3(0.0f, LaneHeight * 0.5f, 0.0f))
                .SetIsTrigger(true);
            lane->SetNetworkRuntime(_source->ShelfRuntime());
            // Actions registered before this lane appeared are handed to it now;
            // AddLaneContextAction reaches only the lanes known when it is called.
            for (auto* action : _laneActions) {
                lane->AddContextAction(action);
            }
            object.AddComponent<InteractionTarget>().ConfigureMetadata(
                fixture->ShelfEntityId() + "/" + lane->LaneId(), lane->DisplayName(), ShelfLaneEntity::StockText,
                &object.GetTransform(), InteractionTarget::DefaultMaxDistance);
            _lanes.emplace_back(*lane);
            added = true;
        }
    }
    // New lanes need the mirrored stock at once, since _dirty may stay unset until the inventory
    // next changes.
    if (added) {
        ApplyLaneStates();
    }
}

void StoreRoomInteraction::ApplyLaneStates() {
    const auto& replica = *_device.Inventory()->Replica();
    for (const auto& lane : _lanes) {
        auto* live = lane.Get();
        auto* fixture = live != nullptr ? live->Fixture() : nullptr;
        Features::Inventory::Shared::ShelfLaneStateDto state;
        // Applies a record only where product, quantity or capacity differs, so unchanged lanes
        // are not redrawn. A lane the replica has no record of keeps what it shows.
        if (fixture != nullptr && replica.TryGetLane(fixture->ShelfEntityId(), live->LaneId(), state) &&
            (state.ProductId != live->ProductId() || state.Quantity != live->Quantity() ||
             state.Capacity != live->Capacity())) {
            try {
                live->ApplyNetworkState(&state);
            } catch (const std::exception& error) {
                // One refused record must not stop the remaining lanes. The lane is tried again on
                // a later call for as long as it still differs.
                _engine.Log().Warning("Interaction", std::string("A lane refused its record: ") + error.what());
            }
        }
    }
}

// Null and repeated actions are ignored, so a lane never gets the same one twice from here. Only
// the raw pointer is kept: the caller owns the action and must call RemoveLaneContextAction before
// destroying it.
void StoreRoomInteraction::AddLaneContextAction(Features::Inventory::Client::IShelfLaneContextAction* action) {
    if (action == nullptr || std::find(_laneActions.begin(), _laneActions.end(), action) != _laneActions.end()) {
        return;
    }
    _laneActions.push_back(action);
    for (const auto& lane : _lanes) {
        if (auto* live = lane.Get()) {
            live->AddContextAction(action);
        }
    }
}

void StoreRoomInteraction::RemoveLaneContextAction(Features::Inventory::Client::IShelfLaneContextAction* action) {
    std::erase(_laneActions, action);
    for (const auto& lane : _lanes) {
        if (auto* live = lane.Get()) {
            live->RemoveContextAction(action);
        }
    }
}

// Finds only lanes a scan has already taken in; a shelf built a moment ago gives null until the
// next one. Both ids are compared, because lane ids are looked up per shelf.
ShelfLaneEntity* StoreRoomInteraction::FindLane(std::string_view shelfEntityId, std::string_view laneId) const {
    for (const auto& lane : _lanes) {
        auto* live = lane.Get();
        const auto* fixture = live != nullptr ? live->Fixture() : nullptr;
        if (fixture != nullptr && fixture->ShelfEntityId() == shelfEntityId && live->LaneId() == laneId) {
            return live;
        }
    }
    return nullptr;
}

Engine::SceneObject* StoreRoomInteraction::FindTarget(std::string_view entityId) const {
    if (const auto found = _loose.find(entityId); found != _loose.end()) {
        // May be null when the entry's object has been destroyed but Refresh has not run since.
        return found->second.Get();
    }
    // A tool lying free (on its hook or dropped), as the inventory's scene shows it.
    Features::Inventory::Shared::NetworkCarryableStateDto tool;
    auto* binding = _device.Inventory()->SceneBinding();
    auto* entity = binding != nullptr ? binding->TryGetWorldCarryable(entityId) : nullptr;
    // The scene's entity alone is not enough: the replica must also know the tool and show no
    // player holding it.
    if (entity == nullptr || !_device.Inventory()->Replica()->TryGetWorldCarryable(entityId, tool) ||
        !tool.HeldByPlayerId.empty()) {
        return nullptr;
    }
    return &entity->Object();
}

// Goes from the tool's content id to the hook of a tool of that kind. When the first match has no
// storage target the search goes on, so with two such tools the second one's hook can still be
// found.
Engine::SceneObject* StoreRoomInteraction::FindHook(std::string_view toolContentId) const {
    auto* binding = _device.Inventory()->SceneBinding();
    if (binding == nullptr) {
        return nullptr;
    }
    for (const auto& tool : _device.Inventory()->Replica()->State().WorldCarryables) {
        if (tool.ContentId != toolContentId) {
            continue;
        }
        if (auto* target = binding->TryGetToolStorageTarget(tool.EntityId)) {
            return &target->Object();
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
