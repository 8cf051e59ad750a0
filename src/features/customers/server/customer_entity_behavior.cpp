// The customer's visit on the host: the day opening, the per-step tick and the behaviour state machine from the
// entrance through the shelves to the checkout queue and out again. Arrivals are in
// customer_entity_admissions.cpp, thieves and knock-downs in customer_entity_thieves.cpp.

#include <algorithm>
#include <limits>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_helpers.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Detail::IsWaitingFeedback;
using Detail::SaturatingAdd;
using Detail::SetTarget;
using Detail::TargetOf;

// Runs each customer as a BehaviorState on a countdown: a tick takes the elapsed time off
// RemainingMilliseconds, and Advance picks the next phase when it runs out. Changes go into the
// working state and are then queued through EnqueueUpdate. Shopping loops between DecideProduct,
// which settles one product, and ContinueShopping, which picks the next shelf, a checkout or the
// way out; Depart finally drops the record. World abilities are optional interfaces fetched with
// WorldAs, and a null one skips the checks that need it. Whatever erases from _behaviors must also
// raise _behaviorErasures, because a running tick holds raw addresses into that map.
void CustomerEntityAuthorityRuntime::OnDayOpened(std::uint64_t daySeed) {
    if (_commands == nullptr) {
        return;
    }
    _behaviors.clear();
    ++_behaviorErasures;
    _checkoutQueues.clear();
    _pendingDisplacements.clear();
    _closingMilliseconds = 0;
    Enqueue("customer-day-" + Detail::Hex16(daySeed), CustomerEntityChangeKind::Reset, nullptr, std::nullopt);
}

void CustomerEntityAuthorityRuntime::OnCustomersTicked(std::int32_t milliseconds) {
    // A positive step is a precondition for everything below: StepBehavior negates it to run the
    // countdown, and the waiting counters add it.
    if (milliseconds <= 0 || _commands == nullptr) {
        return;
    }
    // Measures one unbroken stretch of the Closing state. A single tick in any other state puts it
    // back to 0.
    _closingMilliseconds = _module->Runtime().State() == StoreDay::Server::CustomerBusinessDayState::Closing
                               ? SaturatingAdd(_closingMilliseconds, milliseconds)
                               : 0;
    TickCustomers(milliseconds);
    // Last: the sweep plans only when this step changed nothing, so its plan is the step's one customer change.
    _facilities->ReconcileFacilities(milliseconds);
}

void CustomerEntityAuthorityRuntime::TickCustomers(std::int32_t milliseconds) {
    if (_behaviors.empty()) {
        return;
    }
    // Whether a station is served, and where a shelf target stands, are asked once per tick (see _tickServed).
    _tickServedCount = 0;
    _tickShelfTargetCount = 0;
    // Lets the per-tick answers be stored. TryRefreshShelfTarget adds to its list only while this
    // is set, so a call from outside a tick leaves nothing behind that a later tick could take for
    // current.
    _tickServedKept = true;
    _tickShelfTargetsReady.reset();
    // A destructor does the clean-up so that it also runs when a step throws, as Advance does on
    // an unknown phase. Otherwise the answers of this tick would still count as valid afterwards.
    struct EndOfTick {
        CustomerEntityAuthorityRuntime& Self;
        ~EndOfTick() {
            Self._tickServedKept = false;
            Self._tickServedCount = 0;
            Self._tickShelfTargetCount = 0;
            Self._tickShelfTargetsReady.reset();
        }
    } endOfTick{*this};
    // Comes before the ids and addresses are gathered, so nothing it does to _behaviors can make
    // the gathered addresses stale.
    ReconcileQueuePlaces();
    // The ids are copied first (a step may end a visit); the strings keep their capacity from tick to tick, so a
    // steady tick copies without allocating. Each record is read through its kept address until a record leaves.
    if (_tickKeys.size() < _behaviors.size()) {
        // Both arrays grow together and are not shrunk here. Entries from count upwards may be
        // left over from a busier tick and point at erased records, so the loop below must stop at
        // count.
        _tickKeys.resize(_behaviors.size());
        _tickBehaviors.resize(_behaviors.size());
    }
    std::size_t count = 0;
    for (auto& [id, behavior] : _behaviors) {
        _tickBehaviors[count] = &behavior;
        _tickKeys[count++] = id;  // the map keeps ordinal order
    }
    std::uint64_t erasures = _behaviorErasures;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& id = _tickKeys[k];
        // The kept address is used only while no unexplained erasure has happened since it was
        // taken. After one, the rest of the tick looks customers up by id, and those already gone
        // are skipped.
        BehaviorState* behavior = erasures == _behaviorErasures ? _tickBehaviors[k] : Find(id);
        if (behavior == nullptr) {
            continue;
        }
        // An interrupted customer bypasses StepBehavior, so its phase countdown and waiting
        // counters do not run there.
        if (behavior->State.IsInterrupted) {
            HoldInterrupted(*behavior, milliseconds);
        } else if (!RefreshShelfTarget(*behavior)) {
            StepBehavior(id, *behavior, milliseconds);
        }
        // A customer that just departed itself leaves the others' addresses as they were.
        if (_behaviorErasures == erasures + 1 && Find(id) == nullptr) {
            erasures = _behaviorErasures;
        }
    }
}

// Runs the timers first and changes phase at most once. Advance may end the visit and destroy the
// behaviour, so the reference must not be touched after that call.
void CustomerEntityAuthorityRuntime::StepBehavior(const std::string& id, BehaviorState& behavior,
                                                  std::int32_t milliseconds) {
    behavior.WaitingWalkMilliseconds = std::max(0, behavior.WaitingWalkMilliseconds - milliseconds);
    // Time waiting for a repair counts only while no checkout station is assigned.
    if (behavior.WaitingForRepair && behavior.State.CheckoutStationId.empty()) {
        behavior.RepairWaitingMilliseconds = SaturatingAdd(behavior.RepairWaitingMilliseconds, milliseconds);
    }
    WaitingFeedback(behavior, milliseconds);
    // The result may go below zero: 300 left and a step of 500 gives -200. The overshoot is not
    // carried into the next phase, which sets its own full duration.
    behavior.RemainingMilliseconds = SaturatingAdd(behavior.RemainingMilliseconds, -milliseconds);
    bool advance = behavior.RemainingMilliseconds < 1;
    if (!advance) {
        const auto phase = behavior.State.Phase;
        auto* arrival = WorldAs<ICustomerArrivalWorld>();
        // On the way in and on the way to the checkout, the travel time is an estimate that a real
        // arrival may cut short. A walk to a shelf is left out here and runs its full time before
        // arrival is checked.
        if ((phase == CustomerActivityPhase::Entering || phase == CustomerActivityPhase::GoingToCheckout) &&
            arrival != nullptr && arrival->HasCustomerArrived(id, TargetOf(behavior.State))) {
            behavior.RemainingMilliseconds = 0;
            advance = true;
        }
    }
    if (advance) {
        Advance(id, behavior);
    }
}

// Checks that the shelf the customer is dealing with is still usable and still in the same place.
// True means this tick is used up and StepBehavior must be skipped; false lets the normal step
// run.
bool CustomerEntityAuthorityRuntime::RefreshShelfTarget(BehaviorState& behavior) {
    const auto phase = behavior.State.Phase;
    if ((phase != CustomerActivityPhase::GoingToShelf && phase != CustomerActivityPhase::InspectingShelf &&
         phase != CustomerActivityPhase::TakingProduct) ||
        IsThiefReadyToLeave(behavior)) {
        return false;
    }
    auto* shelves = WorldAs<ICustomerShelfTargetWorld>();
    if (shelves != nullptr && !_tickShelfTargetsReady) {
        _tickShelfTargetsReady = shelves->ShelfTargetsReady();  // the scene stays as it is for the whole tick
    }
    // Until the scene can answer, the customer is held with all its timers standing still, rather
    // than being replanned on missing data.
    if (shelves != nullptr && !*_tickShelfTargetsReady) {
        return true;
    }
    if (auto* facilities = WorldAs<ICustomerFacilityWorld>();
        facilities != nullptr && !facilities->IsShelfOperational(behavior.Target.ShelfEntityId)) {
        Replan(behavior);
        return true;
    }
    if (shelves == nullptr) {
        return false;
    }
    // The flag works once. It is read after the readiness and shelf checks, so a tick that stops
    // at either of them leaves it set for a later one.
    const bool restored = behavior.RefreshRestoredShelfTarget;
    behavior.RefreshRestoredShelfTarget = false;
    CustomerShelfTarget current;
    if (!TryRefreshShelfTarget(*shelves, behavior.Target, current)) {
        Replan(behavior);
        return true;
    }
    const auto target = TargetOf(behavior.State);
    // The operands are widened before subtracting, so that neither the differences nor their
    // squares overflow 32 bits.
    const std::int64_t dx = static_cast<std::int64_t>(current.Point.XMillimeters) - target.XMillimeters;
    const std::int64_t dy = static_cast<std::int64_t>(current.Point.YMillimeters) - target.YMillimeters;
    const std::int64_t dz = static_cast<std::int64_t>(current.Point.ZMillimeters) - target.ZMillimeters;
    // Shifts of up to 10 mm are ignored, compared as squares to avoid a root: an offset of (6, 8,
    // 0) gives 100 and the customer carries on, (6, 8, 1) gives 101 and it walks again. A restored
    // target is walked to whatever the distance.
    if (!restored && dx * dx + dy * dy + dz * dz <= 100) {
        return false;
    }
    // Must be read before the new target is set, because the walking time is worked out from where
    // the customer stands now.
    behavior.Position = CurrentPosition(behavior);
    behavior.Target = current;
    auto& state = behavior.State;
    // A customer already inspecting or taking goes back to walking, so the observation and taking
    // times start afresh at the new spot.
    state.Phase = CustomerActivityPhase::GoingToShelf;
    SetTarget(state, current.Point);
    behavior.ArrivalWaitMilliseconds = 0;
    behavior.RemainingMilliseconds =
        TravelMilliseconds(behavior.Position, current.Point, state.WalkSpeedMillimetersPerSecond);
    EnqueueUpdate(state, restored ? "restore-shelf-target" : "refresh-shelf-target", std::nullopt);
    return true;
}

bool CustomerEntityAuthorityRuntime::TryRefreshShelfTarget(ICustomerShelfTargetWorld& shelves,
                                                           const CustomerShelfTarget& saved,
                                                           CustomerShelfTarget& current) {
    // Customers at one lane ask about the same target: within a tick the world answers it once.
    for (std::size_t i = 0; i < _tickShelfTargetCount; ++i) {
        const auto& kept = _tickShelfTargets[i];
        if (kept.Saved == saved) {
            current = kept.Current;
            return kept.Found;
        }
    }
    const bool found = shelves.TryRefreshShelfTarget(saved, current);
    if (_tickServedKept) {
        if (_tickShelfTargetCount == _tickShelfTargets.size()) {
            _tickShelfTargets.emplace_back();
        }
        auto& kept = _tickShelfTargets[_tickShelfTargetCount++];
        kept.Saved = saved;
        kept.Current = current;
        kept.Found = found;
    }
    return found;
}

// Leaves ShoppingIndex alone, so the same product is looked for again from the current position.
// The customer moves on to the next entry only if ContinueShopping finds no shelf for it.
void CustomerEntityAuthorityRuntime::Replan(BehaviorState& behavior) {
    behavior.Position = CurrentPosition(behavior);
    ContinueShopping(behavior, std::nullopt);
}

// Turns waiting time at the checkout into feedback and penalties. It runs before Advance in the
// same step, so the checkout logic sees the updated counters.
void CustomerEntityAuthorityRuntime::WaitingFeedback(BehaviorState& behavior, std::int32_t milliseconds) {
    auto& state = behavior.State;
    if (state.Phase != CustomerActivityPhase::WaitingForCheckout ||
        state.CheckoutStage == CustomerCheckoutStage::Completed) {
        return;
    }
    std::int32_t step = milliseconds;
    const std::int32_t grace = SecondsToMilliseconds(_balance->NoCheckoutGraceSeconds());
    const bool hasStation = !state.CheckoutStationId.empty();
    if (!hasStation) {
        // Without a station, the grace period absorbs time first and only the rest counts as
        // waiting. With a grace of 30,000 ms of which 29,800 is used, a step of 500 puts 200 into
        // grace and 300 into waiting.
        const std::int32_t used = std::min(step, std::max(0, grace - behavior.GraceMilliseconds));
        behavior.GraceMilliseconds += used;
        step -= used;
    } else if (IsStationServed(state.CheckoutStationId)) {
        // A served station wipes the wait, so WaitingMilliseconds covers only the time since
        // service was last seen. Penalties already charged are left as they are.
        behavior.WaitingMilliseconds = 0;
        behavior.GraceMilliseconds = 0;
        if (IsWaitingFeedback(state.Feedback)) {
            state.Feedback = CustomerFeedbackReason::None;
            EnqueueUpdate(state, "feedback", std::nullopt);
        }
        return;
    }
    behavior.WaitingMilliseconds = SaturatingAdd(behavior.WaitingMilliseconds, step);
    const std::int32_t waited = behavior.WaitingMilliseconds;
    const std::int32_t impatient = SecondsToMilliseconds(_balance->ImpatientAfterSeconds());
    bool penalized = false;
    // Two separate tests, not an either-or: a long step that passes both limits charges both. Both
    // calls repeat on every later tick with the same key, and a true result from Penalize forces
    // an update even if the feedback is unchanged.
    if (waited >= impatient) {
        penalized |= CustomerQualityRules::Penalize(state, "wait:impatient", _balance->ImpatientQueuePenalty());
    }
    if (waited >= SecondsToMilliseconds(_balance->DissatisfiedAfterSeconds())) {
        penalized |= CustomerQualityRules::Penalize(state, "wait:dissatisfied", _balance->DissatisfiedQueuePenalty());
    }
    CustomerFeedbackReason feedback = CustomerFeedbackReason::None;
    if (!hasStation) {
        feedback = CustomerFeedbackReason::NoCheckout;
    } else if (waited >= grace) {
        feedback = CustomerFeedbackReason::UnstaffedCheckout;
    } else if (waited >= impatient) {
        feedback = CustomerFeedbackReason::Impatient;
    }
    if (penalized || feedback != state.Feedback) {
        state.Feedback = feedback;
        EnqueueUpdate(state, "feedback", std::nullopt);
    }
}

// True means the phase may go on, not that the customer has arrived: it is also returned when
// interrupted, when no arrival interface exists and when the waiting limit is used up.
bool CustomerEntityAuthorityRuntime::TryConfirmArrival(BehaviorState& behavior) {
    auto* arrival = WorldAs<ICustomerArrivalWorld>();
    if (behavior.State.IsInterrupted || arrival == nullptr ||
        arrival->HasCustomerArrived(behavior.State.EntityId, TargetOf(behavior.State))) {
        behavior.ArrivalWaitMilliseconds = 0;
        return true;
    }
    // Counts rechecks, not real elapsed time. With a recheck of 500 and a limit of 2,000, three
    // calls return false and the fourth reaches 2,000 and gives up waiting, so a stuck customer
    // cannot block its visit for ever.
    behavior.ArrivalWaitMilliseconds = SaturatingAdd(behavior.ArrivalWaitMilliseconds, ArrivalRecheckMilliseconds);
    if (behavior.ArrivalWaitMilliseconds < SecondsToMilliseconds(_balance->ArrivalWaitSeconds())) {
        behavior.RemainingMilliseconds = SaturatingAdd(std::max(0, behavior.RemainingMilliseconds),
                                                       ArrivalRecheckMilliseconds);
        return false;
    }
    return true;
}

void CustomerEntityAuthorityRuntime::Advance(const std::string& entityId, BehaviorState& behavior) {
    auto& state = behavior.State;
    // Must precede the switch: a thief that has finished rests in TakingProduct, and without this
    // test it would go on to take another product.
    if (IsThiefReadyToLeave(behavior)) {
        return;  // stands until its departure is planned
    }
    const auto thief = ThiefOf(state);
    switch (state.Phase) {
        case CustomerActivityPhase::Entering:
            if (!TryConfirmArrival(behavior)) {
                return;
            }
            // The target becomes the known position even if the arrival wait merely ran out; later
            // shelf searches and walking times start from it.
            behavior.Position = TargetOf(state);
            if (!state.DevelopmentSpawn) {
                _module->MarkNaturalCustomerArrived(state.PlanIndex);
            }
            if (state.BrowsingOnly) {
                state.Phase = CustomerActivityPhase::Browsing;
                behavior.RemainingMilliseconds = std::max(1, _balance->Data().BrowseOnlyMilliseconds);
                state.Feedback = CustomerFeedbackReason::None;
                EnqueueUpdate(state, "browse", std::nullopt);
            } else {
                ContinueShopping(behavior, std::nullopt);
            }
            return;
        case CustomerActivityPhase::GoingToShelf:
            if (!TryConfirmArrival(behavior)) {
                return;
            }
            behavior.Position = TargetOf(state);
            state.Feedback = CustomerFeedbackReason::None;
            state.Phase = CustomerActivityPhase::InspectingShelf;
            behavior.RemainingMilliseconds = thief ? std::max(1, thief->ObservationMilliseconds)
                                                   : SecondsToMilliseconds(_balance->ShelfObservationSeconds());
            EnqueueUpdate(state, "inspect", std::nullopt);
            return;
        case CustomerActivityPhase::InspectingShelf:
            state.Phase = CustomerActivityPhase::TakingProduct;
            behavior.RemainingMilliseconds = thief ? std::max(1, thief->TakeMilliseconds)
                                                   : SecondsToMilliseconds(_balance->TakeItemSeconds());
            EnqueueUpdate(state, "take", std::nullopt);
            return;
        case CustomerActivityPhase::TakingProduct:
            if (state.VisitKind == CustomerVisitKind::Thief) {
                TakeStolenProduct(behavior);
            } else {
                DecideProduct(behavior);
            }
            return;
        case CustomerActivityPhase::GoingToCheckout:
            if (!TryConfirmArrival(behavior)) {
                return;
            }
            behavior.Position = TargetOf(state);
            state.Phase = CustomerActivityPhase::WaitingForCheckout;
            // The next tick brings the customer straight to AdvanceCheckout.
            behavior.RemainingMilliseconds = 1;
            EnqueueUpdate(state, "queue", std::nullopt);
            return;
        case CustomerActivityPhase::WaitingForCheckout:
            AdvanceCheckout(behavior);
            return;
        case CustomerActivityPhase::Leaving:
            // A thief with loot may be held at the exit (the guard dog), but never for longer than the bound.
            if (state.VisitKind == CustomerVisitKind::Thief && !state.Items.empty() &&
                state.Outcome != CustomerShoppingOutcome::TheftStopped && HoldThiefDeparture &&
                behavior.ThiefHoldMilliseconds < MaximumThiefHoldMilliseconds && HoldThiefDeparture(entityId)) {
                behavior.ThiefHoldMilliseconds =
                    SaturatingAdd(behavior.ThiefHoldMilliseconds, ArrivalRecheckMilliseconds);
                behavior.RemainingMilliseconds = ArrivalRecheckMilliseconds;
                return;
            }
            Depart(entityId);
            return;
        case CustomerActivityPhase::Browsing:
            BeginLeaving(behavior, CustomerShoppingOutcome::Browsed, std::nullopt);
            return;
        default:
            throw Foundation::ArgumentOutOfRangeError("phase", "Unknown customer activity phase.");
    }
}

void CustomerEntityAuthorityRuntime::Depart(const std::string& entityId) {
    // The customer must still have a behaviour, as the iterator is used unchecked. entityId must
    // not refer to a string inside that record, since it is read again after the erase;
    // TickCustomers passes its own copied id.
    const auto found = _behaviors.find(entityId);
    // The working state equals the last queued commit's customer: every change of it is queued at once. Taken
    // over, not copied: the behaviour goes below.
    const CustomerEntityStateDto final = std::move(found->second.State);
    for (auto& [station, queue] : _checkoutQueues) {
        std::erase(queue, entityId);
    }
    // An entry left without customers is dropped too, so no displacement stays pending for nobody.
    for (auto pending = _pendingDisplacements.begin(); pending != _pendingDisplacements.end();) {
        pending->second.erase(entityId);
        pending = pending->second.empty() ? _pendingDisplacements.erase(pending) : std::next(pending);
    }
    _behaviors.erase(found);
    ++_behaviorErasures;
    _module->MarkCustomerDeparted(final.PlanIndex);
    Enqueue("customer-depart-" + entityId, CustomerEntityChangeKind::Departed, &final, std::nullopt);
}

// Settles the current shopping entry: either one unit goes into the basket or a reason for refusal
// is recorded. Both ways raise ShoppingIndex and end in ContinueShopping, which queues the update.
void CustomerEntityAuthorityRuntime::DecideProduct(BehaviorState& behavior) {
    auto& state = behavior.State;
    const std::string product = state.ProductId;
    if (IsUnaffordableExtra(behavior)) {
        ++behavior.ShoppingIndex;
        ContinueShopping(behavior, std::nullopt);
        return;
    }
    auto reason = CustomerFeedbackReason::None;
    std::int32_t price = 0;
    std::int32_t market = 0;
    std::int32_t cost = 0;
    std::optional<Plan> take;
    auto* stock = WorldAs<ICustomerStockWorld>();
    const auto itemCount = static_cast<std::int32_t>(state.Items.size());
    // The order decides which reason, and so which penalty, the customer gets: a product that is
    // both out of stock and too dear counts as OutOfStock. Later tests also rely on price and
    // market having been filled by earlier ones.
    if (stock != nullptr && !stock->HasProductStock(product)) {
        reason = CustomerFeedbackReason::OutOfStock;
    } else if (!_world->TryGetUnitPrice(product, price) || !CheckoutPaymentRules::IsValidLockedUnitPrice(price) ||
               !_world->TryGetMarketPrice(product, market) || market <= 0) {
        reason = CustomerFeedbackReason::Unpriced;
    } else if (!CustomerPurchaseRules::AcceptsPrice(*_balance, behavior.Archetype, state.VisualSeed, product, price,
                                                    market)) {
        reason = CustomerFeedbackReason::PriceRejected;
    } else if (RemainingBudget(behavior, product) < price) {
        reason = CustomerFeedbackReason::BudgetInsufficient;
    } else {
        std::string failure;
        // Planning the take comes last, after cost, basket size and bill limit have passed, so no
        // stock is planned for a unit that would be refused. The bill is summed in 64 bits because
        // two 32-bit amounts could overflow.
        if (!_world->TryGetUnitCost(product, cost) || cost < 0 ||
            itemCount >= CheckoutPaymentRules::MaximumBasketItems ||
            static_cast<std::int64_t>(state.TotalPriceCents) + price > CheckoutPaymentRules::MaximumBillCents ||
            !_world->TryPlanTakeOne(state.EntityId + "-item-" + std::to_string(itemCount), behavior.Target, take,
                                    failure) ||
            !take) {
            reason = CustomerFeedbackReason::ProductInaccessible;
            take.reset();
        }
    }
    if (reason != CustomerFeedbackReason::None) {
        state.Feedback = reason;
        RecordShoppingProblem(behavior, reason);
        ApplyShoppingPenalty(behavior, reason, product);
        ++behavior.ShoppingIndex;
        ContinueShopping(behavior, std::nullopt);
        return;
    }
    state.Feedback = CustomerFeedbackReason::None;
    CheckoutItemDto item;
    item.ItemId = itemCount;
    item.ProductId = product;
    item.PriceCents = price;
    item.CostCents = cost;
    item.SourceShelfId = behavior.Target.ShelfEntityId;  // where the unit came from, for the day's stock records
    item.SourceLaneId = behavior.Target.LaneId;
    state.Items.push_back(std::move(item));
    state.TotalPriceCents += price;
    // Each product gets one chance at an extra unit: the insert marks it as evaluated even if a
    // later condition fails. The budget is asked again after the item was added, so it covers a
    // second unit. The size test allows an append at 31 entries, giving 32, and none beyond that.
    if (product != behavior.DurableProductId && behavior.ExtraEvaluated.insert(product).second &&
        RemainingBudget(behavior, product) >= price &&
        CustomerPurchaseRules::WantsExtraUnit(*_balance, state.VisualSeed, product, price, market) &&
        std::count(behavior.Shopping.begin(), behavior.Shopping.end(), product) <
            _balance->MaxDesiredUnitsPerProduct() &&
        behavior.Shopping.size() <= 31) {
        behavior.Shopping.push_back(product);
    }
    ++behavior.ShoppingIndex;
    // The planned take travels with the next queued update, so the basket change and the shelf
    // change stay tied together.
    ContinueShopping(behavior, take);
}

// Looks for the next entry that can be walked to, and otherwise chooses between leaving, theft
// finished and the checkout. Entries that fail are passed over in the loop without an update of
// their own; the update queued at the end carries the resulting state.
void CustomerEntityAuthorityRuntime::ContinueShopping(BehaviorState& behavior, Dependency dependency) {
    auto& state = behavior.State;
    while (behavior.ShoppingIndex < static_cast<std::int32_t>(behavior.Shopping.size())) {
        const std::string product = behavior.Shopping[static_cast<std::size_t>(behavior.ShoppingIndex)];
        // Has to be set before the affordability test, which reads the product from the state.
        state.ProductId = product;
        if (IsUnaffordableExtra(behavior)) {
            ++behavior.ShoppingIndex;
            continue;
        }
        CustomerShelfTarget target;
        if (_world->TryFindNearestAvailableShelf(product, behavior.Position, target)) {
            behavior.Target = target;
            state.ShelfEntityId = target.ShelfEntityId;
            state.LaneId = target.LaneId;
            state.Phase = CustomerActivityPhase::GoingToShelf;
            SetTarget(state, target.Point);
            behavior.ArrivalWaitMilliseconds = 0;
            behavior.RemainingMilliseconds =
                TravelMilliseconds(behavior.Position, target.Point, state.WalkSpeedMillimetersPerSecond);
            EnqueueUpdate(state, "shelf", dependency);
            return;
        }
        auto* stock = WorldAs<ICustomerStockWorld>();
        const auto reason = state.VisitKind == CustomerVisitKind::Thief ? CustomerFeedbackReason::None
                            : stock != nullptr && !stock->HasProductStock(product)
                                ? CustomerFeedbackReason::OutOfStock
                                : CustomerFeedbackReason::ProductInaccessible;
        state.Feedback = reason;
        RecordShoppingProblem(behavior, reason);
        ApplyShoppingPenalty(behavior, reason, product);
        ++behavior.ShoppingIndex;
    }
    if (state.Items.empty()) {
        BeginLeaving(behavior, CustomerShoppingOutcome::ProductUnavailable, std::move(dependency));
        return;
    }
    if (state.VisitKind == CustomerVisitKind::Thief) {
        // TakingProduct serves here as a resting phase; IsThiefReadyToLeave is what keeps Advance
        // and RefreshShelfTarget from acting on it again.
        state.Phase = CustomerActivityPhase::TakingProduct;
        behavior.RemainingMilliseconds = 1;
        EnqueueUpdate(state, "theft-finished", dependency);  // ready to leave
        return;
    }
    if (AssignCheckoutQueue(behavior, dependency)) {
        return;
    }
    auto* facilities = WorldAs<ICustomerFacilityWorld>();
    behavior.WaitingForRepair = facilities != nullptr && facilities->HasUnavailableCheckout();
    state.Feedback = CustomerFeedbackReason::NoCheckout;
    // The empty station id is what WaitingFeedback and StepBehavior read as having no checkout.
    // The target is set to the customer's own position so that it stays where it is.
    state.CheckoutStationId.clear();
    state.QueueIndex = -1;
    state.CheckoutStage = CustomerCheckoutStage::Queued;
    state.Phase = CustomerActivityPhase::WaitingForCheckout;
    SetTarget(state, behavior.Position);
    behavior.RemainingMilliseconds = 500;
    EnqueueUpdate(state, "wait-for-checkout", dependency);
}

void CustomerEntityAuthorityRuntime::BeginLeaving(BehaviorState& behavior, CustomerShoppingOutcome outcome,
                                                  Dependency dependency) {
    auto& state = behavior.State;
    CustomerWorldPoint exit;
    _world->TryGetExitPoint(exit);
    state.Phase = CustomerActivityPhase::Leaving;
    state.Outcome = outcome;
    const bool ordinary = state.VisitKind == CustomerVisitKind::Customer && !state.BrowsingOnly;
    // Hygiene is charged before Finalize, so that the penalty is part of the state being judged;
    // ApplyDepartureHygiene does nothing once QualityFinalized is set.
    ApplyDepartureHygiene(state);
    CustomerQualityRules::Finalize(state, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(),
                                   behavior.OnlyBudgetShoppingFailures);
    CustomerFeedbackReason fallback = state.Feedback;
    // Without a purchase, the last complaint is kept and EmptyHanded fills in if there is none. A
    // buyer gets PurchaseCompleted only after a smooth visit: one product out of stock, or a wait
    // up to the impatience limit, leaves None.
    if (outcome != CustomerShoppingOutcome::Purchased) {
        if (fallback == CustomerFeedbackReason::None) {
            fallback = CustomerFeedbackReason::EmptyHanded;
        }
    } else {
        fallback = !behavior.HadShoppingProblem &&
                           behavior.WaitingMilliseconds < SecondsToMilliseconds(_balance->ImpatientAfterSeconds())
                       ? CustomerFeedbackReason::PurchaseCompleted
                       : CustomerFeedbackReason::None;
    }
    // Thieves and browsers leave without feedback, whatever fallback was worked out above.
    state.Feedback = ordinary ? CustomerQualityRules::DepartureFeedback(state, fallback)
                              : CustomerFeedbackReason::None;
    SetTarget(state, exit);
    behavior.RemainingMilliseconds = TravelMilliseconds(behavior.Position, exit, state.WalkSpeedMillimetersPerSecond);
    EnqueueUpdate(state, "leave", dependency);
}

std::int32_t CustomerEntityAuthorityRuntime::RemainingBudget(const BehaviorState& behavior,
                                                             std::string_view productId) const {
    // No running balance is stored. The basket is passed in on each call, so the answer reflects
    // an item as soon as DecideProduct has added it.
    return CustomerSpendingRules::Remaining(productId, behavior.BudgetCents, behavior.DurableBudgetCents,
                                            behavior.DurableProductId, behavior.State.Items);
}

bool CustomerEntityAuthorityRuntime::IsUnaffordableExtra(const BehaviorState& behavior) {
    // Entries from OriginalShoppingLength on are extras: with a length of 3, index 3 is the first.
    // An extra that costs 300 with 250 left is dropped silently, while an original entry goes on
    // to DecideProduct and can earn a complaint. An extra without a price is not dropped here.
    if (behavior.State.VisitKind != CustomerVisitKind::Customer ||
        behavior.ShoppingIndex < behavior.OriginalShoppingLength) {
        return false;
    }
    std::int32_t price = 0;
    return _world->TryGetUnitPrice(behavior.State.ProductId, price) && price > 0 &&
           RemainingBudget(behavior, behavior.State.ProductId) < price;
}

void CustomerEntityAuthorityRuntime::RecordShoppingProblem(BehaviorState& behavior, CustomerFeedbackReason reason) {
    // Reads HadShoppingProblem before it is set below; the order matters. A first budget failure
    // gives true, a following OutOfStock gives false, and a further budget failure stays false
    // because a problem is already on record.
    behavior.OnlyBudgetShoppingFailures =
        reason == CustomerFeedbackReason::BudgetInsufficient &&
        (!behavior.HadShoppingProblem || behavior.OnlyBudgetShoppingFailures);
    behavior.HadShoppingProblem = true;
}

void CustomerEntityAuthorityRuntime::ApplyShoppingPenalty(BehaviorState& behavior, CustomerFeedbackReason reason,
                                                          std::string_view productId) {
    std::int32_t amount = 0;
    switch (reason) {
        case CustomerFeedbackReason::OutOfStock: amount = _balance->OutOfStockPenalty(); break;
        case CustomerFeedbackReason::Unpriced: amount = _balance->UnpricedProductPenalty(); break;
        case CustomerFeedbackReason::PriceRejected: amount = _balance->PriceRejectionPenalty(); break;
        // Budget and access problems carry no penalty, and neither does the None that
        // ContinueShopping passes for thieves.
        default: return;
    }
    if (amount < 1) {
        return;
    }
    // The key joins reason and product, so the same complaint about two products is charged under
    // two keys.
    CustomerQualityRules::Penalize(behavior.State,
                                   std::to_string(static_cast<int>(reason)) + ":" + std::string(productId), amount);
}

void CustomerEntityAuthorityRuntime::ApplyDepartureHygiene(CustomerEntityStateDto& state) const {
    if (state.VisitKind != CustomerVisitKind::Customer || state.BrowsingOnly || state.QualityFinalized) {
        return;
    }
    if (auto* hygiene = WorldAs<ICustomerHygieneWorld>()) {
        CustomerQualityRules::Penalize(state, CustomerQualityRules::HygieneKey,
                                       hygiene->GetHygienePenalty(state.EntityId));
    }
}

CustomerWorldPoint CustomerEntityAuthorityRuntime::CurrentPosition(const BehaviorState& behavior) const {
    CustomerWorldPoint point;
    // Prefers the live position, since a customer replanned halfway is not at the last recorded
    // point; that point is the fallback when the world cannot tell.
    if (auto* positions = WorldAs<ICustomerPositionWorld>();
        positions != nullptr && positions->TryGetCustomerPosition(behavior.State.EntityId, point)) {
        return point;
    }
    return behavior.Position;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
