#pragma once

// Where the n-th unit of a product stands inside a display volume, and the
// supply of unit visuals: display copies of a product's template, rented from
// the scene's cache while one is open.

#include <cstdint>
#include <memory>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "features/inventory/view/layout/product_layout_key.hpp"
#include "features/inventory/view/layout/product_unit_shape.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class SceneObject;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ProductVisualCache;

class ProductUnitLayout {
public:
    ProductUnitLayout() = delete;

    // Opens the cache of `scene`; InvalidOperationError "Product visual cache already bound." when one is open.
    static std::shared_ptr<ProductVisualCache> OpenSceneCache(Engine::Scene scene);
    // The open cache of `scene`, or null.
    static std::shared_ptr<ProductVisualCache> FindSceneCache(Engine::Scene scene);

    // Rents from the parent's scene cache, else makes an unpooled copy.
    // ArgumentNullError naming "prefab" or "parent".
    static Engine::SceneObject& CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& prefab,
                                             Engine::SceneObject* parent);
    // A display copy named "<template>_Display" under `parent`: no physics, no
    // colliders, no other components enabled, no shadows.
    static Engine::SceneObject& CreateUnpooled(const std::shared_ptr<const Engine::ObjectTemplate>& prefab,
                                               Engine::SceneObject& parent, std::shared_ptr<ProductVisualCache> cache);
    static void DisableGameplayComponents(Engine::SceneObject& root);
    // Back to its cache, else destroyed; nothing for null.
    static void DestroyVisual(Engine::SceneObject* visual);
    static void DestroyUnpooled(Engine::SceneObject* object);

    // The pose of slot `index`. ArgumentNullError "visual"; ArgumentOutOfRangeError "index".
    static ProductUnitPose CalculatePose(Engine::SceneObject* visual, std::int32_t index, std::int32_t capacity,
                                         std::int32_t columns, std::int32_t maxLayers, bool produce,
                                         Engine::Vec3 volumeCenter, Engine::Vec3 volumeSize, Engine::Quat localRotation,
                                         float maxDimension);
    // Every slot's pose for `key`, the template measured as `shape`.
    static ProductLayout BuildLayout(const ProductLayoutKey& key, const ProductUnitShape& shape);
    static Engine::Bounds CalculateBoundsRelativeTo(const Engine::SceneObject& root, Engine::Quat rotation);
    static float SafeRatio(float available, float required) noexcept;
    static void ApplyPose(Engine::Transform& transform, const ProductUnitPose& pose);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
