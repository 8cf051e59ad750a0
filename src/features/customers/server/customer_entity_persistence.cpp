// Save section 104, its restore, and snapshot section 431 of the customer authority.

#include <algorithm>
#include <map>
#include <set>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_persistent_state.hpp"
#include "features/customers/shared/customer_entity_state_check.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;

namespace {

using Multiplayer::Core::NetworkIdentityRules;

// Reports a bad save as an error on the `save` argument. Being noreturn, it can end a branch just
// as a throw statement does.
[[noreturn]] void SaveError(const char* message) { throw Foundation::ArgumentError(message, "save"); }

// Compares only with the highest enumerator, so it suits enums whose values run from zero without
// gaps. An enumerator added after the one passed as `last` is refused until the caller is updated.
template <class E>
bool IsDefined(E value, E last) {
    return static_cast<std::uint8_t>(value) <= static_cast<std::uint8_t>(last);
}

// The sort is stable, so customers with equal plan indexes keep the order they came in.
void SortByPlanIndex(std::vector<CustomerEntityStateDto>& customers) {
    std::stable_sort(customers.begin(), customers.end(),
                     [](const auto& a, const auto& b) { return a.PlanIndex < b.PlanIndex; });
}

}  // namespace

// Gives the state a customer would resume from once an interruption ends, and leaves the argument
// untouched. A customer who is not interrupted comes back as a plain copy.
CustomerEntityStateDto UninterruptedForm(const CustomerEntityStateDto& state) {
    auto copy = state.Copy();
    if (!copy.IsInterrupted) {
        return copy;
    }
    copy.IsInterrupted = false;
    copy.PaymentOpen = false;
    // A thief who was stopped keeps fleeing after the interruption; for anyone else the feedback
    // is cleared.
    copy.Feedback = copy.Outcome == CustomerShoppingOutcome::TheftStopped ? CustomerFeedbackReason::ThiefFleeing
                                                                          : CustomerFeedbackReason::None;
    // Work at the shelf does not resume halfway: the customer goes back to walking there and
    // starts the step again.
    if (copy.Phase == CustomerActivityPhase::InspectingShelf || copy.Phase == CustomerActivityPhase::TakingProduct) {
        copy.Phase = CustomerActivityPhase::GoingToShelf;
    } else if (copy.Phase == CustomerActivityPhase::WaitingForCheckout) {
        // With a station the customer walks back to the queue place. Without one there is nowhere
        // to walk to, so the phase stays and the feedback says that a checkout is missing.
        if (!copy.CheckoutStationId.empty()) {
            copy.Phase = CustomerActivityPhase::GoingToCheckout;
        } else {
            copy.Feedback = CustomerFeedbackReason::NoCheckout;
        }
    }
    return copy;
}

// Interruptions and hit counts are not kept in a save. Restore applies this function again, which
// changes nothing in a state that has already been through it.
CustomerEntityStateDto CapturePersistentState(const CustomerEntityStateDto& state) {
    auto copy = UninterruptedForm(state);
    copy.HitSequence = 0;
    return copy;
}

// Moves the admission origin of a customer who is still entering to where the world has the
// customer now. If the world offers no positions, or has none for this customer, the recorded
// origin stays.
CustomerEntityStateDto CustomerEntityAuthorityRuntime::WithAdmissionPosition(CustomerEntityStateDto state) const {
    CustomerWorldPoint point;
    if (state.AdmissionOrigin && state.Phase == CustomerActivityPhase::Entering) {
        if (auto* positions = WorldAs<ICustomerPositionWorld>();
            positions != nullptr && positions->TryGetCustomerPosition(state.EntityId, point)) {
            state.AdmissionOrigin->XMillimeters = point.XMillimeters;
            state.AdmissionOrigin->YMillimeters = point.YMillimeters;
            state.AdmissionOrigin->ZMillimeters = point.ZMillimeters;
        }
    }
    return state;
}

// Makes the saved place agree with the live queue, since Restore refuses queues with gaps or
// repeated places. A customer whose state still says place 7 but who stands sixth in line is saved
// with index 5.
CustomerEntityStateDto CustomerEntityAuthorityRuntime::WithQueuePlace(CustomerEntityStateDto state) const {
    if (state.QueueIndex < 0) {
        return state;
    }
    // A place still to move up after a long queue's forced exit is saved as the place it is moving to; a customer
    // still queued at a counter sold meanwhile is saved waiting for a counter, as its displacement would leave it.
    const auto queue = _checkoutQueues.find(state.CheckoutStationId);
    // Both the queue and the station must still exist; a queue whose station is gone gives no
    // usable place.
    if (queue != _checkoutQueues.end() && _checkoutStation->Capture(state.CheckoutStationId)) {
        const auto place = std::find(queue->second.begin(), queue->second.end(), state.EntityId);
        if (place != queue->second.end()) {
            state.QueueIndex = static_cast<std::int32_t>(place - queue->second.begin());
            return state;
        }
    }
    // Reached when the queue, the station or the customer's entry in the queue is gone. Every
    // trace of the station is removed, including counter slots, because Restore refuses a queued
    // customer whose station is not in the save.
    state.CheckoutStationId.clear();
    state.QueueIndex = -1;
    state.PaymentOpen = false;
    for (auto& item : state.Items) {
        item.SlotIndex = -1;
    }
    // A completed checkout keeps its stage, phase and feedback. Anyone else returns to the start
    // of checkout and waits for a counter.
    if (state.CheckoutStage != CustomerCheckoutStage::Completed) {
        state.CheckoutStage = CustomerCheckoutStage::Queued;
        state.Phase = CustomerActivityPhase::WaitingForCheckout;
        state.Feedback = CustomerFeedbackReason::NoCheckout;
    }
    return state;
}

// Builds the save from the behaviors, which hold more than the published entities: timers, budget
// and the shopping list.
CustomerEntitiesSaveDto CustomerEntityAuthorityRuntime::CaptureSave() const {
    // The two revisions differ while a planned change has not committed yet. Saving then could mix
    // the state before and after that change.
    if (_stateRevision != _reservedRevision) {
        throw Foundation::InvalidOperationError(
            "Capture customer persistence only after pending authority transactions commit.");
    }
    CustomerEntitiesSaveDto save;
    for (const auto& [id, behavior] : _behaviors) {  // ordinal order
        // This check and the size comparison after the loop together prove that behaviors and
        // committed entities have exactly the same ids.
        if (!_active.contains(id)) {
            throw Foundation::InvalidOperationError("Customer behavior has no committed entity.");
        }
        CustomerBehaviorSaveDto record;
        // The interruption is undone first, so the queue step has the last word on phase, station
        // and feedback.
        record.State = WithQueuePlace(WithAdmissionPosition(CapturePersistentState(behavior.State)));
        record.Position = behavior.Position;
        record.Target = behavior.Target;
        record.RemainingMilliseconds = behavior.RemainingMilliseconds;
        record.Shopping = behavior.Shopping;
        record.ShoppingIndex = behavior.ShoppingIndex;
        record.OriginalShoppingLength = behavior.OriginalShoppingLength;
        record.Archetype = behavior.Archetype;
        record.BudgetCents = behavior.BudgetCents;
        record.DurableBudgetCents = behavior.DurableBudgetCents;
        record.DurableProductId = behavior.DurableProductId;
        record.WaitingMilliseconds = behavior.WaitingMilliseconds;
        record.GraceMilliseconds = behavior.GraceMilliseconds;
        record.WaitingForRepair = behavior.WaitingForRepair;
        record.RepairWaitingMilliseconds = behavior.RepairWaitingMilliseconds;
        record.WaitingWalkMilliseconds = behavior.WaitingWalkMilliseconds;
        record.HadShoppingProblem = behavior.HadShoppingProblem;
        record.OnlyBudgetShoppingFailures = behavior.OnlyBudgetShoppingFailures;
        record.ExtraEvaluated.assign(behavior.ExtraEvaluated.begin(), behavior.ExtraEvaluated.end());
        save.Customers.push_back(std::move(record));
    }
    if (_active.size() != _behaviors.size()) {
        throw Foundation::InvalidOperationError("Committed customer entity has no behavior.");
    }
    save.Revision = _stateRevision;
    save.Sales = _sales;
    save.Quality = _quality;
    // Stations are saved together with the customers because the saved queue places refer to them
    // by id.
    save.Stations = _checkoutStation->CaptureSave();
    return save;
}

std::string CustomerEntityAuthorityRuntime::CaptureSavePayload() const { return CustomerJson::Write(CaptureSave()); }

// Unlike a save, a snapshot shows the committed entities as they are now, interruptions and hit
// counts included, and it may be taken while transactions are pending.
CustomerEntitySnapshotDto CustomerEntityAuthorityRuntime::CaptureSnapshot() const {
    CustomerEntitySnapshotDto snapshot;
    for (const auto& [id, state] : _active) {
        snapshot.ActiveCustomers.push_back(WithAdmissionPosition(state.Copy()));
    }
    // Sorting comes before the poses are gathered, so the poses follow the same order as the
    // customers.
    SortByPlanIndex(snapshot.ActiveCustomers);
    if (MotionSnapshotSource) {
        std::vector<CustomerMotionPose> poses;
        for (const auto& customer : snapshot.ActiveCustomers) {
            auto pose = MotionSnapshotSource(customer.EntityId);
            // A customer without a pose is left out of the motion pages but stays in the customer
            // list.
            if (!pose) {
                continue;
            }
            // These fields are overwritten from the entity, so a pose cannot disagree with the
            // customer state sent in the same snapshot.
            pose->Id = customer.EntityId;
            pose->Hit = customer.HitSequence;
            pose->Interrupted = customer.IsInterrupted;
            pose->Retiring = false;  // a snapshot pose is a placement; joiners refuse retiring ones
            poses.push_back(std::move(*pose));
        }
        // The motion pages carry the same revision as the snapshot, which ties the poses to this
        // exact state.
        snapshot.MotionPages = CustomerMotionWire::EncodeSnapshot(_stateRevision, poses);
    }
    snapshot.StateRevision = _stateRevision;
    snapshot.Sales = _sales;
    snapshot.Quality = _quality;
    return snapshot;
}

std::string CustomerEntityAuthorityRuntime::CapturePayload() const { return CustomerJson::Write(CaptureSnapshot()); }

// For an authority that is not registered with a server; Restore refuses a registered one on this
// path.
void CustomerEntityAuthorityRuntime::RestoreSave(const CustomerEntitiesSaveDto& save) { Restore(save, false); }

// For an authority that is already registered while the session has not started. No command may
// have committed and no revision may be reserved, otherwise the restored state would replace
// changes already handed out.
void CustomerEntityAuthorityRuntime::RestoreBeforeActivation(const CustomerEntitiesSaveDto& save) {
    if (_registeredServer == nullptr || _registeredServer->SessionActive() || _commands == nullptr ||
        _commands->Revision() != 0 || !_commands->IsAtCheckpointBoundary() || _reservedRevision != 0 || _disposed) {
        throw Foundation::InvalidOperationError("Customer restore requires an inactive, unused authority.");
    }
    Restore(save, true);
}

// Checks one saved customer on its own and throws on the first broken rule. Rules that involve
// other customers, the day or the stations are checked in Restore.
void CustomerEntityAuthorityRuntime::ValidateSavedBehavior(const CustomerBehaviorSaveDto& saved) const {
    const auto& state = saved.State;
    const std::int32_t maximumDaily = _balance->Data().MaximumDailyPlan;
    const std::int32_t grace = SecondsToMilliseconds(_balance->NoCheckoutGraceSeconds());
    const auto listLength = static_cast<std::int32_t>(saved.Shopping.size());
    // A shopping index equal to the list length is allowed and means the list is finished, and a
    // queue index of -1 means not queued. The budget has to cover the basket total for ordinary
    // customers but not for thieves.
    const bool invalid =
        !NetworkIdentityRules::IsValidStableId(state.EntityId) || state.PlanIndex < 0 || state.Items.size() > 32 ||
        state.QueueIndex < -1 || state.QueueIndex >= maximumDaily || state.WalkSpeedMillimetersPerSecond <= 0 ||
        !IsDefined(state.Phase, CustomerActivityPhase::Browsing) ||
        !IsDefined(state.CheckoutStage, CustomerCheckoutStage::Completed) ||
        !IsDefined(state.Outcome, CustomerShoppingOutcome::Browsed) ||
        !IsDefined(state.ForcedExitReason, CustomerForcedExitReason::Theft) || saved.Shopping.size() > 32 ||
        saved.ShoppingIndex < 0 || saved.ShoppingIndex > listLength ||
        (saved.OriginalShoppingLength &&
         (*saved.OriginalShoppingLength < 0 || *saved.OriginalShoppingLength > listLength)) ||
        (saved.OnlyBudgetShoppingFailures && !saved.HadShoppingProblem) || saved.WaitingWalkMilliseconds < 0 ||
        saved.RepairWaitingMilliseconds < 0 || saved.RemainingMilliseconds < 0 || saved.WaitingMilliseconds < 0 ||
        saved.GraceMilliseconds < 0 || saved.GraceMilliseconds > grace ||
        !IsDefined(state.Feedback, CustomerFeedbackReason::ThiefFleeing) ||
        (state.VisitKind == CustomerVisitKind::Customer && saved.BudgetCents < state.TotalPriceCents) ||
        static_cast<std::int32_t>(saved.Archetype) < 0 ||
        static_cast<std::int32_t>(saved.Archetype) > static_cast<std::int32_t>(CustomerArchetype::Affluent) ||
        saved.ExtraEvaluated.size() > 32;
    if (invalid) {
        throw Foundation::ArgumentError("Saved customer behavior is invalid.", "save");
    }
    CustomerQualityRules::ValidateState(state);
    std::set<std::int32_t> itemIds;
    std::set<std::int32_t> slots;
    const bool thief = state.VisitKind == CustomerVisitKind::Thief;
    for (const auto& item : state.Items) {
        // The set inserts double as duplicate checks, and the order of the conditions lets a slot
        // be recorded only when it is in range. Slots run from 0 to 11; -1 is off the counter and
        // may repeat. A scanned item may not hold a slot, and a thief's items have price 0.
        const bool ok = item.ItemId >= 0 && itemIds.insert(item.ItemId).second &&
                        NetworkIdentityRules::IsValidStableId(item.ProductId) &&
                        (thief ? item.PriceCents == 0 : item.PriceCents >= 1) && item.CostCents >= 0 &&
                        item.SlotIndex >= -1 && item.SlotIndex <= 11 && !(item.Scanned && item.SlotIndex >= 0) &&
                        (item.SlotIndex < 0 || slots.insert(item.SlotIndex).second);
        if (!ok) {
            throw Foundation::ArgumentError("Saved customer basket is invalid.", "save");
        }
    }
    if (!CheckoutPaymentRules::HasValidBasketAmounts(&state)) {
        throw Foundation::ArgumentError("Saved basket total is inconsistent.", "save");
    }
    for (const auto& product : saved.Shopping) {
        if (!NetworkIdentityRules::IsValidStableId(product)) {
            throw Foundation::ArgumentError("Saved shopping list is invalid.", "save");
        }
    }
    for (const auto& product : saved.ExtraEvaluated) {
        if (!NetworkIdentityRules::IsValidStableId(product)) {
            throw Foundation::ArgumentError("Saved price decisions are invalid.", "save");
        }
    }
    if (!thief) {
        // The spending rules report a broken rule as an invalid operation. It is rethrown as an
        // argument error, so a bad save fails in the same way here as in the other checks.
        try {
            CustomerSpendingRules::Validate(saved.BudgetCents, saved.DurableBudgetCents, saved.DurableProductId,
                                            state.Items);
        } catch (const Foundation::InvalidOperationError& error) {
            throw Foundation::ArgumentError(error.what(), "save");
        }
    }
    if (!saved.DurableProductId.empty()) {
        // The durable must stand exactly once in the list, within the originally planned part.
        // With three entries of which two are original, index 1 is accepted and index 2 is
        // refused.
        const std::int32_t original = saved.PlannedShoppingLength();
        int occurrences = 0;
        for (std::int32_t i = 0; i < listLength; ++i) {
            if (saved.Shopping[static_cast<std::size_t>(i)] != saved.DurableProductId) {
                continue;
            }
            if (i >= original) {
                throw Foundation::ArgumentError("A durable must be original shopping demand.", "save");
            }
            ++occurrences;
        }
        if (occurrences != 1) {
            throw Foundation::ArgumentError("Saved durable demand must occur exactly once.", "save");
        }
    }
    // A visitor who only browses has no list and no budget, and while browsing cannot have more
    // time left than the balance allows for such a visit.
    if (state.BrowsingOnly &&
        (!saved.Shopping.empty() || saved.BudgetCents != 0 ||
         (state.Phase == CustomerActivityPhase::Browsing &&
          saved.RemainingMilliseconds > _balance->Data().BrowseOnlyMilliseconds))) {
        throw Foundation::ArgumentError("Saved browsing visit is invalid.", "save");
    }
}

// Works in two stages: everything is checked and built in local variables first, and only then is
// the authority changed. A save refused by these checks therefore leaves the authority as it was.
// New checks belong in the first stage.
void CustomerEntityAuthorityRuntime::Restore(const CustomerEntitiesSaveDto& save, bool beforeActivation) {
    if (_stateRevision != 0 || !_active.empty() || !_behaviors.empty() ||
        (!beforeActivation && _registeredServer != nullptr) || _disposed) {
        throw Foundation::InvalidOperationError("Restore customer entities into a fresh authority before registration.");
    }
    if (save.Customers.size() > static_cast<std::size_t>(std::max(0, _balance->Data().MaximumDailyPlan))) {
        SaveError("Saved customer collection is invalid.");
    }
    CustomerSummaryRules::Validate(save.Sales);
    // The same quality value is validated, compared with the day and stored at the end.
    const auto quality = save.EffectiveQuality();
    CustomerSummaryRules::Validate(quality);
    const std::optional<CheckoutStationsSaveDto> stations = save.Stations;
    CheckoutStationAuthorityRuntime::ValidateSave(stations);

    // The business day is the reference for the save, so it must already hold the state that
    // belongs to these customers.
    const auto day = _module->CaptureSave();
    if (day.DepartedCustomers < quality.EvaluatedCustomers) {
        SaveError("Saved quality exceeds departed customers.");
    }
    const std::vector<std::int32_t> activeIndices = day.ActivePlanIndices.value_or(std::vector<std::int32_t>{});
    // The cast makes the sum 64-bit, so two large counters cannot overflow before they are
    // compared with the number of customers who entered.
    const std::int64_t closed = static_cast<std::int64_t>(save.Sales.Transactions) + save.Sales.ForcedExitCustomers;
    if (save.Sales.Transactions > day.EnteredCustomers || closed > day.EnteredCustomers ||
        save.Customers.size() != activeIndices.size()) {
        SaveError("Saved customers do not match the business day.");
    }
    const auto arrivals = day.Arrivals.value_or(std::vector<std::optional<StoreDay::Server::CustomerArrivalPlanEntry>>{});
    std::set<std::string> stationIds;
    for (const auto& station : save.Stations.Stations) {
        stationIds.insert(station.StationId);
    }

    // Each customer takes its plan index out of this set. As the counts were found equal above,
    // customers and active arrivals must match one to one.
    std::set<std::int32_t> available(activeIndices.begin(), activeIndices.end());
    std::set<std::string> ids;
    std::map<std::string, std::map<std::int32_t, std::string>> queues;
    std::vector<BehaviorState> restored;
    for (const auto& saved : save.Customers) {
        ValidateSavedBehavior(saved);
        auto state = CapturePersistentState(saved.State);
        // Negative plan indexes were refused by ValidateSavedBehavior, so the cast keeps the value
        // and only the upper bound is left to check.
        const auto planIndex = static_cast<std::size_t>(state.PlanIndex);
        if (planIndex >= arrivals.size() || !arrivals[planIndex]) {
            SaveError("Saved visitor has no arrival.");
        }
        // An event arrival the authority could not make into its visitor came in as an ordinary customer.
        if (state.RandomEventId != arrivals[planIndex]->RandomEventId &&
            !(state.VisitKind == CustomerVisitKind::Customer && state.RandomEventId.empty())) {
            SaveError("Saved visitor event does not match its arrival.");
        }
        if (state.VisitKind == CustomerVisitKind::Thief) {
            // A thief needs the thief data of its event, so a save made with an event that the
            // current rules do not know fails here, before anything is changed.
            const auto rules = _module->EventRules();
            if (!rules) {
                throw Foundation::InvalidOperationError("Unknown thief event: " + state.RandomEventId);
            }
            (void)rules->GetThief(state.RandomEventId);  // raises for an event without thief data
        }
        // A customer saved on the way out without a final quality result gets it now, from the
        // current thresholds. Only the local copy changes.
        if (state.Phase == CustomerActivityPhase::Leaving && !state.QualityFinalized) {
            CustomerQualityRules::Finalize(state, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(),
                                           saved.OnlyBudgetShoppingFailures);
        }
        // An erase count of 0 means that the index is not active or that an earlier customer has
        // already taken it.
        if (available.erase(state.PlanIndex) == 0 || !ids.insert(state.EntityId).second) {
            SaveError("Saved customer identities do not match active arrivals.");
        }
        if (state.QueueIndex >= 0) {
            if (!stationIds.contains(state.CheckoutStationId)) {
                SaveError("Saved queue references a missing station.");
            }
            // A failed emplace means that two customers claim the same place at one station.
            if (!queues[state.CheckoutStationId].emplace(state.QueueIndex, state.EntityId).second) {
                SaveError("Saved queue repeats a position.");
            }
        }
        BehaviorState behavior;
        behavior.State = std::move(state);
        behavior.Position = saved.Position;
        behavior.Target = saved.Target;
        behavior.RemainingMilliseconds = saved.RemainingMilliseconds;
        behavior.Shopping = saved.Shopping;
        behavior.ShoppingIndex = saved.ShoppingIndex;
        // An absent original length is replaced by the planned length, so the behavior holds a
        // definite value from here on.
        behavior.OriginalShoppingLength = saved.PlannedShoppingLength();
        behavior.Archetype = saved.Archetype;
        behavior.BudgetCents = saved.BudgetCents;
        behavior.DurableBudgetCents = saved.DurableBudgetCents;
        behavior.DurableProductId = saved.DurableProductId;
        behavior.WaitingMilliseconds = saved.WaitingMilliseconds;
        behavior.GraceMilliseconds = saved.GraceMilliseconds;
        behavior.WaitingForRepair = saved.WaitingForRepair;
        behavior.RepairWaitingMilliseconds = saved.RepairWaitingMilliseconds;
        behavior.WaitingWalkMilliseconds = saved.WaitingWalkMilliseconds;
        behavior.HadShoppingProblem = saved.HadShoppingProblem;
        behavior.OnlyBudgetShoppingFailures = saved.OnlyBudgetShoppingFailures;
        behavior.ExtraEvaluated.insert(saved.ExtraEvaluated.begin(), saved.ExtraEvaluated.end());
        const auto phase = behavior.State.Phase;
        // Interrupted shelf phases were already turned into GoingToShelf above; the other two
        // remain for customers saved in the middle of a step without an interruption.
        behavior.RefreshRestoredShelfTarget = phase == CustomerActivityPhase::GoingToShelf ||
                                              phase == CustomerActivityPhase::InspectingShelf ||
                                              phase == CustomerActivityPhase::TakingProduct;
        restored.push_back(std::move(behavior));
    }
    // The map yields positions in ascending order, so they must read 0, 1, 2 and so on. With
    // places 0 and 2, the second step meets 2 where 1 is expected and the save is refused.
    for (const auto& [station, positions] : queues) {
        std::int32_t expected = 0;
        for (const auto& [position, id] : positions) {
            if (position != expected++) {
                SaveError("Saved queue contains a gap.");
            }
        }
    }

    // Every check has passed: change the authority.
    if (beforeActivation) {
        // Stations go first: if this call throws, the customers, queues and revisions below are
        // still untouched.
        _checkoutStation->RestoreBeforeActivation(stations);
    } else {
        _checkoutStation->RestoreSave(stations);
    }
    for (auto& behavior : restored) {
        // The id is copied because the behavior that owns it is moved away below. The published
        // entity gets its own copy of the state, separate from the one the behavior works on.
        const std::string id = behavior.State.EntityId;
        _active.insert_or_assign(id, behavior.State.Copy());
        _behaviors.insert_or_assign(id, std::move(behavior));
    }
    for (const auto& [station, positions] : queues) {
        auto& queue = _checkoutQueues[station];
        // Ascending positions make each customer's index in the queue equal to the saved
        // QueueIndex.
        for (const auto& [position, id] : positions) {
            queue.push_back(id);
        }
    }
    // Both revisions get the same value, so nothing counts as pending and a new save can be taken
    // at once.
    _stateRevision = save.Revision;
    _reservedRevision = save.Revision;
    _sales = save.Sales;
    _quality = quality;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
