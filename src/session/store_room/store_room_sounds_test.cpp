// The world's cues on every device of a room: the host's and the guest's scenes each play them through their own
// audio (here a recording output on each scene's UI root) where they happen, near that device's local player (a
// litter swept clean, a broom's hit), and leave out what happens further than 12 m away.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/staff/cleaning/client/cleaning_replica.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "presentation/audio/recording_audio_for_tests.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_room/store_room_composition_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Audio::Testing::RecordingAudioOutput;
using Engine::Vec3;
using Testing::BenchRoom;
using Testing::FrameSeconds;

// Runs a host and a guest device in one process, each with its own engine, store scene and sound
// recorder, joined by the bench's network. SetUp builds both scenes and binds the recorders,
// brings the host up, then joins the guest and waits until both local players exist. The waits go
// through Until, which moves the network and both engines forward together. The test first sends
// real litter through the host's commands and reads the result on both devices, then calls each
// device's feedback directly to check distances.
class StoreRoomSounds : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The loader is empty because BuildStoreRoomScene fills the scene afterwards; the guest's
        // engine still needs a "Main" to start and have an active scene.
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        ASSERT_NE(hostScene->UiRoot, nullptr);
        ASSERT_NE(guestScene->UiRoot, nullptr);
        // One recorder per UI root, so a cue played on one device can't be counted for the other.
        hostScene->UiRoot->BindAudio(&hostAudio);
        guestScene->UiRoot->BindAudio(&guestAudio);

        StoreRoomSettings settings;
        settings.SaveDirectory = directory;
        settings.SaveProtection = Testing::TestSaveProtection();
        settings.BossCalls = false;
        host = std::make_unique<StoreRoomDevice>(Testing::Packaged(), settings);
        // The host starts before any guest device exists; Until can drive it already because it
        // touches only the bench and the two engines.
        hostPlayers =
            Testing::StartBenchHostInScene(bench, *host, _engine, *hostScene,
                                           [this](const std::function<bool()>& condition) { return Until(condition); });

        StoreRoomSettings joining;
        joining.Host = false;
        joining.PlayerId = Testing::Guest;
        joining.SaveProtection = Testing::TestSaveProtection();
        guest = std::make_unique<StoreRoomDevice>(Testing::Packaged(), joining);
        // The endpoint, the kernel and the settings' PlayerId all use the same guest id. The
        // kernel joins the bench and is started before the handshake begins.
        auto guestComposition = guest->Compose(BenchRoom::Endpoint(bench, Testing::Guest), bench.Clock());
        bench.AddKernel(Testing::Guest, guestComposition->Kernel());
        bench.StartAll();
        BenchRoom::BeginHandshake(*guestComposition);
        // The local player id is read only after this wait, once gameplay has started for the
        // guest; the inventory and store get it before the players and the scene are bound.
        ASSERT_TRUE(Until([&] {
            return guest->Construction().Client()->IsReady() && guestComposition->Router()->ClientGameplayStarted();
        }));
        const auto self = guestComposition->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        guestPlayers = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                          guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                          &guestScene->Navigation());
        // The motion holds a plain pointer to guestPlayers, so the device has to let go of it
        // before guestPlayers is destroyed; TearDown keeps that order.
        auto guestMotion = MotionOf(*guestScene);
        guestMotion.Players = guestPlayers.get();
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), guestMotion);
        ASSERT_TRUE(Until([&] { return hostPlayers->LocalPlayer() && guestPlayers->LocalPlayer(); }));
    }
    void TearDown() override {
        // Either device is null when an ASSERT stopped SetUp early.
        for (auto* device : {guest.get(), host.get()}) {
            if (device != nullptr) {
                device->ReleasePlayers();
            }
        }
        guestPlayers.reset();
        hostPlayers.reset();
        try {
            // A shutdown that collects errors must not end the cleanup here: the devices and the
            // save folder still have to go.
            bench.ShutdownAll();
        } catch (const Foundation::AggregateError&) {
        }
        guest.reset();
        host.reset();
        // Removed after both devices are gone, so neither still uses the save folder.
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Steps until `done` holds or the time runs out, in simulated rather than wall time. The cast
    // drops a part frame and the + 1 makes up for it: with a 0.02 s frame, 2.0 s would give 101
    // steps.
    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return bench.StepUntil(
            [&] {
                // Both engines step before the condition is read, so `done` sees the two devices
                // after the same number of frames.
                _engine.Step(FrameSeconds);
                guestEngine.Step(FrameSeconds);
                return done();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    // Declared before the guest's scene and players, so it is destroyed after them.
    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-sounds-" + Crypto::NewRandomHexId128());
    RecordingAudioOutput hostAudio;
    RecordingAudioOutput guestAudio;
    std::unique_ptr<StoreRoomDevice> host;
    std::unique_ptr<StoreRoomDevice> guest;
    std::unique_ptr<StoreRoomPlayers> hostPlayers;
    std::unique_ptr<StoreRoomPlayers> guestPlayers;
    // Declared last and so destroyed first; the devices composed on its endpoints and clock are
    // reset in TearDown while it still exists.
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST_F(StoreRoomSounds, WorldCuesPlayOnEveryDevice) {
    // Litter lands ahead of the host's player and is swept clean: both devices, their players a few metres apart,
    // hear it go.
    auto* cleaning = host->Store()->Cleaning().CleaningAuthority();
    ASSERT_NE(cleaning, nullptr);
    auto& commands = host->Composition()->Server()->Commands();
    const auto request = Networking::Protocol::Mapping::RecordJson::Write(
        Features::Cleaning::Shared::SpawnTestLitterRequest{Crypto::NewRandomHexId128()});
    // The litter is placed ahead of the host's player once the host holds that player's pose.
    std::optional<Pellowick::Server::Commands::AuthorityCommandPlan> litterPlan;
    // Planning is tried again each frame and only the last, accepted plan is enqueued, so one
    // litter lands however many tries it takes.
    ASSERT_TRUE(Until([&] {
        litterPlan = cleaning->PlanTest(host->Composition()->Router()->LocalPlayerId(), request);
        return litterPlan->Accepted();
    })) << "the host places test litter ahead of its player";
    commands.EnqueueSystemPlan("test-litter", std::move(*litterPlan));
    const auto litterOn = [](StoreRoomDevice& device) {
        return device.Store()->Cleaning().CleaningReplica()->Capture().size();
    };
    // Both replicas must show the litter before the sweep, otherwise the later wait for zero could
    // pass on a guest that never had it.
    ASSERT_TRUE(Until([&] { return litterOn(*host) == 1 && litterOn(*guest) == 1; }));
    const auto litter = cleaning->Capture().front();
    const auto cleaned = [](const RecordingAudioOutput& audio) {
        return std::count(audio.Played.begin(), audio.Played.end(), std::string(StoreDay::CleaningWiring::CleanedSound));
    };
    // The sweep is planned at the litter's own position with a check that accepts everything, so
    // no employee has to be hired or walk there.
    commands.EnqueueSystemPlan("sweep", cleaning->PlanEmployeeClean(
                                            litter.Id, litter.Position, 1.0f, [](const auto&) { return true; }, ""));
    ASSERT_TRUE(Until([&] { return litterOn(*host) == 0 && litterOn(*guest) == 0; }));
    // Exactly one cue per device since SetUp: a cue doubled in one frame counts 2 and fails as a
    // missing one does.
    EXPECT_TRUE(Until([&] { return cleaned(hostAudio) == 1 && cleaned(guestAudio) == 1; }, 2.0))
        << "host " << cleaned(hostAudio) << ", guest " << cleaned(guestAudio);

    // Holds references, so the loop's copies still act on the fixture's devices and recorders.
    struct Device {
        const char* Name;
        StoreRoomDevice& Room;
        StoreRoomPlayers& Players;
        RecordingAudioOutput& Audio;
    };
    for (const Device device : {Device{"host", *host, *hostPlayers, hostAudio},
                                Device{"guest", *guest, *guestPlayers, guestAudio}}) {
        SCOPED_TRACE(device.Name);
        // Cues beside the local player and a few metres off play; a hit 13 m away does not.
        const Vec3 at = device.Players.LocalPlayer()->GetTransform().Position();
        // Drops the sweep's cue, leaving only the three calls below in the list.
        device.Audio.Played.clear();
        auto& store = *device.Room.Store();
        store.PlayWorldFeedback(StoreDay::CleaningWiring::CleanedSound, at.x + 0.5f, at.y, at.z, 1.0f);
        // 1 m up and 3 m along z is about 3.2 m away, well inside the 12 m.
        store.PlayWorldFeedback("combat.impact", at.x, at.y + 1.0f, at.z + 3.0f, 1.0f);
        store.PlayWorldFeedback("combat.impact", at.x + 13.0f, at.y, at.z, 1.0f);
        // Compares the whole list, so order and count matter too. No frame is stepped in between:
        // the cues must reach the recorder during the calls themselves.
        EXPECT_EQ(device.Audio.Played, (std::vector<std::string>{"cleaning.complete", "combat.impact"}));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
