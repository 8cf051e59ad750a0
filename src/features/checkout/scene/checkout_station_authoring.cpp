/*
 * Turns a counter's anchors into slot poses and model sizes. SetAreas and SetPoints store
 * references to the scene objects, and ConfigureGrowth picks the slot count and mode.
 * PlacementArea then chooses the anchor from that state, and both the slot poses and the model
 * room are computed from it on each call, so a moved or rescaled anchor takes effect without
 * another set-up.
 */
#include "features/checkout/scene/checkout_station_authoring.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Resolves the reference at each use instead of keeping a transform pointer; an empty reference
// gives null, which callers must handle.
Engine::Transform* CheckoutStationAuthoring::Get(const Ref& ref) {
    auto* object = ref.Get();
    return object != nullptr ? &object->GetTransform() : nullptr;
}

CheckoutStationAuthoring::Ref CheckoutStationAuthoring::Of(Engine::Transform* transform) {
    return Ref(transform != nullptr ? &transform->Object() : nullptr);
}

// Stores the references only. Whether the two visuals are shown changes in ConfigureGrowth, so
// call that afterwards to bring new visuals in line with the mode.
void CheckoutStationAuthoring::SetAreas(const Areas& areas) {
    _productArea = Of(areas.Product);
    _expandedArea = Of(areas.Expanded);
    _preparationArea = Of(areas.Preparation);
    _continuousMainArea = Of(areas.ContinuousMain);
    _expandedVisual = areas.ExpandedVisual;
    _preparationVisual = areas.PreparationVisual;
}

void CheckoutStationAuthoring::SetPoints(const Points& points) {
    _cashierStand = Of(points.CashierStand);
    _customerCheckout = Of(points.CustomerCheckout);
    // Without this a second set-up would append to the old queue instead of replacing it.
    _queuePoints.clear();
    for (auto* point : points.Queue) {
        _queuePoints.push_back(Of(point));
    }
    _scanCamera = Of(points.ScanCamera);
    _cashCamera = Of(points.CashCamera);
    _cardCamera = Of(points.CardCamera);
    _scanFieldOfView = points.ScanFieldOfView;
    _cashFieldOfView = points.CashFieldOfView;
    _cardFieldOfView = points.CardFieldOfView;
}

void CheckoutStationAuthoring::ConfigureGrowth(std::int32_t slots, bool continuous) {
    // Checked before anything is stored, so a refused count leaves slots, mode and visuals as they
    // were.
    if (slots != ProductSlotCount && slots != ExpandedSlotCount) {
        throw Foundation::ArgumentOutOfRangeError("slots", slots, "A counter has 8 or 12 slots.");
    }
    _effectiveSlots = slots;
    _continuous = continuous;
    if (auto* visual = _expandedVisual.Get()) {
        visual->SetActive(slots == ExpandedSlotCount);
    }
    if (auto* visual = _preparationVisual.Get()) {
        visual->SetActive(continuous);
    }
}

Engine::Transform* CheckoutStationAuthoring::PlacementArea(bool preparation) const {
    // Continuous mode wins over the slot count: with 12 slots it still uses its own two areas.
    // Outside it `preparation` has no effect.
    if (_continuous) {
        return Get(preparation ? _preparationArea : _continuousMainArea);
    }
    return Get(_effectiveSlots == ExpandedSlotCount ? _expandedArea : _productArea);
}

bool CheckoutStationAuthoring::TryGetProductSlotPose(std::int32_t index, bool preparation, Engine::Vec3& position,
                                                     Engine::Quat& rotation) const {
    // The outputs are reset first, so a caller that ignores the result never reads a stale pose.
    position = Engine::Vec3(0.0f);
    rotation = Engine::Quat(0.0f, 0.0f, 0.0f, 0.0f);
    const Engine::Transform* area = PlacementArea(preparation);
    if (index < 0 || index >= _effectiveSlots || area == nullptr) {
        return false;
    }
    const float rows = static_cast<float>(_effectiveSlots / 4);
    // Centre of the slot's cell in the unit box. With 8 slots there are 2 rows, so index 5 is
    // column 1, row 1: x = 1.5 * 0.25 - 0.5 = -0.125 and z = 1.5 / 2 - 0.5 = 0.25.
    const Engine::Vec3 local(((index % 4) + 0.5f) * 0.25f - 0.5f, 0.5f, ((index / 4) + 0.5f) / rows - 0.5f);
    position = area->TransformPoint(local);
    rotation = Engine::LookRotation(area->Forward(), area->Up());
    return true;
}

Engine::Vec3 CheckoutStationAuthoring::SlotModelSpace(bool preparation) const {
    const Engine::Transform* area = PlacementArea(preparation);
    if (area == nullptr) {
        return DefaultSlotSpace;
    }
    const Engine::Vec3 scale = area->LossyScale();
    const float keep = 1.0f - _productEdgePadding;
    // One cell less the edge padding; abs keeps a mirrored anchor from giving a negative size. A
    // 1.2 x 0.6 area with 8 slots and padding 0.12 gives 0.88 * 1.2 / 4 = 0.264 by 0.88 * 0.6 / 2
    // = 0.264. The height does not depend on the area.
    return {keep * std::abs(scale.x) * 0.25f, DefaultSlotSpace.y,
            keep * std::abs(scale.z) / (static_cast<float>(_effectiveSlots) * 0.25f)};
}

float CheckoutStationAuthoring::SlotModelSize(bool preparation) const {
    const Engine::Vec3 space = SlotModelSpace(preparation);
    // The narrower side of the footprint; the height is left out.
    return std::min(space.x, space.z);
}

Engine::Vec3 CheckoutStationAuthoring::ProductAreaCenter() const {
    // Uses the normal area in every mode, so the centre does not move when the counter grows.
    if (const Engine::Transform* area = Get(_productArea)) {
        return area->TransformPoint(Engine::Vec3(0.0f, 0.5f, 0.0f));
    }
    return GetTransform().Position();
}

std::vector<Engine::Transform*> CheckoutStationAuthoring::QueuePoints() const {
    std::vector<Engine::Transform*> points;
    for (const auto& point : _queuePoints) {
        // Points that no longer resolve are left out and the order is kept, so the list may be
        // shorter than the one configured.
        if (auto* transform = Get(point)) {
            points.push_back(transform);
        }
    }
    return points;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
