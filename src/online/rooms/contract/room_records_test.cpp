/*
 * Exercises the plain room records and the invite inbox without any transport. Most tests build a
 * value, call it directly and compare the outcome; the validation tests loop over tables of inputs
 * with the expected answer beside each. The inbox is the one object here whose state changes
 * between calls, so the order of its steps matters.
 */
#include "online/rooms/contract/invite_inbox.hpp"
#include "online/rooms/contract/room_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quorvane::Pellowick::Networking::ZadEzi;

TEST(ZadEziInviteInbox, IgnoresInvalidIdsAndKeepsTheNewest) {
    struct Case {
        std::string Id;
        bool Valid;
    };
    // The length limit lies between 128 and 129 bytes of plain letters. Spaces, tabs, control
    // characters and the two-byte no-break space are refused, as is 0xFF, which can never occur in
    // UTF-8. The last id is two three-byte characters and shows that text outside ASCII is
    // accepted.
    const std::vector<Case> cases{
        {"", false},
        {std::string(129, 'a'), false},
        {std::string(128, 'a'), true},
        {"room 1", false},
        {"room\t1", false},
        {"room\x01", false},
        {"room\xC2\xA0x", false},  // no-break space
        {"\xFF", false},
        {"room-1", true},
        {"\xE6\x88\xBF\xE9\x97\xB4", true},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ZadEziInviteInbox::IsValidRoomId(entry.Id), entry.Valid) << entry.Id;
        // A fresh inbox for each id, so a successful take can only come from the offer just made.
        ZadEziInviteInbox inbox;
        inbox.Offer(entry.Id);
        std::string taken;
        EXPECT_EQ(inbox.TryTake(taken), entry.Valid) << entry.Id;
    }

    // The inbox holds one id: "second" replaces "first", while the invalid "bad id" is ignored and
    // does not push "second" out. Taking empties the inbox, and the failed take that follows also
    // clears the output string.
    ZadEziInviteInbox inbox;
    inbox.Offer("first");
    inbox.Offer("second");
    inbox.Offer("bad id");
    std::string taken;
    ASSERT_TRUE(inbox.TryTake(taken));
    EXPECT_EQ(taken, "second");
    EXPECT_FALSE(inbox.TryTake(taken));
    EXPECT_EQ(taken, "");

    // Disposing discards the id that is waiting, and an offer made afterwards is not stored.
    inbox.Offer("third");
    inbox.Dispose();
    EXPECT_FALSE(inbox.TryTake(taken));
    inbox.Offer("fourth");
    EXPECT_FALSE(inbox.TryTake(taken));
}

TEST(ZadEziAccountInfo, KeepsTheFirstTwoThousandValidFriendIds) {
    // The blank entries and the 129-character id take no place, and the repeated "dup" takes one.
    // That leaves 1999 of the 2000 places for the numbered friends, so friend-0 to friend-1998 are
    // kept and friend-1999 is the first one left out.
    std::vector<std::string> friends{"", "   ", std::string(129, 'x'), "dup", "dup"};
    for (int index = 0; index < 2500; ++index) {
        friends.push_back("friend-" + std::to_string(index));
    }
    const ZadEziAccountInfo account("open", "union", "name", friends, "https://avatar");
    EXPECT_EQ(account.FriendCount(), 2000U);
    EXPECT_TRUE(account.HasFriend("dup"));
    EXPECT_TRUE(account.HasFriend("friend-1998"));
    EXPECT_FALSE(account.HasFriend("friend-1999"));
    EXPECT_FALSE(account.HasFriend(std::string(129, 'x')));
    EXPECT_FALSE(account.HasFriend(""));
    EXPECT_FALSE(account.HasFriend("   "));
}

TEST(ZadEziRoomInfo, SkipsMissingMembersAndWithRoomDataKeepsIdentity) {
    // The empty optional in the middle is dropped and the order of the others is kept, so "guest"
    // moves from index 2 to index 1.
    const ZadEziRoomInfo room("room", "owner", "store", "name", 1, "{}", 4,
                              std::vector<std::optional<ZadEziPlayerInfo>>{
                                  ZadEziPlayerInfo{"owner", true, 1, ""}, std::nullopt,
                                  ZadEziPlayerInfo{"guest", true, 0, ""}},
                              "2026-01-01");
    ASSERT_EQ(room.Players().size(), 2U);
    EXPECT_EQ(room.Players()[1].PlayerId, "guest");

    // WithRoomData returns a new room: owner, name, properties and players come from the
    // arguments, the rest from the source. The source room is checked afterwards to show that it
    // did not change.
    const auto changed = room.WithRoomData("guest", "renamed", "{\"a\":1}", {ZadEziPlayerInfo{"guest", true, 0, ""}});
    EXPECT_EQ(changed.RoomId(), "room");
    EXPECT_EQ(changed.RoomType(), "store");
    EXPECT_EQ(changed.Status(), 1);
    EXPECT_EQ(changed.MaxPlayerCount(), 4);
    EXPECT_EQ(changed.CreateTime(), "2026-01-01");
    EXPECT_EQ(changed.OwnerPlayerId(), "guest");
    EXPECT_EQ(changed.RoomName(), "renamed");
    EXPECT_EQ(changed.Players().size(), 1U);
    EXPECT_EQ(room.OwnerPlayerId(), "owner");
    EXPECT_EQ(room.Players().size(), 2U);

    const ZadEziPlayerInfo player{"p", false, 0, "x"};
    // Each With method returns a copy that differs in one field; comparing whole records catches a
    // change to any other.
    EXPECT_EQ(player.WithOnline(true), (ZadEziPlayerInfo{"p", true, 0, "x"}));
    EXPECT_EQ(player.WithStatus(1), (ZadEziPlayerInfo{"p", false, 1, "x"}));
    EXPECT_EQ(player.WithProperties("y"), (ZadEziPlayerInfo{"p", false, 0, "y"}));
}

TEST(ZadEziTransportError, TextFormWithAndWithoutRawCode) {
    // The raw code appears in brackets only when there is one.
    EXPECT_EQ((ZadEziTransportError{ZadEziFailureKind::Network, "lost", true, 7}).ToString(), "Network [7]: lost");
    EXPECT_EQ((ZadEziTransportError{ZadEziFailureKind::Network, "lost", true, std::nullopt}).ToString(),
              "Network: lost");
    EXPECT_EQ(ToString(ZadEziFailureKind::FriendsUnavailable), "FriendsUnavailable");
    EXPECT_EQ(ToString(ZadEziTransportState::Disposed), "Disposed");
    // A value without a name is written as its number instead of failing.
    EXPECT_EQ(ToString(static_cast<ZadEziTransportState>(99)), "99");
}

TEST(ZadEziRuntimeOptions, ValidationTakesTheFirstFailingCheck) {
    struct Case {
        ZadEziRuntimeOptions Options;
        std::string Reason;
    };
    // A region outside the two named ones. Its case also carries the bad orientation 5, and the
    // expected message is about the region, which pins the order of the checks.
    const auto region2 = static_cast<ZadEziRuntimeRegion>(2);
    const std::vector<Case> cases{
        {ZadEziRuntimeOptions::ForSteam(), ""},
        {ZadEziRuntimeOptions("id", "token", ZadEziRuntimeRegion::Overseas, false, 0, false, false, false), ""},
        {ZadEziRuntimeOptions(" ", "token", ZadEziRuntimeRegion::China, false, 0, false, false, false),
         "ZadEzi client ID is required."},
        {ZadEziRuntimeOptions("id", "", ZadEziRuntimeRegion::China, false, 0, false, false, false),
         "ZadEzi client token is required."},
        {ZadEziRuntimeOptions("id", "token", region2, false, 5, false, false, false),
         "ZadEzi region must be China or Overseas."},
        {ZadEziRuntimeOptions("id", "token", ZadEziRuntimeRegion::China, false, 2, false, false, false),
         "ZadEzi screen orientation must be 0 (portrait) or 1 (landscape)."},
    };
    for (const auto& entry : cases) {
        // Starting from "stale" proves that a successful validation clears the reason rather than
        // leaving the caller's old text.
        std::string reason = "stale";
        EXPECT_EQ(entry.Options.TryValidate(reason), entry.Reason.empty()) << entry.Reason;
        EXPECT_EQ(reason, entry.Reason);
    }

    const auto steam = ZadEziRuntimeOptions::ForSteam(480);
    EXPECT_EQ(steam.Platform, OnlinePlatform::Steam);
    EXPECT_EQ(steam.ClientId, "480");
    EXPECT_EQ(steam.ScreenOrientation, 1);
    EXPECT_EQ(ZadEziRuntimeOptions::ForSteam().ClientId, "");
    EXPECT_EQ(ZadEziRuntimeOptions().Platform, OnlinePlatform::ZadEzi);
}

TEST(ZadEziCreateRoomRequest, LaterMatchPairWins) {
    // Three pairs give two parameters, because the second "mode" overwrites the first.
    const ZadEziCreateRoomRequest request("store", "name", 4, "{}", 1, "{}", {{"mode", "a"}, {"mode", "b"}, {"x", "1"}});
    ASSERT_EQ(request.MatchParameters().size(), 2U);
    EXPECT_EQ(request.MatchParameters().at("mode"), "b");
}

}  // namespace
