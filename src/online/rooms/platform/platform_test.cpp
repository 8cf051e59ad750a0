#include "online/rooms/platform/local_session_facade.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/rooms/platform/prepared_account.hpp"
#include "online/rooms/platform/room_facade_lease.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "online/rooms/wire/room_wire_transport_adapter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Quorvane::Pellowick::Networking;
using namespace Quorvane::Pellowick::Networking::Platform;
using ZadEzi::Testing::InMemoryRoomDirectory;
using ZadEzi::Testing::InMemoryRoomFacade;
namespace Threading = Quorvane::Pellowick::Foundation::Threading;
using Quorvane::Pellowick::Foundation::ArgumentError;
using Quorvane::Pellowick::Foundation::InvalidOperationError;
using Quorvane::Pellowick::Foundation::ObjectDisposedError;

std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// A platform whose room facades come from one in-memory directory; a held
// log-in keeps the preparation running until released.
class FakePlatform final : public IOnlinePlatformService {
public:
    std::shared_ptr<InMemoryRoomDirectory> Directory = std::make_shared<InMemoryRoomDirectory>();
    OnlineRuntimeProfile RoomProfile{Transport::TransportLimits(), 10.0, 0.0, 0.2};
    bool HoldLogin = false;
    InMemoryRoomFacade* LastFacade = nullptr;
    std::int32_t Released = 0;
    std::unique_ptr<InMemoryRoomFacade> Inner;

    OnlinePlatform Platform() const override { return OnlinePlatform::ZadEzi; }
    OnlinePlatformCapabilities Capabilities() const override { return {}; }
    const OnlineRuntimeProfile& Profile() const override { return RoomProfile; }
    void Start() override {}
    void Pump() override {}
    OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriendList) override {
        return OnlineRuntimeOptions("client", "token", OnlineServiceRegion::China, false, 0, requireFriends,
                                    loadFriendList, false);
    }
    std::unique_ptr<ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override {
        Inner = std::make_unique<InMemoryRoomFacade>(Directory, "player-1");
        Inner->HoldOperations = HoldLogin;
        LastFacade = Inner.get();
        return OnlineRoomFacadeLease::Create(Inner.get(), [this] { ++Released; });
    }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return "unsupported"; }
    void Dispose() override {}
};

TEST(OnlineRuntimeProfile, RatesOutsideTheirRangesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double Ephemeral, Pose, Batch;
        const char* Param;
    };
    const std::vector<Case> cases{
        {3.9, 0, 0, "ephemeralSendRateHz"}, {61, 0, 0, "ephemeralSendRateHz"}, {nan, 0, 0, "ephemeralSendRateHz"},
        {4, -0.1, 0, "playerPoseSampleRateHz"}, {4, inf, 0, "playerPoseSampleRateHz"},
        {4, 0, 1.5, "commitBatchIntervalSeconds"}, {4, 0, nan, "commitBatchIntervalSeconds"},
        {4, 0, 0, nullptr}, {60, 60, 1, nullptr},
    };
    for (const auto& entry : cases) {
        try {
            OnlineRuntimeProfile profile(Transport::TransportLimits(), entry.Ephemeral, entry.Pose, entry.Batch);
            EXPECT_EQ(entry.Param, nullptr);
        } catch (const ArgumentError& error) {
            ASSERT_NE(entry.Param, nullptr);
            EXPECT_EQ(error.ParamName(), entry.Param);
        }
    }
    EXPECT_THROW(OnlinePlatformConfiguration(" ", 1), ArgumentError);
    EXPECT_THROW(OnlinePlatformConfiguration("key", 0), ArgumentError);
    EXPECT_EQ(OnlineRuntimeOptions::ForSteam(OnlinePlatformConfiguration("key", 480)).ClientId(), "480");
    EXPECT_THROW(OnlineRuntimeOptions("", "token", OnlineServiceRegion::China, false, 0, false, false, false),
                 ArgumentError);
}

TEST(OnlineRoomFacadeLease, ForwardsUntilDisposedAndReleasesOnce) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    auto offlineAccount = std::make_unique<InMemoryRoomFacade>(directory, "a");
    int released = 0;
    auto lease = OnlineRoomFacadeLease::Create(offlineAccount.get(), [&released] { ++released; });
    lease->Initialize(ZadEzi::ZadEziRuntimeOptions());
    EXPECT_EQ(lease->ConnectAsync().Result(), "a");
    lease->Dispose();
    lease->Dispose();
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(lease->IsDisposed());
    EXPECT_THROW(lease->LoginAsync(), ObjectDisposedError);
    EXPECT_THROW(lease->GetRoomsAsync("store", 0, 20), ObjectDisposedError);
    EXPECT_EQ(lease->DroppedNotificationCount(), 0);
    ZadEzi::ZadEziSdkNotification notification;
    EXPECT_FALSE(lease->TryDequeueNotification(notification));
    EXPECT_EQ(lease->MapSdkError(3, "x", ZadEzi::ZadEziTransportOperation::Connect).RawCode, 3);
    EXPECT_FALSE(offlineAccount->Disposed());
    EXPECT_THROW(OnlineRoomFacadeLease::Create(nullptr, [] {}), ArgumentError);
}

TEST(OnlineRoomFacadeLease, MissingCapabilityFailsNamingTheInterface) {
    FakePlatform platform;
    PreparedApplicationAccount account(&platform);
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    LocalSessionFacade offline(&account);
    auto lease = OnlineRoomFacadeLease::Create(&offline, [] {});
    const auto listing = lease->GetRoomsAsync("store", 0, 20);
    ASSERT_TRUE(listing.IsFaulted());
    EXPECT_EQ(ErrorText(listing.Error()), "IZadEziRoomDirectoryFacade is unavailable.");
    EXPECT_EQ(ErrorText(lease->KickPlayerAsync("x").Error()), "IZadEziRoomModerationFacade is unavailable.");
}

TEST(PreparedApplicationAccount, PreparesOnceAndInvalidationCancelsARunningPreparation) {
    FakePlatform platform;
    PreparedApplicationAccount account(&platform);
    EXPECT_FALSE(account.IsReady());
    auto first = account.PrepareAsync();
    ASSERT_TRUE(first.IsCompletedSuccessfully()) << ErrorText(first.Error());
    EXPECT_TRUE(account.IsReady());
    EXPECT_EQ(account.PlayerId(), "player-1");
    EXPECT_EQ(platform.Released, 1);
    EXPECT_NO_THROW(account.RequireIdentity(*account.Account(), "player-1"));
    EXPECT_THROW(account.RequireIdentity(*account.Account(), "someone"), InvalidOperationError);

    account.Invalidate();
    platform.HoldLogin = true;
    auto running = account.PrepareAsync();
    EXPECT_FALSE(running.IsCompleted());
    auto again = account.PrepareAsync();
    account.Invalidate();
    auto afterInvalidate = account.PrepareAsync();
    platform.LastFacade->HoldOperations = false;
    while (platform.LastFacade->HeldCount() > 0 || !running.IsCompleted()) {
        ASSERT_GT(platform.LastFacade->HeldCount(), 0U);
        platform.LastFacade->ReleaseHeld();
    }
    EXPECT_TRUE(running.IsCanceled());
    EXPECT_TRUE(again.IsCanceled());
    EXPECT_TRUE(afterInvalidate.IsCanceled());
    EXPECT_FALSE(account.IsReady());
    EXPECT_EQ(platform.Released, 2);
}

TEST(OnlineFriendsCache, DropsAnotherAccountsLoadAndRefusesAChangedAccount) {
    double now = 0.0;
    std::map<std::string, Threading::TaskCompletionSource<ZadEzi::ZadEziAccountInfo>> fetches;
    OnlineFriendsCache cache([&now] { return now; }, [&fetches](const std::string& id) {
        fetches[id] = Threading::TaskCompletionSource<ZadEzi::ZadEziAccountInfo>();
        return fetches[id].GetTask();
    });
    auto forA = cache.GetAsync("A");
    auto forB = cache.GetAsync("B");
    fetches["A"].SetResult(ZadEzi::ZadEziAccountInfo("A", "", "", {"f"}, ""));
    EXPECT_TRUE(forA.IsCanceled());
    fetches["B"].SetResult(ZadEzi::ZadEziAccountInfo("B", "", "", {"f"}, ""));
    ASSERT_TRUE(forB.IsCompletedSuccessfully());
    EXPECT_TRUE(cache.Read("B").has_value());
    EXPECT_FALSE(cache.Read("A").has_value());
    EXPECT_TRUE(cache.GetAsync("B").IsCompletedSuccessfully());

    auto forC = cache.GetAsync("C");
    fetches["C"].SetResult(ZadEzi::ZadEziAccountInfo("other", "", "", {}, ""));
    ASSERT_TRUE(forC.IsCanceled());
    EXPECT_EQ(ErrorText(forC.Error()), "Account changed.");
    EXPECT_FALSE(cache.Read("C").has_value());
    EXPECT_TRUE(cache.GetAsync("").IsFaulted());
}

TEST(LocalSessionFacade, RoomOfOneAndNoAddressedSends) {
    FakePlatform platform;
    PreparedApplicationAccount account(&platform);
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    LocalSessionFacade facade(&account);
    EXPECT_TRUE(facade.LoginAsync().IsFaulted());  // not initialized
    facade.Initialize(ZadEzi::ZadEziRuntimeOptions());
    EXPECT_EQ(facade.ConnectAsync().Result(), "player-1");
    const ZadEzi::ZadEziCreateRoomRequest request("store", "Mine", 4, "{}", 1, "{\"p\":1}");
    const auto room = facade.CreateRoomAsync(request).Result();
    EXPECT_EQ(room.MaxPlayerCount(), 1);
    ASSERT_EQ(room.RoomId().size(), 6U + 32U);
    EXPECT_EQ(room.RoomId().rfind("local-", 0), 0U);
    EXPECT_EQ(room.RoomId().find_first_not_of("0123456789abcdef", 6), std::string::npos);
    EXPECT_EQ(room.OwnerPlayerId(), "player-1");
    ASSERT_EQ(room.Players().size(), 1U);
    EXPECT_EQ(room.Players()[0].CustomStatus, 1);

    const auto second = facade.CreateRoomAsync(request);
    ASSERT_TRUE(second.IsFaulted());
    EXPECT_EQ(ErrorText(second.Error()), "Invalid local session state.");
    EXPECT_TRUE(facade.LeaveRoomAsync().IsCompletedSuccessfully());
    EXPECT_NE(facade.CreateRoomAsync(request).Result().RoomId(), room.RoomId());

    EXPECT_TRUE(facade.SendCustomMessageAsync("m", ZadEzi::ZadEziRecipientMode::BroadcastToOthers, {})
                    .IsCompletedSuccessfully());
    const auto addressed = facade.SendCustomMessageAsync("m", ZadEzi::ZadEziRecipientMode::SelectedPlayers, {"x"});
    ASSERT_TRUE(addressed.IsFaulted());
    EXPECT_EQ(ErrorText(addressed.Error()), "Local gameplay must use serialized loopback.");
    EXPECT_EQ(ErrorText(facade.JoinRoomAsync({"room", 0, ""}).Error()), "Local sessions cannot join remote rooms.");
    EXPECT_EQ(facade.MapException(nullptr, ZadEzi::ZadEziTransportOperation::Login).Message,
              "本地会话未能完成，请重试。");

    account.Invalidate();
    const auto login = facade.LoginAsync();
    ASSERT_TRUE(login.IsFaulted());
    EXPECT_EQ(ErrorText(login.Error()), "Prepared account identity changed.");
    facade.Dispose();
    EXPECT_THROW(facade.Initialize(ZadEzi::ZadEziRuntimeOptions()), ObjectDisposedError);
}

TEST(LocalSessionFacade, OfflineStoreRoomRunsThroughTheWireAdapter) {
    FakePlatform platform;
    PreparedApplicationAccount account(&platform);
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    auto clock = std::make_shared<Quorvane::Pellowick::Foundation::Scheduling::FakeMonotonicClock>();
    const ZadEzi::ZadEziRuntimeOptions options("local", "local", ZadEzi::ZadEziRuntimeRegion::China, false, 0, false,
                                               false, false);
    ZadEzi::RoomWireTransportAdapter adapter(&options, clock, std::make_unique<LocalSessionFacade>(&account));
    ASSERT_TRUE(adapter.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(adapter.StartAsync({}).IsCompletedSuccessfully());
    const auto tick = [&] {
        const Quorvane::Pellowick::Foundation::Lifecycle::RuntimeTickContext context(0, 0, 0.05,
                                                                                     clock->ElapsedSeconds(), false, 0);
        adapter.Tick(Quorvane::Pellowick::Foundation::Lifecycle::RuntimePhase::TransportIngress, context);
        adapter.Tick(Quorvane::Pellowick::Foundation::Lifecycle::RuntimePhase::TransportEgress, context);
    };
    ZadEzi::ZadEziControlEnqueueError error;
    ASSERT_TRUE(adapter.Session().TryConnect(error));
    tick();
    tick();
    const ZadEzi::ZadEziCreateRoomRequest request("store", "Mine", 4, "{}", 0, "{}");
    ASSERT_TRUE(adapter.Rooms().TryCreate(&request, error));
    tick();
    tick();
    EXPECT_EQ(adapter.State(), Transport::WireTransportState::Running);
    ASSERT_TRUE(adapter.Rooms().Current().has_value());
    EXPECT_EQ(adapter.Rooms().Current()->MaxPlayerCount(), 1);
    Transport::TransportEnqueueError enqueueError;
    ASSERT_TRUE(adapter.TryEnqueue(Transport::OutboundWirePacket("x", Transport::TransportTarget::Broadcast(),
                                                                 Transport::TransportPriority::Reliable, 1, 0),
                                   enqueueError));
    tick();
    tick();
    Transport::WireTransportEvent event;
    bool succeeded = false;
    while (adapter.TryDequeueEvent(event)) {
        succeeded = succeeded || (event.Kind() == Transport::WireTransportEventKind::SendSucceeded && event.MessageId() == 1);
    }
    EXPECT_TRUE(succeeded);
    adapter.Dispose();
}

}  // namespace
