/*
 * Turns a click on the open button, and the application going into pause, into events that others
 * subscribe to.
 */
#include "presentation/settings/settings_launcher_view.hpp"

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Settings {

void SettingsLauncherView::OnInitialized() {
    if (Engine::Button* button = _openButton.Get()) {
        BindButton(button, [this] { _openRequested.Raise(); });
    }
}

void SettingsSceneBinding::OnEnable() {
    _paused = GetEngine().App().Paused().Subscribe([this](bool paused) {
        // Resuming also arrives here, with false, and is dropped.
        if (paused) {
            _suspended.Raise();
        }
    });
}

}  // namespace Quorvane::Pellowick::Settings
