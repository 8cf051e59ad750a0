#pragma once

// A host and guests over the real router for one feature: each device is a `Device` (a FeatureRoomDevice with the
// feature's replicas and `void Register(Client::Replication::ClientReplicaRegistry&)`), every device keeps the
// command results its client hears, and the room steps in seconds with an optional per-frame hook (e.g. the
// feature authority's simulation step), an optional hook on the host's fixed server steps, and an optional hook
// on each device before its composition is made.
//
//   Runtime::Testing::FeatureRoom<MyDevice> room;
//   room.EachFrame = [&] { authority->Tick(50); };
//   room.StartHost([&](Server::Entry::AuthorityServerEntry& server) { authority = ...; });
//   auto& guest = room.JoinGuest("guest");
//   const auto answer = room.Submit(guest, intent);

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

struct FeatureRoomDevice {
    std::string Name;
    std::optional<RuntimeComposition> Composition;
    std::vector<Client::Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

template <typename Device>
class FeatureRoom {
public:
    explicit FeatureRoom(double frameSeconds = 1.0 / 60.0, double stepSeconds = 20.0)
        : _frameSeconds(frameSeconds), _stepSeconds(stepSeconds), Bench(BenchNetwork::Development, frameSeconds) {}

    // Runs every frame while stepping, before the condition is checked.
    std::function<void()> EachFrame;
    // Runs on every fixed server step inside the host's runtime, also when the bench is stepped directly; set it
    // before StartHost.
    std::function<void()> EachHostFixedStep;
    // Runs on each device as it is added, before its composition is made (e.g. to give a replica the bench's clock).
    std::function<void(Device&)> EachNewDevice;

    // Starts the host "host" with `configure` installing the feature's authorities, and its gameplay.
    Device& StartHost(const RuntimeCompositionFactory::ConfigureAuthority& configure) {
        auto& host = Add(BenchRoom::HostId);
        RuntimeCompositionFactory::ModuleList modules;
        if (EachHostFixedStep) {
            auto step = std::make_shared<PhaseRecordingModule>(
                "test.host-fixed-step", Foundation::Lifecycle::RuntimePhaseMask::ServerFixedTick);
            step->OnPhase = [this](auto, const auto&) { EachHostFixedStep(); };
            modules.push_back(std::move(step));
        }
        host.Composition.emplace(RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId), configure,
            [&host](Client::Replication::ClientReplicaRegistry& registry) { host.Register(registry); }, Bench.Clock(),
            nullptr, std::nullopt, modules));
        Bind(host, BenchRoom::HostId);
        BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
        return host;
    }

    // Joins the guest `name` and waits until its gameplay has started.
    Device& JoinGuest(const std::string& name) {
        auto& guest = Add(name);
        guest.Composition.emplace(RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Client::Replication::ClientReplicaRegistry& registry) { guest.Register(registry); },
            Bench.Clock()));
        Bind(guest, name);
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    Device& At(const std::string& name) { return _devices.At(name); }
    std::vector<Device*> All() { return _devices.All(); }

    // Steps for at most `seconds` (the room's default when unset) until `condition` holds.
    bool StepUntil(const std::function<bool()>& condition, std::optional<double> seconds = std::nullopt) {
        return Bench.StepUntil(
            [&] {
                if (EachFrame) {
                    EachFrame();
                }
                return condition();
            },
            static_cast<std::int32_t>(seconds.value_or(_stepSeconds) / _frameSeconds) + 1);
    }

    // Submits `intent` from `device` and waits for its answer; fails the test (and returns an empty one) without.
    Client::Entry::ClientCommandResultNotification Submit(Device& device, const Client::Entry::ClientIntent& intent) {
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(intent));
        StepUntil([&] { return device.Results.size() > seen; });
        if (device.Results.size() <= seen) {
            ADD_FAILURE() << "no answer to command " << intent.TypeId;
            return {};
        }
        return device.Results.back();
    }

private:
    Device& Add(const std::string& name) {
        auto& device = _devices.Add(name);
        if (EachNewDevice) {
            EachNewDevice(device);
        }
        return device;
    }

    void Bind(Device& device, const std::string& name) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Client::Entry::ClientCommandResultNotification& n) { device.Results.push_back(n); });
        Bench.AddKernel(name, device.Composition->Kernel());
        Bench.StartAll();
    }

    BenchRoomDevices<Device> _devices;
    double _frameSeconds;
    double _stepSeconds;

public:
    // Declared last so it goes first, before the devices' compositions.
    RuntimeTestBench Bench;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
