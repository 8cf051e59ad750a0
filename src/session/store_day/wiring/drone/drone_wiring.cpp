/*
 * Connects the store day's two drones to the simulation, the checkpoint, the network and the
 * scene. On the host, each simulation tick drives one authority per drone, and both are restored
 * from a single save section in which the second drone's record is nested in the first's. On a
 * device with a scene, presentation frames advance a replica per drone and pose a visual and its
 * carried box from it, while pad actions go out as command intents. The pad ID alone selects the
 * first or second drone throughout. Binding a scene clears the registered pads, so pads have to be
 * registered after it.
 */
#include "session/store_day/wiring/drone/drone_wiring.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/drone/drone_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Drones::Shared::DroneRequest;
using Features::Drones::Shared::DroneSecondSave;
using Features::Drones::Shared::DroneWire;
using Networking::Protocol::EphemeralMessage;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

constexpr std::string_view SecondMismatch = "Second drone save does not match construction and entitlement";
constexpr std::string_view PadIdentity = "Invalid saved drone pad identity";
constexpr std::string_view InvalidCargo = "Invalid saved drone cargo";

[[noreturn]] void Refuse(std::string_view message) { throw Foundation::ArgumentError(std::string(message), "checkpoint"); }

// Both the instance ID and the definition must match, so another kind of building that carries the
// pad's ID does not count as a pad.
bool HasPad(const StoreCheckpointState& checkpoint, std::string_view padId) {
    const auto& instances = checkpoint.Construction.Instances;
    return std::any_of(instances.begin(), instances.end(), [padId](const auto& instance) {
        return instance.InstanceId == padId && instance.DefinitionId == DroneWire::Buildable;
    });
}

// The bought second drone of the saved rewarded-ad state (0 without one or for one that does not read).
std::int32_t SavedSecondDroneLevel(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::RewardedAds);
    Features::RewardedAds::Shared::RewardedAdSave save;
    if (section == nullptr || !RecordJson::TryReadObject(section->Payload, save)) {
        return 0;
    }
    return save.SecondDroneLevel;
}

// Heading around the y axis, taken from where the rotation sends +z: a forward of (0, 0, 1) gives
// 0 degrees and (1, 0, 0) gives 90. Pitch does not change it until the forward vector is vertical.
float YawDegrees(Engine::Quat rotation) {
    const Engine::Vec3 forward = rotation * Engine::Vec3(0.0f, 0.0f, 1.0f);
    return glm::degrees(std::atan2(forward.x, forward.z));
}

// The absolute value is needed because q and -q are the same rotation. The cap at 1 keeps rounding
// from handing acos a value outside its domain, which would give NaN, and nearly equal rotations
// return exactly 0. A dot of 0.5 gives 2 * 60 = 120 degrees.
float AngleDegrees(Engine::Quat a, Engine::Quat b) {
    const float dot = std::min(1.0f, std::abs(glm::dot(a, b)));
    return dot > 0.999999f ? 0.0f : glm::degrees(2.0f * std::acos(dot));
}

}  // namespace

// Two of the hooks put into the shared services capture this object, so they must not outlive it;
// the destructor empties them. The third reads only the checkpoint it is given, and throws through
// SavedDrone when the drone section does not read.
DroneWiring::DroneWiring(StoreDayContext& session)
    : _session(session), _replica(Replica::Create(false)), _secondReplica(Replica::Create(true)) {
    auto& services = session.Services();
    services.DroneAuthorities = [this](bool second) { return DroneAuthority(second); };
    services.DronePadShown = [this](std::string_view padId) { return HasPadView(padId); };
    services.SavedDronePlaced = [](const StoreCheckpointState& checkpoint) {
        const auto save = SavedDrone(checkpoint);
        return save && !save->PadId.empty();
    };
}

// The scene is unbound first, while the services still hold their hooks, and then the hooks that
// point into this object are removed.
DroneWiring::~DroneWiring() {
    UnbindDrone();
    auto& services = _session.Services();
    services.DroneAuthorities = {};
    services.DronePadShown = {};
    services.SavedDronePlaced = {};
}

Foundation::Event<bool>& DroneWiring::SecondDronePurchased() noexcept {
    return _session.Services().SecondDronePurchased;
}

std::optional<DronePadSite> DroneWiring::PadSite(bool second) const { return _session.Services().PadOf(second); }

// Every ID other than the second pad's, the empty one included, counts as the first drone's.
bool DroneWiring::IsSecond(std::string_view padId) noexcept { return padId == DroneWire::SecondPadId; }

// ---- host ---------------------------------------------------------------------------------------------------------

void DroneWiring::ConfigureAuthority() {
    // RegisterSave and RestoreBeforeActivation use both authorities without a null check, so this
    // has to run before them.
    auto* server = _session.AuthorityServer();
    const auto& rules = _session.StoreBalance().Drone;
    _world = std::make_shared<DroneWorld>(_session, *this, false);
    _authority = std::make_unique<Authority>(server, rules, _world, false);
    _secondWorld = std::make_shared<DroneWorld>(_session, *this, true);
    _secondAuthority = std::make_unique<Authority>(server, rules, _secondWorld, true);
    auto* second = _secondAuthority.get();
    // Gives the first authority the second drone's state in the nested form that SecondSave
    // unpacks on loading. The raw pointer is valid only as long as the second authority lives, so
    // replacing that authority means setting this hook again.
    _authority->SecondSave = [second]() -> std::optional<DroneSecondSave> {
        const auto save = second->CaptureSave();
        return DroneSecondSave{std::nullopt, save.PadId, save.Enabled, save.Battery, save.RechargeRequired};
    };
    // This subscription belongs to the session and not to the scene: UnbindDrone leaves it in
    // place and only Dispose drops it, so the drones keep ticking between scenes.
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [this](std::int32_t milliseconds) { TickDrones(milliseconds); });
}

void DroneWiring::TickDrones(std::int32_t milliseconds) {
    auto* first = _authority.get();
    auto* second = _secondAuthority.get();
    if (first == nullptr) {
        return;
    }
    // The second drone is simulated only while its coupon level is positive; with no level hook
    // set it stands still and the first ticks alone.
    if (second == nullptr || !second->CouponLevel || second->CouponLevel() <= 0) {
        first->Tick(milliseconds);
        return;
    }
    // The drone carrying a box goes first, so the other does not take the slot it is flying to.
    if (second->HoldsCargo() && !first->HoldsCargo()) {
        second->Tick(milliseconds);
        first->Tick(milliseconds);
    } else {
        // This order also applies when both drones carry a box or neither does, so the first drone
        // has precedence in a tie.
        first->Tick(milliseconds);
        second->Tick(milliseconds);
    }
}

void DroneWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

// One section type covers both drones, since the second is stored inside the first's record.
std::vector<std::uint16_t> DroneWiring::SaveSectionTypeIds() const { return {DroneWire::Save}; }

// A missing section is a valid checkpoint without a drone and gives no value, while a section that
// is present but does not read throws. Callers can therefore take an empty result to mean that
// nothing was saved.
std::optional<DroneWiring::DroneSave> DroneWiring::SavedDrone(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Drone);
    if (section == nullptr) {
        return std::nullopt;
    }
    DroneSave save;
    if (!RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid drone save", "checkpoint");
    }
    return save;
}

// Lifts the nested record into the same form as the first drone's, so that validation, cargo
// lookup and restore treat both alike. Its own nested slot stays empty because there is no third
// drone.
std::optional<DroneWiring::DroneSave> DroneWiring::SecondSave(const std::optional<DroneSave>& first) {
    if (!first || !first->Second) {
        return std::nullopt;
    }
    const auto& second = *first->Second;
    return DroneSave{std::nullopt, second.PadId, second.Enabled, second.Battery, second.RechargeRequired};
}

std::optional<DroneWiring::DroneJob> DroneWiring::SavedDroneCargo(const StoreCheckpointState& checkpoint,
                                                                 const std::optional<DroneSave>& save) {
    // An unplaced drone has an empty pad ID, which would equal the empty holder of a box that no
    // drone carries; without this check such a drone would be given the first loose box.
    if (!save || save->PadId.empty()) {
        return std::nullopt;
    }
    for (const auto& box : checkpoint.Inventory.Boxes) {
        if (box.HeldByDroneId == save->PadId) {
            const auto at = box.Position();
            // Only the box and its position come from the checkpoint; the other parts of the job
            // start empty.
            return DroneJob{box.BoxEntityId, {}, DronePoint{at.X, at.Y, at.Z}, {}, {}};
        }
    }
    return std::nullopt;
}

// Checks the drone records against the construction, the rewarded-ad state and the inventory, and
// throws on the first contradiction. RestoreBeforeActivation repeats none of these checks and
// takes the first box it finds for a pad.
void DroneWiring::ValidateDroneCargo(const StoreCheckpointState& checkpoint) {
    const auto first = SavedDrone(checkpoint);
    const auto* second = first && first->Second ? &*first->Second : nullptr;
    DroneWire::ValidateSave(SecondSave(first));
    // A second pad in the store needs a bought second drone. A rewarded-ad section that is missing
    // or does not read counts as level 0, so it refuses the checkpoint as well.
    if (HasPad(checkpoint, DroneWire::SecondPadId) && SavedSecondDroneLevel(checkpoint) < 1) {
        Refuse(SecondMismatch);
    }
    // An empty pad ID passes, as a second drone may be saved without being placed; a pad that is
    // named has to stand in the store.
    if (second != nullptr && !second->PadId.empty() && !HasPad(checkpoint, second->PadId)) {
        Refuse(SecondMismatch);
    }
    if (first && first->PadId == DroneWire::SecondPadId) {
        Refuse(PadIdentity);
    }
    // The second record may not nest another one, and its pad is either empty or the one fixed
    // second pad.
    if (second != nullptr && (second->Second || (!second->PadId.empty() && second->PadId != DroneWire::SecondPadId))) {
        Refuse(PadIdentity);
    }
    // Boxes are grouped by the pad that holds them so that a pad with two boxes shows up. Boxes
    // without a holder are left out, which also means that an empty saved pad ID can never match a
    // group.
    std::map<std::string, std::vector<const Features::Inventory::Shared::ProductBoxStateDto*>> held;
    for (const auto& box : checkpoint.Inventory.Boxes) {
        if (!box.HeldByDroneId.empty()) {
            held[box.HeldByDroneId].push_back(&box);
        }
    }
    for (const auto& [pad, boxes] : held) {
        // A holder must be one of the two saved pads and have exactly one box with something left
        // in it. Two boxes on one pad, a box with 0 items, or a box held by a pad in neither
        // record each refuse the checkpoint.
        const bool known = (first && pad == first->PadId) || (second != nullptr && pad == second->PadId);
        if (!known || boxes.size() != 1 || boxes.front()->RemainingQuantity <= 0) {
            Refuse(InvalidCargo);
        }
    }
}

void DroneWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    DroneWire::ValidateSave(SavedDrone(checkpoint));
    ValidateDroneCargo(checkpoint);
}

void DroneWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    const auto first = SavedDrone(checkpoint);
    const auto second = SecondSave(first);
    // Each drone gets its cargo by its own pad ID, so the two cannot be handed the same box as
    // long as their pads differ, which validation ensures.
    _authority->Restore(first, SavedDroneCargo(checkpoint, first));
    _secondAuthority->Restore(second, SavedDroneCargo(checkpoint, second));
}

DroneWiring::Plan DroneWiring::PlanChangeDronePad(std::string_view padId) const {
    auto* authority = DroneAuthority(IsSecond(padId));
    // Without an authority for that drone, this wiring has no objection to the pad change and
    // nothing of its own to alter.
    return authority != nullptr ? authority->CanChangePad(padId) : Plan::AcceptNoChange();
}

// ---- every device -------------------------------------------------------------------------------------------------

void DroneWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
    _secondReplica->Register(&registry);
}

void DroneWiring::Bind(const Runtime::RuntimeComposition&) {}

void DroneWiring::BindScene(StoreDaySceneContext& context) {
    // Binding starts from a clean slate, so a repeated bind does not keep subscriptions, pads or
    // models of the previous scene.
    UnbindDrone();
    auto scene = context.GameplayScene();
    _engine = &context.EngineInstance();
    _scene = scene;
    _delivery = scene.FindLastComponent<Session::Inventory::InventoryDeliverySceneSettings>();
    if (_delivery.Get() == nullptr) {
        // A scene without a delivery area (a test scene, a browsing room): the drones collect nothing there.
        _session.LogWarning("Drone requires delivery scene settings");
    }
    _trucks = scene.FindLastComponent<Features::Orders::Client::Scene::DeliveryTruckScene>();
    _uiRoot = scene.FindLastComponent<Ui::InGameUiRoot>();
    // Only a device that has configured its authorities moves drones, so only there are the escape
    // planners made, one per drone and tied to this scene's physics.
    if (_authority) {
        _escape = std::make_unique<DroneBoxEscape>(*_engine, scene);
        _secondEscape = std::make_unique<DroneBoxEscape>(*_engine, scene);
    }
    // The pads follow the local player's presentation tick where the scene has a player root; a device without
    // one (headless) follows the engine's presentation frame, so a headless host still pulses.
    auto* player = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _playerRoot = player;
    _presentation.Present(player, *_engine, [this](float seconds) { PresentDrone(seconds); });
    if (const auto* composition = _session.Composition(); composition != nullptr && composition->Client()) {
        _completed = composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                DroneCommandCompleted(result);
            });
    }
    if (const auto& router = _session.Router()) {
        _samples = router->AuthorityEphemeralReceived().Subscribe(
            [this](const EphemeralMessage& message) { ReceiveDrone(message); });
    }
    // Both sequence floors and the pulse timer start anew with the scene. The outgoing sequence
    // number is not reset and keeps rising across scenes.
    _received.Reset();
    _secondReceived.Reset();
    _pulse = 0.0;
    _bound = true;
}

void DroneWiring::UnbindScene() { UnbindDrone(); }

// Can run repeatedly, since BindScene, UnbindScene, Dispose and the destructor all come through
// here. Every reference into the scene is dropped, but the authorities, the replicas and the
// simulation tick stay.
void DroneWiring::UnbindDrone() {
    if (_escape) {
        _escape->Dispose();
    }
    if (_secondEscape) {
        _secondEscape->Dispose();
    }
    _escape.reset();
    _secondEscape.reset();
    _presentation.Reset();
    _completed = {};
    _samples = {};
    for (auto& [id, pad] : _pads) {
        // The view may already have been destroyed with its scene, in which case the reference
        // gives null and there is nothing to unbind.
        if (auto* view = pad.View.Get()) {
            view->Unbind();
        }
    }
    _pads.clear();
    for (auto& model : _models) {
        ClearDroneModel(model);
    }
    _delivery = {};
    _trucks = {};
    _uiRoot = {};
    _playerRoot = {};
    // The completion subscription is gone by now, so a command still under way could no longer
    // clear this flag, and both pads would stay unavailable in the next scene.
    _pending = false;
    _bound = false;
}

void DroneWiring::Dispose() {
    _tick = {};
    UnbindDrone();
}

void DroneWiring::RegisterDronePad(std::string_view padId, PadView& view,
                                   std::shared_ptr<const Engine::ObjectTemplate> drone,
                                   std::shared_ptr<const Engine::ObjectTemplate> cargo) {
    const bool second = IsSecond(padId);
    // The callbacks outlive this call, so they capture an owned copy of the ID and not the
    // caller's view of it.
    const std::string id(padId);
    // The interaction target finds the pad view as its action when it is made, so it comes after the view.
    auto* target = view.Object().GetComponent<Features::Interaction::InteractionTarget>();
    if (target == nullptr) {
        target = &view.Object().AddComponent<Features::Interaction::InteractionTarget>();
    }
    // Players aim at the drone's home point where the pad has one, otherwise at the pad itself.
    auto* anchor = view.Home() != nullptr ? &view.Home()->GetTransform() : &view.GetTransform();
    target->ConfigureMetadata(id, PadName, PadAction, anchor, PadReach);
    PadView::Callbacks callbacks;
    callbacks.State = [this, id, second]() -> std::optional<Features::Drones::Shared::DroneState> {
        auto state = DroneReplica(second)->Capture();
        // A replica follows one drone, whose state names its pad. A pad the state does not name
        // shows a default state instead of the activity of another pad.
        return state.PadId == id ? state : Features::Drones::Shared::DroneState{};
    };
    // The callback is bound only if the hook exists at registration, so the hook has to be set
    // before the pad is registered to take effect. It is looked up again on each call, and if it
    // has since been removed the pad counts as unlocked.
    if (_session.Services().DroneCouponUnlocked) {
        callbacks.Unlocked = [this, second] {
            const auto& unlocked = _session.Services().DroneCouponUnlocked;
            return !unlocked || unlocked(second);
        };
    }
    callbacks.Available = [this] { return Available(); };
    callbacks.Submit = [this, id, second] { return Submit(id, second); };
    view.BindRuntime(std::move(callbacks));
    _pads[id] = PadEntry{Engine::ObjectRef(&view), std::move(drone), std::move(cargo)};
}

// The pad is found by its view and not by ID, so a view whose entry has been replaced under the
// same ID leaves the newer entry and its model alone. The view is unbound in either case.
void DroneWiring::UnregisterDronePad(PadView& view) {
    for (auto it = _pads.begin(); it != _pads.end(); ++it) {
        if (it->second.View.Get() == &view) {
            ClearDroneModel(_models[IsSecond(it->first) ? 1 : 0]);
            _pads.erase(it);
            break;
        }
    }
    view.Unbind();
}

void DroneWiring::ClearCargo(DronePresentation& model) {
    if (auto* cargo = model.Cargo.Get(); cargo != nullptr && !cargo->IsDestroyRequested()) {
        cargo->Destroy();
    }
    // Forgetting the box ID and revision along with the object makes the next carton get its
    // contents drawn, even for the same box.
    model.Cargo = {};
    model.CargoId.clear();
    model.CargoRevision = 0;
}

void DroneWiring::ClearDroneModel(DronePresentation& model) {
    // The carried box goes with the visual, being its child.
    if (auto* visual = model.Visual.Get(); visual != nullptr && !visual->Object().IsDestroyRequested()) {
        visual->Object().Destroy();
    }
    model.Visual = {};
    model.Cargo = {};
    model.CargoId.clear();
    model.CargoRevision = 0;
}

// Shows the carton under the drone when the drone state and the inventory agree, and removes it
// otherwise. It runs every frame, but creates the object once and redraws its contents only when
// the box or its revision changes.
void DroneWiring::PresentCargo(const Features::Drones::Shared::DroneState& state, const PadEntry& pad,
                               Features::Drones::View::DroneVisual& visual, DronePresentation& model) {
    std::optional<Features::Inventory::Shared::ProductBoxStateDto> held;
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    const auto& inventory = _session.Inventory();
    if (state.Carrying && !state.BoxId.empty() && inventory && inventory->Replica()) {
        for (auto& box : inventory->Replica()->Capture().Boxes) {
            if (box.BoxEntityId == state.BoxId) {
                held = std::move(box);
                break;
            }
        }
    }
    const auto& products = _session.Products();
    // Drone state and inventory come from separate replicas, so one can be ahead of the other. The
    // box must name this pad as its holder; until it does, or when its product is unknown, no
    // carton is shown.
    if (!held || held->HeldByDroneId != state.PadId || !products || !products->TryGet(held->ProductId, product) ||
        !product) {
        ClearCargo(model);
        return;
    }
    auto* anchor = visual.CargoAnchor();
    if (model.Cargo.Get() == nullptr && anchor != nullptr && _engine != nullptr) {
        const Engine::ObjectTemplate* carton = pad.Cargo.get();
        // Holds the shared template alive until the carton has been instantiated from it. It is
        // used only when the pad brought no carton template of its own.
        std::shared_ptr<const Engine::ObjectTemplate> employees;
        if (carton == nullptr && _scene.IsValid()) {
            const auto* root = _scene.FindLastComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>();
            if (root != nullptr && root->Catalog) {
                employees = root->Catalog->CarryBoxTemplate;
                carton = employees.get();
            }
        }
        if (carton == nullptr) {
            return;
        }
        auto& object = _engine->Instantiate(*carton, anchor->GetTransform());
        object.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
        model.Cargo = Engine::ObjectRef(&object);
        // A new object has no contents yet, so the remembered box is cleared to force the drawing
        // below even if box and revision are unchanged.
        model.CargoId.clear();
    }
    auto* cargo = model.Cargo.Get();
    // A box drawn at revision 7 is left alone in later frames until it arrives at revision 8 or
    // another box takes its place.
    if (cargo == nullptr || (model.CargoId == held->BoxEntityId && model.CargoRevision == held->Revision)) {
        return;
    }
    model.CargoId = held->BoxEntityId;
    model.CargoRevision = held->Revision;
    if (auto* presentation = cargo->GetComponent<Features::Inventory::Client::ProductBoxPresentation>()) {
        if (presentation->HasContentImage()) {
            presentation->SetContentIcon(product->Icon());
        }
        presentation->SetOpen(held->IsOpen);
        presentation->RenderContent(product, held->RemainingQuantity, held->Capacity);
    }
}

// The pending flag is shared by both drones, so a command sent from one pad blocks the other pad
// too until it is answered.
bool DroneWiring::Available() const {
    auto* client = _session.Client();
    return client != nullptr && client->IsReady() && !_pending && _playerRoot.Get() != nullptr;
}

bool DroneWiring::Submit(std::string_view padId, bool second) {
    if (const auto& unlocked = _session.Services().DroneCouponUnlocked; unlocked && !unlocked(false)) {
        return false;  // activating with coupons is the rewarded-ad feature's dialog
    }
    const auto* composition = _session.Composition();
    if (composition == nullptr || !composition->Client()) {
        return false;
    }
    const auto state = DroneReplica(second)->Capture();
    // The request is a toggle built on the state seen here and carries that state's revision: a
    // drone shown as enabled at revision 12 sends 12 and a wish to be disabled.
    const DroneRequest request{state.Revision, std::string(padId), !state.Enabled};
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = second ? DroneWire::SecondCommand : DroneWire::Command;
    intent.SchemaVersion = DroneWire::Schema;
    intent.Payload = RecordJson::Write(request);
    // The flag is set only if the client took the intent; a refused one produces no wait and
    // leaves the pads usable.
    _pending = composition->Client()->TrySubmitIntent(intent);
    return _pending;
}

void DroneWiring::DroneCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    const auto type = result.Command.CommandTypeId;
    if (type != DroneWire::Command && type != DroneWire::SecondCommand) {
        return;
    }
    // Any finished drone command frees the pads, whether accepted or rejected; only a rejection is
    // also shown to the player.
    _pending = false;
    if (result.Completion != Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
        return;
    }
    if (auto* ui = _uiRoot.Get()) {
        ui->Notify(result.Result.Reason, Ui::UiTipKind::Warning);
    }
}

void DroneWiring::PresentDrone(double seconds) {
    auto* client = _session.Client();
    const auto& router = _session.Router();
    const bool ready = client != nullptr && client->IsReady() && router && router->CanExchangeEphemeral();
    const auto& unlocked = _session.Services().DroneCouponUnlocked;
    // A compact picture of what the catalog depends on: first unlocked, second unlocked, number of
    // pads. Going from {1, 0, 1} to {1, 1, 1} raises the event once, and equal frames raise
    // nothing. Here a missing unlock hook counts as locked.
    const std::array<std::int32_t, 3> catalog{unlocked && unlocked(false) ? 1 : 0, unlocked && unlocked(true) ? 1 : 0,
                                              static_cast<std::int32_t>(_pads.size())};
    if (catalog != _catalogState) {
        _catalogState = catalog;
        SecondDronePurchased().Raise(false);
    }
    for (auto& [id, pad] : _pads) {
        PresentDroneModel(seconds, ready, id, pad, IsSecond(id));
    }
    if (!ready) {
        // A connection that drops may never deliver the completion, so the wait is given up here
        // and the pads become usable once the client is ready again.
        _pending = false;
        return;
    }
    Pulse(seconds);
}

// Sends the periodic pose message, and only from the device whose local player is the authority;
// an empty authority ID is ruled out first, so two empty IDs do not pass as a match.
void DroneWiring::Pulse(double seconds) {
    const auto& router = _session.Router();
    if (!_authority || !router || router->AuthorityPlayerId().empty() ||
        router->LocalPlayerId() != router->AuthorityPlayerId()) {
        return;
    }
    _pulse += seconds;
    if (_pulse < PulseSeconds) {
        return;
    }
    // The timer restarts from zero and does not keep the excess, so a long frame sends one pulse
    // and not a burst to catch up.
    _pulse = 0.0;
    ++_sequence;
    EphemeralMessage pulse;
    pulse.Sequence = _sequence;
    pulse.StateTypeId = DroneWire::Pose;
    pulse.StateSchemaVersion = DroneWire::Schema;
    pulse.Payload = "{}";
    router->TrySetLatestClientEphemeral(pulse);
    // The second message reuses the same sequence number, which works because ReceiveDrone keeps a
    // separate floor for each drone. It is sent only while a second pad is registered.
    if (_pads.contains(DroneWire::SecondPadId)) {
        pulse.StateTypeId = DroneWire::SecondPose;
        router->TrySetLatestClientEphemeral(pulse);
    }
}

void DroneWiring::PresentDroneModel(double seconds, bool ready, const std::string& padId, PadEntry& pad,
                                    bool second) {
    auto* view = pad.View.Get();
    if (view == nullptr) {
        return;
    }
    auto& model = _models[second ? 1 : 0];
    const auto& replica = DroneReplica(second);
    // While the client is not ready the pad still shows the last captured state, but the flying
    // model is removed, together with the box it carries.
    if (!ready) {
        view->Present(replica->Capture(), false);
        ClearDroneModel(model);
        return;
    }
    // The frame is kept in the model and updated in place, so the corrections made to it below
    // remain until the replica writes it again.
    auto& state = model.Frame;
    replica->AdvancePresentation(seconds, state);
    auto* home = view->Home();
    auto* visual = model.Visual.Get();
    bool settled = false;
    if (visual != nullptr && home != nullptr) {
        const auto& at = visual->GetTransform();
        // Settled needs both a distance under 3 cm and a turn under 5 degrees: 2 cm and 4 degrees
        // pass, 2 cm and 6 degrees do not. The visual is posed further down, so this measures
        // where the previous frame left it.
        settled = glm::length(at.Position() - home->GetTransform().Position()) < 0.03f &&
                  AngleDegrees(at.Rotation(), home->GetTransform().Rotation()) < 5.0f;
    }
    view->Present(state, settled);
    if (visual == nullptr && pad.Drone && _engine != nullptr && _scene.IsValid()) {
        auto& object = _engine->Instantiate(*pad.Drone, _scene);
        visual = object.GetComponent<Features::Drones::View::DroneVisual>();
        // A template without the visual component is of no use here; its object is destroyed at
        // once, as otherwise every frame would leave another one in the scene.
        if (visual == nullptr) {
            object.Destroy();
            return;
        }
        model.Visual = Engine::ObjectRef(visual);
    }
    if (visual == nullptr) {
        return;
    }
    float dockYaw = 0.0f;
    // A drone at its pad, or one whose state names a different pad, is placed exactly on this
    // pad's home point. Taking over the pad ID as well lets PresentCargo compare the box's holder
    // with this pad.
    if (home != nullptr && (state.PadId != padId || DroneWire::AtPad(state))) {
        const auto at = home->GetTransform().Position();
        state.Position.assign({at.x, at.y, at.z});
        state.PadId = padId;
    }
    if (home != nullptr) {
        dockYaw = YawDegrees(home->GetTransform().Rotation());
    }
    const auto& rules = _session.StoreBalance().Drone;
    visual->Present(state, rules.LiftOffset, rules.PlaceMilliseconds, true, static_cast<float>(seconds),
                    rules.EmptySpeed * 1.25f, dockYaw);
    PresentCargo(state, pad, *visual, model);
}

void DroneWiring::ReceiveDrone(const EphemeralMessage& message) {
    if (const auto& router = _session.Router()) {
        ReceiveDrone(message, router->AuthorityPlayerId(), router->AuthorityEpoch());
    }
}

void DroneWiring::ReceiveDrone(const EphemeralMessage& message, std::string_view authorityPlayerId,
                               std::uint32_t authorityEpoch) {
    const bool first = message.StateTypeId == DroneWire::Pose;
    // The message must come in the name of the current authority player; samples of another type,
    // schema or sender are ignored before they can touch a floor.
    if ((!first && message.StateTypeId != DroneWire::SecondPose) || message.StateSchemaVersion != DroneWire::Schema ||
        message.EntityId != authorityPlayerId) {
        return;
    }
    // Sequences are the authority's own: a restarted or replaced host starts a new floor. A sample the replica
    // refuses leaves the floor where it was.
    auto& floor = first ? _received : _secondReceived;
    // The sequence is tried on a copy, which replaces the stored floor only after the replica has
    // taken the sample. Writing to the floor directly would let a malformed sample use up its
    // number.
    auto next = floor;
    if (!next.TryAccept(authorityPlayerId, authorityEpoch, message.Sequence)) {
        return;
    }
    try {
        DroneReplica(!first)->Pose(message.Payload);
    } catch (const Foundation::ArgumentError&) {
        return;  // a malformed clock sample is dropped
    }
    floor = std::move(next);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
