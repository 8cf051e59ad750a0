#pragma once

// The local player's buttons in the game window, on the gameplay action map: E or the left mouse button
// interacts (held, it goes on every 0.25 s, so a lane fills while it is held), R or the right button uses the
// tool in hand (the pricing gun), Q drops or leaves the counter, F works the door panel. Each press goes to the
// store room's player actions from where the figure stands; what happened is printed. Mouse buttons act only
// while the world has the mouse (GamePointer): never on a click that went to the UI.

#include <functional>
#include <memory>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/player/input/gameplay_action_map.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameControls {
public:
    static constexpr double RepeatSeconds = 0.25;

    // `worldClicks` tells when this frame's mouse presses belong to the world. The actions and the players must
    // outlive this.
    GameControls(Engine::EngineInstance& engine, Session::StoreRoom::StoreRoomPlayerActions& actions,
                 Session::StoreRoom::StoreRoomPlayers& players, std::function<bool()> worldClicks);
    GameControls(const GameControls&) = delete;
    GameControls& operator=(const GameControls&) = delete;
    ~GameControls();

    // Once per rendered frame, after the player moved; nothing before the local player stands in the store.
    void Tick(double deltaSeconds);

private:
    void Report(const char* what, Session::StoreRoom::StoreRoomPlayerAction action) const;

    Engine::EngineInstance& _engine;
    Session::StoreRoom::StoreRoomPlayerActions& _actions;
    Session::StoreRoom::StoreRoomPlayers& _players;
    std::function<bool()> _worldClicks;
    Features::Player::Client::GameplayActionMap _map;
    Engine::InputAction _door;
    double _now = 0.0;
    double _repeatAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Apps::Game
