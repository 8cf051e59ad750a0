#pragma once

// The store's staff area: the side strip beyond the staff passage through the base room's east wall, marked
// "StaffOnly" on the navigation mesh so customers never walk it. In it stand the employees' entrance (the scene's
// EmployeeSceneRoot with its spawn point) and a box storage rack against the strip's outer edge, facing the
// passage: each slot an anchor where a box rests and an access point on the floor in front where a worker stands.
// Built before the navigation mesh, so the mesh routes round the rack.

#include <array>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneStaffArea {
    static constexpr int RackSlotCount = 4;
    static constexpr const char* RackId = "staff.rack";

    struct Slot {
        std::string Id;  // SlotId(index)
        Engine::SceneObject* Anchor = nullptr;
        Engine::SceneObject* Access = nullptr;
    };

    Engine::SceneObject* Rack = nullptr;
    std::array<Slot, RackSlotCount> Slots;
    Engine::SceneObject* EmployeeSpawn = nullptr;
    Features::Employees::Client::Scene::EmployeeSceneRoot* Employees = nullptr;

    // "staff.rack.slot.<index>", index 0 to 3 (the rack's own ids, older than the buildable racks' numbers 1 to
    // 18: saves hold them); SlotIds: all four, the slots a saved box may hold without a rack building.
    static std::string SlotId(int index);
    static std::vector<std::string> SlotIds();

    // `staffOnlyArea`: the navigation area index of "StaffOnly"; below 0 the strip is left unmarked.
    static StoreSceneStaffArea Build(Engine::Scene scene, const StoreSceneArt& art, int staffOnlyArea);
};

// Host: every rack slot as the inventory's box storage (a slot it knows already is left as it is), so boxes can
// be stored on the rack and employees take them from it.
void RegisterStaffRack(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                       const StoreSceneStaffArea& staff);

}  // namespace Quorvane::Pellowick::Session::StoreScene
