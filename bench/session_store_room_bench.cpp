// A short store day of a host and a guest device in one process over the development network (60 s business day,
// 60 frames a second of bench time): the host's customers walk on the store scene's mesh, the guest prices, opens
// and serves at the counter through the player's actions. Reported: the bytes the guest received per second of
// the open and closing day, and the customers paid.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

// The packaged content, read from the source tree.
static const std::string BenchDataDirectory =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
#define PWK_SOURCE_DATA_DIR BenchDataDirectory

#include "core/crypto/random.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Session::StoreRoom;
using Features::StoreDay::Shared::StoreDayPhase;

std::int64_t ReceivedBytes(const StoreRoomDevice& device) {
    const auto* transport = dynamic_cast<const Networking::Transport::IWireTransportDiagnostics*>(
        device.Composition()->ExternalTransport().get());
    return transport != nullptr ? transport->CaptureDiagnostics().ReceivedUtf8Bytes : 0;
}

void BM_GuestBytesPerSecondOfAStoreDay(benchmark::State& state) {
    double bytesPerSecond = 0.0;
    double paid = 0.0;
    for (auto _ : state) {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), Testing::Packaged());
        const auto directory =
            std::filesystem::temp_directory_path() / ("store-room-bench-" + Crypto::NewRandomHexId128());
        {
            Testing::Room room(directory);
            room.Host->BindScene(engine, engine.Scenes().ActiveScene(), MotionOf(*scene));
            auto& guest = room.Join();
            room.GrantSelling();
            const std::string self = guest.Composition()->Router()->LocalPlayerId();
            guest.Inventory()->RefreshLocalPlayerId(self);
            guest.Economy()->RefreshLocalPlayerId(self);
            guest.Store()->RefreshLocalPlayerId(self);
            const StoreRoomPlayerPlaces places = PlacesOf(*scene);
            StoreRoomPlayerActions actions(guest, places);
            double now = 0.0;
            int frames = 0;
            const auto step = [&](const std::function<bool()>& done, double seconds) {
                return room.StepUntil(
                    [&] {
                        now += Testing::FrameSeconds;
                        // The guest stands at the counter all day and serves whoever queues.
                        actions.Tick(now, places.Cashier, 180.0f);
                        engine.Step(Testing::FrameSeconds);
                        if (++frames % 15 == 0) {
                            actions.Interact();
                        }
                        return done();
                    },
                    seconds);
            };
            Testing::PriceThePackagedProducts(guest);
            step([] { return false; }, 1.0);
            guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
            if (!step([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }, 10.0)) {
                state.SkipWithError("the day did not open");
                break;
            }
            const std::int64_t before = ReceivedBytes(guest);
            const double openedAt = now;
            if (!step([&] { return guest.Store()->Replica()->Capture().Phase == StoreDayPhase::Completed; }, 300.0)) {
                state.SkipWithError("the day did not complete");
                break;
            }
            bytesPerSecond = static_cast<double>(ReceivedBytes(guest) - before) / (now - openedAt);
            const auto settlement = guest.Store()->Replica()->Capture().LastSettlement;
            paid = settlement ? static_cast<double>(settlement->PaidCustomers) : 0.0;
        }
        std::filesystem::remove_all(directory);
    }
    state.counters["guest_bytes_per_s"] = bytesPerSecond;
    state.counters["customers_paid"] = paid;
}
BENCHMARK(BM_GuestBytesPerSecondOfAStoreDay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
