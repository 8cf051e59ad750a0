#include "session/store_day/wiring/analytics/player_analytics.hpp"

#include <gtest/gtest.h>

#include "session/store_day/testing/recording_analytics_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Pellowick::Client::Commands::ClientCommandCompletion;
using Pellowick::Client::Entry::ClientCommandResultNotification;
using Testing::RecordingAnalytics;

constexpr std::int64_t Origin = 1'700'000'000'000;

// A player on a device whose clock the test moves.
struct PlayerFixture {
    RecordingAnalytics Front;
    bool FrontPresent = true;
    double Now = 0;
    bool Ready = true;
    std::int64_t Applied = 0;
    PlayerAnalytics Player{[this]() -> Analytics::IAnalytics* { return FrontPresent ? &Front : nullptr; },
                           PlayerAnalyticsReads{[this] { return Ready; }, [this] { return Applied; },
                                                [] { return std::string("Open"); },
                                                [] { return std::string("Stock"); }, [] { return 2; },
                                                [] { return 4; }, [] { return 3; }},
                           [this] { return Now; }, Origin};

    void At(double seconds) {
        Now = seconds;
        Player.Tick();
    }
    void Command(std::uint16_t type, std::int64_t revision, std::string payload = "{}",
                 ClientCommandCompletion completion = ClientCommandCompletion::Accepted) {
        ClientCommandResultNotification result;
        result.Command.CommandTypeId = type;
        result.Command.Payload = std::move(payload);
        result.Result.ResultingRevision = revision;
        result.Completion = completion;
        Player.ObserveCommand(result);
    }
    std::vector<std::string> Stages() const {
        std::vector<std::string> stages;
        for (const auto* event : Front.Named("player_participation")) {
            stages.push_back(event->Get<std::string>("stage"));
        }
        return stages;
    }
    std::vector<std::string> Intervals() const {
        std::vector<std::string> reasons;
        for (const auto* event : Front.Named("participation_interval")) {
            reasons.push_back(event->Get<std::string>("reason"));
        }
        return reasons;
    }
};

TEST(PlayerAnalyticsTest, ParticipationIsEnteredReadyThenEngagedByTheFirstAppliedAction) {
    PlayerFixture f;
    f.Player.Begin(true);
    f.At(1);
    f.At(2);
    EXPECT_EQ(f.Stages(), (std::vector<std::string>{"entered", "ready"}));
    EXPECT_EQ(f.Front.Named("player_participation")[0]->Get<std::string>("role"), "host");
    EXPECT_EQ(f.Front.Named("player_participation")[0]->Get<std::string>("join_store_stage"), "Open");
    EXPECT_EQ(f.Front.Named("player_participation")[0]->Get<std::string>("join_tutorial_progress"), "Stock");

    f.Command(212, 7);
    f.Command(212, 9);
    f.At(3);  // revision 7 not applied yet
    EXPECT_TRUE(f.Front.Named("player_action_first").empty());
    f.Applied = 7;
    f.At(4);
    f.Command(212, 12);
    f.Applied = 12;
    f.At(5);  // a second restock sends nothing
    EXPECT_EQ(f.Stages(), (std::vector<std::string>{"entered", "ready", "engaged"}));
    const auto firsts = f.Front.Named("player_action_first");
    ASSERT_EQ(firsts.size(), 1u);
    EXPECT_EQ(firsts[0]->Get<std::string>("action"), "restock");
    EXPECT_EQ(firsts[0]->Get<std::string>("stage"), "success");
    EXPECT_DOUBLE_EQ(firsts[0]->Get<double>("duration_seconds"), 4.0);
}

TEST(PlayerAnalyticsTest, OnlyCountedSuccessfulCommandsBecomeActions) {
    struct Case {
        std::uint16_t Type;
        const char* Payload;
        ClientCommandCompletion Completion;
        const char* Action;  // empty: not counted
    };
    const Case cases[] = {
        {210, "{}", ClientCommandCompletion::Accepted, "pickup"},
        {220, "{}", ClientCommandCompletion::DuplicateAccepted, "pricing"},
        {232, "{}", ClientCommandCompletion::Accepted, "checkout"},
        {290, "{}", ClientCommandCompletion::Accepted, "clean"},
        {660, R"({"Action":3})", ClientCommandCompletion::Accepted, "car_pack"},
        {660, R"({"Action":4})", ClientCommandCompletion::Accepted, "car_delivery"},
        {660, R"({"Action":1})", ClientCommandCompletion::Accepted, ""},
        {680, R"({"Action":1})", ClientCommandCompletion::Accepted, "flyer"},
        {680, R"({"Action":0})", ClientCommandCompletion::Accepted, ""},
        {680, "not json", ClientCommandCompletion::Accepted, ""},
        {212, "{}", ClientCommandCompletion::Rejected, ""},
        {250, "{}", ClientCommandCompletion::Accepted, ""},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.Player.Begin(false);
        f.At(1);
        f.Command(c.Type, 1, c.Payload, c.Completion);
        f.Applied = 1;
        f.At(2);
        const auto firsts = f.Front.Named("player_action_first");
        if (std::string_view(c.Action).empty()) {
            EXPECT_TRUE(firsts.empty()) << c.Type << " " << c.Payload;
        } else {
            ASSERT_EQ(firsts.size(), 1u) << c.Type << " " << c.Payload;
            EXPECT_EQ(firsts[0]->Get<std::string>("action"), c.Action);
        }
    }
}

TEST(PlayerAnalyticsTest, ActiveTimeStopsSixtySecondsAfterTheLastInput) {
    PlayerFixture f;
    f.Player.Begin(true);
    f.At(0);
    f.Player.ObserveInput({Engine::Vec2(1.0f, 0.0f), Engine::Vec2(0.0f), false, false, false, false, false, false},
                          false);
    f.Player.ObserveInput({Engine::Vec2(0.001f), Engine::Vec2(0.0f), false, false, false, false, false, false},
                          false);  // below the dead zone
    for (double t = 10; t <= 300; t += 10) {
        f.At(t);
    }
    const auto intervals = f.Front.Named("participation_interval");
    ASSERT_GE(intervals.size(), 4u);
    double presence = 0;
    double active = 0;
    for (const auto* interval : intervals) {
        presence += interval->Get<double>("presence_seconds");
        active += interval->Get<double>("active_seconds");
        EXPECT_EQ(interval->Get<std::string>("reason"), "interval");
    }
    EXPECT_DOUBLE_EQ(presence, 300.0);
    EXPECT_DOUBLE_EQ(active, 60.0);
    EXPECT_EQ(intervals[0]->Get<std::int32_t>("interval_sequence"), 1);
    EXPECT_EQ(intervals[0]->Get<std::int64_t>("interval_start_ms"), Origin);
    EXPECT_EQ(intervals[0]->Get<std::int64_t>("interval_end_ms"), Origin + 60'000);
    EXPECT_EQ(intervals[0]->Get<std::int32_t>("player_count"), 2);
}

TEST(PlayerAnalyticsTest, BackgroundTimeIsNotCountedAndAdvertTimeIsItsOwn) {
    PlayerFixture f;
    f.Player.Begin(true);
    f.At(0);
    f.At(20);
    f.Player.ConfigurePresence("room-1", true, "attempt-1");  // background after 20 s
    f.At(50);
    f.Player.ConfigurePresence("room-1", false, "attempt-1");  // nothing counted: nothing sent
    f.At(55);
    f.Player.SetAdFlow(true);
    f.At(70);
    f.At(85);
    f.Player.SetAdFlow(false);

    EXPECT_EQ(f.Intervals(), (std::vector<std::string>{"background", "ad_start", "ad_end"}));
    const auto intervals = f.Front.Named("participation_interval");
    EXPECT_DOUBLE_EQ(intervals[0]->Get<double>("presence_seconds"), 20.0);
    EXPECT_DOUBLE_EQ(intervals[1]->Get<double>("presence_seconds"), 5.0);
    EXPECT_DOUBLE_EQ(intervals[2]->Get<double>("ad_flow_seconds"), 30.0);
    EXPECT_DOUBLE_EQ(intervals[2]->Get<double>("presence_seconds"), 0.0);
    EXPECT_EQ(intervals[2]->Get<std::string>("room_session_id"), "room-1");
    EXPECT_EQ(intervals[2]->Get<std::string>("time_basis"), "monotonic_ad_flow_not_viewing");
}

TEST(PlayerAnalyticsTest, SnapshotsWhileReadyAndOneSummaryAtTheEnd) {
    PlayerFixture f;
    f.Player.ConfigurePresence("room-1", false, "attempt-1");
    f.Player.Begin(false);
    f.Command(999, 1, "{}", ClientCommandCompletion::Rejected);
    f.At(0);
    f.At(119);
    f.At(120);
    f.Player.End("shutdown");
    f.Player.End("again");
    f.At(400);

    EXPECT_EQ(f.Front.Named("progress_snapshot").size(), 2u);
    const auto summary = f.Front.Named("participation_summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]->Get<std::string>("end_reason"), "shutdown");
    EXPECT_EQ(summary[0]->Get<std::string>("last_error"), "Rejected");
    EXPECT_EQ(summary[0]->Get<std::string>("role"), "guest");
    EXPECT_EQ(summary[0]->Get<std::int32_t>("business_day"), 4);
    EXPECT_EQ(summary[0]->Get<std::int32_t>("level"), 3);
    EXPECT_FALSE(f.Front.Named("progress_snapshot")[0]->Has("end_reason"));
    EXPECT_EQ(f.Intervals().back(), "shutdown");
    // The join flow follows each participation stage while a join attempt is known.
    const auto joins = f.Front.Named("join_flow");
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0]->Get<std::string>("stage"), "participation_entered");
    EXPECT_EQ(joins[1]->Get<std::string>("stage"), "participation_ready");
}

TEST(PlayerAnalyticsTest, WithoutFrontNothingIsBuilt) {
    PlayerFixture f;
    f.FrontPresent = false;
    f.Player.Begin(true);
    f.At(0);
    f.At(200);
    f.Player.End("shutdown");
    EXPECT_TRUE(f.Front.Events.empty());
    EXPECT_FALSE(f.Player.Entered());
}

TEST(PlayerAnalyticsTest, DurationsRoundHalvesToEven) {
    EXPECT_DOUBLE_EQ(PlayerAnalytics::RoundMilliseconds(2.0625), 2.062);
    EXPECT_DOUBLE_EQ(PlayerAnalytics::RoundMilliseconds(2.1875), 2.188);
    EXPECT_DOUBLE_EQ(PlayerAnalytics::RoundMilliseconds(2.25), 2.25);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
