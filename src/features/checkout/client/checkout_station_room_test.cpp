/*
 * Runs a lease through a whole room: the guest submits the command, the authority on the host's
 * server grants it, and the replicas on both devices take over the result. The replica hook must
 * be set before the members are added, and the authority is registered before the room starts.
 * Nothing arrives until the room is stepped, so results are awaited with a time limit.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/checkout/server/checkout_station_authority_runtime.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"
#include "features/store_day/server/testing/store_day_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Runtime::Testing::RouterRoom;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutLeaseRequestDto;
using Shared::CheckoutStationWireContract;

// A host and a guest, each with a station replica; the host runs the station authority.
TEST(CheckoutStationRoomTest, ALeaseTakenOnTheGuestIsMirroredOnBothDevices) {
    // Mixed case on purpose of the comparison below: it is exact, so the digits must cross the
    // wire unchanged.
    constexpr const char* Lease = "0123456789abcdef0123456789ABCDEF";
    // Declared before the room: the authority and the replicas' handlers outlive the runtimes.
    auto day = std::make_shared<StoreDay::Server::Testing::FakeCustomerDay>();
    Server::CheckoutStationAuthorityRuntime authority(day, [](std::string_view) { return true; });
    std::map<std::string, std::shared_ptr<CheckoutStationReplica>> replicas;
    std::map<std::string, int> changes;
    std::vector<Foundation::Subscription> subscriptions;
    RouterRoom room;
    // Runs once per device. The inner handler copies the member name, because the reference passed
    // in need not outlive this call.
    room.ExtraReplicas = [&](const std::string& member, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        auto replica = CheckoutStationReplica::Create();
        replica->Register(&registry);
        subscriptions.push_back(replica->Changed().Subscribe([&changes, member] { ++changes[member]; }));
        replicas[member] = replica;
    };
    auto& host = room.AddHost();
    authority.Register(host.Composition->Server().get());
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));

    const auto request = Shared::CheckoutJson::Write(CheckoutLeaseRequestDto{
        std::string(CheckoutStationWireContract::DefaultStationId), "00000000000000000000000000000001", Lease,
        CheckoutLeaseAction::Acquire});
    ASSERT_TRUE(room.Member("guest1").Client().TrySubmitIntent(
        {CheckoutStationWireContract::CommandTypeId, CheckoutStationWireContract::SchemaVersion, request}));
    // True once the replicas show the lease. An empty map would pass too, which the size check
    // below rules out.
    const auto mirrored = [&] {
        for (const auto& [name, replica] : replicas) {
            if (replica->Capture(CheckoutStationWireContract::DefaultStationId).LeaseId != Lease) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(room.StepUntil(mirrored, 10.0));

    const auto owner = authority.Capture(CheckoutStationWireContract::DefaultStationId);
    ASSERT_TRUE(owner.has_value());
    EXPECT_FALSE(owner->OwnerPlayerId.empty());
    // The lease must belong to the player who sent the command, not to the host that granted it.
    EXPECT_NE(owner->OwnerPlayerId, RouterRoom::HostId);
    ASSERT_EQ(replicas.size(), 2u);
    for (const auto& [name, replica] : replicas) {
        SCOPED_TRACE(name);
        EXPECT_EQ(replica->CaptureAll(), authority.CaptureSnapshot());
        // Only a lower bound, because an installed snapshot raises Changed just as an event does.
        EXPECT_GE(changes[name], 1);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
