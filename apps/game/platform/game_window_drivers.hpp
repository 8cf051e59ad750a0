#pragma once

// What drives the window for its tests beside the player: the input pilots (pilots/) and the screenshot captures
// (capture/), the pellowick_game_pilots library a development build links. A release build links
// game_window_drivers_off.cpp instead, whose hooks start nothing. Each hook gives back the drivers it started
// (null when none), which drive while they are held; Finish gives their verdict once the frames ended.

#include <memory>
#include <stop_token>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "platform/game_arguments.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLobby;
class GameSettings;
class GameStore;

// The drivers one hook started.
class GameWindowDriving {
public:
    virtual ~GameWindowDriving() = default;
    // Lets the drivers go and gives their verdict: 0 when none failed (or they check nothing), else the first
    // failure's exit status.
    virtual int Finish() { return 0; }
};

// The drivers of every scene, started as the engine starts (development builds: the settings pilot and the lobby
// camera's motion pilot their environment settings ask for). `error` says why a driver's plan could not be read
// (the game then ends); empty otherwise.
std::unique_ptr<GameWindowDriving> DriveEveryScene(Engine::EngineInstance& engine, bool development,
                                                   std::string& error);

// The scenes' captures the switches ask for (--pwk-effect-shots=, --pwk-look-shots=, --pwk-day-shots=), started once
// the application's first scene is loaded; `ink` is the window's ink outlines.
std::unique_ptr<GameWindowDriving> CaptureScenes(Engine::EngineInstance& engine,
                                                 Engine::Desktop::DesktopBackend& backend,
                                                 Rendering::ComicOutlineFeature& ink, const GameArguments& parsed);

// The direct store's drivers, started once it runs: its capture (--pwk-frames=, --pwk-screenshot-when=), the
// development start of a special event, the input pilot (--pwk-input-pilot=) and the lobby pilot's way out
// (--pwk-lobby-pilot-leave=). `stop` ends the store's frames.
std::unique_ptr<GameWindowDriving> DriveStore(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                              GameStore& store, GameSettings& settings, const GameArguments& parsed,
                                              std::stop_source& stop);

// The lobby's drivers, started once it is attached to its controller: its own pilots (--pwk-lobby-pilot= and the
// environment's), the panels pilot and the pilots of the single-player store it leads into.
std::unique_ptr<GameWindowDriving> DriveLobby(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                              GameLobby& lobby, const GameArguments& parsed);

}  // namespace Quorvane::Pellowick::Apps::Game
