/*
 * Keeps a box's units and capacity and drives what is seen of it: contents, carton labels and the
 * settling movement on the delivery stack. The product is not stored but looked up in the catalog
 * by the carryable's content id, so RefreshPresentation has to run again before a changed id or
 * catalog shows. Label switching, visibility and the fall work on the presentation root set by
 * ConfigurePresentationAssets, and skip that work while there is none. Pick-ups and drops only
 * become requests to the runtime.
 */
#include "features/inventory/view/boxes/product_box_entity.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/view/boxes/carton_label_faces.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr std::string_view LogArea = "Inventory";

// Searches again while the reference tests false, so the accessors built on it may return null at
// one call and a component at a later one.
template <class T>
T* Cached(Engine::ObjectRef<T>& cache, const Engine::SceneObject& object) {
    if (!cache) {
        cache = object.GetComponent<T>();
    }
    return cache.Get();
}

}  // namespace

void ProductBoxEntity::OnCreate() {
    Interaction::CarryableEntity* carryable = Carryable();
    NetworkEntity();
    Presentation();
    // A wrong kind is only logged here, but IsConfigured stays false as long as it lasts.
    if (carryable != nullptr && carryable->Kind() != Interaction::CarryableKind::ProductBox) {
        GetEngine().Log().Error(LogArea,
                                "ProductBoxEntity '" + Object().Name() + "' requires CarryableKind.ProductBox.", this);
    }
    RefreshPresentation();
}

// A box disabled in mid-fall gets its visual back at rest height instead of keeping it raised.
void ProductBoxEntity::OnDisable() { StopStackFall(); }

Interaction::CarryableEntity* ProductBoxEntity::Carryable() { return Cached(_carryable, Object()); }

Multiplayer::Scene::NetworkEntity* ProductBoxEntity::NetworkEntity() { return Cached(_networkEntity, Object()); }

ProductBoxPresentation* ProductBoxEntity::Presentation() { return Cached(_presentation, Object()); }

bool ProductBoxEntity::TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) {
    return RequestCarryablePickup(_networkRuntime, Carryable(), carrySlot);
}

bool ProductBoxEntity::TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position,
                                      Engine::Quat rotation) {
    return RequestCarryableDrop(_networkRuntime, Carryable(), carrySlot, position, rotation);
}

std::string ProductBoxEntity::PromptSubject() const {
    std::shared_ptr<const Shared::ProductDefinition> product;
    // The lookup is not const because it may fill the cached carryable reference, hence the cast.
    // An unbound product gives an empty subject just as a missing one does.
    if (!const_cast<ProductBoxEntity*>(this)->TryGetProduct(product) || !product->IsBound()) {
        return {};
    }
    return product->DisplayName();
}

bool ProductBoxEntity::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    const Engine::Physics::BoxCollider* trigger = _deliveryTrigger.Get();
    // Compares by identity with the collider SetDeliveryStack has cached. Before the first
    // stacking there is none to match, and once the box has left the stack the collider is no
    // trigger and is not claimed.
    return trigger != nullptr && trigger == &collider && trigger->IsTrigger();
}

std::string ProductBoxEntity::BoxEntityId() {
    Interaction::CarryableEntity* carryable = Carryable();
    return carryable != nullptr ? carryable->EntityId() : std::string();
}

std::string ProductBoxEntity::ProductId() {
    Interaction::CarryableEntity* carryable = Carryable();
    return carryable != nullptr ? carryable->ContentId() : std::string();
}

bool ProductBoxEntity::TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) {
    // Cleared first, so that a lookup without a catalog cannot leave the caller holding an earlier
    // product.
    product.reset();
    return _catalog != nullptr && _catalog->TryGet(ProductId(), product) && product != nullptr;
}

bool ProductBoxEntity::IsConfigured() {
    Interaction::CarryableEntity* carryable = Carryable();
    // Both setters and the initial 1 of 1 already keep the units within the capacity, so in
    // practice the kind and the two ids decide.
    return carryable != nullptr && carryable->Kind() == Interaction::CarryableKind::ProductBox &&
           !Foundation::Text::IsNullOrWhiteSpace(carryable->EntityId()) &&
           !Foundation::Text::IsNullOrWhiteSpace(carryable->ContentId()) && _capacity >= _remainingQuantity;
}

void ProductBoxEntity::SetSceneValues(std::int32_t remainingQuantity, std::int32_t capacity) noexcept {
    // The capacity is corrected first because it is the upper limit for the units: 5 units of
    // capacity 0 become 1 of 1, and -2 of 6 become 0 of 6. Nothing is redrawn here; that takes a
    // RefreshPresentation.
    _capacity = std::max(capacity, 1);
    _remainingQuantity = std::clamp(remainingQuantity, 0, _capacity);
}

void ProductBoxEntity::ConfigureCatalog(std::shared_ptr<Shared::ProductCatalog> catalog) {
    if (catalog == nullptr) {
        throw Foundation::ArgumentNullError("catalog");
    }
    _catalog = std::move(catalog);
    RefreshPresentation();
}

void ProductBoxEntity::ConfigurePresentationAssets(
    Engine::SceneObject* worldPresentationRoot, std::shared_ptr<const Engine::ObjectTemplate> remoteCarryProxyPrefab) {
    if (worldPresentationRoot == nullptr) {
        throw Foundation::ArgumentNullError("worldPresentationRoot");
    }
    if (remoteCarryProxyPrefab == nullptr) {
        throw Foundation::ArgumentNullError("remoteCarryProxyPrefab");
    }
    _worldPresentationRoot = worldPresentationRoot;
    _remoteCarryProxyPrefab = std::move(remoteCarryProxyPrefab);
    // The cached canvases were found under the previous root, so they are dropped and the next
    // label switch searches the new one.
    _boxLabelCanvases.clear();
    _labelCanvasesFound = false;
}

void ProductBoxEntity::ConfigurePrintedLabels(std::shared_ptr<Engine::Material> material,
                                              std::shared_ptr<const Engine::TextAsset> atlasIds) {
    _cartonLabelMaterial = std::move(material);
    _cartonAtlasIds = std::move(atlasIds);
}

void ProductBoxEntity::ConfigureState(std::int32_t remainingQuantity, std::int32_t capacity) {
    ProductBoxPresentation* presentation = Presentation();
    ConfigureState(remainingQuantity, capacity, presentation != nullptr && presentation->IsOpen());
}

void ProductBoxEntity::ConfigureState(std::int32_t remainingQuantity, std::int32_t capacity, bool open) {
    // Both checks come before any assignment, so a refused call leaves units, capacity and open
    // state as they were. Values out of range throw here, whereas SetSceneValues corrects them.
    if (capacity < 1) {
        throw Foundation::ArgumentOutOfRangeError("capacity", capacity, "A box holds at least one unit.");
    }
    if (remainingQuantity < 0 || remainingQuantity > capacity) {
        throw Foundation::ArgumentOutOfRangeError("remainingQuantity", remainingQuantity,
                                                  "The units must lie between 0 and the capacity.");
    }
    _remainingQuantity = remainingQuantity;
    _capacity = capacity;
    if (ProductBoxPresentation* presentation = Presentation()) {
        presentation->SetOpen(open);
    }
    RefreshPresentation();
}

void ProductBoxEntity::RefreshPresentation() {
    ProductBoxPresentation* presentation = Presentation();
    // The carton's printed faces name its product also where its look is drawn apart from the box.
    std::vector<CartonLabelFaces*> faces;
    if (Engine::SceneObject* root = PresentationRoot()) {
        faces = root->GetComponentsInChildren<CartonLabelFaces>(true);
    }
    std::shared_ptr<const Shared::ProductDefinition> product;
    // Without a product the labels and contents stay as last shown; they are not cleared.
    if ((presentation == nullptr && faces.empty()) || !TryGetProduct(product)) {
        return;
    }
    for (auto* label : faces) {
        label->ShowProduct(product->ProductId());
    }
    if (presentation == nullptr) {
        return;
    }
    if (presentation->HasContentImage()) {
        presentation->SetContentIcon(product->Icon());
    }
    // Outside play mode only the labels and the icon are updated.
    if (GetEngine().App().IsPlaying()) {
        presentation->RenderContent(product, _remainingQuantity, _capacity);
    }
}

void ProductBoxEntity::SetWorldPresentationVisible(bool visible) {
    if (Engine::SceneObject* root = PresentationRoot(); root != nullptr && root->ActiveSelf() != visible) {
        root->SetActive(visible);
    }
}

void ProductBoxEntity::SetDeliveryStack(bool stacked) {
    // Labels are switched only when the state changes, while the trigger handling further down
    // runs on every call.
    if (stacked != _usingPrintedLabels) {
        _usingPrintedLabels = stacked;
        // The canvases are searched once per root and then reused, whereas the printed faces are
        // looked up at each change. The flag is raised even without a root;
        // ConfigurePresentationAssets lowers it when one is set.
        if (!_labelCanvasesFound) {
            _labelCanvasesFound = true;
            if (Engine::SceneObject* root = PresentationRoot()) {
                for (Engine::Canvas* canvas : root->GetComponentsInChildren<Engine::Canvas>(true)) {
                    _boxLabelCanvases.emplace_back(canvas);
                }
            }
        }
        for (const auto& canvas : _boxLabelCanvases) {
            if (Engine::Canvas* label = canvas.Get()) {
                label->SetEnabled(!stacked);
            }
        }
        // The carton's own printed faces go like its label canvases.
        if (Engine::SceneObject* root = PresentationRoot()) {
            for (auto* faces : root->GetComponentsInChildren<CartonLabelFaces>(true)) {
                faces->SetShown(!stacked);
            }
        }
    }
    // A box that was never stacked has no cached trigger, so its collider is neither looked up nor
    // altered and keeps its own trigger setting.
    if (!_deliveryTrigger && !stacked) {
        StopStackFall();
        return;
    }
    if (!_deliveryTrigger) {
        _deliveryTrigger = Object().GetComponent<Engine::Physics::BoxCollider>();
    }
    if (Engine::Physics::BoxCollider* trigger = _deliveryTrigger.Get()) {
        trigger->SetIsTrigger(stacked);
    }
    if (!stacked) {
        StopStackFall();
    }
}

void ProductBoxEntity::AnimateStackFall(float worldOffset) {
    Engine::SceneObject* root = PresentationRoot();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // offsets.
    if (!(worldOffset > 0.0f) || root == nullptr) {
        return;
    }
    // The rest height is read only while no fall runs. In mid-fall the visual is above it, and
    // reading it then would make the raised height the new resting place. With rest height 0 and
    // the visual at 0.1, a second offset of 0.4 lifts it to 0.5, and it still ends at 0 (unscaled,
    // upright parent).
    if (!_stackFall.IsActive()) {
        _visualRestY = root->GetTransform().LocalPosition().y;
    } else {
        _stackFall.Kill(false);
    }
    Engine::Transform& transform = root->GetTransform();
    transform.SetPosition(transform.Position() + Engine::UpAxis() * worldOffset);
    // The tween's functions hold this reference, not the raw pointer, so if it goes empty during
    // the fall the getter returns 0 and the setter does nothing.
    Engine::ObjectRef<Engine::SceneObject> target(root);
    // The quadratic ease starts slowly and speeds up like a real drop: after 0.09 of the 0.18
    // seconds a 0.4 fall has covered only a quarter of its way, 0.1.
    _stackFall = GetEngine()
                     .Tweens()
                     .To([target] { return target ? target->GetTransform().LocalPosition().y : 0.0f; },
                         [target](float y) {
                             if (target) {
                                 Engine::Vec3 position = target->GetTransform().LocalPosition();
                                 position.y = y;
                                 target->GetTransform().SetLocalPosition(position);
                             }
                         },
                         _visualRestY, StackFallSeconds)
                     .SetEase(Engine::Ease::InQuad)
                     .SetUnscaled()
                     .SetLink(Object())
                     .OnComplete([this] { _stackFall = {}; });
}

void ProductBoxEntity::StopStackFall() {
    // With no fall running the height is left alone, because the stored rest height may be the
    // initial 0 or out of date, and writing it would shift the visual.
    if (!_stackFall.IsActive()) {
        _stackFall = {};
        return;
    }
    _stackFall.Kill(false);
    _stackFall = {};
    // Sets the height at which the fall would have ended and keeps x and z, so the next
    // AnimateStackFall reads a true rest height.
    if (Engine::SceneObject* root = PresentationRoot()) {
        Engine::Vec3 position = root->GetTransform().LocalPosition();
        position.y = _visualRestY;
        root->GetTransform().SetLocalPosition(position);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
