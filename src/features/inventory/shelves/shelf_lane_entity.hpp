#pragma once

// One lane of a shelf: it holds units of one product, shows them through the
// ShelfLanePresentation on the same object (add that first) and is what the
// player aims at to stock the shelf. Bound to an inventory client runtime it only
// sends requests and shows what comes back (online); without one it changes its
// own state at once (offline). The lane's object carries an InteractionTarget
// whose action is the lane. Player interactions never raise: a refused request
// or a failed test answers false and leaves the lane unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_context_action.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "features/inventory/shelves/shelf_lane_services.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ShelfLaneEntity final : public Engine::Component,
                              public IShelfLane,
                              public Interaction::IInteractionAction,
                              public Interaction::IInteractionIconAction,
                              public Interaction::ISecondaryInteractionAction,
                              public Interaction::IInteractionHighlight,
                              public Interaction::IInteractionVolume,
                              public Interaction::IInteractionSelectionPersistence,
                              public Interaction::IRepeatInteractionAction,
                              public Interaction::IRepeatInteractionProgress {
public:
    using UnitLanded = std::function<void()>;

    static constexpr std::string_view DefaultLaneId = "lane.prototype.0";
    static constexpr std::string_view EmptyLaneName = "空货架栏";
    static constexpr std::string_view StockText = "上架";
    static constexpr std::string_view RelabelText = "换品";
    static constexpr std::string_view ReturnText = "装回";
    static constexpr std::string_view StockIconKey = "insert";
    static constexpr std::string_view RelabelIconKey = "swap_tag";
    static constexpr std::string_view RegionObjectName = "Lane Interaction Region";
    static constexpr std::string_view RegionMeshName = "Lane twelve-edge frame";
    static constexpr std::string_view RegionShaderName = "Quorvane/Pellowick/Highlight/Interior";
    static constexpr float MinimumCustomerStandingDistance = 0.85f;
    static constexpr float CustomerInFrontDistance = 0.55f;
    static constexpr float RepeatDelay = 0.35f;
    static constexpr float RegionBarThickness = 0.018f;

    ShelfLaneEntity() = default;

    // Functions the scene binding sets: the presentation showing a box (by entity id), and the box of a product in
    // the local player's driven hand cart. Changing the client runtime clears both.
    std::function<IProductBoxPresentation*(std::string_view boxEntityId)> StockingSourcePresentation;
    std::function<IProductBoxEntity*(std::string_view productId)> CartStockingBox;

    // Scene values as the editor validates them: a blank lane id becomes "lane.prototype.0"; the state is
    // normalised (a blank product id becomes empty, the quantity clamped).
    void SetSceneValues(std::string_view laneId, std::shared_ptr<Shared::ProductCatalog> catalog,
                        Shared::ShelfStorageType storageType, std::string_view productId, std::int32_t quantity);

    const std::string& LaneId() const noexcept { return _laneId; }
    const std::shared_ptr<Shared::ProductCatalog>& Catalog() const noexcept { return _catalog; }
    std::string ProductId() const override { return _productId; }
    std::int32_t Quantity() const noexcept { return _quantity; }
    ShelfFixture* Fixture() const;
    ShelfLanePresentation* Presentation() const;
    Shared::ShelfStorageType StorageType() const;
    bool TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const;
    std::int32_t EffectiveCapacity(const Shared::ProductDefinition& product) const;
    std::int32_t Capacity() const;
    bool IsRestocking() const;

    // Raises ArgumentError ("A stable lane ID is required.", "laneId") and ArgumentNullError ("catalog").
    void Configure(std::string_view laneId, std::shared_ptr<Shared::ProductCatalog> catalog,
                   Shared::ShelfStorageType storageType);
    // Validated replacement of the lane state; on an error the lane keeps its previous state.
    void ConfigureState(std::string_view productId, std::int32_t quantity, std::int32_t capacity);
    // Applies a record for this lane id; ignores null and other lanes' records.
    void ApplyNetworkState(const Shared::ShelfLaneStateDto* lane);
    void AddContextAction(IShelfLaneContextAction* action);
    void RemoveContextAction(IShelfLaneContextAction* action);
    std::vector<IShelfLaneContextAction*> ContextActions() const;
    IShelfLaneContextAction* ActiveContextAction() const noexcept { return _activeContextAction.Get(); }
    // Raises ArgumentOutOfRangeError ("distance") unless finite and at least 0.85.
    void ConfigureCustomerStandingDistance(float distance);
    float CustomerStandingDistance() const noexcept { return _customerStandingDistance; }
    Engine::Vec3 CustomerStandingPosition() const;
    bool IsCustomerStandingInFront(Engine::Vec3 position) const;
    // The outline of a box: twelve thin bars, one per edge.
    static std::shared_ptr<Engine::Mesh> BuildRegionMesh(const Engine::Bounds& bounds);
    Engine::MeshRenderer* RegionOutline() const noexcept;

    // IShelfLane
    bool HasUnits() const override { return _quantity > 0; }
    std::shared_ptr<const Engine::Sprite> ProductIcon() const override;
    Foundation::Event<>& StateChanged() override { return _stateChanged; }
    bool TryClearLabel() override;
    void SetPricingHighlighted(bool highlighted) override;

    // Interaction
    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override;
    std::string ActionIconKey() const override;
    bool CanInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string SecondaryActionText() const override { return std::string(ReturnText); }
    void SetInteractionHighlighted(bool highlighted) override;
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;
    bool KeepSelectionAfterPrimaryAction() const override { return !_activeContextAction.Get(); }
    bool CanRepeat() const override { return !_activeContextAction.Get() && !_replaceProduct; }
    float RepeatDelaySeconds() const override { return RepeatDelay; }
    float RepeatIntervalSeconds() const override { return static_cast<float>(RestockCooldownSeconds()); }
    void CancelRepeat() override;
    std::int32_t GetRemainingRepeatWork(Interaction::PlayerCarrySlot* carrySlot) override;

    // Restock prediction and committed restocks.
    IInventoryClientRuntime* NetworkRuntime() const noexcept { return _networkRuntime; }
    void SetNetworkRuntime(IInventoryClientRuntime* runtime);
    void StopStockingPrediction();
    void PresentStockingPrediction(const InventoryRestockPrediction* prediction);
    bool ResolvePredictedStocking(const Shared::ShelfLaneStateDto* lane, std::int32_t units,
                                  std::vector<Engine::SceneObject*> incoming, const UnitLanded& unitLanded,
                                  std::string_view requestId, std::string_view actorPlayerId);
    // A committed restock whose box is in the scene and gives up its own units.
    void ApplyCommittedRestock(IProductBoxEntity* box, const Shared::ProductBoxStateDto* boxState,
                               const Shared::ShelfLaneStateDto* lane, std::int32_t transferredUnits,
                               const UnitLanded& unitLanded, std::string_view requestId,
                               std::string_view actorPlayerId);
    // A committed restock whose flying units the caller supplies. Raises InvalidOperationError
    // ("Committed product does not match the shelf lane.") for a product other than the lane state's.
    void ApplyCommittedRestockPresentation(const Shared::ProductDefinition* product,
                                           const Shared::ShelfLaneStateDto* lane, std::int32_t transferredUnits,
                                           std::vector<Engine::SceneObject*> flyingUnits,
                                           const UnitLanded& unitLanded, std::string_view requestId,
                                           std::string_view actorPlayerId);
    const std::optional<InventoryRestockPrediction>& RestockPrediction() const noexcept { return _restockPrediction; }
    bool IsPredictionConfirmed() const noexcept { return _predictionConfirmed; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    double Now() const;
    Shared::InventoryStockingProfile StockingProfile() const;
    double RestockCooldownSeconds() const;
    void Normalise();
    void CollectContextActions();
    void ConfigureInteractionVolume();
    void RefreshPresentation();
    void RefreshRegionOutline();
    std::shared_ptr<const Shared::ProductDefinition> ValidateState(std::string& productId, std::int32_t quantity,
                                                                   std::int32_t capacity) const;
    std::shared_ptr<const Shared::ProductDefinition> FindProduct(std::string_view productId) const;
    IProductBoxEntity* StockingBox(Interaction::PlayerCarrySlot* carrySlot) const;
    static IProductBoxEntity* HeldBox(Interaction::PlayerCarrySlot* carrySlot);
    bool TryValidate(IProductBoxEntity* box, std::shared_ptr<const Shared::ProductDefinition>& product,
                     std::int32_t& transfer) const;
    std::vector<Engine::SceneObject*> PrepareFlyingUnits(IProductBoxEntity& box,
                                                         const std::shared_ptr<const Shared::ProductDefinition>& product,
                                                         std::int32_t count);
    void DestroyVisuals(const std::vector<Engine::SceneObject*>& visuals);
    void PlayOnPresentation(std::int32_t previous, std::int32_t next, std::vector<Engine::SceneObject*> flying,
                            const UnitLanded& unitLanded);
    void SetPredictionBox(IProductBoxEntity* box);
    void PresentPredictionSafely(const std::optional<InventoryRestockPrediction>& prediction);

    std::string _laneId{DefaultLaneId};
    std::shared_ptr<Shared::ProductCatalog> _catalog;
    Shared::ShelfStorageType _storageType = Shared::ShelfStorageType::Ambient;
    std::string _productId;
    std::int32_t _quantity = 0;
    std::int32_t _effectiveCapacity = 0;
    mutable Engine::ObjectRef<ShelfLanePresentation> _presentation;
    mutable Engine::ObjectRef<ShelfFixture> _fixture;
    std::vector<LiveRef<IShelfLaneContextAction>> _contextActions;
    LiveRef<IShelfLaneContextAction> _activeContextAction;
    bool _isRestocking = false;
    double _nextRestockAllowedAt = 0.0;
    bool _replaceProduct = false;
    Engine::ObjectRef<Engine::MeshRenderer> _regionOutline;
    std::shared_ptr<Engine::Mesh> _regionMesh;
    std::shared_ptr<Engine::Material> _regionMaterial;
    bool _interactionHighlighted = false;
    bool _pricingHighlighted = false;
    float _customerStandingDistance = MinimumCustomerStandingDistance;
    IInventoryClientRuntime* _networkRuntime = nullptr;
    std::optional<InventoryRestockPrediction> _restockPrediction;
    LiveRef<IProductBoxEntity> _predictionBox;
    Foundation::Subscription _predictionSubscription;
    bool _predictionSubscribed = false;
    bool _predictionConfirmed = false;
    bool _presented = false;
    Foundation::Event<> _stateChanged;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
