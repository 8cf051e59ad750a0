// The running store on the host: one fixed store tick (every authority and module in its phases) with four players
// in the room and 60 customers in the store on the default content, reported as p50 and p99 microseconds per tick
// and allocations per tick; a store checkpoint's capture on the runtime thread, and its sealed write as the
// worker does it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The packaged tables, world and catalog, read from the source tree.
static const std::filesystem::path BenchDataDirectory =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
#define PWK_SOURCE_TABLES_DIR (BenchDataDirectory / "tables")
#define PWK_SOURCE_INVENTORY_DIR (BenchDataDirectory / "inventory").string()
#define PWK_SOURCE_CONSTRUCTION_DIR (BenchDataDirectory / "construction")

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Foundation::Diagnostics::Testing::HeapAllocations;
using Session::StoreDay::Testing::StoreRoom;

constexpr std::size_t Customers = 60;

// Four players in an open store with 60 customers inside, built once.
StoreRoom& Store() {
    static std::unique_ptr<StoreRoom> room = [] {
        Session::StoreDay::Testing::StoreRoomOptions options;
        options.DaySeconds = 120;
        options.CheckpointSeconds = 1.0e6;
        options.CustomersEdit = [](Json::Value& row) {
            namespace Tables = DataTables::Testing;
            Tables::Set(row, "MaxActiveCustomers", Json::Value::Integer(static_cast<std::int64_t>(Customers)));
            Tables::Set(row, "BaseDailyCustomerCount", Json::Value::Integer(480));
            Tables::Set(row, "MaximumDailyPlan", Json::Value::Integer(512));
        };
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
    }();
    return *room;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void StoreTick(benchmark::State& state) {
    auto& room = Store();
    auto& bench = room.Bench();
    auto host = room.Host().Composition->Kernel();
    std::vector<std::shared_ptr<Runtime::GameRuntimeKernel>> guests;
    for (std::size_t i = 0; i < 3; ++i) {
        guests.push_back(room.Guest(i).Composition->Kernel());
    }
    std::vector<double> micros;
    micros.reserve(4096);
    std::int64_t allocations = 0;
    std::size_t inside = 0;
    Foundation::Threading::Dispatcher::Scope scope(bench.Dispatcher());
    for (auto _ : state) {
        bench.Advance(StoreRoom::FrameSeconds);
        bench.Dispatcher().RunPending();
        const std::int64_t before = HeapAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        host->Tick(StoreRoom::FrameSeconds);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        allocations += HeapAllocations.load() - before;
        micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        for (auto& guest : guests) {
            guest->Tick(StoreRoom::FrameSeconds);
        }
        inside = std::max(inside, room.Host().Store->CustomerEntityAuthority()->CaptureActiveCustomers().size());
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["allocations_per_tick"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["customers"] = static_cast<double>(inside);
}
BENCHMARK(StoreTick)->Iterations(600)->Unit(benchmark::kMicrosecond);

Persistence::Documents::SaveDocumentHeader Header() {
    return {Persistence::Documents::SaveKind::Store, Session::StoreDay::Testing::SlotId,
            Session::StoreDay::Testing::HostId, 1, 1'700'000'000'000};
}

// Holds the store at a capture boundary, as the checkpoint's drain does, while `capture` runs.
template <class Capture>
void AtCaptureBoundary(Capture capture) {
    auto& room = Store();
    auto& commands = room.Host().Server().Commands();
    commands.SetPersistenceCaptureRequested(true);
    Session::StoreDay::Testing::Require(room.StepUntil([&] { return room.Host().Store->CanCaptureCheckpoint(); }),
                                        "No capture boundary was reached.");
    capture();
    commands.SetPersistenceCaptureRequested(false);
}

// What the runtime thread does for a checkpoint: every section's payload, as one document.
void CheckpointCapture(benchmark::State& state) {
    auto& saves = *Store().Host().Saves;
    std::size_t bytes = 0;
    AtCaptureBoundary([&] {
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
BENCHMARK(CheckpointCapture)->Unit(benchmark::kMicrosecond);

// What the worker does with it: encode, seal and write the file atomically (with its backup).
void SealedCheckpointWrite(benchmark::State& state) {
    std::optional<Persistence::Documents::SaveDocument> captured;
    AtCaptureBoundary([&] { captured = Store().Host().Saves->Capture(Header()); });
    const auto& document = *captured;
    Persistence::Testing::ScratchDirectory scratch;
    Persistence::Storage::SaveRepository repository(
        std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(scratch.Path()),
        std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
            64, Persistence::Testing::RandomProtection()));
    std::size_t written = 0;
    for (auto _ : state) {
        written = repository.Save(Session::StoreDay::Testing::SlotId, document).size();
    }
    state.counters["file_bytes"] = static_cast<double>(written);
}
BENCHMARK(SealedCheckpointWrite)->Unit(benchmark::kMillisecond);

}  // namespace
