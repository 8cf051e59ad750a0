// A host and a guest lobby module over the ZadEzi room facade and the stand-in kit (the daemon a child process,
// loopback only): the host creates, the guest joins by the room id, the guest gets ready and the host starts. And
// the room's player list of every module follows a guest who leaves and one the host removes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "app/runtime/zadezi_standin_host_for_tests.hpp"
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

// The stages build on each other, so they are asserted with ASSERT and the test stops at the first
// one missed instead of waiting out the later ones.
TEST(ZadEziLobbyStandin, AHostAndAGuestModuleReachAStartedRoomOverTheStandin) {
    StandinWorld world("app-lobby-standin");
    const auto& roomOptions = Pellowick::Runtime::Online::Testing::RoomPlatformOptions();
    auto hostPlayer = world.Player("alice", "t-a");
    // The host's runtime receives this object as a raw pointer. Declared before `host`, it is
    // destroyed after it.
    const auto platform = Runtime::Testing::StartedStandinPlatform(hostPlayer->Context, roomOptions);
    auto guestPlayer = world.Player("bob", "t-b");
    auto guestCompliance = std::make_shared<Networking::ZadEzi::ZadEziComplianceService>(
        guestPlayer->Context, [] { return StandinWorld::Now(); });
    // A scope guard: the deleter runs Dispose on every way out, including the early return of a
    // failed ASSERT. It frees nothing itself, and its captured shared_ptr keeps the service alive
    // until then. Being declared before the handles, it runs after they are gone.
    const std::unique_ptr<void, std::function<void(void*)>> disposeCompliance(
        guestCompliance.get(), [guestCompliance](void*) { guestCompliance->Dispose(); });
    const std::string hostId = Pellowick::Online::Standin::StandinService::OpenIdOf("alice");

    auto hostLobby = std::make_shared<ZadEziLobbyRuntimeModule>();
    auto guestLobby = std::make_shared<ZadEziLobbyRuntimeModule>();
    auto hostLaunch = Runtime::Testing::StandinHostLaunch(hostId);
    // The module goes in when the runtime is created, but it can be bound only afterwards, because
    // the handle it binds to is what the factory returns.
    auto host = ZadEziRuntimeFactory::CreateHostLobby(roomOptions, hostLaunch, {}, {}, {}, {hostLobby}, nullptr,
                                                      platform.get(), nullptr, nullptr);
    auto guest = ZadEziRuntimeFactory::CreateGuestLobby(
        roomOptions, BenchRoom::GuestOptions("guest"), {}, {}, {guestLobby},
        std::make_unique<Networking::ZadEzi::ZadEziOnlineBattleFacade>(guestPlayer->Context, guestCompliance),
        nullptr, nullptr, nullptr);
    // Both modules are bound before StartAll. They receive raw pointers, so the handles have to
    // outlive the modules' running time.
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
                // Everything pending is pumped before the condition is read, so the condition sees
                // the answers that arrived by this frame.
                platform->Compliance()->Pump();
                guestCompliance->Pump();
                world.Dispatcher.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return condition();
            },
            3000);
    };
    // Text for assertion messages: it tells a wait that ended in a lobby error from one that
    // simply ran out.
    const auto errorOf = [](const ZadEziLobbyRuntimeModule& lobby) {
        const auto& error = lobby.Snapshot()->Error();
        return error ? error->DisplayMessage() : std::string("no error");
    };

    // Shared by the calls below. GoogleTest evaluates the streamed message after the condition has
    // failed, so it prints the reason that very call filled in.
    std::string reason;
    ASSERT_TRUE(hostLobby->BeginHost("store", "Store", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return hostLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }))
        << errorOf(*hostLobby);
    // The room id comes from the host's module, hence the wait for the host to be in the room
    // first.
    ASSERT_TRUE(guestLobby->BeginGuest(hostLobby->JoinedRoomId(), reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return guestLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }))
        << errorOf(*guestLobby);

    // The condition is itself the action: a refused toggle is tried again on the next frame, and
    // the first accepted one ends the wait. The start below is polled in the same way.
    ASSERT_TRUE(stepUntil([&] { return guestLobby->TryToggleReady(reason); })) << reason;
    // The guest's readiness has to travel to the host, so the host's own snapshot is what is
    // waited on, not the guest's.
    ASSERT_TRUE(stepUntil([&] { return hostLobby->Snapshot()->CanStartGameplay(); })) << errorOf(*hostLobby);
    ASSERT_TRUE(stepUntil([&] { return hostLobby->TryStartGameplay(BenchRoom::Scene, reason); })) << reason;
    // EXPECT, so that the orderly shutdown below still runs when one side does not reach gameplay.
    EXPECT_TRUE(stepUntil([&] {
        return hostLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay &&
               guestLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay;
    })) << errorOf(*guestLobby);
    bench.ShutdownAll();
}


// The players' ids of a module's snapshot, in roster order.
std::vector<std::string> Listed(const ZadEziLobbyRuntimeModule& lobby) {
    std::vector<std::string> ids;
    // The order is kept because the tests compare whole lists: the same ids in another order do
    // not match.
    for (const auto& player : lobby.Snapshot()->Players()) ids.push_back(player.PlayerId());
    return ids;
}

// Departures are watched from the members who stay: a voluntary leave on both the host and bob, a
// removal on the host, with bob's own module checked for the kick.
TEST(ZadEziLobbyStandin, EveryModulesPlayerListDropsAGuestWhoLeftOrWasRemoved) {
    StandinWorld world("app-lobby-standin");
    const auto& roomOptions = Pellowick::Runtime::Online::Testing::RoomPlatformOptions();
    auto hostPlayer = world.Player("alice", "t-a");
    const auto platform = Runtime::Testing::StartedStandinPlatform(hostPlayer->Context, roomOptions);
    const std::string hostId = Pellowick::Online::Standin::StandinService::OpenIdOf("alice");
    auto hostLobby = std::make_shared<ZadEziLobbyRuntimeModule>();
    auto hostLaunch = Runtime::Testing::StandinHostLaunch(hostId);
    auto host = ZadEziRuntimeFactory::CreateHostLobby(roomOptions, hostLaunch, {}, {}, {}, {hostLobby}, nullptr,
                                                      platform.get(), nullptr, nullptr);
    hostLobby->Bind(host.get());
    // Two guests, bob and carol, each with its kit, compliance session and lobby module.
    struct Guest {
        // Members are destroyed in reverse order, so the handle goes before the compliance service
        // and the player whose context it was built on.
        std::unique_ptr<Networking::Kit::Testing::StandinPlayer> Player;
        std::shared_ptr<Networking::ZadEzi::ZadEziComplianceService> Compliance;
        std::shared_ptr<ZadEziLobbyRuntimeModule> Lobby = std::make_shared<ZadEziLobbyRuntimeModule>();
        std::unique_ptr<Runtime::ZadEziRuntimeHandle> Handle;
        std::string Id;
    };
    // Sized once and not resized afterwards, since the kernels, the bound modules and the lambdas
    // below refer to its elements. Until the loop fills them, the elements hold a lobby module and
    // otherwise null pointers.
    std::vector<Guest> guests(2);
    // Parallel to `guests`: the row at index i holds the name and the second argument for
    // world.Player of the guest at index i.
    const char* accounts[][2] = {{"bob", "t-b"}, {"carol", "t-c"}};
    for (std::size_t i = 0; i < guests.size(); ++i) {
        auto& guest = guests[i];
        guest.Player = world.Player(accounts[i][0], accounts[i][1]);
        guest.Compliance = std::make_shared<Networking::ZadEzi::ZadEziComplianceService>(
            guest.Player->Context, [] { return StandinWorld::Now(); });
        guest.Handle = ZadEziRuntimeFactory::CreateGuestLobby(
            roomOptions, BenchRoom::GuestOptions(accounts[i][0]), {}, {}, {guest.Lobby},
            std::make_unique<Networking::ZadEzi::ZadEziOnlineBattleFacade>(guest.Player->Context, guest.Compliance),
            nullptr, nullptr, nullptr);
        guest.Lobby->Bind(guest.Handle.get());
        guest.Id = Pellowick::Online::Standin::StandinService::OpenIdOf(accounts[i][0]);
    }
    // One guard for both services. `&guests` serves as a non-null pointer, without which
    // unique_ptr would not call the deleter. Declared after `guests` and before the bench, it runs
    // once the bench is gone and while the guests still exist.
    const std::unique_ptr<void, std::function<void(void*)>> disposeCompliance(&guests, [&guests](void*) {
        for (auto& guest : guests) guest.Compliance->Dispose();
    });
    Pellowick::Runtime::Testing::RuntimeTestBench bench{Pellowick::Runtime::Testing::BenchNetwork::Loopback};
    bench.AddKernel("host", host->Composition()->Kernel());
    // The kernels are registered under the guests' ids, which keeps the two apart in the bench.
    for (auto& guest : guests) bench.AddKernel(guest.Id, guest.Handle->Composition()->Kernel());
    bench.StartAll();
    const auto stepUntil = [&](const std::function<bool()>& condition) {
        return bench.StepUntil(
            [&] {
                platform->Compliance()->Pump();
                for (auto& guest : guests) guest.Compliance->Pump();
                world.Dispatcher.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return condition();
            },
            3000);
    };

    std::string reason;
    ASSERT_TRUE(hostLobby->BeginHost("store", "Store", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return hostLobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }));
    // The guests join one after the other, each waiting until it is in the room. That fixes the
    // roster order as host, bob, carol, which the list comparison below depends on.
    for (auto& guest : guests) {
        ASSERT_TRUE(guest.Lobby->BeginGuest(hostLobby->JoinedRoomId(), reason)) << reason;
        ASSERT_TRUE(stepUntil([&] { return guest.Lobby->Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }));
    }
    const std::vector<std::string> everyone{hostId, guests[0].Id, guests[1].Id};
    // A newcomer being in the room does not show that the others have heard of it, so the full
    // list is awaited on the host and on bob before anyone leaves. Otherwise a list that never
    // held carol could pass for one that dropped her.
    ASSERT_TRUE(stepUntil([&] { return Listed(*hostLobby) == everyone && Listed(*guests[0].Lobby) == everyone; }))
        << Listed(*hostLobby).size();

    // carol leaves the room; then the host removes bob.
    Networking::ZadEzi::ZadEziControlEnqueueError error{};
    // An accepted request shows only that the leave was queued; its effect is observed through the
    // lists.
    ASSERT_TRUE(guests[1].Handle->Rooms().TryLeave(error));
    const std::vector<std::string> stayed{hostId, guests[0].Id};
    // EXPECT here and below lets the removal be tried even if the leave was not seen, so one run
    // reports on both.
    EXPECT_TRUE(stepUntil([&] { return Listed(*hostLobby) == stayed && Listed(*guests[0].Lobby) == stayed; }))
        << "after a leave the host lists " << Listed(*hostLobby).size() << ", bob " << Listed(*guests[0].Lobby).size();
    ASSERT_TRUE(host->Rooms().TryKickPlayer(guests[0].Id, error));
    // Bob is no longer a member, so only the host's list is compared.
    EXPECT_TRUE(stepUntil([&] { return Listed(*hostLobby) == std::vector<std::string>{hostId}; }))
        << "after a removal the host lists " << Listed(*hostLobby).size();
    // The removed guest must be able to tell a removal from an ordinary disconnect;
    // CaptureLostRoom reads this same flag.
    EXPECT_TRUE(stepUntil([&] { return guests[0].Lobby->WasKicked(); }));
    bench.ShutdownAll();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
