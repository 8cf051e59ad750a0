/*
 * Plays a keyboard and mouse by building SDL events, queueing them by frame and pushing them into
 * SDL's own queue, so they arrive as a player's would. Tap, TypeKeys, Click and Drag each reserve
 * a span of frames through _busyUntil and return false while an earlier one runs; Hold, Type and
 * Look queue at once without that check. Nothing reaches SDL until Flush, which also advances the
 * frame count that the delays and Idle are measured by. ScreenPointOf finds the points to aim at,
 * with y counted from the bottom.
 */
#include "platform/game_input_events.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// The physical key a player presses for an engine key (the translator reads keys by position).
SDL_Scancode ScancodeOf(Engine::Key key) {
    const int value = static_cast<int>(key);
    // Letters map by offset, C being A + 2 in both enums; this needs the engine's letters to stay
    // contiguous and in order, as SDL's are.
    if (value >= static_cast<int>(Engine::Key::A) && value <= static_cast<int>(Engine::Key::Z)) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (value - static_cast<int>(Engine::Key::A)));
    }
    if (value >= static_cast<int>(Engine::Key::Digit1) && value <= static_cast<int>(Engine::Key::Digit9)) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (value - static_cast<int>(Engine::Key::Digit1)));
    }
    switch (key) {
        // SDL places 0 after 9, so it cannot share the offset from 1 used above.
        case Engine::Key::Digit0:
            return SDL_SCANCODE_0;
        case Engine::Key::Escape:
            return SDL_SCANCODE_ESCAPE;
        case Engine::Key::Enter:
            return SDL_SCANCODE_RETURN;
        case Engine::Key::Space:
            return SDL_SCANCODE_SPACE;
        case Engine::Key::Backspace:
            return SDL_SCANCODE_BACKSPACE;
        case Engine::Key::LeftShift:
            return SDL_SCANCODE_LSHIFT;
        default:
            return SDL_SCANCODE_UNKNOWN;
    }
}

}  // namespace

GameInputEvents::GameInputEvents(Engine::EngineInstance& engine, SDL_Window* window)
    : _engine(engine), _window(window) {}

// A delay of 0 goes out with the next Flush, a delay of 2 with the third from now.
void GameInputEvents::Schedule(std::int64_t delay, const SDL_Event& event) {
    _scheduled.push_back({_frame + delay, event});
}

SDL_Event GameInputEvents::KeyEvent(Engine::Key key, bool down) const {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(_window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = ScancodeOf(key);
    // The key code follows from the position through the current keyboard layout, as it does for a
    // real press.
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    return event;
}

SDL_Event GameInputEvents::MouseMotion(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) const {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(_window);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

// Strictly greater, because an event due at _busyUntil is pushed by the Flush that moves _frame
// past it.
bool GameInputEvents::Idle() const noexcept { return _frame > _busyUntil; }

bool GameInputEvents::Tap(Engine::Key key) {
    if (!Idle()) {
        return false;
    }
    Schedule(0, KeyEvent(key, true));
    Schedule(HoldFrames, KeyEvent(key, false));
    _busyUntil = _frame + HoldFrames;
    return true;
}

void GameInputEvents::Hold(Engine::Key key, bool down) {
    const auto at = std::find(_held.begin(), _held.end(), key);
    // Already in the wanted state: a repeated press or a release of a key not held sends nothing.
    if (down == (at != _held.end())) {
        return;
    }
    if (down) {
        _held.push_back(key);
    } else {
        _held.erase(at);
    }
    Schedule(0, KeyEvent(key, down));
}

bool GameInputEvents::Held(Engine::Key key) const { return std::find(_held.begin(), _held.end(), key) != _held.end(); }

void GameInputEvents::Type(std::string_view text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(_window);
    // Longer text is cut to the bytes that fit beside the terminating zero, which the zeroed event
    // already holds.
    const std::size_t length = std::min(text.size(), sizeof(event.text.text) - 1);
    std::memcpy(event.text.text, text.data(), length);
    Schedule(0, event);
}

// Types lower-case letters, digits and spaces as key presses, each with its text event. Empty text
// is refused.
bool GameInputEvents::TypeKeys(std::string_view text) {
    const auto keyOf = [](char c) -> std::optional<Engine::Key> {
        if (c >= 'a' && c <= 'z') return static_cast<Engine::Key>(static_cast<int>(Engine::Key::A) + (c - 'a'));
        if (c >= '1' && c <= '9') return static_cast<Engine::Key>(static_cast<int>(Engine::Key::Digit1) + (c - '1'));
        if (c == '0') return Engine::Key::Digit0;
        if (c == ' ') return Engine::Key::Space;
        return std::nullopt;
    };
    if (!Idle() || text.empty()) return false;
    // The whole text is checked before anything is queued, so a refused text leaves no half-typed
    // word behind.
    for (const char c : text) {
        if (!keyOf(c)) return false;
    }
    std::int64_t at = 0;
    for (const char c : text) {
        const Engine::Key key = *keyOf(c);
        Schedule(at, KeyEvent(key, true));
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = SDL_GetWindowID(_window);
        typed.text.text[0] = c;
        Schedule(at, typed);
        Schedule(at + HoldFrames, KeyEvent(key, false));
        // The next key goes down one frame after this one is released, so a doubled letter makes
        // two separate presses.
        at += HoldFrames + 1;
    }
    _busyUntil = _frame + at;
    return true;
}

void GameInputEvents::Look(std::int32_t dx, std::int32_t dy) {
    if (dx != 0 || dy != 0) {
        // Only the relative motion matters here: the position stays where the last click or drag
        // left it.
        Schedule(0, MouseMotion(_cursorX, _cursorY, dx, dy));
    }
}

std::pair<std::int32_t, std::int32_t> GameInputEvents::WindowPixel(Engine::Vec2 point) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(_window, &width, &height);
    // Engine points count y from the bottom, SDL from the top: in a window 720 high, y = 700
    // becomes 20.
    return {static_cast<std::int32_t>(std::lround(point.x)),
            static_cast<std::int32_t>(std::lround(static_cast<float>(height) - point.y))};
}

SDL_Event GameInputEvents::ButtonDown(std::uint8_t button, std::int32_t x, std::int32_t y) const {
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SDL_GetWindowID(_window);
    press.button.button = button;
    press.button.state = SDL_PRESSED;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    return press;
}

bool GameInputEvents::Click(Engine::Vec2 point, std::uint8_t button) {
    if (!Idle()) {
        return false;
    }
    const auto [x, y] = WindowPixel(point);
    Schedule(0, MouseMotion(x, y, x - _cursorX, y - _cursorY));
    _cursorX = x;
    _cursorY = y;
    const SDL_Event press = ButtonDown(button, x, y);
    // The press follows the motion by a frame, so the pointer is on the target before the button
    // goes down.
    Schedule(1, press);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    Schedule(1 + HoldFrames, release);
    _busyUntil = _frame + 1 + HoldFrames;
    return true;
}

bool GameInputEvents::Drag(Engine::Vec2 from, Engine::Vec2 to) {
    if (!Idle()) {
        return false;
    }
    const auto [x0, y0] = WindowPixel(from);
    const auto [x1, y1] = WindowPixel(to);
    Schedule(0, MouseMotion(x0, y0, x0 - _cursorX, y0 - _cursorY));
    const SDL_Event press = ButtonDown(SDL_BUTTON_LEFT, x0, y0);
    Schedule(1, press);
    // The way in a few moves, one a frame, as a hand drags.
    constexpr std::int64_t Moves = 6;
    std::int32_t x = x0;
    std::int32_t y = y0;
    for (std::int64_t move = 1; move <= Moves; ++move) {
        // Each step is worked out from the start, so rounding does not add up: from 0 to 10 the
        // stops are 1, 3, 5, 6, 8 and 10, and the last is exactly the target.
        const auto nx = static_cast<std::int32_t>(x0 + (x1 - x0) * move / Moves);
        const auto ny = static_cast<std::int32_t>(y0 + (y1 - y0) * move / Moves);
        SDL_Event motion = MouseMotion(nx, ny, nx - x, ny - y);
        // Marks the left button as held, which tells a drag from a plain move.
        motion.motion.state = SDL_BUTTON_LMASK;
        Schedule(1 + move, motion);
        x = nx;
        y = ny;
    }
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    // The release is copied from the press, so its position has to be moved to the end of the
    // drag.
    release.button.x = x1;
    release.button.y = y1;
    // One frame after the last move, which is due at 1 + Moves.
    Schedule(2 + Moves, release);
    _cursorX = x1;
    _cursorY = y1;
    _busyUntil = _frame + 2 + Moves;
    return true;
}

void GameInputEvents::Flush() {
    ++_frame;
    std::vector<Scheduled> later;
    for (auto& scheduled : _scheduled) {
        if (scheduled.Frame < _frame) {
            // SDL copies the event, so the list can be replaced afterwards. Events due together go
            // out in the order they were scheduled.
            SDL_PushEvent(&scheduled.Event);
        } else {
            later.push_back(scheduled);
        }
    }
    _scheduled = std::move(later);
}

std::optional<Engine::Vec2> GameInputEvents::ScreenPointOf(const Engine::Selectable& button,
                                                           const Engine::Camera* camera) const {
    if (!button.CanBeUsed()) {
        return std::nullopt;
    }
    const auto* rect = button.Object().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return std::nullopt;
    }
    const Engine::UiRectArea area = rect->Rect();
    // The middle of the rectangle in its own space, wherever its pivot lies.
    const Engine::Vec2 local = area.Min() + area.Size() * 0.5F;
    const Engine::Vec3 placed(rect->LayoutLocalToWorldMatrix() * Engine::Vec4(local, 0.0F, 1.0F));
    const auto* canvas = button.Object().GetComponentInParent<Engine::Canvas>();
    if (canvas == nullptr || canvas->IsScreenSpace()) {
        // On a screen-space canvas, or without a canvas, the placed point is taken as screen
        // coordinates and needs no camera.
        return Engine::Vec2(placed);
    }
    if (camera == nullptr) {
        return std::nullopt;
    }
    return ScreenPointOf(placed, *camera);
}

std::optional<Engine::Vec2> GameInputEvents::ScreenPointOf(Engine::Vec3 world, const Engine::Camera& camera) const {
    const auto width = static_cast<float>(_engine.Screen().Width());
    const auto height = static_cast<float>(_engine.Screen().Height());
    const auto point = camera.WorldToScreenPoint(world, width, height);
    // A point the camera cannot project or that falls outside the screen gives none, so the caller
    // has nothing to click; points right on the edge still count.
    if (!point || point->x < 0.0F || point->y < 0.0F || point->x > width || point->y > height) {
        return std::nullopt;
    }
    return Engine::Vec2(point->x, point->y);
}

}  // namespace Quorvane::Pellowick::Apps::Game
