#pragma once

// The gameplay scene's link between its player root, spawn points, overview camera and in-game UI root and the
// "presentation.player" module. Activate attaches the root through the module, follows the UI root's gameplay input
// blocking, opens the mobile controls when the root wants them and switches the overview camera off (ActivateHeadless:
// the same without the UI); Deactivate undoes it and detaches (shuts down) the root. Destroying the component
// deactivates it. Main thread only.

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/player/replication/player_gameplay_runtime_module.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
}
namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
}

namespace Quorvane::Pellowick::Features::Player::Replication {

class GameplayPlayerSceneBindings final : public Engine::Component {
public:
    // Scene-set references.
    void SetPlayerFeatureRoot(Client::PlayerFeatureRoot* root) { _playerRoot = root; }
    void SetOverviewCamera(Engine::Camera* camera);
    void SetSpawnPoints(PlayerGameplayRuntimeModule::SpawnPoints spawnPoints) { _spawnPoints = std::move(spawnPoints); }
    Client::PlayerFeatureRoot* PlayerFeatureRoot() const noexcept { return _playerRoot.Get(); }

    // InvalidOperationError "Gameplay Player bindings are already active."; ArgumentNullError ("module");
    // InvalidOperationError "Gameplay scene is missing its PlayerFeatureRoot reference.", "Gameplay scene has no
    // Player spawn points.", "Gameplay scene contains multiple UI roots.", "Gameplay scene requires its own in-game
    // UI root.", "Gameplay UI root must be initialized before Player activation."; then the module's Attach errors.
    // A failure after attaching deactivates again. The module must outlive the activation.
    void Activate(PlayerGameplayRuntimeModule* module, const std::vector<std::string>& roomPlayerIds);
    // The headless form, for a scene without an in-game UI (a scripted player's, a test's): the same attach through
    // the module and the overview camera, no UI bindings (no UI root is looked for, no mobile controls).
    void ActivateHeadless(PlayerGameplayRuntimeModule* module, const std::vector<std::string>& roomPlayerIds);
    // Also switches the overview camera (and its listener) on again when the activation switched it off.
    void Deactivate();
    bool IsActive() const noexcept { return _module != nullptr; }

protected:
    void OnDestroy() override;

private:
    Engine::ObjectRef<Client::PlayerFeatureRoot> _playerRoot;
    Engine::ObjectRef<Engine::Component> _overviewCamera;  // an Engine::Camera
    PlayerGameplayRuntimeModule::SpawnPoints _spawnPoints;
    PlayerGameplayRuntimeModule* _module = nullptr;
    Engine::ObjectRef<Engine::Component> _uiRoot;  // an Ui::InGameUiRoot
    Foundation::Subscription _uiBlocking;
    bool _overviewSwitchedOff = false;

    void CheckActivation(PlayerGameplayRuntimeModule* module) const;
    void SwitchOverviewOff();
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
