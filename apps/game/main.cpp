// The game in a window: the store. The local player hosts a store room on
// 127.0.0.1 (or joins a local host), walks the store with the keyboard
// (W/A/S/D or the arrows; the mouse turns), picks up boxes and the pricing gun,
// stocks lanes and takes the counter with E (or the left button), prices with R
// (or the right button), drops or leaves the counter with Q, opens the day (or
// stops new customers coming in) with F at the door panel, and sees the
// shelves, the customers and the store HUD; the day summary and the next-day
// vote show when a day is over. Scripted players can take the
// local seat's work (pricing, opening, the counter, the vote).
//
// Usage: pellowick-game [--pwk-backend=desktop|headless] [--pwk-join=PORT] [--pwk-port=PORT]
//                       [--pwk-bot=pricer,opener,cashier,voter] [--pwk-bot-guests=N (0..3)]
//                       [--pwk-day-seconds=S (60..3600)]
//                       [--pwk-data-dir=DIR] [--pwk-save-dir=DIR] [--pwk-player-id=ID] [--pwk-profile-dir=DIR]
//                       [--pwk-frames=N] [--pwk-screenshot=FILE] [--pwk-screenshot-when=customers|summary]
// --pwk-frames=N stops after N frames; with --pwk-screenshot-when the frame is
// captured once the store shows customers (or the summary) and N is the limit
// to wait for it. --pwk-bot-guests=N starts N local-session guests whose bots
// price, open, serve and vote. A joining window is --pwk-player-id=, else the id of its
// profile slot (see game_player_id.hpp). The mouse is captured while playing; Escape frees
// it for the HUD's buttons. The store runs on with the window in the background; closing it,
// SIGTERM or SIGINT end the game cleanly. Without a display it says so and points to the
// headless session.

#include <signal.h>

#include <csignal>
#include <cstdio>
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
#include "game_store.hpp"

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
        if (QuitSignal != 0 && !engine.App().IsQuitRequested()) {
            std::printf("pellowick-game: asked to stop\n");
            std::fflush(stdout);
            engine.App().Quit();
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
        // The UI widgets (HUD, summary, tips) are drawn over the store.
        Desktop::WidgetTreeDrawer widgets(engine, backend.Ui(), backend.Renderer());
        std::stop_source stop;
        Apps::Game::GameCapture capture(engine, backend, *store, parsed->Capture, stop);
        RunRealtime(engine, 60.0, stop.get_token());
        status = capture.Finish();
        store->Shutdown();
    }
    std::printf("pellowick-game: %lld frames drawn\n", static_cast<long long>(backend.RenderedFrames()));
    return status;
}
