// A short store day of a host and a guest device in one process over the development network (60 s business day,
// 60 frames a second of bench time): the host's customers walk on the store scene's mesh, the guest prices, opens
// and serves at the counter through the player's actions. Reported: the bytes the guest received per second of
// the open and closing day, and the customers paid.
//
// The same room with three guests: a third guest joining the open store with its customers inside (bench seconds
// from the handshake to Ready), then the bytes each guest receives per second in the middle of the day, by stream
// (what the host sent it, each ephemeral batch shared out among its states by their size).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The packaged content, read from the source tree.
static const std::string BenchDataDirectory =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
// The macro expands to a std::string variable, not a literal, so code that uses it can't join it
// to neighbouring string literals. It has to be defined ahead of the project headers, since a
// header that tests for the macro sees only what came before it.
#define PWK_SOURCE_DATA_DIR BenchDataDirectory

#include "core/crypto/random.hpp"
#include "core/protocol/game_type_ids.hpp"
#include "core/protocol/wire_codec.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"
#include "bench_stream_names.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Session::StoreRoom;
using Features::StoreDay::Shared::StoreDayPhase;

// Reads a running total, so callers take it twice and subtract. A transport that offers no
// diagnostics, or a null one, makes the cast yield null and the result 0; both readings are then 0
// and the reported rate is 0 as well.
std::int64_t ReceivedBytes(const StoreRoomDevice& device) {
    const auto* transport = dynamic_cast<const Networking::Transport::IWireTransportDiagnostics*>(
        device.Composition()->ExternalTransport().get());
    return transport != nullptr ? transport->CaptureDiagnostics().ReceivedUtf8Bytes : 0;
}

// Plays one whole day per iteration: price, ask to open, wait for Open, wait for Completed, then
// divide the guest's received bytes by the frame time passed in between. The setup sits inside the
// timed loop too, so the time the library prints covers more than the day; the two counters carry
// the result.
void BM_GuestBytesPerSecondOfAStoreDay(benchmark::State& state) {
    double bytesPerSecond = 0.0;
    double paid = 0.0;
    for (auto _ : state) {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        // The engine and the scene are declared before the room, and so outlive it: the host is
        // bound to them below and is destroyed first.
        auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), Testing::Packaged());
        // A random name gives each iteration a directory of its own, so no run starts from the
        // save of another.
        const auto directory =
            std::filesystem::temp_directory_path() / ("store-room-bench-" + Crypto::NewRandomHexId128());
        {
            Testing::Room room(directory);
            room.Host->BindScene(engine, engine.Scenes().ActiveScene(), MotionOf(*scene));
            auto& guest = room.Join();
            room.GrantSelling();
            // The id is read from the router after the join and handed to the three features
            // before the guest sends its first request.
            const std::string self = guest.Composition()->Router()->LocalPlayerId();
            guest.Inventory()->RefreshLocalPlayerId(self);
            guest.Economy()->RefreshLocalPlayerId(self);
            guest.Store()->RefreshLocalPlayerId(self);
            const StoreRoomPlayerPlaces places = PlacesOf(*scene);
            StoreRoomPlayerActions actions(guest, places);
            double now = 0.0;
            int frames = 0;
            // Runs the bench until `done` holds or `seconds` pass, and returns false on the
            // timeout. The frame's work is done inside the predicate, so the player and the store
            // scene move in step with the room, and `done` is asked only after that work.
            const auto step = [&](const std::function<bool()>& done, double seconds) {
                return room.StepUntil(
                    [&] {
                        now += Testing::FrameSeconds;
                        // The guest stands at the counter all day and serves whoever queues.
                        actions.Tick(now, places.Cashier, 180.0f);
                        engine.Step(Testing::FrameSeconds);
                        // The counter runs on across calls of `step`, so the rhythm doesn't
                        // restart: at 60 frames a second every 15th frame means four interactions
                        // a second.
                        if (++frames % 15 == 0) {
                            actions.Interact();
                        }
                        return done();
                    },
                    seconds);
            };
            Testing::PriceThePackagedProducts(guest);
            // The predicate never holds, so this runs the full second and the false it returns is
            // expected.
            step([] { return false; }, 1.0);
            // The outcome of the request is not read here; the wait below watches the guest's own
            // replica, so the day counts as open once the guest has seen it.
            guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
            if (!step([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }, 10.0)) {
                state.SkipWithError("the day did not open");
                break;
            }
            // Taken only after the guest saw Open, which keeps the bytes of the join, the pricing
            // and the opening request out of the rate.
            const std::int64_t before = ReceivedBytes(guest);
            const double openedAt = now;
            if (!step([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Completed; }, 300.0)) {
                state.SkipWithError("the day did not complete");
                break;
            }
            // `now` has moved by at least one frame since `openedAt`, so the divisor is above
            // zero. For example, 600000 bytes over 75 bench seconds give 8000 a second, however
            // long the run took on the wall.
            bytesPerSecond = static_cast<double>(ReceivedBytes(guest) - before) / (now - openedAt);
            // The settlement is optional; without one the counter reads 0.
            const auto settlement = guest.Store()->Replica()->Capture().LastSettlement;
            paid = settlement ? static_cast<double>(settlement->PaidCustomers) : 0.0;
        }
        // The room's block has ended by now, so the room is destroyed before its directory is
        // deleted.
        std::filesystem::remove_all(directory);
    }
    state.counters["guest_bytes_per_s"] = bytesPerSecond;
    state.counters["customers_paid"] = paid;
}
BENCHMARK(BM_GuestBytesPerSecondOfAStoreDay)->Iterations(1)->Unit(benchmark::kSecond);

// ---- three guests mid-day, and a late join -------------------------------------------------------------------------

using Networking::Protocol::WireMessageKind;

using Bench::StreamOf;

// Bytes per stream the host sent to `receiver` from packet `from` on; an ephemeral batch is shared out among its
// states by their encoded size.
std::map<std::string, double> BytesByStream(const Runtime::Testing::WireTapTransport& tap, std::size_t from,
                                            const std::string& receiver) {
    static const Networking::Protocol::JsonWireCodec codec;
    std::map<std::string, double> bytes;
    const auto& wire = tap.SentWireTexts();
    for (std::size_t i = from; i < wire.size(); ++i) {
        const auto& receivers = wire[i].Receivers;
        // An empty receiver list means everyone, so such a packet counts for each guest. A packet
        // that names several guests also counts in full for each of them, because each receives
        // all of it.
        if (!receivers.empty() && std::find(receivers.begin(), receivers.end(), receiver) == receivers.end()) {
            continue;
        }
        const auto size = static_cast<double>(wire[i].WireText.size());
        std::optional<Networking::Protocol::WireEnvelope> envelope;
        // Text that can't be decoded keeps its bytes under a name of its own, so the streams still
        // add up to what was sent.
        if (!codec.TryDecode(wire[i].WireText, envelope).Success()) {
            bytes["undecoded"] += size;
            continue;
        }
        std::optional<Networking::Protocol::EphemeralBatchMessage> batch;
        // The payload is decoded only for an ephemeral envelope. Other kinds, and a batch that is
        // unreadable or empty, put the whole packet under the name of the envelope's kind.
        if (envelope->Kind != WireMessageKind::Ephemeral ||
            !codec.TryDecodePayload(envelope->Payload, batch).Success() || !batch || batch->Items.empty()) {
            bytes[StreamOf(envelope->Kind)] += size;
            continue;
        }
        // Each state weighs its payload plus its entity id plus a flat 32; a null item weighs
        // nothing. The weights only set proportions, and both loops must use the same formula or
        // the shares no longer add up to the packet.
        double total = 0.0;
        for (const auto& item : batch->Items) {
            total += item ? static_cast<double>(item->Payload.size() + item->EntityId.size()) + 32.0 : 0.0;
        }
        for (const auto& item : batch->Items) {
            if (item && total > 0.0) {
                // The full wire size is split, envelope included. With weights of 100 and 300 in a
                // packet of 800 bytes, the states get 200 and 600. States of the same type in one
                // batch add to the same entry.
                bytes[StreamOf(item->StateTypeId)] +=
                    size * (static_cast<double>(item->Payload.size() + item->EntityId.size()) + 32.0) / total;
            }
        }
    }
    return bytes;
}

std::int64_t GuestReceivedBytes(const StoreRoomDevice& device) { return ReceivedBytes(device); }

void BM_GuestStreamsOfAStoreDayWithThreeGuests(benchmark::State& state) {
    constexpr double MeasuredSeconds = 20.0;
    std::map<std::string, double> perGuestPerSecond;
    double receivedPerGuestPerSecond = 0.0;
    double joinSeconds = 0.0;
    double joinWallMilliseconds = 0.0;
    for (auto _ : state) {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), Testing::Packaged());
        const auto directory =
            std::filesystem::temp_directory_path() / ("store-room-bench-" + Crypto::NewRandomHexId128());
        {
            Testing::Room room(directory, false, Testing::TestSaveProtection(), true, 3);
            room.Host->BindScene(engine, engine.Scenes().ActiveScene(), MotionOf(*scene));
            std::vector<StoreRoomDevice*> guests{&room.Join()};
            room.GrantSelling();
            guests.push_back(&room.JoinAs("guest-2"));
            const StoreRoomPlayerPlaces places = PlacesOf(*scene);
            // Kept in the same order as `guests`, so actions[i] drives guests[i]. `step` holds
            // this list by reference, so a guest added later starts moving at the next frame.
            std::vector<std::unique_ptr<StoreRoomPlayerActions>> actions;
            const auto play = [&](StoreRoomDevice& guest) {
                const std::string self = guest.Composition()->Router()->LocalPlayerId();
                guest.Inventory()->RefreshLocalPlayerId(self);
                guest.Economy()->RefreshLocalPlayerId(self);
                guest.Store()->RefreshLocalPlayerId(self);
                actions.push_back(std::make_unique<StoreRoomPlayerActions>(guest, places));
            };
            for (auto* guest : guests) {
                play(*guest);
            }
            double now = 0.0;
            int frames = 0;
            const auto step = [&](const std::function<bool()>& done, double seconds) {
                return room.StepUntil(
                    [&] {
                        now += Testing::FrameSeconds;
                        // The first guest serves at the counter; the others walk to and fro in front of it.
                        actions[0]->Tick(now, places.Cashier, 180.0f);
                        for (std::size_t i = 1; i < actions.size(); ++i) {
                            // The sine stays within -1 and 1, so a guest strays at most 2 units
                            // sideways and its angle at most 90 either way. The index shifts the
                            // phase and the distance: guest 1 walks 3 units from the cashier's
                            // place, guest 2 walks 4.
                            const float sway = static_cast<float>(std::sin(now * 0.7 + static_cast<double>(i)));
                            const Engine::Vec3 place =
                                places.Cashier + Engine::Vec3(2.0f * sway, 0.0f, 2.0f + static_cast<float>(i));
                            actions[i]->Tick(now, place, 90.0f * sway);
                        }
                        engine.Step(Testing::FrameSeconds);
                        if (++frames % 15 == 0) {
                            actions[0]->Interact();
                        }
                        return done();
                    },
                    seconds);
            };
            Testing::PriceThePackagedProducts(*guests[0]);
            step([] { return false; }, 1.0);
            guests[0]->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
            if (!step([&] { return guests[0]->Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }, 10.0)) {
                state.SkipWithError("the day did not open");
                break;
            }
            // Mid-day, customers inside and walking: the third guest joins.
            step([] { return false; }, 15.0);
            // The room's own clock is used because `now` advances only inside `step`, and the join
            // runs outside it.
            const double joinStarted = room.Bench.Now();
            const auto wallStarted = std::chrono::steady_clock::now();
            guests.push_back(&room.JoinAs("guest-3"));
            joinWallMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStarted).count();
            joinSeconds = room.Bench.Now() - joinStarted;
            // Must follow the join, which provides the player id, and the push into `guests`,
            // which keeps the two lists aligned.
            play(*guests.back());
            // Two seconds of play separate the join from the measured window, so that its burst
            // weighs less on the mid-day figures.
            step([] { return false; }, 2.0);
            // The tap position and the byte totals are read with no step between them, so both
            // measures start at the same moment.
            const std::size_t from = room.HostTap->SentWireTexts().size();
            std::vector<std::int64_t> before;
            for (auto* guest : guests) {
                before.push_back(GuestReceivedBytes(*guest));
            }
            const double startedAt = now;
            step([] { return false; }, MeasuredSeconds);
            const double seconds = now - startedAt;
            // These live outside the benchmark loop and are added to below, so they are reset to
            // hold one iteration's figures.
            perGuestPerSecond.clear();
            receivedPerGuestPerSecond = 0.0;
            for (std::size_t i = 0; i < guests.size(); ++i) {
                const std::string id = guests[i]->Composition()->Router()->LocalPlayerId();
                for (const auto& [stream, bytes] : BytesByStream(*room.HostTap, from, id)) {
                    // Adds up to the mean over the guests. If a stream sent 60000, 30000 and 30000
                    // bytes in 20 seconds, the three terms are 1000, 500 and 500, so 2000 a second
                    // per guest.
                    perGuestPerSecond[stream] += bytes / seconds / static_cast<double>(guests.size());
                }
                // The same mean taken from the guests' own transport totals, independent of the
                // host's tap and of how batches are shared out.
                receivedPerGuestPerSecond += static_cast<double>(GuestReceivedBytes(*guests[i]) - before[i]) /
                                             seconds / static_cast<double>(guests.size());
            }
        }
        std::filesystem::remove_all(directory);
    }
    // The counter names come from the streams seen in the window; a stream that sent nothing has
    // no counter.
    for (const auto& [stream, bytes] : perGuestPerSecond) {
        state.counters[stream + "_bytes_per_s"] = bytes;
    }
    state.counters["guest_received_bytes_per_s"] = receivedPerGuestPerSecond;
    state.counters["join_to_ready_s"] = joinSeconds;
    state.counters["join_wall_ms"] = joinWallMilliseconds;
}
BENCHMARK(BM_GuestStreamsOfAStoreDayWithThreeGuests)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
