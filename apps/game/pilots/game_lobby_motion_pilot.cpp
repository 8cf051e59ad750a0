/*
 * Runs a scripted tour of the lobby from a per-frame callback, with a step counter choosing the
 * action and a deadline in unscaled time holding the next one back. A step that cannot act yet
 * returns without advancing, so it is tried again on the following frame. The camera position
 * stored when a watch starts is printed beside the one found when it ends. Between watches the
 * settings panel is opened, its toggle pressed and the panel closed, and the caption read there
 * labels the next watch.
 */
#include "pilots/game_lobby_motion_pilot.hpp"

#include <cstdio>

#include "app/lobby_view/lobby_backdrop.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/settings/settings_panel_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr double SettleSeconds = 3.0;  // the drift eases in from its start pose
constexpr double WatchSeconds = 1.0;
constexpr double AppliedSeconds = 0.5;
constexpr double LoginRetrySeconds = 5.0;

Settings::SettingsPanelView* OpenPanel(Engine::EngineInstance& engine) {
    for (auto* panel : engine.FindComponents<Settings::SettingsPanelView>()) {
        if (panel->IsOpen()) return panel;
    }
    return nullptr;
}

}  // namespace

GameLobbyMotionPilot::GameLobbyMotionPilot(Engine::EngineInstance& engine) : _engine(engine) {
    // The callback holds this object's address, and the subscription is kept as a member for as
    // long as frames are wanted.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

bool GameLobbyMotionPilot::CameraAt(std::array<float, 3>& at) const {
    auto* showcase = _engine.FindFirstComponent<App::LobbyView::LobbyShowcase>();
    auto* camera = showcase != nullptr ? showcase->ShowcaseCamera() : nullptr;
    // An inactive camera counts as none, and the caller's array is then left untouched.
    if (camera == nullptr || !camera->Object().ActiveInHierarchy()) return false;
    const auto position = camera->GetTransform().Position();
    at = {position.x, position.y, position.z};
    return true;
}

bool GameLobbyMotionPilot::PressSettings() {
    auto* view = _engine.FindFirstComponent<App::LobbyView::ZadEziLobbyView>();
    if (view == nullptr || !view->IsOpen()) return false;
    // 设置 is offered once the player is signed in: 登录 first, as a new player does (pressed again after a while
    // when the sign-in has not come through).
    auto* settings = view->Parts().SettingsButton;
    if (settings != nullptr && settings->CanBeUsed()) {
        settings->Press();
        return true;
    }
    auto* login = view->Parts().LoginButton;
    const double now = _engine.Time().UnscaledTime();
    // _loginAgain starts at zero, so the first press need not wait; a press at second 12 holds the
    // next back until second 17.
    if (login != nullptr && login->CanBeUsed() && now >= _loginAgain) {
        login->Press();
        _loginAgain = now + LoginRetrySeconds;
    }
    return false;
}

bool GameLobbyMotionPilot::PressToggle() {
    auto* panel = OpenPanel(_engine);
    if (panel == nullptr) return false;
    // A missing tab is passed over, while a missing toggle below fails the call and keeps the step
    // where it is.
    if (auto* tab = panel->Object().FindChild("Content/Tab 2")) {
        if (auto* button = tab->GetComponent<Engine::Button>()) button->Press();
    }
    auto* toggle = panel->Object().FindChild("Content/Page 2/LobbyMotion");
    auto* button = toggle != nullptr ? toggle->GetComponent<Engine::Button>() : nullptr;
    if (button == nullptr) {
        std::fprintf(stderr, "pellowick-game: lobby motion pilot: the panel has no 大厅镜头移动\n");
        return false;
    }
    button->Press();
    auto* value = panel->Object().FindChild("Content/Page 2/LobbyMotion Value");
    auto* label = value != nullptr ? value->GetComponent<Engine::TextLabel>() : nullptr;
    // Read after the press, so the following watch carries the caption the panel shows then, or
    // "?" when there is no label.
    _shown = label != nullptr ? label->Text() : std::string("?");
    return true;
}

void GameLobbyMotionPilot::Frame() {
    const double now = _engine.Time().UnscaledTime();
    if (Done() || now < _waitUntil) return;
    // The panel covers the lobby (its backdrop closed meanwhile): the camera is watched once it is closed again.
    std::array<float, 3> at{};
    const bool camera = CameraAt(at);
    const auto watched = [&](const std::string& motion) {
        std::printf("pellowick-game: lobby motion pilot: motion %s, camera at %.5f %.5f %.5f then %.5f %.5f %.5f\n",
                    motion.c_str(), static_cast<double>(_from[0]), static_cast<double>(_from[1]),
                    static_cast<double>(_from[2]), static_cast<double>(at[0]), static_cast<double>(at[1]),
                    static_cast<double>(at[2]));
        std::fflush(stdout);
    };
    switch (_step) {
        case 0:  // the lobby's backdrop is up
            if (!camera) return;
            // With the camera first found at second 10, step 1 runs on the first frame from second
            // 13.
            _waitUntil = now + SettleSeconds;
            break;
        case 1:
        case 4:
        case 7:
            if (!camera) return;
            _from = at;
            _waitUntil = now + WatchSeconds;
            break;
        case 2:
        case 5:
        case 8:
            if (!camera) return;
            // No toggle has been pressed by step 2, so there is no caption to quote yet.
            watched(_step == 2 ? std::string("as saved") : _shown);
            if (_step == 8) {
                _frame = {};
                _engine.App().RequestClose();
            }
            break;
        case 3:
        case 6:  // the panel opened by 设置, the toggle flipped on it, the panel closed by 完成
            if (OpenPanel(_engine) == nullptr) {
                // The result is not needed: this step comes back next frame and looks for the open
                // panel itself.
                PressSettings();
                return;
            }
            if (!PressToggle()) return;
            if (auto* close = OpenPanel(_engine)->Object().FindChild("Content/Close")) {
                if (auto* button = close->GetComponent<Engine::Button>()) button->Press();
            }
            _waitUntil = now + AppliedSeconds;
            break;
        default:
            return;
    }
    // Reached only by the cases that break; after step 8 the counter becomes 9 and Done() holds.
    ++_step;
}

}  // namespace Quorvane::Pellowick::Apps::Game
