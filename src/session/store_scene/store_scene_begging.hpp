#pragma once

// The begging stalls' part of the store scene: a stall under "[BeggingStalls]" for every begging stall building the
// construction replica holds, at the building's cell and quarter turn (a cardboard mat with the bowl and its coin
// pile, the clown's rug for performances, the sign standing on a post beside the mat on a world canvas, a trigger
// over the mat the player aims at, the seated camera behind). A stall is hidden while its building is being moved.
// `Register` hands every stall, and each one that appears later, to the store day's begging wiring (after the
// store day bound the scene); a stall whose building goes is unregistered before it is destroyed. Main thread only.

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
#include "features/events/ui/begging_stall_view.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneBegging {
public:
    static constexpr const char* RootName = "[BeggingStalls]";
    // The trigger over the mat, centred this high above the ground.
    static constexpr Engine::Vec3 StallVolume{1.0F, 1.2F, 1.0F};
    static constexpr float StallVolumeHeight = 0.6F;
    // The sign's world canvas: 420 x 280 canvas units drawn 1.5 mm a unit.
    static constexpr float SignScale = 0.0015F;

    // Keep the construction replica alive as long as this; the scene as well.
    StoreSceneBegging(Engine::Scene scene, std::shared_ptr<Construction::Client::ConstructionReplica> construction);
    StoreSceneBegging(const StoreSceneBegging&) = delete;
    StoreSceneBegging& operator=(const StoreSceneBegging&) = delete;
    ~StoreSceneBegging();

    // Every stall shown now and every one shown later goes to `wiring` (a second call replaces the first wiring).
    void Register(StoreDay::BeggingWiring& wiring);
    // Lets the wiring go: its stalls are unregistered (before the store day unbinds the scene).
    void Unregister();

    // The stall of a building (null: none shown).
    Features::Begging::Client::BeggingStallView* Stall(std::string_view stallId) const;
    std::size_t StallCount() const noexcept { return _stalls.size(); }
    // The seat HUD every stall instantiates while the local player sits at it.
    static std::shared_ptr<const Engine::ObjectTemplate> SeatHudTemplate();

private:
    void Refresh();
    void Remove(const std::string& stallId);
    Features::Begging::Client::BeggingStallView& Build(const std::string& stallId);

    Engine::Scene _scene;
    std::shared_ptr<Construction::Client::ConstructionReplica> _construction;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::shared_ptr<const Engine::ObjectTemplate> _coin;
    std::shared_ptr<const Engine::ObjectTemplate> _hud;
    std::map<std::string, Engine::ObjectRef<Features::Begging::Client::BeggingStallView>, std::less<>> _stalls;
    StoreDay::BeggingWiring* _wiring = nullptr;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
