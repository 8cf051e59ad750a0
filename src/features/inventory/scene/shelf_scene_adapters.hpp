/*
 * Lets the scene binding drive shelf components through its ports while those components may be
 * destroyed independently. A fixture adapter owns its lane adapters and hands out plain pointers
 * to them, so it must outlive their users. A lane adapter borrows its services, caches wrappers
 * for box presentations and stays attached until AttachServices is called with null.
 */
#pragma once

// The scene binding's shelf and lane ports over the shelf components: one
// ShelfFixtureSceneAdapter per ShelfFixture, owning one lane adapter per
// ShelfLaneEntity under it (inactive ones included), made once.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "features/inventory/scene/scene_shelf_ports.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_adapters.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

class ShelfLaneSceneAdapter final : public ISceneShelfLane {
public:
    explicit ShelfLaneSceneAdapter(Features::Inventory::Client::ShelfLaneEntity& lane) : _lane(lane) {}

    // Null once the component is destroyed; Lanes() and the highlight search use this to pass over
    // dead lanes.
    Features::Inventory::Client::ShelfLaneEntity* Lane() const noexcept { return _lane.Get(); }
    std::string LaneId() const override;
    void ApplyNetworkState(const Features::Inventory::Shared::ShelfLaneStateDto& lane) override;
    void InvalidateLayout() override;
    bool TryGetDisplayBounds(Engine::Transform*& displayRoot, Engine::Bounds& bounds) const override;
    void SetDisplayVisibility(bool detail, bool sample) override;
    void AttachServices(const SceneLaneServices* services) override;
    IInventorySceneSource* AttachedRuntime() const override;
    void ApplyCommittedRestock(Features::Inventory::Client::ProductBoxEntity& box,
                               const Features::Inventory::Shared::ProductBoxStateDto& boxState,
                               const Features::Inventory::Shared::ShelfLaneStateDto& lane, std::int32_t quantity,
                               UnitLanded landed, const std::string& requestId,
                               const std::string& actorPlayerId) override;
    void ApplyCommittedRestockPresentation(const Features::Inventory::Shared::ProductDefinition& product,
                                           const Features::Inventory::Shared::ShelfLaneStateDto& lane,
                                           std::int32_t quantity,
                                           std::vector<Engine::ObjectRef<Engine::SceneObject>> flyingUnits,
                                           UnitLanded landed, const std::string& requestId,
                                           const std::string& actorPlayerId) override;

private:
    // Finds the ProductBoxPresentation on the transform's object and returns the cached wrapper
    // for it, made on first use. Null for a null transform or an object without that component.
    Features::Inventory::Client::IProductBoxPresentation* PresentationSource(Engine::Transform* transform);

    Engine::ObjectRef<Features::Inventory::Client::ShelfLaneEntity> _lane;
    // Borrowed, not copied: the services object must live until it is replaced or detached, since
    // the lane's lookups read it on every call.
    const SceneLaneServices* _services = nullptr;
    // Owns the wrappers whose raw pointers go to the lane, so an entry has to last as long as the
    // lane may use it. Emptied on detach.
    std::map<Features::Inventory::Client::ProductBoxPresentation*,
             std::unique_ptr<Features::Inventory::Client::ProductBoxPresentationSource>>
        _presentationSources;
};

class ShelfFixtureSceneAdapter final : public ISceneShelfFixture {
public:
    explicit ShelfFixtureSceneAdapter(Features::Inventory::Client::ShelfFixture& fixture);

    Features::Inventory::Client::ShelfFixture* Fixture() const noexcept { return _fixture.Get(); }
    std::string ShelfEntityId() const override;
    Engine::Transform* Root() const override;
    std::vector<ISceneShelfLane*> Lanes() const override;
    void RefreshCarriedProductHighlight(std::string_view productId) override;

private:
    Engine::ObjectRef<Features::Inventory::Client::ShelfFixture> _fixture;
    // Held by unique_ptr because the lookups on a lane capture its adapter's address, which must
    // not change when the vector grows.
    std::vector<std::unique_ptr<ShelfLaneSceneAdapter>> _lanes;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
