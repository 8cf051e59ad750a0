/*
 * Drives the event authority against a real server entry and a scripted store day, checking
 * schedule, day cycle, manual commands, saves and polarity. The fixture builds a fresh server,
 * world and authority for each test, with a host and a guest ready to send. Scheduled changes take
 * two moves: the authority's tick queues a plan, then the driver's tick commits it. Manual starts
 * and stops go through the driver as JSON commands, so permission and payload checks run as well.
 * Tests steer time by setting the forecast day and the world's fields, then read the outcome from
 * the captured state.
 */
#include "features/events/server/event_day_authority.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/events/testing/event_day_rows_for_tests.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Server {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::SpecialEventPhase;
using Shared::SpecialEventWire;
using Testing::EventRow;
using Outcome = ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome;

class SpecialEventAuthorityTest : public ::testing::Test {
protected:
    void Build(std::vector<Shared::SpecialEventRuleData> rows) {
        rules = std::move(rows);
        driver.reset();
        authority.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        world = std::make_shared<Testing::ScriptedEventDay>();
        authority = std::make_unique<SpecialEventAuthority>(server.get(), world, &rules, true);
        authority->Schedule = Testing::ScheduleRow(2, 3);
        // Reads the fixture's field on every call, so a test moves the schedule on by assigning
        // forecastDay before the next Step.
        authority->ForecastDay = [this] { return forecastDay; };
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        driver->Ready("host");
        driver->Ready("guest");
    }
    // The two rows pull in opposite directions: as the polarity test shows, a value in the third
    // place alone is good for the store and one in the fourth alone is bad.
    void SetUp() override { Build({EventRow("event.a", 10, 5), EventRow("event.b", 10, 0, 10)}); }

    // A plan the store-day session joins to its own commit, committed as a system plan.
    void Commit(const Commands::AuthorityCommandPlan& plan) {
        // A plan that changes nothing carries no events and is not queued.
        if (!plan.Events().empty()) {
            server->Commands().EnqueueSystemPlan("test", plan);
        }
        driver->Tick();
    }
    // The authority's tick queues at most one plan, so one Step shows at most one stage of the
    // event's life, and the returned outcome lists what was committed.
    Outcome Step() {
        authority->Tick(50);
        return driver->Tick();
    }
    Outcome Start(const std::string& player, const std::string& request, const std::string& event = "event.a") {
        return driver->Send(player, SpecialEventWire::Start, SpecialEventWire::Schema,
                            Mapping::RecordJson::Write(Shared::StartSpecialEventRequest{request, event}));
    }
    Outcome Stop(const std::string& player, const std::string& request, const std::string& run) {
        return driver->Send(player, SpecialEventWire::Stop, SpecialEventWire::Schema,
                            Mapping::RecordJson::Write(Shared::StopSpecialEventRequest{request, run}));
    }

    std::vector<Shared::SpecialEventRuleData> rules;
    std::int32_t forecastDay = 0;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<Testing::ScriptedEventDay> world;
    std::unique_ptr<SpecialEventAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

// Event days fall on 2, 6, 10 and 14, since each event is followed by three quiet days. The loop
// ends on an event day, so the last forecast has a rule and the next event is due on 14 + 1 + 3 =
// 18.
TEST_F(SpecialEventAuthorityTest, TheScheduleAlternatesAndKeepsItsQuietDays) {
    for (std::int32_t day = 2; day <= 14; ++day) {
        forecastDay = day;
        Step();
    }
    const auto state = authority->Capture();
    ASSERT_TRUE(state.Forecast);
    EXPECT_EQ(state.Forecast->Day, 14);
    ASSERT_TRUE(state.Forecast->Rules) << "day 2 had an event, days 3 to 5 were quiet, and so on every fourth day";
    EXPECT_EQ(state.NextEventDay, 18);
    // The seed is random, so only its low bit, which is always set, can be checked.
    EXPECT_EQ(state.ScheduleSeed & 1u, 1u);

    // With the other rule disabled, the only eligible one repeats.
    Build({EventRow("event.a", 10, 5), [] {
               auto b = EventRow("event.b", 10, 0, 10);
               b.Enabled = false;
               return b;
           }()});
    // Day 6 is the first day after 2 that may hold an event. Skipping the days between is fine, as
    // a forecast only has to be later than the stored one.
    for (std::int32_t day : {2, 6}) {
        forecastDay = day;
        Step();
        ASSERT_TRUE(authority->Capture().Forecast->Rules);
        EXPECT_EQ(authority->Capture().Forecast->Rules->EventId, "event.a");
    }
}

TEST_F(SpecialEventAuthorityTest, AForecastDayOpensDrainsAndEnds) {
    forecastDay = 2;
    ASSERT_EQ(Step().Commits.size(), 1u);
    ASSERT_TRUE(authority->Capture().Forecast->Rules);
    // The world must be on day 2 and unfinished before the event runs, or the next Step would
    // start draining it.
    world->day = 2;
    world->open = true;
    world->finished = false;
    Commit(authority->PlanOpen(2));
    auto state = authority->Capture();
    EXPECT_EQ(state.Phase, SpecialEventPhase::Active);
    EXPECT_EQ(state.RunId, "special-1");
    EXPECT_TRUE(authority->PlanOpen(2).Events().empty()) << "opening twice changes nothing";

    Commit(authority->PlanTip(999, std::string("checkout-1")));
    EXPECT_EQ(authority->Capture().TipCents, 999);
    EXPECT_TRUE(authority->PlanTip(0, std::nullopt).Events().empty());
    // These plans are inspected but never committed, so the booked total stays at 999. Without a
    // station there is only the state event; with one, the tip feedback comes last.
    EXPECT_EQ(authority->PlanTip(5, std::nullopt).Events().size(), 1u);
    EXPECT_EQ(authority->PlanTip(5, std::string("checkout-1")).Events().back().TypeId, SpecialEventWire::TipFeedback);

    world->finished = true;
    EXPECT_EQ(Step().Commits.size(), 1u);
    EXPECT_EQ(authority->Capture().Phase, SpecialEventPhase::Draining);
    EXPECT_EQ(Step().Commits.size(), 1u);
    state = authority->Capture();
    EXPECT_EQ(state.Phase, SpecialEventPhase::Idle);
    EXPECT_EQ(state.EndReason, "day-ended");
    // The forecast for day 2 is still held and forecastDay has not moved, so an idle tick has
    // nothing to plan.
    EXPECT_TRUE(Step().Commits.empty());
}

TEST_F(SpecialEventAuthorityTest, DevelopmentCommandsAreTheHostsAndIdempotent) {
    // The store is still closed here, yet the guest is told about permission: that check comes
    // before the opening check.
    const auto denied = Start("guest", "r1");
    EXPECT_EQ(denied.Rejection(), Commands::AuthorityCommandRejection::PermissionDenied);
    EXPECT_EQ(denied.Result.Reason, "仅房主可调度特殊事件。");
    EXPECT_EQ(Start("host", "r1").Result.Reason, "请先开门营业。");
    world->open = true;
    EXPECT_EQ(Start("host", " ").Result.Reason, "无效请求ID。");
    EXPECT_EQ(Start("host", "r1", "event.none").Result.Reason, "事件不存在或已停用。");
    // Request r1 was refused twice for the host and now succeeds, so a refusal does not use up the
    // id.
    ASSERT_TRUE(Start("host", "r1").Accepted());
    EXPECT_EQ(authority->Capture().RunId, "special-1");
    // The repeat is answered before the check for a running event: r1 is accepted without a
    // commit, while the new id r2 is refused.
    const auto repeated = Start("host", "r1");
    EXPECT_TRUE(repeated.Accepted());
    EXPECT_TRUE(repeated.Commits.empty());
    EXPECT_EQ(Start("host", "r2").Result.Reason, "已有特殊事件运行或收尾中。");
    // An id belongs to the operation it was first accepted for, so the start's r1 cannot serve a
    // stop.
    EXPECT_EQ(Stop("host", "r1", "special-1").Result.Reason, "请求ID已用于其他操作。");
    EXPECT_EQ(Stop("host", "r3", "special-9").Result.Reason, "活动实例已变化，请刷新。");
    ASSERT_TRUE(Stop("host", "r3", "special-1").Accepted());
    EXPECT_EQ(authority->Capture().EndReason, "manual");
    const auto garbled = driver->Send("host", SpecialEventWire::Start, SpecialEventWire::Schema, "{");
    EXPECT_EQ(garbled.Rejection(), Commands::AuthorityCommandRejection::InvalidPayload);
    EXPECT_EQ(garbled.Result.Reason, "无效活动请求。");
}

TEST_F(SpecialEventAuthorityTest, SavesRestoreTheRunAndRefuseUnknownOnes) {
    world->open = true;
    ASSERT_TRUE(Start("host", "r1").Accepted());
    auto save = authority->CaptureSave();
    std::optional<Shared::SpecialEventSave> read;
    ASSERT_TRUE(Mapping::RecordJson::TryRead(authority->CaptureSavePayload(), read));
    EXPECT_EQ(read, save);
    EXPECT_NO_THROW(authority->ValidateSave(save));
    // Only the counter changes. The saved run is still special-1, which no longer fits a sequence
    // of 5.
    save.Sequence = 5;
    try {
        authority->ValidateSave(save);
        // Without this line the test would pass if nothing were thrown.
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Unknown saved event.");
    }
}

// Null matters because PlanForecast passes it when no rule matches the last event; 0 then means no
// direction to avoid. Good and bad effects together also give 0.
TEST(SpecialEventPolarityTest, ClassifiesBusinessEffects) {
    EXPECT_EQ(SpecialEventAuthority::Polarity(nullptr), 0);
    const auto good = EventRow("a", 1, 5);
    const auto bad = EventRow("b", 1, 0, 5);
    const auto mixed = EventRow("c", 1, 5, 5);
    EXPECT_EQ(SpecialEventAuthority::Polarity(&good), 1);
    EXPECT_EQ(SpecialEventAuthority::Polarity(&bad), -1);
    EXPECT_EQ(SpecialEventAuthority::Polarity(&mixed), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Server
