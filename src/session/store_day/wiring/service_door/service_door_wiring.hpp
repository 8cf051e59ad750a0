#pragma once

// The store shell's service doors on every device. While a scene with a room
// shell is bound, every presented frame (the player root's presentation tick
// where the scene has one, else the engine's presentation slot) gathers the
// shown positions of every player (the local avatar and the remote players)
// and of every shown employee, and lets each door of the shell swing open for
// them or close behind them. The doors are presentation only: nothing here
// reaches the host. Unbinding closes every door at once. Main thread only.

#include <functional>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/construction/world/store_room_shell.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayServices;

class ServiceDoorWiring final : public IStoreDayFeatureWiring {
public:
    using ActorPositions = std::function<void(std::vector<Engine::Vec3>&)>;

    ServiceDoorWiring() = default;
    // In the running store: the employees are those the store's services show (ShownEmployeePositions).
    explicit ServiceDoorWiring(const StoreDayServices& services);

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::ServiceDoors; }
    // The scene's room shell (the last one found) and its player root (the last one, if any); without a shell
    // nothing is subscribed and the doors stay as they are.
    void BindScene(StoreDaySceneContext& scene) override;
    // Stops presenting, closes every door of the shell at once and forgets the shell.
    void UnbindScene() override;
    void Dispose() override { UnbindScene(); }

    // One presentation frame: the doors of the bound shell react to the actors shown now. Nothing without a shell.
    void PresentServiceDoors(double deltaSeconds);

    // Appends the positions of the employees this device shows; unset while the store shows no employees.
    ActorPositions EmployeePositions;

    Construction::World::StoreRoomShell* Shell() const { return _shell.Get(); }
    bool IsPresenting() const noexcept { return _tick.IsActive(); }
    // The actors of the last presented frame.
    const std::vector<Engine::Vec3>& Actors() const noexcept { return _actors; }

private:
    Engine::ObjectRef<Construction::World::StoreRoomShell> _shell;
    Engine::ObjectRef<Engine::Component> _player;  // a PlayerFeatureRoot
    Foundation::Subscription _tick;
    std::vector<Engine::Vec3> _actors;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
