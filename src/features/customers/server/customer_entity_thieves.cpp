// Thieves and knock-downs in the customer authority: a thief's takes and departure, knocking any visitor down
// (which catches a thief and puts its loot back), getting up again (resumed, or on its own once held down too
// long), and the queries of combat and the guard dog.

#include <algorithm>
#include <limits>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_helpers.hpp"
#include "features/customers/server/customer_entity_persistent_state.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Detail::SetTarget;
using Detail::TargetOf;

namespace {

// These four texts become the Detail of a rejected plan: the customer cannot be knocked down now,
// the resume sequence is stale, the theft recovery or exit is not ready, and the shelf transaction
// is not ready. The tests compare the first two word for word.
constexpr const char* CannotKnockDown = "顾客当前不能被击倒。";
constexpr const char* StaleResume = "顾客恢复代次已过期。";
constexpr const char* RecoveryUnavailable = "小偷归还或出口尚未就绪。";
constexpr const char* ShelfNotReady = "货架事务尚未就绪。";

}  // namespace

// Equal revisions mean that no customer change is reserved but still uncommitted. The empty queue
// is the stricter part, and it is what separates this from CanPlanKnockDown.
bool CustomerEntityAuthorityRuntime::IsIdle() const {
    return !_disposed && _commands != nullptr && _stateRevision == _reservedRevision &&
           _commands->QueuedSystemPlanCount() == 0;
}

// Leaves out the queue check of IsIdle, so plans queued by other features do not block a hit or a
// resume. The plan compares both revisions again at commit, which covers customer changes made in
// between.
bool CustomerEntityAuthorityRuntime::CanPlanKnockDown() const {
    return !_disposed && _commands != nullptr && _stateRevision == _reservedRevision;
}

// Gives nothing for an ordinary visitor, for absent rules and for an event id the rules do not
// know, so callers need a fallback. PlanCatchThief, for one, then keeps the current walking speed.
// Errors other than InvalidOperationError still propagate.
std::optional<ThiefEventDefinition> CustomerEntityAuthorityRuntime::ThiefOf(const State& state) const {
    if (state.VisitKind != CustomerVisitKind::Thief) {
        return std::nullopt;
    }
    const auto rules = _module->EventRules();
    if (!rules) {
        return std::nullopt;
    }
    try {
        return rules->GetThief(state.RandomEventId);
    } catch (const Foundation::InvalidOperationError&) {
        return std::nullopt;  // the balance's shelf times serve instead
    }
}

// A thief is ready once it holds its target or its shopping list is used up, but only with at
// least one unit in hand. With a target of 3, one unit and entries left it goes on stealing; with
// one unit and no entries left it goes. A target of 0 or less counts as 1.
bool CustomerEntityAuthorityRuntime::IsThiefReadyToLeave(const BehaviorState& behavior) const {
    const auto& state = behavior.State;
    if (state.VisitKind != CustomerVisitKind::Thief || state.IsInterrupted ||
        state.Phase == CustomerActivityPhase::Leaving || state.Items.empty()) {
        return false;
    }
    return static_cast<std::int32_t>(state.Items.size()) >= std::max(1, state.TheftTargetUnits) ||
           behavior.ShoppingIndex >= static_cast<std::int32_t>(behavior.Shopping.size());
}

void CustomerEntityAuthorityRuntime::TakeStolenProduct(BehaviorState& behavior) {
    // The thief may be waiting for its departure to be planned, and without this check it could
    // take units beyond its target in the meantime.
    if (IsThiefReadyToLeave(behavior)) {
        return;
    }
    auto& state = behavior.State;
    const std::string product = state.ProductId;
    const auto itemCount = static_cast<std::int32_t>(state.Items.size());
    std::int32_t cost = 0;
    std::optional<Plan> take;
    std::string failure;
    // The order of the conditions matters: the take is planned last, once there is room in the
    // basket and a cost that is not negative is known. The item count serves as both transaction
    // suffix and item id, so it is read before the new item is added.
    if (itemCount < CheckoutPaymentRules::MaximumBasketItems && _world->TryGetUnitCost(product, cost) && cost >= 0 &&
        _world->TryPlanTakeOne(state.EntityId + "-theft-" + std::to_string(itemCount), behavior.Target, take,
                               failure) &&
        take) {
        CheckoutItemDto item;
        item.ItemId = itemCount;
        item.ProductId = product;
        item.PriceCents = 0;
        item.CostCents = cost;
        item.SourceShelfId = behavior.Target.ShelfEntityId;
        item.SourceLaneId = behavior.Target.LaneId;
        state.Items.push_back(std::move(item));
        state.Feedback = CustomerFeedbackReason::None;
        behavior.RemainingMilliseconds = 1;
        // Must come before the readiness check, which compares this index with the length of the
        // list. Otherwise a take from the last entry would not count as finishing the list.
        ++behavior.ShoppingIndex;
        // The take travels with whichever update follows, so the unit leaves the shelf together
        // with the change to the thief's items. The departure is not planned here, because
        // TryPlanThiefDeparture needs an idle authority and this update is only just being queued.
        if (IsThiefReadyToLeave(behavior)) {
            EnqueueUpdate(state, "stolen-item", take);
        } else {
            ContinueShopping(behavior, take);
        }
        return;
    }
    // Nothing could be taken, for example from an empty lane. The index still moves on, so one
    // failing entry does not keep the thief at the same shelf, and no dependency is passed along.
    ++behavior.ShoppingIndex;
    ContinueShopping(behavior, std::nullopt);
}

// Queues at most one departure per call and returns true only when it did. Queuing one makes the
// authority busy, so further thieves wait for a later call.
bool CustomerEntityAuthorityRuntime::TryPlanThiefDeparture() {
    if (!IsIdle()) {
        return false;
    }
    for (const auto& [id, behavior] : _behaviors) {  // ordinal order
        if (!IsThiefReadyToLeave(behavior)) {
            continue;
        }
        // The revision goes into the cause id, so that departures planned for the same customer at
        // different revisions get different causes.
        const std::uint32_t revision = _stateRevision;
        const auto plan = PlanForceEndShopping(id, CustomerForcedExitReason::Theft);
        // A refusal concerns this thief alone, so the next one is tried. An accepted plan without
        // events, by contrast, ends the search with nothing queued.
        if (!plan.Accepted()) {
            continue;
        }
        if (plan.Events().empty()) {
            return false;
        }
        _commands->EnqueueSystemPlan(
            CheckoutStationWireContract::BoundedCauseId("theft-loss-", id, revision), plan);
        return true;
    }
    return false;
}

// Reads the committed outcome, so a thief stays eligible while the plan that catches it is still
// uncommitted and stops being so afterwards. Visitors spawned for development never qualify.
bool CustomerEntityAuthorityRuntime::IsCareerEligibleThief(std::string_view customerId) const {
    const BehaviorState* behavior = FindBehavior(customerId);
    return behavior != nullptr && !behavior->State.DevelopmentSpawn &&
           behavior->State.VisitKind == CustomerVisitKind::Thief &&
           behavior->State.Outcome != CustomerShoppingOutcome::TheftStopped;
}

// PlanResumeAfterAttack and HoldInterrupted both use this, so a customer that gets up on its own
// ends in the same form as one that is resumed.
CustomerEntityStateDto CustomerEntityAuthorityRuntime::CaptureUninterruptedState(const State& state) {
    return UninterruptedForm(state);
}

// Plans a hit without touching the stored state. The sequence must be above the last accepted one:
// after hit 2, another 2 is refused and 5 is accepted, so a repeated request cannot knock the
// customer down twice.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanInterruptForAttack(std::string_view customerId,
                                                                                     std::uint32_t hitSequence) {
    BehaviorState* behavior = CanPlanKnockDown() &&
                                      Multiplayer::Core::NetworkIdentityRules::IsValidStableId(customerId) &&
                                      _active.contains(std::string(customerId))
                                  ? Find(customerId)
                                  : nullptr;
    if (behavior == nullptr || hitSequence == 0 || behavior->State.IsInterrupted ||
        hitSequence <= behavior->State.HitSequence) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, CannotKnockDown);
    }
    auto next = behavior->State.Copy();
    next.IsInterrupted = true;
    next.HitSequence = hitSequence;
    next.Feedback = CustomerFeedbackReason::Attacked;
    // Only a thief not yet caught goes this way. One already stopped falls through to the plain
    // interruption, since a second catch would return its loot and correct the loss again.
    if (next.VisitKind == CustomerVisitKind::Thief && next.Outcome != CustomerShoppingOutcome::TheftStopped) {
        return PlanCatchThief(*behavior, std::move(next));
    }
    if (next.Outcome == CustomerShoppingOutcome::TheftStopped) {
        next.Feedback = CustomerFeedbackReason::ThiefCaught;
    }
    // A customer hit at the counter loses its place in the payment: its units come off the counter
    // and the stage goes back to Queued. Stages None and Completed are kept, so a customer who has
    // finished does not queue again.
    next.PaymentOpen = false;
    Detail::TakeItemsOffCounter(next);
    if (next.CheckoutStage != CustomerCheckoutStage::None && next.CheckoutStage != CustomerCheckoutStage::Completed) {
        next.CheckoutStage = CustomerCheckoutStage::Queued;
    }
    return PlanInterruptionState(std::move(next), behavior->Position, behavior->RemainingMilliseconds,
                                 std::nullopt, std::nullopt, "Customer interruption plan became stale.");
}

// Builds one plan that returns the loot, turns the thief towards the exit and corrects the sales.
// All shelf returns are planned before anything is applied, so a refusal for any lane leaves the
// lanes and the thief as they were.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanCatchThief(BehaviorState& behavior, State next) {
    CustomerWorldPoint exit;
    auto* recovery = WorldAs<ICustomerTheftRecoveryWorld>();
    if (!_world->TryGetExitPoint(exit) || recovery == nullptr) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, RecoveryUnavailable);
    }
    // The stolen units by lane and product, in order of first appearance.
    struct Group {
        std::string Shelf;
        std::string Lane;
        std::string Product;
        std::vector<std::size_t> Items;
    };
    // Grouping matters because each return is planned against the present stock: two separate
    // returns to a lane with one free place could both claim it. Milk from a, tea from b and milk
    // from a give the groups {0, 2} and {1}.
    std::vector<Group> groups;
    for (std::size_t i = 0; i < next.Items.size(); ++i) {
        const auto& item = next.Items[i];
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
            return group.Shelf == item.SourceShelfId && group.Lane == item.SourceLaneId &&
                   group.Product == item.ProductId;
        });
        if (found == groups.end()) {
            groups.push_back({item.SourceShelfId, item.SourceLaneId, item.ProductId, {}});
            // The push may have moved the vector's storage, so the iterator is taken again from
            // the end.
            found = std::prev(groups.end());
        }
        found->Items.push_back(i);
    }
    std::vector<Protocol::DomainEventRecord> events;
    std::vector<Commands::AuthorityCommitAction> returns;
    for (const auto& group : groups) {
        std::int32_t returned = 0;
        std::optional<Plan> plan;
        if (!recovery->TryPlanReturnStolen(next.EntityId, group.Shelf, group.Lane, group.Product,
                                           static_cast<std::int32_t>(group.Items.size()), returned, plan)) {
            return Plan::Reject(AuthorityCommandRejection::Conflict, ShelfNotReady);
        }
        for (std::size_t k = 0; k < group.Items.size(); ++k) {
            // The first `returned` units of the group are marked as put back. With items 0 and 2
            // in the group and one returned, item 0 is marked and item 2 stays lost.
            next.Items[group.Items[k]].ReturnedToShelf = static_cast<std::int32_t>(k) < returned;
        }
        // A lane with no room may give no plan at all, which is not a failure; its units simply
        // remain unmarked.
        if (plan && plan->Accepted() && !plan->Events().empty()) {
            events.insert(events.end(), plan->Events().begin(), plan->Events().end());
            returns.push_back(plan->Commit());
        }
    }
    next.Phase = CustomerActivityPhase::Leaving;
    next.Outcome = CustomerShoppingOutcome::TheftStopped;
    next.ForcedExitReason = CustomerForcedExitReason::None;
    next.Feedback = CustomerFeedbackReason::ThiefCaught;
    const auto thief = ThiefOf(next);
    if (thief && thief->EscapeSpeedMillimetersPerSecond > 0) {
        next.WalkSpeedMillimetersPerSecond = thief->EscapeSpeedMillimetersPerSecond;
    }
    CustomerQualityRules::Finalize(next, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(), false);
    SetTarget(next, exit);
    Dependency inventory;
    if (!events.empty()) {
        inventory = Plan::Accept(
            [returns = std::move(returns)] {
                for (const auto& action : returns) {
                    if (action) {
                        action();
                    }
                }
            },
            std::move(events));
    }
    // Must follow the change to the escape speed, or the walk to the exit would be timed at the
    // old speed.
    const std::int32_t remaining =
        TravelMilliseconds(behavior.Position, exit, next.WalkSpeedMillimetersPerSecond);
    // Compares the state before the catch with the one after it, so it has to run before `next` is
    // moved into the call below.
    const auto sales = CustomerSummaryRules::WithStoppedTheft(_sales, behavior.State, next);
    return PlanInterruptionState(std::move(next), behavior.Position, remaining, inventory, sales,
                                 "Customer interruption plan became stale.");
}

// The shared last step of hits, catches and resumes. The message is kept as a bare pointer inside
// the commit action, so callers must pass text that outlives the plan, as the string literals here
// do.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanInterruptionState(
    State next, const CustomerWorldPoint& position, std::int32_t remaining,
    const Dependency& inventory, const std::optional<CustomerSalesSummaryDto>& sales, const char* staleMessage) {
    // At the largest revision, adding one would wrap to 0 and break the comparison of revisions,
    // so planning stops with an error instead.
    if (_stateRevision == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError();
    }
    CustomerEntityCommitDto commit;
    commit.StateRevision = _stateRevision + 1;
    commit.Kind = CustomerEntityChangeKind::Updated;
    commit.Customer = next;
    commit.Sales = sales;
    std::vector<Protocol::DomainEventRecord> events;
    Commands::AuthorityCommitAction inner;
    if (inventory) {
        events = inventory->Events();
        inner = inventory->Commit();
    }
    events.push_back(EventOf(commit));
    const std::uint32_t expected = _stateRevision;
    const std::string id = next.EntityId;
    return Plan::Accept(
        [this, expected, id, commit, position, remaining, inner, staleMessage] {
            // Checked before anything is changed: if another customer change was reserved or
            // committed since planning, the action throws with the shelves and the customer
            // untouched.
            if (_stateRevision != expected || _reservedRevision != expected) {
                throw Commands::AuthorityStalePlanError(staleMessage);
            }
            if (inner) {
                inner();
            }
            // The customer is looked up again by id, because a pointer taken while planning might
            // no longer be valid. The held time restarts from 0 for each hit and each resume.
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
                target->Position = position;
                target->RemainingMilliseconds = remaining;
                target->InterruptedMilliseconds = 0;
            }
            // The reserved revision moves along with the commit, since IsIdle and CanPlanKnockDown
            // both need the two revisions to be equal.
            _reservedRevision = commit.StateRevision;
            Commit(commit);
        },
        std::move(events));
}

// Accepts only the sequence of the hit that holds the customer down, so a late answer to an
// earlier hit cannot lift it after a newer one. The landing point becomes its position, and its
// remaining walk is timed from there.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanResumeAfterAttack(std::string_view customerId,
                                                                                    std::uint32_t hitSequence,
                                                                                    const CustomerWorldPoint& landing) {
    BehaviorState* behavior = CanPlanKnockDown() &&
                                      Multiplayer::Core::NetworkIdentityRules::IsValidStableId(customerId) &&
                                      _active.contains(std::string(customerId))
                                  ? Find(customerId)
                                  : nullptr;
    if (behavior == nullptr || hitSequence == 0 || !behavior->State.IsInterrupted ||
        hitSequence != behavior->State.HitSequence) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, StaleResume);
    }
    auto next = CaptureUninterruptedState(behavior->State);
    const std::int32_t remaining = GettingUpMilliseconds(*behavior, next, landing);
    return PlanInterruptionState(std::move(next), landing, remaining, std::nullopt, std::nullopt,
                                 "Customer interruption plan became stale.");
}

// Browsing keeps the time it had left, since the hit froze it. A customer waiting without a
// station gets 500 ms, and everyone else gets the walk from where it gets up to its target. The
// result is at least 1, even with no distance to cover.
std::int32_t CustomerEntityAuthorityRuntime::GettingUpMilliseconds(const BehaviorState& behavior, const State& next,
                                                                   const CustomerWorldPoint& from) const {
    std::int32_t remaining = 0;
    if (next.Phase == CustomerActivityPhase::Browsing) {
        remaining = behavior.RemainingMilliseconds;
    } else if (next.Phase == CustomerActivityPhase::WaitingForCheckout && next.CheckoutStationId.empty()) {
        remaining = 500;
    } else {
        remaining = TravelMilliseconds(from, TargetOf(next), next.WalkSpeedMillimetersPerSecond);
    }
    return std::max(1, remaining);
}

void CustomerEntityAuthorityRuntime::HoldInterrupted(BehaviorState& behavior, std::int32_t milliseconds) {
    // Saturating addition keeps the held time from overflowing into a negative value, which would
    // keep the customer down past the bound.
    behavior.InterruptedMilliseconds = Detail::SaturatingAdd(behavior.InterruptedMilliseconds, milliseconds);
    if (behavior.InterruptedMilliseconds < MaximumInterruptedMilliseconds) {
        return;
    }
    // Nobody resumed this knock-down (the resumption was lost or kept being refused): the customer gets up where
    // it lies, so its visit and the day can end. A late resumption of the same hit is then refused as stale.
    const auto from = CurrentPosition(behavior);
    // Works from the old behavior throughout: the position and the new remaining time are derived
    // before the state is replaced. Unlike a resume, this changes the behavior at once and then
    // queues the update that publishes it.
    auto next = CaptureUninterruptedState(behavior.State);
    behavior.RemainingMilliseconds = GettingUpMilliseconds(behavior, next, from);
    behavior.Position = from;
    behavior.InterruptedMilliseconds = 0;
    behavior.State = std::move(next);
    EnqueueUpdate(behavior.State, "recovered", std::nullopt);
    Report("Customer " + behavior.State.EntityId + " was not resumed within " +
           std::to_string(MaximumInterruptedMilliseconds) + " ms of its knock-down; it gets up on its own.");
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
