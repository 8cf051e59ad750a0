#pragma once

// An in-process bench for tests that run whole runtimes together: one manual
// clock, a dispatcher on that clock, N runtimes (each a GameRuntimeKernel over
// its own modules) stepped frame by frame in the order they were added, and a
// choice of network whose transports the caller registers as modules.
//
//   RuntimeTestBench bench(BenchNetwork::Development);
//   auto transports = bench.CreateTransports({"host", "guest"});
//   bench.AddRuntime("host", {transports[0], hostModule});
//   bench.AddRuntime("guest", {transports[1], guestModule});
//   bench.StartAll();
//   bench.StepUntil([&] { return guestModule->Received(); }, 100);
//
// Each frame advances the clock by the frame time, pumps the dispatcher (task
// continuations, delays) and ticks every runtime's kernel with the frame time.
// A runtime ticked later in a frame reads in that frame's TransportIngress what
// an earlier one sent in its TransportEgress; the other way round takes a frame.
// The bench is single-threaded and owns everything it built; its destructor
// stops, shuts down and disposes the runtimes in reverse order, ignoring errors
// (call ShutdownAll to see them).

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/runtime/kernel/game_runtime_kernel.hpp"
#include "core/runtime/loopback/development_wire_network.hpp"
#include "core/runtime/loopback/scripted_wire_transport.hpp"
#include "core/runtime/loopback/serialized_loopback_pair.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Runtime::Testing {

enum class BenchNetwork {
    // A SerializedLoopbackPair: exactly two players.
    Loopback,
    // An InMemoryWireTransportPair: exactly two players.
    InMemory,
    // A DevelopmentWireNetwork: any number of players, conditions per endpoint.
    Development,
    // A ScriptedWireTransportPair: exactly two players, a delivery script.
    Scripted,
};

// A module that records every phase it is ticked in, with its context.
class PhaseRecordingModule final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    struct Record {
        Foundation::Lifecycle::RuntimePhase Phase;
        Foundation::Lifecycle::RuntimeTickContext Context;
    };

    explicit PhaseRecordingModule(
        std::string moduleId = "test.phase-recorder",
        Foundation::Lifecycle::RuntimePhaseMask phases = Foundation::Lifecycle::RuntimePhaseMask::All,
        std::vector<std::string> dependencies = {})
        : RuntimeModuleBase(std::move(moduleId), phases, std::move(dependencies)) {}

    std::vector<Record> Records;
    // Called after recording; may throw to simulate a module fault.
    std::function<void(Foundation::Lifecycle::RuntimePhase, const Foundation::Lifecycle::RuntimeTickContext&)> OnPhase;

    std::vector<Foundation::Lifecycle::RuntimePhase> Phases() const {
        std::vector<Foundation::Lifecycle::RuntimePhase> phases;
        for (const auto& record : Records) {
            phases.push_back(record.Phase);
        }
        return phases;
    }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override {
        Records.push_back(Record{phase, context});
        if (OnPhase) {
            OnPhase(phase, context);
        }
    }
};

struct BenchRuntimeOptions {
    double ServerTickRate = 20.0;
    std::int32_t MaxCatchUpTicksPerFrame = 4;
    GameRuntimeKernel::Gate AuthoritySessionActive;
    GameRuntimeKernel::Gate AuthorityReplicationActive;
};

struct BenchRuntime {
    std::string Name;
    // The runtime's own suspension-aware view of the bench clock; null for AddKernel runtimes.
    std::shared_ptr<Foundation::Scheduling::SuspensionAwareClock> Clock;
    std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>> Modules;
    std::shared_ptr<GameRuntimeKernel> Kernel;
    bool Started = false;
};

class RuntimeTestBench final {
public:
    explicit RuntimeTestBench(BenchNetwork network = BenchNetwork::Development, double frameSeconds = 1.0 / 60.0)
        : _network(network),
          _frameSeconds(frameSeconds),
          _clock(std::make_shared<Foundation::Scheduling::FakeMonotonicClock>()),
          _dispatcher([clock = _clock] { return clock->ElapsedSeconds(); }) {
        if (network == BenchNetwork::Development) {
            _development = std::make_unique<Networking::Loopback::DevelopmentWireNetwork>(_clock);
        }
    }
    RuntimeTestBench(const RuntimeTestBench&) = delete;
    RuntimeTestBench& operator=(const RuntimeTestBench&) = delete;
    ~RuntimeTestBench() {
        try {
            ShutdownAll();
        } catch (...) {
        }
    }

    BenchNetwork Network() const noexcept { return _network; }
    double FrameSeconds() const noexcept { return _frameSeconds; }
    const std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock>& Clock() const noexcept { return _clock; }
    Foundation::Threading::Dispatcher& Dispatcher() noexcept { return _dispatcher; }
    double Now() const { return _clock->ElapsedSeconds(); }

    // The network objects, for scripting and conditions; null when not chosen.
    Networking::Loopback::DevelopmentWireNetwork* DevelopmentNetwork() const noexcept { return _development.get(); }
    Networking::Loopback::ScriptedWireTransportPair* ScriptedPair() const noexcept { return _scripted.get(); }

    // One transport per player id on the chosen network, in the given order.
    // Pairs take exactly two ids and can be created once; development
    // endpoints are "network.development.<player id>" with `conditions`.
    std::vector<std::shared_ptr<Networking::Transport::QueuedWireTransportBase>> CreateTransports(
        const std::vector<std::string>& playerIds,
        const Networking::Loopback::DevelopmentNetworkConditions& conditions =
            Networking::Loopback::DevelopmentNetworkConditions::Direct(),
        std::optional<Networking::Transport::TransportLimits> limits = std::nullopt) {
        std::vector<std::shared_ptr<Networking::Transport::QueuedWireTransportBase>> transports;
        if (_network == BenchNetwork::Development) {
            for (const auto& playerId : playerIds) {
                transports.push_back(
                    _development->CreateEndpoint(playerId, "network.development." + playerId, conditions, limits));
            }
            return transports;
        }
        if (playerIds.size() != 2 || _pairCreated) {
            throw Foundation::InvalidOperationError("A pair network connects exactly two players, once.");
        }
        _pairCreated = true;
        switch (_network) {
            case BenchNetwork::Loopback: {
                Networking::Loopback::SerializedLoopbackPair pair(playerIds[0], playerIds[1], _clock, limits);
                return {pair.First(), pair.Second()};
            }
            case BenchNetwork::InMemory: {
                Networking::Loopback::InMemoryWireTransportPair pair(playerIds[0], playerIds[1], _clock, limits);
                return {pair.First(), pair.Second()};
            }
            default:
                _scripted = std::make_unique<Networking::Loopback::ScriptedWireTransportPair>(
                    playerIds[0], playerIds[1], _clock, limits);
                return {_scripted->First(), _scripted->Second()};
        }
    }

    // Builds a runtime over the modules (the module host orders them).
    BenchRuntime& AddRuntime(std::string name,
                             std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>> modules,
                             BenchRuntimeOptions options = {}) {
        auto runtime = std::make_unique<BenchRuntime>();
        runtime->Name = std::move(name);
        runtime->Clock = Foundation::Scheduling::SuspensionAwareClock::Wrap(_clock);
        runtime->Modules = modules;
        runtime->Kernel = std::make_shared<GameRuntimeKernel>(
            std::make_unique<Foundation::Lifecycle::RuntimeModuleHost>(std::move(modules)), runtime->Clock,
            options.ServerTickRate, options.MaxCatchUpTicksPerFrame, std::move(options.AuthoritySessionActive),
            std::move(options.AuthorityReplicationActive));
        _runtimes.push_back(std::move(runtime));
        return *_runtimes.back();
    }

    BenchRuntime& Runtime(const std::string& name) {
        for (auto& runtime : _runtimes) {
            if (runtime->Name == name) {
                return *runtime;
            }
        }
        throw Foundation::KeyNotFoundError("No bench runtime is named '" + name + "'.");
    }
    std::size_t RuntimeCount() const noexcept { return _runtimes.size(); }

    // Adds a runtime built elsewhere (a composition's kernel), ticked like the others.
    BenchRuntime& AddKernel(std::string name, std::shared_ptr<GameRuntimeKernel> kernel) {
        auto runtime = std::make_unique<BenchRuntime>();
        runtime->Name = std::move(name);
        runtime->Kernel = std::move(kernel);
        _runtimes.push_back(std::move(runtime));
        return *_runtimes.back();
    }

    // Starts every kernel not started yet, in order, and pumps the dispatcher
    // until all started; raises the first start failure.
    void StartAll(std::int32_t maxPumps = 1000) {
        std::vector<BenchRuntime*> runtimes;
        for (auto& runtime : _runtimes) {
            if (!runtime->Started) {
                runtimes.push_back(runtime.get());
            }
        }
        Start(runtimes, maxPumps);
    }

    // Starts one runtime, for instance one that joins a running room.
    void Start(const std::string& name, std::int32_t maxPumps = 1000) { Start({&Runtime(name)}, maxPumps); }

    // Moves the clock without ticking anything (a stall between two frames).
    void Advance(double seconds) { _clock->Advance(seconds); }

    // One frame per count: advance the clock, pump the dispatcher, tick every runtime in order.
    void Step(std::int32_t frames = 1) {
        Foundation::Threading::Dispatcher::Scope scope(_dispatcher);
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            _clock->Advance(_frameSeconds);
            _dispatcher.RunPending();
            for (auto& runtime : _runtimes) {
                runtime->Kernel->Tick(_frameSeconds);
            }
        }
    }

    // Frames until `seconds` of clock time have passed.
    void StepFor(double seconds) {
        const double until = Now() + seconds - 1e-9;
        while (Now() < until) {
            Step();
        }
    }

    // Steps until `condition` holds, at most `maxFrames` frames; true when it held.
    bool StepUntil(const std::function<bool()>& condition, std::int32_t maxFrames) {
        for (std::int32_t frame = 0; frame < maxFrames; ++frame) {
            if (condition()) {
                return true;
            }
            Step();
        }
        return condition();
    }

    // Stops, shuts down and disposes every runtime in reverse order; raises the
    // collected errors as one AggregateError. Runs once.
    void ShutdownAll() {
        if (_shutDown) {
            return;
        }
        _shutDown = true;
        Foundation::Threading::Dispatcher::Scope scope(_dispatcher);
        std::vector<std::exception_ptr> errors;
        for (auto it = _runtimes.rbegin(); it != _runtimes.rend(); ++it) {
            GameRuntimeKernel& kernel = *(*it)->Kernel;
            Guard(errors, [&] { kernel.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested); });
            Guard(errors, [&] {
                auto shutdown = kernel.ShutdownAsync();
                for (std::int32_t pump = 0; pump < 1000 && !shutdown.IsCompleted(); ++pump) {
                    _dispatcher.RunPending();
                }
                // A last write on a worker thread (a save) may still be running on a loaded machine: wait for it
                // a while rather than dispose a runtime that is still shutting down.
                const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!shutdown.IsCompleted() && std::chrono::steady_clock::now() < patience) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    _dispatcher.RunPending();
                }
                if (shutdown.IsCompleted()) {
                    shutdown.Result();
                }
            });
            Guard(errors, [&] { kernel.Dispose(); });
        }
        if (!errors.empty()) {
            throw Foundation::AggregateError("The bench runtimes shut down with errors.", std::move(errors));
        }
    }

private:
    void Start(const std::vector<BenchRuntime*>& runtimes, std::int32_t maxPumps) {
        Foundation::Threading::Dispatcher::Scope scope(_dispatcher);
        std::vector<Foundation::Threading::Task<void>> starts;
        for (auto* runtime : runtimes) {
            runtime->Started = true;
            starts.push_back(runtime->Kernel->StartAsync());
        }
        for (std::int32_t pump = 0; pump < maxPumps && !AllCompleted(starts); ++pump) {
            _dispatcher.RunPending();
        }
        for (auto& start : starts) {
            if (!start.IsCompleted()) {
                throw Foundation::TimeoutError("A bench runtime did not finish starting.");
            }
            start.Result();
        }
    }

    static bool AllCompleted(const std::vector<Foundation::Threading::Task<void>>& tasks) {
        for (const auto& task : tasks) {
            if (!task.IsCompleted()) {
                return false;
            }
        }
        return true;
    }

    template <class Step>
    static void Guard(std::vector<std::exception_ptr>& errors, Step step) {
        try {
            step();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }

    BenchNetwork _network;
    double _frameSeconds;
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> _clock;
    Foundation::Threading::Dispatcher _dispatcher;
    std::unique_ptr<Networking::Loopback::DevelopmentWireNetwork> _development;
    std::unique_ptr<Networking::Loopback::ScriptedWireTransportPair> _scripted;
    bool _pairCreated = false;
    bool _shutDown = false;
    std::vector<std::unique_ptr<BenchRuntime>> _runtimes;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
