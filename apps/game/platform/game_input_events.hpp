#pragma once

// A player's hands on the game window, for the input pilot: key presses and holds, mouse motion and clicks, put on
// the window system's event queue exactly as the desktop window receives them from a keyboard and a mouse, so the
// backend's own event path (the UI layer, the input translator, the mouse capture) takes them. Each call schedules
// events a number of frames ahead; Flush (once a frame, after the frame's input was read) posts the ones due, so a
// key's release lands in a later frame than its press, as a finger's would. Main thread only.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/math.hpp"
#include "engine/input/input_system.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Selectable;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Apps::Game {

class GameInputEvents {
public:
    // Frames between a press and its release (and between a click's down and up).
    static constexpr std::int64_t HoldFrames = 3;

    GameInputEvents(Engine::EngineInstance& engine, SDL_Window* window);

    // The key goes down now and up HoldFrames later. One hand: a tap or click asked while another one's events are
    // still waiting is left out (false), so presses never interleave however slowly the frames come.
    bool Tap(Engine::Key key);
    // Down (or up) now; nothing if it already is.
    void Hold(Engine::Key key, bool down);
    bool Held(Engine::Key key) const;
    // Typed text, as the window's text input reports it.
    void Type(std::string_view text);
    // Types `text` (lower-case letters, digits and spaces) as a keyboard does, one character after the other:
    // each key goes down with the text it types and up HoldFrames later. One hand, as Tap: false (nothing
    // typed) while another press is waiting or for a character no key types.
    bool TypeKeys(std::string_view text);
    // Relative mouse motion in window pixels (x right, y down): the look while the mouse is captured.
    void Look(std::int32_t dx, std::int32_t dy);
    // Moves the cursor to `point` (UI units from the bottom-left corner, as the engine's pointer events), then a left
    // (or right) press and release there.
    bool Click(Engine::Vec2 point, std::uint8_t button = SDL_BUTTON_LEFT);
    // A left press at `from`, the cursor moved to `to` over a few frames with the button down, the release there.
    bool Drag(Engine::Vec2 from, Engine::Vec2 to);
    // No press or click of an earlier frame is still waiting to be released.
    bool Idle() const noexcept;

    // Posts what is due; once a frame.
    void Flush();

    // Where a player clicks a button or a field: the centre of its rectangle on the screen (a world-space canvas's
    // through `camera`); none when it is not shown.
    std::optional<Engine::Vec2> ScreenPointOf(const Engine::Selectable& button, const Engine::Camera* camera) const;
    // Where a world point appears through `camera`; none behind it or off the screen.
    std::optional<Engine::Vec2> ScreenPointOf(Engine::Vec3 world, const Engine::Camera& camera) const;

private:
    struct Scheduled {
        std::int64_t Frame = 0;
        SDL_Event Event{};
    };
    void Schedule(std::int64_t delay, const SDL_Event& event);
    SDL_Event KeyEvent(Engine::Key key, bool down) const;
    SDL_Event MouseMotion(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) const;
    // A point of the UI (origin bottom left) as the window's pixel (origin top left).
    std::pair<std::int32_t, std::int32_t> WindowPixel(Engine::Vec2 point) const;
    // A press of `button` at the window pixel (x, y); its release is the same event as an up.
    SDL_Event ButtonDown(std::uint8_t button, std::int32_t x, std::int32_t y) const;

    Engine::EngineInstance& _engine;
    SDL_Window* _window;
    std::int64_t _frame = 0;
    std::int64_t _busyUntil = -1;  // the frame the last tap's or click's release is posted in
    std::vector<Scheduled> _scheduled;
    std::vector<Engine::Key> _held;
    std::int32_t _cursorX = 0;
    std::int32_t _cursorY = 0;
};

}  // namespace Quorvane::Pellowick::Apps::Game
