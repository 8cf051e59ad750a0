#pragma once

// The counters players build, in the store scene: under "[Checkouts]" a counter for every checkout building of the
// construction replica, built as the initial counter is (the checkout counter template, its layout for the
// shopping world and its interaction "收银台" / "收银"), its station id the building's instance id. It stands on the
// building's footprint turned with it, its customers on the building's queue side and its cashier on the other. A
// building that moves takes its counter along (at its committed pose: a building under a move lease stays where
// it stood until the move is committed); one that goes takes its counter away. `Register` hands every counter, and
// each later one, to the store day (RegisterCheckoutStation), which serves it as the initial counter; a counter is
// unregistered before it moves or goes. The navigation mesh is rebuilt where a counter appears and where it stood.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/buildable_catalog.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
class StoreDayRuntimeSession;
}

namespace Quorvane::Pellowick::Features::Customers::Client {
class CheckoutStationTestController;
}

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneCheckouts {
public:
    static constexpr const char* RootName = "[Checkouts]";
    // Rebuilds the navigation under a solid box (none: nothing to rebuild).
    using RebuildUnder = std::function<void(const std::optional<Engine::Bounds>&)>;

    // Keep the replica and the catalog alive as long as this; the scene as well. Without a replica or a catalog no
    // counter is built.
    StoreSceneCheckouts(Engine::Scene scene, std::shared_ptr<Construction::Client::ConstructionReplica> construction,
                        std::shared_ptr<Construction::Shared::BuildableCatalog> buildables, RebuildUnder rebuild);
    StoreSceneCheckouts(const StoreSceneCheckouts&) = delete;
    StoreSceneCheckouts& operator=(const StoreSceneCheckouts&) = delete;
    ~StoreSceneCheckouts();

    // Every counter now and each later one goes to `session` (a second call replaces the first session).
    void Register(StoreDay::StoreDayRuntimeSession& session);
    // Unregisters every counter (before the store day unbinds the scene).
    void Unregister();

    // The counter of a checkout building (null: none stands).
    Engine::SceneObject* Counter(std::string_view stationId) const;
    Features::Customers::Client::CheckoutStationTestController* Station(std::string_view stationId) const;
    std::size_t Count() const noexcept { return _counters.size(); }

private:
    struct Standing {
        Engine::ObjectRef<Engine::SceneObject> Object;
        Construction::Shared::GridPoseDto Pose;
    };

    void Refresh();
    bool IsCheckout(const std::string& definitionId) const;
    Engine::SceneObject& Build(const Construction::Shared::BuildableInstanceDto& building);
    void Place(Engine::SceneObject& counter, const Construction::Shared::BuildableInstanceDto& building) const;
    void Remove(const std::string& stationId);

    Engine::Scene _scene;
    std::shared_ptr<Construction::Client::ConstructionReplica> _construction;
    std::shared_ptr<Construction::Shared::BuildableCatalog> _buildables;
    RebuildUnder _rebuild;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::map<std::string, Standing, std::less<>> _counters;
    StoreDay::StoreDayRuntimeSession* _session = nullptr;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
