/*
 * Tests the random event rules at the edges of their limits: building from rows, looking up by id,
 * the size of a theft and the thief-wave variant. Most tests start from a small valid row set,
 * change one thing and compare the error text, where an empty text means the build succeeded.
 * Because the texts are compared exactly, the tests also fix the order in which the checks run.
 */
#include "features/events/shared/random_event_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/foundation/errors.hpp"
#include "features/events/testing/random_event_rows_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Testing {
namespace {

using Shared::RandomEventRules;

// One change to a valid row set and the error it must cause. Edit works on rows made anew for the
// case, so changes do not carry over to the next one.
struct RowCase {
    const char* Name;
    std::function<void(Rows&)> Edit;
    std::string Error;  // "" when the rows are valid
};

TEST(RandomEventRulesTest, ConstructionValidatesEveryRow) {
    const std::string rule = "Invalid random event rule.";
    const std::string thief = "Invalid thief event rule or event reference.";
    // Where the id itself is under test and must get through, the event and thief rows are renamed
    // together, or the reference between them would fail instead. The angle bracket case can
    // rename the event alone, because construction stops at the id before it reaches the thief
    // rows. The 65-row cases hold duplicates, yet report the table error because the size check
    // comes first.
    const std::vector<RowCase> cases = {
        {"defaults", [](Rows&) {}, ""},
        {"enabled chances sum to 10000",
         [](Rows& r) {
             // The enabled chances make 4000 + 6000 = 10000, exactly the limit. The disabled 9000
             // would break it if it were counted.
             r.Events = {EventRow("event.a", 4000), EventRow("event.thief", 6000), EventRow("event.off", 9000, 0, 1, 0, 1, false)};
             r.Thieves = {ThiefRow("event.a"), ThiefRow("event.thief"), ThiefRow("event.off")};
         },
         ""},
        {"enabled chances sum to 10001",
         [](Rows& r) {
             // One point over the limit: 4001 + 6000 = 10001. Both events have thief rows, so the
             // sum is the only thing wrong.
             r.Events = {EventRow("event.a", 4001), EventRow("event.thief", 6000)};
             r.Thieves = {ThiefRow("event.a"), ThiefRow("event.thief")};
         },
         "Enabled arrival event probabilities must sum to at most 10000."},
        {"128-unit id", [](Rows& r) { r.Events[0].EventId = r.Thieves[0].EventId = std::string(128, 'e'); }, ""},
        {"65 event rows",
         [](Rows& r) { r.Events.resize(65, EventRow("x", 0)); },
         "Invalid random event tables."},
        {"65 thief rows", [](Rows& r) { r.Thieves.resize(65, ThiefRow("event.thief")); }, "Invalid random event tables."},
        {"empty id", [](Rows& r) { r.Events[0].EventId = ""; }, rule},
        {"white-space id", [](Rows& r) { r.Events[0].EventId = " \t"; }, rule},
        {"129-unit id", [](Rows& r) { r.Events[0].EventId = std::string(129, 'e'); }, rule},
        {"kind 0", [](Rows& r) { r.Events[0].Kind = DataTables::RandomEventKind{}; }, rule},
        {"negative chance", [](Rows& r) { r.Events[0].ChanceBasisPoints = -1; }, rule},
        {"chance 10001", [](Rows& r) { r.Events[0].ChanceBasisPoints = 10001; }, rule},
        {"negative start", [](Rows& r) { r.Events[0].StartMilliseconds = -1; }, rule},
        {"empty window", [](Rows& r) { r.Events[0].StartMilliseconds = r.Events[0].EndMilliseconds = 5; }, rule},
        {"end past the day", [](Rows& r) { r.Events[0].EndMilliseconds = 86'400'001; }, rule},
        {"negative cooldown", [](Rows& r) { r.Events[0].CooldownMilliseconds = -1; }, rule},
        {"cap 0", [](Rows& r) { r.Events[0].MaximumPerDay = 0; }, rule},
        {"cap 97", [](Rows& r) { r.Events[0].MaximumPerDay = 97; }, rule},
        {"duplicate id", [](Rows& r) { r.Events.push_back(r.Events[0]); }, rule},
        {"space in id",
         [](Rows& r) { r.Events[0].EventId = r.Thieves[0].EventId = "event thief"; },
         "Invalid random event ID."},
        {"angle bracket in id", [](Rows& r) { r.Events[0].EventId = "event<"; }, "Invalid random event ID."},
        {"thief row for an unknown event", [](Rows& r) { r.Thieves[0].EventId = "event.other"; }, thief},
        {"two thief rows", [](Rows& r) { r.Thieves.push_back(r.Thieves[0]); }, thief},
        {"walk 99", [](Rows& r) { r.Thieves[0].WalkSpeedMillimetersPerSecond = 99; }, thief},
        {"escape below walk", [](Rows& r) { r.Thieves[0].EscapeSpeedMillimetersPerSecond = 1099; }, thief},
        {"escape 10001", [](Rows& r) { r.Thieves[0].EscapeSpeedMillimetersPerSecond = 10001; }, thief},
        {"observation 60001", [](Rows& r) { r.Thieves[0].ObservationMilliseconds = 60001; }, thief},
        {"take 0", [](Rows& r) { r.Thieves[0].TakeMilliseconds = 0; }, thief},
        {"33 stolen units", [](Rows& r) { r.Thieves[0].MaximumStolenUnits = 33; }, thief},
        {"first day 0", [](Rows& r) { r.Thieves[0].FirstArrivalDay = 0; }, thief},
        {"0 days per unit", [](Rows& r) { r.Thieves[0].DaysPerAdditionalUnit = 0; }, thief},
        {"stock 101 %", [](Rows& r) { r.Thieves[0].StockPercent = 101; }, thief},
        {"thief event without behaviour",
         [](Rows& r) { r.Events.push_back(EventRow("event.b", 0)); },
         "Thief event requires a behavior row: event.b"},
    };
    for (const auto& c : cases) {
        Rows rows = OneThief();
        c.Edit(rows);
        const std::string error = ErrorOf([&] { (void)rows.Build(); });
        EXPECT_EQ(error, c.Error) << c.Name;
        // The text alone does not show which exception was thrown, so failing cases are built a
        // second time to check its type.
        if (!c.Error.empty()) {
            EXPECT_THROW((void)rows.Build(), Foundation::ArgumentError) << c.Name;
        }
    }
}

TEST(RandomEventRulesTest, LookupsKeepOrdinalOrderAndRefuseUnknownIds) {
    // The rows are given out of order, so a sorted result must come from the rules and not from
    // the input.
    Rows rows{{EventRow("event.thief", 100), EventRow("Event.Z", 0), EventRow("event.a", 0)},
              {ThiefRow("event.thief", 4), ThiefRow("Event.Z"), ThiefRow("event.a")}};
    const auto rules = rows.Build();
    std::vector<std::string> ids;
    for (const auto& d : rules.Definitions()) {
        ids.push_back(d.Id);
    }
    // Ordinal order compares bytes, and upper-case E (0x45) comes before lower-case e (0x65), so
    // Event.Z leads.
    EXPECT_EQ(ids, (std::vector<std::string>{"Event.Z", "event.a", "event.thief"}));
    EXPECT_EQ(rules.Get("event.thief").ChanceBasisPoints, 100);
    EXPECT_EQ(rules.GetThief("event.thief").EscapeSpeedMillimetersPerSecond, 3200);
    // The first arrival day is inclusive: with a first day of 4, day 3 is refused and day 4
    // allowed.
    EXPECT_FALSE(rules.CanOccurOnDay("event.thief", 3));
    EXPECT_TRUE(rules.CanOccurOnDay("event.thief", 4));
    EXPECT_EQ(ErrorOf([&] { (void)rules.Get("event.fire"); }), "Unknown random event: event.fire");
    EXPECT_EQ(ErrorOf([&] { (void)rules.GetThief("event.fire"); }), "Unknown thief event: event.fire");
    // The message names an unknown event, not an unknown thief, which shows that the event lookup
    // runs before the thief lookup.
    EXPECT_EQ(ErrorOf([&] { (void)rules.CanOccurOnDay("event.fire", 9); }), "Unknown random event: event.fire");
    EXPECT_THROW((void)rules.Get("EVENT.THIEF"), Foundation::InvalidOperationError) << "ids are case-sensitive";
    EXPECT_FALSE(rules.ThiefWaveSizes().has_value());
    EXPECT_EQ(rules.ThiefMemberIntervalMilliseconds(), 0);
}

TEST(RandomEventRulesTest, StolenUnitsGrowWithTheDayAndStayWithinStock) {
    struct Case {
        std::int32_t Day;
        std::int64_t Shelf;
        std::int32_t PerUnit, Percent, Maximum, Expected;
    };
    // The expected values fit 1 + (day - 1) / PerUnit in whole numbers, capped by Maximum and by
    // Percent of the shelf rounded down. With 3 days per unit, day 3 gives 1 and day 4 gives 2;
    // day 100 gives 34, cut to the maximum of 6. Ten percent of 9 items is 0 and of 10 items is 1.
    // The largest 64-bit shelf guards against overflow when the percentage is taken.
    const std::vector<Case> cases = {
        {1, 1000, 3, 100, 32, 1},  {3, 1000, 3, 100, 32, 1}, {4, 1000, 3, 100, 32, 2},
        {100, 1000, 3, 100, 6, 6}, {4, 9, 1, 10, 32, 0},     {4, 10, 1, 10, 32, 1},
        {100000, std::numeric_limits<std::int64_t>::max(), 1, 100, 32, 32},
        {2, std::numeric_limits<std::int64_t>::max(), 1, 1, 32, 2},
        {1, 0, 1, 100, 32, 0},
    };
    for (const auto& c : cases) {
        auto rows = OneThief();
        rows.Thieves[0].DaysPerAdditionalUnit = c.PerUnit;
        rows.Thieves[0].StockPercent = c.Percent;
        rows.Thieves[0].MaximumStolenUnits = c.Maximum;
        EXPECT_EQ(rows.Build().GetThief("event.thief").CalculateStolenUnits(c.Day, c.Shelf), c.Expected)
            << "day " << c.Day << ", shelf " << c.Shelf;
    }
    const auto thief = OneThief().Build().GetThief("event.thief");
    // Days count from 1, so day 0 is out of range. A negative shelf is refused as well, while an
    // empty one is valid and gives 0 in the table above.
    EXPECT_THROW((void)thief.CalculateStolenUnits(0, 10), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)thief.CalculateStolenUnits(1, -1), Foundation::ArgumentOutOfRangeError);
}

TEST(RandomEventRulesTest, ThiefWavesMustFitTheirWindow) {
    struct Case {
        const char* Name;
        std::int32_t Maximum, Start, End, Interval;
        std::vector<std::int32_t> Sizes;
        std::int32_t Member;
        std::string Error;
    };
    const std::string waves = "Invalid thief waves.";
    // The first two cases differ only in the window's end: the last member arrives at 60000 + 5000
    // = 65000, which must lie before the end, not on it. In the overlap case three members 5000
    // apart span 10000, the whole interval. An interval of 0 is a valid cooldown, so only the wave
    // check can refuse it. The bad window starts and ends at 70000 and fails earlier, while the
    // new rules are being built.
    const std::vector<Case> cases = {
        {"last member at 65000", 5, 0, 70000, 60000, {3, 2}, 5000, ""},
        {"last member at the window's end", 5, 0, 65000, 60000, {3, 2}, 5000, waves},
        {"sizes not summing to the maximum", 6, 0, 70000, 60000, {3, 2}, 5000, waves},
        {"nine waves", 9, 0, 86'400'000, 60000, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, waves},
        {"eight waves", 8, 0, 86'400'000, 60000, {1, 1, 1, 1, 1, 1, 1, 1}, 0, ""},
        {"a wave of 17", 17, 0, 86'400'000, 60000, {17}, 0, waves},
        {"a wave of 0", 2, 0, 86'400'000, 60000, {2, 0}, 0, waves},
        {"no interval", 2, 0, 86'400'000, 0, {2}, 0, waves},
        {"member interval 5001", 2, 0, 86'400'000, 60000, {2}, 5001, waves},
        {"a wave overlapping the next", 4, 0, 86'400'000, 10000, {3, 1}, 5000, waves},
        {"a bad window fails as a rule", 5, 70000, 70000, 60000, {3, 2}, 5000, "Invalid random event rule."},
        {"no waves", 3, 0, 70000, 60000, {}, 5000, ""},
    };
    // All cases share one base, which works because WithThiefWave is const and returns new rules;
    // the checks on base further down confirm that it did not change.
    const auto base = OneThief(300, 60000, 420000, 90000, 3).Build();
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { (void)base.WithThiefWave(c.Maximum, c.Start, c.End, c.Interval, c.Sizes, c.Member); }),
                  c.Error)
            << c.Name;
    }
    const auto rules = base.WithThiefWave(5, 0, 70000, 60000, {3, 2}, 5000);
    const auto thief = rules.Get("event.thief");
    // The chance rises from 300 to 10000, and the window, cooldown and cap come from the arguments
    // instead of the base.
    EXPECT_EQ(thief.ChanceBasisPoints, 10000);
    EXPECT_EQ(thief.StartMilliseconds, 0);
    EXPECT_EQ(thief.EndMilliseconds, 70000);
    EXPECT_EQ(thief.CooldownMilliseconds, 60000);
    EXPECT_EQ(thief.MaximumPerDay, 5);
    EXPECT_EQ(rules.ThiefWaveSizes(), (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(rules.ThiefMemberIntervalMilliseconds(), 5000);
    EXPECT_EQ(base.Get("event.thief").ChanceBasisPoints, 300) << "the receiver is unchanged";
    EXPECT_FALSE(base.ThiefWaveSizes().has_value());
    // Waves change when thieves come and how many, not how they behave, so the walk speed carries
    // over from the base row.
    EXPECT_EQ(rules.GetThief("event.thief").WalkSpeedMillimetersPerSecond, 1100);

    // Both events start with chance 0, but the wave variant raises each to 10000, so two enabled
    // thieves sum to 20000 and are refused.
    Rows two{{EventRow("event.a", 0), EventRow("event.thief", 0)}, {ThiefRow("event.a"), ThiefRow("event.thief")}};
    EXPECT_EQ(ErrorOf([&] { (void)two.Build().WithThiefWave(2, 0, 70000, 60000, {2}, 0); }),
              "Enabled arrival event probabilities must sum to at most 10000.");
    // With one event disabled only a single 10000 counts, so the build succeeds, and the wave must
    // not switch that event back on.
    two.Events[0].Enabled = false;
    EXPECT_FALSE(two.Build().WithThiefWave(2, 0, 70000, 60000, {2}, 0).Get("event.a").Enabled);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RandomEvents::Testing
