#pragma once

// The lobby camera motion pilot, for the window tests (development builds, PELLOWICK_LOBBY_MOTION_PILOT set): in
// the lobby it watches the backdrop's camera for a second as it drifts, then signs in (登录) and opens the device
// settings with the lobby's 设置 button as a player does, flips 大厅镜头移动 off on the panel, leaves it (完成) and
// watches the camera a second, flips it back on the same way and watches a second more, then closes the window. Each watch is one line:
// "pellowick-game: lobby motion pilot: motion 开启|关闭, camera at X Y Z then X Y Z" (the toggle's own caption, and
// the camera's world position at the start and the end of the second).

#include <array>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLobbyMotionPilot {
public:
    static constexpr const char* Setting = "PELLOWICK_LOBBY_MOTION_PILOT";

    explicit GameLobbyMotionPilot(Engine::EngineInstance& engine);
    GameLobbyMotionPilot(const GameLobbyMotionPilot&) = delete;
    GameLobbyMotionPilot& operator=(const GameLobbyMotionPilot&) = delete;

    bool Done() const noexcept { return _step >= Steps; }

private:
    static constexpr int Steps = 9;

    void Frame();
    // Where the backdrop's camera is; false while the lobby shows none.
    bool CameraAt(std::array<float, 3>& at) const;
    // Presses the lobby's 设置 button (opening the panel; 登录 first while it waits for the sign-in) or, with the
    // panel open, its 大厅镜头移动 toggle; false while it is not there yet.
    bool PressSettings();
    bool PressToggle();

    Engine::EngineInstance& _engine;
    Foundation::Subscription _frame;
    int _step = 0;
    double _waitUntil = 0.0;  // unscaled seconds
    double _loginAgain = 0.0;  // the earliest unscaled second of the next 登录 press
    std::array<float, 3> _from{};
    std::string _shown = "?";  // what the toggle says
};

}  // namespace Quorvane::Pellowick::Apps::Game
