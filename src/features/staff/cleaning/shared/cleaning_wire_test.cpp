/*
 * Checks the cleaning limits, the seeded litter choice, the JSON form of the records and the
 * validation of the rules row. Most cases start from a good value, change one thing in a fresh
 * copy and expect a refusal, so a failure points at a single check. Testing::Rules supplies the
 * accepted row that the weight and rules tests build on.
 */
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Shared {
namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// Turns the outcome into text that can be compared: the message of the ArgumentError, or an empty
// string when the row is accepted. An exception of another type is not caught and fails the test.
std::string RuleFailure(const DataTables::CleaningRuleData& rules) {
    try {
        CleaningWire::ValidateRules(rules);
    } catch (const Foundation::ArgumentError& error) {
        return error.Message();
    }
    return {};
}

TEST(CleaningWire, MixIsSplitMix64AndKindsFollowTheirWeights) {
    EXPECT_EQ(CleaningWire::Mix(0), 0xE220A8397B1DCDAFULL);
    // This seed is the increment that Mix adds, so the result is the second output of the
    // SplitMix64 sequence started at 0.
    EXPECT_EQ(CleaningWire::Mix(0x9E3779B97F4A7C15ULL), 0x6E789E6AA1B965F4ULL);

    const auto rules = Testing::Rules();  // weights 40, 30, 20, 10
    std::map<std::string, int> counts;
    // The seeds are fixed, so the counts are the same on each run. A weight of 40 out of 100
    // predicts 4000 of 10000; the tolerance of 250 is about five standard deviations for that
    // share.
    for (std::uint64_t seed = 0; seed < 10000; ++seed) {
        ++counts[CleaningWire::Kind(rules, seed)];
    }
    EXPECT_NEAR(counts["litter.wrapper"], 4000, 250);
    EXPECT_NEAR(counts["litter.can"], 3000, 250);
    EXPECT_NEAR(counts["litter.cup"], 2000, 250);
    EXPECT_NEAR(counts["litter.banana_peel"], 1000, 250);
    EXPECT_EQ(CleaningWire::Kind(rules, 77), CleaningWire::Kind(rules, 77));

    auto none = rules;
    // With no kinds the total is 0, so Kind skips the draw, including the modulo by the total, and
    // goes straight to its throw.
    none.Kinds.clear();
    try {
        CleaningWire::Kind(none, 1);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Litter weight selection failed.");
    }
}

TEST(CleaningWire, IdsPositionsAndLitterValidity) {
    EXPECT_TRUE(CleaningWire::Id(std::string(160, 'a')));
    // Two UTF-16 units but six UTF-8 bytes; ids are not limited to ASCII.
    EXPECT_TRUE(CleaningWire::Id("垃圾"));
    EXPECT_FALSE(CleaningWire::Id(std::string(161, 'a')));
    EXPECT_FALSE(CleaningWire::Id(" \t"));
    EXPECT_FALSE(CleaningWire::Id(std::nullopt));
    // Both signs of the limit are inclusive, and 10000.5 below is just outside it.
    EXPECT_TRUE(CleaningWire::Position({10000.0f, -10000.0f, 0.0f}));
    EXPECT_FALSE(CleaningWire::Position({10000.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(CleaningWire::Position({0.0f, 0.0f}));
    EXPECT_FALSE(CleaningWire::Position({0.0f, std::nanf(""), 0.0f}));
    EXPECT_DOUBLE_EQ(CleaningWire::DistanceSquared({1, 2, 3}, {4, 6, 3}), 25.0);

    // The starting item must itself be valid, or the refusals below would prove nothing about the
    // field each one breaks.
    const LitterState good{"litter-1", "litter.can", {0, 0, 0}, 359.0f, 0, true};
    EXPECT_TRUE(good.Valid());
    const std::vector<std::function<void(LitterState&)>> breaks{
        [](LitterState& l) { l.Id = ""; },        [](LitterState& l) { l.ContentId = " "; },
        [](LitterState& l) { l.Position = {}; },  [](LitterState& l) { l.Yaw = 360.0f; },
        [](LitterState& l) { l.Yaw = -0.5f; },    [](LitterState& l) { l.Yaw = std::nanf(""); },
        [](LitterState& l) { l.CreatedAt = -1; },
    };
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        // A new copy for each case keeps one broken field from hiding the next; the streamed index
        // tells which case failed.
        auto bad = good;
        breaks[i](bad);
        EXPECT_FALSE(bad.Valid()) << i;
    }
}

TEST(CleaningWire, RecordsWriteTheirFieldsInOrderAndReadBack) {
    const CleaningChange change{true, {"litter-12", "litter.cup", {1.5f, 0, -2}, 90.0f, 300, false}};
    const auto text = RecordJson::Write(change);
    // The exact text pins member names, their order and the number form: whole floats are written
    // without a fraction, as in 90 and -2.
    EXPECT_EQ(text,
              "{\"Removed\":true,\"Litter\":{\"Id\":\"litter-12\",\"ContentId\":\"litter.cup\",\"Position\":[1.5,0,-2],"
              "\"Yaw\":90,\"CreatedAt\":300,\"CareerNatural\":false}}");
    CleaningChange read;
    ASSERT_TRUE(RecordJson::TryReadObject(text, read));
    EXPECT_EQ(read, change);

    std::vector<LitterState> litter;
    bool isNull = false;
    std::string error;
    ASSERT_TRUE(TryReadLitterArray(WriteLitterArray({change.Litter}), litter, isNull, error)) << error;
    EXPECT_EQ(litter, std::vector<LitterState>{change.Litter});
    // Valid JSON with the wrong root, so this reaches the array check rather than the parse error.
    EXPECT_FALSE(TryReadLitterArray("{}", litter, isNull, error));
    // The root is an array, but its item has a number for Id and lacks the other required fields,
    // so the item mapping refuses it.
    EXPECT_FALSE(TryReadLitterArray("[{\"Id\":1}]", litter, isNull, error));
    // Null counts as a successful read; isNull is what tells it apart from an empty array.
    EXPECT_TRUE(TryReadLitterArray("null", litter, isNull, error));
    EXPECT_TRUE(isNull);
}

TEST(CleaningRules, EachBoundRefusesTheRowAndBadKindsAreNamed) {
    // The unchanged row has to pass first, so that each refusal below comes from the change made
    // to it.
    EXPECT_EQ(RuleFailure(Testing::Rules()), "");
    using Rules = DataTables::CleaningRuleData;
    const std::vector<std::function<void(Rules&)>> badRows{
        [](Rules& r) { r.StartDay = 0; },
        [](Rules& r) { r.CustomerChancePercent = 101; },
        [](Rules& r) { r.MinimumDelayMilliseconds = -1; },
        [](Rules& r) {
            // Both values are within their own limits; only their order is wrong.
            r.MinimumDelayMilliseconds = 10;
            r.MaximumDelayMilliseconds = 9;
        },
        [](Rules& r) { r.MaximumDelayMilliseconds = 120001; },
        [](Rules& r) { r.SpawnIntervalMilliseconds = 120001; },
        [](Rules& r) { r.MaximumLitter = 65; },
        [](Rules& r) { r.MaximumLitter = 0; },
        [](Rules& r) { r.CleanReachMeters = 0.4f; },
        [](Rules& r) { r.CleanReachMeters = std::nanf(""); },
        [](Rules& r) { r.ServerReachMeters = 1.5f; },  // below the client's reach
        [](Rules& r) { r.ServerReachMeters = INFINITY; },
        [](Rules& r) { r.CleanCooldownMilliseconds = 5001; },
        [](Rules& r) { r.DirtGraceMilliseconds = -1; },
        [](Rules& r) { r.NoticeRadiusMeters = 10.5f; },
        [](Rules& r) { r.DirtCountThreshold = 25; },  // above MaximumLitter
        [](Rules& r) { r.SatisfactionPenalty = 0; },
        [](Rules& r) { r.GmSpawnDistanceMeters = 3.5f; },
        [](Rules& r) { r.Kinds.clear(); },
        [](Rules& r) {
            // Seventeen kinds exceed the limit of 16. The added entries also repeat an id, but the
            // count is checked before the loop over kinds, so the row message is the one expected.
            r.Kinds.resize(17, {"litter.x", 1});
        },
    };
    for (std::size_t i = 0; i < badRows.size(); ++i) {
        auto rules = Testing::Rules();
        badRows[i](rules);
        EXPECT_EQ(RuleFailure(rules), "Invalid cleaning rules.") << i;
    }
    // In turn: an empty id, an id the row already holds, and weights just below and just above the
    // range 1 to 1000.
    const std::vector<DataTables::LitterKindData> badKinds{
        {"", 1}, {"litter.can", 1}, {"litter.new", 0}, {"litter.new", 1001}};
    for (const auto& kind : badKinds) {
        auto rules = Testing::Rules();
        rules.Kinds.push_back(kind);
        EXPECT_EQ(RuleFailure(rules), "Invalid litter kind.") << kind.ContentId << kind.Weight;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning::Shared
