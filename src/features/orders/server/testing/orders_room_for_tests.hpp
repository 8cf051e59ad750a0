#pragma once

// A real authority server with the economy, the inventory and the orders
// authorities registered, driven a tick at a time; deliveries stack boxes in
// the inventory's delivery area.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {

namespace Protocol = Networking::Protocol;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Testing::AuthorityCommandOutcome;
using Shared::OrdersWireContract;

// "milk" 12 units a box at 25 cents (300 a box), "ice" 6 at 50 (300 a box), "free" 4 at 0.
inline std::vector<Shared::OrderProductRule> TestRules() {
    return {{"milk", 12, 25}, {"ice", 6, 50}, {"free", 4, 0}};
}

inline Inventory::Shared::InventorySnapshotDto DeliveryWorld() {
    Inventory::Shared::InventorySnapshotDto world;
    world.Products = {{"milk", Inventory::Shared::InventoryStorageType::Ambient, 12},
                      {"ice", Inventory::Shared::InventoryStorageType::Frozen, 6},
                      {"free", Inventory::Shared::InventoryStorageType::Ambient, 4}};
    return world;
}

inline std::string PlaceJson(const std::string& request, const std::string& product, int boxes,
                             std::optional<std::int64_t> quote = std::nullopt) {
    return Shared::OrdersJson::Write(Shared::PlaceOrderRequest{request, product, boxes, quote});
}

class OrdersRoom {
public:
    explicit OrdersRoom(std::int64_t cash = 100000, std::int32_t deliveryMilliseconds = 0,
                        const std::optional<Shared::OrdersStoreSaveDto>& save = std::nullopt,
                        OrdersAuthorityRuntime::ProductPredicate canOrder = nullptr,
                        std::vector<Shared::OrderProductRule> rules = TestRules())
        : Economy(Economy::Server::Testing::EconomyState(cash)),
          Inventory(DeliveryWorld(), std::make_shared<Inventory::Server::Testing::FakePositions>()),
          Orders(rules, &Economy, DeliveryPlanner(), deliveryMilliseconds, save, std::move(canOrder)),
          _rules(std::move(rules)) {
        Economy.Register(Server);
        Inventory.Register(&Server);
        Orders.Register(Server);
        _driver.Ready("p1");
        _driver.Ready("p2");
    }

    // A player's single order carrying `quote`, or else the quote the host's hooks give now (what the order page
    // shows).
    AuthorityCommandOutcome Place(const std::string& request, const std::string& product, int boxes,
                                  std::optional<std::int64_t> quote = std::nullopt, const std::string& player = "p1") {
        return Send(PlaceJson(request, product, boxes, quote ? quote : Quote(product, boxes)), player);
    }
    // The paid price of `boxes` of `product` under the current quote hooks; 0 for an unknown product or a base
    // price beyond 64 bits.
    std::int64_t Quote(const std::string& product, int boxes) const {
        for (const auto& rule : _rules) {
            if (rule.ProductId() == product) {
                std::int64_t base = 0;
                try {
                    base = rule.Price(boxes);
                } catch (const Foundation::OverflowError&) {
                    return 0;
                }
                const std::int64_t market = Orders.MarketQuote(product, base);
                return Orders.QuotePurchase ? Orders.QuotePurchase(market) : market;
            }
        }
        return 0;
    }
    AuthorityCommandOutcome Send(std::string payload, const std::string& player = "p1",
                                 std::uint16_t schema = OrdersWireContract::Schema) {
        return _driver.Send(player, OrdersWireContract::PlaceCommand, schema, std::move(payload));
    }
    // Any orders command (cart edit 252, checkout 251) with the orders schema, or another command with its own.
    AuthorityCommandOutcome SendCommand(std::uint16_t command, std::string payload, const std::string& player = "p1",
                                        std::uint16_t schema = OrdersWireContract::Schema) {
        return _driver.Send(player, command, schema, std::move(payload));
    }
    // Advances the orders clock, then one tick (which commits a queued delivery).
    AuthorityCommandOutcome Advance(std::int32_t milliseconds) {
        Orders.AdvanceSimulation(milliseconds);
        return _driver.Tick();
    }
    // One tick alone: queued system plans, then sealed commands.
    AuthorityCommandOutcome Tick() { return _driver.Tick(); }
    // Starts the server module and activates the host session (registrations end here).
    void Activate() {
        if (!Server.InitializeAsync({}).IsCompletedSuccessfully() || !Server.StartAsync({}).IsCompletedSuccessfully()) {
            throw Foundation::InvalidOperationError("The test server did not start.");
        }
        Server.ActivateSession();
    }
    std::int64_t Cash() const { return Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }

    bool HasBox(const std::string& id) const {
        for (const auto& box : Inventory.Capture().Boxes) {
            if (box.BoxEntityId == id) {
                return true;
            }
        }
        return false;
    }

    // Delivers every box of every due order.
    void DeliverAll() {
        for (int i = 0; i < 200 && !Orders.CapturePendingOrders().empty(); ++i) {
            Advance(0);
        }
    }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy;
    Inventory::Server::InventoryAuthorityRuntime Inventory;
    OrdersAuthorityRuntime Orders;
    bool RefuseDeliveries = false;  // the delivery planner refuses every box while set

private:
    OrdersAuthorityRuntime::DeliveryPlanner DeliveryPlanner() {
        return [this](const Shared::OrderStateDto& order, std::int32_t box) {
            if (RefuseDeliveries) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "delivery area full");
            }
            const auto ground = [](std::int32_t column) -> std::optional<Inventory::Server::InventoryPositionDto> {
                return Inventory::Server::InventoryPositionDto{0.5f * static_cast<float>(column), 0.19f, 8.0f};
            };
            return Inventory.PlanDeliveryStackBox(order.OrderId + ".delivery." + std::to_string(box), "store.day",
                                                  order.OrderId + ".box." + std::to_string(box + 1), order.ProductId,
                                                  ground, order.UnitsPerBox);
        };
    }

    std::vector<Shared::OrderProductRule> _rules;
    Pellowick::Server::Testing::AuthorityCommandDriver _driver{Server};
};

// The type ids of a commit's events, in order.
inline std::vector<std::uint16_t> EventTypes(const Protocol::CommitMessage& commit) {
    std::vector<std::uint16_t> types;
    for (const auto& event : commit.Events) {
        types.push_back(event ? event->TypeId : 0);
    }
    return types;
}

inline Shared::OrderCommitDto OrderEvent(const Protocol::DomainEventRecord& event) {
    std::optional<Shared::OrderCommitDto> commit;
    EXPECT_EQ(event.TypeId, OrdersWireContract::CommitEvent);
    EXPECT_TRUE(Shared::OrdersJson::TryRead(event.Payload.value_or(""), commit));
    return commit.value_or(Shared::OrderCommitDto{});
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
