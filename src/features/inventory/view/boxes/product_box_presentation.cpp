/*
 * Keeps the wanted content (product, quantity, capacity) apart from the unit visuals that exist,
 * and SynchronizeContent brings the visuals in line with it. RenderContent and SetOpen lead there
 * while the carton is open; otherwise they end in ReleaseUnits, which drops the visuals but not
 * the wanted content, so reopening draws it again. Code that adds, removes or moves units calls
 * Restore on the batch first and Build once the units are in place.
 */
#include "features/inventory/view/boxes/product_box_presentation.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

// An empty reference is skipped, so a model may leave out any part.
void SetActiveIfAssigned(const Engine::ObjectRef<Engine::SceneObject>& object, bool active) {
    if (Engine::SceneObject* target = object.Get()) {
        target->SetActive(active);
    }
}

// Closed means zero local rotation, not the rotation the model came with, so flaps have to be
// modelled shut at identity.
void TurnFlap(const Engine::ObjectRef<Engine::SceneObject>& flap, bool open, Engine::Vec3 openEuler) {
    if (Engine::SceneObject* target = flap.Get()) {
        target->GetTransform().SetLocalRotation(open ? Engine::Euler(openEuler) : Engine::IdentityRotation());
    }
}

// A null icon also disables the image, so no empty image is drawn.
void ShowIcon(const Engine::ObjectRef<Engine::Image>& image, const std::shared_ptr<const Engine::Sprite>& icon) {
    if (Engine::Image* target = image.Get()) {
        target->SetSprite(icon);
        target->SetEnabled(icon != nullptr);
    }
}

}  // namespace

// Takes over the flag only; the look is applied by SetOpen.
void ProductBoxPresentation::OnCreate() { _isOpen = _parts.StartsOpen; }

void ProductBoxPresentation::OnDestroy() { ClearContent(); }

void ProductBoxPresentation::SetSceneValues(ProductBoxModelParts parts) {
    _batch.Restore();
    _parts = std::move(parts);
    _parts.ContentColumns = std::max(_parts.ContentColumns, 1);
    // Works per axis: a size of (0, 0.58, 0.86) becomes (0.05, 0.58, 0.86).
    _parts.ContentSize = glm::max(_parts.ContentSize, Engine::Vec3(0.05f));
    _isOpen = _parts.StartsOpen;
    _layoutDirty = true;
    SetOpen(_isOpen);
    if (_parts.ContentImage) {
        // Sets the main image's own sprite again to copy it to the additional images, or to
        // disable them all when it has none. The guard is needed because SetContentIcon throws
        // without a main image.
        SetContentIcon(_parts.ContentImage->Sprite());
    }
}

// Does not return early for an unchanged state, so a repeated call applies the look again.
void ProductBoxPresentation::SetOpen(bool open) {
    _isOpen = open;
    if (open) {
        SynchronizeContent();
    } else {
        ReleaseUnits();
    }
    ApplyOpenLook();
}

void ProductBoxPresentation::ApplyOpenLook() {
    SetActiveIfAssigned(_parts.TopContentLabel, !_isOpen);
    SetActiveIfAssigned(_parts.ClosedVisual, !_isOpen);
    SetActiveIfAssigned(_parts.OpenVisual, _isOpen);
    TurnFlap(_parts.FrontFlap, _isOpen, _parts.FrontOpenEuler);
    TurnFlap(_parts.BackFlap, _isOpen, _parts.BackOpenEuler);
    TurnFlap(_parts.LeftFlap, _isOpen, _parts.LeftOpenEuler);
    TurnFlap(_parts.RightFlap, _isOpen, _parts.RightOpenEuler);
    SetActiveIfAssigned(_parts.ContentRoot, _isOpen);
}

void ProductBoxPresentation::SetContentIcon(std::shared_ptr<const Engine::Sprite> icon) {
    if (!_parts.ContentImage) {
        throw Foundation::InvalidOperationError("Product box content Image has not been assigned.");
    }
    ShowIcon(_parts.ContentImage, icon);
    for (const auto& image : _parts.AdditionalContentImages) {
        ShowIcon(image, icon);
    }
}

std::shared_ptr<const Engine::Sprite> ProductBoxPresentation::ContentIcon() const {
    return _parts.ContentImage ? _parts.ContentImage->Sprite() : nullptr;
}

void ProductBoxPresentation::RenderContent(ProductPtr product, std::int32_t units, std::int32_t capacity) {
    _pendingProduct = std::move(product);
    // The inner max keeps the upper bound from falling below 0, for which clamp is undefined. 30
    // units of 24 give 24, and 3 units of 0 give 1.
    _pendingQuantity = std::clamp(units, 0, std::max(1, capacity));
    _pendingCapacity = capacity;
    if (_isOpen) {
        SynchronizeContent();
    } else {
        ReleaseUnits();
    }
}

// Unlike ReleaseUnits alone, this also forgets the wanted content, so opening the carton later
// shows nothing.
void ProductBoxPresentation::ClearContent() {
    _pendingProduct.reset();
    _pendingQuantity = 0;
    _pendingCapacity = 0;
    ReleaseUnits();
}

void ProductBoxPresentation::ClearGeneratedChildren() {
    ClearContent();
    if (Engine::SceneObject* root = _parts.ContentRoot.Get()) {
        // Runs from the end so that a removal does not shift the children still to come. The inner
        // check covers a list that shrinks by more than one: if it drops from 4 to 2, index 3 is
        // skipped.
        for (std::size_t i = root->ChildCount(); i > 0; --i) {
            if (i <= root->ChildCount()) {
                ProductUnitLayout::DestroyVisual(&root->Child(i - 1));
            }
        }
    }
}

void ProductBoxPresentation::ConfigureContentLayout(Engine::SceneObject* contentRoot, Engine::Vec3 center,
                                                    Engine::Vec3 size, std::int32_t columns) {
    _batch.Restore();
    if (contentRoot == nullptr) {
        throw Foundation::ArgumentNullError("contentRoot");
    }
    _parts.ContentRoot = contentRoot;
    _parts.ContentCenter = center;
    _parts.ContentSize = size;
    _parts.ContentColumns = std::max(columns, 1);
    // Only marks the layout; existing units move at the next SynchronizeContent.
    _layoutDirty = true;
}

void ProductBoxPresentation::SynchronizeContent() {
    Engine::SceneObject* root = _parts.ContentRoot.Get();
    if (root == nullptr || _pendingProduct == nullptr || _pendingProduct->UnitDisplayModel() == nullptr) {
        ReleaseUnits();
        return;
    }
    const auto& prefab = _pendingProduct->UnitDisplayModel();
    const Engine::Quat rotation = Engine::Euler(_parts.ContentEuler);
    // The quantity is not part of the key. Poses follow from the index and the capacity, so units
    // already placed stay put when the count changes.
    const ProductLayoutKey key(prefab, _pendingCapacity, _parts.ContentColumns, _pendingCapacity, _parts.ContentCenter,
                               _parts.ContentSize, rotation, 0.0f, false);
    const auto pendingUnits = static_cast<std::size_t>(_pendingQuantity);
    const bool showsPending = _renderedProductId == _pendingProduct->ProductId();
    // The batch is tested too, since units that match in every other way may still need a Build.
    if (!_layoutDirty && _layoutKey == key && showsPending && _contentUnits.size() == pendingUnits &&
        _batch.IsPrepared()) {
        return;
    }
    _batch.Restore();
    // Must be worked out before the next two lines overwrite the key and the flag it compares.
    const bool sameLayout = !_layoutDirty && _layoutKey == key;
    _layoutKey = key;
    _layoutDirty = false;
    if (!showsPending) {
        ReleaseUnits();
        // Set after ReleaseUnits, which clears the id.
        _renderedProductId = _pendingProduct->ProductId();
    }
    while (_contentUnits.size() > pendingUnits) {
        ProductUnitLayout::DestroyVisual(_contentUnits.back().Get());
        _contentUnits.pop_back();
    }
    // With an unchanged layout, going from 3 to 5 units keeps 3 and poses only indexes 3 and 4.
    // After a change of product nothing is kept, so all units are posed.
    const std::size_t kept = _contentUnits.size();
    while (_contentUnits.size() < pendingUnits) {
        _contentUnits.emplace_back(ProductUnitLayout::CreateVisual(prefab, root));
    }
    for (std::size_t i = sameLayout ? kept : 0; i < _contentUnits.size(); ++i) {
        Engine::SceneObject* unit = _contentUnits[i].Get();
        // A missing visual keeps its index, so its neighbours keep their poses.
        if (unit == nullptr) {
            continue;
        }
        const ProductUnitPose pose =
            ProductUnitLayout::CalculatePose(unit, static_cast<std::int32_t>(i), key.Capacity, key.Columns, key.Layers,
                                             false, key.Center, key.Size, rotation, 0.0f);
        ProductUnitLayout::ApplyPose(unit->GetTransform(), pose);
    }
    root->SetActive(_isOpen);
    // Cleared a second time because ReleaseUnits, on a change of product, has set it again.
    _layoutDirty = false;
    _batch.Build(root, _contentUnits);
}

// Clearing the product id and marking the layout dirty make sure that the next SynchronizeContent
// cannot take its early return.
void ProductBoxPresentation::ReleaseUnits() {
    _batch.Restore();
    for (const auto& unit : _contentUnits) {
        ProductUnitLayout::DestroyVisual(unit.Get());
    }
    _contentUnits.clear();
    _renderedProductId.clear();
    _layoutDirty = true;
}

std::vector<Engine::ObjectRef<Engine::SceneObject>> ProductBoxPresentation::DetachUnitsForTransfer(std::int32_t units) {
    // A closed carton has no unit visuals, so they are created here first. With 5 units wanted and
    // 2 asked for, 5 are made, 2 detached and the other 3 released again at the end.
    SynchronizeContent();
    _batch.Restore();
    // Asking for 9 of 5 gives 5, and a negative number gives none.
    const auto count = static_cast<std::size_t>(std::clamp(units, 0, static_cast<std::int32_t>(_contentUnits.size())));
    std::vector<Engine::ObjectRef<Engine::SceneObject>> detached;
    for (std::size_t i = 0; i < count; ++i) {
        Engine::ObjectRef<Engine::SceneObject> unit = _contentUnits.back();
        _contentUnits.pop_back();
        if (Engine::SceneObject* object = unit.Get()) {
            object->GetTransform().SetParent(nullptr, true);
            object->SetActive(true);
        }
        // References without a live object are handed over as well, so the caller must check each
        // one.
        detached.push_back(std::move(unit));
    }
    // Lowers the wanted quantity too, or the next SynchronizeContent would create the detached
    // units again.
    _pendingQuantity -= static_cast<std::int32_t>(count);
    if (_isOpen) {
        _batch.Build(_parts.ContentRoot.Get(), _contentUnits);
    } else {
        ReleaseUnits();
    }
    return detached;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
