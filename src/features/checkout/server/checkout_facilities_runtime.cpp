/*
 * Turns the state of a station, its queue head and the world's facilities into plans, and leaves
 * the changes to each plan's commit. An employee's work step reads the station and then the queue
 * head, and asks the customer side for one scan, a payment opening or a completed payment. A
 * displacement wraps the station authority's plan in the re-queueing of the counter's customers.
 * The sweep hands its plans to the command queue of the server given to Register, so until that
 * call it does nothing. Sweep and displacement share one test for unfinished work, which keeps
 * them from planning on customer state that is about to change.
 */
#include "features/checkout/server/checkout_facilities_runtime.hpp"

#include <string>
#include <utility>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Commands::AuthorityCommandRejection;
using Shared::CheckoutCustomerRequestDto;
using Shared::CheckoutPaymentMethod;
using Shared::CheckoutPaymentRules;
using Shared::CustomerCheckoutStage;

namespace {

Commands::AuthorityCommandPlan Conflict(std::string_view text) {
    return Commands::AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// Adds in 64 bits, so a long basket of 32-bit prices does not overflow before it is compared with
// the bill. Units not yet scanned are left out: 1134 scanned and 100 unscanned give 1134.
std::int64_t ScannedTotalCents(const CheckoutQueueHead& head) noexcept {
    std::int64_t total = 0;
    for (const auto& item : head.Items) {
        if (item.Scanned) {
            total += item.PriceCents;
        }
    }
    return total;
}

}  // namespace

CheckoutFacilitiesRuntime::CheckoutFacilitiesRuntime(std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module,
                                                     CheckoutStationAuthorityRuntime* stations,
                                                     std::shared_ptr<ICheckoutCustomerSide> customers,
                                                     std::shared_ptr<const ICustomerFacilityWorld> world,
                                                     bool followSimulationSteps)
    : _module(std::move(module)), _stations(stations), _customers(std::move(customers)), _world(std::move(world)) {
    // The three checks come before the binding and the subscription below, so a constructor that
    // throws has not touched the station authority or the module.
    if (!_module) {
        throw Foundation::ArgumentNullError("module");
    }
    if (_stations == nullptr) {
        throw Foundation::ArgumentNullError("stations");
    }
    if (!_customers) {
        throw Foundation::ArgumentNullError("customers");
    }
    // Bound to the world, not to this object: the station authority may outlive it.
    _stations->BindAvailability([world = _world](std::string_view stationId) {
        return !world || world->IsCheckoutOperational(stationId);
    });
    if (followSimulationSteps) {
        // The handler captures this, so the subscription must not outlast the object. Holding it
        // in _ticked ties the two together, and Dispose can end it sooner.
        _ticked = _module->SimulationTicked().Subscribe(
            [this](std::int32_t milliseconds) { ReconcileFacilities(milliseconds); });
    }
}

void CheckoutFacilitiesRuntime::BindEmployees(std::shared_ptr<const IEmployeeCashierRoster> roster) {
    _roster = std::move(roster);
    if (!_roster) {
        EmployeeAssignmentValidator = nullptr;
        EmployeeStaffingQuery = nullptr;
        return;
    }
    // The two functions below hold this bare pointer, and _roster is what keeps it alive. A copy
    // of either function kept elsewhere must not be called after another roster is bound or this
    // object is gone.
    const IEmployeeCashierRoster* employees = _roster.get();
    EmployeeAssignmentValidator = [employees](std::string_view employeeId, std::string_view stationId) {
        return employees->OwnsStation(employeeId, stationId);
    };
    EmployeeStaffingQuery = [employees](std::string_view stationId) {
        return employees->HasCashierAtStation(stationId);
    };
}

void CheckoutFacilitiesRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (server == nullptr) {
        throw Foundation::ArgumentNullError("server");
    }
    _server = server;
}

void CheckoutFacilitiesRuntime::Dispose() noexcept {
    // The subscription goes first, so no tick arrives afterwards. Should the customer authority
    // still call ReconcileFacilities directly, the null server makes it return at once.
    _ticked = Foundation::Subscription();
    _server = nullptr;
}

bool CheckoutFacilitiesRuntime::IsCheckoutOperational(std::string_view stationId) const {
    return !_world || _world->IsCheckoutOperational(stationId);
}

std::optional<Shared::CheckoutStationStateDto> CheckoutFacilitiesRuntime::CaptureCheckoutStation(
    std::string_view stationId) const {
    return _stations->Capture(stationId);
}

bool CheckoutFacilitiesRuntime::HasCheckoutStation(std::string_view stationId) const {
    return _stations->HasStation(stationId);
}

bool CheckoutFacilitiesRuntime::EmployeeAwaitingPayment(std::string_view stationId) const {
    // Tells nothing about whether the payment is already open: a head waiting for the hand-over
    // and one ready to pay both answer true.
    const auto head = _customers->QueueHead(stationId);
    return head && !head->Interrupted && head->Stage == CustomerCheckoutStage::AwaitingPayment;
}

CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanEmployeeCheckout(std::string_view employeeId,
                                                                                std::string_view stationId) {
    // Usability is tested before the assignment, so at a broken counter even an employee who is
    // not its cashier gets an accepted plan without change, not a refusal.
    if (!IsCheckoutOperational(stationId)) {
        return Plan::AcceptNoChange();
    }
    const auto station = _stations->Capture(stationId);
    // A player's lease, even a lapsed one not yet released, keeps the employee off the station.
    if (!station || !station->OwnerPlayerId.empty() || !EmployeeAssignmentValidator ||
        !EmployeeAssignmentValidator(employeeId, stationId)) {
        // An unknown station and an unset validator end here too: without a validator no employee
        // counts as assigned.
        return Conflict(EmployeeRefusal);
    }
    const auto head = _customers->QueueHead(stationId);
    // From here on the employee is entitled to work, so having nothing to do is an accepted empty
    // plan and not a conflict.
    if (!head || !head->WaitingForCheckout || head->Interrupted) {
        return Plan::AcceptNoChange();
    }
    switch (head->Stage) {
        case CustomerCheckoutStage::Placing:
            for (const auto& item : head->Items) {
                // A negative slot means the unit is not on the counter, so it is skipped, not
                // waited for. The first match in basket order wins, and the rest are left to later
                // steps.
                if (!item.Scanned && item.SlotIndex >= 0) {
                    return _customers->PlanScanItem(head->CustomerId, item.ItemId, employeeId);
                }
            }
            return Plan::AcceptNoChange();
        case CustomerCheckoutStage::AwaitingPayment:
            // Payment needs a positive bill that the scanned units add up to exactly. A bill of
            // 1234 with 1134 scanned yields no change, and so does a bill of 0 even though the
            // sums agree.
            if (head->TotalPriceCents <= 0 || ScannedTotalCents(*head) != head->TotalPriceCents) {
                return Plan::AcceptNoChange();
            }
            // Cash and card need an open payment unless AutomaticEmployeePayment accepts the
            // method, so they normally take two steps: this one opens the payment and a later one
            // pays. WeChat goes straight to paying.
            if (head->Method != CheckoutPaymentMethod::WeChat && !head->PaymentOpen &&
                !(AutomaticEmployeePayment && AutomaticEmployeePayment(head->Method))) {
                return _customers->PlanOpenPayment(head->CustomerId);
            }
            return PlanEmployeePayment(employeeId, *head);
        default:
            return Plan::AcceptNoChange();
    }
}

// Builds the request a player's checkout would otherwise supply, filling just the amounts that
// belong to the method. LeaseId stays empty, since the employee works without a lease.
CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanEmployeePayment(std::string_view employeeId,
                                                                              const CheckoutQueueHead& head) {
    CheckoutCustomerRequestDto request;
    request.Payment.Method = head.Method;
    request.Payment.BillCents = head.TotalPriceCents;
    switch (head.Method) {
        case CheckoutPaymentMethod::Cash:
            // The shared rules supply both amounts. For a bill of 1234 they give 2000 handed over
            // and 770 in change, so the change may exceed the exact difference of 766.
            request.Payment.GivenCents = CheckoutPaymentRules::CashGivenCents(head.TotalPriceCents);
            request.Payment.ChangeCents = CheckoutPaymentRules::MinimumCashChangeCents(head.TotalPriceCents);
            break;
        case CheckoutPaymentMethod::Card:
            request.Payment.EnteredCents = head.TotalPriceCents;
            break;
        default:
            break;
    }
    // Drawn anew for each plan, so planning the same payment twice gives two different request
    // ids.
    request.RequestId = Networking::Protocol::Codec::NewRandomHexId128();
    request.CustomerEntityId = head.CustomerId;
    return _customers->PlanCompleteCheckout(head.CustomerId, request, employeeId);
}

// The tests at the top run before the other settings are called, so a signal that is not wanted
// costs no outfit or day lookup. A missing outfit setting leaves the outfit unset, and a missing
// day setting gives day 0.
CheckoutFacilitiesRuntime::DomainEvent CheckoutFacilitiesRuntime::LaborSignal(std::string_view actorPlayerId,
                                                                              CareerActionKind kind,
                                                                              std::string_view sourceId,
                                                                              std::int32_t units, bool natural) const {
    if (!CareerSignal || actorPlayerId.empty() || !natural) {
        return std::nullopt;
    }
    CareerLaborRecord record;
    record.ActorPlayerId = std::string(actorPlayerId);
    if (CareerOutfit) {
        record.OutfitId = CareerOutfit(actorPlayerId);
    }
    record.SourceId = std::string(sourceId);
    record.BusinessDay = CareerBusinessDay ? CareerBusinessDay() : 0;
    record.Kind = kind;
    record.Units = units;
    record.Natural = true;
    return CareerSignal(record);
}

// Unlike a player's record there is no check for an empty id and no outfit. The units are fixed at
// 1 and the day falls back to 0.
CheckoutFacilitiesRuntime::DomainEvent CheckoutFacilitiesRuntime::EmployeeLaborSignal(std::string_view employeeId,
                                                                                      EmployeeWorkKind kind,
                                                                                      std::string_view sourceId,
                                                                                      bool natural) const {
    if (!natural || !EmployeeGrowthSignal) {
        return std::nullopt;
    }
    EmployeeLaborRecord record{std::string(employeeId), std::string(sourceId), kind, 1,
                               EmployeeGrowthBusinessDay ? EmployeeGrowthBusinessDay() : 0, true};
    return EmployeeGrowthSignal(record);
}

// Covers work in two places: commits the customer side still awaits, and system plans queued but
// not yet run. Before Register and after Dispose just the first one counts.
bool CheckoutFacilitiesRuntime::HasPendingWork() const {
    return _customers->HasPendingCustomerCommits() ||
           (_server != nullptr && _server->Commands().QueuedSystemPlanCount() != 0);
}

void CheckoutFacilitiesRuntime::ReconcileFacilities(std::int64_t /*elapsedMilliseconds*/) {
    // The order matters, because TryPlanThiefDeparture may itself plan a change. It is asked once
    // nothing else is pending, and when it answers true it has used up this step.
    if (_server == nullptr || HasPendingWork() || _customers->TryPlanThiefDeparture()) {
        return;
    }
    const auto enqueue = [this](std::string_view prefix, std::string_view id, const Plan& plan) {
        // Rejected and empty plans are dropped, so the queue holds no entry that would block later
        // sweeps through HasPendingWork without changing anything.
        if (plan.Accepted() && !plan.Events().empty()) {
            // The customer state revision is part of the cause id, so displacing the same station
            // again after a customer change gets a different id.
            _server->Commands().EnqueueSystemPlan(
                Shared::CheckoutStationWireContract::BoundedCauseId(prefix, id, _customers->StateRevision()), plan);
        }
    };
    const std::size_t queued = _customers->QueuedStationIds(_queuedStations);
    for (std::size_t i = 0; i < queued; ++i) {
        const std::string& stationId = _queuedStations[i];
        // A healthy counter keeps its queue. One that is gone, unusable or has a displacement
        // still pending falls through to be emptied, even if it is usable again.
        if (_stations->HasStation(stationId) && IsCheckoutOperational(stationId) &&
            !_customers->IsDisplacementPending(stationId)) {
            continue;
        }
        // Returns whether or not anything was queued, so a displacement that yields no plan still
        // puts off the departures below to a later step.
        enqueue(DisabledCausePrefix, stationId, PlanDisplaceCheckoutStation(stationId, false, true));
        return;
    }
    if (const auto abandon = _customers->PlanNextRepairAbandonment()) {
        enqueue(AbandonCausePrefix, abandon->CustomerId, abandon->Plan);
        return;
    }
    if (const auto closing = _customers->PlanNextClosingDeparture()) {
        enqueue(ClosingCausePrefix, closing->CustomerId, closing->Plan);
    }
}

CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanCreateCheckoutStation(std::string_view stationId) {
    return _stations->PlanAddStation(stationId);
}

bool CheckoutFacilitiesRuntime::CanRelocateCheckoutStation(std::string_view stationId) const {
    const auto station = _stations->Capture(stationId);
    // An unknown station gives false as well, so callers refuse a missing counter just as they
    // refuse an occupied one.
    return station && station->OwnerPlayerId.empty();
}

CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanMoveCheckoutStation(std::string_view stationId) {
    return PlanDisplaceCheckoutStation(stationId, false, false);
}

CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanRemoveCheckoutStation(std::string_view stationId) {
    return PlanDisplaceCheckoutStation(stationId, true, false);
}

CheckoutFacilitiesRuntime::Plan CheckoutFacilitiesRuntime::PlanDisplaceCheckoutStation(std::string_view stationId,
                                                                                      bool removed, bool invalidated) {
    // An invalidated counter skips this test because its customers must leave even while a player
    // stands behind it.
    if (!invalidated && !CanRelocateCheckoutStation(stationId)) {
        return Conflict(OperatorPresentRefusal);
    }
    if (HasPendingWork()) {
        return Conflict(CommitPendingRefusal);
    }
    // Stays an empty accepted plan for a move, and for an invalidated counter that is usable or
    // has no operator. The customers can then be re-queued without a station change.
    Plan stationPlan = Plan::AcceptNoChange();
    if (removed) {
        stationPlan = _stations->PlanRemoveStation(stationId);
    } else if (invalidated && !IsCheckoutOperational(stationId)) {
        const auto station = _stations->Capture(stationId);
        if (station && !station->OwnerPlayerId.empty()) {
            stationPlan = _stations->PlanReleaseStation(stationId);
        }
    }
    // A rejected station plan goes back as it is, so customers are not moved away from a counter
    // that stays. With an empty queue the station's plan is the whole change.
    if (!stationPlan.Accepted() || _customers->QueueLength(stationId) == 0) {
        return stationPlan;
    }
    // The station plan is passed in, not queued separately, so that releasing or removing the
    // counter and moving its customers commit as one.
    return _customers->PlanRequeueDisplaced(stationId, stationPlan);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
