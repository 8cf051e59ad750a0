// Per-frame costs of the runtime kernel and the transports: a kernel frame over
// ten idle modules (a frame must not allocate: allocations_per_frame stays 0),
// the egress of a queued transport, the bounded queue under contention, the
// outbox's add and pump, and a whole room of a host and three guests.

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/kernel/game_runtime_kernel.hpp"
#include "core/runtime/loopback/serialized_loopback_pair.hpp"
#include "core/runtime/multiplayer/reliable_wire_outbox.hpp"
#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"
#include "core/runtime/transport/bounded_mpsc_queue.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

using namespace Quorvane::Pellowick;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Scheduling::FakeMonotonicClock;
using Networking::Transport::OutboundWirePacket;
using Networking::Transport::TransportEnqueueError;
using Networking::Transport::TransportLimits;
using Networking::Transport::TransportPriority;
using Networking::Transport::TransportTarget;

// Overrides no phase callback but signs up for all phases, so a frame pays for the kernel reaching
// the module and for nothing done inside it. The index keeps the module names distinct.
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
    // Start-up is completed before the allocation baseline is read, so what the modules and the
    // host allocate while starting is not charged to a frame.
    kernel.StartAsync().Result();
    // Subscribing happens before the baseline and so is not counted, while calling the subscriber
    // is part of each measured frame.
    auto subscription = kernel.PresentationCompleted().Subscribe([](double delta) { benchmark::DoNotOptimize(delta); });
    // The counter below is an average over the whole run: 3 allocations in 600 frames would show
    // as 0.005, so even a rare one is visible. It is worked out before Dispose, which keeps
    // shutdown out of it.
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
    // Both ends have to be started here, because the loop reads from the second what the first has
    // sent.
    for (auto& end : {pair.First(), pair.Second()}) {
        end->InitializeAsync({}).Result();
        end->StartAsync({}).Result();
    }
    const Foundation::Lifecycle::RuntimeTickContext context(0, 0, 0, 0, false, 0);
    const std::string text(600, 'x');
    std::uint64_t id = 1;
    for (auto _ : state) {
        TransportEnqueueError error;
        // Packets are queued first and sent together by one egress tick, so an iteration is the
        // cost of a batch of 64. The id keeps rising across iterations, so no two packets share
        // one.
        for (int i = 0; i < 64; ++i) {
            pair.First()->TryEnqueue(OutboundWirePacket(text, TransportTarget(), TransportPriority::Reliable, id++, 0),
                                     error);
        }
        pair.First()->Tick(Foundation::Lifecycle::RuntimePhase::TransportEgress, context);
        Networking::Transport::InboundWirePacket packet;
        // The received packets and the sender's events are both drained in each iteration. These
        // queues are bounded, and leftovers would build up until later iterations measured a full
        // queue.
        while (pair.Second()->TryDequeue(packet)) {
        }
        Networking::Transport::WireTransportEvent transportEvent;
        while (pair.First()->TryDequeueEvent(transportEvent)) {
        }
    }
    // Counting 64 items per iteration turns the result into packets per second instead of batches.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(LoopbackEgress);

// All benchmark threads must meet on the same queue, and a function-local static is built once
// even when several threads arrive together. It lives until the process ends, so items left by one
// run are still there in the next.
Networking::Transport::BoundedMpscQueue<std::int64_t>& SharedQueue() {
    static Networking::Transport::BoundedMpscQueue<std::int64_t> queue(1024, 1 << 20);
    return queue;
}

// Each thread runs this function with its own item. Thread 0 is the sole consumer, as a queue with
// many producers and a single consumer requires; the other threads produce.
void QueueUnderContention(benchmark::State& state) {
    auto& queue = SharedQueue();
    std::int64_t item = 0;
    for (auto _ : state) {
        if (state.thread_index() == 0) {
            // Neither result is looked at: an attempt on an empty or full queue counts as an
            // iteration just like one that succeeds.
            queue.TryDequeue(item);
        } else {
            queue.TryEnqueue(item++, 8);
        }
    }
}
// Five threads make one consumer and four producers.
BENCHMARK(QueueUnderContention)->Threads(5);

void OutboxAddAndPump(benchmark::State& state) {
    auto clock = std::make_shared<FakeMonotonicClock>();
    Networking::Loopback::SerializedLoopbackPair pair("host", "guest", clock,
                                                      TransportLimits(4096, 4096, 1e9, 1e6, 4096, 4096, 1 << 24, 4096));
    pair.First()->InitializeAsync({}).Result();
    // Just the sending end is started; nothing in this benchmark reads from the second one.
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
        // The last argument matches the 64 entries added above.
        outbox.Pump(Networking::Multiplayer::ReliableDeliveryOwner::Server, now, 64);
        // Nothing here acknowledges a delivery, so entries would stay in the outbox. Cancelling
        // the owner clears them, and the next iteration starts from the same state instead of a
        // longer list.
        outbox.CancelOwner(Networking::Multiplayer::ReliableDeliveryOwner::Server);
        pair.First()->Tick(Foundation::Lifecycle::RuntimePhase::TransportEgress, context);
        Networking::Transport::WireTransportEvent transportEvent;
        // Reads off the events of the egress tick so that they do not pile up from one iteration
        // to the next.
        while (pair.First()->TryDequeueEvent(transportEvent)) {
        }
        // The outbox takes its time from this variable, which moves 10 ms per iteration; the
        // transport's fake clock stands still.
        now += 0.01;
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(OutboxAddAndPump);

}  // namespace

// ---- session router: a host and three guests -----------------------------------------------------------------------

namespace {

using Runtime::Testing::PassThroughEphemeralHandler;
using Runtime::Testing::RoomMember;
using Runtime::Testing::RouterRoom;

// Counts processor time of the calling thread alone, so waiting and work on other threads are left
// out. A reading means something only as a difference between two taken on the same thread.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wire bytes a member sent from packet `from` on, counting only packets that reach `receiver` when one is named.
double SentBytes(const RoomMember& member, std::size_t from, const std::string& receiver = {}) {
    double bytes = 0.0;
    const auto& sent = member.Tap->SentWireTexts();
    for (std::size_t i = from; i < sent.size(); ++i) {
        const auto& receivers = sent[i].Receivers;
        // An empty receiver list counts as reaching everybody. With packets of 100 bytes to no
        // named receiver, 50 to guest1 and 70 to guest2, asking for guest1 gives 150 and naming
        // nobody gives 220.
        if (receiver.empty() || receivers.empty() ||
            std::find(receivers.begin(), receivers.end(), receiver) != receivers.end()) {
            bytes += static_cast<double>(sent[i].WireText.size());
        }
    }
    return bytes;
}

// At 60 frames per second every guest sends one counter command per frame and a pose every sixth frame (10 Hz).
// The host's CPU time is its kernel's frame alone; the room's covers the bench's dispatcher and all four runtimes.
void RouterRoomFrame(benchmark::State& state) {
    constexpr double FrameSeconds = 1.0 / 60.0;
    RouterRoom room(FrameSeconds);
    auto& host = room.AddHost();
    constexpr std::uint16_t PoseType = 1;
    // The pose handler is registered before the room starts, under the same type id that the
    // guests' poses carry below.
    host.Composition->Server()->Ephemeral().Register(std::make_shared<PassThroughEphemeralHandler>(PoseType));
    const std::vector<std::string> guests{"guest1", "guest2", "guest3"};
    for (const auto& guest : guests) {
        room.AddGuest(guest);
    }
    room.Start();
    room.StartGameplay();
    for (const auto& guest : guests) {
        room.Join(guest);
    }
    // Costs of a room that is still joining would say nothing about steady play, so the run is
    // reported as an error if the room is not ready within 30 seconds.
    if (!room.StepUntil([&] { return room.AllReady(); }, 30.0)) {
        state.SkipWithError("the room did not reach Ready");
        return;
    }
    auto& bench = room.Bench();
    std::vector<Runtime::GameRuntimeKernel*> kernels;
    // The host's share is timed below by comparing with the first kernel, so this relies on
    // Members() listing the host first, the order in which it was added. The raw pointers are used
    // while the room is alive.
    for (const auto& member : room.Members()) {
        kernels.push_back(member->Composition->Kernel().get());
    }
    auto& guest1 = room.Member("guest1");
    // These baselines are read once everyone is ready, so handshakes and join snapshots stay out
    // of the traffic figures.
    const std::size_t hostSentBefore = host.Tap->SentWireTexts().size();
    const std::size_t guestSentBefore = guest1.Tap->SentWireTexts().size();
    const std::int64_t hostEventsBefore = host.Replica.EventsSinceSnapshot;
    const double simulatedBefore = bench.Now();
    double roomCpu = 0.0;
    double hostCpu = 0.0;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (const auto& guest : guests) {
            room.Submit(guest, 1);
            // The frame number also serves as the pose's sequence. It is raised before this test,
            // so the first pose leaves on frame 6 and 1200 frames give 200 poses per guest.
            if (frame % 6 == 0) {
                room.Member(guest).Router().TrySetLatestClientEphemeral(Networking::Protocol::EphemeralMessage{
                    guest + ".avatar", frame, PoseType, 1,
                    R"({"p":[1.25,0,-3.5],"r":[0,0.7071,0,0.7071],"v":[0.5,0,0]})"});
            }
        }
        // The bench's Step, with the host's kernel frame timed apart.
        const double frameStarted = ThreadCpuSeconds();
        {
            Foundation::Threading::Dispatcher::Scope scope(bench.Dispatcher());
            // Time moves first, then pending dispatcher work runs, then the kernels tick. Changing
            // this order would shift when deliveries reach a kernel, and with it the figures.
            bench.Advance(FrameSeconds);
            bench.Dispatcher().RunPending();
            for (auto* kernel : kernels) {
                // This pair of readings lies inside the frame's own pair, so the room's total
                // includes the host's time and the small cost of reading the clock.
                const double started = ThreadCpuSeconds();
                kernel->Tick(FrameSeconds);
                if (kernel == kernels.front()) {
                    hostCpu += ThreadCpuSeconds() - started;
                }
            }
        }
        roomCpu += ThreadCpuSeconds() - frameStarted;
    }
    // Rates are per second of simulated time, not real time. The 1200 frames make 20 simulated
    // seconds however fast the machine is, so 40000 bytes would be reported as 2000 per second.
    const double simulated = bench.Now() - simulatedBefore;
    const auto perSecond = [simulated](double value) { return simulated > 0 ? value / simulated : 0.0; };
    // Converts total seconds to microseconds per frame: 0.6 s over 1200 frames is 500.
    const auto perFrame = [&state](double seconds) { return seconds * 1e6 / static_cast<double>(state.iterations()); };
    state.counters["host_cpu_us_per_frame"] = perFrame(hostCpu);
    state.counters["room_cpu_us_per_frame"] = perFrame(roomCpu);
    // One guest stands for the three: this is what the host sends towards guest1, including
    // packets without named receivers, not its total output.
    state.counters["host_to_guest_bytes_per_s"] = perSecond(SentBytes(host, hostSentBefore, "guest1"));
    state.counters["guest_to_host_bytes_per_s"] = perSecond(SentBytes(guest1, guestSentBefore));
    // The difference is a true count only as long as the replica's counter is not restarted by a
    // new snapshot between the two readings.
    state.counters["host_own_commits_per_s"] =
        perSecond(static_cast<double>(host.Replica.EventsSinceSnapshot - hostEventsBefore));
    state.counters["frames_per_s"] = 1.0 / FrameSeconds;
}
// The count is fixed so that a run covers the same simulated stretch and the same number of poses
// each time.
BENCHMARK(RouterRoomFrame)->Iterations(1200);

}  // namespace

// ---- session router: a guest joining a busy room -------------------------------------------------------------------

namespace {

// Two guests stream poses at 10 Hz and the host commits every `range(1)` frames (at 60 frames a second) while a
// third guest joins a host whose snapshot is about as large as a store's with customers inside (`range(0)`
// padding characters, random hexadecimal digits gzip halves). Reported: bench seconds from the Hello to Ready and
// the chunks sent.
void RouterJoinBesideTraffic(benchmark::State& state) {
    constexpr double FrameSeconds = 1.0 / 60.0;
    // Each iteration overwrites these results, so the counters at the end show the last one. With
    // a single iteration registered, that is the whole run.
    double joinSeconds = 0.0;
    double chunks = 0.0;
    double sendsPerSecond = 0.0;
    double rateLimited = 0.0;
    for (auto _ : state) {
        RouterRoom room(FrameSeconds);
        const auto padding = Runtime::Testing::MakeSnapshotPadding(static_cast<std::size_t>(state.range(0)),
                                                                   Runtime::Testing::SnapshotPadding::Compressible);
        auto& host = room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(), padding);
        constexpr std::uint16_t PoseType = 1;
        host.Composition->Server()->Ephemeral().Register(std::make_shared<PassThroughEphemeralHandler>(PoseType));
        // All three runtimes are created and started with the room, but "late" does not join until
        // the measurement begins, so its start-up is not part of the join time.
        for (const char* guest : {"guest1", "guest2", "late"}) {
            room.AddGuest(guest);
        }
        room.Start();
        room.StartGameplay();
        room.Join("guest1");
        room.Join("guest2");
        if (!room.StepUntil([&] { return room.Member("guest1").IsReady() && room.Member("guest2").IsReady(); },
                            30.0)) {
            state.SkipWithError("the room did not reach Ready");
            return;
        }
        std::uint64_t frame = 0;
        // Runs from inside the StepUntil conditions, so the traffic keeps pace with how often
        // those are evaluated. The frame counter carries on from warm-up into the join, which
        // keeps the pose sequence rising.
        const auto traffic = [&] {
            ++frame;
            // The second argument sets the commit rate: 6 gives 60 / 6 = 10 commits a second, and
            // 1 gives 60. It must not be 0, because it is a divisor.
            if (frame % static_cast<std::uint64_t>(state.range(1)) == 0) {
                room.Submit("host", 1);
            }
            if (frame % 6 == 0) {
                for (const std::string guest : {"guest1", "guest2"}) {
                    room.Member(guest).Router().TrySetLatestClientEphemeral(Networking::Protocol::EphemeralMessage{
                        guest + ".avatar", frame, PoseType, 1,
                        R"({"p":[1.25,0,-3.5],"r":[0,0.7071,0,0.7071],"v":[0.5,0,0]})"});
                }
            }
        };
        // The condition never holds, so this runs for the full 2 seconds and lets the traffic
        // settle before the join.
        room.StepUntil([&] {
            traffic();
            return false;
        }, 2.0);
        // The count, the diagnostics and the time are all read just before the join, so that
        // warm-up traffic and the first two guests' snapshots are left out.
        const std::size_t sentBefore = host.Tap->SentEnvelopes().size();
        const auto before = host.Endpoint->CaptureDiagnostics();
        // This is the bench's simulated clock, so the join time depends on the protocol and the
        // traffic, not on the machine's speed, and it moves in frames of 1/60 s.
        const double started = room.Bench().Now();
        room.Join("late");
        if (!room.StepUntil(
                [&] {
                    // Traffic is produced before readiness is tested, so the other guests and the
                    // host keep sending for as long as the join lasts.
                    traffic();
                    return room.Member("late").IsReady();
                },
                30.0)) {
            state.SkipWithError("the late guest did not reach Ready");
            return;
        }
        // Has to be set before the send rate below, which divides by it.
        joinSeconds = room.Bench().Now() - started;
        const auto after = host.Endpoint->CaptureDiagnostics();
        // Covers all of the host's send attempts during the join, poses and commits as well as
        // chunks: 90 attempts in 1.5 s would give 60 per second.
        sendsPerSecond = static_cast<double>(after.SendAttempts - before.SendAttempts) / joinSeconds;
        rateLimited = static_cast<double>(after.RateLimitedTicks - before.RateLimitedTicks);
        const auto& sent = host.Tap->SentEnvelopes();
        // The search starts at the earlier packet count, so chunks already sent to the first two
        // guests are skipped. Moving an iterator takes a signed offset, hence the cast.
        chunks = static_cast<double>(std::count_if(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end(),
                                                   [](const auto& packet) {
                                                       return packet.Envelope.Kind ==
                                                              Networking::Protocol::WireMessageKind::SnapshotChunk;
                                                   }));
    }
    state.counters["join_to_ready_s"] = joinSeconds;
    state.counters["chunks_sent"] = chunks;
    state.counters["host_sends_per_s"] = sendsPerSecond;
    state.counters["host_rate_limited_frames"] = rateLimited;
}
// The first case is the reference; the second commits on every frame instead of every sixth, and
// the third doubles the padding. The time in milliseconds covers building the room and the warm-up
// too, so the join itself is read from the counters.
BENCHMARK(RouterJoinBesideTraffic)
    ->Args({30000, 6})
    ->Args({30000, 1})
    ->Args({60000, 6})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
