// The names a device learns from pose samples: newest sample per player, four players at most, and nothing from a
// sample that is not a well-formed player pose.

#include "session/store_day/wiring/social/social_chat_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Networking::Protocol::EphemeralMessage;

EphemeralMessage Pose(const std::string& player, std::uint64_t sequence, const std::string& payload,
                      std::uint16_t schema = 2, std::uint16_t type = 1000) {
    return EphemeralMessage{player, sequence, type, schema, payload};
}

TEST(ChatNameCacheTest, NamesFollowTheNewestSampleAndAMissingNameKeepsOrFallsBack) {
    ChatNameCache names;
    names.Observe(Pose("p1", 5, R"({"x":0,"n":"  Ann  "})"));
    EXPECT_EQ(names.Get("p1"), std::optional<std::string>("Ann"));
    names.Observe(Pose("p1", 4, R"({"x":0,"n":"Old"})"));  // not newer
    names.Observe(Pose("p1", 6, R"({"x":0})"));            // schema 2 without a name keeps it
    EXPECT_EQ(names.Get("p1"), std::optional<std::string>("Ann"));
    names.Observe(Pose("p1", 7, R"({"x":0})", 1));  // schema 1 without a name: the fallback
    EXPECT_EQ(names.Get("p1"), std::optional<std::string>("玩家"));
    names.Observe(Pose("p1", 0x100000007, R"({"n":"Big"})"));  // beyond 32 bits
    names.Observe(Pose("p1", 8, R"({"n":5})"));                // a name that is no string
    names.Observe(Pose("p1", 9, "not json"));
    names.Observe(Pose("p1", 10, R"({"n":"Cy"})", 3));        // unsupported schema
    names.Observe(Pose("p1", 11, R"({"n":"Cy"})", 2, 1001));  // another state type
    EXPECT_EQ(names.Get("p1"), std::optional<std::string>("玩家"));
    names.Observe(Pose("p2", 1, R"({"x":0})"));  // a new player without a name is known, unnamed
    EXPECT_EQ(names.Count(), 2u);
    EXPECT_EQ(names.Get("p2"), std::nullopt);
    names.Observe(Pose(" ", 1, R"({"n":"Blank"})"));
    EXPECT_EQ(names.Count(), 2u);
}

TEST(ChatNameCacheTest, AFifthPlayerIsCachedOnlyOnceOneIsForgotten) {
    ChatNameCache names;
    for (const std::string player : {"a", "b", "c", "d", "e"}) {
        names.Observe(Pose(player, 1, R"({"n":")" + player + "\"}"));
    }
    EXPECT_EQ(names.Count(), ChatNameCache::Capacity);
    EXPECT_EQ(names.Get("e"), std::nullopt);
    names.Observe(Pose("d", 2, R"({"n":"dd"})"));  // a cached player still updates
    EXPECT_EQ(names.Get("d"), std::optional<std::string>("dd"));
    names.Forget("a");
    names.Observe(Pose("e", 1, R"({"n":"e"})"));
    EXPECT_EQ(names.Get("e"), std::optional<std::string>("e"));
    EXPECT_EQ(names.Get("a"), std::nullopt);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
