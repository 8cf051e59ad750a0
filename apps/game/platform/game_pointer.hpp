#pragma once

// Who has the mouse in the game window. While the player plays, the window
// captures it (relative mouse mode: the cursor is hidden, motion turns the
// camera, presses act in the world) and the UI takes no pointer. It is
// released, and the UI takes the pointer (the UI input service's event system
// on the UI canvas), while a view blocks gameplay (the day summary, the
// cashier's payment panel), while the window has no focus, and after Escape;
// then presses never act in the world. With the cursor freed by Escape, Escape
// again or a left click outside the UI takes it back (that click does nothing
// else). Leaving a view that blocked gameplay (the settings panel closed with
// Escape or its button, the day summary gone) goes back to play with the mouse
// captured; the Escape that closed such a view frees nothing.

#include <functional>
#include <memory>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePointer {
public:
    // `uiBlocking` tells when a view blocks gameplay; `capture` switches the window's capture (may be empty).
    // The UI input service goes under `uiCanvas`; decides once at construction, then once a frame (slot Input,
    // after the UI has taken the frame's pointer events).
    GamePointer(Engine::EngineInstance& engine, Engine::SceneObject& uiCanvas, std::function<bool()> uiBlocking,
                std::function<void(bool)> capture);
    GamePointer(const GamePointer&) = delete;
    GamePointer& operator=(const GamePointer&) = delete;
    // Releases the mouse and removes the UI input service.
    ~GamePointer();

    // The mouse is the world's (captured).
    bool Captured() const noexcept { return _captured; }
    // The mouse's presses of this frame act in the world: captured since before this frame.
    bool WorldClicks() const noexcept { return _worldClicks; }
    // The player freed the cursor with Escape.
    bool Freed() const noexcept { return _freed; }
    Ui::UiInputService& Input() const noexcept { return *_input; }

private:
    void Update();
    void Apply(bool captured);
    bool LeftPressOutsideUi() const;

    Engine::EngineInstance& _engine;
    std::function<bool()> _uiBlocking;
    std::function<void(bool)> _capture;
    std::unique_ptr<Ui::UiInputService> _input;
    Foundation::Subscription _frame;
    bool _captured = false;
    bool _worldClicks = false;
    bool _freed = false;
    bool _blocked = false;  // a view blocked gameplay at the last update
};

}  // namespace Quorvane::Pellowick::Apps::Game
