/*
 * Tests the JSON form, the validity rules, the walking step and the tutorial shape of the
 * pedestrian records. Each test starts from the valid record that Walker builds and changes it or
 * its text, so a failure points at the change. Writers are compared with literal text as well as
 * read back, because a round trip alone would pass if writer and reader shared one mistake.
 */
#include "features/customers/street/shared/street_population_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

namespace Wire = StreetPopulationWire;

// The legs are 3 m and 4 m long and the speed is 1 m/s, so seconds and metres are the same number
// in the walking tests.
StreetPedestrianState Walker() {
    StreetPedestrianState state;
    state.Id = "pedestrian.1";
    state.Revision = 1;
    state.VisualSeed = 314159;
    state.Route = 0;
    state.Position = {0.0f, 0.0f, 0.0f};
    state.Path = {{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 4.0f}};
    state.NextCorner = 1;
    state.Speed = 1.0f;
    return state;
}

TEST(StreetPopulationWireTest, RecordsRoundTripWithTheirKeysInOrder) {
    auto state = Walker();
    // These values are exact in binary, so text and floats can be compared for plain equality.
    state.Position = {0.5f, -1.25f, 2.0f};
    state.Interrupted = true;
    state.Hit = 7;
    // The largest 64-bit value lies far above 2^53, so a reader that went through a double would
    // lose digits here.
    state.VisualSeed = std::numeric_limits<std::uint64_t>::max();
    const std::string json =
        "{\"id\":\"pedestrian.1\",\"rev\":1,\"seed\":18446744073709551615,\"route\":0,\"pos\":[0.5,-1.25,2],"
        "\"path\":[[0,0,0],[3,0,0],[3,0,4]],\"next\":1,\"speed\":1,\"down\":true,\"hit\":7}";
    EXPECT_EQ(Wire::Write(state), json);
    std::optional<StreetPedestrianState> read;
    ASSERT_TRUE(Wire::TryRead(json, read));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, state);

    const StreetPopulationCommit commit{true, state};
    EXPECT_EQ(Wire::Write(commit), "{\"Removed\":true,\"State\":" + json + "}");
    std::optional<StreetPopulationCommit> commitRead;
    ASSERT_TRUE(Wire::TryRead(Wire::Write(commit), commitRead));
    EXPECT_EQ(*commitRead, commit);
    // Without "Removed" the commit carries a new state.
    ASSERT_TRUE(Wire::TryRead("{\"State\":" + json + "}", commitRead));
    // commitRead held Removed = true from the read before, so false shows that the reader did not
    // keep the old value.
    EXPECT_FALSE(commitRead->Removed);

    const StreetPopulationPose pose{{{"pedestrian.2", 3, {1.0f, 0.0f, 2.5f}, 2}}};
    EXPECT_EQ(Wire::Write(pose), "{\"Items\":[{\"id\":\"pedestrian.2\",\"rev\":3,\"pos\":[1,0,2.5],\"next\":2}]}");
    std::optional<StreetPopulationPose> poseRead;
    ASSERT_TRUE(Wire::TryRead(Wire::Write(pose), poseRead));
    EXPECT_EQ(*poseRead, pose);

    const auto snapshot = Wire::WriteSnapshot({state, Walker()});
    EXPECT_EQ(snapshot, "[" + json + "," + Wire::Write(Walker()) + "]");
    std::vector<std::optional<StreetPedestrianState>> items;
    ASSERT_TRUE(Wire::TryReadSnapshot(snapshot, items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*items[0], state);
    EXPECT_EQ(Wire::WriteSnapshot({}), "[]");
}

// Cuts each member out of valid JSON by text search, once putting null in place of its value and
// once dropping key and value, so that the text has no other fault than the one under test.
TEST(StreetPopulationWireTest, ReadersRefuseMissingOrNullRequiredMembers) {
    const std::string json = Wire::Write(Walker());
    for (const char* key : {"id", "rev", "seed", "route", "pos", "path", "next", "speed", "down", "hit"}) {
        SCOPED_TRACE(key);
        const std::string quoted = std::string("\"") + key + "\":";
        const auto at = json.find(quoted);
        ASSERT_NE(at, std::string::npos);
        auto end = at + quoted.size();
        int depth = 0;
        // Commas inside brackets do not end the value: for `path` the scan passes the nested
        // arrays and stops at the comma before `next`.
        while (end < json.size() && (depth > 0 || (json[end] != ',' && json[end] != '}'))) {
            depth += json[end] == '[' ? 1 : json[end] == ']' ? -1 : 0;
            ++end;
        }
        auto nulled = json.substr(0, at + quoted.size()) + "null" + json.substr(end);
        auto missing = json.substr(0, at) + json.substr(end + (json[end] == ',' ? 1 : 0));
        // `hit` comes last and has no comma behind it, so dropping it leaves ",}" at the end.
        // Without this step the text could be refused for its syntax and not for the missing key.
        if (missing[missing.size() - 2] == ',') {
            missing.erase(missing.size() - 2, 1);
        }
        std::optional<StreetPedestrianState> read;
        EXPECT_FALSE(Wire::TryRead(nulled, read)) << nulled;
        EXPECT_FALSE(Wire::TryRead(missing, read)) << missing;
    }
    std::optional<StreetPopulationCommit> commit;
    EXPECT_FALSE(Wire::TryRead("{\"Removed\":false}", commit));
    EXPECT_FALSE(Wire::TryRead("{\"Removed\":false,\"State\":null}", commit));
    EXPECT_FALSE(Wire::TryRead("{\"Removed\":null,\"State\":" + json + "}", commit));
    std::optional<StreetPopulationPose> pose;
    EXPECT_FALSE(Wire::TryRead("{}", pose));
    EXPECT_FALSE(Wire::TryRead("{\"Items\":null}", pose));
    // The item lacks `next`; one bad item refuses the whole pose.
    EXPECT_FALSE(Wire::TryRead("{\"Items\":[{\"id\":\"pedestrian.1\",\"rev\":1,\"pos\":[0,0,0]}]}", pose));
    std::vector<std::optional<StreetPedestrianState>> items;
    // `[{}]` fails on missing members, `[` on syntax, the others on a value of the wrong kind.
    for (const char* text : {"null", "{}", "[{}]", "[", "[1]"}) {
        EXPECT_FALSE(Wire::TryReadSnapshot(text, items)) << text;
    }
    ASSERT_TRUE(Wire::TryReadSnapshot("[null]", items));
    EXPECT_FALSE(items.at(0));
}

// Most limits get a case on each side, such as route 31 and 32, so that a change from `<` to `<=`
// in Valid shows up here.
TEST(StreetPopulationWireTest, ValidityChecksEachRuleAtItsEdges) {
    struct Case {
        const char* Name;
        std::function<void(StreetPedestrianState&)> Change;
        bool Valid;
    };
    const std::vector<Case> cases = {
        {"walker", [](auto&) {}, true},
        {"bare prefix", [](auto& s) { s.Id = "pedestrian."; }, true},
        {"64 units", [](auto& s) { s.Id = "pedestrian." + std::string(53, 'x'); }, true},
        {"65 units", [](auto& s) { s.Id = "pedestrian." + std::string(54, 'x'); }, false},
        {"upper case", [](auto& s) { s.Id = "Pedestrian.1"; }, false},
        {"revision 0", [](auto& s) { s.Revision = 0; }, false},
        {"route -1", [](auto& s) { s.Route = -1; }, false},
        {"route 31", [](auto& s) { s.Route = 31; }, true},
        {"route 32", [](auto& s) { s.Route = 32; }, false},
        {"position 9999.9",
         [](auto& s) {
             // Just inside the limit with both signs, since the check takes the absolute value.
             s.Position = {9999.9f, -9999.9f, 0.0f};
         },
         true},
        {"position 10000",
         [](auto& s) {
             // 10000 itself is refused, as the comparison is strict.
             s.Position = {10000.0f, 0.0f, 0.0f};
         },
         false},
        {"position -10000",
         [](auto& s) {
             s.Position = {0.0f, -10000.0f, 0.0f};
         },
         false},
        {"position NaN",
         [](auto& s) {
             s.Position = {0.0f, std::nanf(""), 0.0f};
         },
         false},
        {"position 2 components",
         [](auto& s) {
             // Refused by its size, before a third component would be read.
             s.Position = {0.0f, 0.0f};
         },
         false},
        {"path 1 point", [](auto& s) { s.Path.resize(1); }, false},
        {"path 2 points", [](auto& s) { s.Path.resize(2); }, true},
        {"path 128 points",
         [](auto& s) {
             // Keeps the first three points and appends 125 copies of one; repeated points are
             // valid.
             s.Path.resize(128, {1.0f, 0.0f, 0.0f});
         },
         true},
        {"path 129 points",
         [](auto& s) {
             s.Path.resize(129, {1.0f, 0.0f, 0.0f});
         },
         false},
        {"next 0", [](auto& s) { s.NextCorner = 0; }, false},
        {"next = length", [](auto& s) { s.NextCorner = 3; }, true},
        {"next = length + 1", [](auto& s) { s.NextCorner = 4; }, false},
        {"speed 0.1", [](auto& s) { s.Speed = 0.1f; }, true},
        {"speed 10", [](auto& s) { s.Speed = 10.0f; }, true},
        {"speed 0.09", [](auto& s) { s.Speed = 0.09f; }, false},
        {"speed 10.01", [](auto& s) { s.Speed = 10.01f; }, false},
        {"speed NaN", [](auto& s) { s.Speed = std::nanf(""); }, false},
        {"interrupted without hit", [](auto& s) { s.Interrupted = true; }, false},
        {"interrupted with hit", [](auto& s) { s.Interrupted = true, s.Hit = 1; }, true},
        {"walking after a hit", [](auto& s) { s.Hit = 4; }, true},
        {"bad path point",
         [](auto& s) {
             // Sits in the last point, so the loop over the path must run to its end to find it.
             s.Path[2] = {0.0f, 10000.0f, 0.0f};
         },
         false},
        {"empty path point", [](auto& s) { s.Path[1].clear(); }, false},
    };
    // Each case gets a new Walker, so no change leaks into the next one.
    for (const auto& c : cases) {
        auto state = Walker();
        c.Change(state);
        EXPECT_EQ(state.Valid(), c.Valid) << c.Name;
    }
}

TEST(StreetPopulationWireTest, AdvanceWalksCornerByCornerAndStopsAtTheEnd) {
    auto state = Walker();  // 3 m along x, then 4 m along z, at 1 m/s
    // t = 1.5 / 3 = 0.5 exactly, so plain equality holds for the position.
    Wire::Advance(state, 1.5f);
    EXPECT_EQ(state.Position, (StreetPoint{1.5f, 0.0f, 0.0f}));
    EXPECT_EQ(state.NextCorner, 1);
    Wire::Advance(state, 2.5f);  // reaches the corner after 1.5 s, then 1 m towards the last one
    EXPECT_EQ(state.NextCorner, 2);
    EXPECT_FLOAT_EQ(state.Position[0], 3.0f);
    EXPECT_FLOAT_EQ(state.Position[2], 1.0f);
    // 100 m of budget against 3 m of path: the rest is dropped, and NextCorner ends at the path's
    // length.
    Wire::Advance(state, 100.0f);
    EXPECT_EQ(state.Position, state.Path.back());
    EXPECT_EQ(state.NextCorner, 3);
    const auto finished = state;
    Wire::Advance(state, 5.0f);
    EXPECT_EQ(state, finished);

    // No time, negative time and an interrupted state change nothing.
    auto still = Walker();
    Wire::Advance(still, 0.0f);
    Wire::Advance(still, -1.0f);
    still.Interrupted = true;
    // Keeps the interrupted record valid; Advance itself does not look at Hit.
    still.Hit = 1;
    Wire::Advance(still, 1.0f);
    EXPECT_EQ(still.Position, (StreetPoint{0.0f, 0.0f, 0.0f}));

    // A corner at distance 0 is passed at once.
    auto repeated = Walker();
    // The budget of 0.25 is not below the distance 0, so the first corner costs nothing and the
    // whole 0.25 m goes into the next leg: t = 0.25 / 1.
    repeated.Path = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Wire::Advance(repeated, 0.25f);
    EXPECT_EQ(repeated.NextCorner, 2);
    EXPECT_FLOAT_EQ(repeated.Position[0], 0.25f);
}

// Each changed copy breaks one condition of the waiting shape and keeps the others, so no
// condition can be dropped unnoticed.
TEST(StreetPopulationWireTest, TutorialWaitingShapeNeedsItsIdAndTwoEqualPoints) {
    StreetPedestrianState waiting = Walker();
    waiting.Id = std::string(Wire::TutorialWaitingId);
    waiting.Path = {{16.0f, 0.0f, -29.0f}, {16.0f, 0.0f, -29.0f}};
    waiting.NextCorner = 2;
    EXPECT_TRUE(Wire::IsTutorialWaiting(&waiting));
    EXPECT_FALSE(Wire::IsTutorialWaiting(nullptr));
    auto other = waiting;
    other.Id = "pedestrian.1";
    EXPECT_FALSE(Wire::IsTutorialWaiting(&other));
    auto walking = waiting;
    walking.NextCorner = 1;
    EXPECT_FALSE(Wire::IsTutorialWaiting(&walking));
    auto apart = waiting;
    apart.Path[1][0] = 17.0f;
    EXPECT_FALSE(Wire::IsTutorialWaiting(&apart));
    EXPECT_TRUE(Wire::IsPedestrian("pedestrian.x"));
    // The prefix includes the dot.
    EXPECT_FALSE(Wire::IsPedestrian("pedestrian"));
    EXPECT_FLOAT_EQ(Wire::Distance({0, 0, 0}, {3, 4, 0}), 5.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
