/*
 * Normalises, compares and hashes the inputs of a unit layout so that equal requests can share one
 * result. Equality and hash cover the same fields, and a field added to one must be added to the
 * other.
 */
#include "features/inventory/view/layout/product_layout_key.hpp"

#include <functional>
#include <utility>

namespace Quorvane::Pellowick::Features::Inventory::Client {

// Only the capacity is normalised: -3, 0 and 1 all become 1. Columns and layers are stored as
// given, so 0 and 1 make different keys even though BuildLayout treats them alike.
ProductLayoutKey::ProductLayoutKey(std::shared_ptr<const Engine::ObjectTemplate> prefab, std::int32_t capacity,
                                   std::int32_t columns, std::int32_t layers, Engine::Vec3 center, Engine::Vec3 size,
                                   Engine::Quat rotation, float maxDimension, bool produce)
    : Prefab(std::move(prefab)),
      Capacity(capacity < 2 ? 1 : capacity),
      Columns(columns),
      Layers(layers),
      Center(center),
      Size(size),
      Rotation(rotation),
      MaxDimension(maxDimension),
      Produce(produce) {}

// Floats are compared without tolerance, so a tiny difference means a separate layout. A NaN in
// MaxDimension makes a key unequal even to itself.
bool operator==(const ProductLayoutKey& a, const ProductLayoutKey& b) noexcept {
    return a.Prefab == b.Prefab && a.Capacity == b.Capacity && a.Columns == b.Columns && a.Layers == b.Layers &&
           a.Center == b.Center && a.Size == b.Size && a.Rotation.x == b.Rotation.x && a.Rotation.y == b.Rotation.y &&
           a.Rotation.z == b.Rotation.z && a.Rotation.w == b.Rotation.w && a.MaxDimension == b.MaxDimension &&
           a.Produce == b.Produce;
}

std::size_t ProductLayoutKey::Hash() const noexcept {
    std::size_t h = std::hash<const void*>{}(Prefab.get());
    // Multiplying before adding makes the order count, so swapping two different values normally
    // changes the hash. Overflow simply wraps, as the type is unsigned.
    const auto mix = [&h](std::size_t value) { h = h * 31 + value; };
    const std::hash<float> floatHash;
    mix(std::hash<std::int32_t>{}(Capacity));
    mix(std::hash<std::int32_t>{}(Columns));
    mix(std::hash<std::int32_t>{}(Layers));
    for (int i = 0; i < 3; ++i) {
        mix(floatHash(Center[i]));
    }
    for (int i = 0; i < 3; ++i) {
        mix(floatHash(Size[i]));
    }
    mix(floatHash(Rotation.x));
    mix(floatHash(Rotation.y));
    mix(floatHash(Rotation.z));
    mix(floatHash(Rotation.w));
    mix(floatHash(MaxDimension));
    mix(std::hash<bool>{}(Produce));
    return h;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
