#pragma once

// The scene description of one checkout counter: its product placement areas
// and their slot grid, the counter's growth from 8 to 12 slots and the
// continuous-checkout preparation area, the cashier stand point, the customer
// points and the cashier camera poses.
//
// A placement area is an anchor whose local unit box is the usable counter
// top: x and z from -0.5 to 0.5, the surface at y 0.5, the anchor's scale its
// real size. Its slots form 4 columns along x and slots / 4 rows along z;
// slot i lies in column i mod 4, row i div 4.

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutStationAuthoring final : public Engine::Component {
public:
    static constexpr std::int32_t ProductSlotCount = 8;
    static constexpr std::int32_t ExpandedSlotCount = 12;
    static constexpr float DefaultEdgePadding = 0.12f;
    // The room of one slot without an area, metres.
    static constexpr Engine::Vec3 DefaultSlotSpace{0.23f, 0.28f, 0.23f};

    struct Areas {
        Engine::Transform* Product = nullptr;
        Engine::Transform* Expanded = nullptr;
        Engine::Transform* Preparation = nullptr;
        Engine::Transform* ContinuousMain = nullptr;
        Engine::SceneObject* ExpandedVisual = nullptr;
        Engine::SceneObject* PreparationVisual = nullptr;
    };
    struct Points {
        Engine::Transform* CashierStand = nullptr;
        Engine::Transform* CustomerCheckout = nullptr;
        std::vector<Engine::Transform*> Queue;
        Engine::Transform* ScanCamera = nullptr;
        Engine::Transform* CashCamera = nullptr;
        Engine::Transform* CardCamera = nullptr;
        float ScanFieldOfView = 60.0f;
        float CashFieldOfView = 55.0f;
        float CardFieldOfView = 50.0f;
    };

    CheckoutStationAuthoring() = default;

    // Scene set-up.
    void SetAreas(const Areas& areas);
    void SetPoints(const Points& points);
    void SetProductEdgePadding(float padding) noexcept { _productEdgePadding = padding; }

    // Slots other than 8 and 12 raise ArgumentOutOfRangeError naming "slots". Shows the expanded counter part
    // only with 12 slots and the preparation part only in continuous mode.
    void ConfigureGrowth(std::int32_t slots, bool continuous);
    std::int32_t EffectiveSlots() const noexcept { return _effectiveSlots; }
    bool Continuous() const noexcept { return _continuous; }

    // Continuous mode: the preparation area (preparation) or the continuous main area; otherwise the expanded
    // area with 12 slots, else the normal one. Null when that area is missing.
    Engine::Transform* PlacementArea(bool preparation) const;
    Engine::Transform* ProductPlacementArea() const { return Get(_productArea); }
    // The slot's world pose; false with a zero position and an all-zero rotation for an index outside
    // 0..EffectiveSlots - 1 or a missing area.
    bool TryGetProductSlotPose(std::int32_t index, Engine::Vec3& position, Engine::Quat& rotation) const {
        return TryGetProductSlotPose(index, false, position, rotation);
    }
    bool TryGetProductSlotPose(std::int32_t index, bool preparation, Engine::Vec3& position,
                               Engine::Quat& rotation) const;
    // The room one product model may take on a slot of that area, metres.
    Engine::Vec3 SlotModelSpace(bool preparation) const;
    float SlotModelSize(bool preparation) const;
    // The middle of the normal area's surface, or this object's position without one.
    Engine::Vec3 ProductAreaCenter() const;

    Engine::Transform* CashierStandPoint() const { return Get(_cashierStand); }
    Engine::Transform* CustomerCheckoutPoint() const { return Get(_customerCheckout); }
    std::vector<Engine::Transform*> QueuePoints() const;
    Engine::Transform* ScanCameraPose() const { return Get(_scanCamera); }
    Engine::Transform* CashCameraPose() const { return Get(_cashCamera); }
    Engine::Transform* CardCameraPose() const { return Get(_cardCamera); }
    float ScanFieldOfView() const noexcept { return _scanFieldOfView; }
    float CashFieldOfView() const noexcept { return _cashFieldOfView; }
    float CardFieldOfView() const noexcept { return _cardFieldOfView; }

private:
    using Ref = Engine::ObjectRef<Engine::SceneObject>;
    static Engine::Transform* Get(const Ref& ref);
    static Ref Of(Engine::Transform* transform);

    Ref _productArea;
    Ref _expandedArea;
    Ref _preparationArea;
    Ref _continuousMainArea;
    Ref _expandedVisual;
    Ref _preparationVisual;
    std::int32_t _effectiveSlots = ProductSlotCount;
    bool _continuous = false;
    float _productEdgePadding = DefaultEdgePadding;
    Ref _cashierStand;
    Ref _customerCheckout;
    std::vector<Ref> _queuePoints;
    Ref _scanCamera;
    Ref _cashCamera;
    Ref _cardCamera;
    float _scanFieldOfView = 60.0f;
    float _cashFieldOfView = 55.0f;
    float _cardFieldOfView = 50.0f;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
