// The live host's whole frame on the store room, as a headless host process runs it (LiveStoreDayRoom): the
// store room's devices over the real router, the host's engine with the store room's scene (its navigation mesh
// with the customers walking on it as crowd agents, the street, the road, the counters, physics), 60 customers,
// three guests sending what bots at the keyboard send: the first takes the counter and serves whoever queues (its
// scans, payments and lease renewals are commands), the other two walk to and fro in front of it (their poses).
// Reported as LiveStoreDay is: the host frame's thread CPU (p50, p99), its wall time, its allocations, the bytes
// each guest receives per second, with the bare kernel tick of the same run beside them; and here each stream's
// share of the guest bytes, the packets each guest received a second by kind, and the customers served while
// measured. With PWK_ALLOCATION_SITES=<count> in the environment it also prints the <count> call stacks that
// allocated most in the measured frames; with PWK_STREAM_DUMP=<file> it writes every packet the host sent while
// measured to that file, one a line: the measured frame it left in, its receivers (0 for all), its wire text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The packaged content, read from the source tree.
static const std::string LiveRoomDataDirectory = PWK_LIVE_ROOM_DATA_DIR;
#define PWK_SOURCE_DATA_DIR LiveRoomDataDirectory
#define PWK_SOURCE_TABLES_DIR (std::filesystem::path(LiveRoomDataDirectory) / "tables")

#include "core/crypto/random.hpp"
#include "core/foundation/diagnostics/heap_allocation_count_for_tests.hpp"
#include "core/protocol/game_type_ids.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/testing/wire_tap_transport_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"
#include "bench_allocation_sites.hpp"
#include "bench_frame_figures.hpp"
#include "bench_stream_names.hpp"
#include "session/store_room/store_room_crowded_content_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Session::StoreRoom;
using Features::StoreDay::Shared::StoreDayPhase;
using Foundation::Diagnostics::Testing::HeapAllocations;
using Runtime::Testing::BenchRoom;

constexpr std::size_t Customers = 60;
constexpr std::size_t Guests = 3;
constexpr double FrameSeconds = Testing::FrameSeconds;

// Counts the engine's log lines and keeps none (a live host writes them to its standard error).
class CountingLogSink final : public Engine::ILogSink {
public:
    void Write(const Engine::LogEntry&) override { Lines.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<std::int64_t> Lines{0};
};

// The packaged content with a 60 s day whose arrivals keep 60 customers in the store for the measured seconds.
const StoreRoomContent& Content() {
    static const StoreRoomContent content = Testing::LoadCrowdedContent(static_cast<std::int64_t>(Customers));
    return content;
}

// The host (its room transport tapped) and three guests on one bench; the host's engine runs the store room's
// scene as a headless host process builds it. Devices are declared after the bench, so they go first.
struct LiveRoom {
    std::shared_ptr<CountingLogSink> Log = std::make_shared<CountingLogSink>();
    Engine::EngineInstance HostEngine{[this] {
        auto options = Engine::Testing::TestOptions();
        options.LogSink = Log;
        return options;
    }()};
    std::unique_ptr<Session::StoreScene::StoreScene> Scene;
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
    std::shared_ptr<Runtime::Testing::WireTapTransport> HostTap;
    std::unique_ptr<StoreRoomDevice> Host;
    std::vector<std::unique_ptr<StoreRoomDevice>> GuestDevices;
    std::vector<std::shared_ptr<Runtime::GameRuntimeKernel>> GuestKernels;
    std::vector<std::unique_ptr<StoreRoomPlayerActions>> Actions;
    std::filesystem::path Directory =
        std::filesystem::temp_directory_path() / ("store-live-bench-" + Crypto::NewRandomHexId128());
    double Now = 0.0;
    std::int64_t Frames = 0;
    // The customers the cashier's payments settled.
    std::int64_t Paid = 0;

    LiveRoom() {
        HostEngine.Scenes().Register("Store", [](Engine::Scene) {});
        HostEngine.Start("Store");
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.GuestCount = static_cast<std::int32_t>(Guests);
        settings.SaveDirectory = Directory;
        settings.SaveProtection = Testing::TestSaveProtection();
        Host = std::make_unique<StoreRoomDevice>(Content(), std::move(settings));
        Scene = BuildStoreRoomScene(HostEngine.Scenes().ActiveScene(), Content(), Host->Construction().Replica());
        HostTap = std::make_shared<Runtime::Testing::WireTapTransport>(Bench.DevelopmentNetwork()->CreateEndpoint(
            BenchRoom::HostId, std::string("network.development.") + BenchRoom::HostId,
            Networking::Loopback::DevelopmentNetworkConditions::Direct()));
        auto composition = Host->Compose(HostTap, Bench.Clock());
        Bench.AddKernel(BenchRoom::HostId, composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *composition, [this] { return Host->Construction().Client()->IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition, 20.0); });
        // The host's own player is scripted (it stands by; the guests play), as in a headless host process.
        auto motion = MotionOf(*Scene);
        motion.ScriptedPlayer = true;
        Host->BindScene(HostEngine, HostEngine.Scenes().ActiveScene(), std::move(motion));
        for (std::size_t i = 0; i < Guests; ++i) {
            Join("guest-" + std::to_string(i + 1));
            if (i == 0) {
                GrantSelling(GuestDevices.front()->Composition()->Router()->LocalPlayerId());
            }
        }
    }
    LiveRoom(const LiveRoom&) = delete;
    LiveRoom& operator=(const LiveRoom&) = delete;
    ~LiveRoom() {
        Actions.clear();
        GuestKernels.clear();
        try {
            Bench.ShutdownAll();
        } catch (...) {
        }
        for (auto& guest : GuestDevices) {
            guest->Shutdown();
        }
        Host->Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(Directory, ignored);
    }

    void Join(const std::string& playerId) {
        StoreRoomSettings settings;
        settings.Host = false;
        settings.PlayerId = playerId;
        auto device = std::make_unique<StoreRoomDevice>(Content(), settings);
        auto composition = device->Compose(BenchRoom::Endpoint(Bench, playerId), Bench.Clock());
        Bench.AddKernel(playerId, composition->Kernel());
        GuestKernels.push_back(composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*composition);
        auto* joined = device.get();
        Require(StepUntil(
                    [&] {
                        return joined->Construction().Client()->IsReady() &&
                               composition->Router()->ClientGameplayStarted() &&
                               joined->Construction().Replica()->HasSnapshot();
                    },
                    20.0),
                "A guest did not join.");
        const std::string self = composition->Router()->LocalPlayerId();
        device->Inventory()->RefreshLocalPlayerId(self);
        device->Economy()->RefreshLocalPlayerId(self);
        device->Store()->RefreshLocalPlayerId(self);
        Actions.push_back(std::make_unique<StoreRoomPlayerActions>(*device, PlacesOf(*Scene)));
        GuestDevices.push_back(std::move(device));
    }

    // The host gives the first guest the selling right (command 650), which carries the management right.
    void GrantSelling(const std::string& guest) {
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Features::RoomPlayers::Shared::RoomPlayerRequest{guest, true, false});
        Require(Host->Composition()->Client()->TrySubmitIntent(
                    Client::Entry::ClientIntent{Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload}),
                "The selling right was refused.");
        Require(StepUntil([&] { return Host->Store()->Social().CanManage(guest); }, 20.0),
                "The guest did not get the selling right.");
    }

    static void Require(bool held, const char* what) {
        if (!held) {
            throw std::runtime_error(what);
        }
    }

    // What the guests' players do this frame: the first serves at the counter, the others walk in front of it.
    void PlayGuests() {
        Now += FrameSeconds;
        const auto& places = Actions.front()->Places();
        Actions.front()->Tick(Now, places.Cashier, 180.0f);
        for (std::size_t i = 1; i < Actions.size(); ++i) {
            const float sway = static_cast<float>(std::sin(Now * 0.7 + static_cast<double>(i)));
            const Engine::Vec3 place = places.Cashier + Engine::Vec3(2.0f * sway, 0.0f, 2.0f + static_cast<float>(i));
            Actions[i]->Tick(Now, place, 90.0f * sway);
        }
        if (++Frames % 15 == 0) {
            const auto action = Actions.front()->Interact();
            Paid += action == StoreRoomPlayerAction::Paid ? 1 : 0;
        }
    }

    // One frame of the room: the clock and dispatcher, the guests' players, then the host's kernel tick and engine
    // step (`host`, measured by the caller), then the guests' kernels.
    template <class Host>
    void Frame(Host host) {
        Foundation::Threading::Dispatcher::Scope scope(Bench.Dispatcher());
        Bench.Advance(FrameSeconds);
        Bench.Dispatcher().RunPending();
        if (!Actions.empty()) {
            PlayGuests();
        }
        host();
        for (const auto& guest : GuestKernels) {
            guest->Tick(FrameSeconds);
        }
    }

    void PlainFrame() {
        Frame([this] {
            Bench.Runtime(BenchRoom::HostId).Kernel->Tick(FrameSeconds);
            HostEngine.Step(FrameSeconds);
        });
    }

    bool StepUntil(const std::function<bool()>& done, double seconds) {
        const auto frames = static_cast<std::int64_t>(seconds / FrameSeconds) + 1;
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            if (done()) {
                return true;
            }
            PlainFrame();
        }
        return done();
    }

    std::size_t CustomersInside() const {
        return Host->Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size();
    }
};

using Foundation::Diagnostics::ThreadCpuMicroseconds;

// The host's kernel tick and engine step in frames of their own, so a profiler can collect them alone
// (`valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*LiveRoomHost*'`).
[[gnu::noinline]] void LiveRoomHostTick(Runtime::GameRuntimeKernel& kernel) { kernel.Tick(FrameSeconds); }
[[gnu::noinline]] void LiveRoomHostEngineStep(Engine::EngineInstance& engine) { engine.Step(FrameSeconds); }

using Networking::Protocol::WireMessageKind;

using Bench::StreamOf;

// Adds one sent packet's bytes per guest to its streams: an ephemeral batch shared out among its states by their
// encoded size, any other packet to its kind's stream.
// With `commitEvents`, a commit's bytes are also shared out among its events' types there.
void AddStreams(const Networking::Protocol::IWireCodec& codec, const std::string& wireText, double perGuest,
                std::map<std::string, double>& streams,
                std::map<std::uint16_t, Bench::CommitShare>* commitEvents = nullptr) {
    std::optional<Networking::Protocol::WireEnvelope> envelope;
    if (!codec.TryDecode(wireText, envelope).Success()) {
        streams["undecoded"] += perGuest;
        return;
    }
    if (commitEvents != nullptr) {
        Bench::AddCommitEvents(codec, *envelope, perGuest, *commitEvents);
    }
    std::optional<Networking::Protocol::EphemeralBatchMessage> batch;
    if (envelope->Kind != WireMessageKind::Ephemeral || !codec.TryDecodePayload(envelope->Payload, batch).Success() ||
        !batch || batch->Items.empty()) {
        streams[StreamOf(envelope->Kind)] += perGuest;
        return;
    }
    std::map<std::string, double> shares;
    double whole = 0.0;
    for (const auto& item : batch->Items) {
        if (item) {
            const auto size = static_cast<double>(codec.EncodePayload(*item).size());
            shares[StreamOf(item->StateTypeId)] += size;
            whole += size;
        }
    }
    for (const auto& [stream, share] : shares) {
        streams[stream] += perGuest * share / std::max(1.0, whole);
    }
}

// A sent packet's kind as the packet counts name it: its stream, "ephemeral" for an ephemeral batch.
std::string PacketKindOf(const Networking::Protocol::IWireCodec& codec, const std::string& wireText) {
    std::optional<Networking::Protocol::WireEnvelope> envelope;
    if (!codec.TryDecode(wireText, envelope).Success()) {
        return "undecoded";
    }
    return envelope->Kind == WireMessageKind::Ephemeral ? "ephemeral" : StreamOf(envelope->Kind);
}

void LiveStoreDayRoom(benchmark::State& state) {
    LiveRoom room;
    auto& host = *room.Host;
    Testing::PriceThePackagedProducts(*room.GuestDevices.front());
    room.StepUntil([] { return false; }, 1.0);
    room.GuestDevices.front()->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
    if (!room.StepUntil([&] { return host.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }, 10.0)) {
        state.SkipWithError("the day did not open");
        return;
    }
    if (!room.StepUntil([&] { return room.CustomersInside() >= Customers; }, 40.0)) {
        state.SkipWithError("the store did not fill with customers");
        return;
    }
    // The counter's first payment: the queue moves from here on, as it does for the rest of a busy day.
    if (!room.StepUntil([&] { return room.Paid > 0; }, 40.0)) {
        state.SkipWithError("nobody was served at the counter");
        return;
    }
    auto& kernel = *host.Composition()->Kernel();
    Bench::LiveFrames frames;
    std::size_t fewest = Customers;
    const std::size_t firstSent = room.HostTap->SentWireTexts().size();
    const std::int64_t firstLogLines = room.Log->Lines.load();
    const std::int64_t paidBefore = room.Paid;
    const char* const sitesWanted = std::getenv("PWK_ALLOCATION_SITES");
    const auto sites = sitesWanted != nullptr ? std::make_unique<Bench::AllocationSites>() : nullptr;
    std::vector<std::size_t> sentByFrame;  // the tap's sent packets after each measured frame
    sentByFrame.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        room.Frame([&] {
            std::optional<Bench::AllocationSites::Recording> recording;
            if (sites) {
                recording.emplace(*sites);
            }
            const std::int64_t before = HeapAllocations.load();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMicroseconds();
            LiveRoomHostTick(kernel);
            const double cpuTicked = ThreadCpuMicroseconds();
            LiveRoomHostEngineStep(room.HostEngine);
            const double cpuEnd = ThreadCpuMicroseconds();
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const std::int64_t allocated = HeapAllocations.load() - before;
            recording.reset();
            frames.Frame.Add(cpuEnd - cpuStart, allocated);
            frames.BareCpu.Add(cpuTicked - cpuStart);
            frames.Wall.Add(std::chrono::duration<double, std::micro>(elapsed).count());
        });
        fewest = std::min(fewest, room.CustomersInside());
        sentByFrame.push_back(room.HostTap->SentWireTexts().size());
    }
    // Every packet's bytes once per receiver, shared among the three guests, over the measured seconds.
    const Networking::Protocol::JsonWireCodec codec;
    const auto& sent = room.HostTap->SentWireTexts();
    const double seconds = std::max(static_cast<double>(frames.Count()) * FrameSeconds, FrameSeconds);
    std::map<std::string, double> streams;
    std::map<std::uint16_t, Bench::CommitShare> commitEvents;
    double bytes = 0.0;
    std::map<std::string, double> packets;  // packets each guest received a second, by kind
    const char* const dumpPath = std::getenv("PWK_STREAM_DUMP");
    std::FILE* const dump = dumpPath != nullptr ? std::fopen(dumpPath, "w") : nullptr;
    for (std::size_t i = firstSent; i < sent.size(); ++i) {
        if (dump != nullptr) {
            const auto frame = std::upper_bound(sentByFrame.begin(), sentByFrame.end(), i) - sentByFrame.begin();
            std::fprintf(dump, "%td\t%zu\t%s\n", frame, sent[i].Receivers.size(), sent[i].WireText.c_str());
        }
        const double receivers =
            sent[i].Receivers.empty() ? static_cast<double>(Guests) : static_cast<double>(sent[i].Receivers.size());
        const double perGuest =
            static_cast<double>(sent[i].WireText.size()) * receivers / static_cast<double>(Guests) / seconds;
        AddStreams(codec, sent[i].WireText, perGuest, streams, &commitEvents);
        packets[PacketKindOf(codec, sent[i].WireText)] += receivers / static_cast<double>(Guests) / seconds;
        bytes += perGuest;
    }
    if (dump != nullptr) {
        std::fclose(dump);
    }
    Bench::ReportLiveFrame(state, frames, bytes);
    if (sites) {
        sites->Report(stderr, static_cast<std::size_t>(std::max(1L, std::strtol(sitesWanted, nullptr, 10))),
                      static_cast<double>(std::max<std::int64_t>(1, frames.Count())));
    }
    state.counters["customers"] = static_cast<double>(room.CustomersInside());
    state.counters["fewest_customers"] = static_cast<double>(fewest);
    state.counters["paid_while_measured"] = static_cast<double>(room.Paid - paidBefore);
    state.counters["log_lines"] = static_cast<double>(room.Log->Lines.load() - firstLogLines);
    std::fprintf(stderr, "LiveStoreDayRoom: bytes per guest per second by stream (%.0f s, %zu guests):\n", seconds,
                 Guests);
    for (const auto& [stream, share] : streams) {
        std::fprintf(stderr, "  %-24s %10.1f\n", stream.c_str(), share);
    }
    std::fprintf(stderr, "LiveStoreDayRoom: packets each guest received a second by kind:");
    for (const auto& [kind, rate] : packets) {
        std::fprintf(stderr, " %s %.2f", kind.c_str(), rate);
    }
    std::fprintf(stderr, "\n");
    Bench::PrintCommitEvents(stderr, "LiveStoreDayRoom", commitEvents, seconds);
}
BENCHMARK(LiveStoreDayRoom)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
