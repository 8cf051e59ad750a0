#pragma once

// The restock cart an employee pushes: up to three held boxes in three slots, slot 0 on the first box anchor,
// slots 1 and 2 on the second (slot 2 stacked 0.42 m above slot 1), each drawn from the carry-box template with
// its product's icon and units and its open state.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

class EmployeeRestockCartView final : public Engine::Component {
public:
    static constexpr std::size_t SlotCount = 3;
    static constexpr float StackedSlotHeight = 0.42f;

    // Template data: the box anchors (two, distinct and present).
    void SetBoxAnchors(std::vector<Engine::SceneObject*> anchors);
    // InvalidOperationError "Cart needs two independent box anchors." unless they are.
    void CheckAnchors() const;

    // Draws the first three `held` boxes (ordered by the caller) and empties the other slots. `products` may be
    // null (contents are then left as they are).
    void Present(const std::vector<Inventory::Shared::ProductBoxStateDto>& held,
                 const Engine::ObjectTemplate& boxTemplate, Inventory::Shared::ProductCatalog* products);

    Engine::SceneObject* Slot(std::size_t index) const { return index < SlotCount ? _slots[index].Get() : nullptr; }

private:
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _anchors;
    std::array<Engine::ObjectRef<Engine::SceneObject>, SlotCount> _slots{};
};

// Draws `box` on a carton made from the carry-box template (icon and units when the product is known, and the
// open state). Shared by the single carried box and the cart's slots.
void DrawCarriedBox(Engine::SceneObject& carton, const Inventory::Shared::ProductBoxStateDto& box,
                    Inventory::Shared::ProductCatalog* products);

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
