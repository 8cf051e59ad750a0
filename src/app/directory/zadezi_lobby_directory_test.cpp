/*
 * Drives the directory against a scripted binding and a recording port, so a test chooses what
 * each page holds and reads back what was queued. Nothing completes on its own: a request queues
 * an operation, then the test puts a page into the binding and calls CompletePage, or hands a
 * made-up event to a failure hook. The port's flow state tells whether another operation was
 * queued or the flow came to rest in Browsing, and the loops over long scans run on it.
 */
#include "app/directory/zadezi_lobby_directory.hpp"

#include <gtest/gtest.h>

#include "app/directory/lobby_flow_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::App::Directory {
namespace {

using namespace Testing;
using Z::ZadEziFailureKind;
using Z::ZadEziRoomListing;
using Z::ZadEziRoomPage;
using Z::ZadEziTransportOperation;

// With the default capacity of 4, a listing with 4 players is full. A non-empty disabled text
// closes the room to quick match even when seats are free.
ZadEziRoomListing Listing(std::string id, std::int32_t players, std::int32_t capacity = 4, std::string disabled = {}) {
    ZadEziRoomListing listing;
    listing.Id = std::move(id);
    listing.Name = "店 " + listing.Id;
    listing.Players = players;
    listing.Capacity = capacity;
    listing.JoinDisabledReason = std::move(disabled);
    return listing;
}

// The kind decides how the directory reacts; the code only serves to check that it is carried into
// the shown error.
Z::ZadEziTransportEvent JoinFailed(ZadEziFailureKind kind, std::int32_t code = 0) {
    Z::ZadEziTransportEvent event;
    event.Kind = Z::ZadEziTransportEventKind::OperationFailed;
    event.Operation = ZadEziTransportOperation::JoinRoom;
    event.Error = Z::ZadEziTransportError{kind, "join failed", false, code};
    return event;
}

class LobbyDirectoryTest : public ::testing::Test {
protected:
    LobbyDirectoryTest() {
        port.BoundTo = &binding;
        port.DirectoryOffset = [this] { return directory.Offset(); };
        // Counts how often the event is raised, so tests can tell one refresh of the list from
        // several.
        changed = directory.DirectoryChanged().Subscribe([this] { ++changes; });
    }

    // A browse flow that has connected and shows its first page.
    void Browse(ZadEziRoomPage first) {
        // Goes through the real entry points, so with DirectoryReady left on each call adds one
        // ListRooms to the port's record. The totals checked below include it as the leading 1u.
        std::string reason;
        ASSERT_TRUE(directory.BeginBrowse("store", reason)) << reason;
        directory.OnConnected();
        Complete(std::move(first));
    }
    void Complete(ZadEziRoomPage page) {
        // The page has to be in place first, because CompletePage takes no argument and reads it
        // from the binding.
        binding.Page = std::move(page);
        directory.CompletePage();
    }
    std::size_t Count(ZadEziTransportOperation operation) const {
        std::size_t count = 0;
        for (const auto& queued : port.Queued) count += queued.Operation == operation ? 1 : 0;
        return count;
    }

    ScriptedLobbyBinding binding;
    // Declared before the directory, which keeps a reference to it.
    RecordingFlowPort port;
    ZadEziLobbyDirectory directory{port, 7};
    int changes = 0;
    // Declared last, so it is destroyed before the directory whose event it listens to and before
    // the counter it writes.
    Foundation::Subscription changed;
};

TEST_F(LobbyDirectoryTest, RequestsAreRefusedWithTheirTextsOutsideTheirState) {
    std::string reason;
    // Not a browse flow yet.
    EXPECT_FALSE(directory.RefreshDirectory(false, false, reason));
    EXPECT_EQ(reason, "请稍候。");
    EXPECT_FALSE(directory.JoinFromDirectory("r1", reason));
    EXPECT_EQ(reason, "请等待房间列表加载完成。");
    EXPECT_FALSE(directory.BeginBrowse("   ", reason));
    EXPECT_EQ(reason, "房间列表不可用。");

    // The page says there is no more, which sets up the refused next page in the table below.
    Browse({{Listing("r1", 1)}, 0, false});
    struct Case {
        const char* name;
        bool friends;
        bool nextPage;
        bool quickMatch;
    };
    for (const Case& row : {Case{"quick match on the friends' directory", true, false, true},
                            Case{"next page when there is none", false, true, false}}) {
        directory.FriendsDirectory = row.friends;
        // Cleared for each row, so the text checked must come from this call and not from the row
        // before.
        reason.clear();
        EXPECT_FALSE(directory.RefreshDirectory(row.nextPage, row.quickMatch, reason)) << row.name;
        EXPECT_EQ(reason, "请稍候。") << row.name;
    }
    // Back on the public directory, so the blank id is the only ground left for the refusal.
    directory.FriendsDirectory = false;
    EXPECT_FALSE(directory.JoinFromDirectory(" ", reason));
    EXPECT_EQ(reason, "请等待房间列表加载完成。");
    // This refusal comes from the host's new-flow check, which runs before the room type is looked
    // at.
    EXPECT_FALSE(directory.BeginBrowse("store", reason));
    EXPECT_EQ(reason, "已有大厅操作正在进行。");

    // While a page loads nothing else is asked.
    ASSERT_TRUE(directory.RefreshDirectory(false, false, reason));
    EXPECT_FALSE(directory.JoinFromDirectory("r1", reason));
    EXPECT_FALSE(directory.RefreshDirectory(false, false, reason));
    // One list from Browse and one from the accepted refresh: the refused calls queued nothing.
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 2u);
}

TEST_F(LobbyDirectoryTest, BrowsingNeedsTheDirectoryInterface) {
    ScriptedRuntimeBinding plain;
    port.BoundTo = &plain;
    std::string reason;
    EXPECT_FALSE(directory.BeginBrowse("store", reason));
    EXPECT_EQ(reason, "房间列表不可用。");
    // The flag is set only after the binding check has passed, so a refused start does not count
    // as a browse flow.
    EXPECT_FALSE(directory.IsBrowseFlow());
}

TEST_F(LobbyDirectoryTest, APageShowsEachDiscoverableIdOnceAndMovesTheOffsetOnlyForward) {
    binding.Discoverable = [](const ZadEziRoomListing& listing) { return listing.Id != "hidden"; };
    // Four listings become two: "hidden" is filtered out and the second "a" is dropped as a
    // duplicate.
    Browse({{Listing("a", 1), Listing("hidden", 0), Listing("b", 2), Listing("a", 3)}, 20, true});
    ASSERT_EQ(directory.Directory().size(), 2u);
    EXPECT_EQ(directory.Directory()[0].Id, "a");
    // One player, not three, shows that the first "a" was kept.
    EXPECT_EQ(directory.Directory()[0].Players, 1);
    EXPECT_EQ(directory.Directory()[1].Id, "b");
    EXPECT_TRUE(directory.DirectoryHasMore());
    EXPECT_EQ(directory.Offset(), 20);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
    EXPECT_EQ(changes, 1);

    std::string reason;
    ASSERT_TRUE(directory.RefreshDirectory(true, false, reason));
    EXPECT_EQ(port.Queued.back().Offset, 20);
    // A page that claims more but does not move the offset ends the directory.
    Complete({{Listing("c", 0)}, 20, true});
    // A NextOffset of 20 is not greater than the current 20, so HasMore is ignored.
    EXPECT_FALSE(directory.DirectoryHasMore());
    EXPECT_EQ(directory.Offset(), 20);
    // A missing page empties the list.
    ASSERT_TRUE(directory.RefreshDirectory(false, false, reason));
    // A refresh that is not for the next page starts over at 0, although the offset stood at 20.
    EXPECT_EQ(port.Queued.back().Offset, 0);
    binding.Page.reset();
    directory.CompletePage();
    EXPECT_TRUE(directory.Directory().empty());
    EXPECT_FALSE(directory.DirectoryHasMore());
}

TEST_F(LobbyDirectoryTest, QuickMatchOverFullRoomsStopsAfterTenPagesAndSaysNoRoomIsFree) {
    Browse({{Listing("first", 4)}, 20, true});
    std::string reason;
    ASSERT_TRUE(directory.RefreshDirectory(false, true, reason));
    int offset = 0;
    // The loop ends when CompletePage queues no further list and leaves the flow in Browsing, so
    // the number of pages is decided by the directory and not by the test.
    while (port.Flow == ZadEziLobbyFlowState::LoadingRooms) {
        const std::string id = "full-" + std::to_string(offset);
        offset += 20;
        // Neither room can be joined: the first is full with 4 of 4, the second has 1 of 4 but
        // carries a reason against joining.
        Complete({{Listing(id, 4), Listing(id + "-closed", 1, 4, "已开始")}, offset, true});
    }
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 1u + 10u);  // the first browse page, then one scan
    EXPECT_EQ(Count(ZadEziTransportOperation::JoinRoom), 0u);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
    ASSERT_TRUE(port.Error.has_value());
    EXPECT_EQ(port.Error->Message(), ZadEziLobbyDirectory::NoFreeRoomMessage);
    EXPECT_FALSE(directory.IsQuickMatching());
    ASSERT_EQ(directory.Directory().size(), 2u);
    // The ids are built from the offset before it grows, so the first page holds "full-0" and the
    // tenth "full-180".
    EXPECT_EQ(directory.Directory()[0].Id, "full-180");
}

TEST_F(LobbyDirectoryTest, QuickMatchJoinsTheEmptiestRoomAndTriesAtMostThreeRooms) {
    Browse({{}, 0, false});
    std::string reason;
    ASSERT_TRUE(directory.RefreshDirectory(false, true, reason));
    // "zero" and "zero-closed" both have no players, but the closed one is skipped, which leaves a
    // single candidate for the first try.
    Complete({{Listing("two", 2), Listing("full", 4), Listing("one", 1), Listing("three", 3), Listing("zero", 0),
               Listing("zero-closed", 0, 4, "已开始"), Listing("one-more", 1)},
              0,
              false});
    ASSERT_EQ(port.Queued.back().Operation, ZadEziTransportOperation::JoinRoom);
    EXPECT_EQ(port.Queued.back().RoomId, "zero");
    EXPECT_TRUE(directory.IsQuickMatching());

    // The next two tries are the two rooms with one player, in either order.
    ASSERT_TRUE(directory.HandleFailureDuringQuickMatch(JoinFailed(ZadEziFailureKind::RoomFull)));
    // With "zero" erased, "one" and "one-more" tie at one player and the random pick decides, so
    // the check accepts both orders.
    const std::string second = port.Queued.back().RoomId;
    ASSERT_TRUE(directory.HandleFailureDuringQuickMatch(JoinFailed(ZadEziFailureKind::RoomNotFound)));
    const std::string third = port.Queued.back().RoomId;
    EXPECT_TRUE((second == "one" && third == "one-more") || (second == "one-more" && third == "one"))
        << second << " then " << third;

    const int changesBefore = changes;
    // "two" and "three" are still in the list with free seats, yet three joins have been tried, so
    // the scan ends here. The code 31 belongs to this last failure and must be the one that is
    // shown.
    ASSERT_TRUE(directory.HandleFailureDuringQuickMatch(JoinFailed(ZadEziFailureKind::RoomFull, 31)));
    EXPECT_EQ(Count(ZadEziTransportOperation::JoinRoom), 3u);
    EXPECT_FALSE(directory.IsQuickMatching());
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
    ASSERT_TRUE(port.Error.has_value());
    EXPECT_EQ(port.Error->Message(), "房间已满或已关闭，请刷新后重试。");
    EXPECT_EQ(port.Error->Kind(), ZadEziFailureKind::RoomFull);
    EXPECT_EQ(port.Error->RawCode(), 31);
    EXPECT_FALSE(port.Error->IsRetryable());
    EXPECT_EQ(port.Error->Operation(), ZadEziTransportOperation::JoinRoom);
    // Both retries before it raised nothing; the single change tells subscribers that the tried
    // rooms are gone from the list.
    EXPECT_EQ(changes, changesBefore + 1);
}

TEST_F(LobbyDirectoryTest, OtherFailuresEndQuickMatchAndAreLeftToTheModule) {
    struct Case {
        const char* name;
        Z::ZadEziTransportEvent event;
    };
    // Each row breaks one condition of the retry: the first has the wrong kind of failure, this
    // one the right kind on the wrong operation.
    auto connect = JoinFailed(ZadEziFailureKind::RoomFull);
    connect.Operation = ZadEziTransportOperation::Connect;
    for (const Case& row : {Case{"a join failing for the network", JoinFailed(ZadEziFailureKind::Network)},
                            Case{"a room full outside a join", connect}}) {
        // The port is shared by the rows, so its state is put back to Idle to let a new flow
        // start. Browsing is then set by hand in place of a connect.
        port.Flow = ZadEziLobbyFlowState::Idle;
        ZadEziLobbyDirectory scan{port, 1};
        std::string reason;
        ASSERT_TRUE(scan.BeginBrowse("store", reason));
        port.Flow = ZadEziLobbyFlowState::Browsing;
        ASSERT_TRUE(scan.RefreshDirectory(false, true, reason));
        // Two open rooms, so one is still left after the first join. The false answer below
        // therefore comes from the kind of failure and not from a lack of rooms.
        binding.Page = ZadEziRoomPage{{Listing("a", 0), Listing("b", 0)}, 0, false};
        scan.CompletePage();
        ASSERT_TRUE(scan.IsQuickMatching()) << row.name;
        EXPECT_FALSE(scan.HandleFailureDuringQuickMatch(row.event)) << row.name;
        EXPECT_FALSE(scan.IsQuickMatching()) << row.name;
    }
    // A joined room ends quick match too; a refused join ends the scan with the module's failure.
    port.Flow = ZadEziLobbyFlowState::Idle;
    ZadEziLobbyDirectory refused{port, 1};
    std::string reason;
    ASSERT_TRUE(refused.BeginBrowse("store", reason));
    port.Flow = ZadEziLobbyFlowState::Browsing;
    ASSERT_TRUE(refused.RefreshDirectory(false, true, reason));
    // Switched off only after the refresh was accepted, so the join is the first operation to be
    // refused.
    port.QueueAccepts = false;
    // The page claims more rooms, yet the refused join must end the scan without listing the next
    // page.
    binding.Page = ZadEziRoomPage{{Listing("a", 0)}, 20, true};
    refused.CompletePage();
    EXPECT_FALSE(refused.IsQuickMatching());
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Failed);
    EXPECT_TRUE(port.Error.has_value());
}

TEST_F(LobbyDirectoryTest, ListFailuresReturnToBrowsingExceptAnAuthenticationFailure) {
    Browse({{Listing("a", 1)}, 0, false});
    Z::ZadEziTransportEvent failed;
    failed.Kind = Z::ZadEziTransportEventKind::OperationFailed;
    failed.Operation = ZadEziTransportOperation::ListRooms;
    // Marked retryable on purpose: the error shown must still say that it is not.
    failed.Error = Z::ZadEziTransportError{ZadEziFailureKind::Network, "x", true, 5};
    port.Flow = ZadEziLobbyFlowState::LoadingRooms;
    EXPECT_TRUE(directory.HandleListRoomsFailure(failed));
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
    ASSERT_TRUE(port.Error.has_value());
    EXPECT_EQ(port.Error->Message(), "刷新失败，请重试。");
    EXPECT_EQ(port.Error->Kind(), ZadEziFailureKind::Network);
    EXPECT_EQ(port.Error->RawCode(), 5);
    EXPECT_FALSE(port.Error->IsRetryable());
    EXPECT_EQ(port.Error->Operation(), ZadEziTransportOperation::ListRooms);

    // Without an error the kind falls back to Unknown, and the flow still returns to Browsing.
    failed.Error.reset();
    EXPECT_TRUE(directory.HandleListRoomsFailure(failed));
    EXPECT_EQ(port.Error->Kind(), ZadEziFailureKind::Unknown);

    failed.Error = Z::ZadEziTransportError{ZadEziFailureKind::Authentication, "x", true, std::nullopt};
    port.Flow = ZadEziLobbyFlowState::LoadingRooms;
    EXPECT_FALSE(directory.HandleListRoomsFailure(failed));
    // The state is left untouched for the module, which gets false and has to deal with the
    // failure itself.
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::LoadingRooms);
}

TEST_F(LobbyDirectoryTest, EachDirectoryKeepsItsCachedPageFreshForFifteenSeconds) {
    // The page below is stored with this time, and the ages in the table are counted from it.
    port.Elapsed = 100.0;
    Browse({{Listing("public", 1)}, 20, true});
    directory.FriendsDirectory = true;
    EXPECT_FALSE(directory.RestoreDirectoryCache());  // nothing cached for friends yet
    EXPECT_TRUE(directory.Directory().empty());
    // With an empty slot the offset drops from 20 to 0, so the friends' list does not start at the
    // public one's position.
    EXPECT_EQ(directory.Offset(), 0);

    directory.FriendsDirectory = false;
    struct Case {
        double after;
        bool fresh;
    };
    // An age of 14 is below the 15 seconds and 16 is above; in both rows the page is shown and
    // only the answer changes.
    for (const Case& row : {Case{14.0, true}, Case{16.0, false}}) {
        port.Elapsed = 100.0 + row.after;
        const int before = changes;
        EXPECT_EQ(directory.RestoreDirectoryCache(), row.fresh) << row.after;
        ASSERT_EQ(directory.Directory().size(), 1u) << row.after;
        EXPECT_EQ(directory.Directory()[0].Id, "public");
        EXPECT_TRUE(directory.DirectoryHasMore());
        // Restoring brings the offset back to 20 after the friends' directory had set it to 0.
        EXPECT_EQ(directory.Offset(), 20);
        EXPECT_EQ(changes, before + 1);
    }
}

TEST_F(LobbyDirectoryTest, InvalidatingTheFriendsCacheEmptiesOnlyTheFriendsDirectory) {
    directory.FriendsDirectory = true;
    Browse({{Listing("friend", 1)}, 0, false});
    // The page has to be cached first, or the check after the invalidation would pass without
    // proving anything.
    ASSERT_TRUE(directory.Cache(true).has_value());
    directory.InvalidateFriendsDirectoryCache();
    EXPECT_FALSE(directory.Cache(true).has_value());
    EXPECT_TRUE(directory.Directory().empty());

    directory.FriendsDirectory = false;
    std::string reason;
    ASSERT_TRUE(directory.RefreshDirectory(false, false, reason));
    Complete({{Listing("public", 1)}, 0, false});
    const int before = changes;
    directory.InvalidateFriendsDirectoryCache();
    EXPECT_EQ(directory.Directory().size(), 1u);
    // With the public directory shown, only the friends' slot is touched, so no change is raised.
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(directory.Cache(false).has_value());
}

TEST_F(LobbyDirectoryTest, TheFriendsDirectoryScansPastEmptyPagesUntilCancelledOrTenPages) {
    directory.FriendsDirectory = true;
    Browse({{Listing("stranger", 1)}, 20, true});  // shown: no scan
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 1u);

    std::string reason;
    ASSERT_TRUE(directory.RefreshDirectory(false, false, reason));
    int offset = 0;
    while (port.Flow == ZadEziLobbyFlowState::LoadingRooms) {
        offset += 20;
        // Each page is empty but claims more and moves the offset, so the page limit is the only
        // thing that stops the scan.
        Complete({{}, offset, true});
    }
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 1u + 10u);
    // The limit ends the scan and not the directory: there is still a next page, and
    // RefreshDirectory would accept a request for it.
    EXPECT_TRUE(directory.DirectoryHasMore());

    ASSERT_TRUE(directory.RefreshDirectory(false, false, reason));
    // The refresh has cleared any earlier cancel, so this empty page queues one more list before
    // the cancel below comes.
    Complete({{}, 20, true});
    directory.CancelQuickMatch();
    Complete({{}, 40, true});  // the page already asked for completes, then the scan stops
    // The last 2u are the refresh and the one further page asked for before the cancel.
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 1u + 10u + 2u);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
}

TEST_F(LobbyDirectoryTest, WithoutDirectoryReadyTheFlowWaitsInBrowsing) {
    directory.DirectoryReady = false;
    std::string reason;
    ASSERT_TRUE(directory.BeginBrowse(" store ", reason));
    // The room type is checked for being blank but not trimmed, so the spaces arrive as given.
    EXPECT_EQ(port.BrowseRoomType, " store ");
    directory.OnConnected();
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Browsing);
    EXPECT_EQ(Count(ZadEziTransportOperation::ListRooms), 0u);
    // Joining by id needs only a browse flow in Browsing, not a loaded page, and the id keeps its
    // spaces as well.
    ASSERT_TRUE(directory.JoinFromDirectory(" 42 ", reason));
    EXPECT_EQ(port.Queued.back().RoomId, " 42 ");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Directory
