/*
 * Swings the store shell's service doors for whoever is shown near them. BindScene finds the shell
 * and picks one source of frames, the player root's tick or else the engine's presentation slot.
 * Each frame runs PresentServiceDoors, which rebuilds the shared actor list from players and
 * employees and passes it to every door. UnbindScene undoes all of this and also runs first in
 * every bind.
 */
#include "session/store_day/wiring/service_door/service_door_wiring.hpp"

#include <array>

#include "features/construction/world/service_door_view.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/spine/store_day_services.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Player::Client::PlayerFeatureRoot;

ServiceDoorWiring::ServiceDoorWiring(const StoreDayServices& services) {
    // The services are held by reference and must outlive this wiring. Their callback is looked up
    // on every call, so it may be set after construction.
    EmployeePositions = [&services](std::vector<Engine::Vec3>& positions) {
        if (!services.ShownEmployeePositions) {
            return;
        }
        std::vector<std::array<float, 3>> shown;
        services.ShownEmployeePositions(shown);
        for (const auto& at : shown) {
            positions.emplace_back(at[0], at[1], at[2]);
        }
    };
}

void ServiceDoorWiring::BindScene(StoreDaySceneContext& scene) {
    // Rebinding closes the old shell's doors and drops its subscription, even when the new scene
    // has no shell.
    UnbindScene();
    auto* shell = scene.GameplayScene().FindLastComponent<Construction::World::StoreRoomShell>();
    if (shell == nullptr) {
        return;
    }
    _shell = Engine::ObjectRef(shell);
    if (auto* player = scene.GameplayScene().FindLastComponent<PlayerFeatureRoot>()) {
        // The doors swing with the players' presented frames, after the players moved.
        _player = Engine::ObjectRef<Engine::Component>(player);
        _tick = player->PresentationTicked().Subscribe([this](float seconds) { PresentServiceDoors(seconds); });
        return;
    }
    // No players presented here (a headless host): the doors swing for the employees every presented frame.
    auto& engine = scene.EngineInstance();
    // Unscaled time keeps the swing independent of the engine's time scale.
    _tick = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                     [this, &engine] { PresentServiceDoors(engine.Time().UnscaledDeltaTime()); });
}

void ServiceDoorWiring::PresentServiceDoors(double deltaSeconds) {
    auto* shell = _shell.Get();
    if (shell == nullptr) {
        return;
    }
    _actors.clear();
    // The cast holds because BindScene stores nothing but a PlayerFeatureRoot here.
    if (auto* player = static_cast<PlayerFeatureRoot*>(_player.Get())) {
        player->AppendPresentedPlayerPositions(_actors);
    }
    if (EmployeePositions) {
        EmployeePositions(_actors);
    }
    for (const auto& door : shell->ServiceDoors()) {
        if (auto* view = door.Get()) {
            view->Present(_actors, deltaSeconds);
        }
    }
}

void ServiceDoorWiring::UnbindScene() {
    // The tick stops before the doors are reset, so no later frame swings them open again.
    _tick = {};
    if (auto* shell = _shell.Get()) {
        for (const auto& door : shell->ServiceDoors()) {
            if (auto* view = door.Get()) {
                view->ResetPresentation();
            }
        }
    }
    _shell = {};
    _player = {};
    _actors.clear();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
