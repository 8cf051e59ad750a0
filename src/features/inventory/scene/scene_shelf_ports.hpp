#pragma once

// The scene binding's view of shelves and lanes and of the delivery stack
// views. The shelf and stack components adapt to these; the binding keeps
// lanes under their lane key.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/inventory_state_records.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductDefinition;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {
class ProductBoxEntity;
}

namespace Quorvane::Pellowick::Session::Inventory {

class IInventorySceneSource;

// A lane is found in the scene by its shelf entity id, a line feed and its lane id.
struct InventoryLaneKey {
    static std::string Make(std::string_view shelfEntityId, std::string_view laneId) {
        std::string key;
        key.reserve(shelfEntityId.size() + 1 + laneId.size());
        key.append(shelfEntityId).append("\n").append(laneId);
        return key;
    }
};

// What the binding gives each lane of a registered shelf.
struct SceneLaneServices {
    IInventorySceneSource* Runtime = nullptr;
    // The entity of the cart box the local player drives for a product, or null.
    std::function<Features::Inventory::Client::ProductBoxEntity*(std::string_view productId)> CartStockingBox;
    // Where restocked units of a box start from: the cart's presentation, else the local player's box proxy.
    std::function<Engine::Transform*(std::string_view boxEntityId)> StockingSourcePresentation;
};

class ISceneShelfLane {
public:
    using UnitLanded = std::function<void()>;

    virtual ~ISceneShelfLane() = default;
    virtual std::string LaneId() const = 0;
    virtual void ApplyNetworkState(const Features::Inventory::Shared::ShelfLaneStateDto& lane) = 0;
    // The lane presentation lays its units out again at the next draw.
    virtual void InvalidateLayout() = 0;
    // The presentation's display root and its bounds in that root's space; false without a presentation.
    virtual bool TryGetDisplayBounds(Engine::Transform*& displayRoot, Engine::Bounds& bounds) const = 0;
    // Detail units and the distant sample of the lane presentation.
    virtual void SetDisplayVisibility(bool detail, bool sample) = 0;
    // Null detaches. The services outlive the attachment.
    virtual void AttachServices(const SceneLaneServices* services) = 0;
    virtual IInventorySceneSource* AttachedRuntime() const = 0;
    // Units fly from a box entity in the world.
    virtual void ApplyCommittedRestock(Features::Inventory::Client::ProductBoxEntity& box,
                                       const Features::Inventory::Shared::ProductBoxStateDto& boxState,
                                       const Features::Inventory::Shared::ShelfLaneStateDto& lane,
                                       std::int32_t quantity, UnitLanded landed, const std::string& requestId,
                                       const std::string& actorPlayerId) = 0;
    // Units fly from a carried box: `flyingUnits` detached from a carry proxy, empty when already shown.
    virtual void ApplyCommittedRestockPresentation(const Features::Inventory::Shared::ProductDefinition& product,
                                                   const Features::Inventory::Shared::ShelfLaneStateDto& lane,
                                                   std::int32_t quantity,
                                                   std::vector<Engine::ObjectRef<Engine::SceneObject>> flyingUnits,
                                                   UnitLanded landed, const std::string& requestId,
                                                   const std::string& actorPlayerId) = 0;
};

class ISceneShelfFixture {
public:
    virtual ~ISceneShelfFixture() = default;
    virtual std::string ShelfEntityId() const = 0;
    // The fixture's transform; null once it is gone.
    virtual Engine::Transform* Root() const = 0;
    // Every lane, inactive ones included.
    virtual std::vector<ISceneShelfLane*> Lanes() const = 0;
    // Highlights the lanes of a product; empty clears.
    virtual void RefreshCarriedProductHighlight(std::string_view productId) = 0;
};

// The batched drawing of boxes in the delivery stack.
class IDeliveryStackViews {
public:
    virtual ~IDeliveryStackViews() = default;
    virtual void Clear() = 0;
    virtual void Track(const Features::Inventory::Shared::ProductBoxStateDto& box, bool animate) = 0;
    // True when the views held the box.
    virtual bool Remove(std::string_view boxEntityId) = 0;
    virtual void Lower(std::string_view boxEntityId, double unscaledTime) = 0;
    // Once per presentation tick, with the local player's view (null without one).
    virtual void Present(Engine::Transform* view) = 0;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
