/*
 * Translates between what shelf lanes ask for and what the inventory runtime, product boxes and
 * unit layout offer. Lane requests pass straight to the runtime, with differences in argument
 * style settled here. Box reads start at ProductBoxStockingSource::Box(), which finds the
 * ProductBoxEntity on the same object and caches it; calls that draw or detach units go on through
 * the wrapper that Presentation() hands out. A missing box or presentation gives an empty, zero,
 * false or null answer, or no action, instead of an error.
 */
#include "features/inventory/shelves/shelf_lane_adapters.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "features/inventory/view/layout/product_display_visual.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

class ProductDisplayBatchAdapter final : public IProductDisplayBatch {
public:
    void Restore() override { _batch.Restore(); }
    void Build(Engine::Transform& root, std::span<Engine::SceneObject* const> units) override {
        // The interface passes raw pointers while the batch takes ObjectRefs, so the units are
        // wrapped here in the same order. The vector lives only until this call returns.
        const std::vector<Engine::ObjectRef<Engine::SceneObject>> handles(units.begin(), units.end());
        _batch.Build(&root.Object(), handles);
    }
    bool IsPrepared() const override { return _batch.IsPrepared(); }

private:
    ProductDisplayBatch _batch;
};

}  // namespace

bool InventoryClientRuntimeShelfAdapter::TryRestock(std::string_view requestId, std::string_view boxEntityId,
                                                    std::string_view shelfEntityId, std::string_view laneId) {
    return _runtime.TryRestock(requestId, boxEntityId, shelfEntityId, laneId);
}

bool InventoryClientRuntimeShelfAdapter::TryReturnToBox(std::string_view requestId, std::string_view boxEntityId,
                                                        std::string_view shelfEntityId, std::string_view laneId) {
    return _runtime.TryReturnToBox(requestId, boxEntityId, shelfEntityId, laneId);
}

bool InventoryClientRuntimeShelfAdapter::TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId,
                                                           std::string_view laneId) {
    return _runtime.TryClearLaneLabel(requestId, shelfEntityId, laneId);
}

bool InventoryClientRuntimeShelfAdapter::FindDrivenCartBox(std::string_view productId,
                                                           std::int32_t& availableUnits) const {
    // Zeroed before the search, so a miss that leaves the count untouched reads as 0 units and not
    // as whatever the caller had in the variable.
    availableUnits = 0;
    return _runtime.FindDrivenCartBox(productId, &availableUnits).has_value();
}

void ProductBoxPresentationSource::Open() {
    if (auto* presentation = _presentation.Get()) {
        presentation->SetOpen(true);
    }
}

void ProductBoxPresentationSource::RenderContent(const std::shared_ptr<const Shared::ProductDefinition>& product,
                                                 std::int32_t remaining, std::int32_t capacity) {
    if (auto* presentation = _presentation.Get()) {
        presentation->RenderContent(product, remaining, capacity);
    }
}

// Returns only units that are still alive, so the result can be shorter than count: ask for 3,
// have one reference come back dead, and 2 are returned. It is empty when the presentation is
// gone, so callers must go by its size.
std::vector<Engine::SceneObject*> ProductBoxPresentationSource::DetachUnitsForTransfer(std::int32_t count) {
    std::vector<Engine::SceneObject*> units;
    if (auto* presentation = _presentation.Get()) {
        for (const auto& unit : presentation->DetachUnitsForTransfer(count)) {
            if (auto* alive = unit.Get()) {
                units.push_back(alive);
            }
        }
    }
    return units;
}

ProductBoxEntity* ProductBoxStockingSource::Box() const {
    // The lookup repeats on each call until a box is found; after that the cached reference
    // answers.
    if (!_box) {
        _box = Object().GetComponent<ProductBoxEntity>();
    }
    return _box.Get();
}

std::string ProductBoxStockingSource::EntityId() const {
    auto* box = Box();
    return box != nullptr ? box->BoxEntityId() : std::string();
}

std::string ProductBoxStockingSource::ProductId() const {
    auto* box = Box();
    return box != nullptr ? box->ProductId() : std::string();
}

bool ProductBoxStockingSource::TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const {
    auto* box = Box();
    if (box == nullptr) {
        // Clears the output, so a caller can't carry on with a product left from an earlier call.
        product.reset();
        return false;
    }
    return box->TryGetProduct(product);
}

std::int32_t ProductBoxStockingSource::RemainingQuantity() const {
    auto* box = Box();
    return box != nullptr ? box->RemainingQuantity() : 0;
}

std::int32_t ProductBoxStockingSource::Capacity() const {
    auto* box = Box();
    return box != nullptr ? box->Capacity() : 0;
}

bool ProductBoxStockingSource::IsOpen() const {
    auto* box = Box();
    // A box without a presentation counts as closed, just like no box at all.
    auto* presentation = box != nullptr ? box->Presentation() : nullptr;
    return presentation != nullptr && presentation->IsOpen();
}

void ProductBoxStockingSource::SetState(std::int32_t remaining, std::int32_t capacity, bool isOpen) {
    if (auto* box = Box()) {
        // Raising the capacity to at least 1 keeps the upper bound of std::clamp above its lower
        // bound of 0. Remaining 30 with capacity 24 is stored as 24 of 24; remaining 5 with
        // capacity 0 becomes 1 of 1.
        const std::int32_t safeCapacity = std::max(1, capacity);
        box->ConfigureState(std::clamp(remaining, 0, safeCapacity), safeCapacity, isOpen);
    }
}

IProductBoxPresentation* ProductBoxStockingSource::Presentation() const {
    auto* box = Box();
    auto* presentation = box != nullptr ? box->Presentation() : nullptr;
    if (presentation == nullptr) {
        return nullptr;
    }
    // The wrapper is reused while it still points at the box's current presentation and rebuilt
    // when that changes. This component owns it, so a pointer returned earlier dangles after a
    // rebuild; fetch it anew for each use.
    if (!_presentation || _presentation->Target() != presentation) {
        _presentation = std::make_unique<ProductBoxPresentationSource>(presentation);
    }
    return _presentation.get();
}

Engine::SceneObject& ProductUnitLayoutVisuals::CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& model,
                                                            Engine::Transform& parent) {
    return ProductUnitLayout::CreateVisual(model, &parent.Object());
}

void ProductUnitLayoutVisuals::DestroyVisual(Engine::SceneObject& visual) { ProductUnitLayout::DestroyVisual(&visual); }

std::shared_ptr<const Engine::ObjectTemplate> ProductUnitLayoutVisuals::TemplateOf(
    const Engine::SceneObject& visual) const {
    const auto* display = visual.GetComponent<ProductDisplayVisual>();
    // A visual without a ProductDisplayVisual has no known template, which callers see as null.
    return display != nullptr ? display->Prefab() : nullptr;
}

ProductUnitPose ProductUnitLayoutVisuals::CalculatePose(const Engine::SceneObject& visual, std::int32_t index,
                                                        const ProductLayoutKey& key) const {
    // The interface promises a const visual but the layout takes a non-const pointer, hence the
    // cast. The key is unpacked into positional arguments, so their order must follow the layout's
    // parameter list.
    return ProductUnitLayout::CalculatePose(const_cast<Engine::SceneObject*>(&visual), index, key.Capacity,
                                            key.Columns, key.Layers, key.Produce, key.Center, key.Size, key.Rotation,
                                            key.MaxDimension);
}

std::unique_ptr<IProductDisplayBatch> ProductUnitLayoutVisuals::CreateBatch() {
    return std::make_unique<ProductDisplayBatchAdapter>();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
