#pragma once

// Opens the settings panel on a UI root, feeds it from the settings service,
// routes its events to the service and to the application's callbacks, and
// runs the long session actions (return to the lobby, log out). Escape (the
// input action "CloseSettings") first cancels a pending confirmation, then
// closes the panel; closing saves the settings. While a session action runs the
// panel cannot be opened and every handler is ignored. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/input/input_action.hpp"
#include "engine/core/log.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/settings_launcher_view.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Settings {

// What the application offers the panel; each may be empty.
struct SettingsPresenterCallbacks {
    std::function<Foundation::Threading::Task<void>()> ReturnHome;
    std::function<void()> InviteFriends;
    std::function<void()> CopyRoomCode;
    std::function<bool()> CanInvite;
    std::function<void()> OpenPrivacy;
    std::function<Foundation::Threading::Task<void>()> Logout;
    std::function<bool()> CanLogout;
    std::function<std::string()> AnalyticsIdentity;
    // Whether a device plays the audio now (the window's output opened); unset: the UI root's volume control is
    // taken as heard. The volume sliders move only with both.
    std::function<bool()> AudioOutput;
};

class SettingsPresenter {
public:
    static constexpr std::string_view CloseActionName = "CloseSettings";

    // Raises ArgumentNullError naming "settings". Without a root nothing opens.
    SettingsPresenter(Ui::InGameUiRoot* root, LocalSettingsService* settings, bool showLauncher,
                      SettingsPresenterCallbacks callbacks);
    SettingsPresenter(const SettingsPresenter&) = delete;
    SettingsPresenter& operator=(const SettingsPresenter&) = delete;
    ~SettingsPresenter();

    void Open();
    void Close();
    // Presents the current settings on the bound panel.
    void Refresh();
    // Once: closes and unbinds the panel, and lets go of the service, the input
    // action and the launcher.
    void Dispose();

    void ReturnHome();
    void Logout();
    void InviteFriends();
    void CopyRoomCode();
    void OpenPrivacy();
    void CopyAnalyticsIdentity();
    // The Escape key.
    void Back();

    bool CanLogout() const;
    bool IsSessionActionRunning() const noexcept { return _sessionActionRunning; }
    SettingsPanelView* Panel() const noexcept { return _panel.Get(); }
    SettingsLauncherView* Launcher() const noexcept { return _launcher.Get(); }

private:
    bool HandlersIgnored() const;
    void BindPanel(SettingsPanelView& panel);
    void UnbindPanel();
    Foundation::Threading::Task<void> RunSessionAction(std::function<Foundation::Threading::Task<void>()> action,
                                                       std::string title);

    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    LocalSettingsService* _settings;
    bool _showLauncher;
    SettingsPresenterCallbacks _callbacks;
    Engine::ObjectRef<SettingsPanelView> _panel;
    std::vector<Foundation::Subscription> _panelSubscriptions;
    Engine::ObjectRef<SettingsLauncherView> _launcher;
    Foundation::Subscription _launcherSubscription;
    Foundation::Subscription _changedSubscription;
    std::unique_ptr<Engine::InputAction> _closeAction;
    Foundation::Subscription _closeSubscription;
    bool _sessionActionRunning = false;
    bool _disposed = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Quorvane::Pellowick::Settings
