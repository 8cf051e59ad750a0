// Per-frame costs of the runtime kernel and the transports: a kernel frame over
// ten idle modules (a frame must not allocate: allocations_per_frame stays 0),
// the egress of a queued transport, the bounded queue under contention, and
// the outbox's add and pump.

#include "foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "foundation/lifecycle/runtime_module_base.hpp"
#include "foundation/lifecycle/runtime_module_host.hpp"
#include "foundation/scheduling/monotonic_clock.hpp"
#include "runtime/kernel/game_runtime_kernel.hpp"
#include "runtime/loopback/serialized_loopback_pair.hpp"
#include "runtime/multiplayer/reliable_wire_outbox.hpp"
#include "runtime/transport/bounded_mpsc_queue.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {


}  // namespace

namespace {

using namespace Quorvane::Pellowick;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Scheduling::FakeMonotonicClock;
using Networking::Transport::OutboundWirePacket;
using Networking::Transport::TransportEnqueueError;
using Networking::Transport::TransportLimits;
using Networking::Transport::TransportPriority;
using Networking::Transport::TransportTarget;

class IdleModule final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    explicit IdleModule(int index) : RuntimeModuleBase("bench.idle." + std::to_string(index), RuntimePhaseMask::All) {}
};

void KernelFrame(benchmark::State& state) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>> modules;
    for (int i = 0; i < 10; ++i) {
        modules.push_back(std::make_shared<IdleModule>(i));
    }
    Runtime::GameRuntimeKernel kernel(std::make_unique<Foundation::Lifecycle::RuntimeModuleHost>(modules), clock, 20.0,
                                      4, [] { return true; });
    kernel.StartAsync().Result();
    auto subscription = kernel.PresentationCompleted().Subscribe([](double delta) { benchmark::DoNotOptimize(delta); });
    const std::int64_t before = HeapAllocations.load();
    for (auto _ : state) {
        clock->Advance(1.0 / 60.0);
        kernel.Tick(1.0 / 60.0);
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
    kernel.Dispose();
}
BENCHMARK(KernelFrame);

void LoopbackEgress(benchmark::State& state) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    Networking::Loopback::SerializedLoopbackPair pair("host", "guest", clock,
                                                      TransportLimits(4096, 4096, 1e9, 512, 512, 1024, 1048576, 512));
    for (auto& end : {pair.First(), pair.Second()}) {
        end->InitializeAsync({}).Result();
        end->StartAsync({}).Result();
    }
    const Foundation::Lifecycle::RuntimeTickContext context(0, 0, 0, 0, false, 0);
    const std::string text(600, 'x');
    std::uint64_t id = 1;
    for (auto _ : state) {
        TransportEnqueueError error;
        for (int i = 0; i < 64; ++i) {
            pair.First()->TryEnqueue(OutboundWirePacket(text, TransportTarget(), TransportPriority::Reliable, id++, 0),
                                     error);
        }
        pair.First()->Tick(Foundation::Lifecycle::RuntimePhase::TransportEgress, context);
        Networking::Transport::InboundWirePacket packet;
        while (pair.Second()->TryDequeue(packet)) {
        }
        Networking::Transport::WireTransportEvent transportEvent;
        while (pair.First()->TryDequeueEvent(transportEvent)) {
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(LoopbackEgress);

Networking::Transport::BoundedMpscQueue<std::int64_t>& SharedQueue() {
    static Networking::Transport::BoundedMpscQueue<std::int64_t> queue(1024, 1 << 20);
    return queue;
}

void QueueUnderContention(benchmark::State& state) {
    auto& queue = SharedQueue();
    std::int64_t item = 0;
    for (auto _ : state) {
        if (state.thread_index() == 0) {
            queue.TryDequeue(item);
        } else {
            queue.TryEnqueue(item++, 8);
        }
    }
}
BENCHMARK(QueueUnderContention)->Threads(5);

void OutboxAddAndPump(benchmark::State& state) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    Networking::Loopback::SerializedLoopbackPair pair("host", "guest", clock,
                                                      TransportLimits(4096, 4096, 1e9, 1e6, 4096, 4096, 1 << 24, 4096));
    pair.First()->InitializeAsync({}).Result();
    pair.First()->StartAsync({}).Result();
    Networking::Multiplayer::ReliableWireOutbox outbox;
    const Foundation::Lifecycle::RuntimeTickContext context(0, 0, 0, 0, false, 0);
    const std::string text(300, 'x');
    std::uint64_t id = 1;
    double now = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            outbox.TryAdd(Networking::Multiplayer::ReliableDeliveryOwner::Server, pair.First(),
                          OutboundWirePacket(text, TransportTarget(), TransportPriority::Reliable, id++, 0),
                          Networking::Protocol::WireMessageKind::CommitBatch, "guest", nullptr, {}, now);
        }
        outbox.Pump(Networking::Multiplayer::ReliableDeliveryOwner::Server, now, 64);
        outbox.CancelOwner(Networking::Multiplayer::ReliableDeliveryOwner::Server);
        pair.First()->Tick(Foundation::Lifecycle::RuntimePhase::TransportEgress, context);
        Networking::Transport::WireTransportEvent transportEvent;
        while (pair.First()->TryDequeueEvent(transportEvent)) {
        }
        now += 0.01;
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(OutboxAddAndPump);

}  // namespace
