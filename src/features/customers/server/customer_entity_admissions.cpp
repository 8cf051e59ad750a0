// How visitors come in: the day's admitted arrivals (ordinary customers, street admissions, the tutorial's first
// customer, thieves), a coupon's promoted customer, a flyer's recruit, the development drain that empties the
// store one customer at a time, and the summon command this build refuses.

#include <algorithm>
#include <limits>

#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/customer_entity_helpers.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Detail::Hex16;
using Detail::SetTarget;

namespace {

// Equal to the limit of 32 that the save record states for a shopping list.
constexpr std::size_t MaximumListEntries = 32;

// Adapter between the command system and the runtime: it names the command type and schema, and
// leaves the planning to PlanSummonCommand.
class SummonEventHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit SummonEventHandler(CustomerEntityAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return CustomerEntityWireContract::SummonEventCommandTypeId; }
    std::uint16_t SchemaVersion() const override { return 1; }
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                        std::string_view payload) override {
        return _owner.PlanSummonCommand(context, payload);
    }

private:
    // Not owned, so the runtime must outlive the handler, even though the handler is handed out as
    // a shared pointer.
    CustomerEntityAuthorityRuntime& _owner;
};

}  // namespace

// Turns quantities into one list entry per unit, in the order of the items: two milk and one bread
// become milk, milk, bread.
std::vector<std::string> CustomerEntityAuthorityRuntime::ExpandShoppingList(
    const std::vector<CustomerEntityShoppingItem>& items) {
    std::size_t units = 0;
    for (const auto& item : items) {
        // A negative quantity counts as 0 here; converted directly, it would wrap round to a huge
        // unsigned number.
        units += static_cast<std::size_t>(std::max(0, item.DesiredQuantity));
    }
    std::vector<std::string> list;
    list.reserve(std::min<std::size_t>(units, MaximumListEntries));
    for (const auto& item : items) {
        // The limit cuts off the end of the list: 30 milk and 5 bread give 30 milk and 2 bread. A
        // quantity of 0 or less adds nothing.
        for (std::int32_t unit = 0; unit < item.DesiredQuantity && list.size() < MaximumListEntries; ++unit) {
            list.push_back(item.ProductId);
        }
    }
    return list;
}

// A thief's list follows its target units, not the wanted quantities, so ConfigureEventVisitor
// must have set the visit kind and the target before this runs.
std::vector<std::string> CustomerEntityAuthorityRuntime::BuildVisitorShopping(
    const State& state, const std::vector<CustomerEntityShoppingItem>& items) {
    if (state.VisitKind != CustomerVisitKind::Thief) {
        return ExpandShoppingList(items);
    }
    std::vector<std::string> list;
    if (items.empty()) {
        return list;
    }
    const auto units = static_cast<std::size_t>(std::clamp(state.TheftTargetUnits, 0, 32));
    for (std::size_t i = 0; i < units; ++i) {
        // Cycles through the products until the target is met: two products and 5 units give
        // first, second, first, second, first. The early return for an empty list also keeps this
        // modulus from dividing by zero.
        list.push_back(items[i % items.size()].ProductId);
    }
    return list;
}

// Returns whether the visitor may come in, which is not the same as whether it became a thief. An
// empty id, an unknown event and an event of another kind return true with the state untouched; a
// thief without a usable day or shelf count returns false.
bool CustomerEntityAuthorityRuntime::ConfigureEventVisitor(State& state, std::string_view eventId) {
    if (eventId.empty()) {
        return true;
    }
    const auto rules = _module->EventRules();
    std::optional<ThiefEventDefinition> thief;
    // An event the rules refuse to look up leaves `thief` empty, so after the report the visitor
    // takes the same path as one without a handler.
    try {
        if (rules && rules->Get(eventId).Kind == RandomEventKind::Thief) {
            thief = rules->GetThief(eventId);
        }
    } catch (const Foundation::InvalidOperationError& error) {
        Report(std::string("Event visitor ") + std::string(eventId) + " is unknown: " + error.what());
    }
    if (!thief) {
        // No handler for this kind of visitor: it comes in as an ordinary customer.
        Report("No visitor handler for event " + std::string(eventId) + "; admitted as an ordinary customer.");
        return true;
    }
    auto* context = WorldAs<ICustomerTheftContext>();
    const std::int32_t businessDay = context != nullptr ? context->BusinessDay() : 0;
    // The fallbacks 0 and -1 both lie outside the accepted ranges, so a world without this context
    // is refused by the test below. A shelf count of 0 is accepted.
    const std::int64_t shelfUnits = context != nullptr ? context->CaptureShelfUnits() : -1;
    if (businessDay < 1 || shelfUnits < 0) {
        Report("Thief requires authoritative day and shelf inventory; event visitor " + std::string(eventId) +
               " skipped.");
        return false;
    }
    state.VisitKind = CustomerVisitKind::Thief;
    state.RandomEventId = std::string(eventId);
    state.CheckoutStationId.clear();
    // A definition without a positive speed leaves the arrival's own speed in place.
    if (thief->WalkSpeedMillimetersPerSecond > 0) {
        state.WalkSpeedMillimetersPerSecond = thief->WalkSpeedMillimetersPerSecond;
    }
    // Limited to 32 because the list built later has one entry per target unit.
    state.TheftTargetUnits = std::clamp(thief->CalculateStolenUnits(businessDay, shelfUnits), 0, 32);
    return true;
}

// Builds the full behaviour of a visitor without adding it to the runtime; the callers do that.
// The order matters: ConfigureEventVisitor may change the visit kind, the target units and the
// speed, which the shopping list and the travel time below depend on. None means the visitor must
// not come in.
std::optional<CustomerEntityAuthorityRuntime::BehaviorState> CustomerEntityAuthorityRuntime::CreateArrivalBehavior(
    const CustomerEntityArrival& arrival) {
    BehaviorState behavior;
    auto& state = behavior.State;
    // Seed 9 with plan index 1 gives "customer-0000000000000009-1".
    state.EntityId = "customer-" + Hex16(arrival.CustomerSeed) + "-" + std::to_string(arrival.PlanIndex);
    state.PlanIndex = arrival.PlanIndex;
    _world->TryGetSpawnPoint(behavior.Position);
    // A world that offers spawn points by seed can replace the general one; otherwise the position
    // set above stays.
    if (auto* spawn = WorldAs<ICustomerSpawnWorld>()) {
        CustomerWorldPoint point;
        if (spawn->TryGetSpawnPoint(arrival.CustomerSeed, point)) {
            behavior.Position = point;
        }
    }
    CustomerWorldPoint entry;
    _world->TryGetEntryPoint(entry);
    state.ProductId = arrival.ShoppingList.empty() ? std::string() : arrival.ShoppingList.front().ProductId;
    state.VisualSeed = arrival.CustomerSeed;
    state.BrowsingOnly = arrival.BrowsingOnly;
    state.CheckoutStationId =
        arrival.BrowsingOnly ? std::string() : std::string(CheckoutStationWireContract::DefaultStationId);
    // At least 1, so that the travel time is worked out with a positive speed.
    state.WalkSpeedMillimetersPerSecond = std::max(1, arrival.WalkSpeedMillimetersPerSecond);
    state.Satisfaction = _balance->InitialSatisfaction();
    state.Phase = CustomerActivityPhase::Entering;
    state.Outcome = CustomerShoppingOutcome::None;
    if (!ConfigureEventVisitor(state, arrival.RandomEventId)) {
        return std::nullopt;
    }
    SetTarget(state, entry);
    behavior.Target.Point = entry;
    behavior.Shopping = arrival.BrowsingOnly ? std::vector<std::string>{}
                                             : BuildVisitorShopping(state, arrival.ShoppingList);
    behavior.Archetype = arrival.Archetype;
    behavior.BudgetCents = arrival.BudgetCents;
    behavior.DurableProductId = arrival.DurableProductId;
    behavior.DurableBudgetCents = arrival.DurableBudgetCents;
    // At this moment the whole list is planned. Storing its length now lets units appended later
    // be told apart from it.
    behavior.OriginalShoppingLength = static_cast<std::int32_t>(behavior.Shopping.size());
    behavior.RemainingMilliseconds = TravelMilliseconds(behavior.Position, entry, state.WalkSpeedMillimetersPerSecond);
    return behavior;
}

// Brings in one arrival of the day: builds its behaviour, tries to let it start as a pedestrian
// already on the street, stores it and enqueues the Entered change together with the street's
// plan.
void CustomerEntityAuthorityRuntime::OnArrival(const CustomerEntityArrival& arrival) {
    if (_commands == nullptr) {
        return;
    }
    auto created = CreateArrivalBehavior(arrival);
    if (!created) {
        _module->MarkCustomerDeparted(arrival.PlanIndex);  // never came in: the day must not wait for it
        return;
    }
    BehaviorState behavior = std::move(*created);
    auto& state = behavior.State;
    CustomerWorldPoint entry;
    const bool hasEntry = _world->TryGetEntryPoint(entry);

    // Admission from the street.
    Dependency admissionPlan;
    // Thieves skip this and walk in from their spawn point, as does a customer for whom the street
    // finds no pedestrian.
    if (_admissionStreet && hasEntry && state.VisitKind == CustomerVisitKind::Customer) {
        double approachSeconds = _balance->Data().PedestrianMaxApproachSeconds;
        std::int32_t keep = _balance->Data().MinimumAmbientPedestrians;
        // The callback may be unset, so it is tested before it is called, and it is asked last,
        // after the cheaper conditions hold.
        const bool tutorial = !arrival.Recruited && _module->Runtime().Statistics().EnteredCustomers == 1 &&
                              NeedsTutorialFirstCustomer && NeedsTutorialFirstCustomer();
        if (tutorial) {
            std::int64_t distance = 0;
            if (auto* travel = WorldAs<ICustomerTravelWorld>();
                travel != nullptr && travel->TryGetTravelDistanceMillimeters(behavior.Position, entry, distance) &&
                distance > 0) {
                // Millimetres divided by millimetres per second give seconds: 12000 mm at 1000
                // mm/s raises a limit of 10 to 12, while a limit of 15 stays. The tutorial
                // customer may thus take at least as long as the walk from its spawn point.
                approachSeconds = std::max(approachSeconds, static_cast<double>(distance) /
                                                                std::max(1, state.WalkSpeedMillimetersPerSecond));
            }
            // Sets aside the minimum of ambient pedestrians for this one admission.
            keep = 0;
        }
        CustomerAdmissionOriginDto origin;
        bool admitted = tutorial && _admissionStreet->TryPlanTutorialAdmission(entry, origin, admissionPlan);
        // A failed tutorial attempt falls back to an ordinary admission, still with the widened
        // limits. The plan and origin are reset first so that nothing from the failed attempt is
        // carried over.
        if (!admitted) {
            admissionPlan.reset();
            origin = {};
            admitted = _admissionStreet->TryPlanAdmission(entry, state.WalkSpeedMillimetersPerSecond, approachSeconds,
                                                          keep, origin, admissionPlan);
        }
        if (admitted) {
            state.AdmissionOrigin = origin;
            behavior.Position = {origin.XMillimeters, origin.YMillimeters, origin.ZMillimeters};
            // The travel time from CreateArrivalBehavior was measured from the spawn point and has
            // to be worked out again from the pedestrian's position.
            behavior.RemainingMilliseconds =
                TravelMilliseconds(behavior.Position, entry, state.WalkSpeedMillimetersPerSecond);
            // The change itself is merely enqueued further down, so the origin is reserved at
            // once.
            _admissionStreet->ReserveAdmission(origin);
        } else {
            admissionPlan.reset();
        }
    }
    const std::string cause = "customer-enter-" + Hex16(arrival.CustomerSeed);
    // This moves the behaviour into the map. `state` refers to the moved-from local afterwards,
    // which is why Enqueue gets a pointer to the stored entry.
    const auto [placed, inserted] = _behaviors.insert_or_assign(state.EntityId, std::move(behavior));
    (void)inserted;
    Enqueue(cause, CustomerEntityChangeKind::Entered, &placed->second.State, admissionPlan);
}

// Plans the entry of a promoted customer. Refusals are settled while planning; the customer is
// stored and the revision advanced in the accepted action, which first checks that the plan still
// holds.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanPromotedCustomer() {
    // At the largest revision the next one would wrap round to 0, so planning stops there.
    if (!IsIdle() || _stateRevision == std::numeric_limits<std::uint32_t>::max()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "顾客事务正在提交");
    }
    CustomerWorldPoint entry;
    CustomerWorldPoint exit;
    if (!_world->TryGetEntryPoint(entry) || !_world->TryGetExitPoint(exit)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "入口暂不可用");
    }
    CustomerEntityArrival arrival;
    try {
        arrival = _module->PrepareRecruitedCustomer();
    } catch (const Foundation::InvalidOperationError& refusal) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, refusal.what());
    }
    auto behavior = CreateArrivalBehavior(arrival);
    if (!behavior) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "入口暂不可用");
    }
    // Set before the commit copies the state, so that the stored customer and the announced one
    // both carry the mark.
    behavior->State.AdPromoted = true;
    CustomerEntityCommitDto commit;
    commit.StateRevision = _stateRevision + 1;
    commit.Kind = CustomerEntityChangeKind::Entered;
    commit.Customer = behavior->State;
    const std::uint32_t expected = _stateRevision;
    return Plan::Accept(
        [this, expected, arrival, behavior = std::move(*behavior), commit]() mutable {
            // The commit was built for the revision after `expected`. If either counter has moved
            // since planning, that number may be taken, and the plan is given up as stale.
            if (_stateRevision != expected || _reservedRevision != expected) {
                throw Commands::AuthorityStalePlanError("Stale promoted customer");
            }
            try {
                // Comes before the changes to the map and the revision, so a refusal leaves them
                // as they were.
                _module->CommitRecruitedCustomer(arrival);
            } catch (const Foundation::InvalidOperationError& stale) {
                throw Commands::AuthorityStalePlanError(stale.what());  // the day refused before changing
            }
            _behaviors.insert_or_assign(commit.Customer->EntityId, std::move(behavior));
            // Planned at revision 7, the entry takes 8, and the reservation moves to 8 before
            // Commit runs.
            _reservedRevision = commit.StateRevision;
            Commit(commit);
        },
        {EventOf(commit)});
}

// Turns one chosen pedestrian into a customer by joining two plans: the street's removal of the
// pedestrian and the store's new entry. Both take effect in one action and their events go out as
// one list.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanRecruitPedestrian(std::string_view id) {
    // A pedestrian id that already belongs to a customer is refused first, with one message for a
    // customer on the way out and another for one still shopping.
    if (const BehaviorState* customer = FindBehavior(id)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict,
                            customer->State.Phase == CustomerActivityPhase::Leaving
                                ? "这位顾客已经结束购物，暂时不会再进店"
                                : "这位顾客已经在来店购物，无需再次招揽");
    }
    if (!IsIdle() || _stateRevision == std::numeric_limits<std::uint32_t>::max()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "顾客事务正在提交，请重试");
    }
    constexpr const char* unavailable = "这位路人暂时无法进店";
    CustomerWorldPoint entry;
    CustomerWorldPoint exit;
    CustomerAdmissionOriginDto origin;
    std::optional<Plan> removal;
    // The order of the tests matters, as later ones use what earlier ones checked or filled in.
    // The last one refuses an origin that belongs to a pedestrian other than the one asked for.
    if (!_admissionStreet || !_world->TryGetEntryPoint(entry) || !_world->TryGetExitPoint(exit) ||
        !_admissionStreet->TryPlanSpecificAdmission(id, entry, origin, removal) || !removal ||
        !removal->Accepted() || origin.PedestrianId != id) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, unavailable);
    }
    CustomerEntityArrival arrival;
    try {
        arrival = _module->PrepareRecruitedCustomer();
    } catch (const Foundation::InvalidOperationError& refusal) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, refusal.what());
    }
    auto behavior = CreateArrivalBehavior(arrival);
    if (!behavior) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, unavailable);
    }
    behavior->State.AdmissionOrigin = origin;
    behavior->Position = {origin.XMillimeters, origin.YMillimeters, origin.ZMillimeters};
    // Replaces the time measured from the spawn point, since the customer starts where the
    // pedestrian stands.
    behavior->RemainingMilliseconds =
        TravelMilliseconds(behavior->Position, entry, behavior->State.WalkSpeedMillimetersPerSecond);
    CustomerEntityCommitDto commit;
    commit.StateRevision = _stateRevision + 1;
    commit.Kind = CustomerEntityChangeKind::Entered;
    commit.Customer = behavior->State;
    // The street's events come before the entry, matching the order in which the action applies
    // the two changes.
    auto events = removal->Events();
    events.push_back(EventOf(commit));
    const std::uint32_t expected = _stateRevision;
    // removal->Commit() hands over the street's action without running it; the lambda runs it
    // later. The lambda is mutable because it moves its behaviour into the map, so it is good for
    // one run.
    return Plan::Accept(
        [this, expected, arrival, behavior = std::move(*behavior), commit, street = removal->Commit()]() mutable {
            if (_stateRevision != expected || _reservedRevision != expected) {
                throw Commands::AuthorityStalePlanError("Stale recruited entity.");
            }
            try {
                _module->CommitRecruitedCustomer(arrival);  // first: it refuses before changing anything
            } catch (const Foundation::InvalidOperationError& stale) {
                throw Commands::AuthorityStalePlanError(stale.what());
            }
            // Runs after the day has accepted the recruit, so a refusal there leaves the
            // pedestrian on the street. The action may be empty, hence the test.
            if (street) {
                street();
            }
            _behaviors.insert_or_assign(commit.Customer->EntityId, std::move(behavior));
            _reservedRevision = commit.StateRevision;
            Commit(commit);
        },
        std::move(events));
}

// Takes one customer out per call. A customer not yet leaving gets two commits, an update that
// ends the visit and then the departure; one already leaving gets the departure alone.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanDrainCustomerForDevelopment() {
    // Up to two revisions are used, so the last two values are refused: from the maximum less 1,
    // adding 2 would wrap round to 0.
    if (!IsIdle() || _stateRevision >= std::numeric_limits<std::uint32_t>::max() - 1) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "顾客事务尚未就绪。");
    }
    const BehaviorState* chosen = nullptr;
    for (const auto& [id, behavior] : _behaviors) {  // ordinal order: the first of equals stays
        // Picks the highest queue index: among -1, 0 and 2 it is 2, so queues empty from the back.
        // Customers outside a queue, at -1, are chosen once nobody is queued.
        if (chosen == nullptr || behavior.State.QueueIndex > chosen->State.QueueIndex) {
            chosen = &behavior;
        }
    }
    // An empty store is not an error: the plan is accepted and changes nothing.
    if (chosen == nullptr) {
        return Plan::AcceptNoChange();
    }
    // Copied now because the action runs later, when the pointer into the map may no longer be
    // valid. The station and the queue flag come from the original state, as the update clears
    // both.
    const std::string id = chosen->State.EntityId;
    const std::string station = chosen->State.CheckoutStationId;
    const bool queued = chosen->State.QueueIndex >= 0;
    std::vector<CustomerEntityCommitDto> commits;
    auto final = chosen->State.Copy();
    if (final.Phase != CustomerActivityPhase::Leaving) {
        auto next = CaptureUninterruptedState(chosen->State);
        next.CheckoutStationId.clear();
        next.Phase = CustomerActivityPhase::Leaving;
        next.PaymentOpen = false;
        next.QueueIndex = -1;
        Detail::TakeItemsOffCounter(next);
        std::optional<CustomerSalesSummaryDto> sales;
        // A completed checkout or a purchase keeps its outcome. Otherwise the visit counts as a
        // forced unpaid exit and the sales summary changes with it.
        if (next.CheckoutStage != CustomerCheckoutStage::Completed &&
            next.Outcome != CustomerShoppingOutcome::Purchased) {
            next.CheckoutStage = CustomerCheckoutStage::None;
            next.Outcome = CustomerShoppingOutcome::ForcedUnpaidExit;
            // Theft needs both a thief and items in hand; a thief without items is recorded as a
            // closure exit like an ordinary customer.
            next.ForcedExitReason = next.VisitKind == CustomerVisitKind::Thief && !next.Items.empty()
                                        ? CustomerForcedExitReason::Theft
                                        : CustomerForcedExitReason::ForcedStoreClosure;
            // Takes the state after its outcome and reason are set, so the summary is worked out
            // from the final values.
            sales = CustomerSummaryRules::WithForcedExit(_sales, next);
        }
        CustomerQualityRules::Finalize(next, _balance->SatisfiedThreshold(), _balance->NeutralThreshold(), false);
        next.Feedback = CustomerFeedbackReason::None;
        CustomerEntityCommitDto update;
        update.StateRevision = _stateRevision + 1;
        update.Kind = CustomerEntityChangeKind::Updated;
        update.Customer = next;
        update.Sales = sales;
        commits.push_back(std::move(update));
        final = std::move(next);
    }
    CustomerEntityCommitDto departed;
    // Counts on from the commits already made: at revision 7 the update takes 8 and the departure
    // 9, or the departure takes 8 when there is no update.
    departed.StateRevision = _stateRevision + static_cast<std::uint32_t>(commits.size()) + 1;
    departed.Kind = CustomerEntityChangeKind::Departed;
    departed.Customer = final;
    commits.push_back(std::move(departed));
    std::vector<Protocol::DomainEventRecord> events;
    for (const auto& commit : commits) {
        events.push_back(EventOf(commit));
    }
    const std::uint32_t expected = _stateRevision;
    const std::int32_t planIndex = final.PlanIndex;
    return Plan::Accept(
        [this, expected, id, station, queued, planIndex, commits] {
            if (_stateRevision != expected || _reservedRevision != expected) {
                throw Commands::AuthorityStalePlanError("Stale GM departure.");
            }
            // The queue holds ids, so the entry has to go along with the customer, or the queue
            // would name someone who is no longer there.
            if (queued) {
                if (auto* queue = QueueOf(station)) {
                    std::erase(*queue, id);
                }
            }
            _behaviors.erase(id);
            ++_behaviorErasures;
            // The customer may be waiting for displacement at a station other than its own, so the
            // id is removed from the sets of all stations.
            for (auto& [pendingStation, ids] : _pendingDisplacements) {
                ids.erase(id);
            }
            _module->MarkCustomerDeparted(planIndex);
            // Reserves up to the last revision before the first Commit, which covers both commits
            // when there are two.
            _reservedRevision = commits.back().StateRevision;
            for (const auto& commit : commits) {
                Commit(commit);
            }
        },
        std::move(events));
}

// Refuses whatever the event id, so the parameter stays unnamed.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanSummonEvent(std::string_view) {
    return Plan::Reject(AuthorityCommandRejection::PermissionDenied, "正式版本不支持 GM 召唤。");
}

// The payload is checked before the refusal, so a malformed request is answered with
// InvalidPayload and a well-formed one with PermissionDenied.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanSummonCommand(
    const Commands::AuthorityCommandContext&, std::string_view payload) {
    std::optional<SummonRandomEventRequestDto> request;
    if (!CustomerJson::TryRead(payload, request)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "召唤请求无效。");
    }
    // A payload can read successfully and still hold no request, so that is tested before the
    // request id is used.
    if (!request || !Multiplayer::Core::NetworkIdentityRules::IsValidStableId(request->RequestId)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "召唤请求标识无效。");
    }
    return PlanSummonEvent(request->EventId);
}

// Each call makes a new handler that refers back to this runtime.
std::shared_ptr<Commands::IAuthorityCommandHandler> CustomerEntityAuthorityRuntime::CreateSummonEventHandler() {
    return std::make_shared<SummonEventHandler>(*this);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
