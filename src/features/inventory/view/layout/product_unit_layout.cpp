/*
 * Supplies display copies of product templates and computes where each copy stands in a volume.
 * Creation goes through the scene's cache when one is open, and DestroyVisual sends a copy back
 * the same way or destroys it. For poses, CalculatePose turns its arguments into a key, obtains
 * the whole layout for that key and picks one slot. BuildLayout does the computing: it searches
 * for the grid that allows the largest units, then places every slot.
 */
#include "features/inventory/view/layout/product_unit_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/diagnostics/performance_diagnostics.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/layout/product_display_visual.hpp"
#include "features/inventory/view/layout/product_visual_cache.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr float ProduceYawRadians = 0.13962634f;  // 8 degrees
// Extra width, in columns, reserved for staggered produce rows. Rows shift by 0.16 of a column to
// either side, 0.32 in total.
constexpr float ProduceColumnAllowance = 0.32f;
// Share of a cell that a unit may take up, which leaves a gap between neighbours.
constexpr float Fill = 0.94f;
constexpr float Tolerance = 0.0001f;

}  // namespace

Engine::SceneObject& ProductUnitLayout::CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& prefab,
                                                     Engine::SceneObject* parent) {
    if (prefab == nullptr) {
        throw Foundation::ArgumentNullError("prefab");
    }
    if (parent == nullptr) {
        throw Foundation::ArgumentNullError("parent");
    }
    if (auto cache = FindSceneCache(parent->GetScene())) {
        return cache->Rent(prefab, *parent);
    }
    return CreateUnpooled(prefab, *parent, nullptr);
}

Engine::SceneObject& ProductUnitLayout::CreateUnpooled(const std::shared_ptr<const Engine::ObjectTemplate>& prefab,
                                                       Engine::SceneObject& parent,
                                                       std::shared_ptr<ProductVisualCache> cache) {
    if (prefab == nullptr) {
        throw Foundation::ArgumentNullError("prefab");
    }
    Engine::SceneObject& copy = parent.GetEngine().Instantiate(*prefab, parent.GetTransform(), false);
    copy.SetName(prefab->Name() + "_Display");
    // This has to come before the ProductDisplayVisual is added, or that component would be
    // disabled too. Initialize comes last so that it records the finished copy.
    DisableGameplayComponents(copy);
    for (Engine::Renderer* renderer : copy.GetComponentsInChildren<Engine::Renderer>(true)) {
        renderer->SetShadows(Engine::ShadowMode::Off);
    }
    copy.AddComponent<ProductDisplayVisual>().Initialize(prefab, std::move(cache));
    return copy;
}

void ProductUnitLayout::DisableGameplayComponents(Engine::SceneObject& root) {
    for (Engine::Component* component : root.GetComponentsInChildren<Engine::Component>(true)) {
        // A rigid body is made kinematic and weightless instead of being disabled, so physics no
        // longer moves the copy away from its slot.
        if (auto* body = dynamic_cast<Engine::Physics::RigidBody*>(component)) {
            body->SetIsKinematic(true);
            body->SetUseGravity(false);
        } else if (dynamic_cast<Engine::Renderer*>(component) == nullptr) {
            // Colliders and every behaviour; renderers keep drawing.
            component->SetEnabled(false);
        }
    }
}

void ProductUnitLayout::DestroyVisual(Engine::SceneObject* visual) {
    if (visual == nullptr) {
        return;
    }
    if (auto* display = visual->GetComponent<ProductDisplayVisual>()) {
        // Return may refuse the visual, and Cache() is null for unpooled copies or once the cache
        // is gone; in these cases the object is destroyed below.
        if (auto cache = display->Cache(); cache != nullptr && cache->Return(*display)) {
            return;
        }
    }
    DestroyUnpooled(visual);
}

void ProductUnitLayout::DestroyUnpooled(Engine::SceneObject* object) {
    if (object != nullptr && !object->IsDestroyRequested()) {
        object->Destroy();
    }
}

ProductUnitPose ProductUnitLayout::CalculatePose(Engine::SceneObject* visual, std::int32_t index, std::int32_t capacity,
                                                 std::int32_t columns, std::int32_t maxLayers, bool produce,
                                                 Engine::Vec3 volumeCenter, Engine::Vec3 volumeSize,
                                                 Engine::Quat localRotation, float maxDimension) {
    if (visual == nullptr) {
        throw Foundation::ArgumentNullError("visual");
    }
    // An object without the display component is measured anew on each call and uses a null
    // template in its key.
    auto* display = visual->GetComponent<ProductDisplayVisual>();
    const ProductLayoutKey key(display != nullptr ? display->Prefab() : nullptr, std::max(capacity, 1), columns,
                               maxLayers, volumeCenter, volumeSize, localRotation, maxDimension, produce);
    const ProductLayout layout =
        display != nullptr ? display->GetLayout(key) : BuildLayout(key, ProductUnitShape::Of(*visual));
    // The negative test comes first because a negative index cast to size_t would turn into a huge
    // number. With capacity 0 the layout has one slot, so only index 0 is valid.
    if (index < 0 || static_cast<std::size_t>(index) >= layout->size()) {
        throw Foundation::ArgumentOutOfRangeError("index", index, "The slot index is outside the layout.");
    }
    return (*layout)[static_cast<std::size_t>(index)];
}

ProductLayout ProductUnitLayout::BuildLayout(const ProductLayoutKey& key, const ProductUnitShape& shape) {
    auto measure = Foundation::Diagnostics::PerformanceDiagnostics::Measure(
        Foundation::Diagnostics::PerformanceArea::ProductLayout);
    const std::int32_t n = std::max(key.Capacity, 1);
    const bool produce = key.Produce;
    const Engine::Quat rotation = key.Rotation;
    const Engine::Quat turned = produce ? glm::angleAxis(ProduceYawRadians, Engine::UpAxis()) * rotation : rotation;
    const Engine::Bounds bounds = shape.BoundsAfter(rotation);
    const Engine::Bounds turnedBounds = produce ? shape.BoundsAfter(turned) : bounds;
    // Takes the larger extent of both orientations on each axis, so a cell holds a unit whether or
    // not it is turned.
    const Engine::Vec3 unit = glm::max(bounds.Size(), turnedBounds.Size());
    const float allowance = produce ? ProduceColumnAllowance : 0.0f;
    std::optional<float> cap;
    if (key.MaxDimension > 0.0f) {
        // Converts the size limit into a scale: a limit of 0.2 on a unit whose longest side is 0.4
        // gives 0.5. Tolerance keeps the divisor above zero.
        cap = key.MaxDimension / std::max({unit.x, unit.y, unit.z, Tolerance});
    }
    const std::int32_t layerLimit = key.Layers < 1 ? 1 : std::min(key.Layers, n);

    float bestScale = 0.0f;
    std::int64_t bestLayers = 1;
    std::int64_t bestRows = n;
    // The requested columns are just the starting value; the first grid with a scale above
    // Tolerance replaces them.
    std::int64_t bestColumns = key.Columns < 1 ? 1 : std::min(key.Columns, n);
    const Engine::Vec3 size = key.Size;
    for (std::int64_t j = 1; j <= layerLimit; ++j) {
        for (std::int64_t k = 1; k <= n; ++k) {
            // Rounds up to the rows needed: 10 units in 4 columns and 1 layer give 13 / 4 = 3. The
            // 64-bit type keeps the products from overflowing for large capacities.
            const std::int64_t r = (n + k * j - 1) / (k * j);
            const float sx = SafeRatio(size.x / (static_cast<float>(k) + allowance) * Fill, unit.x);
            const float sy = SafeRatio(size.y / static_cast<float>(j) * Fill, unit.y);
            const float sz = SafeRatio(size.z / static_cast<float>(r) * Fill, unit.z);
            float s = std::min({sx, sy, sz});
            // Applying the cap here makes all grids that reach it tie, so the rules below choose
            // among them. Produce is capped only after the search, so its grid is chosen by
            // uncapped scale.
            if (!produce && cap) {
                s = std::min(s, *cap);
            }
            // A clearly larger scale wins. On a tie, more layers win, and with equal layers, more
            // columns win provided the grid has no more cells than the best so far.
            const bool better =
                s > bestScale + Tolerance ||
                (std::fabs(s - bestScale) <= Tolerance &&
                 (j > bestLayers ||
                  (j == bestLayers && k * j * r <= bestLayers * bestRows * bestColumns && k > bestColumns)));
            if (better) {
                bestScale = s;
                bestLayers = j;
                bestRows = r;
                bestColumns = k;
            }
        }
    }

    const float scale = cap ? std::min(bestScale, *cap) : bestScale;
    const std::int64_t cols = bestColumns;
    const std::int64_t rows = bestRows;
    const Engine::Vec3 center = key.Center;
    std::vector<ProductUnitPose> poses(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        // Slots fill a row, then the next row, then the next layer. With 4 columns and 3 rows,
        // slot 13 is column 1, row 0, layer 1.
        const std::int64_t col = i % cols;
        const std::int64_t row = (i / cols) % rows;
        const std::int64_t layer = i / (cols * rows);
        ProductUnitPose& pose = poses[static_cast<std::size_t>(i)];
        pose.LocalScale = Engine::Vec3(scale);
        if (!produce) {
            pose.LocalRotation = rotation;
            // Centres the unit's bounds in its cell and rests its lowest point on the volume's
            // floor. For a width of 1.2 around 0 with 4 columns, column 0 is centred at -0.6 + 0.3
            // * 0.5 = -0.45. Dividing the layer step by Fill restores the gap that the scale left
            // out.
            pose.LocalPosition = {
                center.x - size.x / 2 + (size.x / static_cast<float>(cols)) * (static_cast<float>(col) + 0.5f) -
                    bounds.Center.x * scale,
                center.y - size.y / 2 - (bounds.Center.y - bounds.Extents.y) * scale +
                    static_cast<float>(layer) * unit.y * scale / Fill,
                center.z - size.z / 2 + (size.z / static_cast<float>(rows)) * (static_cast<float>(row) + 0.5f) -
                    bounds.Center.z * scale};
            continue;
        }
        // A short last row is centred on its own count: with 10 units in 4 columns and one layer,
        // row 2 holds 2, placed half a step to either side of the middle before the shift.
        const std::int64_t inRow = std::min(cols, n - row * cols);
        // Spacing is limited by the unit's own size as well as by the volume, so small produce
        // stays grouped around the centre instead of spreading out.
        const float dx = std::min(size.x / (static_cast<float>(cols) + ProduceColumnAllowance), unit.x * scale * 1.13f);
        const float dz = std::min(size.z / static_cast<float>(rows), unit.z * scale * 1.14f);
        const float shift = rows == 1 ? 0.0f : ProduceColumnAllowance * (static_cast<float>(row % 2) - 0.5f);
        // Turned and unturned units alternate like a chessboard, and each is positioned by the
        // bounds of its own orientation so that both rest on the floor.
        const bool odd = (row + col) % 2 == 1;
        const Engine::Bounds& own = odd ? turnedBounds : bounds;
        pose.LocalRotation = odd ? turned : rotation;
        pose.LocalPosition = {
            center.x + dx * (static_cast<float>(col) - static_cast<float>(inRow - 1) / 2 + shift) -
                own.Center.x * scale,
            center.y - size.y / 2 - (own.Center.y - own.Extents.y) * scale,
            center.z + dz * (static_cast<float>(rows - 1) / 2 - static_cast<float>(row)) - own.Center.z * scale};
    }
    return std::make_shared<const std::vector<ProductUnitPose>>(std::move(poses));
}

Engine::Bounds ProductUnitLayout::CalculateBoundsRelativeTo(const Engine::SceneObject& root, Engine::Quat rotation) {
    return ProductUnitShape::Of(root).BoundsAfter(rotation);
}

float ProductUnitLayout::SafeRatio(float available, float required) noexcept {
    // An axis with almost no extent yields 1 instead of a division by zero. As the smallest ratio
    // wins, such a unit is never enlarged beyond scale 1.
    return required <= Tolerance ? 1.0f : available / required;
}

// Values are set, not accumulated, so applying the same pose twice changes nothing.
void ProductUnitLayout::ApplyPose(Engine::Transform& transform, const ProductUnitPose& pose) {
    transform.SetLocalPosition(pose.LocalPosition);
    transform.SetLocalRotation(pose.LocalRotation);
    transform.SetLocalScale(pose.LocalScale);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
