#pragma once

// Online runtimes over the in-memory room service for tests: every host and
// guest is built by OnlineRuntimeFactory over its own InMemoryRoomFacade on one
// shared room directory, and its kernel is stepped by one RuntimeTestBench
// (the bench clock is every runtime's clock). Launch options are the bench
// room's: build 1.0.0 over catalog "1" / "catalog-a".

#include <map>
#include <memory>
#include <string>

#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "online/runtime/online_runtime_factory.hpp"

namespace Quorvane::Pellowick::Runtime::Online::Testing {

inline const Networking::ZadEzi::ZadEziRuntimeOptions& RoomPlatformOptions() {
    static const Networking::ZadEzi::ZadEziRuntimeOptions options(
        "client", "token", Networking::ZadEzi::ZadEziRuntimeRegion::China, false, 0, false, false, false);
    return options;
}

// A platform whose room facades are in-memory facades of one player on their own directory, enough to
// prepare an account for the offline facade.
class InMemoryPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    explicit InMemoryPlatform(std::string playerId = "player-1") : _playerId(std::move(playerId)) {}

    Networking::ZadEzi::OnlinePlatform Platform() const override { return Networking::ZadEzi::OnlinePlatform::ZadEzi; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override { return {}; }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override {}
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriendList) override {
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 0,
                                                          requireFriends, loadFriendList, false);
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override {
        return std::make_unique<Networking::ZadEzi::Testing::InMemoryRoomFacade>(_directory, _playerId);
    }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return "unsupported"; }
    void Dispose() override {}

private:
    std::string _playerId;
    std::shared_ptr<Networking::ZadEzi::Testing::InMemoryRoomDirectory> _directory =
        std::make_shared<Networking::ZadEzi::Testing::InMemoryRoomDirectory>();
    Networking::Platform::OnlineRuntimeProfile _profile{Networking::Transport::TransportLimits(), 10.0, 0.0, 0.2};
};

class OnlineRoomBench {
public:
    using Handle = std::unique_ptr<OnlineRuntimeHandle>;

    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Loopback};
    std::shared_ptr<Networking::ZadEzi::Testing::InMemoryRoomDirectory> Directory =
        std::make_shared<Networking::ZadEzi::Testing::InMemoryRoomDirectory>();
    // Each player's facade, owned by its runtime's room transport.
    std::map<std::string, Networking::ZadEzi::Testing::InMemoryRoomFacade*> Facades;

    Handle AddHost(const std::string& playerId, const RuntimeCompositionFactory::ConfigureAuthority& authority = {},
                   const RuntimeCompositionFactory::ConfigureReplica& replica = {}) {
        auto handle =
            OnlineRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), Runtime::Testing::BenchRoom::HostOptions(),
                                                  Facade(playerId), authority, replica, {}, {}, nullptr, Bench.Clock());
        Bench.AddKernel(playerId, handle->Composition()->Kernel());
        return handle;
    }

    Handle AddGuest(const std::string& playerId, const RuntimeCompositionFactory::ConfigureReplica& replica = {}) {
        auto handle = OnlineRuntimeFactory::CreateGuestLobby(RoomPlatformOptions(),
                                                             Runtime::Testing::BenchRoom::GuestOptions(playerId),
                                                             Facade(playerId), replica, {}, {}, nullptr, Bench.Clock());
        Bench.AddKernel(playerId, handle->Composition()->Kernel());
        return handle;
    }

    // Connects to the room service; true once the platform supplied the player id.
    bool Connect(OnlineRuntimeHandle& handle) {
        Networking::ZadEzi::ZadEziControlEnqueueError error;
        if (!handle.Session().TryConnect(error)) {
            return false;
        }
        return Bench.StepUntil(
            [&] { return !handle.Session().LocalPlayerId().empty() && !handle.Session().HasActiveOperation(); }, 60);
    }

    // Steps until the handle's transport is in a room (or left one), at most a second of frames.
    bool StepUntilInRoom(OnlineRuntimeHandle& handle, bool inRoom = true) {
        return Bench.StepUntil([&] { return handle.Rooms().IsInRoom() == inRoom; }, 60);
    }

private:
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> Facade(const std::string& playerId) {
        auto facade = std::make_unique<Networking::ZadEzi::Testing::InMemoryRoomFacade>(Directory, playerId);
        Facades[playerId] = facade.get();
        return facade;
    }
};

}  // namespace Quorvane::Pellowick::Runtime::Online::Testing
