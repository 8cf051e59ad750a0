// The game in a window: the store. The local player hosts a store room on
// 127.0.0.1 (or joins a local host), walks the store with the keyboard
// (W/A/S/D or the arrows; the mouse turns), picks up boxes and the pricing gun,
// stocks lanes, prices a lane with the gun in hand, opens the day (or stops new
// customers coming in) at the door panel and takes the counter with E (or the
// left button), takes a unit back into the box held with R (or the right
// button), drops or leaves the counter with Q, and sees the
// shelves, the customers (and the other players, each with its name over its
// head) and the store HUD; the day summary and the next-day vote show when a
// day is over. B enters construction mode (B again or Escape leaves it): the
// catalog opens over the overhead view, a card's preview follows the mouse
// (green where it may stand, red where not), E and Q turn it, Enter or 放置
// sends it to the host; without the management right every entry shows the
// lock. The management tablet's 扩建 app shows the store expansion page. Scripted players can
// take the local seat's work (pricing, opening, the counter, the vote).
//
// Usage (--help prints the switches): pellowick-game [--pwk-backend=desktop|headless] [--pwk-join=PORT] [--pwk-port=PORT]
//                       [--pwk-bot=pricer,opener,cashier,voter] [--pwk-bot-guests=N (0..3)]
//                       [--pwk-day-seconds=S (60..3600)]
//                       [--pwk-data-dir=DIR] [--pwk-save-dir=DIR] [--pwk-player-id=ID] [--pwk-profile-dir=DIR]
//                       [--pwk-profile=NAME] [--pwk-ad-sandbox=PROGRAM]
//                       [--pwk-frames=N] [--pwk-screenshot=FILE] [--pwk-screenshot-when=customers|summary|settings]
//                       [--pwk-input-pilot=store-day|box-prompt [--pwk-input-pilot-screenshots=DIR]]
// --pwk-frames=N stops after N frames; with --pwk-screenshot-when the frame is
// captured once the store shows customers (or the summary, or the settings
// panel opened from its launcher) and N is the limit to wait for it. --pwk-bot-guests=N starts N local-session guests whose bots
// price, open, serve and vote. A joining window is --pwk-player-id=, else the id of its
// profile slot (see game_player_id.hpp). --pwk-profile=NAME plays as the player of that profile: its own folder
// under $XDG_DATA_HOME/pellowick/profiles (its id, and a host's saves unless --pwk-save-dir=), which one process
// at a time may use (the lobby takes it as it starts, a development start-up mode as its window opens); a second one is refused and told to pick another profile (in
// the lobby, on its screen for a moment, then the game ends). The mouse is captured while playing; Escape frees
// it for the HUD's buttons. The settings launcher (设置) opens the settings panel: field of view,
// sensitivity, inverted look, volumes, quality and the rest, applied at once and kept in the
// profile's folder (key-values.json) for the next run; Escape backs out of it to play. A joining window the host refuses (other content, such as another
// --pwk-day-seconds=) stops trying and says why on the screen and in the terminal. The store
// runs on with the window in the background; closing it, SIGTERM or SIGINT end the game
// cleanly (said with the frames a second of its last frames before, their median's): the store leaves first (game_departure.hpp; a failed save asks 重试 or 留在房间, and staying keeps
// the store running), and a second close quits at once. Without a display it says so and points to the headless session. --pwk-input-pilot= plays the window
// by synthetic keys and mouse on the window's own event queue, for the tests (see game_input_pilot.hpp).
// Start-up modes: a plain pellowick-game opens the lobby (over the user's one platform stand-in on 127.0.0.1, found
// or started, game_platform_standin.hpp). A development build also takes --pwk-store (the store at once, as above; any
// of the store's switches selects it too), --pwk-offline, --pwk-dev-guest and --pwk-test-bench; two modes at once
// are refused, and so are the lobby's switches (the lobby pilot's, --pwk-lobby-day-seconds=) beside any of them,
// which would drop the lobby. A packaged build ignores the development switches and always opens the lobby. A
// store chosen in the lobby runs in its own scene (single player as the lobby controller's room of one over the
// offline local session, which opens no port); leaving it (the same staged departure as a close) brings the lobby
// back in the same process; the settings panel's 返回大厅 (asked "返回大厅？" first) leaves it, and on a store started by itself
// closes the window the same way. --pwk-lobby-pilot=SLOT presses the lobby's buttons into that store slot, and
// --pwk-lobby-pilot-leave=SECONDS presses the first such store's 返回大厅 after that long (the direct store's too,
// which then closes; development builds); --pwk-panels-pilot first opens and closes the leaderboards and then that
// store's coupon panel (关闭, then Escape; game_panels_pilot.hpp).
// Adverts play in the advert process, --pwk-ad-sandbox= or pellowick-ad-sandbox beside the game; without one the
// earn button says adverts are unavailable. A store the lobby chose plays on the signed-in account's personal
// progress (its folder's PersonalProgress) and gift records; a direct store keeps its personal progress in the
// profile's folder (personal/), else a host's <save folder>/personal/<player id>.

#include <signal.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/development_console_bootstrap.hpp"
#include "app/controller/game_application_controller.hpp"
#include "app/controller/game_application_mode.hpp"
#include "app/controller/game_scene_scope.hpp"
#include "app/development/development_launchers.hpp"
#include "app/profile/player_profile.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/runtime/build_modes/build_flags.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/desktop/backend_choice.hpp"
#include "engine/desktop/desktop_audio.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "construction/game_construction.hpp"
#include "lobby/game_lobby.hpp"
#include "platform/game_arguments.hpp"
#include "platform/game_audio.hpp"
#include "platform/game_roads.hpp"
#include "platform/game_window_drivers.hpp"
#include "settings/game_settings.hpp"
#include "store/game_lighting.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/visual_effects/game_effects.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine;

// Counts SIGTERM and SIGINT; the next frame closes the game as the window's close button does (a second one
// while the store is leaving quits at once).
volatile std::sig_atomic_t QuitSignal = 0;

void OnQuitSignal(int) { QuitSignal = QuitSignal + 1; }

// The window's frame rate over its last frames (up to Frames of them), from each frame's real time: the rate of
// its median frame, so that a few long frames (a scene loading) do not hide the rate it plays at.
class RecentFrameRate {
public:
    static constexpr std::size_t Frames = 300;

    void Add(double seconds) noexcept {
        _times[_count % Frames] = seconds;
        ++_count;
    }
    // The seconds from the oldest kept frame to the newest; 0 before two frames.
    double Span() const noexcept {
        return _count < 2 ? 0.0 : _times[(_count - 1) % Frames] - _times[(_count - Kept()) % Frames];
    }
    // Frames a second at the median time between two kept frames; 0 before two frames.
    double FramesASecond() noexcept {
        const std::size_t kept = Kept();
        if (kept < 2) return 0.0;
        std::size_t intervals = 0;
        for (std::size_t frame = _count - kept + 1; frame < _count; ++frame) {
            _intervals[intervals++] = _times[frame % Frames] - _times[(frame - 1) % Frames];
        }
        const auto middle = _intervals.begin() + static_cast<std::ptrdiff_t>(intervals / 2);
        std::nth_element(_intervals.begin(), middle, _intervals.begin() + static_cast<std::ptrdiff_t>(intervals));
        return *middle > 0.0 ? 1.0 / *middle : 0.0;
    }

private:
    std::size_t Kept() const noexcept { return std::min(_count, Frames); }

    std::array<double, Frames> _times{};
    std::array<double, Frames> _intervals{};
    std::size_t _count = 0;
};

// Installed before SDL starts, which then leaves these signals to us.
void HandleQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The direct store start as the shell sees it: the window builds the store itself once the mode is chosen.
class DirectStoreSession final : public App::Controller::IGameDevelopmentSession {
public:
    void Dispose() override {}
};

}  // namespace

int main(int argc, char** argv) {
    // A packaged build reads no development switch: the game then always opens the lobby.
    const bool development = Runtime::BuildModes::DevelopmentBuild::Enabled();
    const std::vector<std::string> given(argv + 1, argv + argc);
    if (Apps::Game::AsksForHelp(given)) {
        std::fputs(Apps::Game::GameUsage().c_str(), stdout);
        return 0;
    }
    const std::vector<std::string> arguments =
        development ? given : App::Controller::GameStartupSwitches::WithoutDevelopmentSwitches(given);
    const App::Controller::GameStartupFlags startup =
        App::Controller::GameStartupSwitches::Read(arguments, development);
    try {
        (void)App::Controller::GameApplicationModeSelector::Select(startup);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellowick-game: %s\n", failure.what());
        return 2;
    }
    const bool production = !startup.Offline && !startup.TestBench && !startup.DevelopmentGuest && !startup.DirectStore;
    const Desktop::BackendChoice choice = Desktop::ChooseBackend(arguments, Desktop::DisplayAvailable());
    if (!choice.Message.empty()) {
        std::fprintf(stderr, "%s\n", choice.Message.c_str());
    }
    if (choice.Kind == Desktop::BackendKind::Headless) {
        if (choice.Refused || !choice.Message.empty()) {
            return 2;
        }
        std::fprintf(stderr, "The game has no headless mode; run pellowick-local-session --pwk-store.\n");
        return 0;
    }
    std::string error;
    auto parsed = Apps::Game::ParseGameArguments(arguments, error);
    if (!parsed) {
        std::fprintf(stderr, "pellowick-game: %s\n", error.c_str());
        return 2;
    }

    // Every start-up mode holds its profile's folder for the life of the process, before anything is written: the
    // lobby from its start, a direct store as it opens (the profile's saves), and the development windows here
    // (--pwk-profile=, else the default player's), so a second process on the profile is refused in each.
    const bool developmentWindow = startup.Offline || startup.TestBench || startup.DevelopmentGuest;
    std::optional<App::Profile::PersistentFolderLock> profileLock;
    std::string profileRefusal;
    if (developmentWindow) {
        if (const auto folders = App::Profile::ResolveProfile(parsed->Store.Profile.value_or("player"), profileRefusal)) {
            if (auto lock = App::Profile::PersistentFolderLock::Acquire(folders->Root, profileRefusal)) {
                profileLock.emplace(std::move(*lock));
            }
        }
    }

    HandleQuitSignals();
    Desktop::DesktopOptions desktop;
    desktop.VSync = false;  // the frame-rate setting paces the frames
    desktop.Fonts.Texts = Apps::Game::GameFontTexts();
    const auto phrases = Features::Customers::Client::CustomerBubblePhrases::FontTexts();
    desktop.Fonts.Texts.insert(desktop.Fonts.Texts.end(), phrases.begin(), phrases.end());
    const auto construction = Apps::Game::GameConstruction::FontTexts();
    desktop.Fonts.Texts.insert(desktop.Fonts.Texts.end(), construction.begin(), construction.end());
    auto created = Desktop::DesktopBackend::Create(std::move(desktop));
    if (!created.Backend) {
        std::fprintf(stderr,
                     "The game window could not open: %s\nRun the headless session instead: "
                     "pellowick-local-session --pwk-store.\n",
                     created.Error.c_str());
        return 2;
    }
    Desktop::DesktopBackend& backend = *created.Backend;
    EngineOptions options;
    options.Arguments = arguments;
    options.Backend = std::move(created.Backend);
    // What the engine keeps (its key-value store: the device settings and the like) lives in the profile's folder,
    // the one this process holds (a store started without a profile: the profiles' folder), for the next run.
    std::string folderError;
    options.PersistentDataFolder = Apps::Game::GameSettings::DeviceFolder(
        parsed->Store.Profile || startup.DirectStore ? parsed->Store.Profile : std::optional<std::string>("player"),
        parsed->Store.ProfileDirectory, folderError);
    if (!options.PersistentDataFolder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.PersistentDataFolder, made);
        if (made) {
            folderError = "the folder " + options.PersistentDataFolder.string() + " cannot be made: " + made.message();
            options.PersistentDataFolder.clear();
        }
    }
    if (options.PersistentDataFolder.empty()) {
        std::fprintf(stderr, "pellowick-game: the settings are kept for this run only: %s\n", folderError.c_str());
    }
    EngineInstance engine(std::move(options));
    // The store is a room: it simulates, serves its guests and reads its window's events with the window in the
    // background too.
    engine.App().SetRunInBackground(true);
    RecentFrameRate frameRate;
    auto quitSignal = engine.Frame().Subscribe(FrameSlot::Input, [&engine, &frameRate,
                                                                  handled = std::sig_atomic_t(0)]() mutable {
        frameRate.Add(engine.Time().RealtimeSinceStartup());
        // As the window's close button: the store leaves in order first; asked again, the game quits at once.
        if (const std::sig_atomic_t signals = QuitSignal; signals != handled) {
            handled = signals;
            std::printf("pellowick-game: asked to stop\n");
            // The rate the player saw up to here, before the store leaves.
            std::printf("pellowick-game: %.1f frames a second (the median frame) over the last %.1f s\n",
                        frameRate.FramesASecond(), frameRate.Span());
            std::fflush(stdout);
            engine.App().RequestClose();
        }
    });
    // The window tests' pilots of every scene (development builds).
    const auto sceneDrivers = Apps::Game::DriveEveryScene(engine, development, error);
    if (!error.empty()) {
        std::fprintf(stderr, "pellowick-game: %s\n", error.c_str());
        return 2;
    }
    auto focus = engine.App().FocusChanged().Subscribe([&backend](bool focused) {
        std::printf("pellowick-game: the window %s at frame %lld\n",
                    focused ? "has the focus again" : "lost the focus; the store runs on",
                    static_cast<long long>(backend.RenderedFrames()));
        std::fflush(stdout);
    });
    parsed->Store.CaptureMouse = [&backend](bool captured) { backend.SetMouseCaptured(captured); };
    // The settings panels' volume sliders are locked while no audio device plays.
    const std::function<bool()> audioPlays = [&backend] {
        return backend.Audio() != nullptr && backend.Audio()->Available();
    };
    // The first scene decides the start-up mode: the lobby's holds the production configuration, the store's
    // (a development start) none.
    std::optional<Apps::Game::GameLobby> lobby;
    if (production) {
        lobby.emplace(parsed->Store.Profile, development, engine.Dispatcher());
        Apps::Game::ComposeLobbyRooms(engine, *parsed, *lobby, audioPlays);
    }
    // The store's effects played by id, named by the scene's presentation settings (the bin registers its own
    // disposal puff when it is bound).
    const auto storeEffects = VisualEffects::GameEffects::Create().SceneCatalog();
    engine.Scenes().Register("StorePrototype", [storeEffects](Scene scene) {
        scene.CreateObject("[Presentation Settings]")
            .AddComponent<App::Controller::ScenePresentationSettings>()
            .SetEffects(storeEffects);
        // Development builds' console hook, which the scene's scope binds with the recording mode.
        if (Runtime::BuildModes::DevelopmentBuild::Enabled()) {
            scene.CreateObject("[Development Console]").AddComponent<App::Controller::DevelopmentConsoleBootstrap>();
        }
    });
    engine.Scenes().Register(Apps::Game::GameLobby::SceneName, [&lobby](Scene scene) { lobby->BuildScene(scene); });
    if (developmentWindow && !profileLock) {
        // Nothing of the mode starts: its window says why for a moment, then the game ends.
        engine.Scenes().Register(Apps::Game::RefusedSceneName, [&profileRefusal](Scene scene) {
            Apps::Game::BuildRefusedScene(scene, profileRefusal);
        });
        engine.Start(Apps::Game::RefusedSceneName);
        return Apps::Game::RunRefusedLobby(engine, backend, profileRefusal);
    }
    engine.Start(production ? Apps::Game::GameLobby::SceneName : "StorePrototype");
    if (lobby && !lobby->Refusal().empty()) return Apps::Game::RunRefusedLobby(engine, backend, lobby->Refusal());
    engine.CreateObject("HighlightWorld")
        .AddComponent<Features::Interaction::HighlightWorld>()
        .BindShaders(&backend.Pipeline().Shaders());
    auto& ink = Apps::Game::AddInkOutlines(backend.Pipeline());
    // The application shell: installed in the engine bridge, it binds the loaded scene and starts its mode.
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    // The packaged sounds and the scenes' music, heard through the backend's mixer.
    const Apps::Game::GameAudio sounds(engine, bridge, backend);
    // The lobby's UI root has the application's audio; the lobby's settings (its output holds no audio) reach it
    // as they change.
    Foundation::Subscription lobbyVolumes;
    if (lobby) {
        lobby->BindAudio(bridge.Audio(), audioPlays);
        lobbyVolumes = Apps::Game::GameSettings::FollowVolumes(
            engine, [&lobby] { return lobby->DeviceSettings().get(); },
            [&engine]() -> Audio::AudioManager* {
                auto* runtime = Runtime::GameRuntimeBehaviour::Instance(engine);
                return runtime != nullptr ? runtime->Audio() : nullptr;
            });
    }
    // The window tests' captures of the scenes (development builds).
    const auto sceneCaptures = Apps::Game::CaptureScenes(engine, backend, ink, *parsed);
    App::Controller::GameApplicationOptions shell;
    shell.Development = startup;
    shell.Launchers[App::Controller::GameApplicationMode::DirectStore] = [](Runtime::GameRuntimeBehaviour&)
        -> Foundation::Threading::Task<std::shared_ptr<App::Controller::IGameDevelopmentSession>> {
        co_return std::make_shared<DirectStoreSession>();
    };
    // The development launchers: an offline host with its own store save, and a desktop guest of it.
    App::Development::DevelopmentLaunchSettings launch;
    launch.DataDirectory = parsed->Store.DataDirectory;
    launch.DaySeconds = parsed->Store.DaySeconds;
    App::Development::RegisterDevelopmentLaunchers(shell, std::move(launch));
    auto application =
        std::make_shared<App::Controller::GameApplicationController>(&bridge, bridge.AudioPlayback(), std::move(shell));
    bridge.InstallApplication(application);
    {
        // The shell starts its mode here, outside a frame: its platform waits (the start-up update check, the
        // sign-in's time limits) need the engine's dispatcher as the thread's own.
        Foundation::Threading::Dispatcher::Scope dispatching(engine.Dispatcher());
        bridge.BindLoadedScenes();
    }
    if (bridge.ApplicationController() == nullptr) {
        std::fprintf(stderr, "pellowick-game: the %s start-up mode did not start: %s\n",
                     std::string(App::Controller::ModeName(application->Mode())).c_str(),
                     Foundation::ErrorMessage(bridge.RuntimeException()).c_str());
        return 1;
    }

    int status = 0;
    switch (application->Mode()) {
        case App::Controller::GameApplicationMode::DirectStore:
            status = Apps::Game::RunDirectStore(engine, backend, *parsed);
            break;
        case App::Controller::GameApplicationMode::Production:
            status = Apps::Game::RunLobby(engine, backend, *parsed, *lobby);
            break;
        case App::Controller::GameApplicationMode::Offline:
        case App::Controller::GameApplicationMode::DevelopmentGuest:
            status = Apps::Game::RunApplicationWindow(engine, backend, parsed->Capture);
            break;
        case App::Controller::GameApplicationMode::TestBench:
            std::printf("pellowick-game: start-up mode %s\n",
                        std::string(App::Controller::ModeName(application->Mode())).c_str());
            std::fflush(stdout);
            status = Apps::Game::RunApplicationWindow(engine, backend, parsed->Capture);
            break;
        default:
            std::fprintf(stderr, "pellowick-game: start-up mode %s is not started in this window\n",
                         std::string(App::Controller::ModeName(application->Mode())).c_str());
            return 1;
    }
    std::printf("pellowick-game: %lld frames drawn\n", static_cast<long long>(backend.RenderedFrames()));
    return status;
}
