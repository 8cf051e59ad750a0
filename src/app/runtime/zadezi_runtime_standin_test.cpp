// A host and a guest built by the application factory over the ZadEzi room facade and the stand-in kit (the
// daemon a child process): the host's facade comes from the platform service, both reach Ready, and the guest
// reads the host's name and open id from the room's player properties.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_player_properties.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "app/runtime/zadezi_standin_host_for_tests.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/online_battle_facade.hpp"
#include "online/zadezi/platform_service.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Pellowick::Runtime::Testing::BenchRoom;
using Networking::Kit::Testing::StandinWorld;

TEST(ZadEziRuntimeStandin, AHostOverThePlatformsFacadeAndAGuestMeetAndShowEachOthersProperties) {
    StandinWorld world("app-runtime-standin");
    Pellowick::Runtime::Testing::RuntimeTestBench bench{Pellowick::Runtime::Testing::BenchNetwork::Loopback};
    const auto& roomOptions = Pellowick::Runtime::Online::Testing::RoomPlatformOptions();

    // The host's platform: the service makes its facades, bound to its own compliance session.
    auto hostPlayer = world.Player("alice", "t-a");
    const auto platform = Testing::StartedStandinPlatform(hostPlayer->Context, roomOptions);
    auto guestPlayer = world.Player("bob", "t-b");
    auto guestCompliance = std::make_shared<Networking::ZadEzi::ZadEziComplianceService>(
        guestPlayer->Context, [] { return StandinWorld::Now(); });
    // Disposed after the runtimes (declared below) are gone, also when the test stops early.
    const std::unique_ptr<void, std::function<void(void*)>> disposeCompliance(
        guestCompliance.get(), [guestCompliance](void*) { guestCompliance->Dispose(); });
    const std::string hostId = Pellowick::Online::Standin::StandinService::OpenIdOf("alice");

    auto hostLaunch = Testing::StandinHostLaunch(hostId);
    auto host = ZadEziRuntimeFactory::CreateHostLobby(roomOptions, hostLaunch, {}, {}, {}, {}, nullptr, platform.get(),
                                                      nullptr, bench.Clock());
    auto guest = ZadEziRuntimeFactory::CreateGuestLobby(
        roomOptions, BenchRoom::GuestOptions("guest"), {}, {}, {},
        std::make_unique<Networking::ZadEzi::ZadEziOnlineBattleFacade>(guestPlayer->Context, guestCompliance),
        nullptr, nullptr, bench.Clock());
    bench.AddKernel("host", host->Composition()->Kernel());
    bench.AddKernel("guest", guest->Composition()->Kernel());
    bench.StartAll();
    ZadEziHandleLobbyRuntimeBinding hostBinding(host.get());
    ZadEziHandleLobbyRuntimeBinding guestBinding(guest.get());

    // Kit answers come from other threads in real time: each frame pumps the compliance codes and waits a little.
    const auto stepUntil = [&](const std::function<bool()>& condition) {
        return bench.StepUntil(
            [&] {
                platform->Compliance()->Pump();
                guestCompliance->Pump();
                world.Dispatcher.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return condition();
            },
            1200);
    };
    const auto connect = [&](ZadEziHandleLobbyRuntimeBinding& binding, ZadEziRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        return binding.TryLogin(error) && stepUntil([&] { return !handle.Session().HasActiveOperation(); }) &&
               binding.TryConnect(error) && stepUntil([&] {
                   return !binding.LocalPlayerId().empty() && !handle.Session().HasActiveOperation();
               });
    };

    ASSERT_TRUE(connect(hostBinding, *host));
    EXPECT_EQ(hostBinding.LocalPlayerId(), hostId);
    host->SetPublicRoom(true);
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(hostBinding.TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(stepUntil([&] { return host->Rooms().IsInRoom(); }));
    hostBinding.ActivateGameSessionFromCurrentRoom();
    ASSERT_TRUE(stepUntil([&] { return hostBinding.RouterState() == NetworkSessionState::Ready; }));

    ASSERT_TRUE(connect(guestBinding, *guest));
    ASSERT_TRUE(guestBinding.TryList("store", 0, error));
    ASSERT_TRUE(stepUntil([&] { return guestBinding.DirectoryPage().has_value(); }));
    ASSERT_EQ(guestBinding.DirectoryPage()->Rooms.size(), 1U);
    const auto listing = guestBinding.DirectoryPage()->Rooms.front();
    EXPECT_TRUE(guestBinding.IsDiscoverable(&listing));
    ASSERT_TRUE(guestBinding.TryJoinGameRoom(listing.Id, error));
    ASSERT_TRUE(stepUntil([&] { return guest->Rooms().IsInRoom(); }));
    guestBinding.ActivateGameSessionFromCurrentRoom();
    ASSERT_TRUE(stepUntil([&] { return guestBinding.RouterState() == NetworkSessionState::Ready; }));

    // The guest shows the host from the properties the host put on the room.
    const auto& hostAccount = hostBinding.Account();
    ASSERT_TRUE(hostAccount.has_value());
    std::string properties;
    for (const auto& player : guestBinding.CurrentRoom()->Players()) {
        if (player.PlayerId == hostId) {
            properties = player.CustomProperties;
        }
    }
    EXPECT_EQ(ZadEziPlayerProperties::ReadDisplayName(properties),
              Features::Player::Shared::PlayerDisplayName::Normalize(hostAccount->DisplayName()));
    EXPECT_EQ(ZadEziPlayerProperties::ReadSocialOpenId(properties), hostAccount->OpenId());
    EXPECT_FALSE(hostAccount->OpenId().empty());
    EXPECT_FALSE(ZadEziPlayerProperties::ReadDisplayName(properties).empty());
    bench.ShutdownAll();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Runtime
