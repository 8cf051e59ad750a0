#pragma once

// A buildable rack with eighteen places for product boxes, of which 9, 12 or 18
// are usable as the store grows. The rack shows as many slots as are usable,
// and the growth visuals of its extensions.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class BoxStorageRack final : public Engine::Component {
public:
    static constexpr std::int32_t SlotCount = 18;
    static constexpr std::int32_t InitialCapacity = 9;

    BoxStorageRack() = default;

    // Editor values: the eighteen slots in slot order and the extensions' visuals; the current capacity is shown.
    void SetSceneValues(std::vector<BoxStorageSlotTarget*> slots, std::vector<Engine::SceneObject*> growthVisuals);

    // Only 9, 12 or 18 (ArgumentOutOfRangeError naming "capacity"); slot i is active exactly when i is below the
    // capacity, growth visual 0 above 11 and every further one above 17.
    void SetCapacity(std::int32_t capacity);
    std::int32_t Capacity() const noexcept { return _capacity; }

    // Slot n (1 to 18) gets the id "<instanceId>.slot.<n>" with its own anchor and access. Raises
    // InvalidOperationError "Rack requires eighteen explicit slot bindings." unless eighteen slots are set.
    void ConfigureInstance(std::string_view instanceId);

    // The live slots, in slot order.
    std::vector<BoxStorageSlotTarget*> Slots() const;
    std::vector<Engine::SceneObject*> GrowthVisuals() const;

private:
    void ApplyCapacity();

    std::vector<Engine::ObjectRef<BoxStorageSlotTarget>> _slots;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _growthVisuals;
    std::int32_t _capacity = InitialCapacity;
};

// Builds a rack on `object` (fresh, without children): six columns of three levels 1 m wide and 0.6 m high, slot i
// in column i / 3 and level i % 3, each with its anchor, an access point 1.2 m in front (-z), its volume, slot target
// and interaction target; growth visual 0 frames column 4, visual 1 columns 5 and 6. Capacity 9 is shown.
BoxStorageRack& BuildBoxStorageRack(Engine::SceneObject& object);

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
