/*
 * Turns each frame's input into presses on the store room's interaction and prints what the action
 * map's key presses were aimed at. Tick does nothing until the interaction has a runtime; after
 * that it forwards mouse clicks as keys first and then reads the action map for the log. The map
 * is enabled on construction and disposed on destruction, so it follows this object's lifetime.
 */
#include "store/game_controls.hpp"

#include <cstdio>

#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Matches on the mouse's pointer id, so a press from another pointer does not count as a click.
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

GameControls::GameControls(Engine::EngineInstance& engine, Session::StoreRoom::StoreRoomInteraction& interaction,
                           std::function<bool()> worldClicks)
    : _engine(engine), _interaction(interaction), _worldClicks(std::move(worldClicks)), _map(engine.Input()) {
    _map.Enable();
}

GameControls::~GameControls() { _map.Dispose(); }

void GameControls::Report(const char* key) const {
    // The target may be null and the prompt empty; both get a fixed wording, so the line keeps its
    // shape.
    const auto* target = _interaction.Aimed();
    const auto& prompt = _interaction.Prompt();
    std::printf("pellowick-game: %s on %s (%s)\n", key, target != nullptr ? target->TargetId().c_str() : "nothing",
                prompt.Primary.empty() ? "no prompt" : prompt.Primary.c_str());
    std::fflush(stdout);
}

void GameControls::Tick() {
    if (_interaction.Runtime() == nullptr) {
        return;
    }
    // An empty callback means the mouse never acts on the world.
    const bool mouse = _worldClicks && _worldClicks();
    if (mouse && MouseDown(_engine.Input(), Engine::PointerButton::Left)) {
        _interaction.Press(Engine::Key::E);
    }
    if (mouse && MouseDown(_engine.Input(), Engine::PointerButton::Right)) {
        _interaction.Press(Engine::Key::R);
    }
    if (_map.Interact().WasPressedThisFrame() && _map.Interact().IsPressed()) {
        Report("E");
    }
    if (_map.SecondaryInteract().WasPressedThisFrame() && _map.SecondaryInteract().IsPressed()) {
        Report("R");
    }
    if (_map.Drop().WasPressedThisFrame() && _map.Drop().IsPressed()) {
        Report("Q");
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
