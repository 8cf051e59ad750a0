/*
 * Connects a scene's player root to the runtime module in a fixed order: check everything, attach,
 * follow the UI, then take over from the overview camera. The module pointer doubles as the active
 * flag, and it is set as soon as the attach succeeds. Deactivate relies on that pointer, the UI
 * root reference and the overview flag to undo just what was done, which also makes it the
 * rollback for a failed activation.
 */
#include "features/player/replication/gameplay_player_scene_bindings.hpp"

#include "engine/audio/audio_listener.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "engine/render/camera.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

// Defined here because the header merely declares the camera type, and converting it to a
// component pointer needs the full class.
void GameplayPlayerSceneBindings::SetOverviewCamera(Engine::Camera* camera) { _overviewCamera = camera; }

// Changes nothing, so a throw leaves the bindings as they were. Being active is tested first and
// is reported even for a null module.
void GameplayPlayerSceneBindings::CheckActivation(PlayerGameplayRuntimeModule* module) const {
    if (_module != nullptr) {
        throw Foundation::InvalidOperationError("Gameplay Player bindings are already active.");
    }
    if (module == nullptr) {
        throw Foundation::ArgumentNullError("module");
    }
    if (_playerRoot.Get() == nullptr) {
        throw Foundation::InvalidOperationError("Gameplay scene is missing its PlayerFeatureRoot reference.");
    }
    if (_spawnPoints.empty()) {
        throw Foundation::InvalidOperationError("Gameplay scene has no Player spawn points.");
    }
}

void GameplayPlayerSceneBindings::SwitchOverviewOff() {
    // The cast holds because the setter takes nothing but a camera. One that is already off is
    // skipped and the flag stays false, so Deactivate will not turn it on.
    if (auto* camera = static_cast<Engine::Camera*>(_overviewCamera.Get()); camera != nullptr && camera->Enabled()) {
        camera->SetEnabled(false);
        if (auto* listener = camera->Object().GetComponent<Engine::AudioListener>()) {
            listener->SetEnabled(false);
        }
        _overviewSwitchedOff = true;
    }
}

void GameplayPlayerSceneBindings::ActivateHeadless(PlayerGameplayRuntimeModule* module,
                                                   const std::vector<std::string>& roomPlayerIds) {
    CheckActivation(module);
    module->Attach(_playerRoot.Get(), _spawnPoints, roomPlayerIds);
    // Set after the attach, so if that throws the bindings stay inactive.
    _module = module;
    SwitchOverviewOff();
}

void GameplayPlayerSceneBindings::Activate(PlayerGameplayRuntimeModule* module,
                                           const std::vector<std::string>& roomPlayerIds) {
    CheckActivation(module);
    auto* root = _playerRoot.Get();
    // The UI checks come before the attach, so a scene that fails them leaves the player root
    // unattached.
    const auto uiRoots = Object().GetScene().FindComponents<Ui::InGameUiRoot>();
    if (uiRoots.size() > 1) {
        throw Foundation::InvalidOperationError("Gameplay scene contains multiple UI roots.");
    }
    if (uiRoots.empty()) {
        throw Foundation::InvalidOperationError("Gameplay scene requires its own in-game UI root.");
    }
    Ui::InGameUiRoot& ui = *uiRoots.front();
    if (!ui.IsInitialized()) {
        throw Foundation::InvalidOperationError("Gameplay UI root must be initialized before Player activation.");
    }

    module->Attach(root, _spawnPoints, roomPlayerIds);
    // Set before the try block so that Deactivate in the handler knows there is a module to
    // detach.
    _module = module;
    _uiRoot = &ui;
    try {
        // The handler holds a reference instead of the raw pointer and does nothing once the
        // player root is destroyed.
        Engine::ObjectRef<Client::PlayerFeatureRoot> target(root);
        _uiBlocking = ui.GameplayInputBlockingChanged().Subscribe([target](bool blocked) {
            if (auto* player = target.Get()) {
                player->SetUiInputBlocked(blocked);
            }
        });
        // The event reports changes, so a UI that is already blocking has to be copied over once.
        root->SetUiInputBlocked(ui.IsGameplayInputBlocked());
        if (root->ShouldShowMobileControls()) {
            root->AttachMobileControls(&ui.Show<Client::MobilePlayerControls>());
        }
        SwitchOverviewOff();
    } catch (...) {
        Deactivate();
        throw;
    }
}

// A second call finds no module, no UI root and no overview flag, and does nothing.
void GameplayPlayerSceneBindings::Deactivate() {
    auto* root = _playerRoot.Get();
    if (_uiRoot.IsAlive() && root != nullptr) {
        // Unsubscribed before the block is lifted, so a later event cannot set it again.
        _uiBlocking.Reset();
        root->SetUiInputBlocked(false);
    }
    // Needed when either root is already gone and the branch above was skipped.
    _uiBlocking.Reset();
    _uiRoot.Reset();
    if (auto* module = _module) {
        // Cleared before Detach, so code that runs during the detach already sees inactive
        // bindings.
        _module = nullptr;
        module->Detach(root);
    }
    if (auto* camera = static_cast<Engine::Camera*>(_overviewCamera.Get()); camera != nullptr && _overviewSwitchedOff) {
        camera->SetEnabled(true);
        if (auto* listener = camera->Object().GetComponent<Engine::AudioListener>()) {
            listener->SetEnabled(true);
        }
    }
    _overviewSwitchedOff = false;
}

void GameplayPlayerSceneBindings::OnDestroy() { Deactivate(); }

}  // namespace Quorvane::Pellowick::Features::Player::Replication
