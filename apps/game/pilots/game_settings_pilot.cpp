/*
 * Plays a parsed plan on the settings panel through the panel's own controls. Frame, called once a
 * frame, presses a launcher until a panel is open and hands it to Play, which sets the values;
 * Leave then ends the run as the plan says, after Measure has counted frames if that was asked
 * for. Dropping the _frame subscription is what stops the pilot, and _done and _measuring keep it
 * from playing twice.
 */
#include "pilots/game_settings_pilot.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/settings/settings_launcher_view.hpp"
#include "presentation/settings/settings_panel_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// A launcher press the panel did not answer (the store still coming up) is tried again after this many frames.
constexpr long long RetryFrames = 120;
// Measuring starts this long after the settings were set, once their first frames are past.
constexpr double MeasureSettleSeconds = 0.5;

// The text is copied because strtod needs a terminating null. All of it must be used up: "60"
// gives 60, while "60x" and "" give nullopt.
std::optional<double> Number(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// Paths start below the panel's Content. A missing part is reported on stderr and its step
// skipped; the rest of the plan goes on.
Engine::SceneObject* Part(Settings::SettingsPanelView& panel, const std::string& path) {
    Engine::SceneObject* part = panel.Object().FindChild("Content/" + path);
    if (part == nullptr) std::fprintf(stderr, "pellowick-game: settings pilot: the panel has no %s\n", path.c_str());
    return part;
}

void Press(Settings::SettingsPanelView& panel, const std::string& path) {
    if (auto* part = Part(panel, path)) {
        if (auto* button = part->GetComponent<Engine::Button>()) button->Press();
    }
}

void Slide(Settings::SettingsPanelView& panel, const std::string& page, const std::string& row, float value) {
    // The tab comes first so the row's page is in front when the slider is set and when the locked
    // note is tested for being active.
    Press(panel, "Tab " + page);
    if (auto* part = Part(panel, "Page " + page + "/" + row + "/Slider")) {
        auto* slider = part->GetComponent<Engine::Slider>();
        // A locked slider keeps its value. The line says "nothing" when the note is missing,
        // hidden or empty.
        if (slider != nullptr && !slider->Interactable()) {
            auto* note = panel.Object().FindChild("Content/Page " + page + "/VolumeLocked");
            auto* label = note != nullptr ? note->GetComponent<Engine::TextLabel>() : nullptr;
            const bool says = label != nullptr && note->ActiveInHierarchy() && !label->Text().empty();
            std::printf("pellowick-game: settings pilot: the %s slider is locked; the panel says %s\n", row.c_str(),
                        says ? label->Text().c_str() : "nothing");
        } else if (slider != nullptr) {
            slider->SetValue(value);
        }
    }
}

std::string Shown(Settings::SettingsPanelView& panel, const std::string& page, const std::string& row) {
    auto* part = Part(panel, "Page " + page + "/" + row + "/Value");
    auto* label = part != nullptr ? part->GetComponent<Engine::TextLabel>() : nullptr;
    return label != nullptr ? label->Text() : std::string("?");
}

// The frame-rate option drawn as chosen.
std::string ShownFrameRate(Settings::SettingsPanelView& panel) {
    // The index is also the number in the option's object name, so this order must agree with the
    // mapping in Play: 0 is 30, 1 is 60, 2 is 90.
    static constexpr const char* Rates[] = {"30", "60", "90"};
    for (int i = 0; i < 3; ++i) {
        auto* part = Part(panel, "Page 0/FrameRate/FrameRate " + std::to_string(i));
        auto* button = part != nullptr ? part->GetComponent<Engine::Button>() : nullptr;
        // The choice is read from the drawn colour, which must equal Green() exactly; when no
        // option matches the answer is "?".
        if (button != nullptr && button->TargetGraphic() != nullptr &&
            button->TargetGraphic()->Color() == Settings::SettingsPanelView::Green()) {
            return Rates[i];
        }
    }
    return "?";
}

}  // namespace

// Reads comma-separated key=value pairs. Empty text gives the default plan, a repeated key keeps
// its last value, and the first pair that does not fit sets error and returns nullopt.
// "fov=75,then=close" is cut into "fov=75" and "then=close"; a trailing comma is accepted, a
// leading one is not.
std::optional<GameSettingsPilotPlan> GameSettingsPilotPlan::Parse(std::string_view text, std::string& error) {
    GameSettingsPilotPlan plan;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        // The npos test ends the loop: npos + 1 wraps to 0, which would hand back the same text
        // forever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const auto equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        // A pair without "=" gets an empty value, which no key accepts, so it ends in the error
        // below.
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        const auto number = Number(value);
        const bool volume = key == "master" || key == "music" || key == "sfx";
        // A known key with a bad value falls through to the same error as an unknown key: "fov=95"
        // is refused, not clamped. "nan" parses as a number but fails each range comparison.
        if (key == "then" && (value == "close" || value == "terminate" || value == "interrupt" || value == "home" ||
                              value == "leave")) {
            plan.Then = std::string(value);
        } else if (key == "fov" && number && *number >= 55.0 && *number <= 90.0) {
            plan.FieldOfView = static_cast<float>(*number);
        } else if (key == "frame-rate" && number && (*number == 30.0 || *number == 60.0 || *number == 90.0)) {
            plan.FrameRate = static_cast<int>(*number);
        } else if (volume && number && *number >= 0.0 && *number <= 1.0) {
            (key == "master" ? plan.MasterVolume : key == "music" ? plan.MusicVolume : plan.SfxVolume) =
                static_cast<float>(*number);
        } else if (key == "after" && number && *number >= 0.0 && *number <= 1e6) {
            plan.AfterFrames = static_cast<long long>(*number);
        } else if (key == "measure" && number && *number >= 0.5 && *number <= 30.0) {
            plan.MeasureSeconds = *number;
        } else if (key == "where" && value == "lobby") {
            plan.Lobby = true;
        } else {
            error = "the settings pilot does not know \"" + std::string(pair) +
                    "\" (fov=55..90, frame-rate=30|60|90, master=|music=|sfx=0..1, after=FRAMES, "
                    "measure=0.5..30, where=lobby, then=close|terminate|interrupt|home|leave)";
            return std::nullopt;
        }
    }
    return plan;
}

GameSettingsPilot::GameSettingsPilot(Engine::EngineInstance& engine, GameSettingsPilotPlan plan)
    : _engine(engine), _plan(std::move(plan)) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

void GameSettingsPilot::Frame() {
    ++_frames;
    if (_frames == 1) {
        std::printf("pellowick-game: settings pilot: the first frame aims at %d frames a second\n",
                    static_cast<int>(_engine.Graphics().TargetFrameRate()));
        std::fflush(stdout);
    }
    // Must come before the _done test: Play sets _done before measuring starts, so the other order
    // would never reach Measure.
    if (_measuring) {
        if (Measure()) {
            _measuring = false;
            _frame = {};
            // The panel played, when it is still open.
            Settings::SettingsPanelView* open = nullptr;
            // Looked up afresh, as the panel may have closed during the measured frames; Leave
            // accepts null.
            for (auto* panel : _engine.FindComponents<Settings::SettingsPanelView>()) {
                if (panel->IsOpen()) open = panel;
            }
            Leave(open);
        }
        return;
    }
    // With after=120, frames 1 to 119 end here and frame 120 is the first to press.
    if (_done || _frames < _plan.AfterFrames) return;
    // Negative means no launcher press yet, so a panel that was open before the pilot's own press
    // is not played.
    if (_pressedAt >= 0) {
        // The lobby's panel may be there too, closed: the one the press opened is played.
        for (auto* panel : _engine.FindComponents<Settings::SettingsPanelView>()) {
            if (panel->IsOpen()) {
                Play(*panel);
                return;
            }
        }
    }
    // After a press at frame 200, frames 201 to 319 only look for the open panel; frame 320 may
    // press again.
    if (_pressedAt >= 0 && _frames - _pressedAt < RetryFrames) return;
    if (_plan.Lobby) {
        // A press on the login button returns false, so _pressedAt stays as it was and the
        // settings button is looked for again next frame.
        if (PressLobbySettings()) _pressedAt = _frames;
        return;
    }
    auto* launcher = _engine.FindFirstComponent<Settings::SettingsLauncherView>();
    if (launcher == nullptr || !launcher->IsOpen() || !launcher->Object().ActiveInHierarchy()) return;
    if (auto* button = launcher->Object().GetComponentInChildren<Engine::Button>()) {
        button->Press();
        _pressedAt = _frames;
    }
}

bool GameSettingsPilot::PressLobbySettings() {
    auto* view = _engine.FindFirstComponent<App::LobbyView::ZadEziLobbyView>();
    if (view == nullptr || !view->IsOpen()) return false;
    if (auto* settings = view->Parts().SettingsButton; settings != nullptr && settings->CanBeUsed()) {
        settings->Press();
        return true;
    }
    auto* login = view->Parts().LoginButton;
    // Login has its own retry clock, separate from _pressedAt, so a sign-in still under way is not
    // pressed again on every frame.
    if (login != nullptr && login->CanBeUsed() && (_loginAt < 0 || _frames - _loginAt >= RetryFrames)) {
        login->Press();
        _loginAt = _frames;
    }
    return false;
}

bool GameSettingsPilot::Measure() {
    const double now = _engine.Time().RealtimeSinceStartup();
    if (_measureFrom < 0.0) {
        // The frame that starts the clock is not counted, so frames and elapsed time cover the
        // same intervals: 120 later frames over 2.0 s give 60.0.
        if (now - _setAt >= MeasureSettleSeconds) _measureFrom = now;
        return false;
    }
    ++_measuredFrames;
    const double seconds = now - _measureFrom;
    // The plan's value is present here, since _measuring is set only when it is. The rate is
    // divided by the time really elapsed, which can run slightly past the plan's.
    if (seconds < *_plan.MeasureSeconds) return false;
    std::printf("pellowick-game: settings pilot: measured %.1f frames a second\n",
                static_cast<double>(_measuredFrames) / seconds);
    std::fflush(stdout);
    return true;
}

void GameSettingsPilot::Play(Settings::SettingsPanelView& panel) {
    _done = true;
    // Without a measurement no further frame is needed. With one, the subscription must stay,
    // because Measure is driven by Frame.
    if (!_plan.MeasureSeconds) _frame = {};
    // Read from the labels before anything is set; the same fields are printed again afterwards,
    // so the two lines can be compared.
    std::printf("pellowick-game: settings pilot: the panel shows field of view %s, frame rate %s, volumes %s %s %s\n",
                Shown(panel, "0", "FieldOfView").c_str(), ShownFrameRate(panel).c_str(),
                Shown(panel, "1", "MasterVolume").c_str(), Shown(panel, "1", "MusicVolume").c_str(),
                Shown(panel, "1", "SfxVolume").c_str());
    if (_plan.FieldOfView) Slide(panel, "0", "FieldOfView", *_plan.FieldOfView);
    if (_plan.FrameRate) {
        Press(panel, "Tab 0");
        // Parse lets only 30, 60 and 90 through, so the last case is 30.
        const int option = *_plan.FrameRate == 90 ? 2 : *_plan.FrameRate == 60 ? 1 : 0;
        Press(panel, "Page 0/FrameRate/FrameRate " + std::to_string(option));
    }
    if (_plan.MasterVolume) Slide(panel, "1", "MasterVolume", *_plan.MasterVolume);
    if (_plan.MusicVolume) Slide(panel, "1", "MusicVolume", *_plan.MusicVolume);
    if (_plan.SfxVolume) Slide(panel, "1", "SfxVolume", *_plan.SfxVolume);
    std::printf("pellowick-game: settings pilot: set field of view %s, frame rate %s, volumes %s %s %s, then %s\n",
                Shown(panel, "0", "FieldOfView").c_str(), ShownFrameRate(panel).c_str(),
                Shown(panel, "1", "MasterVolume").c_str(), Shown(panel, "1", "MusicVolume").c_str(),
                Shown(panel, "1", "SfxVolume").c_str(), _plan.Then.c_str());
    // Flushed before Leave, because a signal raised there can end the process with buffered lines
    // unwritten.
    std::fflush(stdout);
    if (_plan.MeasureSeconds) {
        // The panel stays open while the frames are counted; the panel is then left as the plan says.
        _measuring = true;
        _setAt = _engine.Time().RealtimeSinceStartup();
        return;
    }
    Leave(&panel);
}

// Any other Then value does nothing here, and neither does "home" once the panel has closed.
void GameSettingsPilot::Leave(Settings::SettingsPanelView* panel) {
    if (_plan.Then == "close") {
        _engine.App().RequestClose();
    } else if (_plan.Then == "terminate") {
        std::raise(SIGTERM);
    } else if (_plan.Then == "interrupt") {
        std::raise(SIGINT);
    } else if (_plan.Then == "home" && panel != nullptr) {
        Press(*panel, "ReturnHome");
        // Confirmation sits beside Content, not inside it, so Part and Press cannot reach it and
        // it is found from the panel's object.
        if (auto* confirm = panel->Object().FindChild("Confirmation/Confirm")) {
            if (auto* button = confirm->GetComponent<Engine::Button>()) button->Press();
        }
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
