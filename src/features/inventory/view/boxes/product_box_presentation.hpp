#pragma once

// Draws a product carton, closed or open with its units inside: the carton's
// visuals, lid flaps and content icon, and the unit visuals laid out in the
// content volume (from the scene's visual cache, merged by a display batch).
// A closed carton holds no unit visuals; units are laid out again only when the
// layout, the product or the unit count changed, and only new units are posed
// when units were added to an unchanged layout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "features/inventory/view/batching/product_display_batch.hpp"
#include "features/inventory/view/layout/product_layout_key.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductDefinition;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

// The carton model's parts, as set up with the model; every part is optional.
struct ProductBoxModelParts {
    bool StartsOpen = false;
    Engine::ObjectRef<Engine::SceneObject> ClosedVisual;
    Engine::ObjectRef<Engine::SceneObject> OpenVisual;
    Engine::ObjectRef<Engine::SceneObject> FrontFlap;
    Engine::ObjectRef<Engine::SceneObject> BackFlap;
    Engine::ObjectRef<Engine::SceneObject> LeftFlap;
    Engine::ObjectRef<Engine::SceneObject> RightFlap;
    Engine::ObjectRef<Engine::Image> ContentImage;
    std::vector<Engine::ObjectRef<Engine::Image>> AdditionalContentImages;
    Engine::ObjectRef<Engine::SceneObject> TopContentLabel;
    Engine::ObjectRef<Engine::SceneObject> ContentRoot;
    Engine::Vec3 ContentCenter{0.0f, 0.78f, 0.0f};
    Engine::Vec3 ContentSize{1.2f, 0.58f, 0.86f};
    std::int32_t ContentColumns = 4;
    Engine::Vec3 ContentEuler{0.0f};
    Engine::Vec3 FrontOpenEuler{-110.0f, 0.0f, 0.0f};
    Engine::Vec3 BackOpenEuler{110.0f, 0.0f, 0.0f};
    Engine::Vec3 LeftOpenEuler{0.0f, 0.0f, 110.0f};
    Engine::Vec3 RightOpenEuler{0.0f, 0.0f, -110.0f};
};

class ProductBoxPresentation final : public Engine::Component {
public:
    using ProductPtr = std::shared_ptr<const Shared::ProductDefinition>;

    ProductBoxPresentation() = default;

    // Model set-up: at least 1 column and 0.05 m per content size axis; the
    // carton takes its starting open state and shows it.
    void SetSceneValues(ProductBoxModelParts parts);

    bool IsOpen() const noexcept { return _isOpen; }
    // Sets the flag only.
    void SetIsOpen(bool open) noexcept { _isOpen = open; }
    void SetOpen(bool open);
    void ToggleOpen() { SetOpen(!_isOpen); }
    // InvalidOperationError "Product box content Image has not been assigned." without a main image.
    void SetContentIcon(std::shared_ptr<const Engine::Sprite> icon);
    // Shows `units` (clamped to 0 .. max(1, capacity)) of `product` while open.
    void RenderContent(ProductPtr product, std::int32_t units, std::int32_t capacity);
    void ClearContent();
    // ClearContent, then every child of the content root goes back to the cache or is destroyed.
    void ClearGeneratedChildren();
    void InvalidateLayout() noexcept { _layoutDirty = true; }
    // ArgumentNullError "contentRoot"; columns at least 1.
    void ConfigureContentLayout(Engine::SceneObject* contentRoot, Engine::Vec3 center, Engine::Vec3 size,
                                std::int32_t columns);
    // Up to `units` unit visuals taken from the end (last first), unparented in
    // place and active; the caller owns them.
    std::vector<Engine::ObjectRef<Engine::SceneObject>> DetachUnitsForTransfer(std::int32_t units);

    Engine::SceneObject* ClosedVisual() const noexcept { return _parts.ClosedVisual.Get(); }
    Engine::SceneObject* ContentRoot() const noexcept { return _parts.ContentRoot.Get(); }
    bool HasContentImage() const noexcept { return _parts.ContentImage.IsAlive(); }
    // The main image's icon; null without an image.
    std::shared_ptr<const Engine::Sprite> ContentIcon() const;
    std::size_t VisibleUnitCount() const noexcept { return _contentUnits.size(); }
    const std::vector<Engine::ObjectRef<Engine::SceneObject>>& ContentUnits() const noexcept { return _contentUnits; }
    const ProductDisplayBatch& Batch() const noexcept { return _batch; }
    const std::string& RenderedProductId() const noexcept { return _renderedProductId; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void SynchronizeContent();
    void ReleaseUnits();
    void ApplyOpenLook();

    ProductBoxModelParts _parts;
    bool _isOpen = false;
    ProductDisplayBatch _batch;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _contentUnits;
    std::string _renderedProductId;
    ProductPtr _pendingProduct;
    std::int32_t _pendingQuantity = 0;
    std::int32_t _pendingCapacity = 0;
    std::optional<ProductLayoutKey> _layoutKey;
    bool _layoutDirty = true;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
