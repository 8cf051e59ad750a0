/*
 * Runs one shared cart from both ends: the host plans grabs, loads and parks, and each device
 * sends requests and hears their results. ConfigureAuthority hands PlanPlayerCart to the business
 * tree, which passes in the cart to be changed and gets back a plan for the inventory side. Box
 * places are not stored here but derived by CartSlotAt from the cart's position and yaw. On a
 * device, SendCartCommand remembers the id of its request, and further requests are refused until
 * CartCommandCompleted, a clearing of pending commands or UnbindScene forgets it.
 */
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::BusinessGrowth::Shared::BusinessGrowthWire;
using Features::Inventory::Shared::InventoryWireContract;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

namespace {

Pellowick::Server::Commands::AuthorityCommandPlan Refuse(std::string_view reason) {
    return Pellowick::Server::Commands::AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict,
                                                                    std::string(reason));
}

// The cart is stored in whole centimetres and the scene works in metres, so an x of 250 becomes
// 2.5.
Engine::Vec3 Origin(const HandcartWiring::CartState& cart) {
    return {static_cast<float>(cart.Xcm) / 100.0f, static_cast<float>(cart.Ycm) / 100.0f,
            static_cast<float>(cart.Zcm) / 100.0f};
}

// Rounds to the nearest centimetre where a plain cast would cut towards zero: -0.456 m becomes
// -46, not -45.
std::int32_t Centimetres(float metres) { return static_cast<std::int32_t>(std::nearbyint(double{metres} * 100.0)); }

// Compares squares, so no root is needed. The limit itself counts as within, and a coordinate that
// is not a number makes the answer false.
bool Within(const Engine::Vec3& a, const Engine::Vec3& b, float metres) {
    const double dx = double{a.x} - b.x;
    const double dy = double{a.y} - b.y;
    const double dz = double{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz <= double{metres} * metres;
}

}  // namespace

HandcartWiring::HandcartWiring(StoreDayContext& session) : _session(session) {}

HandcartWiring::~HandcartWiring() = default;

// ---- geometry -----------------------------------------------------------------------------------------------------

HandcartWiring::BoxSlot HandcartWiring::CartSlotAt(const CartState& cart, std::int32_t index) {
    const double yaw = double{static_cast<float>(cart.Yaw)} * std::numbers::pi / 180.0;
    // Integer division picks the layer and the remainder picks the near or far place. Index 3 is
    // in the second layer at the far place: height 0.537 m, depth 1.16 m. The index is not checked
    // here, so callers must keep negative ones out.
    const double height = (index / 2) * 0.26 + 0.277;
    const double depth = (index % 2) * 0.58 + 0.58;
    const auto origin = Origin(cart);
    BoxSlot slot;
    // Yaw 0 points along z and yaw 90 along x, so at 90 degrees the depth is added wholly to x.
    slot.Position = {static_cast<float>(origin.x + depth * std::sin(yaw)), static_cast<float>(origin.y + height),
                     static_cast<float>(origin.z + depth * std::cos(yaw))};
    slot.Access = slot.Position;
    // A quaternion about the vertical axis in x, y, z, w order, which takes half the angle: a yaw
    // of 90 gives about (0, 0.707, 0, 0.707).
    slot.Rotation = {0.0f, static_cast<float>(std::sin(yaw / 2.0)), 0.0f, static_cast<float>(std::cos(yaw / 2.0))};
    return slot;
}

std::int32_t HandcartWiring::WireYaw(float degrees) {
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // Rounding has to come before the modulo: 359.6 becomes 360 and then 0. The other way round it
    // would end as 360, which PlanPlayerCart refuses.
    const double whole = std::nearbyint(double{degrees});
    auto yaw = static_cast<std::int64_t>(std::fmod(whole, 360.0));
    // The remainder keeps the sign of the input, so -90 stays -90 and needs a full turn added to
    // become 270.
    if (yaw < 0) {
        yaw += 360;
    }
    return static_cast<std::int32_t>(yaw);
}

// ---- host ---------------------------------------------------------------------------------------------------------

void HandcartWiring::ConfigureAuthority() {
    auto* tree = _session.Services().BusinessTree;
    if (tree == nullptr) {
        return;
    }
    // The callback holds this object's address, so the wiring must live for as long as the tree
    // may call it.
    tree->SetCartOperation(
        [this](std::string_view actor, const CartRequest& request, CartState& cart) {
            return PlanPlayerCart(actor, request, cart);
        });
}

void HandcartWiring::RestoreBeforeActivation(const StoreCheckpointState&) {
    auto* inventory = _session.InventoryAuthority();
    // Without the business tree feature there are no unlocked slots to put boxes on, so the saved
    // boxes are left alone.
    if (inventory == nullptr || !_session.IsRunning(StoreDayFeature::BusinessGrowth)) {
        return;
    }
    // The inventory asks for each slot by id and PlayerCartSlot answers from the cart's pose, so
    // the tree must already hold the restored cart when this runs.
    inventory->ReconcileCartBoxesBeforeActivation(
        [this](std::string_view slotId, bool requireAvailable) { return PlayerCartSlot(slotId, requireAvailable); });
}

std::int32_t HandcartWiring::HostCapacity() const {
    // Read at each use and not kept, so a change in the effects counts from the next request on.
    return _session.Services().HostEffects().PlayerCartCapacity;
}

// An empty id is nobody, which is how a parked cart reads. A driver who has left or is not yet in
// the ready state also counts as absent, so the cart does not stay locked to them.
bool HandcartWiring::CartDriverPresent(std::string_view actor) const {
    auto* server = _session.AuthorityServer();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    return !actor.empty() && server != nullptr && server->Peers().TryGet(actor, peer) && peer != nullptr &&
           peer->State == AuthorityPeerSyncState::Ready;
}

std::optional<HandcartWiring::BoxSlot> HandcartWiring::PlayerCartSlot(std::string_view slotId,
                                                                     bool requireAvailable) const {
    const auto index = InventoryWireContract::CartIndex(slotId);
    auto* tree = _session.Services().BusinessTree;
    // A negative index means the id is not a cart slot. With a capacity of 4, indexes 0 to 3
    // resolve and 4 gives none.
    if (index < 0 || tree == nullptr || index >= HostCapacity()) {
        return std::nullopt;
    }
    const auto cart = tree->Cart();
    // While someone is pushing the cart, its stored pose is only where it last stood, so the slots
    // are withheld from callers that need to reach them.
    if (requireAvailable && CartDriverPresent(cart.Driver)) {
        return std::nullopt;
    }
    return CartSlotAt(cart, index);
}

// Refusals made here leave the cart as it was passed in. Any action other than a grab or a load is
// handled as a park.
HandcartWiring::Plan HandcartWiring::PlanPlayerCart(std::string_view actor, const CartRequest& request,
                                                    CartState& cart) {
    Engine::Vec3 at{0.0f};
    const auto& positions = _session.Inventory()->Positions();
    if (!positions || !positions->TryGetPlayerPosition(actor, at.x, at.y, at.z)) {
        return Refuse(PositionUnknown);
    }
    auto* inventory = _session.InventoryAuthority();
    if (inventory == nullptr) {
        return Refuse(PositionUnknown);
    }
    if (request.Action == CartAction::PushCart) {
        // Only a ready driver blocks the grab, so a cart left by a player who dropped out can be
        // taken over. A present driver who grabs again is refused too.
        if (CartDriverPresent(cart.Driver) || !Within(at, Origin(cart), GrabMeters)) {
            return Refuse(NotNearFreeCart);
        }
        const auto& services = _session.Services();
        if (!inventory->HasEmptyHands(actor) || services.CarriesFlyers(actor) ||
            services.CarriesCarOrderCarton(actor) || services.KnockedDown(actor)) {
            return Refuse(HandsFull);
        }
        cart.Driver = std::string(actor);
        // The grab moves no boxes; its whole effect is the driver written to the cart above.
        return Plan::AcceptNoChange();
    }
    // The test for an empty driver keeps an empty actor id from matching a parked cart.
    if (cart.Driver.empty() || cart.Driver != actor) {
        return Refuse(DriveFirst);
    }
    if (request.Action == CartAction::LoadCartBox) {
        // The resolver gets its own copy, so it does not depend on the caller's cart once this
        // call has returned. A grab leaves the position alone, so this is still the pose of the
        // last park.
        const CartState pose = cart;
        return inventory->PlanLoadCartBox(actor, request.RequestId, request.Id, HostCapacity(),
                                          [pose](std::int32_t index) -> std::optional<BoxSlot> {
                                              return CartSlotAt(pose, index);
                                          });
    }
    // The yaw arrives in the request and is checked again on the host, although WireYaw keeps a
    // sender within these bounds.
    if (request.CartYaw < 0 || request.CartYaw > 359) {
        return Refuse(DriveFirst);
    }
    const auto& navigation = _session.Shopping().Navigation();
    Engine::Vec3 sampled{0.0f};
    // The cart is parked at the floor point found near the driver, not where it stood before.
    if (!navigation || !navigation->SamplePosition(at, ParkSampleMeters, sampled)) {
        return Refuse(NoParkingSpace);
    }
    // The ground ahead must be open: the point 1.55 m along the yaw is on the mesh and reached in a straight run.
    const double yaw = double{static_cast<float>(request.CartYaw)} * std::numbers::pi / 180.0;
    // The point ahead keeps the height of the parking spot, so the tight test below also demands
    // nearly level ground: a floor 10 cm higher at that point is refused.
    const Engine::Vec3 ahead{static_cast<float>(sampled.x + ParkClearanceMeters * std::sin(yaw)), sampled.y,
                             static_cast<float>(sampled.z + ParkClearanceMeters * std::cos(yaw))};
    Engine::Vec3 aheadSampled{0.0f};
    std::vector<Engine::Vec3> corners;
    // A straight run has just its start and end as corners, so a third one means that the path
    // bends round something in front of the cart.
    if (!navigation->SamplePosition(ahead, 0.05f, aheadSampled) || !Within(aheadSampled, ahead, 0.05f) ||
        !navigation->CalculatePath(sampled, ahead, corners) || corners.size() > 2) {
        return Refuse(NoParkingSpace);
    }
    // The cart is changed only once the checks above have passed. Clearing the driver frees it for
    // the next grab.
    cart.Driver.clear();
    cart.Xcm = Centimetres(sampled.x);
    cart.Ycm = Centimetres(sampled.y);
    cart.Zcm = Centimetres(sampled.z);
    cart.Yaw = request.CartYaw;
    // Copied after the new position and yaw are written, so the boxes land at the new spot. Copied
    // any earlier, it would put them back at the old one.
    const CartState pose = cart;
    return inventory->PlanMoveRack(actor, InventoryWireContract::PlayerCartId,
                                   [pose](std::string_view slotId) -> std::optional<BoxSlot> {
                                       const auto index = InventoryWireContract::CartIndex(slotId);
                                       // An id that is not a cart slot gets no place here.
                                       if (index < 0) {
                                           return std::nullopt;
                                       }
                                       return CartSlotAt(pose, index);
                                   });
}

// ---- every device -------------------------------------------------------------------------------------------------

void HandcartWiring::BindScene(StoreDaySceneContext& scene) {
    // Dropping the old binding first lets a scene be bound again without a leftover subscription,
    // interface reference or pending request.
    UnbindScene();
    if (_session.Services().BusinessTreeClient == nullptr) {
        return;
    }
    // Held as an object reference and looked up at each use, since the interface may be gone by
    // the time a result arrives.
    _uiRoot = Engine::ObjectRef<Engine::Component>(scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>());
    FollowResults();
}

void HandcartWiring::FollowResults() {
    auto* tree = _session.Services().BusinessTreeClient;
    // Called from both BindScene and SendCartCommand; the flag keeps a second call from
    // subscribing again.
    if (_following || tree == nullptr) {
        return;
    }
    _results = tree->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) { CartCommandCompleted(done); });
    // Once the client drops its pending commands no result can be counted on, and a remembered id
    // would block every later cart request.
    _cleared = tree->PendingCommandsCleared().Subscribe([this] { _pendingRequest.clear(); });
    _following = true;
}

// With the pending id forgotten, a late result for that request is ignored by
// CartCommandCompleted.
void HandcartWiring::UnbindScene() {
    _results = {};
    _cleared = {};
    _following = false;
    _uiRoot = {};
    _pendingRequest.clear();
}

bool HandcartWiring::LocalPushingCart() const {
    const auto* tree = _session.Services().BusinessTreeReplica;
    auto* client = _session.Client();
    // The local id must not be empty, or a device without one would match the empty driver of a
    // parked cart and seem to be pushing it.
    return tree != nullptr && tree->IsReady() && client != nullptr && client->IsReady() &&
           !_session.LocalPlayerId().empty() && tree->Cart().Driver == _session.LocalPlayerId();
}

bool HandcartWiring::SendCartCommand(CartAction action, std::string_view target, float yawDegrees) {
    const auto& services = _session.Services();
    auto* tree = services.BusinessTreeClient;
    const auto* replica = services.BusinessTreeReplica;
    // One request at a time: a second is turned down here, not queued, until the first is settled.
    if (!_pendingRequest.empty() || target.empty() || tree == nullptr || replica == nullptr || !replica->IsReady()) {
        return false;
    }
    // A device that has not bound a scene still learns its requests' results.
    FollowResults();
    CartRequest request;
    request.RequestId = Crypto::NewRandomHexId128();
    request.Action = action;
    request.Id = std::string(target);
    request.CartYaw = WireYaw(yawDegrees);
    // The request carries the cart generation this device last saw, which is why a ready replica
    // is required above.
    request.ExpectedRevision = replica->Cart().Generation;
    if (!tree->Submit(request)) {
        return false;
    }
    // Remembered only after a successful submit, so a request that was never sent does not block
    // the next one.
    _pendingRequest = request.RequestId;
    return true;
}

void HandcartWiring::CartCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
    // Results of other commands can arrive through the same event, so the type is checked before
    // the payload is read.
    if (_pendingRequest.empty() || done.Command.CommandTypeId != BusinessGrowthWire::Command) {
        return;
    }
    std::optional<CartRequest> request;
    // The type alone does not prove that this is the cart request, so the id must match too.
    // Otherwise another business request would end the wait early.
    if (!Networking::Protocol::Mapping::RecordJson::TryRead(done.Command.Payload, request) || !request ||
        request->RequestId != _pendingRequest) {
        return;
    }
    // Cleared before the status is looked at, so success and refusal alike free the way for the
    // next request.
    _pendingRequest.clear();
    if (done.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    // Without a bound interface the refusal goes unshown, but the request is settled all the same.
    // The cast relies on BindScene storing nothing but an InGameUiRoot here.
    if (auto* root = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get())) {
        root->Notify(done.Result.Reason, Ui::UiTipKind::Warning);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
