#pragma once

// Draws the product units standing in one shelf lane: one unit visual per unit,
// posed in the lane's display volume, merged by the lane's display batch while
// no flight runs, and animated when units fly onto the lane from a box or from
// a thief's position. It also shows capacity rails for a raised capacity and
// can fall back to one sample unit for a distant lane. Without unit visuals
// (SetUnitVisuals) a lane shows no units.
// Add it to the lane's object before the ShelfLaneEntity. Each flight carries
// the restock generation it started under, so a cancelled flight's callback
// changes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "features/inventory/shelves/shelf_lane_services.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ShelfLanePresentation final : public Engine::Component {
public:
    using UnitLanded = std::function<void()>;

    static constexpr const char* DetailRootName = "Display detail";
    static constexpr const char* ProduceShelfDefinitionId = "shelf.ambient.produce";

    ShelfLanePresentation() = default;

    // Scene set-up. The visuals also make the lane's batch.
    void SetUnitVisuals(std::shared_ptr<IProductUnitVisuals> visuals);
    IProductUnitVisuals* UnitVisuals() const noexcept { return _visuals.get(); }
    void SetCapacityRails(std::vector<Engine::SceneObject*> rails);
    // Editor-style values, normalised: columns at least 1, sizes at least 0.05 m, duration at least 0.05 s,
    // stagger and arc height at least 0.
    void SetFlight(float duration, float stagger, float arcHeight);

    void RenderInstant(const Shared::ProductDefinition* product, std::int32_t quantity, std::int32_t capacity);
    void PlayAdditionalRestock(const Shared::ProductDefinition* product, std::int32_t previousQuantity,
                               std::int32_t newQuantity, std::int32_t capacity,
                               std::vector<Engine::SceneObject*> incoming, UnitLanded unitLanded);
    void PlayRestock(const Shared::ProductDefinition* product, std::int32_t previousQuantity,
                     std::int32_t newQuantity, std::int32_t capacity, std::vector<Engine::SceneObject*> incoming,
                     UnitLanded unitLanded);
    void PlayReturnedGoods(const Shared::ProductDefinition& product, std::int32_t quantity, std::int32_t capacity,
                           std::int32_t returned, Engine::Vec3 origin);
    // Raises ArgumentNullError naming "displayRoot" for a null root.
    void ConfigureLayout(Engine::Transform* displayRoot, std::int32_t columns, Engine::Vec3 center,
                         Engine::Vec3 size, Engine::Vec3 productEuler);
    void InvalidateLayout() noexcept { _layoutDirty = true; }
    void SetDisplayVisibility(bool detail, bool sample);
    ProductUnitPose CalculatePose(const Engine::SceneObject& visual, std::int32_t index, std::int32_t capacity) const;

    // The detail root when it exists, else the display root.
    Engine::Transform* DisplayRoot() const noexcept;
    Engine::Bounds DisplayBounds() const noexcept { return {_displayCenter, _displaySize * 0.5f}; }
    std::int32_t VisibleUnitCount() const noexcept { return static_cast<std::int32_t>(_units.size()); }
    bool IsAnimating() const noexcept;
    // The unit visuals on the lane, slot 0 first, and the sample unit (or null).
    std::vector<Engine::SceneObject*> Units() const;
    Engine::SceneObject* DistantUnit() const noexcept { return _distantUnit.Get(); }
    std::int32_t RestockGeneration() const noexcept { return _restockGeneration; }
    // Returns a unit visual to the visual cache (destroys it without unit visuals).
    void DestroyVisual(Engine::SceneObject* visual);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool CanDisplay(const Shared::ProductDefinition* product) const noexcept;
    ProductLayoutKey BuildLayoutKey(const Shared::ProductDefinition& product, std::int32_t capacity) const;
    void PresentCapacity(const Shared::ProductDefinition* product, std::int32_t capacity);
    void KillSequence();
    void ClearUnits();
    void EnsureDetailRoot();
    void ApplyPose(Engine::SceneObject& unit, std::int32_t index, std::int32_t capacity) const;
    void BuildBatch();
    void RestoreBatch();
    void RefreshDistantUnit();
    void Animate(const Shared::ProductDefinition& product, std::int32_t previous, std::int32_t next,
                 std::int32_t capacity, std::vector<Engine::SceneObject*> incoming, UnitLanded unitLanded);

    Engine::ObjectRef<Engine::SceneObject> _displayRoot;
    Engine::Vec3 _displayCenter{0.0f};
    Engine::Vec3 _displaySize{1.55f, 0.34f, 0.52f};
    std::int32_t _columns = 4;
    Engine::Vec3 _productEuler{0.0f};
    float _flightDuration = 0.34f;
    float _flightStagger = 0.055f;
    float _arcHeight = 0.28f;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _capacityRails;
    std::shared_ptr<IProductUnitVisuals> _visuals;
    std::unique_ptr<IProductDisplayBatch> _batch;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _units;
    std::string _renderedProductId;
    std::vector<std::pair<std::int32_t, Engine::Sequence>> _restockSequences;
    std::int32_t _lastSequenceId = 0;
    std::int32_t _restockGeneration = 0;
    bool _layoutDirty = true;
    std::optional<ProductLayoutKey> _layoutKey;
    Engine::ObjectRef<Engine::SceneObject> _detailRoot;
    Engine::ObjectRef<Engine::SceneObject> _distantUnit;
    bool _showDetail = true;
    bool _showSample = false;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
