#pragma once

// The delivery stack's link to product box entities: the stack's carton
// template read from a carton entity, and the scene binding's set of cartons
// shown in full as entities.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "features/inventory/ui/delivery/delivery_carton_template.hpp"
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

// False when the carton has no presentation with a closed visual (the stack is then not drawn). The size and
// centre come from the carton's box collider (a unit cube without one), times its world scale.
bool TryDescribeDeliveryCarton(Features::Inventory::Client::ProductBoxEntity& carton,
                               DeliveryCartonTemplate& description);

class DeliveryCartonEntities final : public IDeliveryDetailedCartons {
public:
    // Raises ArgumentNullError naming "carton".
    void Add(const std::string& boxEntityId, Features::Inventory::Client::ProductBoxEntity* carton);
    bool Remove(std::string_view boxEntityId);
    // Null for an unknown id or a destroyed entity.
    Features::Inventory::Client::ProductBoxEntity* Find(std::string_view boxEntityId) const;
    std::size_t Count() const noexcept { return _cartons.size(); }

    bool IsShownInFull(std::string_view boxEntityId) const override { return Find(boxEntityId) != nullptr; }
    void AnimateStackFall(std::string_view boxEntityId, float worldOffset) override;

private:
    std::map<std::string, Engine::ObjectRef<Features::Inventory::Client::ProductBoxEntity>, std::less<>> _cartons;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
