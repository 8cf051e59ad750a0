/*
 * Checks the room metadata rules together with the real JSON codec. The fixture supplies launch
 * options and a listing that passes every rule; the tests then alter single values and expect a
 * given refusal. Most cases sit in tables whose loops name the running case, so a failure points
 * to its row.
 */
#include "core/runtime/online/online_game_room_properties.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

class RoomPropertiesTest : public ::testing::Test {
protected:
    Networking::Protocol::JsonWireCodec _codec;
    // Only the session id and the hash are set here. The other values are the defaults of
    // RuntimeLaunchOptions, and the tests depend on them: epoch 1, build "0.1.0", catalog version
    // "1" and a MaxPlayers of 4. Changing a default breaks the expected texts or table rows below.
    RuntimeLaunchOptions _options = [] {
        RuntimeLaunchOptions o;
        o.SessionId = "s1";
        o.AssetCatalogHash = "abc";
        return o;
    }();

    // Returns a public room with 2 of 4 players. The change is applied before encoding, so an
    // altered value reaches IsDiscoverable through the codec, as a listed one would.
    OnlineRoomListing Listing(const std::function<void(OnlineGameRoomProperties&)>& change = {}) const {
        auto properties = HostRoomProperties(_options, "host", true, false, "");
        // Calling an empty std::function throws, so the default argument has to be skipped.
        if (change) {
            change(properties);
        }
        return {"room-1", 2, 4, _codec.EncodePayload(properties)};
    }
};

TEST_F(RoomPropertiesTest, WritesEveryMemberInOrderAndReadsBackIgnoringUnknownOnes) {
    const auto properties = HostRoomProperties(_options, "host", false, true, "open-7");
    // The text is compared whole, so renaming, reordering or adding a mapped member fails here,
    // and so does a new protocol version.
    EXPECT_EQ(_codec.EncodePayload(properties),
              R"({"FriendsRoom":true,"HostOpenId":"open-7","PublicRoom":false,"ProtocolVersion":64,)"
              R"("AuthorityPlayerId":"host","SessionId":"s1","AuthorityEpoch":1,"BuildVersion":"0.1.0",)"
              R"("AssetCatalogVersion":"1","AssetCatalogHash":"abc"})");
    std::optional<OnlineGameRoomProperties> read;
    // "Extra" is skipped, and members absent from the text keep their defaults, hence the epoch of
    // 0 below. ASSERT stops the test on failure, before the optional is dereferenced.
    ASSERT_TRUE(_codec.TryDecodePayload(R"({"PublicRoom":true,"Extra":[1]})", read).Success());
    EXPECT_TRUE(read->PublicRoom);
    EXPECT_EQ(read->AuthorityEpoch, 0u);
    // The codec may either reject null or accept it without a value. The optional still holds the
    // previous result at this point, so accepting null must also clear it.
    EXPECT_FALSE(_codec.TryDecodePayload("null", read).Success() && read.has_value());
    EXPECT_EQ(HostRoomProperties(_options, "h", true, false, "open-7").HostOpenId, "");
}

// Host, guests and searchers compare the text exactly, so every device builds it alike from its launch options: the
// four strings as a JSON array, written with the JSON escapes; a change in any of them makes another text.
TEST_F(RoomPropertiesTest, LocalNetworkCompatibilityIsOneArrayOfFourStrings) {
    RuntimeLaunchOptions options;
    options.BuildVersion = "1.4.2";
    options.AssetCatalogVersion = "7";
    // The quote inside the hash makes the expected text show the escaping.
    options.AssetCatalogHash = "abc\"def";
    EXPECT_EQ(LocalNetworkCompatibility(options), R"(["64","1.4.2","7","abc\"def"])");
    const std::function<void(RuntimeLaunchOptions&)> changes[] = {
        [](RuntimeLaunchOptions& o) { o.BuildVersion = "1.4.3"; },
        [](RuntimeLaunchOptions& o) { o.AssetCatalogVersion = "8"; },
        [](RuntimeLaunchOptions& o) { o.AssetCatalogHash = "abc"; },
    };
    for (const auto& change : changes) {
        // Every change starts from a new copy, so each of the three values is shown to alter the
        // text by itself.
        auto other = options;
        change(other);
        EXPECT_NE(LocalNetworkCompatibility(other), LocalNetworkCompatibility(options));
    }
}

// A refusal names what differs: the first of protocol, build and content (catalog version or hash).
TEST_F(RoomPropertiesTest, CompatibilityNamesTheFirstDifference) {
    struct Case {
        const char* Name;
        std::function<void(OnlineGameRoomProperties&)> Change;
        RoomCompatibility Expected;
    };
    // The row that changes both build and hash expects Build, which fixes the order of the checks
    // and not just their outcome. Protocol 63 differs from the current 64 by one, so a near
    // version is refused too.
    const Case cases[] = {
        {"the same identity", [](auto&) {}, RoomCompatibility::Compatible},
        {"another protocol", [](auto& p) { p.ProtocolVersion = 63; }, RoomCompatibility::Protocol},
        {"another build and content", [](auto& p) { p.BuildVersion = "0.2.0"; p.AssetCatalogHash = "x"; },
         RoomCompatibility::Build},
        {"another catalog version", [](auto& p) { p.AssetCatalogVersion = "2"; }, RoomCompatibility::Content},
        {"another day length (catalog hash)", [](auto& p) { p.AssetCatalogHash = "abd"; }, RoomCompatibility::Content},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto properties = HostRoomProperties(_options, "host", true, false, "");
        c.Change(properties);
        EXPECT_EQ(CompareCompatibility(properties, _options), c.Expected);
        // IsCompatible has to agree with the detailed result in every row, so a new enum value
        // cannot count as compatible by accident.
        EXPECT_EQ(IsCompatible(properties, _options), c.Expected == RoomCompatibility::Compatible);
    }
}

TEST_F(RoomPropertiesTest, DiscoverabilityNeedsEveryRule) {
    // The table stores pointers to this account, so it must be declared first and outlive the
    // loop.
    const DirectoryAccount friendOfHost{"me", {"open-7"}};
    const struct {
        const char* name;
        OnlineRoomListing listing;
        bool friends;
        const DirectoryAccount* account;
        bool expected;
    } cases[] = {
        {"public room in the public directory", Listing(), false, nullptr, true},
        {"blank room id", {" ", 2, 4, Listing().CustomProperties}, false, nullptr, false},
        {"no players", {"r", 0, 4, Listing().CustomProperties}, false, nullptr, false},
        {"more players than capacity", {"r", 5, 4, Listing().CustomProperties}, false, nullptr, false},
        {"capacity above MaxPlayers", {"r", 2, 5, Listing().CustomProperties}, false, nullptr, false},
        {"undecodable properties", {"r", 2, 4, "{"}, false, nullptr, false},
        {"public room in the friends directory", Listing(), true, &friendOfHost, false},
        {"friends room, host is a friend",
         Listing([](auto& p) {
             // With PublicRoom off, acceptance can only come from the friends rule, which finds
             // "open-7" in the account's list.
             p.PublicRoom = false;
             p.FriendsRoom = true;
             p.HostOpenId = "open-7";
         }),
         true, &friendOfHost, true},
        {"friends room, signed out",
         Listing([](auto& p) {
             // PublicRoom stays true here, which shows that a friends listing without an account
             // does not fall back on the public flag.
             p.FriendsRoom = true;
             p.HostOpenId = "open-7";
         }),
         true, nullptr, false},
        {"friends room in the public directory",
         Listing([](auto& p) {
             // PublicRoom has to be cleared, since Listing sets it and the public directory would
             // otherwise accept the room.
             p.PublicRoom = false;
             p.FriendsRoom = true;
         }),
         false, nullptr, false},
        {"other protocol", Listing([](auto& p) { p.ProtocolVersion = 63; }), false, nullptr, false},
        {"other build", Listing([](auto& p) { p.BuildVersion = "0.2.0"; }), false, nullptr, false},
        {"other catalog version", Listing([](auto& p) { p.AssetCatalogVersion = "2"; }), false, nullptr, false},
        {"other content hash", Listing([](auto& p) { p.AssetCatalogHash = "ABC"; }), false, nullptr, false},
        {"epoch 0", Listing([](auto& p) { p.AuthorityEpoch = 0; }), false, nullptr, false},
        {"blank authority", Listing([](auto& p) { p.AuthorityPlayerId = ""; }), false, nullptr, false},
        {"blank session", Listing([](auto& p) { p.SessionId = " "; }), false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDiscoverable(c.listing, _codec, _options, c.friends, c.account), c.expected);
    }
    // IsDiscoverable returns before this call when nothing was decoded, so the null case can only
    // be reached directly.
    EXPECT_FALSE(IsVisibleToDirectory(nullptr, false, nullptr));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
