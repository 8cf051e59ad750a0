/*
 * Checks the online platform service against a simulated kit whose clock and replies the tests
 * control. Make builds the service over the shared KitWorld, with either hand-held stub facades or
 * the service's own. Dropping a room lease starts an isolation, and the tests watch when the
 * service counts the room as released, disposes its facade and allows the next one. Kit replies
 * and continuations run only when the world is drained or advanced, so most expectations follow a
 * Drain. Invitations, friend reads and behaviour after disposal are covered on the same fixture.
 */
#include "online/zadezi/platform_service.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/online_battle_facade.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Foundation::Threading::TaskCompletionSource;
using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;

// A facade whose isolation the test finishes by hand; counts its disposals.
class HeldFacade final : public IOnlineRoomFacade, public Platform::IOnlineRoomIsolation {
public:
    // The counter is held by reference because it belongs to the fixture and has to be readable
    // after the facade itself is gone.
    explicit HeldFacade(bool isolates, int& disposals) : _isolates(isolates), _disposals(disposals) {}
    // Public so that a test can complete or fail the isolation after it has given up its lease.
    TaskCompletionSource<void> Isolation;

    std::int32_t DroppedNotificationCount() const override { return 0; }
    void Initialize(const ZadEziRuntimeOptions&) override {}
    RoomTask<ZadEziAccountInfo> LoginAsync() override { return Foundation::Threading::FromResult(ZadEziAccountInfo()); }
    RoomTask<std::string> ConnectAsync() override { return Foundation::Threading::FromResult(std::string("p")); }
    RoomTask<ZadEziRoomInfo> CreateRoomAsync(const ZadEziCreateRoomRequest&) override {
        return Foundation::Threading::FromResult(ZadEziRoomInfo());
    }
    RoomTask<ZadEziRoomInfo> JoinRoomAsync(const ZadEziJoinRoomRequest&) override {
        return Foundation::Threading::FromResult(ZadEziRoomInfo());
    }
    RoomTask<> LeaveRoomAsync() override { return Foundation::Threading::CompletedTask(); }
    RoomTask<> DisconnectAsync() override { return Foundation::Threading::CompletedTask(); }
    RoomTask<> SendCustomMessageAsync(const std::string&, ZadEziRecipientMode,
                                      const std::vector<std::string>&) override {
        return Foundation::Threading::CompletedTask();
    }
    bool TryDequeueNotification(ZadEziSdkNotification&) override { return false; }
    ZadEziTransportError MapException(std::exception_ptr, ZadEziTransportOperation) const override { return {}; }
    ZadEziTransportError MapSdkError(std::int32_t, const std::string&, ZadEziTransportOperation) const override {
        return {};
    }
    // Counts without guarding against repeats, so a facade disposed twice shows up as one too
    // many.
    void Dispose() override { ++_disposals; }
    // With _isolates false the task is already complete, which stands for a room that has nothing
    // to wait for; otherwise it stays pending until the test settles Isolation.
    Foundation::Threading::Task<> IsolateRoomAsync() override {
        return _isolates ? Isolation.GetTask() : Foundation::Threading::CompletedTask();
    }

private:
    bool _isolates;
    int& _disposals;
};

class ZadEziPlatformServiceTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    int _disposals = 0;
    // Read when the factory runs, not when Make does, so a test can switch it between two rooms of
    // one service.
    bool _isolates = true;
    // Non-owning, and overwritten by each stub the factory makes: copy it before asking for the
    // next room.
    HeldFacade* _last = nullptr;
    // With stubFacades false the factory stays empty and the service supplies its own facade,
    // which talks to the simulated kit. The callbacks capture the fixture, so the service must not
    // outlive it.
    std::unique_ptr<ZadEziOnlinePlatformService> Make(bool invitations, bool stubFacades = true) {
        Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsInvitations = invitations;
        ZadEziOnlinePlatformService::FacadeFactory factory;
        if (stubFacades) {
            factory = [this]() -> std::unique_ptr<IOnlineRoomFacade> {
                auto facade = std::make_unique<HeldFacade>(_isolates, _disposals);
                _last = facade.get();
                return facade;
            };
        }
        return std::make_unique<ZadEziOnlinePlatformService>(
            _world.Context, [] { return std::optional(Platform::OnlineRuntimeOptions(Testing::KitWorld::Options())); },
            Platform::OnlineRuntimeProfile(Transport::TransportLimits(), 20, 10, 0.1), capabilities, factory,
            [this] { return _world.Now; });
    }
};

TEST_F(ZadEziPlatformServiceTest, StartOnceAndInvitationsOnlyWhereSupported) {
    auto service = Make(true);
    // A room needs a started service; before Start the request is refused by exception.
    EXPECT_THROW((void)service->CreateRoomFacade(), Foundation::InvalidOperationError);
    service->Start();
    // The repeated Start must not initialise the kit again, hence the single call counted below.
    service->Start();
    _world.Drain();
    EXPECT_EQ(_world.Kit.Calls(KitCall::Initialize), 1);
    // Invite reports refusals as text, so the empty string here means there was none.
    EXPECT_EQ(service->Invite("room-1"), "");
    // An invitation coming from the kit can be taken only after the dispatcher has run, hence the
    // Drain before the take.
    _world.Kit.EmitTeamInvite("room-2");
    _world.Drain();
    std::string room;
    EXPECT_TRUE(service->TryTakeInvitation(room));
    EXPECT_EQ(room, "room-2");

    service->Dispose();
    // After disposal the members differ on purpose: Pump and the compliance check throw, while
    // polling for an invitation just answers false.
    EXPECT_THROW(service->Pump(), Foundation::ObjectDisposedError);
    EXPECT_FALSE(service->TryTakeInvitation(room));
    EXPECT_THROW(service->Compliance()->RequireAllowed(), Foundation::ObjectDisposedError);

    auto plain = Make(false);
    plain->Start();
    // Without the capability the call still answers, with a text for the player instead of an
    // exception.
    EXPECT_EQ(plain->Invite("room-1"), "当前平台暂不支持好友邀请，可复制房间码邀请。");
    EXPECT_FALSE(plain->TryTakeInvitation(room));
}

TEST_F(ZadEziPlatformServiceTest, OneLeaseAtATimeAndTheNextAfterIsolation) {
    auto service = Make(false);
    service->Start();
    auto lease = service->CreateRoomFacade();
    // The first lease is still held here; the next attempt comes after its release, while the
    // isolation is pending. Both are refused.
    EXPECT_THROW((void)service->CreateRoomFacade(), Foundation::InvalidOperationError);
    // Kept because _last moves on to the second facade, while the isolation to finish is that of
    // the first.
    auto* first = _last;
    lease.reset();
    try {
        (void)service->CreateRoomFacade();
        FAIL() << "a second facade while the first is isolating";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Release the current room before creating another.");
    }
    // The returned task follows the isolation: pending now, complete once the first facade's
    // Isolation is settled and the dispatcher has run.
    auto waited = service->WaitForRoomIsolationAsync();
    EXPECT_FALSE(waited.IsCompleted());
    first->Isolation.SetResult();
    _world.Drain();
    EXPECT_TRUE(waited.IsCompletedSuccessfully());
    // One disposal, although the lease was dropped long before: the facade is retired only after
    // its isolation.
    EXPECT_EQ(_disposals, 1);
    auto next = service->CreateRoomFacade();
    auto* second = _last;
    // A failed isolation does not refuse every later room: the context is marked and the facade retired.
    next.reset();
    second->Isolation.SetException(std::make_exception_ptr(Foundation::TimeoutError()));
    _world.Drain();
    EXPECT_TRUE(_world.Context->RoomNotIsolated());
    EXPECT_EQ(_disposals, 2);
    EXPECT_NO_THROW((void)service->CreateRoomFacade());
}

TEST_F(ZadEziPlatformServiceTest, FacadesWithoutIsolationRetireAtOnceAndDisposeRetiresOnce) {
    _isolates = false;
    auto service = Make(false);
    service->Start();
    // The lease is dropped in the same statement, so the room is released as soon as it exists.
    service->CreateRoomFacade().reset();
    _world.Drain();
    EXPECT_EQ(_disposals, 1);
    // The second room does wait, which leaves its retirement open when the service is disposed.
    _isolates = true;
    service->CreateRoomFacade().reset();
    auto* retiring = _last;
    service->Dispose();
    // Disposal does not wait for the pending isolation: the count goes from 1 to 2 at once.
    EXPECT_EQ(_disposals, 2);
    // The late completion finds the facade already retired; a second disposal would make the count
    // 3.
    retiring->Isolation.SetResult();
    _world.Drain();
    EXPECT_EQ(_disposals, 2);
}

TEST_F(ZadEziPlatformServiceTest, DisposalEndsARetirementStillWaitingOnTheKit) {
    // Uses the service's own facade, since the wait must come from a real kit call and not from a
    // stub.
    auto service = Make(false, false);
    service->Start();
    auto lease = service->CreateRoomFacade();
    lease->Initialize(Testing::KitWorld::Options());
    _world.Kit.HangNext(KitCall::RoomList);
    // This unanswered room list request is what keeps the isolation open after the lease is
    // dropped.
    auto rooms = dynamic_cast<IZadEziRoomDirectoryFacade&>(*lease).GetRoomsAsync("store", 0, 10);
    lease.reset();
    _world.Drain();
    auto waited = service->WaitForRoomIsolationAsync();
    EXPECT_FALSE(waited.IsCompleted());

    service->Dispose();
    // Waiters see a cancellation rather than success, and the context is marked, because the room
    // was never confirmed as isolated.
    EXPECT_TRUE(service->WaitForRoomIsolationAsync().IsCanceled());
    EXPECT_TRUE(_world.Context->RoomNotIsolated());
    // The kit answers after the service is gone: nothing resumes inside it or its facade.
    service.reset();
    _world.Kit.ReleaseHung(KitCall::RoomList);
    // Moves the clock by the facade's isolation limit as well, so a timer left behind would also
    // fire with the service gone.
    _world.Advance(ZadEziOnlineBattleFacade::IsolationSeconds);
    EXPECT_TRUE(rooms.IsCompleted());
}

TEST_F(ZadEziPlatformServiceTest, FriendsAreReadForTheSignedInPlayerOnly) {
    auto service = Make(false, false);
    service->Start();
    // No login has completed yet, so the read fails with the authorization error.
    auto notSignedIn = service->GetFriendsAsync("o1");
    _world.Drain();
    EXPECT_TRUE(Foundation::ErrorIs<Platform::FriendsAuthorizationRequiredException>(Testing::FailureOf(notSignedIn)));

    _world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile", "user_friends"}));
    auto login = _world.Context->LoginSession().EnsureAsync(true, [] {});
    Kit::KitFriendPage page;
    page.Entries =
        std::vector<std::optional<Kit::KitFriendEntry>>{Kit::KitFriendEntry{1, "t", Kit::KitFriendUser{"f1"}}};
    _world.Kit.SetFriendPage("", page);
    _world.Drain();
    ASSERT_TRUE(login.IsCompletedSuccessfully());

    auto friends = service->GetFriendsAsync("o1");
    _world.Drain();
    ASSERT_TRUE(friends.IsCompletedSuccessfully());
    EXPECT_TRUE(friends.Result().HasFriend("f1"));
    // The successful read also fills the cache, which the two cases below must empty.
    EXPECT_TRUE(service->ReadFriendsCache("o1").has_value());

    // Asking for an owner who is not signed in cancels the read and also drops the friends cached
    // for o1.
    auto other = service->GetFriendsAsync("o2");
    _world.Drain();
    EXPECT_TRUE(other.IsCanceled());
    EXPECT_EQ(Foundation::ErrorMessage(other.Error()), "Account changed.");
    EXPECT_FALSE(service->ReadFriendsCache("o1").has_value());

    _world.Kit.HangNext(KitCall::FriendPage);
    auto running = service->GetFriendsAsync("o1");
    _world.Drain();
    // Invalidated while the page is still outstanding: the answer released next must neither
    // complete the read nor refill the cache.
    service->InvalidateFriends();
    _world.Kit.ReleaseHung(KitCall::FriendPage);
    _world.Drain();
    EXPECT_TRUE(running.IsCanceled());
    EXPECT_FALSE(service->ReadFriendsCache("o1").has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
