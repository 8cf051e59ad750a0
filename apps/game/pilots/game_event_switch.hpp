#pragma once

// --pwk-special-event=ID (development builds): once the window's store has opened its day, the host's player starts
// that special event (special.halloween, for example) as the GM panel's start action does, retrying each second
// while the host refuses; the window says so once the event runs. One event, the first day it can start. The store
// is the window's own or a single-player room's.

#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "pilots/game_input_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameEventSwitch {
public:
    static constexpr double RetrySeconds = 1.0;

    GameEventSwitch(Engine::EngineInstance& engine, GamePilotStore store, std::string eventId);
    GameEventSwitch(const GameEventSwitch&) = delete;
    GameEventSwitch& operator=(const GameEventSwitch&) = delete;

    // The event has been seen running.
    bool Started() const noexcept { return _started; }

private:
    void OnFrame();

    Engine::EngineInstance& _engine;
    GamePilotStore _store;
    std::string _eventId;
    Foundation::Subscription _frame;
    double _nextTryAt = 0.0;
    bool _started = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game
