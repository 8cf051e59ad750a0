#include "platform/game_roads.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/zadezi_application_bootstrap.hpp"
#include "core/foundation/diagnostics/frame_figures.hpp"
#include "engine/core/headless_runner.hpp"
#include "engine/desktop/desktop_audio.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "lobby/game_lobby.hpp"
#include "platform/game_window_drivers.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "room/game_room_status.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "settings/game_settings.hpp"
#include "store/game_store.hpp"
#include "store/game_store_scene_scope.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Engine;

// How long a device that stopped shows why before its window closes.
constexpr double StoppedWindowSeconds = 3.0;

// The window's frames run at the engine's target frame rate (the device's frame-rate setting), read every frame.
std::function<double()> TargetFrameRate(EngineInstance& engine) {
    return [&engine] { return static_cast<double>(engine.Graphics().TargetFrameRate()); };
}

// Frames until `done` holds or the window closes.
void RunFramesUntil(EngineInstance& engine, const std::function<bool()>& done) {
    const auto stop = std::make_unique<std::stop_source>();
    auto frames = engine.Frame().Subscribe(FrameSlot::ApplicationPresentation, [&done, &stop] {
        if (done()) stop->request_stop();
    });
    RunRealtime(engine, TargetFrameRate(engine), stop->get_token());
}

// The lobby's frames until it is closed or --pwk-frames= frames are drawn (captured to --pwk-screenshot= then).
// False when the screenshot could not be written.
bool RunLobbyFrames(EngineInstance& engine, Desktop::DesktopBackend& backend, const GameCaptureOptions& capture,
                    GameLobby& lobby) {
    const auto stop = std::make_unique<std::stop_source>();
    bool captureRequested = false;
    bool saved = true;
    Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
    auto frames = engine.Frame().Subscribe(FrameSlot::ApplicationPresentation, [&] {
        lobby.Tick();
        if (captureRequested) {
            if (!backend.CapturedFrame().empty()) {
                saved = backend.SaveCapturedFrame(capture.Screenshot->string());
                stop->request_stop();
            }
            return;
        }
        if (capture.Frames > 0 && backend.RenderedFrames() >= capture.Frames) {
            if (capture.Screenshot) {
                backend.CaptureNextFrame();
                captureRequested = true;
            } else {
                stop->request_stop();
            }
        }
    });
    RunRealtime(engine, TargetFrameRate(engine), stop->get_token());
    return saved;
}

}  // namespace

int RunDirectStore(EngineInstance& engine, Desktop::DesktopBackend& backend, GameArguments& parsed) {
    std::string error;
    int status = 0;
    std::optional<GameStore> store;
    try {
        store.emplace(engine, parsed.Store);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellowick-game: the store could not be built: %s\n", failure.what());
        return 1;
    }
    // The device settings, applied to the window: the camera, the look, the audio (the application's).
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    // Asked through the store each time: a closed window lets its players go before the settings.
    auto& game = *store;
    // On the heap: gcc's flow analysis misreads a stop_source on this frame as used uninitialised.
    const auto stopping = std::make_unique<std::stop_source>();
    std::stop_source& stop = *stopping;
    // The store's part of its scene's scope: its tablet's outside actions, its settings panel (no room buttons: a
    // store of its own, or one on the local road, is no platform room), its counters and its interaction.
    GameStoreSceneSources sceneSources;
    sceneSources.Audio = bridge.Audio();
    // The tablet's 衣柜 opens the store's wardrobe (its 排行榜 loads nothing outside the lobby's application).
    sceneSources.ManagementActions.OpenWardrobe = [&game] {
        const auto* device = game.Device();
        if (auto* day = device != nullptr ? device->Store() : nullptr) day->Wardrobe().OpenWardrobe();
    };
    sceneSources.Settings = GameSettings::Targets{
            [&game]() -> Features::Player::Client::PlayerFeatureRoot* {
                auto* players = game.Players();
                return players != nullptr ? &players->Root() : nullptr;
            },
            [&game]() -> Engine::Camera* {
                auto* players = game.Players();
                return players != nullptr ? players->LocalCamera() : nullptr;
            },
            [&game]() -> Features::Player::Client::InputSystemPlayerInputSource* {
                auto* players = game.Players();
                auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
                return avatar != nullptr ? avatar->InputSource() : nullptr;
            },
            nullptr, nullptr, nullptr, nullptr,
            // The volumes are locked while no audio device plays.
            [&backend] { return backend.Audio() != nullptr && backend.Audio()->Available(); }};
    sceneSources.Device = [&game]() -> Session::StoreRoom::StoreRoomDevice* { return game.Device(); };
    // They join the scope the application bound the store's scene with as it loaded, once the store's players stand
    // in it and before the window's store is built on the UI root they bind.
    auto sceneScope = std::make_unique<GameStoreSceneBindings>(engine, std::move(sceneSources));
    if (!store->Start(error, [&engine, &sceneScope] { sceneScope->Bind(engine.Scenes().ActiveScene()); })) {
        std::fprintf(stderr, "pellowick-game: the store did not start: %s\n", error.c_str());
        return 1;
    }
    std::printf("pellowick-game: %s the store on port %d\n", store->IsHost() ? "hosting" : "joined",
                static_cast<int>(store->Port()));
    std::fflush(stdout);
    GameSettings* const settings = sceneScope->Settings();
    // A device that stopped (a guest the host refused) says why, on the screen and in the terminal, once; the
    // window then closes (through the departure, which has no room left to leave) once the player could read it.
    std::optional<double> stopShownAt;
    auto stopped = engine.Frame().Subscribe(FrameSlot::ApplicationPresentation, [&engine, &store, &stopShownAt] {
        const auto* driver = store->Driver();
        if (driver == nullptr || !driver->StopReason() || store->Hud() == nullptr) {
            return;
        }
        const double now = engine.Time().RealtimeSinceStartup();
        if (!stopShownAt) {
            stopShownAt = now;
            store->Hud()->ShowNotice(*driver->StopReason());
            std::fprintf(stderr, "pellowick-game: %s\n", driver->StopReason()->c_str());
        } else if (now - *stopShownAt >= StoppedWindowSeconds && !engine.App().IsCloseRequested()) {
            std::printf("pellowick-game: the window closes: %s\n", driver->StopReason()->c_str());
            std::fflush(stdout);
            engine.App().RequestClose();
        }
    });
    // The room's players and the others' figures drawn, a terminal line each time they change.
    std::optional<GameRoomStatus> roomStatus(std::in_place, engine, *store);
    // The UI widgets (HUD, summary, tips, settings) are drawn over the store.
    Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
    // Its capture and pilots (development builds), whose verdict is the game's unless leaving fails.
    auto drivers = DriveStore(engine, backend, game, *settings, parsed, stop);
    // The window measures its own store frames and says so on leaving (its main thread's thread CPU a frame and
    // its heap allocations a frame).
    Foundation::Diagnostics::FrameFigures storeFrames;
    Foundation::Diagnostics::FrameMeter storeMeter(storeFrames);
    RunRealtime(engine, TargetFrameRate(engine), stop.get_token(), {}, &storeMeter);
    std::printf("[Session] frame window store: %s\n",
                Foundation::Diagnostics::FrameFiguresText(storeFrames.Summary(), -1.0).c_str());
    std::fflush(stdout);
    status = drivers ? drivers->Finish() : 0;
    stopped = {};
    roomStatus.reset();
    sceneScope.reset();  // undoes the scene's bindings (a cleanup failure was the scope's to report)
    store->Shutdown();
    // A departure that could not finish (or left the store unsaved) is the game's failure: the store or the
    // player's progress may be behind. A failed save the player answered is not: it was retried, or the player
    // stayed in the store.
    if (const auto* departure = store->Departure(); departure != nullptr) {
        using State = SessionDepartureState;
        const auto& result = departure->Result();
        if (result.State == State::CleanupPending) {
            std::fprintf(stderr, "pellowick-game: leaving the store could not finish (%s at its %s stage); restart "
                                 "the game\n",
                         result.FailureType.c_str(), result.FailureStage.c_str());
            status = status == 0 ? 1 : status;
        } else if (result.State == State::Completed && !result.LocalSaved) {
            std::fprintf(stderr, "pellowick-game: the store was left without its local save\n");
            status = status == 0 ? 1 : status;
        } else if (departure->IsRunning()) {
            std::printf("pellowick-game: closed again while leaving the store; quit at once\n");
        }
    }
    return status;
}

int RunLobby(EngineInstance& engine, Desktop::DesktopBackend& backend, GameArguments& parsed,
             GameLobby& lobby) {
    auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
    if (bootstrap != nullptr && bootstrap->Controller() != nullptr) {
        lobby.Attach(*bootstrap->Controller(), engine);
        // The lobby camera drifts, or holds still, as the device setting says, from its saved value on.
        bootstrap->FollowLobbyMotion(lobby.DeviceSettings());
        lobby.ConfigureHomeCoupons();
    }
    // Its pilots and those of the single-player store it leads into (development builds).
    auto drivers = DriveLobby(engine, backend, lobby, parsed);
    if (!RunLobbyFrames(engine, backend, parsed.Capture, lobby)) {
        std::fprintf(stderr, "pellowick-game: the screenshot could not be written\n");
        return 1;
    }
    return drivers ? drivers->Finish() : 0;
}

int RunRefusedLobby(EngineInstance& engine, Desktop::DesktopBackend& backend, const std::string& reason) {
    std::fprintf(stderr, "pellowick-game: %s\n", reason.c_str());
    Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
    const double until = engine.Time().RealtimeSinceStartup() + StoppedWindowSeconds;
    RunFramesUntil(engine, [&engine, until] {
        return engine.Time().RealtimeSinceStartup() >= until || engine.App().IsCloseRequested();
    });
    std::printf("pellowick-game: the window closes: the profile is in use by another process\n");
    return 1;
}

void BuildRefusedScene(Scene scene, const std::string& reason) {
    auto& canvas = scene.CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize({std::make_shared<Ui::UiViewCatalog>(
        RefusedSceneName, std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
    root.Notify(reason, Ui::UiTipKind::Warning);
    std::printf("pellowick-game: refused: %s\n", reason.c_str());
    std::fflush(stdout);
}

int RunApplicationWindow(EngineInstance& engine, Desktop::DesktopBackend& backend,
                         const GameCaptureOptions& capture) {
    Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
    std::stop_source stop;
    auto frames = engine.Frame().Subscribe(FrameSlot::ApplicationPresentation, [&backend, &stop, &capture] {
        if (capture.Frames > 0 && backend.RenderedFrames() >= capture.Frames) {
            stop.request_stop();
        }
    });
    RunRealtime(engine, TargetFrameRate(engine), stop.get_token());
    return 0;
}

void ComposeLobbyRooms(EngineInstance& engine, GameArguments& parsed, GameLobby& lobby,
                       std::function<bool()> audioOutput) {
    GameRoomSettings room;
    room.DataDirectory = parsed.Store.DataDirectory;
    room.DaySeconds = parsed.Store.DaySeconds;
    room.ChosenStore = [&lobby] { return lobby.RoomStore(); };
    room.PlayerId = [&lobby] { return lobby.RoomPlayerId(); };
    room.DisplayName = [&lobby] { return lobby.RoomDisplayName(); };
    room.AccountGifts = [&lobby] { return lobby.AccountGifts(); };
    // Single player plays on the account's personal progress, the profile's earlier file moved in first.
    room.PrepareSinglePlayer = [&lobby] { (void)lobby.AccountPersonal(); };
    room.TransitionCovers = [&lobby] { return lobby.TransitionShown(); };
    room.CaptureMouse = parsed.Store.CaptureMouse;
    room.DeviceSettings = [&lobby] { return lobby.DeviceSettings(); };
    room.AudioOutput = std::move(audioOutput);
    room.AnalyticsIdentity = [&lobby] { return lobby.AnalyticsIdentity(); };
    room.AnalyticsFront = [&lobby] { return lobby.AnalyticsFront(); };
    room.AnalyticsStoreId = [&lobby](const std::string& owner, const std::string& saveId) {
        return lobby.AnalyticsStoreId(owner, saveId);
    };
    room.CreateSocialProfiles = [&lobby] { return lobby.CreateSocialProfiles(); };
    room.ProfileCards = [&lobby] { return lobby.ProfileCards(); };
    room.AdSandbox = parsed.Store.AdSandbox;
    room.BossCalls = parsed.Store.BossCalls;
    room.PreparedBusiness = parsed.Store.PreparedBusiness;
    room.Activities = parsed.Store.Activities;
    lobby.SetRoomComposition(std::make_shared<GameRoomComposition>(engine, std::move(room)));
}

}  // namespace Quorvane::Pellowick::Apps::Game
