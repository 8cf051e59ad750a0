/*
 * Builds a rack's child objects in code and shows as much of the rack as its capacity allows.
 * BuildBoxStorageRack creates the slots and extensions and hands them to SetSceneValues, which
 * keeps them as object references and applies the capacity at once. ConfigureInstance has to
 * follow, because it needs the slots bound, and derives their ids from their positions. A change
 * of capacity switches objects on and off but leaves ids and bindings alone, so a slot keeps its
 * identity while the rack grows.
 */
#include "features/inventory/storage/box_storage_rack.hpp"

#include <string>
#include <utility>

#include "engine/physics/collider.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

void BoxStorageRack::SetSceneValues(std::vector<BoxStorageSlotTarget*> slots,
                                    std::vector<Engine::SceneObject*> growthVisuals) {
    _slots.clear();
    for (auto* slot : slots) {
        _slots.emplace_back(slot);
    }
    _growthVisuals.clear();
    for (auto* visual : growthVisuals) {
        _growthVisuals.emplace_back(visual);
    }
    ApplyCapacity();
}

void BoxStorageRack::SetCapacity(std::int32_t capacity) {
    if (capacity != 9 && capacity != 12 && capacity != 18) {
        // Throwing before the assignment leaves the former capacity and the visible slots as they
        // were.
        throw Foundation::ArgumentOutOfRangeError("capacity", std::int64_t{capacity},
                                                  "Rack capacity must be 9, 12 or 18.");
    }
    _capacity = capacity;
    ApplyCapacity();
}

void BoxStorageRack::ApplyCapacity() {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        // A reference that no longer resolves is skipped but keeps its index, so the slots after
        // it still compare their own position with the capacity.
        if (auto* slot = _slots[i].Get()) {
            slot->Object().SetActive(static_cast<std::int32_t>(i) < _capacity);
        }
    }
    for (std::size_t i = 0; i < _growthVisuals.size(); ++i) {
        if (auto* visual = _growthVisuals[i].Get()) {
            // Capacity 12 passes the first test and fails the second, so just visual 0 shows; 18
            // shows both and 9 neither.
            visual->SetActive(i == 0 ? _capacity > 11 : _capacity > 17);
        }
    }
}

void BoxStorageRack::ConfigureInstance(std::string_view instanceId) {
    if (_slots.size() != static_cast<std::size_t>(SlotCount)) {
        throw Foundation::InvalidOperationError("Rack requires eighteen explicit slot bindings.");
    }
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        auto* slot = _slots[i].Get();
        // The size check above counts references even when their slot is gone, so each one is
        // tested here too.
        if (slot == nullptr) {
            throw Foundation::InvalidOperationError("Rack requires eighteen explicit slot bindings.");
        }
        // Ids count from 1: index 8 of "rack.a" becomes "rack.a.slot.9".
        std::string id = std::string(instanceId) + std::string(Shared::InventoryWireContract::RackSlotSeparator) +
                         std::to_string(i + 1);
        slot->Configure(id, slot->SceneAnchor(), slot->SceneAccess());
    }
}

std::vector<BoxStorageSlotTarget*> BoxStorageRack::Slots() const {
    std::vector<BoxStorageSlotTarget*> slots;
    for (const auto& slot : _slots) {
        if (auto* live = slot.Get()) {
            slots.push_back(live);
        }
    }
    return slots;
}

std::vector<Engine::SceneObject*> BoxStorageRack::GrowthVisuals() const {
    std::vector<Engine::SceneObject*> visuals;
    for (const auto& visual : _growthVisuals) {
        if (auto* live = visual.Get()) {
            visuals.push_back(live);
        }
    }
    return visuals;
}

BoxStorageRack& BuildBoxStorageRack(Engine::SceneObject& object) {
    constexpr float ColumnWidth = 1.0f;
    constexpr float LevelHeight = 0.6f;
    constexpr int Levels = 3;
    std::vector<BoxStorageSlotTarget*> slots;
    for (int i = 0; i < BoxStorageRack::SlotCount; ++i) {
        // Slots fill a column upwards before the next begins, so 9, 12 and 18 slots are 3, 4 and 6
        // whole columns. Slot i = 7 lands in column 2, level 1, at (2.0, 0.6, 0).
        const int column = i / Levels;
        const int level = i % Levels;
        auto& slotObject = object.CreateChild("Slot " + std::to_string(i + 1));
        slotObject.GetTransform().SetLocalPosition(
            {static_cast<float>(column) * ColumnWidth, static_cast<float>(level) * LevelHeight, 0.0f});
        auto& anchor = slotObject.CreateChild("Anchor");
        auto& access = slotObject.CreateChild("Access");
        // The access point is a child of the raised slot, so its negative height cancels the
        // level: 1.2 - 1.2 = 0 for level 2.
        access.GetTransform().SetLocalPosition({0.0f, -static_cast<float>(level) * LevelHeight, -1.2f});
        slotObject.AddComponent<Engine::Physics::BoxCollider>(BoxStorageSlotTarget::VolumeSize(),
                                                              BoxStorageSlotTarget::VolumeCenter());
        auto& slot = slotObject.AddComponent<BoxStorageSlotTarget>();
        slot.SetSceneValues(&anchor.GetTransform(), &access.GetTransform());
        slotObject.AddComponent<Interaction::InteractionTarget>();
        slots.push_back(&slot);
    }
    auto& firstExtension = object.CreateChild("Extension 1");
    firstExtension.GetTransform().SetLocalPosition({3.0f * ColumnWidth, 0.0f, 0.0f});
    auto& secondExtension = object.CreateChild("Extension 2");
    secondExtension.GetTransform().SetLocalPosition({4.0f * ColumnWidth, 0.0f, 0.0f});
    auto& rack = object.AddComponent<BoxStorageRack>();
    rack.SetSceneValues(std::move(slots), {&firstExtension, &secondExtension});
    return rack;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
