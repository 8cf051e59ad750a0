#pragma once

// The local player's buttons in the game window: E (or the left mouse button) does what the prompt under the aim
// says (held on a lane, it stocks on unit by unit), R (or the right button) the secondary action, Q sets down what
// is held. The keys reach the store room's interaction runtime through the player's own input; a mouse button is
// pressed there as its key, and only while the world has the mouse (GamePointer): never on a click that went to
// the UI. What each press was for is printed.

#include <functional>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/player/input/gameplay_action_map.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameControls {
public:
    // `worldClicks` tells when this frame's mouse presses belong to the world. The interaction must outlive this.
    GameControls(Engine::EngineInstance& engine, Session::StoreRoom::StoreRoomInteraction& interaction,
                 std::function<bool()> worldClicks);
    GameControls(const GameControls&) = delete;
    GameControls& operator=(const GameControls&) = delete;
    ~GameControls();

    // Once per rendered frame; nothing before the local player stands in the store.
    void Tick();

private:
    void Report(const char* key) const;

    Engine::EngineInstance& _engine;
    Session::StoreRoom::StoreRoomInteraction& _interaction;
    std::function<bool()> _worldClicks;
    Features::Player::Client::GameplayActionMap _map;
};

}  // namespace Quorvane::Pellowick::Apps::Game
