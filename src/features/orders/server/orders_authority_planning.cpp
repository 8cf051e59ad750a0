// Planning single orders and deliveries (OrdersAuthorityRuntime).

#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/server/orders_plan_helpers.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {
namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Shared::OrdersWireContract;
using Shared::OrderStateDto;

using Detail::Join;
using Detail::Refuse;
using Detail::Yuan;

}  // namespace

// Turns order requests and passing time into plans that pay, publish and change the orders in one
// commit. PlanPlaceCommand parses a player's request and hands it to PlanPlace, while
// AdvanceSimulation asks PlanNextDelivery for the next due box and queues it. Both kinds of plan
// go through Combine, which puts the orders event after the other events and ties the commit to
// the revision it was planned at. Planning leaves _orders, _nextOrder and _revision untouched;
// they change when a commit runs, so a plan overtaken by another orders commit throws before
// changing anything.
AuthorityCommandPlan OrdersAuthorityRuntime::PlanPlaceCommand(const AuthorityCommandContext& context,
                                                              std::string_view payload) {
    // Stays empty when the JSON is a literal null; PlanPlace then gets nullptr and refuses it.
    std::optional<Shared::PlaceOrderRequest> request;
    if (!Shared::OrdersJson::TryRead(payload, request)) {
        return Refuse("Invalid order JSON.");
    }
    try {
        return PlanPlace(context.Key.TrustedSenderPlayerId, request ? &*request : nullptr, false);
    } catch (const Foundation::OverflowError&) {
        return Refuse("Order value exceeds limits.");
    }
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanPlace(std::string_view actor, const Shared::PlaceOrderRequest* request,
                                                       bool automatic) {
    // A null request must not be dereferenced, so the lookup falls back to end().
    const auto rule = request != nullptr ? _rules.find(request->ProductId) : _rules.end();
    if (!NetworkIdentityRules::IsValidStableId(actor) || request == nullptr ||
        !NetworkIdentityRules::IsValidStableId(request->RequestId) ||
        !NetworkIdentityRules::IsValidStableId(request->ProductId) || request->BoxCount < 1 ||
        request->BoxCount > OrdersWireContract::MaximumBoxesPerOrder || rule == _rules.end() ||
        (!automatic && !request->ExpectedTotalCents)) {  // a player pays only the quote it was shown
        return Refuse("Invalid order.");
    }
    // Repeats are settled before licence, capacity and price, so a resend still succeeds when
    // those have changed since. Request ids count per actor, and completed orders take part until
    // they leave the history.
    std::int32_t pending = 0;
    for (const auto& order : _orders) {
        if (order.ActorPlayerId == actor && order.RequestId == request->RequestId) {
            if (order.ProductId == request->ProductId && order.BoxCount == request->BoxCount) {
                return AuthorityCommandPlan::AcceptNoChange();
            }
            return Refuse("Order request ID was reused with different contents.");
        }
        pending += order.Completed() ? 0 : 1;
    }
    if (_canOrder && !_canOrder(request->ProductId)) {
        return Refuse("需先购买对应商品许可");
    }
    // The two counters are checked here because the commit raises both by one.
    if (pending >= OrdersWireContract::MaximumPendingOrders ||
        _revision == std::numeric_limits<std::uint32_t>::max() ||
        _nextOrder == std::numeric_limits<std::int64_t>::max()) {
        return Refuse("Order capacity reached.");
    }

    const auto& product = rule->second;
    const std::int64_t market = MarketQuote(product.ProductId(), product.Price(request->BoxCount));
    if (PurchaseBlockReason) {
        if (auto reason = PurchaseBlockReason(); !reason.empty()) {
            return Refuse(std::move(reason));
        }
    }
    // Automatic purchasing pays the price after lasting discounts only and never takes the players' one-time
    // discounts (see AutomaticQuote).
    const std::int64_t permanent = QuotePermanentPurchase ? QuotePermanentPurchase(market) : market;
    const std::int64_t paid = automatic ? permanent : (QuotePurchase ? QuotePurchase(market) : market);
    // Keeps market >= permanent >= paid, so neither saving stored below is negative. With market
    // 1000, permanent 800 and paid 750 they are 200 and 50.
    if (permanent < paid || permanent > market) {
        throw Foundation::InvalidOperationError("Invalid permanent purchase quote.");
    }
    if (paid < 0) {
        throw Foundation::InvalidOperationError("Invalid purchase discount quote.");
    }
    if (request->ExpectedTotalCents && *request->ExpectedTotalCents != paid) {
        return Refuse("采购报价已更新，请重试");
    }

    // A price of 0 is not sent to the economy; an accepted plan without changes takes the
    // payment's place.
    auto payment = paid > 0 ? Economy().PlanSpend(request->RequestId, Economy::Shared::EconomyCurrencyId::Primary,
                                                  paid, Economy::Shared::EconomyTransactionReason::PurchaseCost, actor)
                            : AuthorityCommandPlan::AcceptNoChange();
    if (!payment.Accepted()) {
        return payment;
    }
    if (PlanPurchaseDiscount && !automatic) {
        auto discount = PlanPurchaseDiscount(market);
        if (!discount.Accepted()) {
            return discount;
        }
        // A discount plan without events is left out altogether, so its commit does not run.
        if (!discount.Events().empty()) {
            payment = Join(payment, discount);
        }
    }

    OrderStateDto order;
    order.OrderId = "order." + std::to_string(_nextOrder);
    order.RequestId = request->RequestId;
    order.ActorPlayerId = std::string(actor);
    order.Automatic = automatic;
    order.ProductId = product.ProductId();
    order.UnitsPerBox = product.UnitsPerBox();
    order.BoxCount = request->BoxCount;
    order.TotalCostCents = paid;
    order.OriginalCostCents = market;
    order.PermanentSavingCents = market - permanent;
    order.CouponSavingCents = permanent - paid;
    // The due time is fixed at planning from the current clock. An overflow throws, which
    // PlanPlaceCommand turns into a refusal.
    order.DueMilliseconds = Foundation::CheckedAdd(_elapsed, _deliveryMilliseconds);

    std::optional<std::string> dropped;
    // New orders are appended, so the first completed one found is the oldest. Pending orders are
    // passed over, whatever their age.
    if (_orders.size() >= static_cast<std::size_t>(OrdersWireContract::MaximumHistory)) {
        for (const auto& kept : _orders) {
            if (kept.Completed()) {
                dropped = kept.OrderId;
                break;
            }
        }
    }
    // The order and the dropped id are captured by value because the commit runs after this call
    // has returned. The runtime is captured by pointer and must outlive the plan.
    auto plan = Combine(payment, order, dropped, [this, order, dropped] {
        if (dropped) {
            std::erase_if(_orders, [&](const OrderStateDto& kept) { return kept.OrderId == *dropped; });
        }
        _orders.push_back(order);
        ++_nextOrder;
    });
    if (!automatic && OperationNotice) {
        const auto notice =
            "订购了 " + std::to_string(order.BoxCount) + " 箱商品，花费 ¥" + Yuan(paid);
        if (auto noticed = OperationNotice(plan, actor, notice)) {
            return std::move(*noticed);
        }
    }
    return plan;
}

// Follows the same two steps as the automatic branch of PlanPlace; change them together, or this
// figure and the price paid drift apart.
std::int64_t OrdersAuthorityRuntime::AutomaticQuote(std::string_view productId, std::int64_t amount) const {
    const std::int64_t market = MarketQuote(productId, amount);
    return QuotePermanentPurchase ? QuotePermanentPurchase(market) : market;
}

void OrdersAuthorityRuntime::ThrowIfMoved(std::uint32_t planned) const {
    if (_revision != planned) {
        throw Pellowick::Server::Commands::AuthorityStalePlanError("Orders changed after the plan was made.");
    }
}

AuthorityCommandPlan OrdersAuthorityRuntime::Combine(const AuthorityCommandPlan& other, const OrderStateDto& order,
                                                     const std::optional<std::string>& removedId,
                                                     std::function<void()> commit) {
    if (_revision == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError("Orders revision is exhausted.");
    }
    // The event can announce the next revision in advance because the commit refuses to run at
    // another one: planned at 4, it publishes 5 and throws if _revision has already reached 5.
    const std::uint32_t next = _revision + 1;
    auto events = other.Events();
    events.push_back({OrdersWireContract::CommitEvent, OrdersWireContract::Schema,
                      Shared::OrdersJson::Write(Shared::OrderCommitDto{next, order.Copy(), std::nullopt, removedId})});
    // The commit writes absolute values, so it refuses (before any change) once another orders commit came first.
    return AuthorityCommandPlan::Accept(
        [this, otherCommit = other.Commit(), commit = std::move(commit), planned = _revision, next] {
            // This check must come before the other plan's commit, or money or a box would change
            // for a refused order. The orders change and the new revision come last, so they stay
            // as they were if the other commit throws.
            ThrowIfMoved(planned);
            otherCommit();
            commit();
            _revision = next;
        },
        std::move(events));
}

void OrdersAuthorityRuntime::AdvanceSimulation(std::int32_t deltaMilliseconds) {
    if (deltaMilliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("deltaMilliseconds", deltaMilliseconds,
                                                  "Elapsed time must not be negative.");
    }
    // The clock moves before the early return below, so time counts even while unregistered or
    // waiting for a queued delivery.
    _elapsed = Foundation::CheckedAdd(_elapsed, deltaMilliseconds);
    // Another feature's queued plan does not hold the delivery back: it is planned against the orders as they are,
    // and its commit refuses it when an orders commit got there first.
    if (_server == nullptr || _deliveryPending ||
        !Pellowick::Server::Commands::HasRoomForSystemPlan(_server->Commands())) {
        return;
    }
    auto plan = PlanNextDelivery();
    // Accepted without events means nothing is due. A refused plan is dropped as well, and the
    // next call plans again.
    if (plan.Accepted() && !plan.Events().empty()) {
        _server->Commands().EnqueueSystemPlan(DeliveryCauseId, AuthorityCommandPlan::Accept(
                                                                   [this, commit = plan.Commit()] {
                                                                       // Must come before commit(), which throws for a
                                                                       // stale plan; set afterwards, the flag would not be
                                                                       // cleared here and could block further deliveries.
                                                                       _deliveryPending = false;  // also when stale
                                                                       commit();
                                                                   },
                                                                   plan.Events()));
        _deliveryPending = true;
    }
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanNextDelivery() {
    const OrderStateDto* next = nullptr;
    for (const auto& order : _orders) {
        if (!order.Completed() && order.DueMilliseconds <= _elapsed && (!CanDeliver || CanDeliver(order))) {
            next = &order;
            break;
        }
    }
    // With the revision exhausted, Combine would throw on each advance that finds a due order;
    // reporting no change avoids that.
    if (next == nullptr || _revision == std::numeric_limits<std::uint32_t>::max()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // DeliveredBoxes serves as the zero-based index of the new box: 0 for the first, while the
    // published order then shows 1.
    auto box = _planDelivery(next->Copy(), next->DeliveredBoxes);
    if (!box.Accepted()) {
        return box;
    }
    auto delivered = next->Copy();
    ++delivered.DeliveredBoxes;
    return Combine(box, delivered, std::nullopt, [this, delivered] {
        // Finds the order by id, since a pointer into _orders may be invalid by the time the
        // commit runs.
        for (auto& kept : _orders) {
            if (kept.OrderId == delivered.OrderId) {
                kept = delivered;
            }
        }
    });
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server
