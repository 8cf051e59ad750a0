#pragma once

// The settings pilot, for the window tests (development builds, PELLOWICK_SETTINGS_PILOT): in the first scene that
// shows the settings launcher (设置) it presses it as a player does, says what the panel shows, moves the sliders
// and presses the options its plan names, and then ends the run as the plan says, in the same frame, so that
// nothing but the way out can have saved the change. The plan is comma-separated `key=value` pairs:
//   fov=DEGREES, frame-rate=30|60|90, master=, music=, sfx= (0 to 1): the settings to set (any may be left out);
//   after=FRAMES: do not press the launcher before this many frames;
//   measure=SECONDS (0.5 to 30): once set, count the frames drawn over this many seconds (after half a second to
//   settle), say the measured rate, and only then take the way out;
//   where=lobby: the lobby's 设置 (signing in first, as a new player does) in place of a store's launcher;
//   then=close (the window's close, as its close button), terminate (SIGTERM), interrupt (SIGINT), home (the
//   panel's 返回大厅, confirmed), leave (the panel left open, nothing else).
// Lines: "pellowick-game: settings pilot: the panel shows field of view 80°, frame rate 60, volumes 30% 40% 50%",
// "pellowick-game: settings pilot: set ..., then <road>"; a locked slider it was to move: "pellowick-game: settings
// pilot: the MasterVolume slider is locked; the panel says <the note under it>" (or "says nothing"). At its first
// frame: "pellowick-game: settings pilot: the first frame aims at 30 frames a second" (the engine's target rate);
// measuring: "pellowick-game: settings pilot: measured 89.7 frames a second".

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Settings {
class SettingsPanelView;
}

namespace Quorvane::Pellowick::Apps::Game {

struct GameSettingsPilotPlan {
    std::optional<float> FieldOfView;
    std::optional<int> FrameRate;
    std::optional<float> MasterVolume;
    std::optional<float> MusicVolume;
    std::optional<float> SfxVolume;
    long long AfterFrames = 0;
    std::optional<double> MeasureSeconds;
    std::string Then = "leave";
    bool Lobby = false;  // where=lobby

    // None with `error` for a pair it does not know or a value out of its range.
    static std::optional<GameSettingsPilotPlan> Parse(std::string_view text, std::string& error);
};

class GameSettingsPilot {
public:
    static constexpr const char* Setting = "PELLOWICK_SETTINGS_PILOT";

    GameSettingsPilot(Engine::EngineInstance& engine, GameSettingsPilotPlan plan);
    GameSettingsPilot(const GameSettingsPilot&) = delete;
    GameSettingsPilot& operator=(const GameSettingsPilot&) = delete;

    bool Done() const noexcept { return _done; }

private:
    void Frame();
    void Play(Settings::SettingsPanelView& panel);
    // Takes the plan's way out; the panel (none once it closed) for 返回大厅.
    void Leave(Settings::SettingsPanelView* panel);
    // Counts this frame towards the measured rate; true once it was said.
    bool Measure();
    // Presses the lobby's 设置 once signed in, else its 登录 now and then; true once 设置 was pressed.
    bool PressLobbySettings();

    Engine::EngineInstance& _engine;
    GameSettingsPilotPlan _plan;
    Foundation::Subscription _frame;
    long long _frames = 0;
    long long _pressedAt = -1;  // the frame the launcher was last pressed
    long long _loginAt = -1;    // the frame the lobby's 登录 was last pressed
    bool _done = false;
    bool _measuring = false;     // set, and counting frames before the way out
    double _measureFrom = -1.0;  // real time of the first frame counted
    long long _measuredFrames = 0;
    double _setAt = 0.0;  // real time the settings were set
};

}  // namespace Quorvane::Pellowick::Apps::Game
