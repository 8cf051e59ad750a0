/*
 * Shows the units on a shelf lane and flies new ones in. RenderInstant brings the row to a
 * quantity at once; PlayRestock starts from that state and lets Animate add units along an arc,
 * while PlayAdditionalRestock can add to flights already running. _units is ordered by slot and
 * holds flying units too. KillSequence raises _restockGeneration, so that callbacks of older
 * flights do nothing. A row at rest is handed to a batch, which is restored before units change
 * and built again once no flight runs.
 */
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr float MinimumDisplaySize = 0.05f;
constexpr float MinimumFlightDuration = 0.05f;

Engine::Vec3 AtLeast(Engine::Vec3 value, float minimum) {
    return {std::max(value.x, minimum), std::max(value.y, minimum), std::max(value.z, minimum)};
}

}  // namespace

void ShelfLanePresentation::SetUnitVisuals(std::shared_ptr<IProductUnitVisuals> visuals) {
    if (_visuals == visuals) {
        return;
    }
    // Old units are destroyed while _visuals still refers to the object that created them; after
    // the swap they would go to the new one.
    KillSequence();
    ClearUnits();
    _visuals = std::move(visuals);
    _batch = _visuals ? _visuals->CreateBatch() : nullptr;
}

void ShelfLanePresentation::SetCapacityRails(std::vector<Engine::SceneObject*> rails) {
    _capacityRails.assign(rails.begin(), rails.end());
}

void ShelfLanePresentation::SetFlight(float duration, float stagger, float arcHeight) {
    _flightDuration = std::max(duration, MinimumFlightDuration);
    _flightStagger = std::max(stagger, 0.0f);
    _arcHeight = std::max(arcHeight, 0.0f);
}

void ShelfLanePresentation::OnCreate() {
    if (!_displayRoot) {
        _displayRoot = &Object();
    }
}

void ShelfLanePresentation::OnEnable() {
    if (!_layoutKey || !_layoutKey->Prefab) {
        return;
    }
    // Flights cut short by OnDisable can leave units between box and shelf, so they are put on
    // their slots before the batch is built.
    if (_layoutDirty) {
        for (std::size_t i = 0; i < _units.size(); ++i) {
            if (auto* unit = _units[i].Get()) {
                ApplyPose(*unit, static_cast<std::int32_t>(i), _layoutKey->Capacity);
            }
        }
        _layoutDirty = false;
    }
    BuildBatch();
}

void ShelfLanePresentation::OnDisable() {
    RestoreBatch();
    KillSequence();
}

void ShelfLanePresentation::OnDestroy() {
    KillSequence();
    ClearUnits();
}

bool ShelfLanePresentation::CanDisplay(const Shared::ProductDefinition* product) const noexcept {
    return product != nullptr && _displayRoot.IsAlive() && product->ShelfDisplayModel() != nullptr &&
           _visuals != nullptr;
}

ProductLayoutKey ShelfLanePresentation::BuildLayoutKey(const Shared::ProductDefinition& product,
                                                       std::int32_t capacity) const {
    ProductLayoutKey key;
    key.Prefab = product.ShelfDisplayModel();
    key.Capacity = std::max(1, capacity);
    key.Columns = _columns;
    key.Layers = 1;
    key.Center = _displayCenter;
    key.Size = _displaySize;
    // The product's own rotation is applied first, then the lane's; swapping the factors would
    // turn tilted products differently.
    key.Rotation = Engine::Euler(_productEuler) * Engine::Euler(product.ShelfDisplayEuler());
    key.MaxDimension = product.ShelfDisplayMaxDimension();
    const auto* fixture = Object().GetComponentInParent<ShelfFixture>(true);
    key.Produce = fixture != nullptr && fixture->ShelfDefinitionId() == ProduceShelfDefinitionId;
    return key;
}

// Changes as little as it can: units that still fit are kept, the row is trimmed or extended at
// its end, and running flights are stopped first, so it also serves to end an animation.
void ShelfLanePresentation::RenderInstant(const Shared::ProductDefinition* product, std::int32_t quantity,
                                          std::int32_t capacity) {
    PresentCapacity(product, capacity);
    KillSequence();
    std::erase_if(_units, [](const auto& unit) { return !unit.IsAlive(); });
    if (!CanDisplay(product)) {
        ClearUnits();
        return;
    }
    EnsureDetailRoot();
    auto key = BuildLayoutKey(*product, capacity);
    // Quantities outside the row are cut: 30 at capacity 24 shows 24, and a negative one shows
    // none.
    const auto count = static_cast<std::size_t>(std::clamp(quantity, 0, key.Capacity));
    // With nothing changed and a prepared batch the call returns before it touches a unit. A
    // flight stopped above has set _layoutDirty and so prevents this exit.
    if (!_layoutDirty && _layoutKey == key && _renderedProductId == product->ProductId() && _units.size() == count &&
        _batch && _batch->IsPrepared()) {
        return;
    }
    RestoreBatch();
    if (_renderedProductId != product->ProductId()) {
        // ClearUnits empties _renderedProductId, so the id is set after it. It also marks the
        // layout dirty, which gives all new units a pose.
        ClearUnits();
        _renderedProductId = product->ProductId();
    }
    while (_units.size() > count) {
        DestroyVisual(_units.back().Get());
        _units.pop_back();
    }
    // Read before the next two lines overwrite the values it compares.
    const bool sameLayout = !_layoutDirty && _layoutKey == key;
    _layoutKey = key;
    _layoutDirty = false;
    const std::size_t firstAdded = _units.size();
    while (_units.size() < count) {
        _units.emplace_back(&_visuals->CreateVisual(key.Prefab, _detailRoot->GetTransform()));
    }
    // With an unchanged layout, growing from 5 to 8 poses indices 5 to 7; otherwise all units are
    // posed again.
    for (std::size_t i = sameLayout ? firstAdded : 0; i < _units.size(); ++i) {
        ApplyPose(*_units[i], static_cast<std::int32_t>(i), key.Capacity);
    }
    BuildBatch();
    RefreshDistantUnit();
}

// Adds flights without stopping those in the air. It falls back to PlayRestock if the product
// differs, nothing was laid out or the display does not hold previousQuantity units, because
// Animate appends to the row and would otherwise aim at the wrong slots.
void ShelfLanePresentation::PlayAdditionalRestock(const Shared::ProductDefinition* product,
                                                  std::int32_t previousQuantity, std::int32_t newQuantity,
                                                  std::int32_t capacity, std::vector<Engine::SceneObject*> incoming,
                                                  UnitLanded unitLanded) {
    std::erase_if(_units, [](const auto& unit) { return !unit.IsAlive(); });
    if (!CanDisplay(product) || !_layoutKey || _renderedProductId != product->ProductId() ||
        previousQuantity != VisibleUnitCount()) {
        PlayRestock(product, previousQuantity, newQuantity, capacity, std::move(incoming), std::move(unitLanded));
        return;
    }
    Animate(*product, previousQuantity, newQuantity, capacity, std::move(incoming), std::move(unitLanded));
}

void ShelfLanePresentation::PlayRestock(const Shared::ProductDefinition* product, std::int32_t previousQuantity,
                                        std::int32_t newQuantity, std::int32_t capacity,
                                        std::vector<Engine::SceneObject*> incoming, UnitLanded unitLanded) {
    KillSequence();
    if (CanDisplay(product)) {
        RenderInstant(product, previousQuantity, capacity);
        Animate(*product, previousQuantity, newQuantity, capacity, std::move(incoming), std::move(unitLanded));
        return;
    }
    // The product cannot be shown, so the row is emptied, the rails are still updated and the
    // incoming visuals, owned here, are destroyed; unitLanded is not called.
    RenderInstant(product, newQuantity, capacity);
    for (auto* visual : incoming) {
        DestroyVisual(visual);
    }
}

// Lets the last units come back from origin. With 8 shown and 3 returned, units 5 to 7 move to
// origin, leave _units and fly from a row of 5 back to 8.
void ShelfLanePresentation::PlayReturnedGoods(const Shared::ProductDefinition& product, std::int32_t quantity,
                                              std::int32_t capacity, std::int32_t returned, Engine::Vec3 origin) {
    RenderInstant(&product, quantity, capacity);
    RestoreBatch();
    const std::int32_t shown = VisibleUnitCount();
    const std::int32_t taken = std::clamp(returned, 0, shown);
    std::vector<Engine::SceneObject*> incoming;
    for (std::int32_t i = shown - taken; i < shown; ++i) {
        auto* unit = _units[static_cast<std::size_t>(i)].Get();
        unit->GetTransform().SetPosition(origin);
        incoming.push_back(unit);
    }
    // Drops the references; the objects live on in incoming. Left in the list, they would be
    // destroyed as surplus by RenderInstant.
    _units.resize(static_cast<std::size_t>(shown - taken));
    PlayRestock(&product, shown - taken, shown, capacity, std::move(incoming), nullptr);
}

void ShelfLanePresentation::ConfigureLayout(Engine::Transform* displayRoot, std::int32_t columns,
                                            Engine::Vec3 center, Engine::Vec3 size, Engine::Vec3 productEuler) {
    if (displayRoot == nullptr) {
        throw Foundation::ArgumentNullError("displayRoot");
    }
    _displayRoot = &displayRoot->Object();
    _columns = std::max(1, columns);
    _displayCenter = center;
    _displaySize = AtLeast(size, MinimumDisplaySize);
    _productEuler = productEuler;
    InvalidateLayout();
}

void ShelfLanePresentation::SetDisplayVisibility(bool detail, bool sample) {
    // Remembered as well as applied, because the detail root may not exist yet and
    // EnsureDetailRoot reads the flag when it creates it.
    _showDetail = detail;
    _showSample = sample;
    if (auto* root = _detailRoot.Get(); root != nullptr && root->ActiveSelf() != detail) {
        root->SetActive(detail);
    }
    RefreshDistantUnit();
}

ProductUnitPose ShelfLanePresentation::CalculatePose(const Engine::SceneObject& visual, std::int32_t index,
                                                     std::int32_t capacity) const {
    if (!_visuals || !_layoutKey) {
        return {};
    }
    auto key = *_layoutKey;
    key.Capacity = std::max(1, capacity);
    return _visuals->CalculatePose(visual, index, key);
}

Engine::Transform* ShelfLanePresentation::DisplayRoot() const noexcept {
    if (auto* detail = _detailRoot.Get()) {
        return &detail->GetTransform();
    }
    auto* root = _displayRoot.Get();
    return root != nullptr ? &root->GetTransform() : nullptr;
}

bool ShelfLanePresentation::IsAnimating() const noexcept {
    return std::any_of(_restockSequences.begin(), _restockSequences.end(),
                       [](const auto& running) { return running.second.IsActive(); });
}

std::vector<Engine::SceneObject*> ShelfLanePresentation::Units() const {
    std::vector<Engine::SceneObject*> units;
    for (const auto& unit : _units) {
        if (auto* alive = unit.Get()) {
            units.push_back(alive);
        }
    }
    return units;
}

void ShelfLanePresentation::PresentCapacity(const Shared::ProductDefinition* product, std::int32_t capacity) {
    const std::int32_t base = product != nullptr ? product->ShelfCapacity() : 0;
    // Base 24 gives 73 / 2 = 36 and base 5 gives 16 / 2 = 8. The 64-bit type keeps the
    // multiplication from overflowing.
    const std::int64_t raisedThreshold = (static_cast<std::int64_t>(base) * 3 + 1) / 2;  // ceil(base x 1.5)
    for (std::size_t i = 0; i < _capacityRails.size(); ++i) {
        auto* rail = _capacityRails[i].Get();
        if (rail == nullptr) {
            continue;
        }
        // The first rail appears above the base capacity, the others from the threshold on: with
        // base 24, capacity 30 shows the first and 36 shows all.
        const bool shown = product != nullptr && base < capacity && (i == 0 || capacity >= raisedThreshold);
        if (rail->ActiveSelf() != shown) {
            rail->SetActive(shown);
        }
    }
}

void ShelfLanePresentation::KillSequence() {
    // Raised even when no flight is listed, so that a callback captured earlier fails its
    // generation check.
    ++_restockGeneration;
    if (_restockSequences.empty()) {
        return;
    }
    // Units may hang in mid-air now; the flag makes the next RenderInstant or OnEnable put them on
    // their slots.
    _layoutDirty = true;
    auto sequences = std::move(_restockSequences);
    _restockSequences.clear();
    for (auto& running : sequences) {
        running.second.Kill(false);
    }
}

void ShelfLanePresentation::ClearUnits() {
    RestoreBatch();
    auto units = std::move(_units);
    _units.clear();
    for (auto& unit : units) {
        DestroyVisual(unit.Get());
    }
    DestroyVisual(_distantUnit.Get());
    _distantUnit.Reset();
    // No product counts as rendered any more, so the next restock takes the full path through
    // RenderInstant.
    _renderedProductId.clear();
    _layoutDirty = true;
}

void ShelfLanePresentation::DestroyVisual(Engine::SceneObject* visual) {
    if (visual == nullptr) {
        return;
    }
    // A visual goes back through the object that created it; the direct Destroy serves when none
    // is set.
    if (_visuals) {
        _visuals->DestroyVisual(*visual);
    } else {
        visual->Destroy();
    }
}

void ShelfLanePresentation::EnsureDetailRoot() {
    if (_detailRoot) {
        return;
    }
    auto& root = *_displayRoot;
    auto& detail = root.CreateChild(DetailRootName);
    detail.SetLayer(root.Layer());
    // The identity placement makes a slot pose mean the same under both roots; Animate relies on
    // this when it converts poses with the display root.
    detail.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
    detail.SetActive(_showDetail);
    _detailRoot = &detail;
}

void ShelfLanePresentation::ApplyPose(Engine::SceneObject& unit, std::int32_t index, std::int32_t capacity) const {
    const auto pose = CalculatePose(unit, index, capacity);
    auto& transform = unit.GetTransform();
    transform.SetLocalPositionAndRotation(pose.LocalPosition, pose.LocalRotation);
    transform.SetLocalScale(pose.LocalScale);
}

void ShelfLanePresentation::BuildBatch() {
    auto* root = _detailRoot.Get();
    if (!_batch || root == nullptr) {
        return;
    }
    const auto units = Units();
    _batch->Build(root->GetTransform(), units);
}

void ShelfLanePresentation::RestoreBatch() {
    if (_batch) {
        _batch->Restore();
    }
}

// One sample at slot 0 stands for the row. It hangs under the display root, not the detail root,
// so hiding the detail leaves it visible. It is created on first need and then switched on and
// off.
void ShelfLanePresentation::RefreshDistantUnit() {
    const bool wanted = _showSample && !_units.empty();
    if (wanted && !_distantUnit && _visuals && _layoutKey && _layoutKey->Prefab && _displayRoot) {
        _distantUnit = &_visuals->CreateVisual(_layoutKey->Prefab, _displayRoot->GetTransform());
    }
    auto* sample = _distantUnit.Get();
    if (sample == nullptr) {
        return;
    }
    if (wanted && _layoutKey) {
        ApplyPose(*sample, 0, _layoutKey->Capacity);
    }
    if (sample->ActiveSelf() != wanted) {
        sample->SetActive(wanted);
    }
}

// Appends flying units for the slots from previous to next - 1. Callers have checked CanDisplay
// and rendered before, so roots and layout key are set. It takes over incoming: each visual is
// used, replaced or destroyed.
void ShelfLanePresentation::Animate(const Shared::ProductDefinition& product, std::int32_t previous,
                                    std::int32_t next, std::int32_t capacity,
                                    std::vector<Engine::SceneObject*> incoming, UnitLanded unitLanded) {
    RestoreBatch();
    const auto needed = static_cast<std::size_t>(std::max(0, next - previous));
    for (std::size_t i = needed; i < incoming.size(); ++i) {
        DestroyVisual(incoming[i]);
    }
    if (incoming.size() > needed) {
        incoming.resize(needed);
    }
    auto& tweens = GetEngine().Tweens();
    auto sequence = tweens.CreateSequence();
    sequence.SetLink(Object()).SetUnscaled();
    // Captured by value; comparing it with the member later tells whether KillSequence has run
    // since.
    const std::int32_t generation = _restockGeneration;
    const auto model = product.ShelfDisplayModel();
    auto& detail = _detailRoot->GetTransform();
    const auto& displayRoot = _displayRoot->GetTransform();
    const std::int32_t slotCapacity = std::max(1, capacity);
    auto flight = std::make_shared<std::vector<Engine::ObjectRef<Engine::SceneObject>>>();

    for (std::int32_t index = previous; index < next; ++index) {
        const auto d = static_cast<std::size_t>(index - previous);
        Engine::SceneObject* visual = d < incoming.size() ? incoming[d] : nullptr;
        if (visual == nullptr || visual->IsDestroyRequested()) {
            visual = &_visuals->CreateVisual(model, detail);
        }
        // An incoming visual made from another model than the shelf's is swapped for the right one
        // at the same position.
        if (_visuals->TemplateOf(*visual) != model) {
            const auto position = visual->GetTransform().Position();
            DestroyVisual(visual);
            visual = &_visuals->CreateVisual(model, detail);
            visual->GetTransform().SetPosition(position);
        }
        auto& transform = visual->GetTransform();
        // The world start is read before the change of parent and the scale after it, since a
        // local scale depends on the parent.
        const auto start = transform.Position();
        transform.SetParent(&detail, true);
        const auto rotation = transform.Rotation();
        const auto scale = transform.LocalScale();
        const auto pose = CalculatePose(*visual, index, slotCapacity);
        const auto end = displayRoot.TransformPoint(pose.LocalPosition);
        // The curve rises halfway to this control point, so an arc height of 0.4 lifts the middle
        // of the path by 0.2.
        const auto control = (start + end) * 0.5f + Engine::UpAxis() * _arcHeight;
        transform.SetPositionAndRotation(start, rotation);
        transform.SetLocalScale(scale);

        const Engine::ObjectRef<Engine::SceneObject> unit(visual);
        // With a stagger of 0.1 the third unit, d = 2, leaves at 0.2.
        const double at = static_cast<double>(_flightStagger) * static_cast<double>(d);
        sequence.Insert(at, tweens
                                .FromTo(0.0f, 1.0f, _flightDuration,
                                        [unit, start, control, end](float t) {
                                            // A unit can be destroyed in mid-flight, so the step
                                            // looks it up through the reference.
                                            if (auto* alive = unit.Get()) {
                                                const float u = 1.0f - t;
                                                alive->GetTransform().SetPosition(u * u * start + 2.0f * u * t * control +
                                                                                  t * t * end);
                                            }
                                        })
                                .SetEase(Engine::Ease::OutCubic));
        // Rotation is animated in world space, so the target combines the root's rotation with the
        // slot's; the scale below is local.
        sequence.Insert(
            at, tweens
                    .To([unit, rotation] { return unit ? unit->GetTransform().Rotation() : rotation; },
                        [unit](Engine::Quat value) {
                            if (auto* alive = unit.Get()) {
                                alive->GetTransform().SetRotation(value);
                            }
                        },
                        displayRoot.Rotation() * pose.LocalRotation, _flightDuration)
                    .SetEase(Engine::Ease::OutCubic));
        sequence.Insert(at, tweens
                                .To([unit, scale] { return unit ? unit->GetTransform().LocalScale() : scale; },
                                    [unit](Engine::Vec3 value) {
                                        if (auto* alive = unit.Get()) {
                                            alive->GetTransform().SetLocalScale(value);
                                        }
                                    },
                                    pose.LocalScale, _flightDuration)
                                .SetEase(Engine::Ease::OutBack));
        if (unitLanded) {
            // Fires when this unit lands, not when the whole group is done; a killed flight or a
            // disabled lane reports nothing.
            sequence.InsertCallback(at + _flightDuration, [this, generation, unitLanded] {
                if (generation == _restockGeneration && IsActiveAndEnabled()) {
                    unitLanded();
                }
            });
        }
        // Listed at take-off, so a restock that starts meanwhile counts it and continues at the
        // next slot.
        _units.emplace_back(visual);
        flight->emplace_back(visual);
    }
    RefreshDistantUnit();

    const std::int32_t sequenceId = ++_lastSequenceId;
    sequence.OnComplete([this, generation, sequenceId, previous, slotCapacity, flight] {
        if (generation != _restockGeneration) {
            return;
        }
        for (std::size_t i = 0; i < flight->size(); ++i) {
            if (auto* unit = (*flight)[i].Get()) {
                ApplyPose(*unit, previous + static_cast<std::int32_t>(i), slotCapacity);
            }
        }
        std::erase_if(_restockSequences, [sequenceId](const auto& running) { return running.first == sequenceId; });
        // Overlapping restocks end one by one; batching waits for the last, because the batch
        // would otherwise take in units that are still moving.
        if (_restockSequences.empty()) {
            BuildBatch();
        }
    });
    _restockSequences.emplace_back(sequenceId, sequence);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
