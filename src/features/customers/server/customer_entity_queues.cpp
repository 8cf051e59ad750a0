// The checkout queues of the customer authority: choosing a station (served counters first), joining and leaving a
// queue, the counter stages of the queue head, a customer who gives up on an unserved counter, waiting without a
// station, and keeping every queued customer's place equal to its position in the queue.

#include <algorithm>
#include <limits>

#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_helpers.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Detail::IsWaitingFeedback;
using Detail::SaturatingAdd;
using Detail::SetTarget;

// A world without facility support counts every station as operational.
bool CustomerEntityAuthorityRuntime::IsCheckoutOperational(std::string_view stationId) {
    auto* facilities = WorldAs<ICustomerFacilityWorld>();
    return facilities == nullptr || facilities->IsCheckoutOperational(stationId);
}

// Answers are remembered in the first _tickServedCount entries while _tickServedKept is set;
// entries beyond that count are leftovers and must not be read. Once remembered, an answer holds
// for later calls even if staffing changes meanwhile. The staffing query is asked only when it is
// set and no operator is active at the station.
bool CustomerEntityAuthorityRuntime::IsStationServed(std::string_view stationId) const {
    for (std::size_t i = 0; i < _tickServedCount; ++i) {
        if (_tickServed[i].first == stationId) {
            return _tickServed[i].second;
        }
    }
    const auto& staffing = _facilities->EmployeeStaffingQuery;
    const bool served = _checkoutStation->HasActiveOperator(stationId) || (staffing && staffing(stationId));
    if (_tickServedKept) {
        // The texts keep their storage from tick to tick.
        if (_tickServedCount == _tickServed.size()) {
            // The list grows only when every entry is in use. With a count of 2 and a size of 3,
            // the third entry is overwritten instead.
            _tickServed.emplace_back();
        }
        auto& kept = _tickServed[_tickServedCount++];
        kept.first.assign(stationId);
        kept.second = served;
    }
    return served;
}

// The callback, when set, replaces the balance value. Clamping to 12 keeps the highest index at
// 11: a setting of 15 gives 12, and -1 gives 0, which means nothing can be placed.
std::int32_t CustomerEntityAuthorityRuntime::EffectiveCheckoutSlots() const {
    // A slot index is at most 11 in every record.
    return std::clamp(CheckoutSlotCount ? CheckoutSlotCount() : _balance->CheckoutSlotCount(), 0, 12);
}

// At least 1, so a setting of zero or below still yields a positive time for the next step.
std::int32_t CustomerEntityAuthorityRuntime::EffectivePlaceMilliseconds() const {
    return std::max(1, CheckoutPlaceMilliseconds ? CheckoutPlaceMilliseconds() : _balance->CheckoutPlaceMilliseconds());
}

CustomerWorldPoint CustomerEntityAuthorityRuntime::CaptureQueueOrigin(const BehaviorState& behavior) const {
    return CurrentPosition(behavior);
}

// A world with several stations gives the final answer, even when it is a refusal. Otherwise only
// the default station has a place: first the world's own queue points are tried, and if that fails
// the place is derived from the checkout point.
bool CustomerEntityAuthorityRuntime::TryQueuePoint(std::string_view stationId, std::int32_t index,
                                                   CustomerWorldPoint& point) {
    point = {};
    if (auto* stations = WorldAs<ICustomerCheckoutStationsWorld>()) {
        return stations->TryGetCheckoutQueuePoint(stationId, index, point);
    }
    if (stationId != CheckoutStationWireContract::DefaultStationId) {
        return false;
    }
    if (auto* queue = WorldAs<ICustomerCheckoutQueueWorld>();
        queue != nullptr && queue->TryGetCheckoutQueuePoint(index, point)) {
        return true;
    }
    if (!_world->TryGetCheckoutPoint(point)) {
        point = {};
        return false;
    }
    // Places line up 900 mm apart along Z, with index 0 on the checkout point itself. A checkout
    // at Z 1000 puts index 2 at 2800. The sum is formed in 64 bits and clamped, so a far-off point
    // cannot wrap around to the other side.
    point.ZMillimeters = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(point.ZMillimeters) + 900LL * index, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    return true;
}

// Compares the place at the end of each usable queue and keeps the best one. Without a position
// the customer's stored one is used, so callers must have refreshed it. An empty exclusion
// excludes nothing, because empty station ids are skipped anyway. When no station qualifies, the
// result is false with an empty id and a zeroed point.
bool CustomerEntityAuthorityRuntime::TrySelectCheckout(const BehaviorState& behavior, Queues& queues,
                                                       std::string_view excluded, std::string& stationId,
                                                       CustomerWorldPoint& queuePoint,
                                                       const std::optional<CustomerWorldPoint>& position) {
    // Kept from call to call (nothing here selects again while the list is read), so its texts keep their storage.
    auto& candidates = _checkoutCandidates;
    if (auto* stations = WorldAs<ICustomerCheckoutStationsWorld>()) {
        stations->CopyOpenCheckoutStationIds(candidates);
    } else {
        candidates.assign(1, std::string(CheckoutStationWireContract::DefaultStationId));
    }
    const CustomerWorldPoint origin = position.value_or(behavior.Position);
    auto* reachability = WorldAs<ICustomerCheckoutReachabilityWorld>();
    stationId.clear();
    queuePoint = {};
    bool bestServed = false;
    std::int64_t bestLoad = 0;
    std::int64_t bestDistance = 0;
    for (const auto& station : candidates) {
        if (station.empty() || station == excluded || !_checkoutStation->Capture(station) ||
            !IsCheckoutOperational(station)) {
            continue;
        }
        // This lookup creates an empty queue for a station that had none. Such entries are
        // harmless to the comparison and are dropped again by ReconcileQueuePlaces.
        auto& queue = queues[station];
        CustomerWorldPoint point;
        // The queue size is the index the customer would get: with two waiting, place 2 is tested.
        // Reachability is judged for that place, not for the counter.
        if (!TryQueuePoint(station, static_cast<std::int32_t>(queue.size()), point) ||
            (reachability != nullptr && !reachability->CanReachCheckout(origin, point))) {
            continue;
        }
        // Load counts unscanned units, but at least 1 per customer. A customer with 3 unscanned
        // units followed by one with everything scanned gives 3 + 1 = 4. Ids without a behavior
        // add nothing.
        std::int64_t load = 0;
        for (const auto& id : queue) {
            if (const auto* waiting = FindBehavior(id)) {
                const auto unscanned = std::count_if(waiting->State.Items.begin(), waiting->State.Items.end(),
                                                     [](const CheckoutItemDto& item) { return !item.Scanned; });
                load += std::max<std::int64_t>(1, unscanned);
            }
        }
        const std::int64_t dx = static_cast<std::int64_t>(point.XMillimeters) - origin.XMillimeters;
        const std::int64_t dz = static_cast<std::int64_t>(point.ZMillimeters) - origin.ZMillimeters;
        // The squared distance orders stations the same way as the real one, so no root is taken.
        const std::int64_t distance = dx * dx + dz * dz;
        // A counter somebody serves comes first: a queue nobody serves would never move.
        const bool served = IsStationServed(station);
        // The order is served, then lower load, then shorter distance, then ordinal id. A served
        // counter with load 5 beats an unserved empty one, whichever comes first in the list. The
        // id settles full ties, so the result does not depend on the order of the candidates.
        const bool better =
            stationId.empty() || (served && !bestServed) ||
            (served == bestServed &&
             (load < bestLoad || (load == bestLoad && distance < bestDistance) ||
              (load == bestLoad && distance == bestDistance &&
               Foundation::Text::Utf16OrdinalCompare(station, stationId) < 0)));
        if (better) {
            stationId = station;
            queuePoint = point;
            bestServed = served;
            bestLoad = load;
            bestDistance = distance;
        }
    }
    return !stationId.empty();
}

// On false the customer is unchanged, and AdvanceWithoutStation relies on that to go on waiting.
// On success the customer joins the end of the queue and the waiting state from the time without a
// station is cleared.
bool CustomerEntityAuthorityRuntime::AssignCheckoutQueue(BehaviorState& behavior, const Dependency& dependency) {
    std::string station;
    CustomerWorldPoint point;
    if (!TrySelectCheckout(behavior, _checkoutQueues, {}, station, point, std::nullopt)) {
        return false;
    }
    auto& state = behavior.State;
    behavior.WaitingForRepair = false;
    behavior.RepairWaitingMilliseconds = 0;
    behavior.WaitingWalkMilliseconds = 0;
    if (IsWaitingFeedback(state.Feedback)) {
        state.Feedback = CustomerFeedbackReason::None;
    }
    auto& queue = _checkoutQueues[station];
    state.CheckoutStationId = station;
    // The index is read before the push, when the size still equals the new customer's position.
    state.QueueIndex = static_cast<std::int32_t>(queue.size());
    queue.push_back(state.EntityId);
    state.CheckoutStage = CustomerCheckoutStage::Queued;
    state.Phase = CustomerActivityPhase::GoingToCheckout;
    SetTarget(state, point);
    behavior.ArrivalWaitMilliseconds = 0;
    behavior.RemainingMilliseconds = TravelMilliseconds(behavior.Position, point, state.WalkSpeedMillimetersPerSecond);
    EnqueueUpdate(state, "checkout", dependency);
    return true;
}

// Since selection prefers served counters, an unserved result means that no other usable counter
// is served, and the customer keeps its place. The customer is changed only after that check, so a
// false return leaves it as it was.
bool CustomerEntityAuthorityRuntime::TryReselectServedCheckout(BehaviorState& behavior) {
    auto& state = behavior.State;
    const CustomerWorldPoint origin = CaptureQueueOrigin(behavior);
    std::string station;
    CustomerWorldPoint point;
    // The current station is read in place (most calls keep it), and named by `station` once it is left.
    if (!TrySelectCheckout(behavior, _checkoutQueues, state.CheckoutStationId, station, point, origin) ||
        !IsStationServed(station)) {
        return false;
    }
    if (auto* queue = QueueOf(state.CheckoutStationId)) {
        std::erase(*queue, state.EntityId);
    }
    // The new queue must be looked up before the swap below, because afterwards `station` names
    // the counter being left.
    auto& queue = _checkoutQueues[station];
    // The units occupy slots of the old counter, so they are taken off and its payment is closed
    // before the customer joins another queue.
    Detail::TakeItemsOffCounter(state);
    state.PaymentOpen = false;
    // The state now holds the new station and `station` the old one, which `current` names for the
    // final step.
    std::swap(state.CheckoutStationId, station);
    const std::string& current = station;
    state.QueueIndex = static_cast<std::int32_t>(queue.size());
    queue.push_back(state.EntityId);
    state.CheckoutStage = CustomerCheckoutStage::Queued;
    state.Phase = CustomerActivityPhase::GoingToCheckout;
    if (IsWaitingFeedback(state.Feedback)) {
        state.Feedback = CustomerFeedbackReason::None;
    }
    SetTarget(state, point);
    behavior.Position = origin;
    behavior.ArrivalWaitMilliseconds = 0;
    behavior.RemainingMilliseconds = TravelMilliseconds(origin, point, state.WalkSpeedMillimetersPerSecond);
    EnqueueUpdate(state, "reselect-checkout", std::nullopt);
    // The customer has already been removed from the old queue, so those behind it can now take
    // the freed places.
    MoveQueueUp(current);
    return true;
}

// Looks up without inserting, unlike the index operator, so asking about an unknown station leaves
// the map alone. Returns null in that case.
std::vector<std::string>* CustomerEntityAuthorityRuntime::QueueOf(std::string_view stationId) {
    const auto found = _checkoutQueues.find(stationId);
    return found == _checkoutQueues.end() ? nullptr : &found->second;
}

// The queue itself decides, not the stored QueueIndex, which can lag behind until MoveQueueUp has
// run.
bool CustomerEntityAuthorityRuntime::IsQueueHead(const BehaviorState& behavior) const {
    const auto found = _checkoutQueues.find(behavior.State.CheckoutStationId);
    return found != _checkoutQueues.end() && !found->second.empty() &&
           found->second.front() == behavior.State.EntityId;
}

// With continuous checkout the second customer may begin while the head is only paying or
// finished. The stored index and the actual position must both be 1; if they differ, a move up is
// still due and preparing waits for it. An interruption of either customer also blocks it.
bool CustomerEntityAuthorityRuntime::CanPrepareNext(const BehaviorState& behavior) const {
    if (!ContinuousCheckout || !ContinuousCheckout() || behavior.State.IsInterrupted ||
        behavior.State.QueueIndex != 1) {
        return false;
    }
    const auto found = _checkoutQueues.find(behavior.State.CheckoutStationId);
    if (found == _checkoutQueues.end() || found->second.size() < 2 || found->second[1] != behavior.State.EntityId) {
        return false;
    }
    const BehaviorState* head = FindBehavior(found->second.front());
    return head != nullptr && !head->State.IsInterrupted &&
           (head->State.CheckoutStage == CustomerCheckoutStage::AwaitingPayment ||
            head->State.CheckoutStage == CustomerCheckoutStage::Completed);
}

// Brings each stored index in line with the position in the queue. When A leaves A, B, C, then B
// goes from 1 to 0 and C from 2 to 1. Customers already in the right place are skipped, so a
// repeated call changes nothing and queues no updates.
void CustomerEntityAuthorityRuntime::MoveQueueUp(const std::string& stationId) {
    auto* queue = QueueOf(stationId);
    if (queue == nullptr) {
        return;
    }
    const bool continuous = ContinuousCheckout && ContinuousCheckout();
    for (std::size_t i = 0; i < queue->size(); ++i) {
        BehaviorState* next = Find((*queue)[i]);
        if (next == nullptr || next->State.QueueIndex == static_cast<std::int32_t>(i)) {
            continue;
        }
        auto& state = next->State;
        // Only a new head that already has a unit on the counter qualifies; without one it walks
        // up like everyone else.
        const bool placingHead = continuous && i == 0 && state.CheckoutStage == CustomerCheckoutStage::Placing &&
                                 std::any_of(state.Items.begin(), state.Items.end(),
                                             [](const CheckoutItemDto& item) { return item.SlotIndex >= 0; });
        state.QueueIndex = static_cast<std::int32_t>(i);
        // The position is taken before the new target is set, so that the travel time is measured
        // from where the customer stands now.
        next->Position = CaptureQueueOrigin(*next);
        CustomerWorldPoint point;
        if (!TryQueuePoint(stationId, static_cast<std::int32_t>(i), point)) {
            // Without a usable point the customer's own position becomes the target, and the new
            // index still takes effect.
            point = next->Position;
        }
        SetTarget(state, point);
        next->ArrivalWaitMilliseconds = 0;
        if (placingHead) {
            // With continuous checkout the placing second customer steps up without walking.
            next->RemainingMilliseconds = 1;
        } else {
            state.Phase = CustomerActivityPhase::GoingToCheckout;
            next->RemainingMilliseconds =
                TravelMilliseconds(next->Position, point, state.WalkSpeedMillimetersPerSecond);
        }
        EnqueueUpdate(state, "queue-advance", std::nullopt);
    }
}

void CustomerEntityAuthorityRuntime::ReconcileQueuePlaces() {
    // A forced exit or a displacement that did not fit one transaction leaves places behind it to move up here.
    for (auto queue = _checkoutQueues.begin(); queue != _checkoutQueues.end();) {
        // Erasing yields the next iterator, which is why the loop header does not advance by
        // itself. Empty queues include those that station selection created just by looking.
        if (queue->second.empty()) {
            queue = _checkoutQueues.erase(queue);
            continue;
        }
        MoveQueueUp(queue->first);
        ++queue;
    }
}

// Tries to join a queue, and failing that looks again after 500 ms. Between attempts the customer
// may stroll, if the world offers points for it.
void CustomerEntityAuthorityRuntime::AdvanceWithoutStation(BehaviorState& behavior) {
    auto& state = behavior.State;
    // Must come first: joining a queue measures distance and travel time from this stored
    // position.
    behavior.Position = CurrentPosition(behavior);
    if (AssignCheckoutQueue(behavior, std::nullopt)) {
        return;
    }
    behavior.RemainingMilliseconds = 500;
    auto* walks = WorldAs<ICustomerWaitingWalkWorld>();
    if (behavior.WaitingWalkMilliseconds != 0 || walks == nullptr) {
        return;
    }
    // The pause is set before a point is requested, so a failed request also waits it out instead
    // of repeating every 500 ms.
    behavior.WaitingWalkMilliseconds = SecondsToMilliseconds(_balance->Data().NoCheckoutWalkPauseSeconds);
    // The seed changes as the waiting time grows, so later strolls can lead elsewhere, while equal
    // values give the same seed again. For example 7 + 4000 + 500 gives 4507. The sum is unsigned,
    // so overflow simply wraps.
    const std::uint64_t seed = state.VisualSeed + static_cast<std::uint64_t>(static_cast<std::int64_t>(
                                                      behavior.WaitingMilliseconds)) +
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(behavior.GraceMilliseconds));
    CustomerWorldPoint point;
    if (!walks->TryGetWaitingWalkPoint(behavior.Position, seed, _balance->Data().NoCheckoutWalkRadiusMeters, point)) {
        return;
    }
    SetTarget(state, point);
    // The walk is added so that the pause counts from arrival: a pause of 3000 and a walk of 2000
    // give 5000.
    behavior.WaitingWalkMilliseconds =
        SaturatingAdd(behavior.WaitingWalkMilliseconds,
                      TravelMilliseconds(behavior.Position, point, state.WalkSpeedMillimetersPerSecond));
    EnqueueUpdate(state, "waiting-walk", std::nullopt);
}

// Takes one step for a customer at the counter and sets the time until the next. Customers without
// a station branch off first, then those whose patience has run out, and then everyone whose turn
// it is not. Awaiting payment has no case of its own and only looks again every 100 ms.
void CustomerEntityAuthorityRuntime::AdvanceCheckout(BehaviorState& behavior) {
    auto& state = behavior.State;
    if (state.CheckoutStationId.empty()) {
        AdvanceWithoutStation(behavior);
        return;
    }
    // Patience: a customer nobody serves goes to a counter somebody serves, once it has waited the grace.
    if (state.CheckoutStage != CustomerCheckoutStage::Completed &&
        behavior.WaitingMilliseconds >= SecondsToMilliseconds(_balance->NoCheckoutGraceSeconds()) &&
        !IsStationServed(state.CheckoutStationId) && TryReselectServedCheckout(behavior)) {
        // The reselection has already set a new target and timer, so the stage logic must not run
        // on top of it.
        return;
    }
    if (!IsQueueHead(behavior) && !CanPrepareNext(behavior)) {
        behavior.RemainingMilliseconds = 100;
        return;
    }
    const std::int32_t place = EffectivePlaceMilliseconds();
    switch (state.CheckoutStage) {
        case CustomerCheckoutStage::Queued: {
            // Someone whose units are all scanned has nothing to place and goes straight to
            // presenting. The test for an empty basket is needed because all_of is true for an
            // empty range.
            const bool allScanned = !state.Items.empty() &&
                                    std::all_of(state.Items.begin(), state.Items.end(),
                                                [](const CheckoutItemDto& item) { return item.Scanned; });
            state.CheckoutStage = allScanned ? CustomerCheckoutStage::Presenting : CustomerCheckoutStage::Placing;
            behavior.RemainingMilliseconds = place;
            EnqueueUpdate(state, "begin-scan", std::nullopt);
            return;
        }
        case CustomerCheckoutStage::Placing: {
            // Read anew on each pass, since the count can shrink while units are lying on the
            // counter.
            const std::int32_t slots = EffectiveCheckoutSlots();
            bool placed = false;
            std::vector<bool> taken(static_cast<std::size_t>(slots), false);
            // This pass must finish before any slot is handed out, or a unit could get a slot that
            // a later unit already holds. With 4 slots and units at 0, 5 and -1, the second comes
            // off, only slot 0 stays taken, and the next loop assigns 1 and 2. Scanned units hold
            // no slot here.
            for (auto& item : state.Items) {
                if (!item.Scanned && item.SlotIndex >= slots) {
                    // The counter lost this slot: the unit comes off it and is placed again below.
                    item.SlotIndex = -1;
                    placed = true;
                } else if (!item.Scanned && item.SlotIndex >= 0) {
                    taken[static_cast<std::size_t>(item.SlotIndex)] = true;
                }
            }
            for (auto& item : state.Items) {
                if (item.Scanned || item.SlotIndex >= 0) {
                    continue;
                }
                const auto free = std::find(taken.begin(), taken.end(), false);
                if (free == taken.end()) {
                    // The counter is full; the remaining units are tried again after the place
                    // interval.
                    break;
                }
                *free = true;
                item.SlotIndex = static_cast<std::int32_t>(free - taken.begin());
                placed = true;
            }
            if (placed) {
                // An update is queued only if a unit moved, so passes over a full counter commit
                // nothing. The stage does not change here.
                EnqueueUpdate(state, "place", std::nullopt);
            }
            behavior.RemainingMilliseconds = place;
            return;
        }
        case CustomerCheckoutStage::Presenting:
            state.CheckoutStage = CustomerCheckoutStage::AwaitingPayment;
            behavior.RemainingMilliseconds = 100;
            EnqueueUpdate(state, "payment-ready", std::nullopt);
            return;
        case CustomerCheckoutStage::Completed: {
            // A second customer can get this far through CanPrepareNext. It must wait until it is
            // the head, because the removal below takes whoever is at the front.
            if (!IsQueueHead(behavior)) {
                behavior.RemainingMilliseconds = 100;
                return;
            }
            // Copied because BeginLeaving works on the state, and the id is still needed
            // afterwards to move the queue.
            const std::string station = state.CheckoutStationId;
            auto& queue = _checkoutQueues[station];
            queue.erase(queue.begin());
            state.QueueIndex = -1;
            BeginLeaving(behavior, CustomerShoppingOutcome::Purchased, std::nullopt);
            // This comes after the removal, since places only shift once the front entry is gone.
            MoveQueueUp(station);
            return;
        }
        default:
            behavior.RemainingMilliseconds = 100;
            return;
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
