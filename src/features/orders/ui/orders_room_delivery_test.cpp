// A whole room over the real router: a guest orders three boxes from the orders page; the host charges them once,
// a delivery truck brings them, unloads them one at a time at the delivery area and leaves; both devices see the
// same boxes; the same checkout again is not charged twice.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/testing/router_room_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "features/orders/client/delivery_truck_replica.hpp"
#include "features/orders/client/orders_client_runtime.hpp"
#include "features/orders/server/delivery_truck_authority.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/ui/orders_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing {
namespace {

using Pellowick::Server::Commands::AuthorityCommandPlan;
using Runtime::Testing::RouterRoom;
using Shared::DeliveryTruckPhase;

// A road with nothing in the truck's way: it is ready at once, the stop lies halfway along at 30
// of 60, and the clearance is infinite for any truck state.
class StraightRoad final : public Server::IDeliveryTruckWorld {
public:
    bool Ready() override { return true; }
    float StopDistance() override { return 30.0f; }
    float Length() override { return 60.0f; }
    float Clearance(const Shared::DeliveryTruckState&) override { return std::numeric_limits<float>::infinity(); }
    void Sweep(float, float, bool) override {}
};

// One member's replicas, null until ExtraReplicas below creates them, so Boxes must not be called
// earlier.
struct Device {
    std::shared_ptr<Features::Economy::Client::EconomyReplica> Money;
    std::shared_ptr<OrdersReplica> Orders;
    std::shared_ptr<DeliveryTruckReplica> Trucks;
    std::shared_ptr<Inventory::Client::InventoryReplica> Inventory;

    std::set<std::string> Boxes() const {
        std::set<std::string> ids;
        for (const auto& box : Inventory->Capture().Boxes) {
            ids.insert(box.BoxEntityId);
        }
        return ids;
    }
};

// Ids and box sizes (12, 6, 1) match DefaultProducts of the fixture, because the delivery plans
// below pass an order's ProductId and UnitsPerBox to this inventory.
Inventory::Shared::InventorySnapshotDto DeliveryWorld() {
    Inventory::Shared::InventorySnapshotDto world;
    world.Products = {{"product.milk", Inventory::Shared::InventoryStorageType::Refrigerated, 12},
                      {"product.ice", Inventory::Shared::InventoryStorageType::Frozen, 6},
                      {"product.bread", Inventory::Shared::InventoryStorageType::Ambient, 1}};
    return world;
}

// The page acts through the guest's client and shows the guest's own replicas; the fixture's
// Orders, Money and Requests are not bound to it.
TEST_F(OrdersPageTest, AGuestsThreeBoxesArePaidOnceAndComeOneAtATimeOnATruck) {
    Features::Economy::Shared::EconomyStoreSaveDto cash;
    cash.Balances = {{Features::Economy::Shared::EconomyCurrencyId::Primary, 100000},
                     {Features::Economy::Shared::EconomyCurrencyId::Secondary, 0}};
    Features::Economy::Server::EconomyAuthorityRuntime economy(cash);
    Inventory::Server::InventoryAuthorityRuntime inventory(
        DeliveryWorld(), std::make_shared<Inventory::Server::Testing::FakePositions>());
    Server::OrdersAuthorityRuntime orders(
        Server::OrdersAuthorityRuntime::RulesFromCatalog(*ProductCatalog), &economy,
        [&inventory](const Shared::OrderStateDto& order, std::int32_t box) {
            // Offers a spot for any column, half a unit apart: column 2 gives 1.0, 0.19, 8.0. It
            // never returns an empty optional.
            const auto ground = [](std::int32_t column) -> std::optional<Inventory::Server::InventoryPositionDto> {
                return Inventory::Server::InventoryPositionDto{0.5f * static_cast<float>(column), 0.19f, 8.0f};
            };
            // The box index counts from zero, the box id from one: index 0 of order.1 gives
            // order.1.delivery.0 and order.1.box.1. Both names depend on the order and index
            // alone, so the same box is named the same each time.
            return inventory.PlanDeliveryStackBox(order.OrderId + ".delivery." + std::to_string(box), "store.day",
                                                  order.OrderId + ".box." + std::to_string(box + 1), order.ProductId,
                                                  ground, order.UnitsPerBox);
        },
        0);
    // Filled later, since the constructor takes the host's server, which is there only after
    // AddHost.
    std::unique_ptr<Server::DeliveryTruckAuthority> fleet;
    std::map<std::string, Device> devices;
    RouterRoom room;
    // Set before the first member is added. A std::map keeps references to its elements valid
    // while others are inserted, so the device references taken from it stay good.
    room.ExtraReplicas = [&](const std::string& member, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        auto& device = devices[member];
        device.Money = Features::Economy::Client::EconomyReplica::Create();
        device.Orders = OrdersReplica::Create();
        device.Trucks = DeliveryTruckReplica::Create();
        device.Inventory = std::make_shared<Inventory::Client::InventoryReplica>();
        device.Money->Register(&registry);
        device.Orders->Register(&registry);
        device.Trucks->Register(&registry);
        device.Inventory->Register(&registry);
    };
    auto& host = room.AddHost();
    auto& server = *host.Composition->Server();
    economy.Register(server);
    inventory.Register(&server);
    orders.Register(server);
    fleet = std::make_unique<Server::DeliveryTruckAuthority>(server, orders, std::make_shared<StraightRoad>(), 8.0f,
                                                             30.0f, 1000, std::nullopt, 3000, 10.0f);
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));

    auto& guest = devices["guest1"];
    auto& hostDevice = devices[RouterRoom::HostId];
    // Must hold before the simulation, which dereferences State() on each pass.
    ASSERT_TRUE(guest.Trucks->Initialized());
    OrdersClientRuntime runtime(room.Member("guest1").Composition->Client());
    OrdersRuntimeRequests requests(runtime);
    std::vector<CommandResult> answers;
    auto answered = runtime.CommandCompleted().Subscribe([&](const CommandResult& result) { answers.push_back(result); });
    Page->Bind(ProductCatalog, &requests, guest.Orders, guest.Money, nullptr);

    // Three boxes of milk into the shared cart, then the checkout.
    Page->Select(0);
    // The quantity starts at one box, so two steps make three.
    Page->StepQuantity(+1);
    Page->StepQuantity(+1);
    Page->AddSelectedToCart();
    ASSERT_TRUE(room.StepUntil([&] { return !Page->PendingRequest() && !guest.Orders->Capture().Cart.Lines.empty(); },
                               10.0));
    EXPECT_EQ(guest.Orders->Capture().Cart.Lines.at(0).BoxCount, 3);
    Page->CheckoutCart();
    ASSERT_EQ(Requests.Checkouts.size(), 0u);  // the page sent through the runtime, not the recorder
    ASSERT_TRUE(room.StepUntil([&] { return guest.Orders->Capture().Orders.size() == 1; }, 10.0));
    // The answers can also hold that of the cart edit, so a non-empty list is not enough; 251 is
    // the type of the command whose payload is read back below as a CheckoutCartRequest.
    ASSERT_TRUE(room.StepUntil([&] { return !answers.empty() && answers.back().Command.CommandTypeId == 251; }, 10.0));
    // Three boxes of 12 units at 25 cents cost 3 × 300 = 900, leaving 99100.
    const auto paid = 100000 - 900;
    const auto primary = Features::Economy::Shared::EconomyCurrencyId::Primary;
    ASSERT_TRUE(room.StepUntil([&] { return guest.Money->GetBalance(primary) == paid; }, 10.0));
    EXPECT_EQ(economy.GetBalance(primary), paid);
    // A copy, because the vector grows later and may move its elements.
    const auto checkout = answers.back().Command;

    // The store's simulation: the truck comes, unloads one box at a time and leaves.
    std::set<DeliveryTruckPhase> phases;
    // Takes a new count only when it differs from the last, so two boxes handed out in one pass
    // would leave a gap such as 0, 2, 3.
    std::vector<std::int32_t> delivered{0};
    bool boxesOnlyWhileUnloading = true;
    // Both the step and the stop condition of StepUntil: each call advances the orders, then the
    // fleet, by 50 and samples the phases the guest sees. It turns true once the guest knows of
    // three delivered boxes and its truck list is empty again.
    const auto simulate = [&] {
        orders.AdvanceSimulation(50);
        fleet->Tick(50);
        for (const auto& truck : guest.Trucks->State()->Trucks) {
            phases.insert(truck.Phase);
        }
        // The host hands out at most one box a commit, and only while the truck stands at the stop.
        const auto now = orders.Orders().at(0).DeliveredBoxes;
        if (now != delivered.back()) {
            delivered.push_back(now);
            const auto published = fleet->Capture().Trucks;
            boxesOnlyWhileUnloading = boxesOnlyWhileUnloading && !published.empty() &&
                                      published[0].Phase == DeliveryTruckPhase::Unloading;
        }
        return guest.Orders->Capture().Orders.at(0).DeliveredBoxes == 3 && guest.Trucks->State()->Trucks.empty();
    };
    ASSERT_TRUE(room.StepUntil(simulate, 60.0));
    EXPECT_EQ(delivered, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(boxesOnlyWhileUnloading);
    EXPECT_TRUE(phases.contains(DeliveryTruckPhase::Arriving));
    EXPECT_TRUE(phases.contains(DeliveryTruckPhase::Unloading));
    EXPECT_TRUE(phases.contains(DeliveryTruckPhase::Departing));
    // Inventory may reach the two devices at different steps, so equality is waited for. Two empty
    // sets would also be equal, which is why the exact ids are checked next.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Boxes() == hostDevice.Boxes(); }, 5.0));
    EXPECT_EQ(guest.Boxes(), (std::set<std::string>{"order.1.box.1", "order.1.box.2", "order.1.box.3"}));
    EXPECT_EQ(guest.Boxes(), hostDevice.Boxes());

    // The same checkout request again: recognised, not charged.
    Shared::CheckoutCartRequest again;
    // Rebuilt from the payload that was sent, so the repeat carries the first request's own
    // fields.
    ASSERT_TRUE(Shared::OrdersJson::TryReadObject(checkout.Payload, again));
    const auto count = answers.size();
    ASSERT_TRUE(runtime.TryCheckout(again));
    ASSERT_TRUE(room.StepUntil([&] { return answers.size() > count; }, 10.0));
    // A charge that must not happen cannot be waited for, so the room runs on to let a late one
    // show.
    room.StepFor(0.5);
    EXPECT_EQ(economy.GetBalance(primary), paid);
    EXPECT_EQ(guest.Money->GetBalance(primary), paid);
    EXPECT_EQ(orders.Orders().size(), 1u);
    // The page belongs to the fixture and outlives this body, so it is unbound while the local
    // requests and runtime still exist.
    Page->Unbind();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing
