#pragma once

// The value that identifies one computed unit layout, and the pose of one slot.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

struct ProductUnitPose {
    Engine::Vec3 LocalPosition{0.0f};
    Engine::Quat LocalRotation = Engine::IdentityRotation();
    Engine::Vec3 LocalScale{1.0f};

    friend bool operator==(const ProductUnitPose&, const ProductUnitPose&) = default;
};

// One pose per slot, slot 0 first. Shared between callers and never changed once built.
using ProductLayout = std::shared_ptr<const std::vector<ProductUnitPose>>;

struct ProductLayoutKey {
    ProductLayoutKey() = default;
    // Stores 1 for a capacity below 2.
    ProductLayoutKey(std::shared_ptr<const Engine::ObjectTemplate> prefab, std::int32_t capacity, std::int32_t columns,
                     std::int32_t layers, Engine::Vec3 center, Engine::Vec3 size, Engine::Quat rotation,
                     float maxDimension, bool produce);

    // The display template; null when a plain object stands for itself (never cached).
    std::shared_ptr<const Engine::ObjectTemplate> Prefab;
    std::int32_t Capacity = 1;
    std::int32_t Columns = 0;
    std::int32_t Layers = 0;
    Engine::Vec3 Center{0.0f};
    Engine::Vec3 Size{0.0f};
    Engine::Quat Rotation = Engine::IdentityRotation();
    float MaxDimension = 0.0f;
    bool Produce = false;

    // Same template object and exactly equal fields.
    friend bool operator==(const ProductLayoutKey& a, const ProductLayoutKey& b) noexcept;
    std::size_t Hash() const noexcept;
};

struct ProductLayoutKeyHash {
    std::size_t operator()(const ProductLayoutKey& key) const noexcept { return key.Hash(); }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
