#pragma once

// The window's roads once the start-up mode is chosen (main.cpp chooses): each runs the window's frames until it
// closes, or its mode's end, and gives the game's exit status.

#include <functional>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "platform/game_arguments.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLobby;

// The scene of a development start-up mode whose profile another process holds.
inline constexpr const char* RefusedSceneName = "ProfileInUse";

// Every room `lobby` enters composes the store from the packaged tables (the switches' data folder and day length),
// hosted with the lobby's store and played by its signed-in account; `audioOutput` says whether an audio device
// plays. `engine` and `lobby` outlive the rooms.
void ComposeLobbyRooms(Engine::EngineInstance& engine, GameArguments& parsed, GameLobby& lobby,
                       std::function<bool()> audioOutput);

// The direct store start (a development start-up mode): the store is built and started at once; its settings
// panel's 返回大厅, like the window's close, leaves it through its departure and ends the game. A departure that
// could not finish, or left the store unsaved, is a failure.
int RunDirectStore(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GameArguments& parsed);

// The lobby driven by its controller until the window closes. Single player is the controller's room of one over
// the offline local session (no port is opened): its store loads in a scene of its own beside the lobby's, saving
// to the store slot's file in the account's folder, and leaving it brings the lobby back (game_room_composition.hpp).
// --pwk-frames= ends it after that many frames (--pwk-screenshot= keeps the last).
int RunLobby(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GameArguments& parsed,
             GameLobby& lobby);

// The lobby of a profile another process holds: its window says why (the lobby's tip) for a moment, then the game
// ends (1); nothing else starts.
int RunRefusedLobby(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                    const std::string& reason);

// Builds the scene RefusedSceneName: `reason` as the window's tip.
void BuildRefusedScene(Engine::Scene scene, const std::string& reason);

// A start-up mode without a store of its own (the test bench): the window runs until it is closed or --pwk-frames=
// frames are drawn.
int RunApplicationWindow(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                         const GameCaptureOptions& capture);

}  // namespace Quorvane::Pellowick::Apps::Game
