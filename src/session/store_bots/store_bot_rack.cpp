// The restocker and the store's employees: once the store employs a restocker, the driver's restocker carries each
// box it picks up to a free slot of the staff area's box rack instead of a lane (the employee takes it from there),
// and every device counts the units its mirrored inventory shows taken from boxes an employee holds.

#include <algorithm>

#include "features/staff/shared/employee_records.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_room/store_room_interaction.hpp"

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

void StoreBotDriver::CountEmployeeStocking() {
    for (const auto& box : _device.Inventory()->Replica()->Capture().Boxes) {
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
