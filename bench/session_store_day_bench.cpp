// The running store on the host: one fixed store tick (every authority and module in its phases) with four players
// in the room and 60 customers in the store on the default content, reported as p50 and p99 microseconds per tick
// and allocations per tick (zlib's included: it allocates through the counted operator new); the live host's whole
// frame with the street on (LiveStoreDay: thread CPU, allocations and guest bytes per frame; LiveStoreDayRoom in
// session_store_day_live_room.cpp measures it on the store room with its scene, counter and guests); what each guest
// receives, in bytes per second by stream (message kind, ephemeral state type); a store checkpoint's capture on the
// runtime thread, and its sealed write as the worker does it. Every repetition builds its own store.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The packaged tables, world and catalog, read from the source tree.
static const std::filesystem::path BenchDataDirectory =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
#define PWK_SOURCE_TABLES_DIR (BenchDataDirectory / "tables")
#define PWK_SOURCE_INVENTORY_DIR (BenchDataDirectory / "inventory").string()
#define PWK_SOURCE_CONSTRUCTION_DIR (BenchDataDirectory / "construction")
#define PWK_SOURCE_DATA_DIR BenchDataDirectory

#include "bench_allocation_sites.hpp"
#include "bench_frame_figures.hpp"
#include "bench_stream_names.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/runtime/testing/wire_tap_transport_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/testing/traffic_road_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Foundation::Diagnostics::Testing::HeapAllocations;
using Session::StoreDay::Testing::StoreRoom;

constexpr std::size_t Customers = 60;

// Four players in an open store with 60 customers inside, built afresh for every repetition; `tapHost` records
// what the host sends (each packet copied, so only the stream benches tap); `street` adds the street's cars and
// the delivery trucks' road to the host's scene.
std::unique_ptr<StoreRoom> MakeStore(std::shared_ptr<Runtime::Testing::WireTapTransport>* tapHost = nullptr,
                                     bool street = false) {
    Session::StoreDay::Testing::StoreRoomOptions options;
    if (street) {
        options.ExtendScene = [](Engine::Scene scene) { Session::StoreDay::Testing::AddStreet(scene); };
    }
    // A short day: arrivals come fast enough to keep the store near full for the whole measured 30 s.
    options.DaySeconds = 60;
    options.CheckpointSeconds = 1.0e6;
    options.CustomersEdit = [](Json::Value& row) {
        namespace Tables = DataTables::Testing;
        Tables::Set(row, "MaxActiveCustomers", Json::Value::Integer(static_cast<std::int64_t>(Customers)));
        Tables::Set(row, "BaseDailyCustomerCount", Json::Value::Integer(480));
        Tables::Set(row, "MaximumDailyPlan", Json::Value::Integer(512));
    };
    if (tapHost != nullptr) {
        options.WrapTransport = [tapHost](const std::string& device,
                                          std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> endpoint)
            -> std::shared_ptr<Networking::Transport::IWireTransport> {
            if (device != Session::StoreDay::Testing::HostId) {
                return endpoint;
            }
            *tapHost = std::make_shared<Runtime::Testing::WireTapTransport>(std::move(endpoint));
            return *tapHost;
        };
    }
    auto store = std::make_unique<StoreRoom>(options);
    store->AddHost();
    for (const char* guest : {"guest1", "guest2", "guest3"}) {
        store->AddGuest(guest);
    }
    store->StartHost();
    for (std::size_t i = 0; i < 3; ++i) {
        store->Join(store->Guest(i));
    }
    store->PriceAndOpen(store->Guest(0));
    Session::StoreDay::Testing::Require(
        store->StepUntil([&] {
            return store->Host().Store->CustomerEntityAuthority()->CaptureActiveCustomers().size() >= Customers;
        }, 400.0),
        "The store did not fill with customers.");
    return store;
}

// One frame of the room: the bench's clock and dispatcher, then the host's tick (measured by `measure`), then the
// guests'.
template <class Measure>
void StepRoom(StoreRoom& room, const std::vector<std::shared_ptr<Runtime::GameRuntimeKernel>>& guests,
              Measure measure) {
    room.Bench().Advance(StoreRoom::FrameSeconds);
    room.Bench().Dispatcher().RunPending();
    measure();
    for (const auto& guest : guests) {
        guest->Tick(StoreRoom::FrameSeconds);
    }
}

// The host's tick in a frame of its own, so a profiler can collect it alone
// (`valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TickHost*'`). Adding
// `--separate-callers14=malloc --compress-strings=no` names each allocation's call chain: the `calls=` counts of
// the `cfn=malloc'...` entries in the output are the allocations by call site (divide by the 600 ticks).
[[gnu::noinline]] void TickHost(Runtime::GameRuntimeKernel& host) { host.Tick(StoreRoom::FrameSeconds); }

// The host engine's step (the scene's components), in a frame of its own for the same reason.
[[gnu::noinline]] void StepHostEngine(Engine::EngineInstance& engine) { engine.Step(StoreRoom::FrameSeconds); }

std::vector<std::shared_ptr<Runtime::GameRuntimeKernel>> GuestKernels(StoreRoom& room) {
    std::vector<std::shared_ptr<Runtime::GameRuntimeKernel>> guests;
    for (std::size_t i = 0; i < 3; ++i) {
        guests.push_back(room.Guest(i).Composition->Kernel());
    }
    return guests;
}

void StoreTick(benchmark::State& state) {
    const auto room = MakeStore();
    auto host = room->Host().Composition->Kernel();
    const auto guests = GuestKernels(*room);
    Foundation::Diagnostics::Percentiles micros;
    Foundation::Diagnostics::Percentiles allocations;
    std::int64_t allocated = 0;
    std::size_t fewest = Customers;
    double customers = 0.0;
    Foundation::Threading::Dispatcher::Scope scope(room->Bench().Dispatcher());
    // PWK_ALLOCATION_SITES=<count>: also prints the <count> call stacks that allocated most.
    const char* const sitesWanted = std::getenv("PWK_ALLOCATION_SITES");
    const auto sites = sitesWanted != nullptr ? std::make_unique<Bench::AllocationSites>() : nullptr;
    for (auto _ : state) {
        StepRoom(*room, guests, [&] {
            std::optional<Bench::AllocationSites::Recording> recording;
            if (sites) {
                recording.emplace(*sites);
            }
            const std::int64_t before = HeapAllocations.load();
            const auto start = std::chrono::steady_clock::now();
            TickHost(*host);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const std::int64_t tickAllocations = HeapAllocations.load() - before;
            allocated += tickAllocations;
            allocations.Add(static_cast<double>(tickAllocations));
            micros.Add(std::chrono::duration<double, std::micro>(elapsed).count());
        });
        const std::size_t inside = room->Host().Store->CustomerEntityAuthority()->CaptureActiveCustomers().size();
        fewest = std::min(fewest, inside);
        customers += static_cast<double>(inside);
    }
    const auto ticks = static_cast<double>(std::max<std::int64_t>(1, micros.Count()));
    state.counters["p50_us"] = micros.Percentile(0.50);
    state.counters["p99_us"] = micros.Percentile(0.99);
    state.counters["allocations_per_tick"] = static_cast<double>(allocated) / ticks;
    state.counters["allocations_p99"] = allocations.Percentile(0.99);
    state.counters["fewest_customers"] = static_cast<double>(fewest);
    state.counters["mean_customers"] = customers / ticks;
}
BENCHMARK(StoreTick)->Iterations(600)->Unit(benchmark::kMicrosecond);

// This thread's CPU time in microseconds: what the frame itself costs, whatever else the machine runs.
using Foundation::Diagnostics::ThreadCpuMicroseconds;

// The host's whole frame as the live host runs it: the kernel's tick, then its engine's step (the scene's
// components: the street's cars and trucks, the customers' presentation, the counters, physics), with the street
// on and everything the host sends tapped. Reported: the frame's thread CPU (p50, p99), its wall time, its
// allocations, and the bytes each guest receives per second; beside them the bare tick of the same run (the
// kernel alone, as StoreTick measures it).
void LiveStoreDay(benchmark::State& state) {
    std::shared_ptr<Runtime::Testing::WireTapTransport> tap;
    const auto room = MakeStore(&tap, true);
    auto host = room->Host().Composition->Kernel();
    auto& engine = *room->Host().Engine;
    const auto guests = GuestKernels(*room);
    Bench::LiveFrames frames;
    const std::size_t firstSent = tap->SentWireTexts().size();
    Foundation::Threading::Dispatcher::Scope scope(room->Bench().Dispatcher());
    // PWK_ALLOCATION_SITES=<count>: also prints the <count> call stacks that allocated most.
    const char* const sitesWanted = std::getenv("PWK_ALLOCATION_SITES");
    const auto sites = sitesWanted != nullptr ? std::make_unique<Bench::AllocationSites>() : nullptr;
    for (auto _ : state) {
        StepRoom(*room, guests, [&] {
            std::optional<Bench::AllocationSites::Recording> recording;
            if (sites) {
                recording.emplace(*sites);
            }
            const std::int64_t before = HeapAllocations.load();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMicroseconds();
            TickHost(*host);
            const double cpuTicked = ThreadCpuMicroseconds();
            StepHostEngine(engine);
            const double cpuEnd = ThreadCpuMicroseconds();
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const std::int64_t allocated = HeapAllocations.load() - before;
            recording.reset();
            frames.Frame.Add(cpuEnd - cpuStart, allocated);
            frames.BareCpu.Add(cpuTicked - cpuStart);
            frames.Wall.Add(std::chrono::duration<double, std::micro>(elapsed).count());
        });
    }
    if (sites) {
        sites->Report(stderr, static_cast<std::size_t>(std::max(1L, std::strtol(sitesWanted, nullptr, 10))),
                      static_cast<double>(std::max<std::int64_t>(1, frames.Count())));
    }
    // Every packet's bytes once per receiver, shared among the three guests, over the measured seconds.
    const auto& sent = tap->SentWireTexts();
    double bytes = 0.0;
    for (std::size_t i = firstSent; i < sent.size(); ++i) {
        const double receivers = sent[i].Receivers.empty() ? 3.0 : static_cast<double>(sent[i].Receivers.size());
        bytes += static_cast<double>(sent[i].WireText.size()) * receivers / 3.0;
    }
    const double seconds = static_cast<double>(frames.Count()) * StoreRoom::FrameSeconds;
    Bench::ReportLiveFrame(state, frames, bytes / std::max(seconds, StoreRoom::FrameSeconds));
    state.counters["customers"] =
        static_cast<double>(room->Host().Store->CustomerEntityAuthority()->CaptureActiveCustomers().size());
}
BENCHMARK(LiveStoreDay)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The stream a packet belongs to: its kind, and for ephemeral batches each state type, which gets the packet's
// bytes in proportion to its items' encoded size.
void AddStreamBytes(const Networking::Protocol::IWireCodec& codec, const Networking::Protocol::WireEnvelope& envelope,
                    double bytes, std::map<std::string, double>& streams) {
    using Networking::Protocol::WireMessageKind;
    if (envelope.Kind == WireMessageKind::Ephemeral) {
        std::optional<Networking::Protocol::EphemeralBatchMessage> batch;
        if (codec.TryDecodePayload(envelope.Payload, batch).Success() && !batch->Items.empty()) {
            std::map<std::uint16_t, double> shares;
            double whole = 0.0;
            for (const auto& item : batch->Items) {
                if (item) {
                    const auto size = static_cast<double>(codec.EncodePayload(*item).size());
                    shares[item->StateTypeId] += size;
                    whole += size;
                }
            }
            for (const auto& [type, share] : shares) {
                streams["Ephemeral." + std::to_string(type)] += bytes * share / std::max(1.0, whole);
            }
            return;
        }
    }
    streams[Networking::Protocol::ToString(envelope.Kind)] += bytes;
}

// What the host sends each guest over 30 s of the open store, in bytes per guest per second by stream.
void GuestStreams(benchmark::State& state) {
    constexpr double Seconds = 30.0;
    std::shared_ptr<Runtime::Testing::WireTapTransport> tap;
    const auto room = MakeStore(&tap);
    auto host = room->Host().Composition->Kernel();
    const auto guests = GuestKernels(*room);
    const Networking::Protocol::JsonWireCodec codec;
    std::map<std::string, double> streams;
    std::map<std::uint16_t, Bench::CommitShare> commitEvents;
    double total = 0.0;
    Foundation::Threading::Dispatcher::Scope scope(room->Bench().Dispatcher());
    for (auto _ : state) {
        const std::size_t start = tap->SentWireTexts().size();
        const auto frames = static_cast<std::int32_t>(Seconds / StoreRoom::FrameSeconds);
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            StepRoom(*room, guests, [&] { host->Tick(StoreRoom::FrameSeconds); });
        }
        const auto& sent = tap->SentWireTexts();
        for (std::size_t i = start; i < sent.size(); ++i) {
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            if (!codec.TryDecode(sent[i].WireText, envelope).Success()) {
                continue;
            }
            // A broadcast reaches every guest; a targeted packet each of its receivers.
            const double receivers = sent[i].Receivers.empty() ? 3.0 : static_cast<double>(sent[i].Receivers.size());
            const double perGuest = static_cast<double>(sent[i].WireText.size()) * receivers / 3.0 / Seconds;
            AddStreamBytes(codec, *envelope, perGuest, streams);
            Bench::AddCommitEvents(codec, *envelope, perGuest, commitEvents);
            total += perGuest;
        }
    }
    const auto runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["B_per_guest_s"] = total / runs;
    std::fprintf(stderr, "Bytes per guest per second by stream (%.0f s, 3 guests):\n", Seconds);
    for (const auto& [stream, bytes] : streams) {
        state.counters["B/s " + stream] = bytes / runs;
        std::fprintf(stderr, "  %-24s %10.1f\n", stream.c_str(), bytes / runs);
    }
    Bench::PrintCommitEvents(stderr, "GuestStreams", commitEvents, Seconds * runs);
}
BENCHMARK(GuestStreams)->Iterations(1)->Unit(benchmark::kMillisecond);

Persistence::Documents::SaveDocumentHeader Header() {
    return {Persistence::Documents::SaveKind::Store, Session::StoreDay::Testing::SlotId,
            Session::StoreDay::Testing::HostId, 1, 1'700'000'000'000};
}

// Holds the store at a capture boundary, as the checkpoint's drain does, while `capture` runs.
template <class Capture>
void AtCaptureBoundary(StoreRoom& room, Capture capture) {
    auto& commands = room.Host().Server().Commands();
    commands.SetPersistenceCaptureRequested(true);
    Session::StoreDay::Testing::Require(room.StepUntil([&] { return room.Host().Store->CanCaptureCheckpoint(); }),
                                        "No capture boundary was reached.");
    capture();
    commands.SetPersistenceCaptureRequested(false);
}

// What the runtime thread does for a checkpoint: every section's payload, as one document.
void CheckpointCapture(benchmark::State& state) {
    const auto room = MakeStore();
    auto& saves = *room->Host().Saves;
    std::size_t bytes = 0;
    AtCaptureBoundary(*room, [&] {
        for (auto _ : state) {
            const auto document = saves.Capture(Header());
            bytes = 0;
            for (const auto& section : document.Sections) {
                bytes += section.Payload.size();
            }
            benchmark::DoNotOptimize(bytes);
        }
    });
    state.counters["section_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(CheckpointCapture)->Iterations(200)->Unit(benchmark::kMicrosecond);

// What the worker does with it: encode, seal and write the file atomically (with its backup).
void SealedCheckpointWrite(benchmark::State& state) {
    std::optional<Persistence::Documents::SaveDocument> captured;
    const auto room = MakeStore();
    AtCaptureBoundary(*room, [&] { captured = room->Host().Saves->Capture(Header()); });
    const auto& document = *captured;
    Persistence::Testing::ScratchDirectory scratch;
    Persistence::Storage::SaveRepository repository(
        std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(scratch.Path()),
        std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
            64, Persistence::Testing::RandomProtection()));
    std::size_t written = 0;
    std::vector<double> wallMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        written = repository.Save(Session::StoreDay::Testing::SlotId, document).size();
        wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(wallMs.begin(), wallMs.end());
    state.counters["file_bytes"] = static_cast<double>(written);
    state.counters["wall_ms"] = wallMs[wallMs.size() / 2];  // the median write, syncs included
    state.counters["wall_max_ms"] = wallMs.back();
}
BENCHMARK(SealedCheckpointWrite)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
