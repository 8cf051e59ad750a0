/*
 * Checks the planner against small rule sets built by the shared row helpers, mostly with a thief
 * whose chance of 10000 covers every roll, so that windows, caps and cooldowns alone decide the
 * result. Where the roll itself matters, Roll repeats the planner's formula to predict each
 * outcome. Failures are compared by message through ErrorOf.
 */
#include "features/events/server/random_event_planner.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/events/testing/random_event_rows_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Testing {
namespace {

using Server::RandomEventPlanner;

constexpr const char* Thief = "event.thief";

// Fixes the seed at 7 unless a test passes another, which makes the expected plans repeatable.
std::vector<std::string> Plan(const Shared::RandomEventRules& rules, const std::vector<std::int32_t>& times,
                              std::int32_t day = 1, const std::vector<std::string>* committed = nullptr,
                              std::uint64_t seed = 7) {
    return RandomEventPlanner::Plan(rules, seed, times, day, committed);
}

// Must stay in step with the planner's roll; 10000 stands for the rules' ChanceScale.
std::uint64_t Roll(std::uint64_t seed, std::size_t index) {
    return RandomEventPlanner::Mix(seed ^ ((index + 1) * 0x9E3779B97F4A7C15ULL)) % 10000;
}

// Pins exact outputs, since a change to the mixing would give existing seeds different plans.
TEST(RandomEventPlannerTest, MixIsTheFixedFinaliser) {
    EXPECT_EQ(RandomEventPlanner::Mix(0), 0x6db6ca64564daeaaULL);
    EXPECT_EQ(RandomEventPlanner::Mix(1), 0x6f8aaeac2856bddbULL);
    EXPECT_EQ(RandomEventPlanner::Mix(~0ULL), 0x9ac9032e24397f11ULL);
}

TEST(RandomEventPlannerTest, WindowCapAndCooldownDecideACertainEvent) {
    struct Case {
        const char* Name;
        Rows Rules;
        std::vector<std::int32_t> Times;
        std::int32_t Day;
        std::vector<std::string> Expected;
    };
    const std::string T = Thief;
    // OneThief takes chance, window start, window end, cooldown, daily cap and first day. In the
    // cooldown row, 100 is accepted because it is exactly 100 after 0, 150 is only 50 after that,
    // and the second 200 has no gap to the first.
    const std::vector<Case> cases = {
        {"window", OneThief(10000, 100, 200), {0, 99, 100, 150, 199, 200}, 1, {"", "", T, T, T, ""}},
        {"daily cap", OneThief(10000, 0, 1000, 0, 2), {0, 1, 2, 3}, 1, {T, T, "", ""}},
        {"cooldown", OneThief(10000, 0, 1000, 100), {0, 50, 99, 100, 150, 200, 200}, 1, {T, "", "", T, "", T, ""}},
        {"equal times without cooldown", OneThief(10000), {5, 5, 5}, 1, {T, T, T}},
        {"before the first day", OneThief(10000, 0, 1000, 0, 96, 3), {0, 1}, 2, {"", ""}},
        {"on the first day", OneThief(10000, 0, 1000, 0, 96, 3), {0, 1}, 3, {T, T}},
        {"never", OneThief(0), {0, 1, 2}, 1, {"", "", ""}},
        {"no opportunities", OneThief(10000), {}, 1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plan(c.Rules.Build(), c.Times, c.Day), c.Expected) << c.Name;
    }
}

TEST(RandomEventPlannerTest, EachOpportunityRollsOneCandidateInIdOrder) {
    // "event.a" owns rolls 0..4999 but its window is closed; "event.thief" owns 5000..9999.
    Rows rows{{EventRow(Thief, 5000), EventRow("event.a", 5000, 0, 100)}, {ThiefRow("event.a"), ThiefRow(Thief)}};
    const auto rules = rows.Build();
    // Time 500 lies outside event.a's window of 0 to 100 but inside the thief's, so a roll below
    // 5000 gives nothing and does not pass on to the thief.
    const std::vector<std::int32_t> times(40, 500);
    const auto plan = Plan(rules, times);
    // Guards against a seed whose 40 rolls all fall on one side, which would leave half of the
    // rule untested.
    bool sawBoth[2] = {false, false};
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const bool thief = Roll(7, i) >= 5000;
        EXPECT_EQ(plan[i], thief ? Thief : "") << i;
        sawBoth[thief ? 1 : 0] = true;
    }
    EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
    EXPECT_EQ(Plan(rules, times), plan) << "the same inputs give the same plan";
    EXPECT_NE(Plan(rules, times, 1, nullptr, 8), plan) << "another seed, another plan";

    // A disabled event takes no slice: every roll lands on the thief.
    rows.Events[1].Enabled = false;
    // If the disabled event still held its slice, rolls below 5000 would come out empty.
    rows.Events[0].ChanceBasisPoints = 10000;
    EXPECT_EQ(Plan(rows.Build(), {600, 700}), (std::vector<std::string>{Thief, Thief}));
}

TEST(RandomEventPlannerTest, CommittedEntriesReplayAndCountTowardsLaterRolls) {
    // Window 100 to 1000, cooldown 100, cap 2, first day 5.
    const auto rules = OneThief(10000, 100, 1000, 100, 2, 5).Build();
    const std::vector<std::string> committed = {Thief, "", Thief};
    // Outside the window and before the first day, yet replayed; the cap of 2 is then reached.
    EXPECT_EQ(Plan(rules, {0, 150, 500, 900}, 1, &committed), (std::vector<std::string>{Thief, "", Thief, ""}));
    // On day 5, time 900 is inside the window and 400 after the last thief, so the cap alone
    // refuses it.
    EXPECT_EQ(Plan(rules, {0, 150, 500, 900}, 5, &committed), (std::vector<std::string>{Thief, "", Thief, ""}));
    // One committed plan at 150 leaves room for one more after its cooldown.
    const std::vector<std::string> one = {"", Thief};
    // 200 is only 50 after the committed thief at 150; 250 is 100 after it and is taken; 300 then
    // meets both the cooldown and the cap.
    EXPECT_EQ(Plan(rules, {100, 150, 200, 250, 300}, 5, &one),
              (std::vector<std::string>{"", Thief, "", Thief, ""}));
    const std::vector<std::string> unknown = {"event.fire"};
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, {0}, 5, &unknown); }), "Unknown random event: event.fire");
    // The rules' own Plan replays the same way.
    EXPECT_EQ(rules.Plan(7, {0, 150, 500, 900}, 5, committed), (std::vector<std::string>{Thief, "", Thief, ""}));
}

TEST(RandomEventPlannerTest, BadContextsFailBeforeAnyPlan) {
    const auto rules = OneThief(10000).Build();
    const std::vector<std::string> tooMany = {"", ""};
    const std::string context = "Invalid event planning context.";
    // Two valid times come first, yet the late fault at 4 still costs the whole plan.
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, {5, 5, 4}); }), "Event opportunities must be chronological.");
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, {-1}); }), "Event opportunities must be chronological.");
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, std::vector<std::int32_t>(513, 0)); }), context);
    // The limit itself is allowed, and the plan has one entry per opportunity.
    EXPECT_EQ(Plan(rules, std::vector<std::int32_t>(512, 0)).size(), 512u);
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, {0}, 0); }), context);
    // Two committed entries cannot belong to a single opportunity.
    EXPECT_EQ(ErrorOf([&] { (void)Plan(rules, {0}, 1, &tooMany); }), context);
    EXPECT_THROW((void)Plan(rules, {5, 4}), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RandomEvents::Testing
