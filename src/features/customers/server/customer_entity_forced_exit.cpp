// Forced exits of the customer authority and its side of the checkout facilities: ending a visit early and unpaid
// with the queue behind moving up, re-queueing the customers of a counter that moved, was sold or broke, sending
// home customers who waited too long for a repair or who are still inside after the business day, and the
// employee cashier's view of a queue. Each transaction moves as many customers as fit the processor's limits.

#include <algorithm>
#include <limits>

#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_helpers.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Detail::SetTarget;

namespace {

// The UTF-8 bytes an event adds to a commit's event list: its payload as an escaped JSON string and the record
// around it.
std::int64_t EventBytes(const Protocol::DomainEventRecord& event) {
    // Estimates one event's share of a commit so that plans can be cut to fit before they are
    // built. A payload of {"a":1} has 7 characters, two of them quotes, so it counts 9 bytes, plus
    // the fixed 48 for 57. An event without a payload counts 48.
    std::int64_t bytes = 48;
    for (const char c : event.Payload.value_or(std::string())) {
        // The cast matters for non-ASCII text: where char is signed, bytes from 0x80 up would be
        // negative, pass the test for control characters and count 6 instead of 1.
        const auto u = static_cast<unsigned char>(c);
        bytes += c == '"' || c == '\\' ? 2 : u < 0x20 ? 6 : 1;
    }
    return bytes;
}

std::int64_t EventBytes(const std::vector<Protocol::DomainEventRecord>& events) {
    std::int64_t bytes = 0;
    for (const auto& event : events) {
        bytes += EventBytes(event);
    }
    return bytes;
}

}  // namespace

// Adapter that shows the checkout facilities only the customer operations they need. Being nested,
// it can reach the authority's private state; it holds none of its own, so each answer reflects
// the authority at the time of the call.
class CustomerEntityAuthorityRuntime::CheckoutSide final : public ICheckoutCustomerSide {
public:
    explicit CheckoutSide(CustomerEntityAuthorityRuntime& owner) : _owner(owner) {}

    std::uint32_t StateRevision() const override { return _owner._stateRevision; }
    // The reserved revision is raised to a transaction's last number before its commits are
    // applied, so a difference between the two means that some reserved commits are still
    // outstanding.
    bool HasPendingCustomerCommits() const override { return _owner._stateRevision != _owner._reservedRevision; }
    std::size_t QueueLength(std::string_view stationId) const override {
        const auto found = _owner._checkoutQueues.find(stationId);
        return found == _owner._checkoutQueues.end() ? 0 : found->second.size();
    }
    std::optional<CheckoutQueueHead> QueueHead(std::string_view stationId) const override {
        return _owner.QueueHead(stationId);
    }
    Plan PlanScanItem(std::string_view customerId, std::int32_t itemId, std::string_view employeeId) override {
        BehaviorState* behavior = _owner.Find(customerId);
        // Only the customer at the front may scan, and only in the Placing stage. An unknown id
        // gets the same Conflict answer as a customer whose turn has not come, so the caller needs
        // no separate lookup.
        if (behavior == nullptr || !_owner.IsQueueHead(*behavior) ||
            behavior->State.CheckoutStage != CustomerCheckoutStage::Placing) {
            return Plan::Reject(AuthorityCommandRejection::Conflict, "当前顾客还不能扫码。");
        }
        return _owner.PlanScanItem(*behavior, itemId, {}, employeeId);
    }
    Plan PlanOpenPayment(std::string_view customerId) override { return _owner.PlanOpenPayment(customerId); }
    Plan PlanCompleteCheckout(std::string_view customerId, const CheckoutCustomerRequestDto& request,
                              std::string_view employeeId) override {
        BehaviorState* behavior = _owner.Find(customerId);
        if (behavior == nullptr || !_owner.IsQueueHead(*behavior) ||
            behavior->State.CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
            return Plan::Reject(AuthorityCommandRejection::Conflict, "The customer is not ready for checkout.");
        }
        return _owner.CompleteCheckout(*behavior, request, employeeId, true);
    }
    // Fills the caller's vector in place and returns how many entries are valid. The vector grows
    // but never shrinks: with 3 old entries and 2 occupied queues the result is 2 and ids[2] still
    // holds an old name, so callers must stop at the count.
    std::size_t QueuedStationIds(std::vector<std::string>& ids) const override {
        std::size_t count = 0;
        for (const auto& [station, queue] : _owner._checkoutQueues) {  // ordinal order
            if (!queue.empty()) {
                if (count == ids.size()) {
                    ids.emplace_back();
                }
                ids[count++] = station;
            }
        }
        return count;
    }
    bool IsDisplacementPending(std::string_view stationId) const override {
        // A displacement with nobody left in the queue counts as finished even if its entry still
        // exists, because there is no one to move.
        return _owner._pendingDisplacements.contains(stationId) && QueueLength(stationId) != 0;
    }
    Plan PlanRequeueDisplaced(std::string_view stationId, const Plan& stationPlan) override {
        return _owner.PlanRequeueDisplaced(stationId, stationPlan);
    }
    bool TryPlanThiefDeparture() override { return _owner.TryPlanThiefDeparture(); }
    std::optional<CheckoutAbandonmentPlan> PlanNextRepairAbandonment() override {
        return _owner.PlanNextRepairAbandonment();
    }
    std::optional<CheckoutAbandonmentPlan> PlanNextClosingDeparture() override {
        return _owner.PlanNextClosingDeparture();
    }

private:
    CustomerEntityAuthorityRuntime& _owner;
};

std::shared_ptr<ICheckoutCustomerSide> CustomerEntityAuthorityRuntime::CreateCheckoutSide() {
    // The returned object refers to this authority without owning it, so the authority must
    // outlive every holder of the pointer.
    return std::make_shared<CheckoutSide>(*this);
}

// Gives a snapshot of the front customer. The result is empty for an unknown station, for an empty
// queue, and for a front id that has no behavior state.
std::optional<CheckoutQueueHead> CustomerEntityAuthorityRuntime::QueueHead(std::string_view stationId) const {
    const auto found = _checkoutQueues.find(stationId);
    if (found == _checkoutQueues.end() || found->second.empty()) {
        return std::nullopt;
    }
    const BehaviorState* head = FindBehavior(found->second.front());
    if (head == nullptr) {
        return std::nullopt;
    }
    const auto& state = head->State;
    return CheckoutQueueHead{state.EntityId,    state.Phase == CustomerActivityPhase::WaitingForCheckout,
                             state.IsInterrupted, state.CheckoutStage,
                             state.Items,       state.TotalPriceCents,
                             state.PaymentMethod, state.PaymentOpen};
}

bool CustomerEntityAuthorityRuntime::FitsTransaction(std::size_t events, std::int64_t bytes) const {
    // Without a command processor the limit is 64 events. The floor of 1 keeps a zero limit from
    // blocking every plan and a negative one from becoming a huge number in the cast to size_t.
    const std::int32_t maximumEvents = _commands != nullptr ? _commands->Limits().MaxEventsPerCommit() : 64;
    return events <= static_cast<std::size_t>(std::max(1, maximumEvents)) && bytes <= TransactionBudgetUtf8Bytes;
}

// Turns prepared customer states into one all-or-nothing plan. Everything up to Accept only
// computes; live state changes inside the commit action. The caller's events come first in the
// list and the customer events follow in the order of the changes, which is also their revision
// order.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanStagedChanges(
    std::vector<StagedChange> changes, std::vector<Protocol::DomainEventRecord> events, Plan inner,
    std::optional<CustomerSalesSummaryDto> sales, std::function<void()> apply, const char* staleMessage) {
    const std::uint32_t expected = _stateRevision;
    std::vector<CustomerEntityCommitDto> commits;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        CustomerEntityCommitDto commit;
        // Revisions run on without gaps from the current one: at revision 10, three changes become
        // 11, 12 and 13.
        commit.StateRevision = expected + static_cast<std::uint32_t>(k) + 1;
        commit.Kind = CustomerEntityChangeKind::Updated;
        commit.Customer = changes[k].Next.Copy();
        // The sales summary describes the transaction as a whole, so it travels once, on the first
        // commit. PlanForceEndShopping relies on this by placing the leaving customer first.
        if (k == 0) {
            commit.Sales = sales;
        }
        events.push_back(EventOf(commit));
        commits.push_back(std::move(commit));
    }
    return Plan::Accept(
        [this, expected, changes = std::move(changes), commits = std::move(commits), inner = inner.Commit(),
         apply = std::move(apply), staleMessage] {
            // The revisions in the commits were numbered from the state at planning time. If
            // either counter has moved since, they would collide with other commits, so the plan
            // is refused before anything is touched.
            if (_stateRevision != expected || _reservedRevision != expected) {
                throw Commands::AuthorityStalePlanError(staleMessage);
            }
            // The inner plan runs before any customer state changes, so if it throws, the
            // customers and their queues stay as they were.
            if (inner) {
                inner();
            }
            if (apply) {
                apply();
            }
            // The whole range is reserved before the first commit is applied. The list can be
            // empty when a displacement only drops queue ids that have no behavior state; the
            // reservation then stays where it is.
            _reservedRevision = commits.empty() ? _reservedRevision : commits.back().StateRevision;
            for (std::size_t k = 0; k < changes.size(); ++k) {
                const auto& change = changes[k];
                // If the customer no longer exists, the state update is skipped but the commit
                // below still goes out, which keeps the revision sequence unbroken.
                if (BehaviorState* behavior = Find(change.Next.EntityId)) {
                    behavior->State = change.Next.Copy();
                    // The walk starts at the captured origin and lasts RemainingMilliseconds. Both
                    // are set together, since the duration was computed from exactly that origin
                    // to the new target.
                    behavior->Position = change.Origin;
                    behavior->ArrivalWaitMilliseconds = 0;
                    behavior->RemainingMilliseconds = change.RemainingMilliseconds;
                    // Only a displacement decides anew whether a customer waits for a repair, and
                    // it restarts the waiting time at zero. Followers moving up after a forced
                    // exit keep their existing values.
                    if (change.Displaced) {
                        behavior->WaitingForRepair = change.WaitingForRepair;
                        behavior->RepairWaitingMilliseconds = 0;
                    }
                }
                Commit(commits[k]);
            }
        },
        std::move(events));
}

// Plans one customer's unpaid exit and the moves of those queued behind. Requires an idle
// authority. The plan works on copies, so a rejected or dropped plan leaves no trace.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanForceEndShopping(std::string_view customerId,
                                                                                   CustomerForcedExitReason reason) {
    const auto reasonValue = static_cast<std::uint8_t>(reason);
    // Rejects None and also numbers beyond the last reason, which an enum can hold after a cast
    // from an integer.
    if (reason == CustomerForcedExitReason::None ||
        reasonValue > static_cast<std::uint8_t>(CustomerForcedExitReason::Theft) ||
        !Multiplayer::Core::NetworkIdentityRules::IsValidStableId(customerId)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Invalid forced exit request.");
    }
    if (!IsIdle()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict,
                            "Drain pending customer transactions before forcing an exit.");
    }
    BehaviorState* behavior = Find(customerId);
    // Someone already leaving or already paid is accepted without change, so repeating the request
    // is harmless and a completed purchase is never turned into an unpaid exit.
    if (behavior == nullptr || behavior->State.Phase == CustomerActivityPhase::Leaving ||
        behavior->State.CheckoutStage == CustomerCheckoutStage::Completed ||
        behavior->State.Outcome == CustomerShoppingOutcome::Purchased) {
        return Plan::AcceptNoChange();
    }
    CustomerWorldPoint exit;
    if (!_world->TryGetExitPoint(exit)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer exit is unavailable.");
    }
    const bool thief = behavior->State.VisitKind == CustomerVisitKind::Thief;
    // The Theft reason and the Thief visit kind must go together: a thief sent out with
    // SettlementDeadline is rejected, as is an ordinary customer with Theft. A thief also needs at
    // least one item.
    if ((reason == CustomerForcedExitReason::Theft) != thief ||
        (thief && behavior->State.Items.empty())) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload,
                            "Theft exit requires a thief with a committed stolen item.");
    }

    // The phase, outcome and reason are set before the quality is finalized, and the feedback is
    // taken from the finalized record. Keep this order, as each step is given the record the
    // previous one left.
    auto leaving = behavior->State.Copy();
    leaving.ForcedExitReason = reason;
    leaving.Phase = CustomerActivityPhase::Leaving;
    leaving.Outcome = CustomerShoppingOutcome::ForcedUnpaidExit;
    ApplyDepartureHygiene(leaving);
    CustomerQualityRules::Finalize(leaving, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(), false);
    leaving.Feedback = CustomerQualityRules::DepartureFeedback(leaving, CustomerFeedbackReason::None);
    leaving.CheckoutStationId.clear();
    leaving.CheckoutStage = CustomerCheckoutStage::None;
    leaving.PaymentOpen = false;
    leaving.QueueIndex = -1;
    Detail::TakeItemsOffCounter(leaving);
    SetTarget(leaving, exit);
    std::vector<StagedChange> changes;
    changes.push_back(
        StagedChange{leaving, behavior->Position,
                     TravelMilliseconds(behavior->Position, exit, leaving.WalkSpeedMillimetersPerSecond)});

    // Read from the live state, because the leaving copy has already had its station and queue
    // index cleared.
    const std::string station = behavior->State.CheckoutStationId;
    const std::int32_t place = behavior->State.QueueIndex;
    std::vector<StagedChange> followers;
    if (place >= 0) {
        const auto* queue = QueueOf(station);
        // The stored index must point at this very customer. If the queue and the index disagree,
        // moving the others up would assign wrong places, so the plan is refused.
        if (queue == nullptr || static_cast<std::size_t>(place) >= queue->size() ||
            (*queue)[static_cast<std::size_t>(place)] != behavior->State.EntityId) {
            return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer queue is inconsistent.");
        }
        // Only those behind the gap move. When place 1 leaves a queue of four, the customers at 2
        // and 3 become 1 and 2, and the one at 0 is untouched.
        for (std::size_t i = static_cast<std::size_t>(place) + 1; i < queue->size(); ++i) {
            const BehaviorState* next = FindBehavior((*queue)[i]);
            if (next == nullptr) {
                continue;
            }
            auto moved = next->State.Copy();
            moved.QueueIndex = static_cast<std::int32_t>(i) - 1;
            moved.Phase = CustomerActivityPhase::GoingToCheckout;
            const CustomerWorldPoint origin = CaptureQueueOrigin(*next);
            CustomerWorldPoint point;
            // Without a point for the new place the customer takes the new index but stays put,
            // with the origin as the target.
            if (!TryQueuePoint(station, moved.QueueIndex, point)) {
                point = origin;
            }
            SetTarget(moved, point);
            followers.push_back(
                StagedChange{moved, origin, TravelMilliseconds(origin, point, moved.WalkSpeedMillimetersPerSecond)});
        }
    }
    // The sum is made in 64 bits so that it can exceed the 32-bit limit and be seen; in 32 bits it
    // would wrap to a small number and pass.
    if (static_cast<std::uint64_t>(_stateRevision) + 1 + followers.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer revision space is exhausted.");
    }
    const auto sales = CustomerSummaryRules::WithForcedExit(_sales, leaving);

    // The leaving customer alone must fit; the customers behind join as far as the transaction allows, the rest
    // move up at the next steps (ReconcileQueuePlaces).
    CustomerEntityCommitDto probe;
    probe.StateRevision = _stateRevision + 1;
    probe.Kind = CustomerEntityChangeKind::Updated;
    probe.Customer = leaving;
    probe.Sales = sales;
    std::int64_t bytes = EventBytes(EventOf(probe));
    if (!FitsTransaction(1, bytes)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict,
                            "Force exits from the queue tail to fit the transaction budget.");
    }
    for (auto& follower : followers) {
        CustomerEntityCommitDto moved;
        // Matches the number PlanStagedChanges will assign, so the measured event is the one sent:
        // at revision 20 the leaving customer is 21 and the first follower 22.
        moved.StateRevision = probe.StateRevision + static_cast<std::uint32_t>(changes.size());
        moved.Kind = CustomerEntityChangeKind::Updated;
        moved.Customer = follower.Next;
        const std::int64_t more = EventBytes(EventOf(moved));
        if (!FitsTransaction(changes.size() + 1, bytes + more)) {
            // Stops at the first follower that does not fit instead of trying smaller ones later.
            // Skipping one would give the next customer the index that the skipped one still
            // holds.
            break;
        }
        bytes += more;
        changes.push_back(std::move(follower));
    }
    const std::string id = behavior->State.EntityId;
    return PlanStagedChanges(
        std::move(changes), {}, Plan::AcceptNoChange(), sales,
        [this, id, station] {
            if (auto* queue = QueueOf(station)) {
                std::erase(*queue, id);
            }
            for (auto& [pendingStation, ids] : _pendingDisplacements) {
                ids.erase(id);
            }
        },
        "Forced exit plan is stale; plan and commit at the same authority boundary.");
}

// Combines the station's own change with moving its customers, so both happen in one transaction
// or neither does. With nobody queued, the station's plan is returned as it is.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanRequeueDisplaced(std::string_view stationId,
                                                                                   const Plan& stationPlan) {
    const std::string station(stationId);
    const auto* live = QueueOf(station);
    if (live == nullptr || live->empty()) {
        return stationPlan;
    }
    if (static_cast<std::uint64_t>(_stateRevision) + live->size() > std::numeric_limits<std::uint32_t>::max()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer revision space is exhausted.");
    }
    // The customers to move: those still pending from an earlier part of this displacement, else the whole queue.
    const auto pending = _pendingDisplacements.find(station);
    std::vector<std::string> displaced;
    for (const auto& id : *live) {
        if (pending == _pendingDisplacements.end() || pending->second.contains(id)) {
            displaced.push_back(id);
        }
    }
    CustomerWorldPoint exit;
    const bool hasExit = _world->TryGetExitPoint(exit);
    // All reassignments are made on this copy. Each customer placed is seen by the next selection,
    // so two displaced customers cannot be given the same place at another counter.
    Queues working = _checkoutQueues;
    std::vector<StagedChange> changes;
    // The station's events share the transaction, so they use up part of the budget before any
    // customer is added.
    std::int64_t bytes = EventBytes(stationPlan.Events());
    std::size_t events = stationPlan.Events().size();
    // From the tail, as many as fit: the customers left behind keep their places at the head of the queue.
    std::vector<std::string> chosen;
    for (auto id = displaced.rbegin(); id != displaced.rend(); ++id) {
        const BehaviorState* behavior = FindBehavior(*id);
        // An id without behavior state costs no event. It is chosen only so that it is removed
        // from the queue.
        if (behavior == nullptr) {
            chosen.push_back(*id);
            continue;
        }
        CustomerEntityCommitDto probe;
        probe.StateRevision = _stateRevision + 1;
        probe.Kind = CustomerEntityChangeKind::Updated;
        probe.Customer = behavior->State;
        const std::int64_t more = EventBytes(EventOf(probe)) + 64;  // room for the changed station and feedback
        if (!FitsTransaction(events + 1, bytes + more)) {
            break;
        }
        bytes += more;
        ++events;
        chosen.push_back(*id);
    }
    if (chosen.empty()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Checkout displacement does not fit a transaction.");
    }
    // Back to queue order, so that those who stood further ahead choose a new counter first. With
    // A, B, C, D and room for two, the loop picks D then C; C is placed before D, while A and B
    // stay.
    std::reverse(chosen.begin(), chosen.end());
    auto& remaining = working[station];
    for (const auto& id : chosen) {
        std::erase(remaining, id);
    }
    for (const auto& id : chosen) {
        const BehaviorState* behavior = FindBehavior(id);
        if (behavior == nullptr) {
            continue;
        }
        auto next = behavior->State.Copy();
        next.CheckoutStationId.clear();
        next.QueueIndex = -1;
        next.PaymentOpen = false;
        Detail::TakeItemsOffCounter(next);
        const CustomerWorldPoint origin = CurrentPosition(*behavior);
        CustomerWorldPoint target = origin;
        bool waiting = false;
        // This customer has finished checkout and needs no other counter, so the visit ends
        // normally and the customer walks to the exit.
        if (next.CheckoutStage == CustomerCheckoutStage::Completed) {
            if (!hasExit) {
                return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer exit is unavailable.");
            }
            next.Phase = CustomerActivityPhase::Leaving;
            ApplyDepartureHygiene(next);
            CustomerQualityRules::Finalize(next, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(),
                                           behavior->OnlyBudgetShoppingFailures);
            next.Feedback = CustomerQualityRules::DepartureFeedback(next, CustomerFeedbackReason::None);
            target = exit;
        } else {
            next.CheckoutStage = CustomerCheckoutStage::Queued;
            next.Phase = CustomerActivityPhase::WaitingForCheckout;
            next.Feedback = CustomerFeedbackReason::NoCheckout;
            std::string other;
            CustomerWorldPoint point;
            if (TrySelectCheckout(*behavior, working, station, other, point, origin)) {
                auto& queue = working[other];
                next.CheckoutStationId = other;
                // The index is taken before the push: joining a queue of two gives index 2.
                next.QueueIndex = static_cast<std::int32_t>(queue.size());
                queue.push_back(id);
                next.Feedback = CustomerFeedbackReason::None;
                next.Phase = CustomerActivityPhase::GoingToCheckout;
                target = point;
            } else {
                waiting = true;
            }
        }
        SetTarget(next, target);
        // Computed before the next statement moves the record away. A customer without a counter
        // stands still, so the delay is a fixed 500 ms instead of a travel time.
        const std::int32_t delay =
            waiting ? 500 : TravelMilliseconds(origin, target, next.WalkSpeedMillimetersPerSecond);
        StagedChange change{std::move(next), origin, delay};
        change.Displaced = true;
        change.WaitingForRepair = waiting;
        changes.push_back(std::move(change));
    }
    // Those of this displacement not moved now are moved in later steps.
    std::set<std::string, Ordinal> left;
    for (const auto& id : displaced) {
        if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) {
            left.insert(id);
        }
    }
    return PlanStagedChanges(
        std::move(changes), stationPlan.Events(), stationPlan, std::nullopt,
        [this, station, working = std::move(working), left = std::move(left)] {
            // Replaces the whole queue map, not just the queues touched here. The revision check
            // in PlanStagedChanges has already passed when this runs.
            _checkoutQueues = working;
            if (left.empty()) {
                _pendingDisplacements.erase(station);
            } else {
                _pendingDisplacements[station] = left;
            }
        },
        "Checkout displacement plan is stale.");
}

// Finds one customer per call, the first in id order, whose wait has reached the grace time; a
// wait equal to it counts. The returned plan may itself be a rejection, so the caller must check
// it.
std::optional<CheckoutAbandonmentPlan> CustomerEntityAuthorityRuntime::PlanNextRepairAbandonment() {
    const std::int32_t grace = SecondsToMilliseconds(_balance->Data().ConstructionRepairGraceSeconds);
    for (const auto& [id, behavior] : _behaviors) {  // ordinal order
        const auto& state = behavior.State;
        if (state.IsInterrupted || !behavior.WaitingForRepair ||
            state.Phase != CustomerActivityPhase::WaitingForCheckout || !state.CheckoutStationId.empty() ||
            behavior.RepairWaitingMilliseconds < grace) {
            continue;
        }
        // The selection runs on a throwaway copy, so asking whether a counter is available does
        // not disturb the live queues.
        Queues copy = _checkoutQueues;
        std::string station;
        CustomerWorldPoint point;
        if (TrySelectCheckout(behavior, copy, {}, station, point, std::nullopt)) {
            continue;  // it joins that counter at its own next step
        }
        return CheckoutAbandonmentPlan{id, PlanForceEndShopping(id, CustomerForcedExitReason::ConstructionDisruption)};
    }
    return std::nullopt;
}

// Plans one departure per call, and only when the day is closing and its grace time has run out.
// An empty result means either that it is too early or that nobody needs sending home.
std::optional<CheckoutAbandonmentPlan> CustomerEntityAuthorityRuntime::PlanNextClosingDeparture() {
    if (_module->Runtime().State() != StoreDay::Server::CustomerBusinessDayState::Closing ||
        _closingMilliseconds < ClosingDepartureGraceMilliseconds) {
        return std::nullopt;
    }
    const BehaviorState* chosen = nullptr;
    for (const auto& [id, behavior] : _behaviors) {  // ordinal order: the first of equals stays
        const auto& state = behavior.State;
        const bool thief = state.VisitKind == CustomerVisitKind::Thief;
        if (state.Phase == CustomerActivityPhase::Leaving || state.CheckoutStage == CustomerCheckoutStage::Completed ||
            state.Outcome == CustomerShoppingOutcome::Purchased || (thief && state.Items.empty())) {
            continue;  // leaving anyway, or a thief with nothing taken, which leaves on its own
        }
        // Takes the highest queue index first, so a customer leaves from the tail and few or none
        // have to move up. Among indexes -1, 0 and 2 it picks 2; those not queued, at -1, come
        // last.
        if (chosen == nullptr || state.QueueIndex > chosen->State.QueueIndex) {
            chosen = &behavior;
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    const std::string id = chosen->State.EntityId;
    // The reason must follow the visit kind, because PlanForceEndShopping rejects a thief with any
    // reason other than Theft.
    const auto reason = chosen->State.VisitKind == CustomerVisitKind::Thief
                            ? CustomerForcedExitReason::Theft
                            : CustomerForcedExitReason::SettlementDeadline;
    return CheckoutAbandonmentPlan{id, PlanForceEndShopping(id, reason)};
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
