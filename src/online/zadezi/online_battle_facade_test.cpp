/*
 * Drives the facade against a simulated kit whose clock and callbacks the tests move by hand. A
 * test starts an operation, then drains or advances the world to the point it wants, so time-outs
 * and disposals happen at exact moments without real waiting. Kit calls can be made to hang and be
 * released later, which is how late completions are checked. Most tests use the shared fixture;
 * those that destroy a facade at several different waits build a fresh world for each.
 */
#include "online/zadezi/online_battle_facade.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "online/zadezi/zadezi_errors.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;
using Testing::FailureOf;

// The member order matters: the facade is destroyed first and the world last, and the compliance
// service's clock reads the world.
class ZadEziFacadeTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    std::shared_ptr<ZadEziComplianceService> _compliance =
        std::make_shared<ZadEziComplianceService>(_world.Context, [this] { return _world.Now; });
    std::unique_ptr<ZadEziOnlineBattleFacade> _facade =
        std::make_unique<ZadEziOnlineBattleFacade>(_world.Context, _compliance);

    // The default account has the friends scope; tests about a missing scope set another login
    // result.
    void SetUp() override { _world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile", "user_friends"})); }

    // The order is needed: the first Drain brings the log-in to its wait for the verdict, then the
    // compliance callback is emitted, flushed and pumped through the service, and the last Drain
    // lets the log-in resume. The task is returned unchecked so that tests can also look at
    // failures.
    Foundation::Threading::Task<ZadEziAccountInfo> LogIn() {
        auto login = _facade->LoginAsync();
        _world.Drain();
        _world.Kit.EmitCompliance(500);
        _world.Kit.Flush();
        _compliance->Pump();
        _world.Drain();
        return login;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the later steps of
    // such a test would run without a connection.
    void Connected(ZadEziRuntimeOptions options = Testing::KitWorld::Options()) {
        _facade->Initialize(options);
        ASSERT_TRUE(LogIn().IsCompletedSuccessfully());
        auto connect = _facade->ConnectAsync();
        _world.Drain();
        ASSERT_TRUE(connect.IsCompletedSuccessfully());
    }
    template <class T>
    std::string MessageOf(const Foundation::Threading::Task<T>& task) {
        return Foundation::ErrorMessage(FailureOf(task));
    }
};

TEST_F(ZadEziFacadeTest, GuardsRefuseCallsBeforeInitialisationFromOtherThreadsAndAfterDisposal) {
    // ConnectAsync is a coroutine, so its guard's error is found in the task and is not thrown at
    // the call.
    EXPECT_EQ(MessageOf(_facade->ConnectAsync()), "ZadEzi facade is not initialized.");
    EXPECT_THROW(_facade->Initialize(ZadEziRuntimeOptions()), Foundation::ArgumentError);
    _facade->Initialize(Testing::KitWorld::Options());
    auto other = Testing::KitWorld::Options();
    other.ClientToken = "different";
    EXPECT_NO_THROW(_facade->Initialize(other));  // a second call only checks the thread
    std::string fromOtherThread;
    // Joined at once, so the message is written before it is read below. The facade is already
    // initialised here, so the thread check is what refuses the call.
    std::thread([&] {
        try {
            _facade->Initialize(other);
        } catch (const Foundation::InvalidOperationError& error) {
            fromOtherThread = error.what();
        }
    }).join();
    EXPECT_EQ(fromOtherThread, "ZadEzi SDK lifecycle methods must be invoked from the initialization thread.");
    _facade->Dispose();
    // Dispose also clears the initialised state; the expected error shows that disposal is
    // reported first.
    auto disposed = _facade->LeaveRoomAsync();
    const auto* error = Foundation::ErrorAs<Foundation::ObjectDisposedError>(FailureOf(disposed));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ObjectName(), "ZadEziOnlineBattleFacade");
    EXPECT_THROW(ZadEziOnlineBattleFacade(_world.Context, nullptr), Foundation::ArgumentNullError);
}

// The refused second facade must not free the slot it never got, and must be able to initialise
// once the first is disposed.
TEST_F(ZadEziFacadeTest, OneFacadeAtATimeConsumesTheCallbacks) {
    _facade->Initialize(Testing::KitWorld::Options());
    ZadEziOnlineBattleFacade second(_world.Context, _compliance);
    try {
        second.Initialize(Testing::KitWorld::Options());
        FAIL() << "two facades consume one bridge";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Only one ZadEzi Online Battle transport may consume the process callback bridge.");
    }
    // Delivered while the first facade holds the bridge and never dequeued. After the handover the
    // second facade must not see it.
    _world.Kit.EmitBattle([](Kit::IKitBattleCallbacks& callbacks) { callbacks.OnCustomMessage("p2", "stale"); });
    _world.Drain();
    _facade->Dispose();
    second.Initialize(Testing::KitWorld::Options());
    ZadEziSdkNotification notification;
    EXPECT_FALSE(second.TryDequeueNotification(notification));
    _world.Kit.EmitBattle([](Kit::IKitBattleCallbacks& callbacks) { callbacks.OnCustomMessage("p2", "fresh"); });
    _world.Drain();
    ASSERT_TRUE(second.TryDequeueNotification(notification));
    EXPECT_EQ(notification.Message, "fresh");
    // Two facades were initialised in turn, yet the kit's callbacks were registered once.
    EXPECT_EQ(_world.Kit.BattleRegistrations(), 1);
}

TEST_F(ZadEziFacadeTest, LogInPassesTheComplianceGateAndChecksTheFriendsScope) {
    auto options = Testing::KitWorld::Options();
    options.RequireFriends = true;
    // This account lacks the friends scope, so with RequireFriends set the log-in has to fail.
    _world.Kit.SetLoginResult(MakeAccount("o1"));
    _facade->Initialize(options);
    auto declined = LogIn();
    EXPECT_TRUE(Foundation::ErrorIs<ZadEziFriendsUnavailableException>(FailureOf(declined)));
    // Compliance was started even for the declined log-in, because the scope is checked after the
    // verdict.
    EXPECT_EQ(_world.Kit.ComplianceStartups(), (std::vector<std::string>{"o1"}));

    _world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile", "user_friends"}, "key-2"));
    // With the kit's current account cleared, the second log-in has to pick up the new login
    // result, which does have the scope.
    _world.Kit.SetCurrentAccount(std::nullopt);
    auto granted = LogIn();
    ASSERT_TRUE(granted.IsCompletedSuccessfully());
    EXPECT_EQ(granted.Result().OpenId(), "o1");
    EXPECT_EQ(granted.Result().DisplayName(), "name-o1");
}

TEST_F(ZadEziFacadeTest, FriendListIsLoadedWhenAsked) {
    // The loader answers at once, so the log-in needs no extra step to get past the friend list.
    _world.Context->SetFriendListLoader([](std::function<bool()>) {
        return Foundation::Threading::FromResult(std::vector<std::string>{"f1", "f2"});
    });
    auto options = Testing::KitWorld::Options();
    options.LoadFriendList = true;
    _facade->Initialize(options);
    auto login = LogIn();
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    EXPECT_EQ(login.Result().FriendCount(), 2u);
    EXPECT_TRUE(login.Result().HasFriend("f2"));
}

TEST_F(ZadEziFacadeTest, DisposalDuringTheInitialisationWaitCancelsTheLogIn) {
    // Initialisation never finishes, which holds the log-in in its first wait.
    _world.Kit.SetInitializationOutcome(Kit::Testing::InitializationOutcome::Never);
    _facade->Initialize(Testing::KitWorld::Options());
    auto login = _facade->LoginAsync();
    _world.Drain();
    // The second log-in is refused while the first one still occupies the waiter slot; the first
    // is not disturbed.
    EXPECT_EQ(MessageOf(_facade->LoginAsync()), "SDK initialization is already being awaited.");
    _facade->Dispose();
    _world.Drain();
    // In this wait disposal lets the log-in end as cancelled, unlike waits where its frame is
    // destroyed and the task never completes.
    EXPECT_TRUE(login.IsCanceled());
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::ObjectDisposedError>(FailureOf(_facade->ConnectAsync())));
}

// Consent is withdrawn after a successful connect, so the gate must be asked on each call and not
// just at log-in. An empty create request is enough, since the guards run before it is read.
TEST_F(ZadEziFacadeTest, PlayRefusedByComplianceStopsConnectCreateAndJoin) {
    Connected();
    _world.Kit.EmitCompliance(1050);
    _world.Kit.Flush();
    _compliance->Pump();
    for (const auto& failure : {FailureOf(_facade->ConnectAsync()), FailureOf(_facade->CreateRoomAsync({})),
                                FailureOf(_facade->JoinRoomAsync({"r1", 0, ""}))}) {
        const auto* refused = Foundation::ErrorAs<ZadEziComplianceException>(failure);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->Code(), 1050);
        EXPECT_EQ(_facade->MapException(failure, ZadEziTransportOperation::Connect).Kind,
                  ZadEziFailureKind::PermissionDenied);
    }
}

TEST_F(ZadEziFacadeTest, AConnectThatNeverCompletesTimesOutAndBlocksTheNextConnect) {
    _facade->Initialize(Testing::KitWorld::Options());
    ASSERT_TRUE(LogIn().IsCompletedSuccessfully());
    _world.Kit.HangNext(KitCall::Connect);
    auto connect = _facade->ConnectAsync();
    // One second before the bound, at 19 of 20, the connect must still be waiting; the next second
    // ends it.
    _world.Advance(ZadEziOnlineBattleFacade::ConnectSeconds - 1);
    EXPECT_FALSE(connect.IsCompleted());
    _world.Advance(1);
    EXPECT_EQ(MessageOf(connect), "ZadEzi connection timed out.");
    // The time-out itself caused this disconnect; the test did not ask for one.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Disconnect), 1);

    // The caller's task has failed but the kit's connect is still tracked as running, so the next
    // attempt is refused at once with code 15.
    auto blocked = _facade->ConnectAsync();
    const auto* pending = Foundation::ErrorAs<Kit::KitError>(FailureOf(blocked));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->Code(), 15);
    EXPECT_EQ(_facade->MapException(blocked.Error(), ZadEziTransportOperation::Connect).Kind,
              ZadEziFailureKind::ConcurrentOperation);

    // Once the kit's own call ends, nothing is pending and connecting works again.
    _world.Kit.ReleaseHung(KitCall::Connect);
    _world.Drain();
    auto again = _facade->ConnectAsync();
    _world.Drain();
    EXPECT_TRUE(again.IsCompletedSuccessfully());
}

TEST_F(ZadEziFacadeTest, RoomOperationsThatNeverFinishAreBounded) {
    Connected();
    _world.Kit.HangNext(KitCall::CreateRoom);
    _world.Kit.HangNext(KitCall::LeaveRoom);
    auto created = _facade->CreateRoomAsync(ZadEziCreateRoomRequest("store", "Shop", 4, "{}", 0, ""));
    auto left = _facade->LeaveRoomAsync();
    // Both operations started at the same moment with the same bound, so one step of the clock
    // ends both.
    _world.Advance(ZadEziOnlineBattleFacade::RoomOperationSeconds);
    EXPECT_EQ(MessageOf(created), "ZadEzi CreateRoom timed out.");
    EXPECT_EQ(MessageOf(left), "ZadEzi LeaveRoom timed out.");
    EXPECT_EQ(_facade->MapException(created.Error(), ZadEziTransportOperation::CreateRoom).Kind,
              ZadEziFailureKind::Network);
    // The time-outs ended only the callers' tasks; releasing the hung kit calls lets the tracked
    // ones finish before the fixture goes.
    _world.Kit.ReleaseHung(KitCall::CreateRoom);
    _world.Kit.ReleaseHung(KitCall::LeaveRoom);
    _world.Drain();
}

// Checks mapping directly through the static method first, then once through GetRoomsAsync, which
// needs initialisation but no log-in.
TEST_F(ZadEziFacadeTest, DirectoryPagesAreCheckedAndFiltered) {
    _facade->Initialize(Testing::KitWorld::Options());
    auto summary = [](std::string id, std::string name, std::string properties) {
        Kit::KitRoomSummary room;
        room.RoomId = std::move(id);
        room.Name = std::move(name);
        room.CustomProperties = std::move(properties);
        room.PlayerCount = 1;
        room.MaxPlayerCount = 4;
        return std::optional<Kit::KitRoomSummary>(room);
    };
    Kit::KitRoomListPage page;
    page.NextOffset = 20;
    page.HasMore = true;
    // Six entries, of which two survive: the first sits exactly on the name and property limits,
    // the next three each exceed one limit by one (65 name units, 2049 property bytes, 129 id
    // units), the fifth has a multi-byte name, and the last is absent.
    page.Rooms = std::vector<std::optional<Kit::KitRoomSummary>>{
        summary("a", std::string(64, 'n'), std::string(2048, 'p')),
        summary("b", std::string(65, 'n'), ""),
        summary("c", "ok", std::string(2049, 'p')),
        summary(std::string(129, 'i'), "ok", ""),
        summary("e", "店店店", ""),
        std::nullopt,
    };
    auto mapped = ZadEziOnlineBattleFacade::MapDirectoryPage(page, 20);
    ASSERT_EQ(mapped.Rooms.size(), 2u);
    EXPECT_EQ(mapped.Rooms[0].Id, "a");
    EXPECT_EQ(mapped.Rooms[0].Capacity, 4);
    EXPECT_EQ(mapped.Rooms[1].Id, "e");
    EXPECT_EQ(mapped.NextOffset, 20);
    EXPECT_TRUE(mapped.HasMore);

    const auto invalid = [&](const std::optional<Kit::KitRoomListPage>& bad, std::int32_t limit) {
        try {
            (void)ZadEziOnlineBattleFacade::MapDirectoryPage(bad, limit);
        } catch (const Foundation::InvalidOperationError& error) {
            return std::string(error.what()) == "Invalid room directory response.";
        }
        return false;
    };
    // Six entries against a limit of 5 make the page invalid, although only two would remain after
    // filtering: the limit applies to what the kit sent.
    EXPECT_TRUE(invalid(page, 5));
    EXPECT_TRUE(invalid(std::nullopt, 20));
    // No room list is set here. Such a page passes as empty with limit 0, but a negative limit is
    // refused even then.
    Kit::KitRoomListPage empty;
    empty.NextOffset = 7;
    empty.HasMore = true;
    EXPECT_TRUE(invalid(empty, -1));
    const auto kept = ZadEziOnlineBattleFacade::MapDirectoryPage(empty, 0);
    EXPECT_TRUE(kept.Rooms.empty());
    EXPECT_EQ(kept.NextOffset, 7);
    EXPECT_TRUE(kept.HasMore);

    _world.Kit.SetRoomListPage(page);
    auto listed = _facade->GetRoomsAsync("store", 0, 20);
    _world.Drain();
    ASSERT_TRUE(listed.IsCompletedSuccessfully());
    EXPECT_EQ(listed.Result().Rooms.size(), 2u);
}

TEST_F(ZadEziFacadeTest, RoomRequestsReachTheKitAsGiven) {
    Connected();
    Kit::KitRoom room;
    room.RoomId = "r1";
    room.Players = std::vector<std::optional<Kit::KitPlayer>>{Kit::KitPlayer{"player-1", 1, 0, ""}};
    _world.Kit.SetRoomResult(room);
    auto created = _facade->CreateRoomAsync(ZadEziCreateRoomRequest("store", "Shop", 4, "{}", 1, "me", {{"k", "v"}}));
    _world.Drain();
    ASSERT_TRUE(created.IsCompletedSuccessfully());
    EXPECT_EQ(created.Result().RoomId(), "r1");
    EXPECT_EQ(_world.Kit.LastRoomConfig()->MatchParameters->at("k"), "v");
    EXPECT_EQ(_world.Kit.LastPlayerConfig()->CustomProperties, "me");
    // Without match parameters the kit's config must have none at all, as opposed to an empty map.
    auto plain = _facade->CreateRoomAsync(ZadEziCreateRoomRequest("store", "Shop", 4, "{}", 1, "me"));
    _world.Drain();
    EXPECT_FALSE(_world.Kit.LastRoomConfig()->MatchParameters.has_value());

    // The kit succeeds without giving a room; the facade reports success with an empty id.
    _world.Kit.SetRoomResult(std::nullopt);
    auto joined = _facade->JoinRoomAsync({"r2", 0, ""});
    _world.Drain();
    ASSERT_TRUE(joined.IsCompletedSuccessfully());
    EXPECT_EQ(joined.Result().RoomId(), "");  // the transport refuses a room without an id

    // An empty selection must reach the kit as an empty list. Were it left out, it would look the
    // same as the broadcast below.
    auto selected = _facade->SendCustomMessageAsync("hi", ZadEziRecipientMode::SelectedPlayers, {});
    _world.Drain();
    EXPECT_EQ(_world.Kit.LastRecipientType(), 1);
    EXPECT_EQ(_world.Kit.LastReceivers(), std::vector<std::string>{});
    // The listed player must be dropped, because receivers count only for selected players.
    auto broadcast = _facade->SendCustomMessageAsync("all", ZadEziRecipientMode::BroadcastToOthers, {"p9"});
    _world.Drain();
    EXPECT_EQ(_world.Kit.LastRecipientType(), 0);
    EXPECT_FALSE(_world.Kit.LastReceivers().has_value());
    EXPECT_TRUE(broadcast.IsCompletedSuccessfully());
}

TEST_F(ZadEziFacadeTest, AnAuthenticationFailureOfARoomCallMakesTheNextLogInAskAgain) {
    Connected();
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 1);
    // Mapping the error is what matters here: it makes the session reject the stored account. The
    // login count therefore goes from 1 to 2 with the next log-in.
    const auto error = _facade->MapSdkError(13, "", ZadEziTransportOperation::Disconnect);
    EXPECT_TRUE(error.IsRetryable);
    ASSERT_TRUE(LogIn().IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 2);
}

TEST_F(ZadEziFacadeTest, IsolationDisconnectsOnlyWhenAConnectionMayExist) {
    Connected();
    _world.Kit.EmitBattle([](Kit::IKitBattleCallbacks& callbacks) { callbacks.OnDisconnected(6, "lost"); });
    _world.Drain();
    ZadEziSdkNotification notification;
    // Reading the notification is the step that tells the facade the connection is gone. Without
    // it isolation would still disconnect, and the count of 0 below would fail.
    ASSERT_TRUE(_facade->TryDequeueNotification(notification));
    auto isolated = _facade->IsolateRoomAsync();
    _world.Drain();
    EXPECT_TRUE(isolated.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Disconnect), 0);

    auto connect = _facade->ConnectAsync();
    _world.Drain();
    // Now a new connection may exist, so the same call does disconnect, and no mark is left on the
    // context.
    auto again = _facade->IsolateRoomAsync();
    _world.Drain();
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Disconnect), 1);
    EXPECT_FALSE(_world.Context->RoomNotIsolated());
}

TEST_F(ZadEziFacadeTest, IsolationIsBoundedAndTheNextFacadeDisconnectsFirst) {
    Connected();
    _world.Kit.HangNext(KitCall::LeaveRoom);
    auto leave = _facade->LeaveRoomAsync();
    auto isolated = _facade->IsolateRoomAsync();
    // The leave's own deadline runs out as well, but isolation waits on the kit's call, which
    // still hangs. It then ends without an error and leaves the mark instead.
    _world.Advance(ZadEziOnlineBattleFacade::IsolationSeconds);
    EXPECT_TRUE(isolated.IsCompletedSuccessfully());
    EXPECT_TRUE(_world.Context->RoomNotIsolated());
    _facade->Dispose();

    ZadEziOnlineBattleFacade next(_world.Context, _compliance);
    next.Initialize(Testing::KitWorld::Options());
    // Needs no new log-in, since the compliance service is shared and has already allowed play.
    // The hung leave belongs to the old facade's list and does not block this one.
    auto connect = next.ConnectAsync();
    _world.Drain();
    ASSERT_TRUE(connect.IsCompletedSuccessfully());
    // The single disconnect came from the new facade, before its connect; the second connect is
    // its own, after the one in Connected.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Disconnect), 1);
    EXPECT_EQ(_world.Kit.Calls(KitCall::Connect), 2);
    EXPECT_FALSE(_world.Context->RoomNotIsolated());
    _world.Kit.ReleaseHung(KitCall::LeaveRoom);
    _world.Drain();
}

// Awaits `login`; `ended` is set once the awaiting frame is gone, whether it finished or was destroyed.
Foundation::Threading::Task<void> AwaitLogIn(Foundation::Threading::Task<ZadEziAccountInfo> login, bool& ended,
                                             bool& succeeded) {
    struct OnEnd {
        bool& Ended;
        ~OnEnd() { Ended = true; }
    } onEnd{ended};
    (void)co_await login;
    // Reached only when the log-in gives a result: a cancelled or failed one throws at the
    // co_await, and a destroyed frame never resumes.
    succeeded = true;
}

TEST_F(ZadEziFacadeTest, DestroyingTheFacadeEndsItsLogInWhereverItWaits) {
    // Waiting for the kit's log-in, for the compliance verdict, for the friend list: the facade goes in the
    // middle, the work finishes afterwards, nothing resumes inside the destroyed facade, the frame awaiting
    // the log-in is not left suspended, and the next facade logs in.
    enum class Stage { KitLogIn, Verdict, FriendList };
    for (const auto stage : {Stage::FriendList, Stage::KitLogIn, Stage::Verdict}) {
        SCOPED_TRACE(static_cast<int>(stage));
        Testing::KitWorld world;
        auto compliance = std::make_shared<ZadEziComplianceService>(world.Context, [&world] { return world.Now; });
        auto facade = std::make_unique<ZadEziOnlineBattleFacade>(world.Context, compliance);
        // The loader gets a copy while the test keeps this one, so the friend list can be
        // completed after the facade is gone.
        Foundation::Threading::TaskCompletionSource<std::vector<std::string>> friends;
        world.Context->SetFriendListLoader([friends](std::function<bool()>) { return friends.GetTask(); });
        world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile"}));
        auto options = Testing::KitWorld::Options();
        options.LoadFriendList = true;
        facade->Initialize(options);
        if (stage == Stage::KitLogIn) world.Kit.HangNext(KitCall::Login);
        auto login = facade->LoginAsync();
        world.Drain();
        // The first Drain already stops at the kit's log-in if that hangs, or otherwise at the
        // verdict. Only the friend-list stage needs the verdict delivered to get further.
        if (stage == Stage::FriendList) {
            world.Kit.EmitCompliance(500);
            world.Kit.Flush();
            compliance->Pump();
            world.Drain();
        }
        // Declared before the awaiting task, whose frame writes to both through references.
        bool ended = false;
        bool succeeded = false;
        auto awaiting = AwaitLogIn(login, ended, succeeded);
        ASSERT_FALSE(login.IsCompleted());
        facade.reset();

        // Completes everything the log-in could have been waiting for, whichever stage is tested,
        // so that a wait left behind would resume now and be noticed.
        world.Kit.ReleaseHung(KitCall::Login);
        world.Kit.EmitCompliance(500);
        world.Kit.Flush();
        compliance->Pump();
        friends.TrySetResult(std::vector<std::string>{"f1"});
        // Moves beyond the log-in and verdict bounds together, so time-outs still outstanding get
        // their chance to fire too.
        world.Advance(ZadEziLoginSession::InteractiveLoginSeconds + ZadEziComplianceService::VerdictSeconds);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(succeeded);
        EXPECT_FALSE(login.IsCompletedSuccessfully());

        // A loader that answers at once replaces the old one; finding "f2" shows that the new
        // log-in used it and not the earlier answer "f1".
        world.Context->SetFriendListLoader(
            [](std::function<bool()>) { return Foundation::Threading::FromResult(std::vector<std::string>{"f2"}); });
        ZadEziOnlineBattleFacade next(world.Context, compliance);
        next.Initialize(options);
        auto again = next.LoginAsync();
        world.Drain();
        world.Kit.EmitCompliance(500);
        world.Kit.Flush();
        compliance->Pump();
        world.Drain();
        ASSERT_TRUE(again.IsCompletedSuccessfully()) << Foundation::ErrorMessage(again.Error());
        EXPECT_TRUE(again.Result().HasFriend("f2"));
        next.Dispose();
        compliance->Dispose();
    }
}

TEST_F(ZadEziFacadeTest, ALogInCutShortAwayFromItsDispatcherResumesNothingInTheFacade) {
    // The kit wait is ended from under another dispatcher: it resumes on the facade's own, after the facade.
    _world.Kit.SetInitializationOutcome(Kit::Testing::InitializationOutcome::Never);
    _facade->Initialize(Testing::KitWorld::Options());
    auto login = _facade->LoginAsync();
    _world.Drain();
    bool ended = false;
    bool succeeded = false;
    auto awaiting = AwaitLogIn(login, ended, succeeded);
    {
        Foundation::Threading::Dispatcher elsewhere([] { return 0.0; });
        // Makes the other dispatcher current only while the facade is destroyed; leaving the block
        // restores the facade's own before time moves on.
        Foundation::Threading::Dispatcher::Scope scope(elsewhere);
        _facade.reset();
    }
    // Runs the facade's own dispatcher, where the ended wait resumes after the facade has gone.
    // The awaiting frame must end without a result.
    _world.Advance(ZadEziKitContext::InitializationSeconds);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(succeeded);
}

TEST_F(ZadEziFacadeTest, DestroyingTheFacadeEndsItsIsolationWhereverItWaits) {
    // Waiting for a running operation, and waiting for the disconnect: the facade goes in the middle, the
    // kit finishes afterwards and nothing resumes inside the destroyed facade (nor is left suspended).
    for (const auto hung : {KitCall::LeaveRoom, KitCall::Disconnect}) {
        SCOPED_TRACE(static_cast<int>(hung));
        Testing::KitWorld world;
        auto compliance = std::make_shared<ZadEziComplianceService>(world.Context, [&world] { return world.Now; });
        auto facade = std::make_unique<ZadEziOnlineBattleFacade>(world.Context, compliance);
        world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile"}));
        facade->Initialize(Testing::KitWorld::Options());
        auto login = facade->LoginAsync();
        world.Drain();
        world.Kit.EmitCompliance(500);
        world.Kit.Flush();
        compliance->Pump();
        world.Drain();
        ASSERT_TRUE(login.IsCompletedSuccessfully());
        auto connect = facade->ConnectAsync();
        world.Drain();
        ASSERT_TRUE(connect.IsCompletedSuccessfully());

        // A hung leave stops isolation in its wait for running operations. A hung disconnect lets
        // it pass that wait and stops it in the second one.
        world.Kit.HangNext(hung);
        auto leave = hung == KitCall::LeaveRoom ? facade->LeaveRoomAsync() : Foundation::Threading::CompletedTask();
        auto isolated = facade->IsolateRoomAsync();
        world.Drain();
        ASSERT_FALSE(isolated.IsCompleted());
        // Merely waiting does not mark the context; the mark comes from destroying the facade in
        // the middle, as the check after the reset shows.
        EXPECT_FALSE(world.Context->RoomNotIsolated());
        facade.reset();
        EXPECT_TRUE(world.Context->RoomNotIsolated());

        world.Kit.ReleaseHung(hung);
        // Covers the isolation wait and the disconnect bound one after the other, 20 + 20 = 40
        // seconds, so neither can still be outstanding.
        world.Advance(ZadEziOnlineBattleFacade::IsolationSeconds + ZadEziOnlineBattleFacade::RoomOperationSeconds);
        // The coroutine was destroyed where it waited, so its task stays incomplete for good.
        EXPECT_FALSE(isolated.IsCompleted());
        // With the leave hung, isolation never got as far as its disconnect, and releasing the
        // leave afterwards must not make it go on.
        EXPECT_EQ(world.Kit.Calls(KitCall::Disconnect), hung == KitCall::Disconnect ? 1 : 0);
        compliance->Dispose();
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
