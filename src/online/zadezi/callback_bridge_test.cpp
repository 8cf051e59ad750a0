/*
 * Calls the bridge's callbacks directly, as the kit would, and reads the resulting notifications
 * back through the queue. The tests cover the queue's limit and the consumer slot, registration
 * from several threads, and the fields each kind of callback fills. The mapper tests check absent
 * records, skipped players and the unwrapping of nested errors.
 */
#include "online/zadezi/callback_bridge.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "online/kit/scripted_kit.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

// Takes notifications until the queue is empty. They come out in the order of the callbacks, so
// tests can index them by call position.
std::vector<ZadEziSdkNotification> DrainAll(ZadEziSdkCallbackBridge& bridge) {
    std::vector<ZadEziSdkNotification> all;
    ZadEziSdkNotification notification;
    while (bridge.TryDequeue(notification)) all.push_back(notification);
    return all;
}

TEST(ZadEziSdkCallbackBridge, QueueKeepsTheFirst1024AndCountsDropsAcrossConsumers) {
    ZadEziSdkCallbackBridge bridge;
    // One message more than fits: "0" to "1023" are kept and "1024" is the one dropped.
    for (int i = 0; i < 1025; ++i) bridge.OnCustomMessage("p", std::to_string(i));
    EXPECT_EQ(bridge.Count(), 1024);
    EXPECT_EQ(bridge.DroppedNotificationCount(), 1);
    ZadEziSdkNotification first;
    ASSERT_TRUE(bridge.TryDequeue(first));
    // The oldest message is still at the front, which shows that overflow rejects new entries and
    // does not push out old ones.
    EXPECT_EQ(first.Message, "0");

    bridge.AcquireConsumer();
    EXPECT_EQ(bridge.Count(), 0);
    // Taking the slot empties the queue but does not reset the drop count, which runs on across
    // consumers.
    EXPECT_EQ(bridge.DroppedNotificationCount(), 1);
    try {
        bridge.AcquireConsumer();
        FAIL() << "a second consumer was let in";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Only one ZadEzi Online Battle transport may consume the process callback bridge.");
    }
    // Queued while the first consumer holds the slot and never read; the next consumer must not
    // see it.
    bridge.OnBattleServiceError();
    bridge.ReleaseConsumer();
    bridge.AcquireConsumer();
    EXPECT_EQ(bridge.Count(), 0);
}

TEST(ZadEziSdkCallbackBridge, RegistersWithTheKitOnceFromManyThreads) {
    Kit::Testing::ScriptedKit kit;
    ZadEziSdkCallbackBridge bridge;
    std::vector<std::thread> threads;
    // Eight threads compete for the first registration. All are joined before the count is read,
    // so a second registration could not go unnoticed.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { bridge.EnsureRegistered(kit); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(kit.BattleRegistrations(), 1);
}

TEST(ZadEziSdkCallbackBridge, EachCallbackBecomesItsNotification) {
    ZadEziSdkCallbackBridge bridge;
    using K = ZadEziSdkNotificationKind;
    bridge.OnDisconnected(13, "gone");
    // The same callback is called without and with a room, to show that a missing frame sync still
    // produces a notification.
    bridge.OnFrameSyncStarted(std::nullopt);
    bridge.OnFrameSyncStarted(Kit::KitFrameSync{Kit::KitFrameSyncRoom{"r1"}});
    bridge.OnFrameReceived(std::nullopt);
    // The id 7 ends up in the message text and the reason 3 in Status.
    bridge.OnFrameSyncStopped("r1", 7, 3);
    bridge.OnPlayerEntered("r1", std::nullopt);
    bridge.OnPlayerEntered("r1", Kit::KitPlayer{"p2", 1, 1, "{}"});
    bridge.OnPlayerLeft("r1", "owner", "p2");
    bridge.OnPlayerStatusChanged("p2", 5);
    bridge.OnRoomPropertiesChanged("r1", "name", "props");
    bridge.OnPlayerKicked("r1", "p3");
    const auto all = DrainAll(bridge);
    // Eleven callbacks were made above, and each must give exactly one notification.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0].Kind, K::Disconnected);
    EXPECT_EQ(all[0].RawErrorCode, 13);
    EXPECT_EQ(all[0].RawErrorMessage, "gone");
    EXPECT_EQ(all[1].Kind, K::FrameSyncUnexpected);
    EXPECT_EQ(all[1].RoomId, "");
    EXPECT_EQ(all[1].Message, "ZadEzi frame sync started unexpectedly; this transport uses custom messages only.");
    EXPECT_EQ(all[2].RoomId, "r1");
    // Without a frame there is no id to report, so Status is 0.
    EXPECT_EQ(all[3].Status, 0);
    EXPECT_EQ(all[3].Message, "ZadEzi frame data arrived unexpectedly; frame payload was intentionally discarded.");
    EXPECT_EQ(all[4].Message, "ZadEzi frame sync 7 stopped unexpectedly.");
    EXPECT_EQ(all[4].Status, 3);
    EXPECT_EQ(all[5].Kind, K::PlayerEntered);
    // An entry without a player record is still reported, with an empty id and no Player.
    EXPECT_EQ(all[5].PlayerId, "");
    EXPECT_FALSE(all[5].Player.has_value());
    ASSERT_TRUE(all[6].Player.has_value());
    EXPECT_EQ(all[6].PlayerId, "p2");
    EXPECT_TRUE(all[6].Player->IsOnline);
    EXPECT_EQ(all[7].Kind, K::PlayerLeft);
    EXPECT_EQ(all[7].OwnerPlayerId, "owner");
    EXPECT_EQ(all[8].Status, 5);
    EXPECT_EQ(all[9].RoomName, "name");
    EXPECT_EQ(all[9].Properties, "props");
    EXPECT_EQ(all[10].Kind, K::PlayerKicked);
    EXPECT_EQ(all[10].PlayerId, "p3");
    // None of these callbacks sets Error; even the disconnect reports its cause in the raw code
    // and message fields.
    for (const auto& notification : all) EXPECT_FALSE(notification.Error.has_value());
}

TEST(ZadEziSdkMapper, RoomsSkipMissingPlayersAndMapOnlineStatus) {
    Kit::KitRoom room;
    room.RoomId = "r1";
    room.Name = "Store";
    room.RoomType = "store";
    room.OwnerPlayerId = "p1";
    room.Status = 2;
    room.CustomProperties = "{}";
    room.MaxPlayerCount = 4;
    room.CreateTime = "t";
    // A gap between two players, and connection statuses 1 and 2, so that skipping and the online
    // rule are both exercised.
    room.Players = std::vector<std::optional<Kit::KitPlayer>>{Kit::KitPlayer{"p1", 1, 0, ""}, std::nullopt,
                                                              Kit::KitPlayer{"p2", 2, 1, "x"}};
    const auto mapped = ZadEziSdkMapper::ToRoom(room);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->RoomName(), "Store");
    EXPECT_EQ(mapped->OwnerPlayerId(), "p1");
    // Two of the three entries remain, and "p2" moves up to index 1.
    ASSERT_EQ(mapped->Players().size(), 2u);
    EXPECT_TRUE(mapped->Players()[0].IsOnline);
    EXPECT_FALSE(mapped->Players()[1].IsOnline);
    EXPECT_EQ(mapped->Players()[1].CustomProperties, "x");

    // No list at all must map to an empty list, whereas a missing room below maps to no room.
    room.Players.reset();
    EXPECT_TRUE(ZadEziSdkMapper::ToRoom(room)->Players().empty());
    EXPECT_FALSE(ZadEziSdkMapper::ToRoom(std::nullopt).has_value());

    const auto account = ZadEziSdkMapper::ToAccount(Kit::Testing::MakeAccount("o1"));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->DisplayName(), "name-o1");
    // The mapper passes {} as the fourth argument and takes nothing for it from the kit account,
    // so the count is zero.
    EXPECT_EQ(account->FriendCount(), 0u);
}

TEST(ZadEziSdkMapper, UnwrapTakesSingleAggregatesApartOnly) {
    using Foundation::AggregateError;
    const auto timeout = std::make_exception_ptr(Foundation::TimeoutError("late"));
    const auto nested =
        std::make_exception_ptr(AggregateError("outer", {std::make_exception_ptr(AggregateError("inner", {timeout}))}));
    // Equal exception pointers refer to the same exception object, so this checks that the
    // original error comes out and not a copy.
    EXPECT_EQ(ZadEziSdkMapper::Unwrap(nested), timeout);
    const auto pair = std::make_exception_ptr(AggregateError("two", {timeout, timeout}));
    // With two inner errors the aggregate itself must come back, even though both are the same
    // timeout.
    EXPECT_EQ(ZadEziSdkMapper::Unwrap(pair), pair);
    EXPECT_EQ(ZadEziSdkMapper::Unwrap(nullptr), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
