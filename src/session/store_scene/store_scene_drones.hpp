#pragma once

// The stockroom drones' part of the store scene: a pad under "[Drones]" for every drone pad building the
// construction replica holds (our pad art at the building's cell and quarter turn, with a trigger volume over the
// plate the player aims at), the drone model shown over a pad and the carton a carrying drone holds. The pads
// follow the replica from construction on; `Register` hands every pad, and each one that appears later, to the
// store day's drone wiring (after the store day bound the scene), and a pad whose building goes is unregistered
// before it is destroyed. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/staff/drones/view/drone_pad_view.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneDrones {
public:
    static constexpr const char* RootName = "[Drones]";
    // The trigger over the pad's plate, centred this high above the pad.
    static constexpr Engine::Vec3 PadVolume{1.1F, 0.4F, 1.1F};
    static constexpr float PadVolumeHeight = 0.2F;

    // Keep the construction replica alive as long as this; the scene as well.
    StoreSceneDrones(Engine::Scene scene, std::shared_ptr<Construction::Client::ConstructionReplica> construction);
    StoreSceneDrones(const StoreSceneDrones&) = delete;
    StoreSceneDrones& operator=(const StoreSceneDrones&) = delete;
    ~StoreSceneDrones();

    // Every pad shown now and every one shown later goes to `wiring` (a second call replaces the first wiring).
    void Register(StoreDay::DroneWiring& wiring);
    // Lets the wiring go: its pads are unregistered (before the store day unbinds the scene).
    void Unregister();

    // The pad of a building (null: none shown).
    Features::Drones::View::DronePadView* Pad(std::string_view padId) const;
    std::size_t PadCount() const noexcept { return _pads.size(); }
    const std::shared_ptr<const Engine::ObjectTemplate>& DroneTemplate() const noexcept { return _drone; }
    const std::shared_ptr<const Engine::ObjectTemplate>& CargoTemplate() const noexcept { return _cargo; }

private:
    void Refresh();
    void Remove(const std::string& padId);

    Engine::Scene _scene;
    std::shared_ptr<Construction::Client::ConstructionReplica> _construction;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::shared_ptr<const Engine::ObjectTemplate> _padTemplate;
    std::shared_ptr<const Engine::ObjectTemplate> _drone;
    std::shared_ptr<const Engine::ObjectTemplate> _cargo;
    std::map<std::string, Engine::ObjectRef<Features::Drones::View::DronePadView>, std::less<>> _pads;
    StoreDay::DroneWiring* _wiring = nullptr;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
