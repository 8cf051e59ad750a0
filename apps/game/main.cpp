// The game in a window: the store. The local player hosts a store room on
// 127.0.0.1 (or joins a local host), walks the store with the keyboard
// (W/A/S/D or the arrows; the mouse turns), picks up boxes and the pricing gun,
// stocks lanes and takes the counter with E (or the left button), prices with R
// (or the right button), drops or leaves the counter with Q, opens the day (or
// stops new customers coming in) with F at the door panel, and sees the
// shelves, the customers (and the other players, each with its name over its
// head) and the store HUD; the day summary and the next-day vote show when a
// day is over. B enters construction mode (B again or Escape leaves it): the
// catalog opens over the overhead view, a card's preview follows the mouse
// (green where it may stand, red where not), E and Q turn it, Enter or 放置
// sends it to the host; without the management right every entry shows the
// lock. X opens the store expansion page (X or Escape closes it). Scripted players can take the
// local seat's work (pricing, opening, the counter, the vote).
//
// Usage: pellowick-game [--pwk-backend=desktop|headless] [--pwk-join=PORT] [--pwk-port=PORT]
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
// at a time may use; a second one is refused and told to pick another profile. The mouse is captured while playing; Escape frees
// it for the HUD's buttons. The settings launcher (设置) opens the settings panel: field of view,
// sensitivity, inverted look, volumes, quality and the rest, applied at once; Escape backs out
// of it to play. A joining window the host refuses (other content, such as another
// --pwk-day-seconds=) stops trying and says why on the screen and in the terminal. The store
// runs on with the window in the background; closing it, SIGTERM or SIGINT end the game
// cleanly. Without a display it says so and points to the headless session. --pwk-input-pilot= plays the window
// by synthetic keys and mouse on the window's own event queue, for the tests (see game_input_pilot.hpp).
// Adverts play in the advert process, --pwk-ad-sandbox= or pellowick-ad-sandbox beside the game; without one the
// earn button says adverts are unavailable. Personal progress lives in the profile's folder (personal/), else a
// host's <save folder>/personal/<player id>.

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/headless_runner.hpp"
#include "engine/desktop/backend_choice.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "game_arguments.hpp"
#include "game_capture.hpp"
#include "game_input_pilot.hpp"
#include "game_construction.hpp"
#include "game_room_status.hpp"
#include "game_settings.hpp"
#include "game_store.hpp"
#include "presentation/audio/audio_catalog.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine;

// Set by SIGTERM and SIGINT; the next frame quits the game as a closed window does.
volatile std::sig_atomic_t QuitSignal = 0;

void OnQuitSignal(int) { QuitSignal = 1; }

// Installed before SDL starts, which then leaves these signals to us.
void HandleQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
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

    HandleQuitSignals();
    Desktop::DesktopOptions desktop;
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
    EngineInstance engine(std::move(options));
    // The store is a room: it simulates, serves its guests and reads its window's events with the window in the
    // background too.
    engine.App().SetRunInBackground(true);
    auto quitSignal = engine.Frame().Subscribe(FrameSlot::Input, [&engine] {
        // As the window's close button: a host writes its checkpoint first.
        if (QuitSignal != 0 && !engine.App().IsCloseRequested()) {
            std::printf("pellowick-game: asked to stop\n");
            std::fflush(stdout);
            engine.App().RequestClose();
        }
    });
    auto focus = engine.App().FocusChanged().Subscribe([&backend](bool focused) {
        std::printf("pellowick-game: the window %s at frame %lld\n",
                    focused ? "has the focus again" : "lost the focus; the store runs on",
                    static_cast<long long>(backend.RenderedFrames()));
        std::fflush(stdout);
    });
    parsed->Store.CaptureMouse = [&backend](bool captured) { backend.SetMouseCaptured(captured); };
    engine.Scenes().Register("StorePrototype", [](Scene) {});
    engine.Start("StorePrototype");
    engine.CreateObject("HighlightWorld")
        .AddComponent<Features::Interaction::HighlightWorld>()
        .BindShaders(&backend.Pipeline().Shaders());

    int status = 0;
    {
        std::optional<Apps::Game::GameStore> store;
        try {
            store.emplace(engine, parsed->Store);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "pellowick-game: the store could not be built: %s\n", failure.what());
            return 1;
        }
        if (!store->Start(error)) {
            std::fprintf(stderr, "pellowick-game: the store did not start: %s\n", error.c_str());
            return 1;
        }
        std::printf("pellowick-game: %s the store on port %d\n", store->IsHost() ? "hosting" : "joined",
                    static_cast<int>(store->Port()));
        std::fflush(stdout);
        // The device settings, applied to the window: the camera, the look, the audio (the application's).
        auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
        if (bridge.Audio() == nullptr) {
            bridge.InitializeAudio(std::make_shared<const Audio::AudioCatalog>(std::vector<Audio::AudioCatalog::Entry>{}));
        }
        // Asked through the store each time: a closed window lets its players go before the settings.
        auto& game = *store;
        auto settings = std::make_unique<Apps::Game::GameSettings>(
            engine, *store->Scene().UiRoot, bridge.Audio(),
            Apps::Game::GameSettings::Targets{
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
                }});
        // A device that stopped (a guest the host refused) says why, on the screen and in the terminal, once.
        bool stopShown = false;
        auto stopped = engine.Frame().Subscribe(FrameSlot::ApplicationPresentation, [&store, &stopShown] {
            const auto* driver = store->Driver();
            if (stopShown || driver == nullptr || !driver->StopReason() || store->Hud() == nullptr) {
                return;
            }
            stopShown = true;
            store->Hud()->ShowNotice(*driver->StopReason());
            std::fprintf(stderr, "pellowick-game: %s\n", driver->StopReason()->c_str());
        });
        // The room's players and the others' figures drawn, a terminal line each time they change.
        std::optional<Apps::Game::GameRoomStatus> roomStatus(std::in_place, engine, *store);
        // The UI widgets (HUD, summary, tips, settings) are drawn over the store.
        Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
        std::stop_source stop;
        Apps::Game::GameCapture capture(engine, backend, *store, parsed->Capture, stop);
        std::optional<Apps::Game::GameInputPilot> pilot;
        if (parsed->Pilot) {
            pilot.emplace(engine, backend, *store, *parsed->Pilot, stop);
        }
        RunRealtime(engine, 60.0, stop.get_token());
        status = capture.Finish();
        if (pilot && status == 0) {
            status = pilot->Finish();
        }
        stopped = {};
        roomStatus.reset();
        settings.reset();
        store->Shutdown();
    }
    std::printf("pellowick-game: %lld frames drawn\n", static_cast<long long>(backend.RenderedFrames()));
    return status;
}
