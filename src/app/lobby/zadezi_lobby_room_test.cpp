/*
 * Plays one host and one guest from room creation to gameplay, using lobby modules inside
 * factory-built runtimes that meet in a shared in-memory room directory. Devices are added first,
 * then the bench starts them, and only then may requests be made. A request's return value just
 * says that it was accepted; its effect appears in the snapshots after more frames, so the test
 * steps the bench until a condition holds or the frames run out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::App::Lobby {
namespace {

using Networking::ZadEzi::Testing::InMemoryRoomFacade;
using Pellowick::Runtime::Online::Testing::RoomPlatformOptions;
using Pellowick::Runtime::Testing::BenchRoom;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziRuntimeFactory;

// Host and guest runtimes built by the application factory with a lobby module each, over in-memory facades on one
// room directory, stepped by one bench. The bench is declared last: it stops the runtimes (and their lobby modules)
// while the handles the modules are bound to still live.
struct LobbyRoom {
    struct Device {
        std::shared_ptr<ZadEziLobbyRuntimeModule> Lobby = std::make_shared<ZadEziLobbyRuntimeModule>();
        ZadEziRuntimeFactory::HandlePointer Handle;
        ZadEziLobbyFlowState Flow() const { return Lobby->Snapshot()->FlowState(); }
    };

    // Held by pointer so that the references returned by AddHost and AddGuest stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Device>> Devices;
    Pellowick::Runtime::Online::Testing::OnlineRoomBench Room;

    Device& AddHost() {
        auto& device = *Devices.emplace_back(std::make_unique<Device>());
        // The runtimes share the bench's clock and room directory, so time advances together and
        // the guest can find the host's room.
        device.Handle = ZadEziRuntimeFactory::CreateHostLobby(
            RoomPlatformOptions(), BenchRoom::HostOptions(), {}, {}, {}, {device.Lobby},
            std::make_unique<InMemoryRoomFacade>(Room.Directory, BenchRoom::HostId), nullptr, nullptr,
            Room.Bench.Clock());
        Install(device, BenchRoom::HostId);
        return device;
    }
    Device& AddGuest(const std::string& playerId) {
        auto& device = *Devices.emplace_back(std::make_unique<Device>());
        device.Handle = ZadEziRuntimeFactory::CreateGuestLobby(
            RoomPlatformOptions(), BenchRoom::GuestOptions(playerId), {}, {}, {device.Lobby},
            std::make_unique<InMemoryRoomFacade>(Room.Directory, playerId), nullptr, nullptr, Room.Bench.Clock());
        Install(device, playerId);
        return device;
    }
    bool StepUntil(const std::function<bool()>& condition, int frames = 600) {
        return Room.Bench.StepUntil(condition, frames);
    }

private:
    void Install(Device& device, const std::string& playerId) {
        // Binding has to come before the bench starts the kernel, because the module refuses a
        // binding once it has left Created.
        device.Lobby->Bind(device.Handle.get());
        Room.Bench.AddKernel(playerId, device.Handle->Composition()->Kernel());
    }
};

// Gives the failed assertions the lobby's own error text, which tells more than a timed-out wait.
std::string ErrorOf(const LobbyRoom::Device& device) {
    const auto& error = device.Lobby->Snapshot()->Error();
    return error ? error->DisplayMessage() : "no error";
}

TEST(ZadEziLobbyRoom, AHostAndAGuestModuleReachAStartedRoom) {
    LobbyRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest");
    room.Room.Bench.StartAll();

    std::string reason;
    ASSERT_TRUE(host.Lobby->BeginHost("store", "Store", reason)) << reason;
    ASSERT_TRUE(room.StepUntil([&] { return host.Flow() == ZadEziLobbyFlowState::InRoom; })) << ErrorOf(host);
    // Read after the wait for InRoom, since the guest needs the id of a room that was really
    // entered.
    const auto roomId = host.Lobby->JoinedRoomId();
    ASSERT_FALSE(roomId.empty());

    ASSERT_TRUE(guest.Lobby->BeginGuest(roomId, reason)) << reason;
    ASSERT_TRUE(room.StepUntil([&] { return guest.Flow() == ZadEziLobbyFlowState::InRoom; }, 900))
        << ErrorOf(guest);
    EXPECT_TRUE(room.StepUntil([&] { return host.Lobby->Snapshot()->Players().size() == 2U; }));
    // Two players are not enough: the guest has not reported ready yet.
    EXPECT_FALSE(host.Lobby->Snapshot()->CanStartGameplay());

    ASSERT_TRUE(guest.Lobby->TryToggleReady(reason)) << reason;
    // The guest's ready state has to travel through the room to the host's snapshot before a start
    // is possible.
    ASSERT_TRUE(room.StepUntil([&] { return host.Lobby->Snapshot()->CanStartGameplay(); }));
    EXPECT_TRUE(guest.Lobby->Snapshot()->LocalPlayerReady());
    EXPECT_FALSE(guest.Lobby->Snapshot()->ReadyChangePending());

    // The router may still be settling its own client; the start is asked again until it is taken.
    ASSERT_TRUE(room.StepUntil([&] { return host.Lobby->TryStartGameplay(BenchRoom::Scene, reason); })) << reason;
    // The guest makes no start request; it has to follow the host into Gameplay and learn the
    // scene from the session.
    ASSERT_TRUE(room.StepUntil([&] {
        return host.Flow() == ZadEziLobbyFlowState::Gameplay && guest.Flow() == ZadEziLobbyFlowState::Gameplay;
    }));
    EXPECT_EQ(guest.Lobby->Snapshot()->GameplaySceneId(), BenchRoom::Scene);
    EXPECT_FALSE(host.Lobby->Snapshot()->Error().has_value());
    EXPECT_FALSE(guest.Lobby->Snapshot()->Error().has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Lobby
