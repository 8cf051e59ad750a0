// A host and a guest lobby module over the ZadEzi room facade and the stand-in kit (the daemon a child process,
// loopback only): the host creates, the guest joins by the room id, the guest gets ready and the host starts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/online_battle_facade.hpp"
#include "online/zadezi/platform_service.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::Kit::Testing::StandinWorld;
using Pellowick::Runtime::Testing::BenchRoom;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziRuntimeFactory;

TEST(ZadEziLobbyStandin, AHostAndAGuestModuleReachAStartedRoomOverTheStandin) {
    StandinWorld world("app-lobby-standin");
    const auto& roomOptions = Pellowick::Runtime::Online::Testing::RoomPlatformOptions();
    auto hostPlayer = world.Player("alice", "t-a");
    Networking::ZadEzi::ZadEziOnlinePlatformService platform(
        hostPlayer->Context, [&] { return std::optional(Networking::Platform::OnlineRuntimeOptions(roomOptions)); },
        Networking::Platform::OnlineRuntimeProfile(Networking::Transport::TransportLimits(), 20, 10, 0.1), {}, {},
        [] { return StandinWorld::Now(); });
    platform.Start();
    auto guestPlayer = world.Player("bob", "t-b");
    auto guestCompliance = std::make_shared<Networking::ZadEzi::ZadEziComplianceService>(
        guestPlayer->Context, [] { return StandinWorld::Now(); });
    const std::unique_ptr<void, std::function<void(void*)>> disposeCompliance(
        guestCompliance.get(), [guestCompliance](void*) { guestCompliance->Dispose(); });
    const std::string hostId = Pellowick::Online::Standin::StandinService::OpenIdOf("alice");

    auto hostLobby = std::make_shared<ZadEziLobbyRuntimeModule>();
    auto guestLobby = std::make_shared<ZadEziLobbyRuntimeModule>();
    auto hostLaunch = std::make_shared<Pellowick::Runtime::RuntimeLaunchOptions>(
        Pellowick::Runtime::RuntimeLaunchOptions::CreateHost(hostId, BenchRoom::HostInstanceId, BenchRoom::BuildVersion,
                                                             BenchRoom::CatalogVersion, BenchRoom::CatalogHash));
    auto host = ZadEziRuntimeFactory::CreateHostLobby(roomOptions, hostLaunch, {}, {}, {}, {hostLobby}, nullptr,
                                                      &platform, nullptr, nullptr);
    auto guest = ZadEziRuntimeFactory::CreateGuestLobby(
        roomOptions, BenchRoom::GuestOptions("guest"), {}, {}, {guestLobby},
        std::make_unique<Networking::ZadEzi::ZadEziOnlineBattleFacade>(guestPlayer->Context, guestCompliance),
        nullptr, nullptr, nullptr);
    hostLobby->Bind(host.get());
    guestLobby->Bind(guest.get());
    // Declared after the handles: the bench stops the runtimes and their modules while the handles live.
    Pellowick::Runtime::Testing::RuntimeTestBench bench{Pellowick::Runtime::Testing::BenchNetwork::Loopback};
    bench.AddKernel("host", host->Composition()->Kernel());
    bench.AddKernel("guest", guest->Composition()->Kernel());
    bench.StartAll();

    // Kit answers come from other threads in real time: each frame pumps the compliance codes and waits a little.
    const auto stepUntil = [&](const std::function<bool()>& condition) {
        return bench.StepUntil(
            [&] {
                platform.Compliance()->Pump();
                guestCompliance->Pump();
                world.Dispatcher.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return condition();
            },
            3000);
    };
    const auto errorOf = [](const ZadEziLobbyRuntimeModule& lobby) {
        const auto& error = lobby.Snapshot()->Error();
        return error ? error->DisplayMessage() : std::string("no error");
    };

    std::string reason;
    ASSERT_TRUE(hostLobby->BeginHost("store", "Store", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return hostLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }))
        << errorOf(*hostLobby);
    ASSERT_TRUE(guestLobby->BeginGuest(hostLobby->JoinedRoomId(), reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return guestLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }))
        << errorOf(*guestLobby);

    ASSERT_TRUE(stepUntil([&] { return guestLobby->TryToggleReady(reason); })) << reason;
    ASSERT_TRUE(stepUntil([&] { return hostLobby->Snapshot()->CanStartGameplay(); })) << errorOf(*hostLobby);
    ASSERT_TRUE(stepUntil([&] { return hostLobby->TryStartGameplay(BenchRoom::Scene, reason); })) << reason;
    EXPECT_TRUE(stepUntil([&] {
        return hostLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay &&
               guestLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay;
    })) << errorOf(*guestLobby);
    bench.ShutdownAll();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
