#pragma once

// The host's authority over stock orders: the orders, the orders clock and
// counters and the shared cart. Plans single orders (command 250), hands out
// ordered boxes one at a time as the simulation advances, publishes every
// change as event 340, provides snapshot section 450 and save section 102 and
// loads a saved state before the session starts. Money moves only through the
// economy authority's spend plan, in the same commit as the order's event.
// A commit whose orders revision moved since it was planned raises
// Server::Commands::AuthorityStalePlanError before it changes anything; a
// refused or dropped delivery clears the pending mark, so the next advance
// plans again (a drop is logged through Warning).
//
// Runtime thread only. Must outlive the server and the registry it registers with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {

using Pellowick::Server::Commands::AuthorityCommandContext;
using Pellowick::Server::Commands::AuthorityCommandPlan;

class OrdersAuthorityRuntime {
public:
    static constexpr std::string_view DeliveryCauseId = "orders.delivery";

    using EconomyAccessor = std::function<Economy::Server::EconomyAuthorityRuntime*()>;
    // Plans placing box `boxIndex` (the order's DeliveredBoxes) of a copy of the order in the delivery area.
    using DeliveryPlanner = std::function<AuthorityCommandPlan(const Shared::OrderStateDto& order, std::int32_t boxIndex)>;
    using ProductPredicate = std::function<bool(std::string_view productId)>;
    using OrderPredicate = std::function<bool(const Shared::OrderStateDto& order)>;
    using OperationNoticeFunction = std::function<std::optional<AuthorityCommandPlan>(
        const AuthorityCommandPlan& plan, std::string_view actorPlayerId, std::string_view notice)>;
    using MarketQuoteFunction = std::function<std::int64_t(std::string_view productId, std::int64_t basePrice)>;
    using PriceQuoteFunction = std::function<std::int64_t(std::int64_t marketPrice)>;
    using DiscountPlanFunction = std::function<AuthorityCommandPlan(std::int64_t marketPrice)>;

    // Raises ArgumentNullError naming "economy" or "planDelivery" and ArgumentOutOfRangeError naming
    // "deliveryMilliseconds" for a negative delay; ArgumentError for two rules of one product. With a save, loads
    // it (the save import's ArgumentError naming "save", or a fleet check's error).
    OrdersAuthorityRuntime(std::vector<Shared::OrderProductRule> rules, EconomyAccessor economy,
                           DeliveryPlanner planDelivery, std::int32_t deliveryMilliseconds,
                           const std::optional<Shared::OrdersStoreSaveDto>& save = std::nullopt,
                           ProductPredicate canOrder = nullptr);
    OrdersAuthorityRuntime(std::vector<Shared::OrderProductRule> rules, Economy::Server::EconomyAuthorityRuntime* economy,
                           DeliveryPlanner planDelivery, std::int32_t deliveryMilliseconds,
                           const std::optional<Shared::OrdersStoreSaveDto>& save = std::nullopt,
                           ProductPredicate canOrder = nullptr);
    OrdersAuthorityRuntime(const OrdersAuthorityRuntime&) = delete;
    OrdersAuthorityRuntime& operator=(const OrdersAuthorityRuntime&) = delete;

    // One rule per product of the catalogue, in catalogue order.
    static std::vector<Shared::OrderProductRule> RulesFromCatalog(Inventory::Shared::ProductCatalog& catalog);

    // Handlers 250, 251 and 252 with the server's processor and snapshot section 450 with its composer; remembers
    // the server.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Save section 102, schema 2.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    std::uint32_t Revision() const noexcept { return _revision; }
    std::int64_t ElapsedMilliseconds() const noexcept { return _elapsed; }
    std::int64_t NextOrderNumber() const noexcept { return _nextOrder; }
    bool DeliveryPending() const noexcept { return _deliveryPending; }
    const std::vector<Shared::OrderStateDto>& Orders() const noexcept { return _orders; }
    const Shared::SharedOrderCart& Cart() const noexcept { return _cart; }

    Shared::OrdersSnapshotDto Capture() const;
    std::string CapturePayload() const;
    Shared::OrdersStoreSaveDto CaptureSave() const;
    std::string CaptureSavePayload() const;

    // Reads a save section payload of the given schema; ArgumentError naming "save" for another schema or a payload
    // that is not an orders save (a required member missing or null, a member of the wrong kind).
    static Shared::OrdersStoreSaveDto ReadSave(std::uint16_t schemaVersion, std::string_view payload);
    // Raises the save import's errors and changes nothing.
    void ValidateSavedState(const Shared::OrdersStoreSaveDto* save) const;
    // Replaces orders, revision, clock and next order number by the save's and empties the cart; hands the saved
    // (or converted) fleet to RestoreTruck. InvalidOperationError "Order restore requires an inactive, unused
    // authority." unless registered, the session inactive, the processor at revision 0 and a checkpoint boundary
    // and no delivery pending. An invalid save raises the import's error and changes nothing.
    void RestoreBeforeActivation(const Shared::OrdersStoreSaveDto* save);

    // Advances the orders clock (ArgumentOutOfRangeError naming "deltaMilliseconds" for a negative delta) and,
    // once registered and with no delivery of its own queued, queues the next delivery as a system plan (other
    // features' queued plans do not hold it back).
    void AdvanceSimulation(std::int32_t deltaMilliseconds);
    std::vector<Shared::OrderStateDto> CapturePendingOrders() const;

    // A single order of `actor`; `automatic` for automatic purchasing (priced by AutomaticQuote, no one-time
    // discount). A player's order (not automatic) must carry the quote it was shown ("Invalid order." without it, "采购报价已更新，请重试" for another one); nothing is spent
    // on a refusal. Rejections are InvalidPayload (economy rejections pass on unchanged).
    AuthorityCommandPlan PlanPlace(std::string_view actor, const Shared::PlaceOrderRequest* request, bool automatic);
    // Command 250 as its handler plans it.
    AuthorityCommandPlan PlanPlaceCommand(const AuthorityCommandContext& context, std::string_view payload);
    // An edit of the shared cart by `actor` (command 252): one cart event on acceptance; rejections are InvalidPayload.
    AuthorityCommandPlan PlanEditCart(std::string_view actor, const Shared::EditOrderCartRequest* request);
    AuthorityCommandPlan PlanEditCartCommand(const AuthorityCommandContext& context, std::string_view payload);
    // The checkout of the shared cart by `actor` (command 251): the payment's and the discount's events, one order
    // event per line (sorted by product id) and the emptied cart's event. InvalidOperationError "Invalid cart quote"
    // for quote hooks that break D <= S, G <= D, G >= 0; OverflowError when a price does not fit 64 bits.
    AuthorityCommandPlan PlanCart(std::string_view actor, const Shared::CheckoutCartRequest* request);
    AuthorityCommandPlan PlanCartCommand(const AuthorityCommandContext& context, std::string_view payload);
    // Event 340 carrying only the cart: "v" the revision, "o" null.
    static Networking::Protocol::DomainEventRecord CartEvent(const Shared::SharedOrderCart& cart,
                                                           std::uint32_t revision);
    // The Base64 SHA-256 of {"Express":..,"Lines":[{"ProductId":..,"BoxCount":..},..]} of lines already sorted.
    static std::string CartSignature(const std::vector<Shared::CartLine>& sortedLines, bool express);

    // The handlers of commands 251 and 252 (Register adds them).
    std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> CartHandler();
    std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> EditCartHandler();

    // The next box of the oldest due order that CanDeliver allows; an accepted plan without change when none.
    AuthorityCommandPlan PlanNextDelivery();
    // QuoteMarketPurchase's quote, or the amount when it is not set.
    std::int64_t MarketQuote(std::string_view productId, std::int64_t amount) const;
    // What an automatic order of that base amount pays: the market quote after lasting discounts only
    // (QuotePermanentPurchase). Automatic orders never consume the players' one-time discounts
    // (PlanPurchaseDiscount), so their coupon saving is 0.
    std::int64_t AutomaticQuote(std::string_view productId, std::int64_t amount) const;

    // Hooks; each optional.
    OrderPredicate CanDeliver;
    std::function<Shared::DeliveryFleetState()> CaptureTruck;
    std::function<void(const Shared::DeliveryFleetState&)> RestoreTruck;
    std::int32_t TipPercent = 0;
    OperationNoticeFunction OperationNotice;
    MarketQuoteFunction QuoteMarketPurchase;
    PriceQuoteFunction QuotePurchase;
    PriceQuoteFunction QuotePermanentPurchase;
    std::function<std::string()> PurchaseBlockReason;
    DiscountPlanFunction PlanPurchaseDiscount;
    // Receives the host's log lines (a delivery the processor dropped, planned again on the next advance).
    std::function<void(std::string_view message)> Warning;

private:
    struct State {
        std::vector<Shared::OrderStateDto> Orders;
        std::uint32_t Revision = 0;
        std::int64_t Elapsed = 0;
        std::int64_t NextOrder = 1;
    };

    State Import(const Shared::OrdersStoreSaveDto& save) const;
    // Raises AuthorityStalePlanError when a commit planned at orders revision `planned` finds another revision.
    void ThrowIfMoved(std::uint32_t planned) const;
    // Another plan's events and one event 340 (revision + 1, the order, the removed id); the commit runs the other
    // plan's commit, `commit`, then sets the revision.
    AuthorityCommandPlan Combine(const AuthorityCommandPlan& other, const Shared::OrderStateDto& order,
                                 const std::optional<std::string>& removedId, std::function<void()> commit);
    Economy::Server::EconomyAuthorityRuntime& Economy() const;

    std::map<std::string, Shared::OrderProductRule, std::less<>> _rules;
    EconomyAccessor _economy;
    DeliveryPlanner _planDelivery;
    std::int32_t _deliveryMilliseconds;
    ProductPredicate _canOrder;

    std::vector<Shared::OrderStateDto> _orders;
    std::uint32_t _revision = 0;
    std::int64_t _elapsed = 0;
    std::int64_t _nextOrder = 1;
    Shared::SharedOrderCart _cart;
    bool _deliveryPending = false;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    Foundation::Subscription _dropped;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Server
