/*
 * Keeps the cart's cartons in step with a list of held boxes. Present checks the anchors, then
 * walks the slots: it destroys the carton of a slot past the end of the list, instantiates a
 * missing one under its anchor and redraws those already there. SetBoxAnchors must therefore have
 * run before the first Present. DrawCarriedBox needs only a carton and a box state, so it also
 * works for a box outside a cart.
 */
#include "features/staff/scene/employee_restock_cart_view.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

void DrawCarriedBox(Engine::SceneObject& carton, const Inventory::Shared::ProductBoxStateDto& box,
                    Inventory::Shared::ProductCatalog* products) {
    auto* presentation = carton.GetComponent<Inventory::Client::ProductBoxPresentation>();
    if (presentation == nullptr) {
        return;
    }
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    if (products != nullptr && products->TryGet(box.ProductId, product) && product) {
        if (presentation->HasContentImage()) {
            presentation->SetContentIcon(product->Icon());
        }
        presentation->RenderContent(product, box.RemainingQuantity, box.Capacity);
    }
    presentation->SetOpen(box.IsOpen);
}

void EmployeeRestockCartView::SetBoxAnchors(std::vector<Engine::SceneObject*> anchors) {
    _anchors.clear();
    for (auto* anchor : anchors) {
        _anchors.emplace_back(anchor);
    }
}

void EmployeeRestockCartView::CheckAnchors() const {
    // The size is tested first, so the indexing after it stays in range.
    if (_anchors.size() != 2 || !_anchors[0] || !_anchors[1] || _anchors[0].Get() == _anchors[1].Get()) {
        throw Foundation::InvalidOperationError("Cart needs two independent box anchors.");
    }
}

void EmployeeRestockCartView::Present(const std::vector<Inventory::Shared::ProductBoxStateDto>& held,
                                      const Engine::ObjectTemplate& boxTemplate,
                                      Inventory::Shared::ProductCatalog* products) {
    CheckAnchors();
    for (std::size_t i = 0; i < SlotCount; ++i) {
        auto* slot = _slots[i].Get();
        if (i >= held.size()) {
            if (slot != nullptr) {
                slot->Destroy();
            }
            // Clearing the reference makes a later Present build a new carton for this slot.
            _slots[i] = nullptr;
            continue;
        }
        if (slot == nullptr) {
            auto& anchor = *_anchors[i == 0 ? 0 : 1];
            slot = &GetEngine().Instantiate(boxTemplate, anchor.GetTransform());
            slot->GetTransform().SetLocalPositionAndRotation(
                i == 2 ? Engine::Vec3(0.0f, StackedSlotHeight, 0.0f) : Engine::Vec3(0.0f), Engine::IdentityRotation());
            _slots[i] = slot;
        }
        // Slots follow list position, not box id. When {a, b, c} becomes {b, c}, slot 0's carton
        // is redrawn as b, slot 1's as c, and slot 2's is destroyed.
        DrawCarriedBox(*slot, held[i], products);
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
