// The shared cart: edits (command 252) and checkout (command 251) (OrdersAuthorityRuntime).

#include <algorithm>
#include <limits>

#include "core/crypto/base64.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/writer.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/server/orders_plan_helpers.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {
namespace {

using Detail::Refuse;
using Multiplayer::Core::NetworkIdentityRules;
using Shared::CartEditKind;
using Shared::CartLine;
using Shared::OrderStateDto;
using Shared::OrdersWireContract;

// Plans the two commands on the shared cart, an edit and a checkout, and leaves the change of
// cart, orders and revisions to the commit of an accepted plan. A handler passes the payload to
// its planner, which parses it, checks it against the current state and builds the new state on
// copies, together with the events that publish it. An edit replaces the cart; a checkout spends
// the money, turns each line into an order and empties the cart. Each commit hands ThrowIfMoved
// the orders revision it was planned on before it assigns anything.
__extension__ using Wide = __int128;

// Revisions stop here instead of wrapping to 0, where an old number could look current again.
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

// A valid stable id of at most 64 characters (code points).
bool IsCartRequestId(std::string_view id) {
    if (!NetworkIdentityRules::IsValidStableId(id)) {
        return false;
    }
    // Skips UTF-8 continuation bytes (10xxxxxx), so a code point of three bytes counts once;
    // size() would count it three times.
    const auto characters =
        std::count_if(id.begin(), id.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return characters <= 64;
}

// A kind read from JSON can hold a number outside the enum, such as 3. PlanEditCart relies on this
// check, because its last branch handles whatever is neither SetExpress nor RemoveProduct as
// AdjustQuantity.
bool IsDefinedKind(CartEditKind kind) {
    return kind == CartEditKind::AdjustQuantity || kind == CartEditKind::RemoveProduct ||
           kind == CartEditKind::SetExpress;
}

// Sorts its own copy, so the cart keeps the order in which products were added. Checkout uses the
// sorted order for the comparison, the signature, the order numbers and the price split.
std::vector<CartLine> SortedByProduct(std::vector<CartLine> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CartLine& a, const CartLine& b) { return a.ProductId < b.ProductId; });
    return lines;
}

// x·numerator/denominator truncated, exact for non-negative values whose result fits 64 bits.
std::int64_t Scale(std::int64_t x, std::int64_t numerator, std::int64_t denominator) {
    // Two 64-bit amounts can overflow when multiplied, hence the 128-bit product. Scale(300, 200,
    // 301) is 60000 / 301 = 199. Callers must rule out a denominator of 0.
    return static_cast<std::int64_t>(static_cast<Wide>(x) * numerator / denominator);
}

// Binds one command id to one planner method, so that both cart commands share this class.
class CartCommandHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    using Planner = AuthorityCommandPlan (OrdersAuthorityRuntime::*)(const AuthorityCommandContext&, std::string_view);

    CartCommandHandler(OrdersAuthorityRuntime& authority, std::uint16_t command, Planner planner)
        : _authority(authority), _command(command), _planner(planner) {}

    std::uint16_t CommandTypeId() const override { return _command; }
    std::uint16_t SchemaVersion() const override { return OrdersWireContract::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return (_authority.*_planner)(context, payload);
    }

private:
    // Not owned: the runtime must outlive the handler.
    OrdersAuthorityRuntime& _authority;
    std::uint16_t _command;
    Planner _planner;
};

}  // namespace

std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> OrdersAuthorityRuntime::CartHandler() {
    return std::make_shared<CartCommandHandler>(*this, OrdersWireContract::CartCommand,
                                                &OrdersAuthorityRuntime::PlanCartCommand);
}

std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> OrdersAuthorityRuntime::EditCartHandler() {
    return std::make_shared<CartCommandHandler>(*this, OrdersWireContract::EditCartCommand,
                                                &OrdersAuthorityRuntime::PlanEditCartCommand);
}

// The order and the removed history id stay empty in this event. The revision passed in is the
// orders revision after the change; the cart carries its own counter.
Networking::Protocol::DomainEventRecord OrdersAuthorityRuntime::CartEvent(const Shared::SharedOrderCart& cart,
                                                                          std::uint32_t revision) {
    return {OrdersWireContract::CommitEvent, OrdersWireContract::Schema,
            Shared::OrdersJson::Write(Shared::OrderCommitDto{revision, std::nullopt, cart.Copy(), std::nullopt})};
}

// Identifies the contents of a checkout. The lines must already be sorted, or the same cart listed
// differently gets another signature. The cart revision and the total are not part of it. Changing
// the member names or their order changes every digest, so resends would no longer match orders
// already kept.
std::string OrdersAuthorityRuntime::CartSignature(const std::vector<CartLine>& sortedLines, bool express) {
    Json::Writer writer;
    writer.BeginObject().Key("Express").Bool(express).Key("Lines").BeginArray();
    for (const auto& line : sortedLines) {
        writer.BeginObject().Key("ProductId").String(line.ProductId).Key("BoxCount").Int(line.BoxCount).EndObject();
    }
    writer.EndArray().EndObject();
    const auto digest = Crypto::Sha256(Crypto::AsBytes(writer.Text()));
    return Crypto::Base64Encode(digest);
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanEditCartCommand(const AuthorityCommandContext& context,
                                                                 std::string_view payload) {
    std::optional<Shared::EditOrderCartRequest> request;
    if (!Shared::OrdersJson::TryRead(payload, request)) {
        return Refuse("购物车格式无效");
    }
    // The actor comes from the command context, not from the payload. A JSON null parses into an
    // empty optional and arrives as a null pointer, which PlanEditCart refuses.
    return PlanEditCart(context.Key.TrustedSenderPlayerId, request ? &*request : nullptr);
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanEditCart(std::string_view actor,
                                                          const Shared::EditOrderCartRequest* request) {
    if (!NetworkIdentityRules::IsValidStableId(actor) || request == nullptr || !request->RequestId ||
        !IsCartRequestId(*request->RequestId) || !IsDefinedKind(request->Kind)) {
        return Refuse("购物车操作无效");
    }
    // Of two edits made on revision 4, the first moves the cart to 5 and the second is refused, so
    // a delta is not applied to a cart its sender has not seen.
    if (request->ExpectedCartRevision != _cart.Revision) {
        return Refuse("购物车已更新，请重试");
    }
    // An edit raises both counters, so one of them at its maximum is enough to refuse.
    if (_cart.Revision == MaximumRevision || _revision == MaximumRevision) {
        return Refuse("购物车容量已达上限");
    }
    auto cart = _cart.Copy();
    if (request->Kind == CartEditKind::SetExpress) {
        // ProductId and Delta are ignored for this kind.
        cart.Express = request->Express;
    } else {
        const auto& productId = request->ProductId;
        if (!productId || !NetworkIdentityRules::IsValidStableId(*productId) || !_rules.contains(*productId)) {
            return Refuse("购物车商品无效");
        }
        const auto line = std::find_if(cart.Lines.begin(), cart.Lines.end(),
                                       [&](const CartLine& kept) { return kept.ProductId == *productId; });
        if (request->Kind == CartEditKind::RemoveProduct) {
            // Removing a product that has no line is accepted too, and still raises the revision.
            if (line != cart.Lines.end()) {
                cart.Lines.erase(line);
            }
        } else {
            const auto delta = request->Delta;
            // Bounding the delta first also keeps the sum below far from overflow.
            if (delta == 0 || delta < -OrdersWireContract::MaximumBoxesPerOrder ||
                delta > OrdersWireContract::MaximumBoxesPerOrder) {
                return Refuse("购物车数量无效");
            }
            // Additions alone need the licence, so a product that lost it can still be lowered or
            // removed.
            if (delta > 0 && _canOrder && !_canOrder(*productId)) {
                return Refuse("需先购买对应商品许可");
            }
            // A product without a line counts as 0 boxes: a delta of -1 gives -1 and is refused.
            // Since delta is not 0, a count of 0 means that a line exists.
            const auto count = (line != cart.Lines.end() ? line->BoxCount : 0) + delta;
            if (count < 0 || count > OrdersWireContract::MaximumBoxesPerOrder) {
                return Refuse("每种商品最多 8 箱");
            }
            if (line != cart.Lines.end()) {
                // A line at 0 is dropped, because checkout demands at least one box in each line.
                if (count == 0) {
                    cart.Lines.erase(line);
                } else {
                    line->BoxCount = count;
                }
            } else if (cart.Lines.size() >= static_cast<std::size_t>(OrdersWireContract::MaximumCartLines)) {
                // The limit concerns new lines; a full cart can still change the lines it has.
                return Refuse("购物车已满");
            } else {
                cart.Lines.push_back(CartLine{*productId, count});
            }
        }
    }
    cart.Revision = _cart.Revision + 1;
    const std::uint32_t next = _revision + 1;
    // The lambda keeps the new cart by value. ThrowIfMoved comes first, so a throw there leaves
    // cart and revision untouched.
    return AuthorityCommandPlan::Accept(
        [this, cart, planned = _revision, next] {
            ThrowIfMoved(planned);
            _cart = cart;
            _revision = next;
        },
        {CartEvent(cart, next)});
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanCartCommand(const AuthorityCommandContext& context,
                                                             std::string_view payload) {
    std::optional<Shared::CheckoutCartRequest> request;
    if (!Shared::OrdersJson::TryRead(payload, request)) {
        return Refuse("购物车格式无效");
    }
    // The checked sums in PlanCart throw when the prices, or the price plus the tip, leave 64
    // bits. Callers that use PlanCart directly get the exception itself.
    try {
        return PlanCart(context.Key.TrustedSenderPlayerId, request ? &*request : nullptr);
    } catch (const Foundation::OverflowError&) {
        return Refuse("购物车金额超出范围");
    }
}

AuthorityCommandPlan OrdersAuthorityRuntime::PlanCart(std::string_view actor,
                                                      const Shared::CheckoutCartRequest* request) {
    if (request == nullptr || !request->ExpectedCartRevision) {
        return Refuse("购物车版本缺失");
    }
    if (!NetworkIdentityRules::IsValidStableId(actor) || !request->RequestId || !IsCartRequestId(*request->RequestId) ||
        !request->Lines || request->Lines->empty() ||
        request->Lines->size() > static_cast<std::size_t>(OrdersWireContract::MaximumCartLines)) {
        return Refuse("购物车无效");
    }
    const auto& requestId = *request->RequestId;
    const auto& requested = *request->Lines;
    for (std::size_t i = 0; i < requested.size(); ++i) {
        const auto& line = requested[i];
        // Two lines of one product could together exceed the box limit that is checked per line.
        const bool repeated = std::any_of(requested.begin(), requested.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const CartLine& earlier) { return earlier.ProductId == line.ProductId; });
        if (!NetworkIdentityRules::IsValidStableId(line.ProductId) || repeated || line.BoxCount < 1 ||
            line.BoxCount > OrdersWireContract::MaximumBoxesPerOrder || !_rules.contains(line.ProductId)) {
            return Refuse("购物车商品无效");
        }
    }
    const auto lines = SortedByProduct(requested);
    const auto signature = CartSignature(lines, request->Express);

    // This search must come before the cart comparison: the first checkout emptied the cart and
    // raised its revision, so a resend would otherwise be refused as stale. The same actor, id and
    // signature is accepted without a second payment. Pending orders of all players are counted
    // along the way.
    std::int64_t pending = 0;
    for (const auto& order : _orders) {
        if (order.ActorPlayerId == actor && order.CartRequestId == requestId) {
            if (order.CartSignature == signature) {
                return AuthorityCommandPlan::AcceptNoChange();
            }
            return Refuse("订单编号重复且内容不同");
        }
        pending += order.Completed() ? 0 : 1;
    }
    // Sorting both sides lets the client list the lines in its own order.
    if (*request->ExpectedCartRevision != _cart.Revision || request->Express != _cart.Express ||
        lines != SortedByProduct(_cart.Lines)) {
        return Refuse("购物车已更新，请重试");
    }
    const auto count = static_cast<std::int64_t>(lines.size());
    // Each line needs a pending place, a revision and an order number, and the emptied cart needs
    // one revision more. With 14 orders pending, two lines reach the limit of 16 and three are
    // refused. The order number is compared by subtraction so that the test itself cannot
    // overflow.
    if (pending + count > OrdersWireContract::MaximumPendingOrders ||
        static_cast<std::int64_t>(_revision) + count + 1 > static_cast<std::int64_t>(MaximumRevision) ||
        _cart.Revision == MaximumRevision || _nextOrder > std::numeric_limits<std::int64_t>::max() - count) {
        return Refuse("配送繁忙，请稍后结算");
    }
    // Checked again because a licence can be withdrawn after the product was added.
    if (_canOrder) {
        for (const auto& line : lines) {
            if (!_canOrder(line.ProductId)) {
                return Refuse("需先购买对应商品许可");
            }
        }
    }
    if (PurchaseBlockReason) {
        if (auto reason = PurchaseBlockReason(); !reason.empty()) {
            return Refuse(std::move(reason));
        }
    }

    std::vector<std::int64_t> prices;
    std::int64_t market = 0;
    for (const auto& line : lines) {
        // Runs parallel to the sorted lines. The rule exists, as each requested product was looked
        // up above.
        prices.push_back(MarketQuote(line.ProductId, _rules.find(line.ProductId)->second.Price(line.BoxCount)));
        market = Foundation::CheckedAdd(market, prices.back());
    }
    // Both quotes start from the market sum, and a missing hook means no discount. 0 <= paid <=
    // permanent <= market must hold, or the savings stored per order would be negative.
    const std::int64_t permanent = QuotePermanentPurchase ? QuotePermanentPurchase(market) : market;
    const std::int64_t paid = QuotePurchase ? QuotePurchase(market) : market;
    if (paid < 0 || permanent < paid || market < permanent) {
        throw Foundation::InvalidOperationError("Invalid cart quote");
    }
    // The tip is taken from the discounted price, not from the market sum.
    const std::int64_t tip = request->Express ? Shared::CartPrice::Tip(paid, TipPercent) : 0;
    const std::int64_t total = Foundation::CheckedAdd(paid, tip);
    // The client's total is a confirmation of what the player saw; the amount charged is the one
    // computed here.
    if (total != request->ExpectedTotalCents) {
        return Refuse("采购报价已更新，请重试");
    }

    auto payment = total > 0 ? Economy().PlanSpend(requestId, Economy::Shared::EconomyCurrencyId::Primary, total,
                                                   Economy::Shared::EconomyTransactionReason::PurchaseCost, actor)
                             : AuthorityCommandPlan::AcceptNoChange();
    // A refusal such as too little cash is returned with its own code and text.
    if (!payment.Accepted()) {
        return payment;
    }
    auto discount = PlanPurchaseDiscount ? PlanPurchaseDiscount(market) : AuthorityCommandPlan::AcceptNoChange();
    if (!discount.Accepted()) {
        return discount;
    }

    // Payment events come first, then the discount's, one per order and the emptied cart last.
    auto events = payment.Events();
    events.insert(events.end(), discount.Events().begin(), discount.Events().end());
    auto orders = _orders;
    std::uint32_t revision = _revision;
    std::int64_t cumulative = 0;
    std::int64_t cumulativePermanent = 0;
    std::int32_t boxes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto& rule = _rules.find(line.ProductId)->second;
        const auto price = prices[i];
        // Each share is the difference of two rounded running totals, so the shares add up
        // exactly. Prices 100, 100 and 101 with permanent 300 give totals 99, 199 and 300, thus
        // shares 99, 100 and 101; rounding each alone would give 298.
        const auto permanentShare =
            market == 0 ? 0 : Scale(permanent, cumulative + price, market) - Scale(permanent, cumulative, market);
        // The same split again, weighted by the permanent shares. Paid 200 over 99, 100 and 101
        // gives totals 66, 132 and 200, thus 66, 66 and 68.
        const auto paidShare = permanent == 0 ? 0
                                              : Scale(paid, cumulativePermanent + permanentShare, permanent) -
                                                    Scale(paid, cumulativePermanent, permanent);
        cumulative += price;
        cumulativePermanent += permanentShare;
        boxes += line.BoxCount;

        OrderStateDto order;
        order.CartRequestId = requestId;
        order.CartSignature = signature;
        order.Express = request->Express;
        // Stored once per checkout, so that adding up the orders counts the tip once.
        order.TipCents = i == 0 ? tip : 0;
        // _nextOrder moves in the commit, so a plan that is dropped uses up no numbers.
        order.OrderId = "order." + std::to_string(_nextOrder + static_cast<std::int64_t>(i));
        order.RequestId = requestId + "." + std::to_string(i);
        order.ActorPlayerId = std::string(actor);
        order.ProductId = line.ProductId;
        order.BoxCount = line.BoxCount;
        order.UnitsPerBox = rule.UnitsPerBox();
        order.TotalCostCents = paidShare;
        order.OriginalCostCents = price;
        // Price = paid share + permanent saving + coupon saving, for example 100 = 66 + 1 + 33.
        order.PermanentSavingCents = price - permanentShare;
        order.CouponSavingCents = permanentShare - paidShare;
        order.DueMilliseconds = _elapsed;

        std::optional<std::string> dropped;
        // A full history gives up the first completed order in the list. Pending orders are not
        // dropped, and the event names the removed id so that receivers can drop the same one.
        if (orders.size() >= static_cast<std::size_t>(OrdersWireContract::MaximumHistory)) {
            const auto completed =
                std::find_if(orders.begin(), orders.end(), [](const OrderStateDto& kept) { return kept.Completed(); });
            if (completed != orders.end()) {
                dropped = completed->OrderId;
                orders.erase(completed);
            }
        }
        orders.push_back(order);
        events.push_back({OrdersWireContract::CommitEvent, OrdersWireContract::Schema,
                          Shared::OrdersJson::Write(Shared::OrderCommitDto{++revision, order, std::nullopt, dropped})});
    }
    // The express choice survives the checkout.
    Shared::SharedOrderCart emptied{_cart.Revision + 1, {}, _cart.Express};
    events.push_back(CartEvent(emptied, ++revision));

    auto plan = AuthorityCommandPlan::Accept(
        [this, paymentCommit = payment.Commit(), discountCommit = discount.Commit(), orders = std::move(orders),
         planned = _revision, revision, count, emptied] {
            ThrowIfMoved(planned);
            paymentCommit();
            discountCommit();
            _orders = orders;
            _revision = revision;
            // Matches the numbers already given to the orders above.
            _nextOrder += count;
            _cart = emptied;
        },
        std::move(events));
    if (OperationNotice) {
        const auto notice = "订购了 " + std::to_string(boxes) + " 箱商品" + (request->Express ? "，加急配送" : "") +
                            "，花费 ¥" + Detail::Yuan(total);
        // The hook may return a plan that replaces this one; an empty result keeps it.
        if (auto noticed = OperationNotice(plan, actor, notice)) {
            return std::move(*noticed);
        }
    }
    return plan;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server
