#pragma once

// The distance culling of one shelf (its lane presentations: detail near,
// a sample farther away at the standard tier) or one rack (its slots' rack
// visibility). World bounds are recomputed only when the fixture moved, and
// lanes or slots are touched only when near, in view or sample changed.

#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Session::Inventory {

class IInventoryScenePlayers;
class ISceneShelfLane;

class InventoryDisplayGroup {
public:
    static constexpr float ShelfNearMeters = 4.0f;
    static constexpr float ShelfStandardMeters = 15.0f;
    static constexpr float RackNearMeters = 6.0f;
    static constexpr float RackStandardMeters = 25.0f;
    static constexpr float RackSlotEdgeMeters = 1.5f;
    static constexpr float WorldPaddingMeters = 0.8f;

    explicit InventoryDisplayGroup(Engine::Transform& root);

    // A shelf's lanes, with the display bounds of those that have a presentation.
    void AddLanes(const std::vector<ISceneShelfLane*>& lanes);
    // A rack's slots, each a cube around its anchor.
    void AddSlots(const std::vector<Features::Inventory::Client::BoxStorageSlotTarget*>& slots);
    // Grows the local bounds by a box given in `source`'s space.
    void AddBounds(const Engine::Transform& source, const Engine::Bounds& bounds);

    void Refresh(const IInventoryScenePlayers& players, float nearMeters, float standardMeters);
    // Every lane in detail, no sample.
    void ShowAll();

    const Engine::Bounds& LocalBounds() const noexcept { return _local; }
    const Engine::Bounds& WorldBounds() const noexcept { return _world; }

private:
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::vector<ISceneShelfLane*> _lanes;
    std::vector<Engine::ObjectRef<Features::Inventory::Client::BoxStorageSlotTarget>> _slots;
    Engine::Bounds _local;
    Engine::Bounds _world;
    Engine::Mat4 _lastMatrix{0.0f};
    bool _near = true;
    bool _inView = true;
    bool _showSample = false;
};

// The axis-aligned box around `bounds` moved by `matrix`.
Engine::Bounds TransformBounds(const Engine::Mat4& matrix, const Engine::Bounds& bounds);

}  // namespace Quorvane::Pellowick::Session::Inventory
