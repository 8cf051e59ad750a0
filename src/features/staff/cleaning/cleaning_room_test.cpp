// A host and a guest over the real router: customers drop litter on the host, both devices mirror it, the
// guest sweeps it and both see it go; the swept record waits for the guest's presentation.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/staff/cleaning/client/cleaning_replica.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Cleaning {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;

// Each device owns a separate replica, so the test compares two independent mirrors; Register
// connects it to both events and snapshots.
struct CleaningDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::CleaningReplica> Litter = Client::CleaningReplica::Create();

    void Register(Replication::ClientReplicaRegistry& registry) { Litter->Register(&registry); }
};

// Joins the room harness to a litter authority on a fake world: the test changes World, the
// authority acts on it during its ticks, and Send carries a device's request to it.
class CleaningRouterRoom {
public:
    // Gives the authority one 50 ms simulation step every third frame.
    CleaningRouterRoom() {
        Room.EachFrame = [this] {
            // Frames can pass before StartHost has made the authority; they are not counted, as
            // the left side stops the increment. After that frames 3, 6 and 9 tick, so 30 frames
            // give 500 ms.
            if (Authority && ++_frame % 3 == 0) {
                Authority->Tick(50);
            }
        };
    }

    void StartHost() {
        // The authority needs the server entry, so it is made in the callback that provides it.
        Room.StartHost([this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
            Authority = std::make_unique<Server::CleaningAuthority>(&server, World, Testing::Rules(), false);
        });
    }
    CleaningDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    CleaningDevice& Device(const std::string& name) { return Room.At(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // Wraps the id as a JSON request and returns the command's result, so a test can check
    // refusals as well as acceptance.
    Entry::ClientCommandResultNotification Send(CleaningDevice& device, const std::string& litterId) {
        return Room.Submit(device, Entry::ClientIntent{Shared::CleaningWire::Clean, Shared::CleaningWire::Schema,
                                                       Networking::Protocol::Mapping::RecordJson::Write(
                                                           Shared::CleanLitterRequest{litterId})});
    }

    std::shared_ptr<Testing::FakeCleaningWorld> World = std::make_shared<Testing::FakeCleaningWorld>();
    std::unique_ptr<Server::CleaningAuthority> Authority;

private:
    int _frame = 0;

public:
    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<CleaningDevice> Room;
};

TEST(CleaningOverTheRouter, AGuestSweepsLitterACustomerDroppedAndBothDevicesSeeItGo) {
    CleaningRouterRoom room;
    // Only the guest may sweep, which is why the host's request below is refused.
    room.World->sweepers = {"guest"};
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    auto& host = room.Device(BenchRoom::HostId);

    room.World->AddCustomer("customer.1", 9);
    // Waits for both mirrors, since the change reaches them through the router while the room
    // steps.
    ASSERT_TRUE(
        room.StepUntil([&] { return guest.Litter->Contains("litter-1") && host.Litter->Contains("litter-1"); }));
    EXPECT_EQ(guest.Litter->Capture(), room.Authority->Capture());

    // Sent while the litter still lies there: the guest's success afterwards shows that the
    // refusal removed nothing.
    const auto refused = room.Send(host, "litter-1");  // the host holds no broom
    EXPECT_EQ(refused.Result.Reason, "请拿起扫帚，靠近并瞄准垃圾。");
    const auto swept = room.Send(guest, "litter-1");
    EXPECT_EQ(swept.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << swept.Result.Reason;
    // An accepted result does not yet mean that the replicas have seen the removal, hence another
    // wait.
    ASSERT_TRUE(
        room.StepUntil([&] { return !guest.Litter->Contains("litter-1") && !host.Litter->Contains("litter-1"); }));
    Shared::LitterState litter;
    // The record outlives its removal from the mirror, because the replica queues it for
    // presentation.
    ASSERT_TRUE(guest.Litter->TryDequeueCleaned(litter));
    EXPECT_EQ(litter.Id, "litter-1");
    EXPECT_TRUE(room.Authority->Capture().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning
