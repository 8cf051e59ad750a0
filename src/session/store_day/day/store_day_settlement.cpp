/*
 * Computes a day's operating charges and turns a finished day into a report, a combined plan and a
 * callback that commits the service day. Settlement first gathers sales, quality and curbside
 * figures, then plans the payment and the store progression, and joins the two only when both are
 * accepted. Changes wait in the returned plan and callback. While a day is open or closing, the
 * same progression is queued as a system plan, and ordered boxes are planned onto the delivery
 * stack separately.
 */
#include "session/store_day/day/store_day_settlement.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::CheckedAdd;
using Foundation::CheckedSubtract;
using Features::StoreDay::Shared::StoreDayChargesDto;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySettlementDto;

namespace {

std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    // The builtin reports overflow through its return value, so a product that does not fit throws
    // instead of wrapping.
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// Narrows the 64-bit transaction count to the 32-bit one the progression takes; a negative count
// or one above 2147483647 throws.
std::int32_t PaidCustomers(std::int64_t transactions) {
    if (transactions < 0 || transactions > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(transactions);
}

}  // namespace

StoreDayChargesDto StoreDaySettlement::CaptureOperatingCharges(std::int32_t) const {
    const std::int64_t expansions = _owner.OpenedExpansionCount();
    const std::int64_t equipment = _owner.EquipmentElectricityCents();
    // Checked before any arithmetic, since a negative count or cost would lower the charges
    // instead of failing.
    if (expansions < 0 || equipment < 0) {
        throw Foundation::InvalidOperationError("Invalid operating facilities.");
    }
    const auto& balance = _owner.StoreBalance();
    StoreDayChargesDto charges;
    // With a base rent of 5000, 1000 per expansion and 3 expansions, the rent is 8000 cents.
    charges.RentCents = CheckedAdd(balance.DailyBaseRentCents, CheckedMultiply(balance.DailyExpansionRentCents, expansions));
    charges.ElectricityCents = CheckedAdd(balance.DailyBaseElectricityCents, equipment);
    charges.WagesCents = _owner.Services().Wages();
    charges.Validate();
    return charges;
}

// Works from the charges passed in and does not capture them again, so the report and the payment
// rest on the same amounts. The payment, the progression and the service day are each prepared
// here and take effect through what is returned.
Features::StoreDay::Server::StoreDaySettlementPlan StoreDaySettlement::PlanDailySettlement(
    std::int32_t day, const StoreDayChargesDto& lockedCharges) const {
    auto* customers = _owner.CustomerEntityAuthority();
    auto* economy = _owner.EconomyAuthority();
    auto* storeDay = _owner.StoreDayAuthority();
    if (customers == nullptr || economy == nullptr || storeDay == nullptr) {
        throw Foundation::InvalidOperationError("Bind StoreDay after configuring StoreDay and Economy authorities.");
    }
    const auto sales = customers->CaptureSales();
    const auto quality = customers->CaptureQuality();
    auto curbside = _owner.Services().CurbsideOf(day);
    // Curbside figures of another day are dropped, so its orders, revenue and cost count as 0 in
    // this report.
    if (curbside && curbside->Day != day) {
        curbside.reset();
    }
    auto& runtime = _owner.Customers()->Runtime();
    // Prepared now because the report needs the new reputation score; the commit is left to the
    // callback returned at the end.
    const auto prepared = runtime.PrepareServiceDay(day, quality);
    const std::int32_t satisfaction = Features::Customers::Shared::CustomerSummaryRules::AverageSatisfaction(quality);

    const std::int64_t total = lockedCharges.TotalCents();
    const Plan payment = economy->PlanOperatingSettlement("day." + std::to_string(day) + ".settlement", total, day);
    const Plan progress = _owner.Services().Progression(day, PaidCustomers(sales.Transactions), true, satisfaction);
    // The experience figures are read from the progress plan itself, so the report shows what that
    // plan would grant.
    const StoreProgressReport experience = _owner.Services().Progress(&progress);

    StoreDaySettlementDto report;
    report.HasDetails = true;
    report.DayNumber = day;
    report.EnteredCustomers = storeDay->CaptureSnapshot().EnteredCustomers;
    report.CarOrders = curbside ? curbside->DailyCompleted : 0;
    report.CarRevenueCents = curbside ? curbside->DailyRevenueCents : 0;
    report.RetailRevenueCents = sales.GrossRevenueCents;
    report.TipRevenueCents = _owner.Services().TipsOfDay(day);
    // Tips stay in their own field: car revenue of 1200, retail of 3400 and tips of 150 give a
    // revenue of 4600.
    report.RevenueCents = CheckedAdd(report.CarRevenueCents, report.RetailRevenueCents);
    // Curbside cost joins the cost of goods sold, while the cost of lost stock is reported
    // separately as stock loss.
    report.SoldCostCents = CheckedAdd(curbside ? curbside->DailyCostCents : 0, sales.SoldCostCents);
    report.ChangeLossCents = sales.ChangeLossCents;
    report.StockLossCents = sales.LostCostCents;
    report.RentCents = lockedCharges.RentCents;
    report.ElectricityCents = lockedCharges.ElectricityCents;
    report.WagesCents = lockedCharges.WagesCents;
    report.LoanPaymentCents = 0;
    report.PaidCustomers = sales.Transactions;
    report.EvaluatedCustomers = quality.EvaluatedCustomers;
    report.ServiceScore = satisfaction;
    report.ReputationScore = prepared.ReputationScore;
    report.BaseExperience = experience.BaseExperience;
    report.BonusExperience = experience.BonusExperience;
    report.ExtraExperience = experience.ExtraExperience;
    report.Level = experience.Level;

    // A rejected payment takes precedence over a rejected progression. The report goes back before
    // the closing balance, the business figures and the validation, and the empty callback leaves
    // the service day uncommitted.
    if (!payment.Accepted() || !progress.Accepted()) {
        return {report, payment.Accepted() ? progress : payment, {}};
    }
    // The payment is only planned at this point, so its total is subtracted from the current
    // balance by hand.
    report.ClosingBalanceCents =
        CheckedSubtract(economy->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary), total);
    _owner.Services().FillBusiness(report);
    report.Validate();

    std::vector<Networking::Protocol::DomainEventRecord> events = payment.Events();
    events.insert(events.end(), progress.Events().begin(), progress.Events().end());
    // Payment events precede progress events, and the commits run in the same order. Either commit
    // function may be empty, hence the checks before the calls. Without events the plan is a plain
    // no-change acceptance that carries neither commit.
    Plan plan = events.empty() ? Plan::AcceptNoChange()
                               : Plan::Accept(
                                     [pay = payment.Commit(), grow = progress.Commit()] {
                                         if (pay) {
                                             pay();
                                         }
                                         if (grow) {
                                             grow();
                                         }
                                     },
                                     std::move(events));
    auto* dayRuntime = &runtime;
    // The prepared day is copied into the callback, but the customer runtime is held by pointer
    // and must still exist when the callback runs.
    return {report, std::move(plan), [dayRuntime, prepared] { dayRuntime->CommitServiceDay(prepared); }};
}

void StoreDaySettlement::ObserveSalesProgress(std::int32_t) const {
    auto* server = _owner.AuthorityServer();
    auto* storeDay = _owner.StoreDayAuthority();
    auto* customers = _owner.CustomerEntityAuthority();
    // Waiting until no system plan is queued keeps repeated steps from piling up progressions
    // computed from the same sales.
    if (server == nullptr || storeDay == nullptr || customers == nullptr ||
        server->Commands().QueuedSystemPlanCount() > 0) {
        return;
    }
    const auto snapshot = storeDay->CaptureSnapshot();
    if (snapshot.DayNumber < 1 || (snapshot.Phase != StoreDayPhase::Open && snapshot.Phase != StoreDayPhase::Closing)) {
        return;
    }
    const std::int32_t paid = PaidCustomers(customers->CaptureSales().Transactions);
    // Passes false and a satisfaction of 0, where the settlement passes true and the day's
    // average.
    Plan plan = _owner.Services().Progression(snapshot.DayNumber, paid, false, 0);
    // A rejected plan, or one without events, is dropped; the next call computes the progression
    // afresh from the sales so far.
    if (plan.Accepted() && !plan.Events().empty()) {
        server->Commands().EnqueueSystemPlan(ProgressCauseId, std::move(plan));
    }
}

StoreDaySettlement::Plan StoreDaySettlement::PlanOrderDelivery(const Features::Orders::Shared::OrderStateDto& order,
                                                               std::int32_t boxIndex) const {
    auto* inventory = _owner.InventoryAuthority();
    const auto& router = _owner.Router();
    if (!_ground || !router || router->AuthorityPlayerId().empty() || inventory == nullptr) {
        return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                            "Delivery settings or authority are unavailable.");
    }
    // Both ids derive from the order and the box index, so planning the same box again repeats
    // them. Order "o7" with box 2 gives "o7.delivery.2" and "o7.box.2".
    const std::string index = std::to_string(boxIndex);
    return inventory->PlanDeliveryStackBox(order.OrderId + ".delivery." + index, order.ActorPlayerId,
                                           order.OrderId + ".box." + index, order.ProductId, _ground,
                                           order.UnitsPerBox);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
