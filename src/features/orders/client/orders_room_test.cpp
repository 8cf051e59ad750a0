// A host and a guest, each with the orders replicas and a client runtime; the host runs the economy and the
// orders authority.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/client/delivery_truck_replica.hpp"
#include "features/orders/client/orders_client_runtime.hpp"
#include "features/orders/client/orders_replica.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
namespace {

using Networking::Protocol::CommandResultStatus;
using Pellowick::Client::Entry::ClientCommandResultNotification;
using Pellowick::Server::Commands::AuthorityCommandPlan;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Runtime::Testing::RouterRoom;

// The host's fleet section until the fleet authority publishes it: an empty fleet at revision 3.
class FleetSection final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    std::uint16_t SectionTypeId() const override { return Shared::DeliveryTruckWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::DeliveryTruckWire::Schema; }
    // The devices are later checked for this revision, which differs from the default so that a
    // section that never arrived would be noticed.
    std::string CapturePayload() override {
        Shared::DeliveryFleetState fleet;
        fleet.Revision = 3;
        return Shared::OrdersJson::Write(fleet);
    }
};

struct Device {
    std::shared_ptr<OrdersReplica> Orders;
    std::shared_ptr<DeliveryTruckReplica> Trucks;
    int Changes = 0;
};

TEST(OrdersRoomTest, OrdersPlacedOnEitherDeviceAreMirroredOnBoth) {
    // Declared before the room: the authorities and the replicas' handlers outlive the runtimes.
    Economy::Shared::EconomyStoreSaveDto cash;
    cash.Balances = {{Economy::Shared::EconomyCurrencyId::Primary, 10000},
                     {Economy::Shared::EconomyCurrencyId::Secondary, 0}};
    Economy::Server::EconomyAuthorityRuntime economy(cash);
    // One box is 12 units at 25, so 300. The quotes below follow from it: 600 for two boxes and
    // 300 for one.
    Server::OrdersAuthorityRuntime orders(
        {{"milk", 12, 25}}, &economy,
        [](const Shared::OrderStateDto&, std::int32_t) {
            // Delivery is outside this test, so the callback refuses and the orders stay as they
            // were placed.
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "no deliveries here");
        },
        600000);
    std::map<std::string, Device> devices;
    std::vector<Foundation::Subscription> subscriptions;
    std::vector<ClientCommandResultNotification> guestResults;
    RouterRoom room;
    // Set before the host is added, so that the host gets its mirrors in the same way as the
    // guests.
    room.ExtraReplicas = [&](const std::string& member, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        Economy::Client::EconomyReplica::Create()->Register(&registry);
        // References to map elements stay valid when more members are inserted, so the handler
        // below can keep this one after guest2 joins.
        auto& device = devices[member];
        device.Orders = OrdersReplica::Create();
        device.Trucks = DeliveryTruckReplica::Create();
        device.Orders->Register(&registry);
        device.Trucks->Register(&registry);
        subscriptions.push_back(device.Orders->Changed().Subscribe([&device] { ++device.Changes; }));
    };
    auto& host = room.AddHost();
    // Both authorities and the fleet section are registered before the room starts, so the first
    // snapshot can already contain their sections.
    economy.Register(*host.Composition->Server());
    orders.Register(*host.Composition->Server());
    host.Composition->Server()->Snapshots().Register(std::make_shared<FleetSection>());
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));
    // Revision 3 comes only from FleetSection, so seeing it on each device shows that the snapshot
    // was delivered and applied.
    for (const auto& [name, device] : devices) {
        EXPECT_TRUE(device.Trucks->Initialized()) << name;
        EXPECT_EQ(device.Trucks->State()->Revision, 3u) << name;
    }

    OrdersClientRuntime guest(room.Member("guest1").Composition->Client());
    OrdersClientRuntime hostRuntime(host.Composition->Client());
    subscriptions.push_back(guest.CommandCompleted().Subscribe(
        [&](const ClientCommandResultNotification& result) { guestResults.push_back(result); }));
    const auto mirrored = [&](std::size_t count) {
        // The count is captured by value because the returned function outlives this call. It
        // walks the map each time, so devices that join later are waited for as well.
        return [&, count] {
            for (const auto& [name, device] : devices) {
                if (device.Orders->Capture().Orders.size() != count) {
                    return false;
                }
            }
            return true;
        };
    };
    ASSERT_TRUE(guest.TryPlace("req.1", "milk", 2, 600));
    // Waiting here fixes the order of the two placements: the guest's becomes the first entry and
    // the host's becomes order.2.
    ASSERT_TRUE(room.StepUntil(mirrored(1), 10.0));
    // The same request id as the guest's, but from another player. Both orders are accepted, so an
    // id has to be unique only within one player's requests.
    ASSERT_TRUE(hostRuntime.TryPlace("req.1", "milk", 1, 300));
    ASSERT_TRUE(room.StepUntil(mirrored(2), 10.0));
    // The result of the command is waited for separately, since the mirrored order does not prove
    // that it has arrived.
    ASSERT_TRUE(room.StepUntil([&] { return !guestResults.empty(); }, 10.0));

    const auto authority = orders.Capture();
    EXPECT_EQ(authority.Orders[0].ActorPlayerId, room.Member("guest1").Options->LocalPlayerId);
    EXPECT_EQ(authority.Orders[1].OrderId, "order.2");
    // Without this check the loop below would pass on an empty map.
    ASSERT_EQ(devices.size(), 2u);
    for (const auto& [name, device] : devices) {
        SCOPED_TRACE(name);
        EXPECT_EQ(device.Orders->Capture(), authority);
        EXPECT_EQ(device.Changes, 3);  // the join snapshot and two orders
    }
    ASSERT_EQ(guestResults.size(), 1u);
    EXPECT_EQ(guestResults[0].Command.CommandTypeId, Shared::OrdersWireContract::PlaceCommand);
    // The exact text pins the wire form: request id, product, number of boxes, then the quoted
    // total.
    EXPECT_EQ(guestResults[0].Command.Payload, R"({"r":"req.1","p":"milk","n":2,"quote":600})");
    EXPECT_EQ(guestResults[0].Result.Status, CommandResultStatus::Accepted);

    // A device joining later takes the orders from the snapshot and follows the next commit.
    room.AddGuest("guest2");
    room.Start("guest2");
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    // `authority` was captured before this device joined, so equality means that both earlier
    // orders came with its snapshot.
    EXPECT_EQ(devices["guest2"].Orders->Capture(), authority);
    // A new id, as this player has already used req.1. The wait that follows now covers three
    // devices.
    ASSERT_TRUE(guest.TryPlace("req.2", "milk", 1, 300));
    ASSERT_TRUE(room.StepUntil(mirrored(3), 10.0));
    for (const auto& [name, device] : devices) {
        EXPECT_EQ(device.Orders->Capture(), orders.Capture()) << name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client
