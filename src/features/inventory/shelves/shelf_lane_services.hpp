#pragma once

// What shelves use of the inventory client runtime, of product boxes and of the
// unit layout, visual cache and display batching. The shelf code works through
// these interfaces only; shelf_lane_adapters.hpp has them over the real
// runtime, boxes and visuals.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/shared/inventory_state_records.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/view/layout/product_layout_key.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class SceneObject;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Client {

// The inventory client runtime as a shelf lane uses it.
class IInventoryClientRuntime {
public:
    virtual ~IInventoryClientRuntime() = default;

    // Command 212 (queued and predicted), 215 and 216; true when the intent was queued.
    virtual bool TryRestock(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                            std::string_view laneId) = 0;
    virtual bool TryReturnToBox(std::string_view requestId, std::string_view boxEntityId,
                                std::string_view shelfEntityId, std::string_view laneId) = 0;
    virtual bool TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId,
                                   std::string_view laneId) = 0;
    virtual void CancelQueuedRestocks() = 0;
    virtual void CancelQueuedRestocks(std::string_view shelfEntityId, std::string_view laneId) = 0;

    // The current prediction, or none.
    virtual std::optional<InventoryRestockPrediction> PendingStockingPrediction() const = 0;
    // A pending or just completed predicted step of the local player with this request id.
    virtual bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                          InventoryRestockPrediction& prediction) const = 0;
    // A box of the product in the driven hand cart; `availableUnits` sums the product over the cart's boxes.
    virtual bool FindDrivenCartBox(std::string_view productId, std::int32_t& availableUnits) const = 0;
    virtual Shared::InventoryStockingProfile LocalStockingProfile() const = 0;
    // Raised with a prediction, or with none when the prediction ends.
    virtual InventoryClientRuntime::PredictionChangedEvent& RestockPredictionChanged() = 0;

    // The replica: the store's effective shelf capacity for a base capacity, and mirrored records.
    virtual std::int32_t EffectiveShelfCapacity(std::int32_t baseShelfCapacity) const = 0;
    virtual bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                            Shared::ShelfLaneStateDto& lane) const = 0;
    virtual bool TryGetBox(std::string_view boxEntityId, Shared::ProductBoxStateDto& box) const = 0;
};

// The scene presentation of a product box: its carton and the loose units inside.
class IProductBoxPresentation {
public:
    virtual ~IProductBoxPresentation() = default;
    virtual void Open() = 0;
    virtual void RenderContent(const std::shared_ptr<const Shared::ProductDefinition>& product,
                               std::int32_t remaining, std::int32_t capacity) = 0;
    // Takes up to `count` unit visuals out of the box, left free in the world at their poses.
    virtual std::vector<Engine::SceneObject*> DetachUnitsForTransfer(std::int32_t count) = 0;
};

// A product box in the scene, implemented by the box's component.
class IProductBoxEntity {
public:
    virtual ~IProductBoxEntity() = default;
    virtual std::string EntityId() const = 0;
    virtual std::string ProductId() const = 0;
    // The box's product from its own catalog; false when it has none.
    virtual bool TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const = 0;
    virtual std::int32_t RemainingQuantity() const = 0;
    virtual std::int32_t Capacity() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void SetState(std::int32_t remaining, std::int32_t capacity, bool isOpen) = 0;
    virtual IProductBoxPresentation* Presentation() const = 0;
};

// Merges a lane's unit visuals for drawing.
class IProductDisplayBatch {
public:
    virtual ~IProductDisplayBatch() = default;
    // Gives the units back their own renderers.
    virtual void Restore() = 0;
    virtual void Build(Engine::Transform& root, std::span<Engine::SceneObject* const> units) = 0;
    virtual bool IsPrepared() const = 0;
};

// Unit layout and the per-scene visual cache.
class IProductUnitVisuals {
public:
    virtual ~IProductUnitVisuals() = default;
    virtual Engine::SceneObject& CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& model,
                                              Engine::Transform& parent) = 0;
    // Returns the visual to the cache.
    virtual void DestroyVisual(Engine::SceneObject& visual) = 0;
    // The template a visual was made from, or null.
    virtual std::shared_ptr<const Engine::ObjectTemplate> TemplateOf(const Engine::SceneObject& visual) const = 0;
    virtual ProductUnitPose CalculatePose(const Engine::SceneObject& visual, std::int32_t index,
                                          const ProductLayoutKey& key) const = 0;
    virtual std::unique_ptr<IProductDisplayBatch> CreateBatch() = 0;
};

// A weak handle to an interface: reads null once the scene object or component behind it is destroyed
// (an implementation that is no engine object is taken as always alive).
template <class T>
class LiveRef {
public:
    LiveRef() = default;
    LiveRef(T* target) : _target(target) {  // NOLINT
        if (const auto* object = dynamic_cast<const Engine::EngineObject*>(target)) {
            _life = object->LifeToken();
            _tracked = true;
        }
    }

    T* Get() const noexcept { return _target == nullptr || (_tracked && _life.expired()) ? nullptr : _target; }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    void Reset() noexcept { *this = LiveRef(); }

private:
    T* _target = nullptr;
    std::weak_ptr<const void> _life;
    bool _tracked = false;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
