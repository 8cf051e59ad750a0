#pragma once

// A whole room on the in-process bench: a host composition and any number of
// guest compositions, each with the counter feature, joined by one
// development network. Every room transport is wrapped in a WireTapTransport,
// so tests can read what each device sent.
//
//   RouterRoom room;
//   room.AddHost();
//   room.AddGuest("guest1");
//   room.Start();
//   room.Join("guest1");
//   room.StepUntil([&] { return room.AllReady(); }, 30.0);
//
// Guests join only when asked (Join), as the online runtime handle would.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "core/runtime/testing/scripted_wire_peer_for_tests.hpp"
#include "core/runtime/testing/wire_tap_transport_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

struct RoomMember {
    std::string Name;
    std::shared_ptr<RuntimeLaunchOptions> Options;
    std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> Endpoint;
    std::shared_ptr<WireTapTransport> Tap;
    std::optional<RuntimeComposition> Composition;
    AuthorityCounter Authority;  // host only
    ReplicaCounter Replica;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    Client::Entry::ClientEntry& Client() const { return *Composition->Client(); }
    Networking::Multiplayer::NetworkSessionState State() const { return Router().SessionState(); }
    bool IsReady() const { return State() == Networking::Multiplayer::NetworkSessionState::Ready; }
};

class RouterRoom final {
public:
    using OptionsTweak = std::function<void(RuntimeLaunchOptions&)>;

    static constexpr const char* HostId = "host";
    static constexpr const char* BuildVersion = "1.0.0";
    static constexpr const char* CatalogVersion = "1";
    static constexpr const char* CatalogHash = "catalog-a";

    // Each member's runtime clock, made over the bench clock; without one every runtime reads the bench clock.
    using ClockSource = std::function<std::shared_ptr<Foundation::Scheduling::IMonotonicClock>(
        const std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock>&)>;

    explicit RouterRoom(double frameSeconds = 1.0 / 60.0, ClockSource clocks = {})
        : _bench(BenchNetwork::Development, frameSeconds), _clocks(std::move(clocks)) {}

    // Registers a feature's replicas on each member's registry as it is made (set before adding members).
    std::function<void(const std::string& member, Client::Replication::ClientReplicaRegistry&)> ExtraReplicas;

    RuntimeTestBench& Bench() noexcept { return _bench; }
    Networking::Loopback::DevelopmentWireNetwork& Network() { return *_bench.DevelopmentNetwork(); }

    // The host "host" with its room transport; `padding` fills its snapshot section.
    RoomMember& AddHost(const Networking::Loopback::DevelopmentNetworkConditions& conditions =
                            Networking::Loopback::DevelopmentNetworkConditions::Direct(),
                        std::string padding = {}, const OptionsTweak& tweak = {}) {
        auto options = std::make_shared<RuntimeLaunchOptions>(
            RuntimeLaunchOptions::CreateHost(HostId, "host-instance", BuildVersion, CatalogVersion, CatalogHash));
        if (tweak) {
            tweak(*options);
        }
        auto& member = NewMember(HostId, options, conditions);
        member.Authority.Padding = std::move(padding);
        RoomMember* self = &member;
        member.Composition.emplace(RuntimeCompositionFactory::CreateHost(
            options, member.Tap,
            [self](Server::Entry::AuthorityServerEntry& server) { ConfigureCounterAuthority(server, self->Authority); },
            [this, self](Client::Replication::ClientReplicaRegistry& registry) {
                ConfigureCounterReplica(registry, self->Replica);
                if (ExtraReplicas) {
                    ExtraReplicas(self->Name, registry);
                }
            },
            RuntimeClock()));
        _bench.AddKernel(member.Name, member.Composition->Kernel());
        return member;
    }

    RoomMember& AddGuest(const std::string& name,
                         const Networking::Loopback::DevelopmentNetworkConditions& conditions =
                             Networking::Loopback::DevelopmentNetworkConditions::Direct(),
                         const OptionsTweak& tweak = {}) {
        auto options = std::make_shared<RuntimeLaunchOptions>();
        options->Topology = RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        options->BuildVersion = BuildVersion;
        options->AssetCatalogVersion = CatalogVersion;
        options->AssetCatalogHash = CatalogHash;
        if (tweak) {
            tweak(*options);
        }
        auto& member = NewMember(name, options, conditions);
        RoomMember* self = &member;
        member.Composition.emplace(RuntimeCompositionFactory::CreateGuest(
            options, member.Tap,
            [this, self](Client::Replication::ClientReplicaRegistry& registry) {
                ConfigureCounterReplica(registry, self->Replica);
                if (ExtraReplicas) {
                    ExtraReplicas(self->Name, registry);
                }
            },
            RuntimeClock()));
        _bench.AddKernel(member.Name, member.Composition->Kernel());
        return member;
    }

    // A hand-driven member on its own runtime (endpoint and peer module).
    ScriptedWirePeer& AddScriptedPeer(const std::string& name,
                                      const Networking::Loopback::DevelopmentNetworkConditions& conditions =
                                          Networking::Loopback::DevelopmentNetworkConditions::Direct()) {
        auto endpoint = Network().CreateEndpoint(name, "network.development." + name, conditions);
        auto peer = std::make_shared<ScriptedWirePeer>(name, endpoint);
        _bench.AddRuntime(name, {endpoint, peer});
        return *peer;
    }

    RoomMember& Member(const std::string& name) {
        for (auto& member : _members) {
            if (member->Name == name) {
                return *member;
            }
        }
        throw Foundation::KeyNotFoundError("No room member is named '" + name + "'.");
    }
    RoomMember& Host() { return Member(HostId); }
    const std::vector<std::unique_ptr<RoomMember>>& Members() const noexcept { return _members; }

    // Starts every runtime not started yet.
    void Start() { _bench.StartAll(); }
    void Start(const std::string& name) { _bench.Start(name); }
    // The guest's handshake with the host, as the online runtime handle starts it.
    void Join(const std::string& name) { Member(name).Router().BeginGuestHandshake(HostId, "", 0); }

    bool StepUntil(const std::function<bool()>& condition, double seconds) {
        const auto frames = static_cast<std::int32_t>(seconds / _bench.FrameSeconds()) + 1;
        return _bench.StepUntil(condition, frames);
    }
    void StepFor(double seconds) { _bench.StepFor(seconds); }

    bool AllReady() const {
        for (const auto& member : _members) {
            if (member->Composition &&
                member->Composition->Kernel()->Modules().State() ==
                    Foundation::Lifecycle::RuntimeModuleHostState::Running &&
                !member->IsReady()) {
                return false;
            }
        }
        return true;
    }

    // One counter command from a member's client; false when the client refused the intent.
    bool Submit(const std::string& name, std::int64_t delta) {
        return Member(name).Client().TrySubmitIntent(
            Client::Entry::ClientIntent{CounterCommand, 1, DeltaPayload(delta)});
    }

    // The host's client and its authority peer are both Ready: gameplay may start.
    bool HostReady() {
        auto& host = Host();
        return host.IsReady() && host.Composition->Server()->Peers().IsReady(HostId, host.Options->ClientInstanceId);
    }

    // Steps until the host is ready, then starts gameplay in "StorePrototype"; raises with the refusal.
    void StartGameplay(double seconds = 10.0) {
        StepUntil([&] { return HostReady(); }, seconds);
        std::string reason;
        if (!Host().Router().TryStartGameplay("StorePrototype", reason)) {
            throw Foundation::InvalidOperationError(reason);
        }
    }

private:
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> RuntimeClock() const {
        if (_clocks) {
            return _clocks(_bench.Clock());
        }
        return _bench.Clock();
    }

    RoomMember& NewMember(const std::string& name, std::shared_ptr<RuntimeLaunchOptions> options,
                          const Networking::Loopback::DevelopmentNetworkConditions& conditions) {
        auto member = std::make_unique<RoomMember>();
        member->Name = name;
        member->Options = std::move(options);
        member->Endpoint = Network().CreateEndpoint(name, "network.development." + name, conditions);
        member->Tap = std::make_shared<WireTapTransport>(member->Endpoint);
        _members.push_back(std::move(member));
        return *_members.back();
    }

    // Declared first so that the bench, which stops and disposes the runtimes, goes before the feature state.
    std::vector<std::unique_ptr<RoomMember>> _members;
    RuntimeTestBench _bench;
    ClockSource _clocks;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
