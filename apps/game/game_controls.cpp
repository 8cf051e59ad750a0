/*
 * Turns the local player's keys and mouse presses into store room actions, one pass per frame.
 * Tick advances a clock of its own, hands the figure's position and yaw to the player actions, and
 * only then asks them to act, so they know the current place first. Fresh presses go through
 * Report to stdout, while the repeats of a held key stay silent.
 */
#include "game_controls.hpp"

#include <cstdio>

#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Session::StoreRoom::StoreRoomPlayerAction;

// Matches the Down phase alone, so a click counts in the frame it begins and not again while the
// button stays held.
bool MouseDown(const Engine::InputSystem& input, Engine::PointerButton button) {
    for (const auto& event : input.FramePointerEvents()) {
        if (event.PointerId == Engine::MousePointerId && event.Phase == Engine::PointerPhase::Down &&
            event.Button == button) {
            return true;
        }
    }
    return false;
}

}  // namespace

GameControls::GameControls(Engine::EngineInstance& engine, Session::StoreRoom::StoreRoomPlayerActions& actions,
                           Session::StoreRoom::StoreRoomPlayers& players, std::function<bool()> worldClicks)
    : _engine(engine),
      _actions(actions),
      _players(players),
      _worldClicks(std::move(worldClicks)),
      _map(engine.Input()),
      _door(engine.Input(), "DoorPanel") {
    // The door key is an action beside the map, so it has to be enabled and disposed separately.
    _door.AddBinding(Engine::Key::F);
    _map.Enable();
    _door.Enable();
}

GameControls::~GameControls() {
    _door.Dispose();
    _map.Dispose();
}

void GameControls::Report(const char* what, StoreRoomPlayerAction action) const {
    if (action == StoreRoomPlayerAction::None) {
        std::printf("pellowick-game: %s: nothing to do here\n", what);
    } else {
        std::printf("pellowick-game: %s: %s\n", what, Session::StoreRoom::ToString(action));
    }
    // Flushed at once, so the line shows even when stdout is buffered into a pipe or file.
    std::fflush(stdout);
}

void GameControls::Tick(double deltaSeconds) {
    _now += deltaSeconds;
    const auto* avatar = _players.LocalPlayer();
    if (avatar == nullptr) {
        return;
    }
    _actions.Tick(_now, avatar->GetTransform().Position(), _players.LocalYaw());
    const auto& input = _engine.Input();
    // With no callback set, the mouse never acts.
    const bool mouse = _worldClicks && _worldClicks();
    if (_map.Interact().WasPressedThisFrame() && _map.Interact().IsPressed()) {
        // Pressed at 10.00 s, the key acts again from 10.25 s. Each repeat counts on from the
        // frame it ran in, so a long frame gives one repeat, not a burst.
        _repeatAt = _now + RepeatSeconds;
        Report("interact", _actions.Interact());
    } else if (mouse && MouseDown(input, Engine::PointerButton::Left)) {
        Report("interact", _actions.Interact());
    } else if (_map.Interact().IsPressed() && _now >= _repeatAt) {
        // Held: stocking goes on quietly, unit by unit.
        _repeatAt = _now + RepeatSeconds;
        _actions.Interact();
    }
    if ((_map.SecondaryInteract().WasPressedThisFrame() && _map.SecondaryInteract().IsPressed()) ||
        (mouse && MouseDown(input, Engine::PointerButton::Right))) {
        Report("use", _actions.UseTool());
    }
    if (_map.Drop().WasPressedThisFrame() && _map.Drop().IsPressed()) {
        Report("drop", _actions.Drop());
    }
    if (_door.WasPressedThisFrame() && _door.IsPressed()) {
        Report("door panel", _actions.Door());
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
