/*
 * Declares the adapters through which shelf lanes reach the runtime, the product boxes and the
 * unit visuals without depending on those classes. Requests and prediction queries go to the
 * runtime itself, while capacity, lane and box state are read from its replica. On the box side,
 * ProductBoxStockingSource answers for the box beside it and lends out a
 * ProductBoxPresentationSource, which it owns, for opening the box, drawing its content and
 * detaching units. ProductUnitLayoutVisuals holds no state and creates a separate batch for each
 * request.
 */
#pragma once

// The shelf interfaces over the real parts: the inventory client runtime and
// its replica, product boxes (a stocking-source component the scene binding
// adds beside each ProductBoxEntity) and the unit layout, visual cache and
// display batch.

#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/shelves/shelf_lane_services.hpp"
#include "features/inventory/view/batching/product_display_batch.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

// Forwards to the runtime, which must outlive the adapter.
class InventoryClientRuntimeShelfAdapter final : public IInventoryClientRuntime {
public:
    explicit InventoryClientRuntimeShelfAdapter(InventoryClientRuntime& runtime) noexcept : _runtime(runtime) {}

    bool TryRestock(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                    std::string_view laneId) override;
    bool TryReturnToBox(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                        std::string_view laneId) override;
    bool TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId,
                           std::string_view laneId) override;
    void CancelQueuedRestocks() override { _runtime.CancelQueuedRestocks(); }
    // Narrows the cancel to one lane of one shelf. The overload without arguments names no lane;
    // ShelfLaneEntity uses that one before it puts a unit back, and this one when a repeat ends.
    void CancelQueuedRestocks(std::string_view shelfEntityId, std::string_view laneId) override {
        _runtime.CancelQueuedRestocks(shelfEntityId, laneId);
    }
    std::optional<InventoryRestockPrediction> PendingStockingPrediction() const override {
        return _runtime.PendingStockingPrediction();
    }
    bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                  InventoryRestockPrediction& prediction) const override {
        return _runtime.TryGetStockingPrediction(requestId, actorPlayerId, prediction);
    }
    bool FindDrivenCartBox(std::string_view productId, std::int32_t& availableUnits) const override;
    Shared::InventoryStockingProfile LocalStockingProfile() const override { return _runtime.LocalStockingProfile(); }
    // Hands out the runtime's own event by reference, so a handler is attached to the runtime and
    // not to this adapter. A subscriber has to drop its subscription before it goes away itself.
    InventoryClientRuntime::PredictionChangedEvent& RestockPredictionChanged() override {
        return _runtime.RestockPredictionChanged();
    }
    std::int32_t EffectiveShelfCapacity(std::int32_t baseShelfCapacity) const override {
        // Asks the replica, not the product definition: baseShelfCapacity is only the starting
        // value, and the result may differ from it. Lanes use the result both to limit stocking
        // and to check the capacity in replicated state.
        return _runtime.Replica()->EffectiveShelfCapacity(baseShelfCapacity);
    }
    bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                    Shared::ShelfLaneStateDto& lane) const override {
        return _runtime.Replica()->TryGetLane(shelfEntityId, laneId, lane);
    }
    bool TryGetBox(std::string_view boxEntityId, Shared::ProductBoxStateDto& box) const override {
        return _runtime.Replica()->TryGetBox(boxEntityId, box);
    }

private:
    InventoryClientRuntime& _runtime;
};

// A ProductBoxPresentation as a stocking source.
class ProductBoxPresentationSource final : public IProductBoxPresentation {
public:
    // Keeps an object reference and no ownership, so the presentation may disappear while this
    // wrapper still exists. Open(), RenderContent() and DetachUnitsForTransfer() therefore resolve
    // it anew on each call.
    explicit ProductBoxPresentationSource(ProductBoxPresentation* presentation) : _presentation(presentation) {}
    // ProductBoxStockingSource::Presentation() compares this with the box's current presentation
    // to decide whether the wrapper can be kept.
    ProductBoxPresentation* Target() const noexcept { return _presentation.Get(); }

    void Open() override;
    void RenderContent(const std::shared_ptr<const Shared::ProductDefinition>& product, std::int32_t remaining,
                       std::int32_t capacity) override;
    std::vector<Engine::SceneObject*> DetachUnitsForTransfer(std::int32_t count) override;

private:
    Engine::ObjectRef<ProductBoxPresentation> _presentation;
};

// Sits beside a ProductBoxEntity and lets shelf lanes stock from it.
class ProductBoxStockingSource final : public Engine::Component, public IProductBoxEntity {
public:
    ProductBoxStockingSource() = default;

    // The box on the same object, or null.
    ProductBoxEntity* Box() const;

    std::string EntityId() const override;
    std::string ProductId() const override;
    bool TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const override;
    std::int32_t RemainingQuantity() const override;
    std::int32_t Capacity() const override;
    bool IsOpen() const override;
    // Stores corrected values: capacity is at least 1 and remaining lies between 0 and that
    // capacity. Without a box the call has no effect.
    void SetState(std::int32_t remaining, std::int32_t capacity, bool isOpen) override;
    // Null while the box or its presentation is missing. The pointer belongs to this component and
    // must not be deleted by the caller.
    IProductBoxPresentation* Presentation() const override;

private:
    // Mutable so that the const getters can fill the cache on first use.
    mutable Engine::ObjectRef<ProductBoxEntity> _box;
    // Created on demand for the presentation in use at that moment, and replaced when the box
    // shows a different one.
    mutable std::unique_ptr<ProductBoxPresentationSource> _presentation;
};

// The product unit layout with the scene's visual cache, and the product display batch.
class ProductUnitLayoutVisuals final : public IProductUnitVisuals {
public:
    Engine::SceneObject& CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& model,
                                      Engine::Transform& parent) override;
    void DestroyVisual(Engine::SceneObject& visual) override;
    std::shared_ptr<const Engine::ObjectTemplate> TemplateOf(const Engine::SceneObject& visual) const override;
    ProductUnitPose CalculatePose(const Engine::SceneObject& visual, std::int32_t index,
                                  const ProductLayoutKey& key) const override;
    // Ownership passes to the caller, and with it the ProductDisplayBatch inside; two calls give
    // two independent batches.
    std::unique_ptr<IProductDisplayBatch> CreateBatch() override;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
