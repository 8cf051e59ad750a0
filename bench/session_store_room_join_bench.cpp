// A guest joining a store room, from its handshake to Ready (bench seconds at 60 frames a second and the wall
// time the join took), beside the bare baseline in the same run: the same join into an empty store whose day has
// not opened, so its snapshot is as small as a store's gets. The store with customers is the host's open day
// after 15 s, its customers walking on the store scene's mesh and two guests in the room already; the crowded store
// is the same with 60 customers inside (a 60 s day whose arrivals fill the store, as the live room bench plays it).
//
// Reported per case, each figure the median of its joins: the milliseconds to Ready and to the gameplay start
// (and the slowest join's), the wall milliseconds, the snapshot's chunks and bytes on the wire, and where the time
// went (milliseconds from the handshake to the host's Welcome, to its SnapshotBegin, to its last chunk, to its
// SnapshotEnd, to its authority Ready and to its GameplayStart), and what the joining guest sent until Ready: its
// packets on the wire, the frames its send budget (30 a second, 3 at once) held a packet back, and how many of them
// were control receipts. PWK_JOIN_TIMELINE=1 prints, frame by frame, what each side queued for the other.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The packaged content, read from the source tree.
static const std::string BenchDataDirectory =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
#define PWK_SOURCE_DATA_DIR BenchDataDirectory
#define PWK_SOURCE_TABLES_DIR (std::filesystem::path(BenchDataDirectory) / "tables")


#include "core/crypto/random.hpp"
#include "core/protocol/wire_codec.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "session/store_room/store_room_crowded_content_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Session::StoreRoom;
using Features::StoreDay::Shared::StoreDayPhase;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::WireMessageKind;

// One join as it was measured.
struct JoinFigures {
    double ReadyMilliseconds = 0.0;
    double GameplayMilliseconds = 0.0;
    double WallMilliseconds = 0.0;
    double Chunks = 0.0;
    double SnapshotWireBytes = 0.0;
    // Milliseconds from the handshake to the first send of each kind to the joining guest (-1 when none went).
    double WelcomeMilliseconds = -1.0;
    double BeginMilliseconds = -1.0;
    double LastChunkMilliseconds = -1.0;
    double EndMilliseconds = -1.0;
    double AuthorityReadyMilliseconds = -1.0;
    double GameplayStartMilliseconds = -1.0;
    // What the guest sent until its Ready.
    double GuestWireSends = 0.0;
    double GuestRateLimitedFrames = 0.0;
    double GuestReceipts = 0.0;
};

std::int64_t SendsOnTheWire(const Runtime::Testing::WireTapTransport& tap) {
    return tap.Inner()->CaptureDiagnostics().SendAttempts;
}

// Frame by frame: the kinds the host queued for the joining guest and the kinds the guest queued.
void PrintTimeline(const std::vector<Runtime::Testing::WireTapTransport::SentWire>& host, std::size_t from,
                   const std::vector<std::size_t>& hostByFrame, const std::string& playerId,
                   const std::vector<Runtime::Testing::WireTapTransport::SentWire>& guest,
                   const std::vector<std::size_t>& guestByFrame) {
    static const Networking::Protocol::JsonWireCodec codec;
    const auto kinds = [&](const std::vector<Runtime::Testing::WireTapTransport::SentWire>& sent, std::size_t begin,
                           std::size_t end, bool toGuest) {
        std::string text;
        for (std::size_t i = begin; i < end && i < sent.size(); ++i) {
            const auto& receivers = sent[i].Receivers;
            const bool reachesGuest =
                receivers.empty() || std::find(receivers.begin(), receivers.end(), playerId) != receivers.end();
            if (toGuest && !reachesGuest) {
                continue;
            }
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            if (codec.TryDecode(sent[i].WireText, envelope).Success()) {
                text += " " + Networking::Protocol::ToString(envelope->Kind);
            }
        }
        return text;
    };
    std::size_t hostAt = from;
    std::size_t guestAt = 0;
    for (std::size_t frame = 0; frame < hostByFrame.size() && frame < guestByFrame.size(); ++frame) {
        std::fprintf(stderr, "%3zu host:%s\n    guest:%s\n", frame + 1,
                     kinds(host, hostAt, hostByFrame[frame], true).c_str(),
                     kinds(guest, guestAt, guestByFrame[frame], false).c_str());
        hostAt = hostByFrame[frame];
        guestAt = guestByFrame[frame];
    }
}

// Joins a guest under `playerId` to the room and steps every device (and `frame`, once a frame) until the guest's
// gameplay started; the host's room transport must be tapped. False when it did not within 20 s.
bool JoinAndMeasure(Testing::Room& room, const std::string& playerId, const std::function<void()>& frame,
                    std::vector<std::unique_ptr<StoreRoomDevice>>& devices, JoinFigures& figures) {
    const std::size_t from = room.HostTap->SentWireTexts().size();
    std::vector<std::size_t> sentByFrame;  // the tap's packet count at the end of each frame of the join
    std::vector<std::size_t> guestSentByFrame;
    const double started = room.Bench.Now();
    const auto wallStarted = std::chrono::steady_clock::now();
    StoreRoomSettings settings;
    settings.Host = false;
    settings.PlayerId = playerId;
    auto device = std::make_unique<StoreRoomDevice>(Testing::Packaged(), settings);
    const auto guestTap =
        std::make_shared<Runtime::Testing::WireTapTransport>(room.Bench.DevelopmentNetwork()->CreateEndpoint(
            playerId, "network.development." + playerId, Networking::Loopback::DevelopmentNetworkConditions::Direct()));
    auto composition = device->Compose(guestTap, room.Bench.Clock());
    room.Bench.AddKernel(playerId, composition->Kernel());
    room.Bench.StartAll();
    Testing::BenchRoom::BeginHandshake(*composition);
    const auto& router = *composition->Router();
    bool ready = false;
    bool stepped = false;  // the first call comes before the first frame
    const std::int64_t wireAtStart = SendsOnTheWire(*guestTap);
    const bool joined = room.StepUntil([&] {
        if (stepped) {
            sentByFrame.push_back(room.HostTap->SentWireTexts().size());
            guestSentByFrame.push_back(guestTap->SentWireTexts().size());
        }
        stepped = true;
        if (!ready && router.SessionState() == NetworkSessionState::Ready) {
            ready = true;
            figures.ReadyMilliseconds = (room.Bench.Now() - started) * 1000.0;
            figures.GuestWireSends = static_cast<double>(SendsOnTheWire(*guestTap) - wireAtStart);
            figures.GuestRateLimitedFrames =
                static_cast<double>(guestTap->Inner()->CaptureDiagnostics().RateLimitedTicks);
            for (const auto& sent : guestTap->SentEnvelopes()) {
                figures.GuestReceipts += sent.Envelope.Kind == WireMessageKind::ControlReceipt ? 1.0 : 0.0;
            }
        }
        if (router.ClientGameplayStarted() && device->Construction().Client()->IsReady()) {
            return true;
        }
        frame();
        return false;
    });
    figures.GameplayMilliseconds = (room.Bench.Now() - started) * 1000.0;
    figures.WallMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStarted).count();
    devices.push_back(std::move(device));
    if (!joined) {
        return false;
    }
    // Each packet the host sent the guest, placed in the frame it was queued in.
    static const Networking::Protocol::JsonWireCodec codec;
    const auto& wire = room.HostTap->SentWireTexts();
    std::size_t frameIndex = 0;
    for (std::size_t i = from; i < wire.size(); ++i) {
        while (frameIndex < sentByFrame.size() && sentByFrame[frameIndex] <= i) {
            ++frameIndex;
        }
        const auto& receivers = wire[i].Receivers;
        if (receivers.size() != 1 || receivers.front() != playerId) {
            continue;
        }
        std::optional<Networking::Protocol::WireEnvelope> envelope;
        if (!codec.TryDecode(wire[i].WireText, envelope).Success()) {
            continue;
        }
        const double at = static_cast<double>(frameIndex + 1) * Testing::FrameSeconds * 1000.0;
        const auto first = [&](double& field) {
            if (field < 0.0) {
                field = at;
            }
        };
        switch (envelope->Kind) {
            case WireMessageKind::Welcome:
                first(figures.WelcomeMilliseconds);
                break;
            case WireMessageKind::SnapshotBegin:
                first(figures.BeginMilliseconds);
                figures.SnapshotWireBytes += static_cast<double>(wire[i].WireText.size());
                break;
            case WireMessageKind::SnapshotChunk:
                figures.Chunks += 1.0;
                figures.LastChunkMilliseconds = at;
                figures.SnapshotWireBytes += static_cast<double>(wire[i].WireText.size());
                break;
            case WireMessageKind::SnapshotEnd:
                first(figures.EndMilliseconds);
                break;
            case WireMessageKind::Ready:
                first(figures.AuthorityReadyMilliseconds);
                break;
            case WireMessageKind::GameplayStart:
                first(figures.GameplayStartMilliseconds);
                break;
            default:
                break;
        }
    }
    if (std::getenv("PWK_JOIN_TIMELINE") != nullptr) {
        PrintTimeline(room.HostTap->SentWireTexts(), from, sentByFrame, playerId, guestTap->SentWireTexts(),
                      guestSentByFrame);
    }
    return true;
}

// Each figure as the median of the runs (the middle one, the upper of two), and the slowest run's milliseconds to
// the gameplay start beside it.
void Report(benchmark::State& state, const std::vector<JoinFigures>& runs) {
    if (runs.empty()) {
        return;
    }
    const auto median = [&](double JoinFigures::*field) {
        std::vector<double> values;
        for (const auto& run : runs) {
            values.push_back(run.*field);
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const std::pair<const char*, double JoinFigures::*> counters[] = {
        {"join_to_ready_ms", &JoinFigures::ReadyMilliseconds},
        {"join_to_gameplay_ms", &JoinFigures::GameplayMilliseconds},
        {"join_wall_ms", &JoinFigures::WallMilliseconds},
        {"snapshot_chunks", &JoinFigures::Chunks},
        {"snapshot_wire_bytes", &JoinFigures::SnapshotWireBytes},
        {"at_welcome_ms", &JoinFigures::WelcomeMilliseconds},
        {"at_begin_ms", &JoinFigures::BeginMilliseconds},
        {"at_last_chunk_ms", &JoinFigures::LastChunkMilliseconds},
        {"at_end_ms", &JoinFigures::EndMilliseconds},
        {"at_authority_ready_ms", &JoinFigures::AuthorityReadyMilliseconds},
        {"at_gameplay_start_ms", &JoinFigures::GameplayStartMilliseconds},
        {"guest_wire_sends", &JoinFigures::GuestWireSends},
        {"guest_rate_limited_frames", &JoinFigures::GuestRateLimitedFrames},
        {"guest_receipts", &JoinFigures::GuestReceipts},
    };
    for (const auto& [name, field] : counters) {
        state.counters[name] = median(field);
    }
    double slowest = 0.0;
    for (const auto& run : runs) {
        slowest = std::max(slowest, run.GameplayMilliseconds);
    }
    state.counters["join_to_gameplay_max_ms"] = slowest;
}

// The baseline: a guest joins a host that has just started, its day not opened.
void BM_JoinAnEmptyStore(benchmark::State& state) {
    std::vector<JoinFigures> runs;
    for (auto _ : state) {
        const auto directory =
            std::filesystem::temp_directory_path() / ("store-join-bench-" + Crypto::NewRandomHexId128());
        {
            std::vector<std::unique_ptr<StoreRoomDevice>> devices;
            Testing::Room room(directory, false, Testing::TestSaveProtection(), true, 1);
            JoinFigures figures;
            if (!JoinAndMeasure(room, Testing::Guest, [] {}, devices, figures)) {
                state.SkipWithError("the guest did not join");
            }
            runs.push_back(figures);
        }
        std::filesystem::remove_all(directory);
    }
    Report(state, runs);
}
BENCHMARK(BM_JoinAnEmptyStore)->Iterations(3)->Unit(benchmark::kMillisecond);

// A third guest joins the open day over `content` with customers inside, two guests already playing: the day opens,
// then runs until `filled` (at most 40 s).
void JoinABusyStore(benchmark::State& state, const StoreRoomContent& content,
                    const std::function<bool(StoreRoomDevice& host, double openSeconds)>& filled) {
    std::vector<JoinFigures> runs;
    double customers = 0.0;
    for (auto _ : state) {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), content);
        const auto directory =
            std::filesystem::temp_directory_path() / ("store-join-bench-" + Crypto::NewRandomHexId128());
        {
            std::vector<std::unique_ptr<StoreRoomDevice>> devices;
            StoreRoomSettings settings;
            settings.BossCalls = false;
            settings.GuestCount = 3;
            settings.SaveDirectory = directory;
            settings.SaveProtection = Testing::TestSaveProtection();
            Testing::Room room(content, std::move(settings), true);
            room.Host->BindScene(engine, engine.Scenes().ActiveScene(), MotionOf(*scene));
            auto& cashier = room.Join();
            room.GrantSelling();
            auto& walker = room.JoinAs("guest-2");
            const StoreRoomPlayerPlaces places = PlacesOf(*scene);
            std::vector<std::unique_ptr<StoreRoomPlayerActions>> actions;
            for (auto* guest : {&cashier, &walker}) {
                const std::string self = guest->Composition()->Router()->LocalPlayerId();
                guest->Inventory()->RefreshLocalPlayerId(self);
                guest->Economy()->RefreshLocalPlayerId(self);
                guest->Store()->RefreshLocalPlayerId(self);
                actions.push_back(std::make_unique<StoreRoomPlayerActions>(*guest, places));
            }
            double now = 0.0;
            int frames = 0;
            const auto frame = [&] {
                now += Testing::FrameSeconds;
                // The first guest serves at the counter; the second walks to and fro in front of it.
                actions[0]->Tick(now, places.Cashier, 180.0f);
                const float sway = static_cast<float>(std::sin(now * 0.7));
                actions[1]->Tick(now, places.Cashier + Engine::Vec3(2.0f * sway, 0.0f, 3.0f), 90.0f * sway);
                engine.Step(Testing::FrameSeconds);
                if (++frames % 15 == 0) {
                    actions[0]->Interact();
                }
            };
            const auto step = [&](const std::function<bool()>& done, double seconds) {
                return room.StepUntil(
                    [&] {
                        frame();
                        return done();
                    },
                    seconds);
            };
            Testing::PriceThePackagedProducts(cashier);
            step([] { return false; }, 1.0);
            cashier.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
            if (!step([&] { return cashier.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }, 10.0)) {
                state.SkipWithError("the day did not open");
                break;
            }
            const double opened = now;
            if (!step([&] { return filled(*room.Host, now - opened); }, 40.0)) {
                state.SkipWithError("the store did not fill");
                break;
            }
            customers = static_cast<double>(
                room.Host->Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size());
            JoinFigures figures;
            if (!JoinAndMeasure(room, "guest-3", frame, devices, figures)) {
                state.SkipWithError("the third guest did not join");
            }
            runs.push_back(figures);
        }
        std::filesystem::remove_all(directory);
    }
    Report(state, runs);
    state.counters["customers"] = customers;
}

// The packaged store's open day after 15 s.
void BM_JoinAStoreWithCustomers(benchmark::State& state) {
    JoinABusyStore(state, Testing::Packaged(), [](StoreRoomDevice&, double open) { return open >= 15.0; });
}
BENCHMARK(BM_JoinAStoreWithCustomers)->Iterations(1)->Unit(benchmark::kMillisecond);

// The crowded store: 60 customers inside.
void BM_JoinAStoreWithSixtyCustomers(benchmark::State& state) {
    JoinABusyStore(state, Testing::Crowded(), [](StoreRoomDevice& host, double) {
        return host.Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size() >= 60;
    });
}
BENCHMARK(BM_JoinAStoreWithSixtyCustomers)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
