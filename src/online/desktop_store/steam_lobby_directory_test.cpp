/*
 * Exercises the lobby directory through a session bench with a simulated network and a clock the
 * tests advance by hand. Each test adds lobbies and friends to the network, starts a query as the
 * seeker, and pumps the bench so that answers reach the session. The cases cover argument checks,
 * the single pending query, which lobbies are visible, paging, and both time limits.
 */
#include <gtest/gtest.h>

#include "online/desktop_store/testing/steam_session_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Steam {
namespace {

using Testing::SteamSessionBench;

constexpr std::uint64_t SeekerId = 5001;
constexpr std::uint64_t StrangerId = 5002;
constexpr std::uint64_t FirstFriendId = 6000;

using LobbyData = std::map<std::string, std::string>;

// A lobby that passes the directory's checks as it stands; tests change one entry to see it
// rejected.
LobbyData Room(const char* discovery = "public") {
    return {{"project", Testing::BenchProductKey},
            {"type", "store"},
            {"discovery", discovery},
            {"name", "Store"},
            {"protocol", "64"}};
}

struct SteamDirectory : ::testing::Test {
    SteamSessionBench Bench;
    Testing::SteamPlayer& Seeker = Bench.Player(SeekerId);

    // Ids count up from FirstFriendId on each call, so Friends(2) makes 6000 and 6001 and sets
    // them as the seeker's friends.
    std::vector<std::uint64_t> Friends(std::uint64_t count) {
        std::vector<std::uint64_t> ids;
        for (std::uint64_t i = 0; i < count; ++i) {
            ids.push_back(FirstFriendId + i);
            Bench.Network.AddUser(FirstFriendId + i);
        }
        Bench.Network.SetFriends(SeekerId, ids);
        return ids;
    }

    ZadEzi::ZadEziRoomPage Page(std::int32_t offset, std::int32_t limit) {
        auto task = Seeker.Session->GetRoomsAsync("store", offset, limit);
        // EXPECT is used because the ASSERT macros cannot return from a function that yields a
        // value.
        EXPECT_TRUE(Bench.PumpUntilDone(task));
        return task.Result();
    }
};

TEST_F(SteamDirectory, PageBoundsAreRefusedNamingLimit) {
    // One value below the limit's range, one above it, and a negative offset; a single range check
    // reports all three under the same parameter name.
    for (const auto& [offset, limit] : {std::pair{0, 0}, std::pair{0, 101}, std::pair{-1, 10}}) {
        try {
            (void)Seeker.Session->GetRoomsAsync("store", offset, limit);
            ADD_FAILURE() << offset << "/" << limit << " was accepted";
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "limit");
        }
    }
}

TEST_F(SteamDirectory, OneQueryAtATime) {
    auto first = Seeker.Session->GetRoomsAsync("store", 0, 10);
    try {
        (void)Seeker.Session->GetRoomsAsync("store", 0, 10);
        ADD_FAILURE() << "a second query was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Directory query already pending.");
        const auto mapped =
            Seeker.Session->MapException(std::current_exception(), ZadEzi::ZadEziTransportOperation::ListRooms);
        EXPECT_EQ(mapped.Kind, ZadEzi::ZadEziFailureKind::ConcurrentOperation);
        EXPECT_EQ(mapped.Message, "Wait for the previous native Steam directory request to finish.");
        EXPECT_TRUE(mapped.IsRetryable);
    }
    // The refused call must leave the first query intact, and once that one finishes a new query
    // is accepted.
    ASSERT_TRUE(Bench.PumpUntilDone(first));
    EXPECT_EQ(Page(0, 10).Rooms.size(), 0U);
}

TEST_F(SteamDirectory, FriendsOnlyLobbyIsListedOnlyThroughAFriendWhoOwnsIt) {
    const auto friends = Friends(2);
    const auto owned = Bench.Network.AddLobby(friends[0], Room("friends"));
    const auto joined = Bench.Network.AddLobby(StrangerId, Room("friends"));
    // A friend who only joined a stranger's lobby does not make it visible, which separates this
    // case from the owned one.
    Bench.Network.FindLobby(joined)->Members.push_back(friends[1]);
    Bench.Network.AddLobby(StrangerId + 1, Room("friends"));
    const auto page = Page(0, 100);
    ASSERT_EQ(page.Rooms.size(), 1U);
    EXPECT_EQ(page.Rooms[0].Id, std::to_string(owned));
    EXPECT_EQ(page.Rooms[0].Players, 1);
    EXPECT_EQ(page.Rooms[0].Capacity, 4);
}

TEST_F(SteamDirectory, ForeignOrIncompatibleLobbiesOfFriendsAreNeverListed) {
    // Sets only the protocol, so the lobby carrying "63" is turned away while build and content
    // stay unset.
    Seeker.Session->ConfigureCompatibility("64", "", "");
    const auto friends = Friends(5);
    auto otherProduct = Room();
    otherProduct["project"] = "another-product";
    auto otherType = Room();
    otherType["type"] = "arena";
    auto otherProtocol = Room();
    otherProtocol["protocol"] = "63";
    auto full = Room();
    const LobbyData shapes[] = {otherProduct, otherType, otherProtocol, full, Room()};
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        // The fourth lobby has a capacity of 1, which its owner already fills, so it counts as
        // full. Only the fifth, unchanged lobby remains.
        Bench.Network.AddLobby(friends[i], shapes[i], i == 3 ? 1 : 4);
    }
    const auto page = Page(0, 100);
    ASSERT_EQ(page.Rooms.size(), 1U);
    EXPECT_EQ(page.Rooms[0].Id, std::to_string(Bench.Network.GetFriendLobbyOf(friends[4])));
}

// The hundred strangers' lobbies and fifty friends' lobbies make 150 rooms, more than the 100 the
// public list may supply, so the rest must come through friends.
TEST_F(SteamDirectory, PagesCountEveryRoomFound) {
    for (int i = 0; i < 100; ++i) {
        Bench.Network.AddLobby(StrangerId, Room());
    }
    for (const auto friendId : Friends(50)) {
        Bench.Network.AddLobby(friendId, Room());
    }
    struct Case {
        std::int32_t Offset;
        std::size_t Rows;
        std::int32_t NextOffset;
        bool HasMore;
    };
    // The next offset is offset plus limit, not offset plus rows: the page at 100 holds 50 rooms
    // yet reports 200.
    for (const auto& c : {Case{100, 50, 200, false}, Case{0, 100, 100, true}}) {
        SCOPED_TRACE(c.Offset);
        const auto page = Page(c.Offset, 100);
        EXPECT_EQ(page.Rooms.size(), c.Rows);
        EXPECT_EQ(page.NextOffset, c.NextOffset);
        EXPECT_EQ(page.HasMore, c.HasMore);
        EXPECT_TRUE(std::ranges::is_sorted(page.Rooms, {}, [](const auto& row) { return std::stoull(row.Id); }));
    }
}

TEST_F(SteamDirectory, SilentFriendDelaysThePageByAtMostTheFriendTimeOut) {
    const auto listed = Bench.Network.AddLobby(StrangerId, Room());
    const auto friends = Friends(1);
    // The friend's lobby data never arrives, so its id stays pending and only the deadline can end
    // the wait.
    Seeker.User->WithheldLobbyData.insert(Bench.Network.AddLobby(friends[0], Room("friends")));
    auto task = Seeker.Session->GetRoomsAsync("store", 0, 10);
    // Pumped before the clock moves because the friend deadline starts when the list is applied.
    // At 2.9 seconds the page is still held back; at 3.0 it completes with the public room alone.
    Bench.PumpAll();  // the list answer arrives now
    Bench.Clock->Advance(2.9);
    Bench.PumpAll();
    EXPECT_FALSE(task.IsCompleted());
    Bench.Clock->Advance(0.1);
    Bench.PumpAll();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    ASSERT_EQ(task.Result().Rooms.size(), 1U);
    EXPECT_EQ(task.Result().Rooms[0].Id, std::to_string(listed));
}

TEST_F(SteamDirectory, UnansweredListTimesOut) {
    // With the list itself held back there is nothing to show, so the overall limit fails the task
    // instead of returning a partial page.
    Seeker.User->HoldRequests = true;
    auto task = Seeker.Session->GetRoomsAsync("store", 0, 10);
    Bench.Clock->Advance(20.0);
    Bench.PumpAll();
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(task.Error()), "Steam directory operation timed out.");
    // The timed-out request must also be cancelled at the store, not just forgotten by the
    // session.
    EXPECT_EQ(Seeker.User->PendingRequestCount(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Steam
