#pragma once

// A store room of devices on one in-process bench over the real session router: a host with its save directory
// (restoring it when asked) and a guest that joins; the host can give the guest the selling right.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/loopback/development_wire_network.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "core/runtime/testing/wire_tap_transport_for_tests.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom::Testing {

using BenchRoom = Runtime::Testing::BenchRoom;

inline constexpr double FrameSeconds = 1.0 / 60.0;
inline constexpr const char* Guest = "guest-1";

inline const StoreRoomContent& Packaged() {
    static const StoreRoomContent content = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 60);
    return content;
}

// A window's local player as the customer figures see it: a tick raised by hand, no camera.
class TickingPlayer final : public Features::Customers::Client::ICustomerScenePlayer {
public:
    Foundation::Event<float>& PresentationTicked() override { return Ticked; }
    Foundation::Event<>& LocalPlayerInitialized() override { return _initialized; }
    Engine::Camera* LocalPlayerCamera() const override { return nullptr; }
    bool IntersectsDisplayView(const Engine::Bounds&) const override { return true; }
    bool WithinDisplayDistance(const Engine::Bounds&, float, float, bool) const override { return true; }

    Foundation::Event<float> Ticked;

private:
    Foundation::Event<> _initialized;
};

// The device asks the market price for every product on the packaged shelves.
inline void PriceThePackagedProducts(StoreRoomDevice& device) {
    for (const auto& shelf : Packaged().World.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
            if (!lane.ProductId.empty() && device.Store()->Products()->TryGet(lane.ProductId, product)) {
                device.Economy()->Client()->TrySetProductPrice(Crypto::NewRandomHexId128(), lane.ProductId,
                                                               product->MarketPriceCents());
            }
        }
    }
}

// The save keys of the tests' hosts: random, one pair for the test process (never the installation's).
inline std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> TestSaveProtection() {
    static const auto protection = Persistence::Testing::RandomProtection();
    return protection;
}

// A room of store devices on one bench; the devices are declared before the bench, which stops them first. The
// boss's calls are off unless `bossCalls` (the host binds no phone, so none holds the opening back).
struct Room {
    explicit Room(const std::filesystem::path& directory, bool restore = false,
                  std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
                      TestSaveProtection(),
                  bool tapHost = false, std::int32_t guestCount = 1, StoreRoomSettings::NewStoreStart newStore = {},
                  bool bossCalls = false) {
        StoreRoomSettings settings;
        settings.BossCalls = bossCalls;
        settings.GuestCount = guestCount;
        settings.NewStore = newStore;
        settings.SaveDirectory = directory;
        settings.RestoreCheckpoint = restore;
        settings.SaveProtection = std::move(protection);
        Start(std::move(settings), tapHost);
    }
    // A room whose host has `host` as given (its save, slot and owner, its boss calls).
    explicit Room(StoreRoomSettings host) { Start(std::move(host), false); }
    // The same over other content for every device (another day length, say), which outlives the room; with
    // `tapHost` the host's room transport keeps every packet it sent (HostTap).
    Room(const StoreRoomContent& content, StoreRoomSettings host, bool tapHost = false) : _content(&content) {
        Start(std::move(host), tapHost);
    }

    StoreRoomDevice& Join() {
        GuestDevice = JoinDevice(Guest);
        return *GuestDevice;
    }
    // A further guest under its own player id, kept in MoreGuests (the room must be made for that many guests).
    StoreRoomDevice& JoinAs(const std::string& playerId) {
        MoreGuests.push_back(JoinDevice(playerId));
        return *MoreGuests.back();
    }

    // The host gives the guest the selling right (command 650), which carries the management right.
    void GrantSelling() {
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Features::RoomPlayers::Shared::RoomPlayerRequest{Guest, true, false});
        ASSERT_TRUE(Host->Composition()->Client()->TrySubmitIntent(
            Client::Entry::ClientIntent{Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload}));
        ASSERT_TRUE(StepUntil([&] { return Host->Store()->Social().CanManage(Guest); }));
    }

    // The host writes a checkpoint now: true once a write past the revision it had completed (a fresh store's first).
    bool SaveCheckpoint() {
        const auto before = Host->SavedCheckpointRevision();
        Host->Checkpoint()->RequestCheckpoint();
        for (int frame = 0; frame < 600 && Host->SavedCheckpointRevision() <= before; ++frame) Bench.Step();
        for (int waited = 0; waited < 2000 && Host->SavedCheckpointRevision() <= before; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Host->SavedCheckpointRevision() > before;
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    // The room with the host's and the guest's engines, a frame each step, until `done` (false after `seconds`).
    bool StepEnginesUntil(Engine::EngineInstance& host, Engine::EngineInstance& guest, const std::function<bool()>& done,
                          double seconds = 20.0) {
        return StepUntil(
            [&] {
                host.Step(FrameSeconds);
                guest.Step(FrameSeconds);
                return done();
            },
            seconds);
    }

    // One frame of the room as a window runs one: each engine's frame (its input taken in), then one tick of the
    // room's runtimes, in which each device's players' module ticks its player root (its presentation phase).
    template <typename... Engines>
    void StepFrame(Engines&... engines) {
        (engines.Step(FrameSeconds), ...);
        Bench.Step();
    }

    // Walks a local player's avatar there by small steps on the floor at 3 m/s (the host admits no faster pose),
    // its poses going out as it goes: a frame of both engines each step, then half a second for the last ones.
    template <typename Avatar>
    void WalkOnTheFloor(Avatar& avatar, Engine::EngineInstance& host, Engine::EngineInstance& guest, Engine::Vec3 to) {
        const Engine::Vec3 from = avatar.GetTransform().Position();
        const Engine::Vec3 way = Engine::Vec3(to.x, from.y, to.z) - from;
        const int steps = std::max(30, static_cast<int>(glm::length(way) / 3.0f / FrameSeconds));
        for (int step = 1; step <= steps; ++step) {
            avatar.RestoreLocomotion(from + way * (static_cast<float>(step) / static_cast<float>(steps)));
            StepFrame(host, guest);
        }
        StepEnginesUntil(host, guest, [] { return false; }, 0.5);
    }

    std::unique_ptr<StoreRoomDevice> Host;
    std::unique_ptr<StoreRoomDevice> GuestDevice;
    std::vector<std::unique_ptr<StoreRoomDevice>> MoreGuests;
    // Each guest's latest endpoint on the bench's network, by player id (a test cuts and mends its connection).
    std::map<std::string, std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint>> Endpoints;
    // The host's room transport with every packet it sent, when the room was made with tapHost.
    std::shared_ptr<Runtime::Testing::WireTapTransport> HostTap;
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};

private:
    void Start(StoreRoomSettings settings, bool tapHost) {
        Host = std::make_unique<StoreRoomDevice>(*_content, std::move(settings));
        std::shared_ptr<Networking::Transport::IWireTransport> transport;
        if (tapHost) {
            HostTap = std::make_shared<Runtime::Testing::WireTapTransport>(Bench.DevelopmentNetwork()->CreateEndpoint(
                BenchRoom::HostId, std::string("network.development.") + BenchRoom::HostId,
                Networking::Loopback::DevelopmentNetworkConditions::Direct()));
            transport = HostTap;
        } else {
            transport = BenchRoom::Endpoint(Bench, BenchRoom::HostId);
        }
        auto composition = Host->Compose(transport, Bench.Clock());
        Bench.AddKernel(BenchRoom::HostId, composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *composition, [this] { return Host->Construction().Client()->IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    const StoreRoomContent* _content = &Packaged();

    std::unique_ptr<StoreRoomDevice> JoinDevice(const std::string& playerId) {
        StoreRoomSettings settings;
        settings.Host = false;
        settings.PlayerId = playerId;
        auto device = std::make_unique<StoreRoomDevice>(*_content, settings);
        auto endpoint = Bench.DevelopmentNetwork()->CreateEndpoint(
            playerId, "network.development." + playerId, Networking::Loopback::DevelopmentNetworkConditions::Direct());
        Endpoints[playerId] = endpoint;
        auto composition = device->Compose(endpoint, Bench.Clock());
        Bench.AddKernel(playerId, composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*composition);
        EXPECT_TRUE(StepUntil([&] {
            return device->Construction().Client()->IsReady() && composition->Router()->ClientGameplayStarted() &&
                   device->Construction().Replica()->HasSnapshot();
        }));
        return device;
    }
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom::Testing
