// Special events over the real router: the host's authority ticked on every fixed step, a replica on each device.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/events/client/event_day_replica.hpp"
#include "features/events/server/event_day_authority.hpp"
#include "features/events/testing/event_day_rows_for_tests.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Testing {
namespace {

namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::SpecialEventPhase;
using Shared::SpecialEventWire;

// Each device has its own replica, so a test can read what reached that device instead of asking
// the authority.
struct Device : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::SpecialEventReplica> Replica = Client::SpecialEventReplica::Create();

    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Replica->Register(&registry); }
};

class EventRoom {
public:
    EventRoom() {
        // Authority is still null here. The hook looks it up on each step, so StartHost must have
        // run before the room is stepped.
        Room.EachHostFixedStep = [this] { Authority->Tick(50); };
    }

    // With a single rule, each event day must pick event.a whatever the random seed is.
    std::vector<Shared::SpecialEventRuleData> Rules{EventRow("event.a", 10, 5)};
    std::shared_ptr<ScriptedEventDay> World = std::make_shared<ScriptedEventDay>();
    // Tick ignores days below 1, so nothing is forecast until a test raises this.
    std::int32_t ForecastDay = 0;
    std::unique_ptr<Server::SpecialEventAuthority> Authority;
    // Borrowed from the room and set during StartHost; null before that.
    Pellowick::Server::Entry::AuthorityServerEntry* HostServer = nullptr;

    void StartHost() {
        Room.StartHost([this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
            HostServer = &server;
            // Built inside the callback because the constructor needs the server to register its
            // snapshot provider and command handlers.
            Authority = std::make_unique<Server::SpecialEventAuthority>(&server, World, &Rules, true);
            Authority->Schedule = ScheduleRow(2, 3);
            Authority->ForecastDay = [this] { return ForecastDay; };
        });
    }

    Device& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<Device> Room;
};

// Follows one event from forecast to end as the guest sees it. Each wait steps the room until the
// guest's replica shows the change, so the assertions cover delivery as well as the authority's
// decision.
TEST(SpecialEventRoomTest, AnEventOpensOnItsForecastDayDrainsAndEnds) {
    EventRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");

    room.ForecastDay = 2;
    ASSERT_TRUE(room.StepUntil([&] {
        const auto forecast = guest.Replica->Capture().Forecast;
        return forecast && forecast->Day == 2;
    }));
    ASSERT_TRUE(guest.Replica->Capture().Forecast->Rules);
    EXPECT_EQ(guest.Replica->Capture().Forecast->Rules->EventId, "event.a");

    // The store opens day 2: the store-day session joins the opening to its own commit.
    room.World->day = 2;
    room.World->open = true;
    room.World->finished = false;
    // While this plan is queued the authority's own tick adds nothing, so no other system plan of
    // its own gets in between.
    room.HostServer->Commands().EnqueueSystemPlan("store-open-2", room.Authority->PlanOpen(2));
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->Capture().Phase == SpecialEventPhase::Active; }));
    EXPECT_EQ(guest.Replica->Capture().RunId, "special-1");
    EXPECT_EQ(guest.Replica->Capture().Day, 2);

    // A guest may not schedule events by hand.
    EXPECT_TRUE(guest.Composition->Client()->TrySubmitIntent(
        Entry::ClientIntent{SpecialEventWire::Stop, SpecialEventWire::Schema,
                            Mapping::RecordJson::Write(Shared::StopSpecialEventRequest{"req-1", "special-1"})}));
    ASSERT_TRUE(room.StepUntil([&] { return !guest.Results.empty(); }));
    EXPECT_EQ(guest.Results.back().Result.Status, Networking::Protocol::CommandResultStatus::Rejected);
    EXPECT_EQ(guest.Results.back().Result.ReasonCode,
              static_cast<std::uint16_t>(Pellowick::Server::Commands::AuthorityCommandRejection::PermissionDenied));
    EXPECT_EQ(guest.Results.back().Result.Reason, "仅房主可调度特殊事件。");
    // The refused stop named the right run, so it was the sender's permission that kept the event
    // going.
    EXPECT_EQ(guest.Replica->Capture().Phase, SpecialEventPhase::Active);

    // The day ends: Draining, then Idle, each its own commit.
    const auto before = room.HostServer->Commands().Revision();
    room.World->finished = true;
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->Capture().Phase == SpecialEventPhase::Idle; }));
    std::vector<Networking::Protocol::CommitMessage> commits;
    ASSERT_TRUE(room.HostServer->Journal().TryReadAfter(before, commits));
    std::vector<SpecialEventPhase> phases;
    for (const auto& commit : commits) {
        // No tips are booked here, so each commit holds just the state event, whose payload is the
        // whole state and can be read alone.
        ASSERT_EQ(commit.Events.size(), 1u);
        std::optional<Shared::SpecialEventState> state;
        ASSERT_TRUE(Mapping::RecordJson::TryRead(*commit.Events[0]->Payload, state));
        phases.push_back(state->Phase);
    }
    // Exactly two entries: ForecastDay is still 2 and that day is already forecast, so no further
    // commit joins them.
    EXPECT_EQ(phases, (std::vector<SpecialEventPhase>{SpecialEventPhase::Draining, SpecialEventPhase::Idle}));
    EXPECT_EQ(guest.Replica->Capture().EndReason, "day-ended");
    // Compares the whole state, not just the phase, so a field lost on the way to the guest would
    // show up.
    EXPECT_EQ(guest.Replica->Capture(), room.Authority->Capture());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Testing
