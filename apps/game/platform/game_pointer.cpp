/*
 * Settles each frame whether the mouse belongs to the world or to the UI. Update folds view
 * blocking, focus, Escape presses and clicks into remembered flags, then passes the outcome to
 * Apply. Apply acts only on a change, switching the UI input object and the window's capture in
 * opposite directions.
 */
#include "platform/game_pointer.hpp"

#include "engine/input/input_system.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GamePointer::GamePointer(Engine::EngineInstance& engine, Engine::SceneObject& uiCanvas,
                         std::function<bool()> uiBlocking, std::function<void(bool)> capture)
    : _engine(engine), _uiBlocking(std::move(uiBlocking)), _capture(std::move(capture)) {
    _input = std::make_unique<Ui::UiInputService>(&uiCanvas);
    const bool captured = _engine.App().HasFocus() && !(_uiBlocking && _uiBlocking());
    _captured = !captured;  // so that the first decision is applied, whichever way it goes
    Apply(captured);
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Input, [this] { Update(); });
}

GamePointer::~GamePointer() {
    // Ending the subscription first keeps Update from capturing the mouse again after the release
    // below.
    _frame = {};
    if (_captured && _capture) {
        _capture(false);
    }
    _input.reset();
}

bool GamePointer::LeftPressOutsideUi() const {
    for (const auto& event : _engine.Input().FramePointerEvents()) {
        if (event.PointerId == Engine::MousePointerId && event.Phase == Engine::PointerPhase::Down &&
            event.Button == Engine::PointerButton::Left && _engine.Ui().Raycast(event.Position).empty()) {
            return true;
        }
    }
    return false;
}

void GamePointer::Update() {
    const bool blocked = _uiBlocking && _uiBlocking();
    const bool wasCaptured = _captured;
    // The view that blocked gameplay until now is gone (closed by this frame's Escape, perhaps): back to play.
    const bool left = _blocked && !blocked;
    _blocked = blocked;
    // The Escape that closed the view may still be among this frame's key events, so this branch
    // skips the loop that would toggle the flag.
    if (left) {
        _freed = false;
    } else if (!blocked) {
        for (const auto& key : _engine.Input().FrameKeyEvents()) {
            if (key.Key == Engine::Key::Escape && key.Down) {
                _freed = !_freed;
            }
        }
        // After an Escape that frees a captured mouse, wasCaptured is still true, so a click in
        // that same frame does not take it back.
        if (_freed && !wasCaptured && LeftPressOutsideUi()) {
            _freed = false;
        }
    }
    Apply(_engine.App().HasFocus() && !blocked && !_freed);
    // Both ends of the frame must be captured: a click that recaptures has wasCaptured false and
    // stays out of the world.
    _worldClicks = wasCaptured && _captured;
}

void GamePointer::Apply(bool captured) {
    if (captured == _captured) {
        return;
    }
    _captured = captured;
    if (auto* object = _input ? _input->Object() : nullptr) {
        object->SetActive(!captured);
    }
    if (_capture) {
        _capture(captured);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
