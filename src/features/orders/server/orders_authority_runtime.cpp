/*
 * Keeps the stock orders state and connects it to the server, the snapshots and the saves. The
 * small adapter classes hold a plain reference and forward to the runtime, so commands, snapshots
 * and saves work on one set of orders, revision, clock and next number. Saved data passes through
 * Import, which checks it and returns a separate State before a member is assigned; the
 * constructor, ValidateSavedState and RestoreBeforeActivation share it. Register must come before
 * a restore, because the restore asks the remembered server whether it is still unused.
 */
#include "features/orders/server/orders_authority_runtime.hpp"

#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {
namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::OrdersWireContract;
using Shared::OrderStateDto;

class PlaceOrderHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    explicit PlaceOrderHandler(OrdersAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t CommandTypeId() const override { return OrdersWireContract::PlaceCommand; }
    std::uint16_t SchemaVersion() const override { return OrdersWireContract::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.PlanPlaceCommand(context, payload);
    }

private:
    // Not owned. The handler is handed over as a shared_ptr and can live as long as the server's
    // processor, so the runtime must stay alive and in place that long.
    OrdersAuthorityRuntime& _authority;
};

class OrdersSnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit OrdersSnapshotProvider(const OrdersAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return OrdersWireContract::Snapshot; }
    std::uint16_t SchemaVersion() const override { return OrdersWireContract::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    // Const, although the interface's CapturePayload is not: taking a snapshot cannot change the
    // orders.
    const OrdersAuthorityRuntime& _authority;
};

// Takes its type id and schema version from the save record, not from the wire contract, so the
// save format and the network format can change version independently.
class OrdersSaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit OrdersSaveSource(const OrdersAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return Shared::OrdersStoreSaveDto::SectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::OrdersStoreSaveDto::SchemaVersion; }
    std::string CapturePayload() override { return _authority.CaptureSavePayload(); }

private:
    const OrdersAuthorityRuntime& _authority;
};

// Gives each refusal of the header and order checks the parameter name "save", by which callers
// recognise a bad save.
[[noreturn]] void SaveError(const char* message) { throw Foundation::ArgumentError(message, "save"); }

// The number of "order.<n>" written in plain decimal (no sign, no leading zero), or none.
std::optional<std::int64_t> OrderNumber(std::string_view id) {
    constexpr std::string_view prefix = "order.";
    // The size test refuses a bare "order." and also keeps the index below in range. Refusing a
    // first digit of '0' rules out "order.0" and "order.01" alike, so each number has exactly one
    // spelling.
    if (!id.starts_with(prefix) || id.size() == prefix.size() || id[prefix.size()] == '0') {
        return std::nullopt;
    }
    std::int64_t number = 0;
    // Builds the number digit by digit: "order.12" gives 1, then 1 * 10 + 2 = 12.
    // "order.9223372036854775808", one above the 64-bit maximum, overflows in the last addition
    // and yields none instead of wrapping to a negative number.
    for (const char c : id.substr(prefix.size())) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(number, 10, &number) ||
            __builtin_add_overflow(number, c - '0', &number)) {
            return std::nullopt;
        }
    }
    return number;
}

// Products once packed one to a box, now two.
bool IsRepackedProduct(std::string_view productId) {
    // Import asks this only for a saved order with 1 unit per box whose rule now says 2. Without
    // an entry here such an order makes the whole save invalid.
    return productId == "product.folding_chair" || productId == "product.side_table" ||
           productId == "product.bar_stool";
}

// Turns a null pointer into an empty accessor, not into one that returns null, so the main
// constructor refuses it at once instead of the first use of Economy() failing later.
OrdersAuthorityRuntime::EconomyAccessor Fixed(Economy::Server::EconomyAuthorityRuntime* economy) {
    if (economy == nullptr) {
        return nullptr;
    }
    return [economy] { return economy; };
}

}  // namespace

OrdersAuthorityRuntime::OrdersAuthorityRuntime(std::vector<Shared::OrderProductRule> rules,
                                               Economy::Server::EconomyAuthorityRuntime* economy,
                                               DeliveryPlanner planDelivery, std::int32_t deliveryMilliseconds,
                                               const std::optional<Shared::OrdersStoreSaveDto>& save,
                                               ProductPredicate canOrder)
    : OrdersAuthorityRuntime(std::move(rules), Fixed(economy), std::move(planDelivery), deliveryMilliseconds, save,
                             std::move(canOrder)) {}

OrdersAuthorityRuntime::OrdersAuthorityRuntime(std::vector<Shared::OrderProductRule> rules, EconomyAccessor economy,
                                               DeliveryPlanner planDelivery, std::int32_t deliveryMilliseconds,
                                               const std::optional<Shared::OrdersStoreSaveDto>& save,
                                               ProductPredicate canOrder)
    : _economy(std::move(economy)),
      _planDelivery(std::move(planDelivery)),
      _deliveryMilliseconds(deliveryMilliseconds),
      _canOrder(std::move(canOrder)) {
    // Only an empty accessor is refused here. One that returns null passes, since the economy may
    // become available later; Economy() checks the result.
    if (!_economy) {
        throw Foundation::ArgumentNullError("economy");
    }
    if (!_planDelivery) {
        throw Foundation::ArgumentNullError("planDelivery");
    }
    if (_deliveryMilliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("deliveryMilliseconds", _deliveryMilliseconds,
                                                  "Delivery delay must not be negative.");
    }
    for (auto& rule : rules) {
        // The key is taken as a value of its own before the rule is moved into the map. A second
        // rule for the same product is an error, not an overwrite or a silent skip.
        auto id = rule.ProductId();
        if (!_rules.emplace(std::move(id), std::move(rule)).second) {
            throw Foundation::ArgumentError("An order product rule with the same product ID was already added.",
                                            "rules");
        }
    }
    // Must follow the rules loop, because Import looks up each order's product in _rules. The
    // fleet is checked but not handed on here: the RestoreTruck hook cannot be set before
    // construction ends.
    if (save) {
        auto state = Import(*save);
        _orders = std::move(state.Orders);
        _revision = state.Revision;
        _elapsed = state.Elapsed;
        _nextOrder = state.NextOrder;
    }
}

std::vector<Shared::OrderProductRule> OrdersAuthorityRuntime::RulesFromCatalog(
    Inventory::Shared::ProductCatalog& catalog) {
    std::vector<Shared::OrderProductRule> rules;
    for (const auto& product : catalog.Products()) {
        rules.emplace_back(product->ProductId(), product->UnitsPerBox(), product->UnitCostCents());
    }
    return rules;
}

void OrdersAuthorityRuntime::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    // Remembered for RestoreBeforeActivation, which refuses to run while this is null.
    _server = &server;
    server.Commands().RegisterHandler(std::make_shared<PlaceOrderHandler>(*this));
    server.Commands().RegisterHandler(CartHandler());
    server.Commands().RegisterHandler(EditCartHandler());
    server.Snapshots().Register(std::make_shared<OrdersSnapshotProvider>(*this));
    _dropped = server.Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Pellowick::Server::Commands::AuthorityStaleSystemPlan& dropped) {
            // The event reports dropped system plans by cause. Without this filter another
            // feature's drop would clear the mark while a delivery of this runtime is still
            // queued.
            if (dropped.StableCauseId != DeliveryCauseId) {
                return;
            }
            _deliveryPending = false;  // the queued commit clears it too, unless it never ran
            if (Warning) {
                Warning("Orders delivery dropped (" + dropped.Message + "); the next advance plans it again.");
            }
        });
}

void OrdersAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<OrdersSaveSource>(*this));
}

Shared::OrdersSnapshotDto OrdersAuthorityRuntime::Capture() const {
    return Shared::OrdersSnapshotDto{_revision, _elapsed, _nextOrder, _orders, _cart.Copy()};
}

std::string OrdersAuthorityRuntime::CapturePayload() const { return Shared::OrdersJson::Write(Capture()); }

// Unlike Capture, leaves the cart out, so a restored store starts with an empty one.
Shared::OrdersStoreSaveDto OrdersAuthorityRuntime::CaptureSave() const {
    Shared::OrdersStoreSaveDto save;
    save.Revision = _revision;
    save.ElapsedMilliseconds = _elapsed;
    save.NextOrderNumber = _nextOrder;
    save.Orders = _orders;
    // Without the hook Fleet stays empty. The older Truck member is never written here, only read
    // by Import and the restore.
    if (CaptureTruck) {
        save.Fleet = CaptureTruck();
    }
    return save;
}

std::string OrdersAuthorityRuntime::CaptureSavePayload() const { return Shared::OrdersJson::Write(CaptureSave()); }

// Checks only the schema and the shape of the payload. Whether the orders make sense is left to
// Import, which needs the product rules and therefore an instance.
Shared::OrdersStoreSaveDto OrdersAuthorityRuntime::ReadSave(std::uint16_t schemaVersion, std::string_view payload) {
    if (schemaVersion != Shared::OrdersStoreSaveDto::SchemaVersion) {
        throw Foundation::ArgumentError("Orders save schema " + std::to_string(schemaVersion) + " is not supported.",
                                        "save");
    }
    std::optional<Shared::OrdersStoreSaveDto> save;
    std::string error;
    if (!Shared::OrdersJson::TryRead(payload, save, &error)) {
        throw Foundation::ArgumentError("Orders save is not readable: " + error, "save");
    }
    // Tested apart from TryRead's result, so the optional is never dereferenced while empty.
    if (!save) {
        throw Foundation::ArgumentError("Orders save is missing.", "save");
    }
    return std::move(*save);
}

OrdersAuthorityRuntime::State OrdersAuthorityRuntime::Import(const Shared::OrdersStoreSaveDto& save) const {
    // Written out and decoded again only for the checks Decode makes; the result is discarded. A
    // bad fleet or truck therefore raises Decode's own error, and does so before the header is
    // looked at.
    if (save.Fleet) {
        Shared::DeliveryFleetState::Decode(Shared::OrdersJson::Write(*save.Fleet));
    }
    if (save.Truck) {
        Shared::DeliveryTruckState::Decode(Shared::OrdersJson::Write(*save.Truck));
    }
    // The revision is widened before 1 is added. At revision 4294967295 a 32-bit sum would wrap to
    // 0 and refuse every next number. At revision 3 the highest next number accepted is 4.
    if (save.Orders.size() > static_cast<std::size_t>(OrdersWireContract::MaximumHistory) ||
        save.ElapsedMilliseconds < 0 || save.NextOrderNumber < 1 ||
        save.NextOrderNumber > static_cast<std::int64_t>(save.Revision) + 1) {
        SaveError("Orders save header is invalid.");
    }
    std::int32_t pending = 0;
    for (std::size_t i = 0; i < save.Orders.size(); ++i) {
        const auto& order = save.Orders[i];
        const auto rule = _rules.find(order.ProductId);
        const auto number = OrderNumber(order.OrderId);
        // The order of the terms matters: the rule is dereferenced only after the lookup is known
        // to have succeeded, and the number only after it is known to exist. The number must lie
        // below the next one, or a new order could later receive an id already in use.
        bool valid = NetworkIdentityRules::IsValidStableId(order.OrderId) &&
                     NetworkIdentityRules::IsValidStableId(order.RequestId) &&
                     NetworkIdentityRules::IsValidStableId(order.ActorPlayerId) && rule != _rules.end() &&
                     (order.UnitsPerBox == rule->second.UnitsPerBox() ||
                      (order.UnitsPerBox == 1 && rule->second.UnitsPerBox() == 2 &&
                       IsRepackedProduct(order.ProductId))) &&
                     order.BoxCount >= 1 && order.BoxCount <= OrdersWireContract::MaximumBoxesPerOrder &&
                     order.DeliveredBoxes >= 0 && order.DeliveredBoxes <= order.BoxCount &&
                     order.HasValidAcquisition() && order.DueMilliseconds >= 0 && order.TipCents >= 0 && number &&
                     *number > 0 && *number < save.NextOrderNumber;
        // Compares with earlier orders only, which covers each pair once. A request id may recur
        // for different players, but not for the same one.
        for (std::size_t j = 0; valid && j < i; ++j) {
            const auto& earlier = save.Orders[j];
            valid = earlier.OrderId != order.OrderId &&
                    !(earlier.ActorPlayerId == order.ActorPlayerId && earlier.RequestId == order.RequestId);
        }
        if (!valid) {
            SaveError("Orders save contains an invalid order.");
        }
        // Completed orders do not raise the count; they weigh only on the history limit above.
        if (!order.Completed() && ++pending > OrdersWireContract::MaximumPendingOrders) {
            SaveError("Orders save exceeds pending order capacity.");
        }
    }
    return State{save.Orders, save.Revision, save.ElapsedMilliseconds, save.NextOrderNumber};
}

void OrdersAuthorityRuntime::ValidateSavedState(const Shared::OrdersStoreSaveDto* save) const {
    if (save == nullptr) {
        throw Foundation::ArgumentNullError("save");
    }
    // Run only for its errors. It needs no registered server, so a save can be checked at any
    // time.
    static_cast<void>(Import(*save));
}

void OrdersAuthorityRuntime::RestoreBeforeActivation(const Shared::OrdersStoreSaveDto* save) {
    if (save == nullptr) {
        throw Foundation::ArgumentNullError("save");
    }
    // The null test comes first because the later ones dereference _server.
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary() || _deliveryPending) {
        throw Foundation::InvalidOperationError("Order restore requires an inactive, unused authority.");
    }
    auto state = Import(*save);
    // Converted before the first assignment, so an error here or in Import leaves the runtime as
    // it was. A saved fleet wins over an older truck record when both are present.
    auto fleet = save->Fleet ? save->Fleet->Copy() : Shared::DeliveryFleetState::FromLegacy(save->Truck);
    _orders = std::move(state.Orders);
    _revision = state.Revision;
    _elapsed = state.Elapsed;
    _nextOrder = state.NextOrder;
    _cart = Shared::SharedOrderCart{};
    // Comes last, so the hook already finds the restored orders in place.
    if (RestoreTruck) {
        RestoreTruck(fleet);
    }
}

std::vector<OrderStateDto> OrdersAuthorityRuntime::CapturePendingOrders() const {
    std::vector<OrderStateDto> pending;
    for (const auto& order : _orders) {
        if (!order.Completed()) {
            pending.push_back(order.Copy());
        }
    }
    return pending;
}

std::int64_t OrdersAuthorityRuntime::MarketQuote(std::string_view productId, std::int64_t amount) const {
    return QuoteMarketPurchase ? QuoteMarketPurchase(productId, amount) : amount;
}

Economy::Server::EconomyAuthorityRuntime& OrdersAuthorityRuntime::Economy() const {
    // Asked anew on each call, so the accessor may return a different economy over time and the
    // reference should not be kept across calls.
    auto* economy = _economy();
    if (economy == nullptr) {
        throw Foundation::InvalidOperationError("Economy authority is not available.");
    }
    return *economy;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server
