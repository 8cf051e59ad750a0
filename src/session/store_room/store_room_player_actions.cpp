/*
 * Sends the counter requests of one local player and reads their outcome back from the replicas.
 * Interact acquires a lease; once the checkout replica names the player as the station's owner,
 * later calls go on to Serve, which picks one step from the head customer's stage. A returned
 * action therefore means that a request went out, not that the replica shows its result yet. Tick
 * has to run alongside: it supplies the clock that stamps the lease, keeps the lease renewed and
 * publishes the pose. Renewals, scans, payments and the release quote the lease id made by
 * Interact.
 */
#include "session/store_room/store_room_player_actions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
using Features::StoreDay::Shared::StoreDayPhase;

std::string NewId() { return Crypto::NewRandomHexId128(); }

}  // namespace

const char* ToString(StoreRoomPlayerAction action) noexcept {
    switch (action) {
        case StoreRoomPlayerAction::None:
            return "none";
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
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new action is not named above.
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
    // The remainder wraps the yaw into -180 to 180 degrees, so 270 goes out as -90.0 and several
    // full turns do not grow the number.
    std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yw\":%.1f}",
                  static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z),
                  static_cast<double>(std::remainder(yawDegrees, 360.0f)));
    pose.Payload = payload;
    router.TrySetLatestClientEphemeral(pose);
}

Features::Customers::Shared::CheckoutPaymentDto ExactPayment(CheckoutPaymentMethod method, std::int32_t billCents) {
    using Features::Customers::Shared::CheckoutPaymentRules;
    // A method that is neither card nor cash leaves the amounts below at the record's defaults;
    // only the method and the bill are filled in.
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
    : _device(device), _places(places), _station(CheckoutStationWireContract::DefaultStationId) {}

std::string StoreRoomPlayerActions::LocalPlayerId() const {
    const auto& composition = _device.Composition();
    // Empty while there is no composition or router, which callers treat as having no player yet.
    return composition && composition->Router() ? composition->Router()->LocalPlayerId() : std::string();
}

void StoreRoomPlayerActions::Tick(double now, Engine::Vec3 position, float yawDegrees) {
    // Kept for Interact, which takes no time of its own.
    _now = now;
    // The lease id stays set after a release, so ownership in the replica is what ends the
    // renewals. A lease sent at 10.0 is renewed by the first Tick later than 15.0.
    if (!_leaseId.empty() && InCashierMode() && now - _leaseSentAt > LeaseRenewSeconds) {
        const auto phase = _device.Store()->Replica()->Capture().Phase;
        const bool open = phase != StoreDayPhase::Preparation && phase != StoreDayPhase::Completed;
        _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId,
                                                    open ? CheckoutLeaseAction::Renew : CheckoutLeaseAction::Release,
                                                    _station);
        // Restamped whether or not the request was sent, so the next attempt waits the full
        // interval instead of repeating each frame.
        _leaseSentAt = now;
    }
    const auto& composition = _device.Composition();
    if (!_sendsPose || now < _nextPoseAt || !composition || !composition->Router() || LocalPlayerId().empty()) {
        return;
    }
    // Counted from now rather than from the missed deadline: due at 1.2 but ticked at 1.5, one
    // pose goes out and the next is due at 1.7, with no burst to catch up.
    _nextPoseAt = now + PoseSeconds;
    PublishPlayerPose(*composition->Router(), ++_poseSequence, position, yawDegrees);
}

bool StoreRoomPlayerActions::InCashierMode() const {
    const std::string self = LocalPlayerId();
    // The empty id is ruled out first, otherwise a station without an owner would match a player
    // who has no id yet.
    return !self.empty() && _device.Store()->CheckoutReplica()
                                    ->Capture(_station)
                                    .OwnerPlayerId == self;
}

std::string StoreRoomPlayerActions::HeldContentId() const {
    return _device.Inventory()->Replica()->GetCarry(LocalPlayerId()).HeldContentId;
}

StoreRoomPlayerAction StoreRoomPlayerActions::Interact() {
    if (InCashierMode()) {
        return Serve();
    }
    const auto phase = _device.Store()->Replica()->Capture().Phase;
    if (phase == StoreDayPhase::Preparation || phase == StoreDayPhase::Completed) {
        return StoreRoomPlayerAction::None;
    }
    // Stored before the request goes out, because every later request for this turn at the counter
    // must quote the same id. The first argument below is a separate id for the request alone.
    _leaseId = NewId();
    _leaseSentAt = _now;
    return _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId, CheckoutLeaseAction::Acquire,
                                                       _station)
               ? StoreRoomPlayerAction::CashierStarted
               : StoreRoomPlayerAction::None;
}

StoreRoomPlayerAction StoreRoomPlayerActions::Drop() {
    if (!InCashierMode()) {
        return StoreRoomPlayerAction::None;
    }
    return _device.Store()->Client()->TryCheckoutLease(NewId(), _leaseId, CheckoutLeaseAction::Release,
                                                       _station)
               ? StoreRoomPlayerAction::CashierEnded
               : StoreRoomPlayerAction::None;
}

// One step for the customer at the head of the queue: scan what lies on the counter, open the payment, then take
// the customer's own method, settled exactly.
StoreRoomPlayerAction StoreRoomPlayerActions::Serve() {
    const std::string& station = _station;
    auto* client = _device.Store()->Client();
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
    _device.Store()->CustomerReplica()->CopyStationCustomers(station, &waiting);
    const auto head = std::find_if(waiting.begin(), waiting.end(), [&](const auto& state) {
        // The stage tests compare enumerators by order, so reordering CustomerCheckoutStage
        // changes who counts as being served. The price test also keeps a bill of zero from
        // reaching the payment.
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
                // The call stands left of the "or" so that it runs for each item; with the
                // operands swapped, the first success would skip the remaining scans.
                sent = client->TryScanCheckoutItem(NewId(), head->EntityId, lease, item.ItemId) || sent;
            }
        }
        // With everything scanned but the stage still Placing, nothing is sent and the player
        // presses again once the replica has moved on.
        return sent ? StoreRoomPlayerAction::Scanned : StoreRoomPlayerAction::None;
    }
    if (head->CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
        return StoreRoomPlayerAction::None;
    }
    // Card and cash take two presses: one opens the payment, and a later one pays once the replica
    // shows it open. WeChat skips the opening and is settled at once.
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
