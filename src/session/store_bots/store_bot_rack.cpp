// The restocker and the racks: once the store employs a restocker, the driver's restocker carries each box it picks
// up to a free slot of the staff area's box rack instead of a lane (the employee takes it from there); in the
// grower's store its first box goes onto the rack the grower built. Every device counts the units its mirrored
// inventory shows taken from boxes an employee holds, and the boxes resting on the built racks.

#include <algorithm>
#include <glm/geometric.hpp>

#include "features/staff/shared/employee_records.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_scene/store_scene_racks.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

std::optional<std::pair<std::string, Engine::Vec3>> StoreBotDriver::FreeStaffRackSlot() const {
    auto* interaction = _device.Interaction();
    const auto& employees = _device.Store()->Employees().Replica();
    if (interaction == nullptr || !employees) {
        return std::nullopt;
    }
    const auto roster = employees->Capture();
    const bool restocker = std::any_of(roster.Employees.begin(), roster.Employees.end(), [](const auto& employee) {
        return employee.Role == Features::Employees::Shared::EmployeeRole::Restocker && !employee.Paused &&
               !employee.DismissRequested;
    });
    if (!restocker) {
        return std::nullopt;
    }
    const auto boxes = _device.Inventory()->Replica()->Capture().Boxes;
    for (const auto& slot : interaction->Scene().Staff.Slots) {
        const bool taken = std::any_of(boxes.begin(), boxes.end(),
                                       [&slot](const auto& box) { return box.BoxStorageSlotId == slot.Id; });
        if (!taken && slot.Access != nullptr && !_rackRefused.contains(slot.Id)) {
            return std::make_pair(slot.Id, slot.Access->GetTransform().Position());
        }
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, Engine::Vec3>> StoreBotDriver::FreeBuiltRackSlot() const {
    auto* interaction = _device.Interaction();
    const auto* racks = interaction != nullptr ? interaction->Scene().BuiltRacks.get() : nullptr;
    if (!Has("grower") || racks == nullptr) {
        return std::nullopt;
    }
    const auto boxes = _device.Inventory()->Replica()->Capture().Boxes;
    const auto& replica = *_device.Construction().Replica();
    for (const auto& [id, building] : replica.Instances()) {
        auto* rack = replica.IsMoving(id) ? nullptr : racks->Rack(id);
        if (rack == nullptr) {
            continue;
        }
        const auto slots = rack->Slots();
        const auto onRack = [&](const auto& box) {
            return std::any_of(slots.begin(), slots.end(), [&](const auto* slot) {
                return slot != nullptr && slot->SlotId() == box.BoxStorageSlotId;
            });
        };
        if (std::any_of(boxes.begin(), boxes.end(), onRack)) {
            return std::nullopt;  // one box on the grower's rack is enough
        }
        for (const auto* slot : slots) {
            if (slot != nullptr && slot->IsActiveAndEnabled() && slot->Access() != nullptr &&
                !_rackRefused.contains(slot->SlotId())) {
                return std::make_pair(slot->SlotId(), slot->Access()->Position());
            }
        }
    }
    return std::nullopt;
}

std::int32_t StoreBotDriver::BoxesOnBuiltRacks() const {
    auto* interaction = _device.Interaction();
    const auto* racks = interaction != nullptr ? interaction->Scene().BuiltRacks.get() : nullptr;
    if (racks == nullptr) {
        return 0;
    }
    std::int32_t count = 0;
    for (const auto& box : _device.Inventory()->Replica()->Capture().Boxes) {
        const auto cut = box.BoxStorageSlotId.find(".slot.");
        auto* rack = cut == std::string::npos ? nullptr : racks->Rack(box.BoxStorageSlotId.substr(0, cut));
        if (rack == nullptr) {
            continue;
        }
        const auto at = box.Position();
        for (const auto* slot : rack->Slots()) {
            if (slot != nullptr && slot->SlotId() == box.BoxStorageSlotId && slot->Anchor() != nullptr &&
                glm::distance(slot->Anchor()->Position(), Engine::Vec3(at.X, at.Y, at.Z)) <= 0.05f) {
                ++count;
            }
        }
    }
    return count;
}

void StoreBotDriver::CountEmployeeStocking() {
    // Read in place every frame: nothing here changes the mirror.
    for (const auto& box : _device.Inventory()->Replica()->State().Boxes) {
        const auto seen = _employeeBoxes.find(box.BoxEntityId);
        if (!box.HeldByEmployeeId.empty()) {
            if (seen == _employeeBoxes.end()) {
                _employeeBoxes.emplace(box.BoxEntityId, box.RemainingQuantity);
            } else if (box.RemainingQuantity < seen->second) {
                _employeeStockedUnits += seen->second - box.RemainingQuantity;
                seen->second = box.RemainingQuantity;
            }
        } else if (seen != _employeeBoxes.end()) {
            _employeeBoxes.erase(seen);
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
