#pragma once

// A host and a guest, each composing the inventory through its own
// InventoryRuntimeSession over the small test world, on one development
// network of the in-process bench. The host also takes player poses (state
// 1000), which its session's position source reads.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/crypto/random.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/session/inventory_session_world_for_tests.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory::Testing {

inline constexpr const char* HostId = Runtime::Testing::BenchRoom::HostId;
inline constexpr const char* GuestId = "guest1";

struct SessionDevice {
    std::unique_ptr<InventoryRuntimeSession> Session;
    std::optional<Runtime::RuntimeComposition> Composition;
    std::uint64_t PoseSequence = 0;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
    // The pose the router sends with its next ephemeral batch.
    bool SendPose(float x, float y, float z) {
        return SendPose(
            2, "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"z\":" + std::to_string(z) + "}");
    }
    // Schema 1 samples; with RawPoses the host stores them as they came.
    bool SendPose(std::uint16_t schema, std::string payload) {
        return Router().TrySetLatestClientEphemeral(
            Networking::Protocol::EphemeralMessage{"", ++PoseSequence, 1000, schema, std::move(payload)});
    }
};

class SessionRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    // The host stores poses of schema 1 unchecked in place of the pose handler's schema 2.
    bool RawPoses = false;
    // The host's session is bound to its composition before its authority is configured.
    bool ConfigureAuthorityAfterBind = false;

    // Builds both devices, runs the handshake and starts gameplay; both client runtimes end Ready.
    void StartRoom(const Features::Inventory::Shared::InventorySnapshotDto& world = SmallWorld()) {
        host.Session = std::make_unique<InventoryRuntimeSession>(world);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            Runtime::Testing::BenchRoom::HostOptions(), Endpoint(HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                if (RawPoses) {
                    server.Ephemeral().Register(std::make_shared<Runtime::Testing::PassThroughEphemeralHandler>(1000));
                } else {
                    Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
                }
                if (!ConfigureAuthorityAfterBind) {
                    host.Session->ConfigureAuthority(server);
                }
            },
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                host.Session->ConfigureReplica(registry);
            },
            bench.Clock()));
        host.Session->Bind(&*host.Composition);
        if (ConfigureAuthorityAfterBind) {
            host.Session->ConfigureAuthority(*host.Composition->Server());
        }
        bench.AddKernel(HostId, host.Composition->Kernel());

        guest.Session = std::make_unique<InventoryRuntimeSession>(world);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            Runtime::Testing::BenchRoom::GuestOptions(GuestId), Endpoint(GuestId),
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                guest.Session->ConfigureReplica(registry);
            },
            bench.Clock()));
        guest.Session->Bind(&*guest.Composition);
        bench.AddKernel(GuestId, guest.Composition->Kernel());

        bench.StartAll();
        Runtime::Testing::BenchRoom::StartHostGameplay(
            *host.Composition, [this] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        Runtime::Testing::BenchRoom::BeginHandshake(*guest.Composition);
        ASSERT_TRUE(StepUntil([&] {
            return guest.IsReady() && guest.Router().ClientGameplayStarted() && host.Session->Client()->IsReady() &&
                   guest.Session->Client()->IsReady();
        }));
        guest.Session->RefreshLocalPlayerId(guest.Router().LocalPlayerId());
    }

    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        return Runtime::Testing::BenchRoom::Endpoint(bench, name);
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    // The guest stands at (x, y, z) as far as the host knows.
    void PlaceGuest(float x, float y, float z) {
        ASSERT_TRUE(guest.SendPose(x, y, z));
        float px = 0.0f;
        float py = 0.0f;
        float pz = 0.0f;
        ASSERT_TRUE(StepUntil([&] {
            return host.Session->Positions()->TryGetPlayerPosition(GuestId, px, py, pz) && std::abs(px - x) < 1e-3f &&
                   std::abs(pz - z) < 1e-3f;
        }));
    }

    // Steps until `done` holds after the commit of a command the guest's client accepted.
    void GuestCommand(const std::function<bool(Features::Inventory::Client::InventoryClientRuntime&)>& send,
                      const std::function<bool()>& done) {
        ASSERT_TRUE(send(*guest.Session->Client()));
        ASSERT_TRUE(StepUntil(done));
    }

    static std::string NewRequestId() { return Crypto::NewRandomHexId128(); }

    // Declared before the bench, which stops and disposes the runtimes first.
    SessionDevice host;
    SessionDevice guest;
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

class InventorySessionRoom : public ::testing::Test, public SessionRoom {};

}  // namespace Quorvane::Pellowick::Session::Inventory::Testing
