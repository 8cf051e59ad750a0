// The checkout half of the customer authority: joining a station's queue, the counter stages of the queue head,
// and the cashier commands 234 (scan), 235 (payment interaction) and 232 (payment).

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

constexpr const char* LeaseRequired = "请先取得收银台使用权。";
constexpr const char* Recovering = "顾客正在恢复。";

void SetTarget(CustomerEntityStateDto& state, const CustomerWorldPoint& point) {
    state.TargetXMillimeters = point.XMillimeters;
    state.TargetYMillimeters = point.YMillimeters;
    state.TargetZMillimeters = point.ZMillimeters;
}

std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The double-scan roll: a SplitMix64 sequence seeded from the customer and the item.
int DoubleScanRoll(std::uint64_t visualSeed, std::int32_t itemId) {
    std::uint64_t state = visualSeed ^ 0xD6E8FEB86659FD93ULL ^
                          (static_cast<std::uint64_t>(static_cast<std::int64_t>(itemId)) * 0x9E3779B97F4A7C15ULL);
    for (;;) {
        state += 0x9E3779B97F4A7C15ULL;
        const std::uint64_t draw = Mix(state);
        if (draw >= 16) {
            return static_cast<int>(draw % 100);
        }
    }
}

}  // namespace

bool CustomerEntityAuthorityRuntime::IsCheckoutOperational(std::string_view stationId) {
    auto* facilities = WorldAs<ICustomerFacilityWorld>();
    return facilities == nullptr || facilities->IsCheckoutOperational(stationId);
}

bool CustomerEntityAuthorityRuntime::TryQueuePoint(std::string_view stationId, std::int32_t index,
                                                   CustomerWorldPoint& point) {
    point = {};
    if (auto* stations = WorldAs<ICustomerCheckoutStationsWorld>()) {
        return stations->TryGetCheckoutQueuePoint(stationId, index, point);
    }
    if (stationId != CheckoutStationWireContract::DefaultStationId) {
        return false;
    }
    if (auto* queue = WorldAs<ICustomerCheckoutQueueWorld>(); queue != nullptr && queue->TryGetCheckoutQueuePoint(index, point)) {
        return true;
    }
    if (!_world->TryGetCheckoutPoint(point)) {
        point = {};
        return false;
    }
    point.ZMillimeters = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(point.ZMillimeters) + 900LL * index, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    return true;
}

std::vector<std::string>* CustomerEntityAuthorityRuntime::QueueOf(std::string_view stationId) {
    const auto found = _checkoutQueues.find(std::string(stationId));
    return found == _checkoutQueues.end() ? nullptr : &found->second;
}

bool CustomerEntityAuthorityRuntime::AssignCheckoutQueue(BehaviorState& behavior, const Dependency& dependency) {
    std::vector<std::string> candidates;
    if (auto* stations = WorldAs<ICustomerCheckoutStationsWorld>()) {
        candidates = stations->GetOpenCheckoutStationIds();
    } else {
        candidates.emplace_back(CheckoutStationWireContract::DefaultStationId);
    }
    const CustomerWorldPoint origin = behavior.Position;
    std::string best;
    CustomerWorldPoint bestPoint;
    std::int64_t bestLoad = 0;
    std::int64_t bestDistance = 0;
    for (const auto& station : candidates) {
        if (station.empty() || !_checkoutStation->Capture(station) || !IsCheckoutOperational(station)) {
            continue;
        }
        auto& queue = _checkoutQueues[station];
        CustomerWorldPoint point;
        if (!TryQueuePoint(station, static_cast<std::int32_t>(queue.size()), point)) {
            continue;
        }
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
        const std::int64_t distance = dx * dx + dz * dz;
        const bool better = best.empty() || load < bestLoad || (load == bestLoad && distance < bestDistance) ||
                            (load == bestLoad && distance == bestDistance &&
                             Foundation::Text::Utf16OrdinalCompare(station, best) < 0);
        if (better) {
            best = station;
            bestPoint = point;
            bestLoad = load;
            bestDistance = distance;
        }
    }
    if (best.empty()) {
        return false;
    }
    auto& state = behavior.State;
    behavior.WaitingForRepair = false;
    behavior.RepairWaitingMilliseconds = 0;
    behavior.WaitingWalkMilliseconds = 0;
    if (state.Feedback == CustomerFeedbackReason::Impatient ||
        state.Feedback == CustomerFeedbackReason::UnstaffedCheckout ||
        state.Feedback == CustomerFeedbackReason::NoCheckout) {
        state.Feedback = CustomerFeedbackReason::None;
    }
    auto& queue = _checkoutQueues[best];
    state.CheckoutStationId = best;
    state.QueueIndex = static_cast<std::int32_t>(queue.size());
    queue.push_back(state.EntityId);
    state.CheckoutStage = CustomerCheckoutStage::Queued;
    state.Phase = CustomerActivityPhase::GoingToCheckout;
    SetTarget(state, bestPoint);
    behavior.ArrivalWaitMilliseconds = 0;
    behavior.RemainingMilliseconds =
        TravelMilliseconds(behavior.Position, bestPoint, state.WalkSpeedMillimetersPerSecond);
    EnqueueUpdate(state, "checkout", dependency);
    return true;
}

bool CustomerEntityAuthorityRuntime::IsQueueHead(const BehaviorState& behavior) const {
    const auto found = _checkoutQueues.find(behavior.State.CheckoutStationId);
    return found != _checkoutQueues.end() && !found->second.empty() &&
           found->second.front() == behavior.State.EntityId;
}

void CustomerEntityAuthorityRuntime::AdvanceCheckout(BehaviorState& behavior) {
    auto& state = behavior.State;
    if (state.CheckoutStationId.empty()) {
        behavior.Position = CurrentPosition(behavior);
        if (!AssignCheckoutQueue(behavior, std::nullopt)) {
            behavior.RemainingMilliseconds = 500;
        }
        return;
    }
    if (!IsQueueHead(behavior)) {
        behavior.RemainingMilliseconds = 100;
        return;
    }
    const std::int32_t place = std::max(1, _balance->CheckoutPlaceMilliseconds());
    switch (state.CheckoutStage) {
        case CustomerCheckoutStage::Queued: {
            const bool allScanned = !state.Items.empty() &&
                                    std::all_of(state.Items.begin(), state.Items.end(),
                                                [](const CheckoutItemDto& item) { return item.Scanned; });
            state.CheckoutStage = allScanned ? CustomerCheckoutStage::Presenting : CustomerCheckoutStage::Placing;
            behavior.RemainingMilliseconds = place;
            EnqueueUpdate(state, "begin-scan", std::nullopt);
            return;
        }
        case CustomerCheckoutStage::Placing: {
            const std::int32_t slots = std::clamp(_balance->CheckoutSlotCount(), 0, 12);
            std::vector<bool> taken(static_cast<std::size_t>(slots), false);
            for (const auto& item : state.Items) {
                if (!item.Scanned && item.SlotIndex >= 0 && item.SlotIndex < slots) {
                    taken[static_cast<std::size_t>(item.SlotIndex)] = true;
                }
            }
            bool placed = false;
            for (auto& item : state.Items) {
                if (item.Scanned || item.SlotIndex >= 0) {
                    continue;
                }
                const auto free = std::find(taken.begin(), taken.end(), false);
                if (free == taken.end()) {
                    break;
                }
                *free = true;
                item.SlotIndex = static_cast<std::int32_t>(free - taken.begin());
                placed = true;
            }
            if (placed) {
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
            const std::string station = state.CheckoutStationId;
            auto& queue = _checkoutQueues[station];
            queue.erase(queue.begin());
            state.QueueIndex = -1;
            BeginLeaving(behavior, CustomerShoppingOutcome::Purchased, std::nullopt);
            for (std::size_t i = 0; i < queue.size(); ++i) {
                BehaviorState* next = Find(queue[i]);
                if (next == nullptr) {
                    continue;
                }
                next->State.QueueIndex = static_cast<std::int32_t>(i);
                next->State.Phase = CustomerActivityPhase::GoingToCheckout;
                next->Position = CurrentPosition(*next);
                CustomerWorldPoint point;
                if (!TryQueuePoint(station, static_cast<std::int32_t>(i), point)) {
                    point = next->Position;
                }
                SetTarget(next->State, point);
                next->ArrivalWaitMilliseconds = 0;
                next->RemainingMilliseconds =
                    TravelMilliseconds(next->Position, point, next->State.WalkSpeedMillimetersPerSecond);
                EnqueueUpdate(next->State, "queue-advance", std::nullopt);
            }
            return;
        }
        default:
            behavior.RemainingMilliseconds = 100;
            return;
    }
}

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanScan(const Commands::AuthorityCommandContext& context,
                                                                        std::string_view payload) {
    std::optional<CheckoutScanRequestDto> request;
    if (!CustomerJson::TryRead(payload, request)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "扫码请求无效。");
    }
    BehaviorState* behavior = request && !Foundation::Text::IsNullOrWhiteSpace(request->RequestId) &&
                                      !Foundation::Text::IsNullOrWhiteSpace(request->CustomerEntityId)
                                  ? Find(request->CustomerEntityId)
                                  : nullptr;
    if (behavior == nullptr || behavior->State.Phase != CustomerActivityPhase::WaitingForCheckout ||
        behavior->State.CheckoutStage != CustomerCheckoutStage::Placing || !IsQueueHead(*behavior)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "当前顾客还不能扫码。");
    }
    if (!_checkoutStation->IsOwned(context, request->LeaseId, behavior->State.CheckoutStationId)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, LeaseRequired);
    }
    return PlanScanItem(*behavior, request->ItemId, context.TrustedSenderPlayerId());
}

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::PlanScanItem(BehaviorState& behavior,
                                                                            std::int32_t itemId,
                                                                            std::string_view operatorId) {
    if (behavior.State.IsInterrupted) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, Recovering);
    }
    auto proposal = behavior.State.Copy();
    auto unit = std::find_if(proposal.Items.rbegin(), proposal.Items.rend(),
                             [itemId](const CheckoutItemDto& item) { return item.ItemId == itemId; });
    if (unit == proposal.Items.rend() || unit->Scanned || unit->SlotIndex < 0) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "商品尚未摆出或已经扫码。");
    }
    unit->Scanned = true;
    unit->SlotIndex = -1;
    if (DoubleScanChancePercent && !operatorId.empty()) {
        const std::int32_t chance = DoubleScanChancePercent(operatorId);
        if (chance < 0 || chance > 100) {
            throw Foundation::InvalidOperationError("Invalid double scan chance.");
        }
        if (chance > 0 && DoubleScanRoll(proposal.VisualSeed, itemId) < chance) {
            const auto other = std::find_if(proposal.Items.begin(), proposal.Items.end(),
                                            [](const CheckoutItemDto& item) { return !item.Scanned && item.SlotIndex >= 0; });
            if (other != proposal.Items.end()) {
                other->Scanned = true;
                other->SlotIndex = -1;
            }
        }
    }
    const bool allScanned = std::all_of(proposal.Items.begin(), proposal.Items.end(),
                                        [](const CheckoutItemDto& item) { return item.Scanned; });
    if (allScanned) {
        proposal.CheckoutStage = CustomerCheckoutStage::Presenting;
        proposal.PaymentMethod = CustomerBalanceRules::SelectPaymentMethod(*_balance, proposal.VisualSeed);
    }
    const auto commit = NextCommandCommit(proposal);
    if (!commit) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Customer entity revision space is exhausted.");
    }
    const std::string id = proposal.EntityId;
    return Plan::Accept(
        [this, id, commit = *commit, allScanned] {
            _reservedRevision = commit.StateRevision;
            if (BehaviorState* target = Find(id)) {
                target->State = commit.Customer->Copy();
                if (allScanned) {
                    target->RemainingMilliseconds = 750;
                }
            }
            Commit(commit);
        },
        {EventOf(*commit)});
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
    if (behavior == nullptr || behavior->State.CheckoutStage != CustomerCheckoutStage::AwaitingPayment ||
        !IsQueueHead(*behavior) || behavior->State.PaymentMethod == CheckoutPaymentMethod::WeChat) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, unavailable);
    }
    if (!_checkoutStation->IsOwned(context, request->LeaseId, behavior->State.CheckoutStationId)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, LeaseRequired);
    }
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
    return CompleteCheckout(*behavior, *request, context.TrustedSenderPlayerId());
}

Commands::AuthorityCommandPlan CustomerEntityAuthorityRuntime::CompleteCheckout(
    BehaviorState& behavior, const CheckoutCustomerRequestDto& request, std::string_view actorId) {
    const auto& state = behavior.State;
    if (state.IsInterrupted) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, Recovering);
    }
    if (state.PaymentMethod != CheckoutPaymentMethod::WeChat && !state.PaymentOpen) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "请先与顾客手中的支付物交互。");
    }
    if (request.Payment.Method != state.PaymentMethod) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "支付方式由顾客决定。");
    }
    std::int32_t net = 0;
    std::string error;
    if (!CheckoutPaymentRules::TryValidate(request.Payment, state.TotalPriceCents, net, error)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, error);
    }
    std::optional<Plan> economy;
    std::string failure;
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
    commit->Sales = CustomerSummaryRules::WithSale(_sales, proposal, net);
    std::vector<Protocol::DomainEventRecord> events = economy->Events();
    events.push_back(EventOf(*commit));
    const std::string id = proposal.EntityId;
    return Plan::Accept(
        [this, id, commit = *commit, inner = economy->Commit()] {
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
