#pragma once

// A host store composed as the programs compose one: a StoreRoomDevice over the packaged content, on an online
// (platform) room's settings, its scene built and bound with the window's players. Only platform services are the
// test's: the bench's clock and transport, a save folder of its own, and the scene's audio output, which records
// what it is asked to play.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "presentation/audio/recording_audio_for_tests.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom::Testing {

// Composes `host` as the bench's host and starts its gameplay, stepping with `stepUntil`; then the window's players
// stand at the first spawn of `scene`, which `host` binds with the scene's motion. Returns those players.
inline std::unique_ptr<StoreRoomPlayers> StartBenchHostInScene(
    Runtime::Testing::RuntimeTestBench& bench, StoreRoomDevice& host, Engine::EngineInstance& engine,
    StoreScene::StoreScene& scene, const std::function<bool(const std::function<bool()>&)>& stepUntil) {
    auto composition = host.Compose(BenchRoom::Endpoint(bench, BenchRoom::HostId), bench.Clock());
    bench.AddKernel(BenchRoom::HostId, composition->Kernel());
    bench.StartAll();
    BenchRoom::StartHostGameplay(
        *composition, [&host] { return host.Construction().Client()->IsReady(); }, stepUntil);
    auto players =
        std::make_unique<StoreRoomPlayers>(engine, engine.Scenes().ActiveScene(), host,
                                           scene.PlayerSpawns[0]->GetTransform().Position(), &scene.Navigation());
    auto motion = MotionOf(scene);
    motion.Players = players.get();
    host.BindScene(engine, engine.Scenes().ActiveScene(), motion);
    return players;
}

class ComposedHost : public Engine::Testing::EngineTest {
public:
    StoreRoomDevice& Device() { return *_host; }
    std::vector<std::string>& Heard() { return _audio.Played; }
    Engine::Vec3 LocalPlayerPosition() const { return _players->LocalPlayer()->GetTransform().Position(); }
    // The scene's UI root (a window's HUD initialises it).
    Ui::InGameUiRoot& UiRoot() const { return *_scene->UiRoot; }
    // The store's primary cash as the host's economy replica mirrors it.
    std::int64_t PrimaryCents() const {
        return _host->Economy()->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    }

    // Runs the room's frames (the engine's, then the runtime's) until `done`; false after `seconds`.
    bool StepUntil(const std::function<bool()>& done, double seconds = 10.0) {
        return _bench.StepUntil(
            [&] {
                _engine.Step(FrameSeconds);
                return done();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    // The same, also waiting a little on the real clock each frame: a checkpoint is written on a worker thread.
    bool StepUntilWritten(const std::function<bool()>& done, double seconds = 5.0) {
        return StepUntil(
            [&] {
                if (done()) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            },
            seconds);
    }

protected:
    void SetUp() override {
        EngineTest::SetUp();
        _scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        ASSERT_NE(_scene->UiRoot, nullptr);
        _scene->UiRoot->BindAudio(&_audio);

        StoreRoomSettings settings;
        settings.SaveDirectory = _directory;
        settings.SaveProtection = TestSaveProtection();
        settings.BossCalls = false;
        settings.IdentitiesVerified = true;
        settings.CheckpointIntervalSeconds = 3600.0;
        _host = std::make_unique<StoreRoomDevice>(Packaged(), settings);
        _players =
            StartBenchHostInScene(_bench, *_host, _engine, *_scene,
                                  [this](const std::function<bool()>& condition) { return StepUntil(condition); });
        ASSERT_TRUE(StepUntil([&] { return _players->LocalPlayer() != nullptr; }));
        ASSERT_TRUE(StepUntilWritten([&] { return !_host->IsCheckpointWriting(); }));
    }
    void TearDown() override {
        if (_host) {
            _host->ReleasePlayers();
        }
        _players.reset();
        try {
            _bench.ShutdownAll();
        } catch (const Foundation::AggregateError&) {
        }
        _host.reset();
        std::filesystem::remove_all(_directory);
        EngineTest::TearDown();
    }

private:
    std::filesystem::path _directory =
        std::filesystem::temp_directory_path() / ("store-room-composition-" + Crypto::NewRandomHexId128());
    Audio::Testing::RecordingAudioOutput _audio;
    std::unique_ptr<StoreScene::StoreScene> _scene;
    std::unique_ptr<StoreRoomDevice> _host;
    std::unique_ptr<StoreRoomPlayers> _players;
    Runtime::Testing::RuntimeTestBench _bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom::Testing
