// The cashier side of the customer authority: the commands 234 (scan), 235 (payment interaction) and 232 (payment)
// of a player in cashier mode, and the same steps for an employee cashier, with their labour records.

#include <algorithm>
#include <limits>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/shared/customer_balance_rules.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using namespace Shared;
using Commands::AuthorityCommandRejection;

namespace {

// Turns a cashier's scan, the opening or closing of a payment and the final payment into plans:
// each method checks the request, edits a copy of the customer's state and wraps it in a commit
// with the next revision. The live state changes when the plan's commit function runs, so a
// rejected plan leaves the customer as it was. The player entry points parse JSON and check queue
// position and counter lease; PlanScanItem and CompleteCheckout hold the steps that do not depend
// on who operates the counter. A customer passes from Placing through Presenting and
// AwaitingPayment to Completed.
constexpr const char* LeaseRequired = "请先取得收银台使用权。";
constexpr const char* Recovering = "顾客正在恢复。";

// Both steps, xor-shift and multiplication by an odd constant, are reversible, so two different
// inputs cannot give the same output. The multiplications rely on unsigned overflow wrapping.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The double-scan roll: a SplitMix64 sequence seeded from the customer and the item.
int DoubleScanRoll(std::uint64_t visualSeed, std::int32_t itemId) {
    // The item id is sign-extended before the multiplication, so a negative id also gives a
    // well-defined value. With no other input, planning the same scan again repeats the roll
    // instead of granting a new chance.
    std::uint64_t state = visualSeed ^ 0xD6E8FEB86659FD93ULL ^
                          (static_cast<std::uint64_t>(static_cast<std::int64_t>(itemId)) * 0x9E3779B97F4A7C15ULL);
    for (;;) {
        state += 0x9E3779B97F4A7C15ULL;
        const std::uint64_t draw = Mix(state);
        // 2^64 leaves 16 when divided by 100, so dropping the 16 lowest draws leaves a range that
        // 100 divides evenly. Without this, results 0 to 15 would come up slightly more often than
        // 16 to 99.
        if (draw >= 16) {
            return static_cast<int>(draw % 100);
        }
    }
}

}  // namespace

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanScan(const Commands::AuthorityCommandContext& context,
                                                                        std::string_view payload) {
    std::optional<CheckoutScanRequestDto> request;
    if (!CustomerJson::TryRead(payload, request)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "扫码请求无效。");
    }
    // An empty request, a blank id and an unknown customer all end as a null behavior. The null
    // test below therefore also guards the later uses of request.
    BehaviorState* behavior = request && !Foundation::Text::IsNullOrWhiteSpace(request->RequestId) &&
                                      !Foundation::Text::IsNullOrWhiteSpace(request->CustomerEntityId)
                                  ? Find(request->CustomerEntityId)
                                  : nullptr;
    if (behavior == nullptr || behavior->State.Phase != CustomerActivityPhase::WaitingForCheckout ||
        behavior->State.CheckoutStage != CustomerCheckoutStage::Placing || !IsQueueHead(*behavior)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "当前顾客还不能扫码。");
    }
    // The lease is compared with the station stored in the customer's state, not one named by the
    // client, so a lease on another counter does not help.
    if (!_checkoutStation->IsOwned(context, request->LeaseId, behavior->State.CheckoutStationId)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, LeaseRequired);
    }
    return PlanScanItem(*behavior, request->ItemId, context.TrustedSenderPlayerId(), {});
}

// Does not check queue position, stage or lease; PlanScan does that before calling. An empty
// operatorId skips the double-scan roll, and an empty employeeId skips the employee's labour
// record.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanScanItem(BehaviorState& behavior,
                                                                            std::int32_t itemId,
                                                                            std::string_view operatorId,
                                                                            std::string_view employeeId) {
    if (behavior.State.IsInterrupted) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, Recovering);
    }
    auto proposal = behavior.State.Copy();
    // The search runs from the back, so if an item id occurs more than once the last entry
    // decides. The comparison with rend must come first, because the other two conditions
    // dereference the iterator.
    auto unit = std::find_if(proposal.Items.rbegin(), proposal.Items.rend(),
                             [itemId](const CheckoutItemDto& item) { return item.ItemId == itemId; });
    if (unit == proposal.Items.rend() || unit->Scanned || unit->SlotIndex < 0) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "商品尚未摆出或已经扫码。");
    }
    unit->Scanned = true;
    // A negative slot means the item is not lying on the counter, so this also keeps it out of the
    // bonus search below.
    unit->SlotIndex = -1;
    std::int32_t units = 1;
    if (DoubleScanChancePercent && !operatorId.empty()) {
        const std::int32_t chance = DoubleScanChancePercent(operatorId);
        // A chance outside 0 to 100 is treated as a broken setting and throws, unlike a bad
        // request, which is answered with a rejection.
        if (chance < 0 || chance > 100) {
            throw Foundation::InvalidOperationError("Invalid double scan chance.");
        }
        // The roll lies between 0 and 99. A chance of 25 wins on 0 to 24, a chance of 100 wins on
        // every roll, and 0 skips the roll altogether.
        if (chance > 0 && DoubleScanRoll(proposal.VisualSeed, itemId) < chance) {
            // The unit scanned above is already marked, so it cannot be found again. If nothing
            // else lies on the counter, the won roll has no effect and units stays 1.
            const auto other = std::find_if(proposal.Items.begin(), proposal.Items.end(),
                                            [](const CheckoutItemDto& item) { return !item.Scanned && item.SlotIndex >= 0; });
            if (other != proposal.Items.end()) {
                other->Scanned = true;
                other->SlotIndex = -1;
                units = 2;
            }
        }
    }
    // Must follow the bonus scan, since the bonus may take the last item. Items not yet laid out
    // count as unscanned and keep the customer in Placing.
    const bool allScanned = std::all_of(proposal.Items.begin(), proposal.Items.end(),
                                        [](const CheckoutItemDto& item) { return item.Scanned; });
    if (allScanned) {
        proposal.CheckoutStage = CustomerCheckoutStage::Presenting;
        // The method is picked from the balance and the customer's seed, so the cashier has no
        // influence on it. CompleteCheckout later insists on this choice.
        proposal.PaymentMethod = CustomerBalanceRules::SelectPaymentMethod(*_balance, proposal.VisualSeed);
    }
    const auto commit = NextCommandCommit(proposal);
    if (!commit) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer entity revision space is exhausted.");
    }
    const std::string id = proposal.EntityId;
    std::vector<Protocol::DomainEventRecord> events{EventOf(*commit)};
    // Names the item the cashier asked for, for example "scan:c1:7" for item 7 of customer c1. A
    // double scan stays one record under that source, with units set to 2 in the career signal.
    const std::string source = "scan:" + id + ":" + std::to_string(itemId);
    const bool natural = !proposal.DevelopmentSpawn;
    // Both labour signals are optional: without one the scan is still accepted, just with fewer
    // events.
    if (auto career = _facilities->LaborSignal(operatorId, CareerActionKind::Scan, source, units, natural)) {
        events.push_back(std::move(*career));
    }
    if (!employeeId.empty()) {
        if (auto growth = _facilities->EmployeeLaborSignal(employeeId, EmployeeWorkKind::Scan, source, natural)) {
            events.push_back(std::move(*growth));
        }
    }
    // Captures the id and a copy of the commit instead of the behavior reference, because the plan
    // runs later and the customer is looked up again then.
    return Plan::Accept(
        [this, id, commit = *commit, allScanned] {
            RequireNext(commit);
            _reservedRevision = commit.StateRevision;
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
                // Starts the 750 ms countdown of the new Presenting stage. Earlier scans leave the
                // running countdown alone.
                if (allScanned) {
                    target->RemainingMilliseconds = 750;
                }
            }
            Commit(commit);
        },
        std::move(events));
}

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanPaymentInteraction(
    const Commands::AuthorityCommandContext& context, std::string_view payload) {
    std::optional<CheckoutPaymentInteractionDto> request;
    if (!CustomerJson::TryRead(payload, request)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "支付交互请求无效。");
    }
    constexpr const char* unavailable = "当前无法打开付款操作。";
    if (!request || Foundation::Text::IsNullOrWhiteSpace(request->RequestId) ||
        Foundation::Text::IsNullOrWhiteSpace(request->CustomerEntityId)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, unavailable);
    }
    BehaviorState* behavior = Find(request->CustomerEntityId);
    // WeChat has no payment to open by hand, and CompleteCheckout accepts it with PaymentOpen
    // false, so a request to open or close one is refused here.
    if (behavior == nullptr || behavior->State.CheckoutStage != CustomerCheckoutStage::AwaitingPayment ||
        !IsQueueHead(*behavior) || behavior->State.PaymentMethod == CheckoutPaymentMethod::WeChat) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, unavailable);
    }
    if (!_checkoutStation->IsOwned(context, request->LeaseId, behavior->State.CheckoutStationId)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, LeaseRequired);
    }
    // A repeated request succeeds without using up a revision or sending an event.
    if (behavior->State.PaymentOpen == request->Open) {
        return Plan::AcceptNoChange();
    }
    auto proposal = behavior->State.Copy();
    proposal.PaymentOpen = request->Open;
    const auto commit = NextCommandCommit(proposal);
    if (!commit) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer entity revision space is exhausted.");
    }
    const std::string id = proposal.EntityId;
    return Plan::Accept(
        [this, id, commit = *commit] {
            RequireNext(commit);
            _reservedRevision = commit.StateRevision;
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
            }
            Commit(commit);
        },
        {EventOf(*commit)});
}

// Opens a payment without a client request: there is no context to check a lease against, so the
// caller must have settled who may act at this counter. Unlike PlanPaymentInteraction it cannot
// close a payment.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanOpenPayment(std::string_view customerId) {
    BehaviorState* behavior = Find(customerId);
    if (behavior == nullptr || !IsQueueHead(*behavior) ||
        behavior->State.CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "当前无法打开付款操作。");
    }
    if (behavior->State.IsInterrupted) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, Recovering);
    }
    if (behavior->State.PaymentOpen) {
        return Plan::AcceptNoChange();
    }
    auto proposal = behavior->State.Copy();
    proposal.PaymentOpen = true;
    const auto commit = NextCommandCommit(proposal);
    if (!commit) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer entity revision space is exhausted.");
    }
    const std::string id = proposal.EntityId;
    return Plan::Accept(
        [this, id, commit = *commit] {
            RequireNext(commit);
            _reservedRevision = commit.StateRevision;
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
            }
            Commit(commit);
        },
        {EventOf(*commit)});
}

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanCheckout(
    const Commands::AuthorityCommandContext& context, std::string_view payload) {
    std::optional<CheckoutCustomerRequestDto> request;
    if (!CustomerJson::TryRead(payload, request)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Checkout request JSON is invalid.");
    }
    BehaviorState* behavior = request && !Foundation::Text::IsNullOrWhiteSpace(request->RequestId) &&
                                      !Foundation::Text::IsNullOrWhiteSpace(request->CustomerEntityId)
                                  ? Find(request->CustomerEntityId)
                                  : nullptr;
    // The scanned prices are summed in 64 bits and must match the total exactly. With items of 300
    // and 450 and a total of 750, a missing scan of the second gives 300 and the payment is
    // refused. A total of zero is refused too.
    const auto ready = [this](const BehaviorState& candidate) {
        const auto& state = candidate.State;
        std::int64_t scanned = 0;
        for (const auto& item : state.Items) {
            if (item.Scanned) {
                scanned += item.PriceCents;
            }
        }
        return state.Phase == CustomerActivityPhase::WaitingForCheckout && state.TotalPriceCents > 0 &&
               state.CheckoutStage == CustomerCheckoutStage::AwaitingPayment && scanned == state.TotalPriceCents &&
               IsQueueHead(candidate);
    };
    if (behavior == nullptr || !ready(*behavior)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "The customer is not ready for checkout.");
    }
    if (!_checkoutStation->IsOwned(context, request->LeaseId, behavior->State.CheckoutStationId)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, LeaseRequired);
    }
    return CompleteCheckout(*behavior, *request, context.TrustedSenderPlayerId(), false);
}

// Relies on the caller for stage, queue position and scanned sum. The employee flag decides how
// actorId is read: as an employee for the labour record, or as a player for the career record.
Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::CompleteCheckout(
    BehaviorState& behavior, const CheckoutCustomerRequestDto& request, std::string_view actorId, bool employee) {
    const auto& state = behavior.State;
    if (state.IsInterrupted) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, Recovering);
    }
    const auto& automatic = _facilities->AutomaticEmployeePayment;
    // Any method but WeChat needs an opened payment first, unless an employee is paying out the
    // customer and the automatic-payment hook is set and agrees to the method. The hook is tested
    // before it is called, as it may be empty.
    if (state.PaymentMethod != CheckoutPaymentMethod::WeChat && !state.PaymentOpen &&
        !(employee && automatic && automatic(state.PaymentMethod))) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "请先与顾客手中的支付物交互。");
    }
    if (request.Payment.Method != state.PaymentMethod) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "支付方式由顾客决定。");
    }
    // Filled in by the validation. This amount, not the state's total, goes to both the economy
    // and the sales summary, so the two agree.
    std::int32_t net = 0;
    std::string error;
    if (!CheckoutPaymentRules::TryValidate(request.Payment, state.TotalPriceCents, net, error)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, error);
    }
    std::optional<Plan> economy;
    std::string failure;
    // The economy may fail, return no plan or return a rejected one; all three stop the checkout
    // before a customer commit is made. The general text stands in when no reason was given.
    if (!_world->TryPlanCheckout(request.RequestId, actorId, state.EntityId, net, economy, failure) || !economy ||
        !economy->Accepted()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict,
                            failure.empty() ? "Checkout could not be completed." : failure);
    }
    auto proposal = state.Copy();
    proposal.CheckoutStage = CustomerCheckoutStage::Completed;
    proposal.PaymentOpen = false;
    proposal.Outcome = CustomerShoppingOutcome::Purchased;
    auto commit = NextCommandCommit(proposal);
    if (!commit) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer entity revision space is exhausted.");
    }
    // The new sales totals travel in the same commit as the Completed stage, so a receiver gets
    // both together.
    commit->Sales = CustomerSummaryRules::WithSale(_sales, proposal, net);
    std::vector<Protocol::DomainEventRecord> events = economy->Events();
    events.push_back(EventOf(*commit));
    const std::string id = proposal.EntityId;
    // Holds just the customer's id, so a customer has one checkout source, whoever serves it.
    const std::string source = "checkout:" + id;
    const bool natural = !proposal.DevelopmentSpawn;
    auto labor = employee ? _facilities->EmployeeLaborSignal(actorId, EmployeeWorkKind::Checkout, source, natural)
                          : _facilities->LaborSignal(actorId, CareerActionKind::Checkout, source, 1, natural);
    if (labor) {
        events.push_back(std::move(*labor));
    }
    // Nests the economy's commit function inside the customer's, so money and customer state
    // change in one plan. The function may be empty, hence the test before the call. The 650 ms
    // set at the end time the Completed stage.
    return Plan::Accept(
        [this, id, commit = *commit, inner = economy->Commit()] {
            RequireNext(commit);  // before the economy's change
            if (inner) {
                inner();
            }
            _reservedRevision = commit.StateRevision;
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
                target->RemainingMilliseconds = 650;
            }
            Commit(commit);
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
