#pragma once

// The small view with one button that asks for the settings panel, and the
// scene component that tells the application which UI root a scene's settings
// use, whether the scene shows the launcher, and when the application is paused.

#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Settings {

class SettingsLauncherView final : public Ui::UiView {
public:
    SettingsLauncherView() = default;

    // Template
    void SetOpenButton(Engine::Button* button) noexcept { _openButton = button; }

    bool AllowDuringFullScreen() const override { return true; }
    Foundation::Event<>& OpenRequested() noexcept { return _openRequested; }

protected:
    void OnInitialized() override;

private:
    Engine::ObjectRef<Engine::Button> _openButton;
    Foundation::Event<> _openRequested;
};

class SettingsSceneBinding : public Engine::Component {
public:
    SettingsSceneBinding() = default;

    Ui::InGameUiRoot* Root() const noexcept { return _root.Get(); }
    void SetRoot(Ui::InGameUiRoot* root) noexcept { _root = root; }
    bool ShowLauncher() const noexcept { return _showLauncher; }
    void SetShowLauncher(bool value) noexcept { _showLauncher = value; }

    // Raised each time the application is paused (not on resume).
    Foundation::Event<>& Suspended() noexcept { return _suspended; }

protected:
    void OnEnable() override;
    void OnDisable() override { _paused.Reset(); }

private:
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    bool _showLauncher = false;
    Foundation::Subscription _paused;
    Foundation::Event<> _suspended;
};

}  // namespace Quorvane::Pellowick::Settings
