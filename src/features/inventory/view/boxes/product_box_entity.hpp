#pragma once

// The client side of a product box: asks the host for pick-ups and drops
// through the inventory client runtime instead of moving the box locally,
// holds the shown product, units and capacity, drives the box's presentation,
// switches between its own labels and the delivery stack's printed labels, and
// animates the box settling down the delivery stack (on unscaled time).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"

namespace Quorvane::Pellowick::Engine {
class Material;
class ObjectTemplate;
class TextAsset;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
class ProductDefinition;
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Features::Inventory::Client {

class IInventoryCarryRequests;

class ProductBoxEntity final : public Engine::Component,
                               public Interaction::IAuthoritativeCarryableAction,
                               public Interaction::IInteractionPromptSubject,
                               public Interaction::IInteractionVolume {
public:
    static constexpr double StackFallSeconds = 0.18;

    ProductBoxEntity() = default;

    bool UsesAuthority() const override { return _networkRuntime != nullptr; }
    bool TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) override;
    bool TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation) override;
    // The product's display name; empty when the product is not found.
    std::string PromptSubject() const override;
    // The delivery trigger while it is a trigger.
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    // Set by the scene binding for networked boxes, cleared when it releases
    // them; the runtime must outlive the setting.
    IInventoryCarryRequests* NetworkRuntime() const noexcept { return _networkRuntime; }
    void SetNetworkRuntime(IInventoryCarryRequests* runtime) noexcept { _networkRuntime = runtime; }

    Interaction::CarryableEntity* Carryable();
    Multiplayer::Scene::NetworkEntity* NetworkEntity();
    ProductBoxPresentation* Presentation();

    // The carryable's entity and content ids; empty without a carryable.
    std::string BoxEntityId();
    std::string ProductId();
    std::int32_t RemainingQuantity() const noexcept { return _remainingQuantity; }
    std::int32_t Capacity() const noexcept { return _capacity; }
    const std::shared_ptr<Shared::ProductCatalog>& Catalog() const noexcept { return _catalog; }
    const std::shared_ptr<const Engine::ObjectTemplate>& RemoteCarryProxyPrefab() const noexcept {
        return _remoteCarryProxyPrefab;
    }
    const std::shared_ptr<Engine::Material>& CartonLabelMaterial() const noexcept { return _cartonLabelMaterial; }
    const std::shared_ptr<const Engine::TextAsset>& CartonAtlasIds() const noexcept { return _cartonAtlasIds; }
    bool TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product);
    // A product-box carryable with ids, and a capacity not below the units.
    bool IsConfigured();
    bool UsingPrintedLabels() const noexcept { return _usingPrintedLabels; }

    // Scene set-up: the capacity becomes at least 1 and the units 0 .. capacity.
    void SetSceneValues(std::int32_t remainingQuantity, std::int32_t capacity) noexcept;
    // ArgumentNullError "catalog"; refreshes the presentation.
    void ConfigureCatalog(std::shared_ptr<Shared::ProductCatalog> catalog);
    // ArgumentNullError "worldPresentationRoot" / "remoteCarryProxyPrefab".
    void ConfigurePresentationAssets(Engine::SceneObject* worldPresentationRoot,
                                     std::shared_ptr<const Engine::ObjectTemplate> remoteCarryProxyPrefab);
    void ConfigurePrintedLabels(std::shared_ptr<Engine::Material> material,
                                std::shared_ptr<const Engine::TextAsset> atlasIds);
    // ArgumentOutOfRangeError "capacity" below 1, "remainingQuantity" outside 0 .. capacity.
    // Without `open` the presentation keeps its open state (closed without a presentation).
    void ConfigureState(std::int32_t remainingQuantity, std::int32_t capacity);
    void ConfigureState(std::int32_t remainingQuantity, std::int32_t capacity, bool open);
    void RefreshPresentation();
    void SetWorldPresentationVisible(bool visible);
    void SetDeliveryStack(bool stacked);
    void AnimateStackFall(float worldOffset);
    void StopStackFall();
    bool IsFalling() const noexcept { return _stackFall.IsActive(); }

protected:
    void OnCreate() override;
    void OnDisable() override;

private:
    Engine::SceneObject* PresentationRoot() const noexcept { return _worldPresentationRoot.Get(); }

    std::int32_t _remainingQuantity = 1;
    std::int32_t _capacity = 1;
    std::shared_ptr<Shared::ProductCatalog> _catalog;
    Engine::ObjectRef<Engine::SceneObject> _worldPresentationRoot;
    std::shared_ptr<const Engine::ObjectTemplate> _remoteCarryProxyPrefab;
    Engine::ObjectRef<Interaction::CarryableEntity> _carryable;
    Engine::ObjectRef<Multiplayer::Scene::NetworkEntity> _networkEntity;
    Engine::ObjectRef<ProductBoxPresentation> _presentation;
    IInventoryCarryRequests* _networkRuntime = nullptr;
    std::shared_ptr<Engine::Material> _cartonLabelMaterial;
    std::shared_ptr<const Engine::TextAsset> _cartonAtlasIds;
    std::vector<Engine::ObjectRef<Engine::Canvas>> _boxLabelCanvases;
    bool _labelCanvasesFound = false;
    bool _usingPrintedLabels = false;
    Engine::ObjectRef<Engine::Physics::BoxCollider> _deliveryTrigger;
    Engine::Tween _stackFall;
    float _visualRestY = 0.0f;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
