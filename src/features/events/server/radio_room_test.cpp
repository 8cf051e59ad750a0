// The shared radio over the real router: a host and guests on one development network of the in-process bench.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/events/client/radio_replica.hpp"
#include "features/events/server/radio_authority.hpp"

namespace Quorvane::Pellowick::Features::Radio::Testing {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::RadioRequest;
using Shared::RadioWire;

// One player's end of the room. Radio is filled in by RadioRoom's EachNewDevice hook and must be
// set before Register, which dereferences it.
struct RadioDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::RadioReplica> Radio;

    void Register(Replication::ClientReplicaRegistry& registry) { Radio->Register(&registry); }
    Entry::ClientEntry& Client() const { return *Composition->Client(); }
};

// Joins one authority and a replica per device to the bench, with both sides reading the same
// bench clock, so their positions can be compared directly. Call StartHost before joining guests
// or submitting.
class RadioRoom {
public:
    static constexpr const char* HostId = Runtime::Testing::BenchRoom::HostId;

    // Each device's radio runs on the bench's clock.
    RadioRoom() {
        // Set in the constructor so that the hook is in place before the first device, the host's
        // included, is created.
        Room.EachNewDevice = [this](RadioDevice& device) {
            device.Radio = Client::RadioReplica::Create([this] { return Room.Bench.Now(); });
        };
    }

    // Null until StartHost.
    std::unique_ptr<Server::RadioAuthority> Authority;

    // The authority is built before the room starts, because the callback given to the room
    // dereferences it.
    void StartHost() {
        Authority = std::make_unique<Server::RadioAuthority>([this] { return Room.Bench.Now(); },
                                                             [](std::string_view id) { return !id.empty(); });
        Room.StartHost(
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) { Authority->Register(&server); });
    }

    // Steps the bench until the guest's replica holds a snapshot, so callers can read its state at
    // once.
    RadioDevice& JoinGuest(const std::string& name) {
        auto& guest = Room.JoinGuest(name);
        EXPECT_TRUE(Room.StepUntil([&] { return guest.Radio->IsReady(); }));
        return guest;
    }

    RadioDevice& Device(const std::string& name) { return Room.At(name); }

    // Checks that the client took the intent, not that the server accepted it. The verdict turns
    // up later in the device's Results, after the bench has been stepped.
    void Submit(RadioDevice& device, const std::string& track, std::int64_t expected) {
        EXPECT_TRUE(device.Client().TrySubmitIntent(
            Entry::ClientIntent{RadioWire::Command, RadioWire::Schema,
                                Mapping::RecordJson::Write(RadioRequest{track, expected})}));
    }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<RadioDevice> Room;
};

TEST(RadioRoomTest, OneSwitchReachesEveryDeviceAndAStaleSwitchIsRefused) {
    RadioRoom room;
    room.StartHost();
    auto& host = room.Device(RadioRoom::HostId);
    auto& guest = room.JoinGuest("guest");
    // Unlike JoinGuest, StartHost does not wait for the replica.
    ASSERT_TRUE(room.StepUntil([&] { return host.Radio->IsReady(); }));
    EXPECT_EQ(guest.Radio->Capture().TrackId, "radio.193011");

    // Both saw revision 0; the host's switch lands first, the guest's is stale.
    const auto hostVersion = host.Radio->Version();
    room.Submit(host, "radio.573647", 0);
    room.Submit(guest, "radio.139549", 0);
    ASSERT_TRUE(room.StepUntil([&] { return !host.Results.empty() && !guest.Results.empty(); }));
    using Networking::Protocol::CommandResultStatus;
    EXPECT_EQ(host.Results.back().Result.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(guest.Results.back().Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(guest.Results.back().Result.Reason, "队友已切歌，请重新选择");
    // A separate wait, because the guest's refusal does not show that the host's switch has
    // reached its replica yet.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Radio->Capture().Revision == 1; }));
    // The refused switch must add nothing here: a second replacement would make this + 2.
    EXPECT_EQ(host.Radio->Version(), hostVersion + 1) << "one event, one replacement";
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Radio->Capture().TrackId, "radio.573647");
        EXPECT_EQ(device->Radio->Capture().Revision, 1);
    }

    // A device joining later starts the track where the room is.
    room.Room.Bench.StepUntil([] { return false; }, 180);
    auto& late = room.JoinGuest("late");
    const double expected = room.Authority->Capture().PositionSeconds;
    // Guards the comparisons below: with a position this far above 0, a late device that started
    // the track from the beginning would miss the 0.25 tolerance.
    EXPECT_GT(expected, 2.5);
    EXPECT_EQ(late.Radio->Capture().TrackId, "radio.573647");
    EXPECT_NEAR(late.Radio->Capture().PositionSeconds, expected, 0.25);
    // The guest got the switch as an event at position 0 and has advanced by its own clock since,
    // yet it must agree with the device that joined from a snapshot.
    EXPECT_NEAR(guest.Radio->Capture().PositionSeconds, expected, 0.25);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Radio::Testing
