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

#include <algorithm>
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

// ---- session router: a host and three guests -----------------------------------------------------------------------

#include <ctime>

#include "protocol/wire_codec.hpp"
#include "runtime/testing/router_room_for_tests.hpp"

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every guest sends one counter command per 60 Hz frame. The frame time covers all four runtimes,
// which share the bench's one thread, so it bounds the host's own share from above.
void RouterRoomFrame(benchmark::State& state) {
    using Quorvane::Pellowick::Runtime::Testing::RouterRoom;
    RouterRoom room;
    auto& host = room.AddHost();
    const std::vector<std::string> guests{"guest1", "guest2", "guest3"};
    for (const auto& guest : guests) {
        room.AddGuest(guest);
    }
    room.Start();
    room.StartGameplay();
    for (const auto& guest : guests) {
        room.Join(guest);
    }
    if (!room.StepUntil([&] { return room.AllReady(); }, 30.0)) {
        state.SkipWithError("the room did not reach Ready");
        return;
    }
    const std::size_t sentBefore = host.Tap->SentEnvelopes().size();
    const std::size_t guestSentBefore = room.Member("guest1").Tap->SentEnvelopes().size();
    const std::int64_t hostEventsBefore = host.Replica.EventsSinceSnapshot;
    const double simulatedBefore = room.Bench().Now();
    double cpu = 0.0;
    for (auto _ : state) {
        for (const auto& guest : guests) {
            room.Submit(guest, 1);
        }
        const double started = ThreadCpuSeconds();
        room.Bench().Step();
        cpu += ThreadCpuSeconds() - started;
    }
    const double simulated = room.Bench().Now() - simulatedBefore;
    const Quorvane::Pellowick::Networking::Protocol::JsonWireCodec codec;
    double bytesToGuest1 = 0.0;
    const auto& sent = host.Tap->SentEnvelopes();
    for (std::size_t i = sentBefore; i < sent.size(); ++i) {
        const auto& receivers = sent[i].Receivers;
        if (receivers.empty() || std::find(receivers.begin(), receivers.end(), "guest1") != receivers.end()) {
            bytesToGuest1 += static_cast<double>(codec.Encode(sent[i].Envelope).size());
        }
    }
    double bytesFromGuest1 = 0.0;
    const auto& guestSent = room.Member("guest1").Tap->SentEnvelopes();
    for (std::size_t i = guestSentBefore; i < guestSent.size(); ++i) {
        bytesFromGuest1 += static_cast<double>(codec.Encode(guestSent[i].Envelope).size());
    }
    state.counters["guest_to_host_bytes_per_s"] = simulated > 0 ? bytesFromGuest1 / simulated : 0.0;
    state.counters["room_cpu_us_per_frame"] = cpu * 1e6 / static_cast<double>(state.iterations());
    state.counters["host_to_guest_bytes_per_s"] = simulated > 0 ? bytesToGuest1 / simulated : 0.0;
    state.counters["host_own_commits_per_s"] =
        simulated > 0 ? static_cast<double>(host.Replica.EventsSinceSnapshot - hostEventsBefore) / simulated : 0.0;
    state.counters["frames_per_s"] = 60.0;
}
BENCHMARK(RouterRoomFrame)->Iterations(1200);

}  // namespace
