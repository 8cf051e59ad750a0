#include "session/store_room/store_room_player_actions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Shared::CheckoutLeaseAction;
using Features::Customers::Shared::CheckoutPaymentMethod;
using Features::Customers::Shared::CheckoutStationWireContract;
using Features::Customers::Shared::CustomerCheckoutStage;
using Features::Inventory::Shared::NetworkCarryableKind;
using Features::StoreDay::Shared::StoreDayPhase;

constexpr const char* PricingGun = "tool.pricing_gun";
constexpr float DropAhead = 1.0f;
constexpr float DropHeight = 0.2f;

float FlatDistanceSquared(Engine::Vec3 a, Engine::Vec3 b) {
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

Engine::Vec3 PointOf(const std::optional<Features::Inventory::Shared::PhysicsStateDto>& physics) {
    if (!physics || !physics->Position) {
        return Engine::Vec3(std::numeric_limits<float>::max());
    }
    return {physics->Position->X, physics->Position->Y, physics->Position->Z};
}

std::string NewId() { return Crypto::NewRandomHexId128(); }

}  // namespace

const char* ToString(StoreRoomPlayerAction action) noexcept {
    switch (action) {
        case StoreRoomPlayerAction::None:
            return "none";
        case StoreRoomPlayerAction::PickedUp:
            return "picked up";
        case StoreRoomPlayerAction::Stocked:
            return "stocked";
        case StoreRoomPlayerAction::Priced:
            return "priced";
        case StoreRoomPlayerAction::Dropped:
            return "dropped";
        case StoreRoomPlayerAction::Stored:
            return "stored";
        case StoreRoomPlayerAction::Opened:
            return "opened";
        case StoreRoomPlayerAction::Closed:
            return "closed";
        case StoreRoomPlayerAction::CashierStarted:
            return "cashier mode";
        case StoreRoomPlayerAction::CashierEnded:
            return "cashier mode left";
        case StoreRoomPlayerAction::Scanned:
            return "scanned";
        case StoreRoomPlayerAction::PaymentOpened:
            return "payment opened";
        case StoreRoomPlayerAction::Paid:
            return "paid";
    }
    return "none";
}

void PublishPlayerPose(Networking::Multiplayer::MultiplayerSessionRouter& router, std::uint64_t sequence,
                       Engine::Vec3 position, float yawDegrees) {
    Networking::Protocol::EphemeralMessage pose;
    pose.EntityId = router.LocalPlayerId();
    pose.Sequence = sequence;
    pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
    pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
    char payload[128];
    std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yw\":%.1f}",
                  static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z),
                  static_cast<double>(std::remainder(yawDegrees, 360.0f)));
    pose.Payload = payload;
    router.TrySetLatestClientEphemeral(pose);
}

Features::Customers::Shared::CheckoutPaymentDto ExactPayment(CheckoutPaymentMethod method, std::int32_t billCents) {
    using Features::Customers::Shared::CheckoutPaymentRules;
    Features::Customers::Shared::CheckoutPaymentDto payment;
    payment.Method = method;
    payment.BillCents = billCents;
    if (method == CheckoutPaymentMethod::Card) {
        payment.EnteredCents = billCents;
    } else if (method == CheckoutPaymentMethod::Cash) {
        payment.GivenCents = CheckoutPaymentRules::CashGivenCents(billCents);
        payment.ChangeCents = CheckoutPaymentRules::MinimumCashChangeCents(billCents);
    }
    return payment;
}

StoreRoomPlayerActions::StoreRoomPlayerActions(StoreRoomDevice& device, StoreRoomPlayerPlaces places)
    : _device(device), _places(places) {}

std::string StoreRoomPlayerActions::LocalPlayerId() const {
    const auto& composition = _device.Composition();
    return composition && composition->Router() ? composition->Router()->LocalPlayerId() : std::string();
}

bool StoreRoomPlayerActions::Near(Engine::Vec3 point) const {
    return FlatDistanceSquared(_position, point) <= Reach * Reach;
}

void StoreRoomPlayerActions::Tick(double now, Engine::Vec3 position, float yawDegrees) {
    _position = position;
    _yaw = yawDegrees;
    _now = now;
    SettleStocking();
    if (!_leaseId.empty() && InCashierMode() && now - _leaseSentAt > LeaseRenewSeconds) {
        const auto phase = _device.Store()->Replica()->Capture().Phase;
        const bool open = phase != StoreDayPhase::Preparation && phase != StoreDayPhase::Completed;
        _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId,
                                                    open ? CheckoutLeaseAction::Renew : CheckoutLeaseAction::Release,
                                                    CheckoutStationWireContract::DefaultStationId);
        _leaseSentAt = now;
    }
    const auto& composition = _device.Composition();
    if (!_sendsPose || now < _nextPoseAt || !composition || !composition->Router() || LocalPlayerId().empty()) {
        return;
    }
    _nextPoseAt = now + PoseSeconds;
    PublishPlayerPose(*composition->Router(), ++_poseSequence, position, yawDegrees);
}

bool StoreRoomPlayerActions::InCashierMode() const {
    const std::string self = LocalPlayerId();
    return !self.empty() && _device.Store()->CheckoutReplica()
                                    ->Capture(CheckoutStationWireContract::DefaultStationId)
                                    .OwnerPlayerId == self;
}

std::string StoreRoomPlayerActions::HeldContentId() const {
    return _device.Inventory()->Replica()->GetCarry(LocalPlayerId()).HeldContentId;
}

// The stocking prediction ends once its clicks came back (the scene binding also ticks it when bound).
void StoreRoomPlayerActions::SettleStocking() {
    if (auto* client = _device.Inventory()->Client()) {
        client->TickStocking();
    }
}

StoreRoomPlayerAction StoreRoomPlayerActions::Interact() {
    SettleStocking();
    if (InCashierMode()) {
        return Serve();
    }
    const auto carry = _device.Inventory()->Replica()->GetCarry(LocalPlayerId());
    if (!carry.HeldEntityId.empty()) {
        return carry.HeldKind == NetworkCarryableKind::ProductBox ? Stock(carry.HeldEntityId)
                                                                  : StoreRoomPlayerAction::None;
    }
    if (Near(_places.Cashier)) {
        const auto phase = _device.Store()->Replica()->Capture().Phase;
        if (phase == StoreDayPhase::Preparation || phase == StoreDayPhase::Completed) {
            return StoreRoomPlayerAction::None;
        }
        _leaseId = NewId();
        _leaseSentAt = _now;
        return _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId, CheckoutLeaseAction::Acquire,
                                                           CheckoutStationWireContract::DefaultStationId)
                   ? StoreRoomPlayerAction::CashierStarted
                   : StoreRoomPlayerAction::None;
    }
    return PickUp();
}

StoreRoomPlayerAction StoreRoomPlayerActions::PickUp() {
    // The nearest free box in reach (not stacked in storage), else a tool.
    const auto world = _device.Inventory()->Replica()->Capture();
    std::string nearest;
    float best = Reach * Reach;
    for (const auto& box : world.Boxes) {
        if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || !box.HeldByDroneId.empty() ||
            box.IsInBoxStorage()) {
            continue;
        }
        const float distance = FlatDistanceSquared(_position, PointOf(box.Physics));
        if (distance <= best) {
            best = distance;
            nearest = box.BoxEntityId;
        }
    }
    for (const auto& tool : world.WorldCarryables) {
        if (!tool.HeldByPlayerId.empty()) {
            continue;
        }
        const float distance = FlatDistanceSquared(_position, PointOf(tool.Physics));
        // The stored pricing gun before the broom: both hang in the tool storage.
        if (distance <= best && (nearest.empty() || tool.ContentId == PricingGun)) {
            best = distance;
            nearest = tool.EntityId;
        }
    }
    if (nearest.empty()) {
        return StoreRoomPlayerAction::None;
    }
    return _device.Inventory()->Client()->TryPickup(NewId(), nearest) ? StoreRoomPlayerAction::PickedUp
                                                                      : StoreRoomPlayerAction::None;
}

StoreRoomPlayerAction StoreRoomPlayerActions::Stock(const std::string& boxId) {
    // The nearest shelf in reach; its first lane the box's product fits (labelled for it, else an empty labelled
    // lane the client accepts).
    const auto world = _device.Inventory()->Replica()->Capture();
    Features::Inventory::Shared::ProductBoxStateDto box;
    if (!_device.Inventory()->Replica()->TryGetBox(boxId, box)) {
        return StoreRoomPlayerAction::None;
    }
    std::vector<const Features::Inventory::Shared::ShelfFixtureStateDto*> shelves;
    for (const auto& shelf : world.Shelves) {
        if (Near({shelf.Position.X, shelf.Position.Y, shelf.Position.Z})) {
            shelves.push_back(&shelf);
        }
    }
    std::sort(shelves.begin(), shelves.end(), [&](const auto* a, const auto* b) {
        return FlatDistanceSquared(_position, {a->Position.X, 0.0f, a->Position.Z}) <
               FlatDistanceSquared(_position, {b->Position.X, 0.0f, b->Position.Z});
    });
    auto* client = _device.Inventory()->Client();
    for (const auto* shelf : shelves) {
        for (const bool labelled : {true, false}) {
            for (const auto& lane : shelf->Lanes) {
                if ((lane.ProductId == box.ProductId) != labelled) {
                    continue;
                }
                if (client->TryRestock(NewId(), boxId, shelf->ShelfEntityId, lane.LaneId)) {
                    return StoreRoomPlayerAction::Stocked;
                }
            }
        }
    }
    return StoreRoomPlayerAction::None;
}

StoreRoomPlayerAction StoreRoomPlayerActions::UseTool() {
    if (HeldContentId() != PricingGun) {
        return StoreRoomPlayerAction::None;
    }
    const auto world = _device.Inventory()->Replica()->Capture();
    const Features::Inventory::Shared::ShelfFixtureStateDto* nearest = nullptr;
    float best = Reach * Reach;
    for (const auto& shelf : world.Shelves) {
        const float distance = FlatDistanceSquared(_position, {shelf.Position.X, 0.0f, shelf.Position.Z});
        if (distance <= best) {
            best = distance;
            nearest = &shelf;
        }
    }
    if (nearest == nullptr) {
        return StoreRoomPlayerAction::None;
    }
    bool sent = false;
    for (const auto& lane : nearest->Lanes) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (lane.ProductId.empty() || !_device.Store()->Products()->TryGet(lane.ProductId, product) || !product) {
            continue;
        }
        sent = _device.Economy()->Client()->TrySetProductPrice(NewId(), lane.ProductId, product->MarketPriceCents()) ||
               sent;
    }
    return sent ? StoreRoomPlayerAction::Priced : StoreRoomPlayerAction::None;
}

StoreRoomPlayerAction StoreRoomPlayerActions::Drop() {
    SettleStocking();
    if (InCashierMode()) {
        return _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId, CheckoutLeaseAction::Release,
                                                           CheckoutStationWireContract::DefaultStationId)
                   ? StoreRoomPlayerAction::CashierEnded
                   : StoreRoomPlayerAction::None;
    }
    const auto carry = _device.Inventory()->Replica()->GetCarry(LocalPlayerId());
    if (carry.HeldEntityId.empty()) {
        return StoreRoomPlayerAction::None;
    }
    const bool store = carry.HeldKind == NetworkCarryableKind::Tool && Near(_places.ToolStorage);
    const float radians = _yaw * 3.14159265f / 180.0f;
    const Engine::Vec3 at =
        store ? _places.ToolStorage
              : Engine::Vec3(_position.x + DropAhead * std::sin(radians), DropHeight,
                             _position.z + DropAhead * std::cos(radians));
    const bool sent =
        _device.Inventory()->Client()->TryDrop(NewId(), carry.HeldEntityId, {at.x, at.y, at.z}, {}, store);
    if (!sent) {
        return StoreRoomPlayerAction::None;
    }
    return store ? StoreRoomPlayerAction::Stored : StoreRoomPlayerAction::Dropped;
}

StoreRoomPlayerAction StoreRoomPlayerActions::Door() {
    if (!Near(_places.DoorPanel)) {
        return StoreRoomPlayerAction::None;
    }
    auto* client = _device.Store()->Client();
    const auto phase = _device.Store()->Replica()->Capture().Phase;
    if (phase == StoreDayPhase::Preparation) {
        return client->TryOpenStoreDay(NewId()) ? StoreRoomPlayerAction::Opened : StoreRoomPlayerAction::None;
    }
    if (phase == StoreDayPhase::Open) {
        return client->TryCloseStoreDay(NewId()) ? StoreRoomPlayerAction::Closed : StoreRoomPlayerAction::None;
    }
    return StoreRoomPlayerAction::None;
}

// One step for the customer at the head of the queue: scan what lies on the counter, open the payment, then take
// the customer's own method, settled exactly.
StoreRoomPlayerAction StoreRoomPlayerActions::Serve() {
    const std::string station(CheckoutStationWireContract::DefaultStationId);
    auto* client = _device.Store()->Client();
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
    _device.Store()->CustomerReplica()->CopyStationCustomers(station, &waiting);
    const auto head = std::find_if(waiting.begin(), waiting.end(), [&](const auto& state) {
        return state.CheckoutStationId == station && state.QueueIndex == 0 && state.TotalPriceCents > 0 &&
               state.CheckoutStage > CustomerCheckoutStage::Queued &&
               state.CheckoutStage < CustomerCheckoutStage::Completed;
    });
    if (head == waiting.end()) {
        return StoreRoomPlayerAction::None;
    }
    const std::string& lease = _leaseId;
    if (head->CheckoutStage == CustomerCheckoutStage::Placing) {
        bool sent = false;
        for (const auto& item : head->Items) {
            if (!item.Scanned && item.SlotIndex >= 0) {
                sent = client->TryScanCheckoutItem(NewId(), head->EntityId, lease, item.ItemId) || sent;
            }
        }
        return sent ? StoreRoomPlayerAction::Scanned : StoreRoomPlayerAction::None;
    }
    if (head->CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
        return StoreRoomPlayerAction::None;
    }
    if (head->PaymentMethod != CheckoutPaymentMethod::WeChat && !head->PaymentOpen) {
        return client->TryPaymentInteraction(NewId(), head->EntityId, lease, true)
                   ? StoreRoomPlayerAction::PaymentOpened
                   : StoreRoomPlayerAction::None;
    }
    return client->TryCheckoutCustomer(NewId(), head->EntityId, lease,
                                       ExactPayment(head->PaymentMethod, head->TotalPriceCents))
               ? StoreRoomPlayerAction::Paid
               : StoreRoomPlayerAction::None;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
