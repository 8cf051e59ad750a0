// A release build's window drivers: no pilot and no capture is built, so none starts.

#include "platform/game_window_drivers.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The error text is cleared because a caller takes a non-empty one as a reason to end the game;
// null says that no driver started.
std::unique_ptr<GameWindowDriving> DriveEveryScene(Engine::EngineInstance&, bool, std::string& error) {
    error.clear();
    return nullptr;
}

// Null, so the caller has no verdict to collect from captures.
std::unique_ptr<GameWindowDriving> CaptureScenes(Engine::EngineInstance&, Engine::Desktop::DesktopBackend&,
                                                 Rendering::ComicOutlineFeature&, const GameArguments&) {
    return nullptr;
}

// The stop source is left alone, so nothing here ends the store's frames early.
std::unique_ptr<GameWindowDriving> DriveStore(Engine::EngineInstance&, Engine::Desktop::DesktopBackend&, GameStore&,
                                              GameSettings&, const GameArguments&, std::stop_source&) {
    return nullptr;
}

// The lobby gets no driver either and is left to the player.
std::unique_ptr<GameWindowDriving> DriveLobby(Engine::EngineInstance&, Engine::Desktop::DesktopBackend&, GameLobby&,
                                              const GameArguments&) {
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Apps::Game
