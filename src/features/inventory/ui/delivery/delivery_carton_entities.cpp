/*
 * Turns a carton entity into the plain description the delivery stack draws from, and keeps the
 * id-to-entity set that tells the stack which cartons are shown in full. The set holds references
 * without owning the entities, so lookups go through Find, which also covers an entity destroyed
 * since it was added.
 */
#include "features/inventory/ui/delivery/delivery_carton_entities.hpp"

#include "engine/core/assets.hpp"
#include "engine/physics/collider.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

// On failure the description is left as the caller passed it. On success it is reset first, so a
// carton without label ids cannot keep an earlier label list.
bool TryDescribeDeliveryCarton(Features::Inventory::Client::ProductBoxEntity& carton,
                               DeliveryCartonTemplate& description) {
    auto* presentation = carton.Presentation();
    if (presentation == nullptr || presentation->ClosedVisual() == nullptr) {
        return false;
    }
    description = {};
    description.ClosedVisual = presentation->ClosedVisual();
    description.LabelMaterial = carton.CartonLabelMaterial();
    if (const auto& ids = carton.CartonAtlasIds()) {
        description.LabelList = ids->Text();
    }
    // The collider is in local units: at scale 2, a 0.6 x 0.4 x 0.5 box centred at y 0.2 becomes
    // 1.2 x 0.8 x 1.0 centred at y 0.4.
    const Engine::Vec3 scale = carton.GetTransform().LossyScale();
    Engine::Vec3 size(1.0f);
    Engine::Vec3 centre(0.0f);
    if (const auto* collider = carton.Object().GetComponent<Engine::Physics::BoxCollider>()) {
        size = collider->Size();
        centre = collider->Center();
    }
    description.CartonSize = size * scale;
    description.CartonCenter = centre * scale;
    description.Layer = carton.Object().Layer();
    return true;
}

void DeliveryCartonEntities::Add(const std::string& boxEntityId,
                                 Features::Inventory::Client::ProductBoxEntity* carton) {
    if (carton == nullptr) {
        throw Foundation::ArgumentNullError("carton");
    }
    // Adding a known id again replaces its entity.
    _cartons.insert_or_assign(boxEntityId, Engine::ObjectRef<Features::Inventory::Client::ProductBoxEntity>(carton));
}

// True means an entry was there, even if its entity has since been destroyed.
bool DeliveryCartonEntities::Remove(std::string_view boxEntityId) {
    const auto found = _cartons.find(boxEntityId);
    if (found == _cartons.end()) {
        return false;
    }
    _cartons.erase(found);
    return true;
}

Features::Inventory::Client::ProductBoxEntity* DeliveryCartonEntities::Find(std::string_view boxEntityId) const {
    const auto found = _cartons.find(boxEntityId);
    return found == _cartons.end() ? nullptr : found->second.Get();
}

void DeliveryCartonEntities::AnimateStackFall(std::string_view boxEntityId, float worldOffset) {
    // An unknown or destroyed carton is skipped silently.
    if (auto* carton = Find(boxEntityId)) {
        carton->AnimateStackFall(worldOffset);
    }
}

}  // namespace Quorvane::Pellowick::Session::Inventory
