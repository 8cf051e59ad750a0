/*
 * Connects the settings service, the panel view and the host's callbacks. Panel events become
 * calls on the service or a callback, and the service's Changed event flows back through Refresh
 * into the panel. Returning home and logging out share one coroutine, which closes the panel first
 * and blocks other panel actions until it ends. Subscriptions capture this, so Dispose drops them
 * before the presenter goes away.
 */
#include "presentation/settings/settings_presenter.hpp"

#include "presentation/audio/audio_services.hpp"
#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::Settings {

// A null settings service is rejected before anything is subscribed. A null root is accepted:
// there is then no Escape key and no launcher, and Open returns at once.
SettingsPresenter::SettingsPresenter(Ui::InGameUiRoot* root, LocalSettingsService* settings, bool showLauncher,
                                     SettingsPresenterCallbacks callbacks)
    : _root(root), _settings(settings), _showLauncher(showLauncher), _callbacks(std::move(callbacks)) {
    if (_settings == nullptr) {
        throw Foundation::ArgumentNullError("settings");
    }
    if (root != nullptr) {
        _closeAction = std::make_unique<Engine::InputAction>(root->GetEngine().Input(), std::string(CloseActionName));
        _closeAction->AddBinding(Engine::Key::Escape);
        _closeSubscription = _closeAction->Performed().Subscribe([this](Engine::InputAction&) { Back(); });
        _closeAction->Enable();
    }
    // Subscribed even without a root or panel, since Refresh returns early when there is nothing
    // to update.
    _changedSubscription = _settings->Changed().Subscribe([this] { Refresh(); });
    if (_showLauncher && root != nullptr) {
        auto& launcher = root->Show<SettingsLauncherView>();
        _launcher = &launcher;
        _launcherSubscription = launcher.OpenRequested().Subscribe([this] { Open(); });
    }
}

// An exception leaving a destructor would end the program, so it is swallowed here. After an
// explicit Dispose the second call returns at once.
SettingsPresenter::~SettingsPresenter() {
    try {
        Dispose();
    } catch (...) {
        // Owners dispose explicitly; this is the fallback.
    }
}

void SettingsPresenter::Open() {
    Ui::InGameUiRoot* root = _root.Get();
    // Exclusive visibility blocks opening only when no full-screen view is behind it. Exclusive
    // with a full-screen view continues; exclusive without one returns.
    if (_disposed || _sessionActionRunning || root == nullptr || !root->IsInitialized() ||
        (root->HasExclusiveVisibility() && !root->HasFullScreenView())) {
        return;
    }
    auto& panel = root->Show<SettingsPanelView>();
    // Show can return the panel that is already bound. Binding it again would double each
    // subscription, so one click would run its handler twice; a different panel replaces the old
    // binding.
    if (&panel != _panel.Get()) {
        UnbindPanel();
        BindPanel(panel);
    }
    panel.SetGameplayContext(_showLauncher);
    panel.SetReturnHomeAvailable(static_cast<bool>(_callbacks.ReturnHome));
    panel.SetPrivacyPolicyAvailable(static_cast<bool>(_callbacks.OpenPrivacy));
    panel.SetLogoutAvailable(CanLogout());
    // The identity callback runs on each Open, and an empty identity counts as unavailable.
    // CopyAnalyticsIdentity asks again on the click, as the answer may have changed by then.
    panel.SetAnalyticsIdentityAvailable(_callbacks.AnalyticsIdentity && !_callbacks.AnalyticsIdentity().empty());
    Refresh();
}

void SettingsPresenter::BindPanel(SettingsPanelView& panel) {
    _panel = &panel;
    auto& s = _panelSubscriptions;
    // The value is passed on as it came from the view; no range is checked here.
    s.push_back(panel.ChangeRequested().Subscribe([this](SettingKey key, float value) { _settings->Set(key, value); }));
    s.push_back(panel.ResetRequested().Subscribe([this] { _settings->Reset(); }));
    s.push_back(panel.Closed().Subscribe([this] { _settings->Save(); }));
    s.push_back(panel.ReturnHomeRequested().Subscribe([this] { ReturnHome(); }));
    s.push_back(panel.InviteFriendsRequested().Subscribe([this] { InviteFriends(); }));
    s.push_back(panel.CopyRoomCodeRequested().Subscribe([this] { CopyRoomCode(); }));
    s.push_back(panel.PrivacyPolicyRequested().Subscribe([this] { OpenPrivacy(); }));
    s.push_back(panel.LogoutRequested().Subscribe([this] { Logout(); }));
    s.push_back(panel.CopyAnalyticsIdRequested().Subscribe([this] { CopyAnalyticsIdentity(); }));
}

// Clearing the subscriptions stops the events even if the panel object itself lives on.
void SettingsPresenter::UnbindPanel() {
    _panelSubscriptions.clear();
    _panel.Reset();
}

void SettingsPresenter::Refresh() {
    SettingsPanelView* panel = _panel.Get();
    if (panel == nullptr || _disposed) {
        return;
    }
    Ui::InGameUiRoot* root = _root.Get();
    // Volume counts as adjustable only if the playback object also implements IAudioVolumeControl
    // and the host does not report the output missing. A null playback object makes the cast null,
    // hence false; a host without an AudioOutput callback counts as having output.
    const bool audioAvailable = root != nullptr &&
                                dynamic_cast<Audio::IAudioVolumeControl*>(root->AudioPlayback()) != nullptr &&
                                (!_callbacks.AudioOutput || _callbacks.AudioOutput());
    panel->SetRoomActions(false, false);
    panel->Present(_settings->Current(), _settings->SaveError(), audioAvailable);
}

// CanLogout is an optional veto: with Logout set and no CanLogout, the answer is true.
// InviteFriends is stricter and does nothing unless CanInvite is set and returns true.
bool SettingsPresenter::CanLogout() const {
    if (!_callbacks.Logout) {
        return false;
    }
    return !_callbacks.CanLogout || _callbacks.CanLogout();
}

// Shared guard of the panel's action handlers. Events can still arrive while the panel closes or a
// session action runs, and those must have no effect.
bool SettingsPresenter::HandlersIgnored() const {
    const SettingsPanelView* panel = _panel.Get();
    return _disposed || _sessionActionRunning || panel == nullptr || !panel->IsOpen();
}

void SettingsPresenter::InviteFriends() {
    if (!HandlersIgnored() && _callbacks.CanInvite && _callbacks.CanInvite() && _callbacks.InviteFriends) {
        _callbacks.InviteFriends();
    }
}

void SettingsPresenter::CopyRoomCode() {
    if (!HandlersIgnored() && _callbacks.CopyRoomCode) {
        _callbacks.CopyRoomCode();
    }
}

void SettingsPresenter::OpenPrivacy() {
    if (!HandlersIgnored() && _callbacks.OpenPrivacy) {
        _callbacks.OpenPrivacy();
    }
}

void SettingsPresenter::CopyAnalyticsIdentity() {
    Ui::InGameUiRoot* root = _root.Get();
    if (HandlersIgnored() || !_callbacks.AnalyticsIdentity || root == nullptr) {
        return;
    }
    const std::string identity = _callbacks.AnalyticsIdentity();
    if (identity.empty()) {
        return;
    }
    root->GetEngine().Device().SetClipboardText(identity);
    _panel->ShowTip("统计标识已复制", Ui::UiTipKind::Success);
}

// Nobody awaits the task, so RunSessionAction has to catch and log a failing action itself. An
// empty callback is also turned away there.
void SettingsPresenter::ReturnHome() {
    if (!HandlersIgnored()) {
        (void)RunSessionAction(_callbacks.ReturnHome, "返回大厅");
    }
}

void SettingsPresenter::Logout() {
    if (!HandlersIgnored() && CanLogout()) {
        (void)RunSessionAction(_callbacks.Logout, "退出登录");
    }
}

// Both parameters are taken by value because the coroutine outlives this call. References would
// dangle after the first suspension, and the action's captures must last until it finishes.
Foundation::Threading::Task<void> SettingsPresenter::RunSessionAction(
    std::function<Foundation::Threading::Task<void>()> action, std::string title) {
    if (_disposed || _sessionActionRunning || !action || HandlersIgnored()) {
        co_return;
    }
    // Set before Close and before the await, so a second click, or an Open while the action runs,
    // is refused.
    _sessionActionRunning = true;
    // The presenter may be destroyed while the action runs. The weak pointer and the root handle
    // live in the coroutine frame, so they can still be read afterwards.
    const std::weak_ptr<int> alive = _alive;
    Engine::ObjectRef<Ui::InGameUiRoot> root = _root;
    Close();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any member is touched, since this may no longer exist here.
    if (alive.expired()) {
        co_return;  // the presenter went away while the action ran
    }
    // Only the title and the type name of the error are logged, not its message.
    if (failure != nullptr && root) {
        root->GetEngine().Log().Error("Settings", title + " failed: " + Ui::ErrorTypeName(failure));
    }
    // Reached after success and failure alike, so a failed logout does not keep the panel from
    // being opened again.
    _sessionActionRunning = false;
}

// Escape steps back one level: with a confirmation open, the first press cancels it and the second
// closes the panel.
void SettingsPresenter::Back() {
    SettingsPanelView* panel = _panel.Get();
    if (panel == nullptr || !panel->IsOpen()) {
        return;
    }
    if (!panel->CancelConfirmation()) {
        Close();
    }
}

void SettingsPresenter::Close() {
    if (Ui::InGameUiRoot* root = _root.Get()) {
        root->Close<SettingsPanelView>();
    }
}

// Close runs while the panel is still bound, so a Closed event raised by it still saves the
// settings. After UnbindPanel that event would reach nobody.
void SettingsPresenter::Dispose() {
    if (_disposed) {
        return;
    }
    Close();
    UnbindPanel();
    _changedSubscription.Reset();
    _closeSubscription.Reset();
    if (_closeAction) {
        _closeAction->Dispose();
        _closeAction.reset();
    }
    _launcherSubscription.Reset();
    _launcher.Reset();
    // Set last, because Refresh and the handlers ignore everything once it is true.
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Settings
