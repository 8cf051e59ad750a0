#include "session/store_scene/store_scene_racks.hpp"

#include "engine/core/transform.hpp"
#include "engine/navigation/navigation_markers.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

// The side strip runs x 12.35..13.75 beside the east wall; the staff passage comes through it at z -2..0.
constexpr Vec3 StaffStripCenter{13.05F, 1.0F, 0.2F};
constexpr Vec3 StaffStripSize{1.5F, 3.0F, 5.6F};
constexpr Vec3 EmployeeSpawnPosition{13.0F, 0.0F, -1.0F};
// The rack stands against the strip's outer edge behind the passage, its open side to the west.
constexpr Vec3 RackPosition{13.5F, 0.0F, 1.5F};
constexpr float RackDepth = 0.4F;
constexpr float RackWidth = 1.6F;
constexpr float RackHeight = 1.5F;
constexpr float ShelfHeights[] = {0.05F, 0.75F};
constexpr float SlotOffsets[] = {-0.4F, 0.4F};
// Where a worker stands in front of a slot, on the floor.
constexpr float AccessDistance = 0.7F;

Engine::SceneObject& Point(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetLocalPosition(position);
    return point;
}

}  // namespace

std::string StoreSceneStaffArea::SlotId(int index) { return std::string(RackId) + ".slot." + std::to_string(index); }

std::vector<std::string> StoreSceneStaffArea::SlotIds() {
    std::vector<std::string> ids;
    for (int index = 0; index < RackSlotCount; ++index) {
        ids.push_back(SlotId(index));
    }
    return ids;
}

StoreSceneStaffArea StoreSceneStaffArea::Build(Engine::Scene scene, const StoreSceneArt& art, int staffOnlyArea) {
    StoreSceneStaffArea staff;
    auto& root = scene.CreateObject("[StaffArea]");
    if (staffOnlyArea >= 0) {
        root.CreateChild("StaffNavigation")
            .AddComponent<Engine::Navigation::NavigationModifierVolume>(StaffStripSize, StaffStripCenter,
                                                                        staffOnlyArea);
    }

    auto& employees = root.CreateChild("[Employees]");
    staff.EmployeeSpawn = &Point(employees, "EmployeeSpawn", EmployeeSpawnPosition);
    staff.Employees = &employees.AddComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>();
    staff.Employees->SpawnPoint = staff.EmployeeSpawn;

    auto& rack = root.CreateChild(RackId);
    rack.GetTransform().SetPosition(RackPosition);
    // The frame is solid (the mesh goes round it); the boards only show where the boxes rest.
    StoreSceneArt::Box(rack, "Frame", {RackDepth / 2.0F - 0.05F, RackHeight / 2.0F, 0.0F},
                       {0.1F, RackHeight, RackWidth}, art.Rack, true);
    StoreSceneArt::Box(rack, "Base", {0.0F, 0.02F, 0.0F}, {RackDepth, 0.04F, RackWidth}, art.Rack, true);
    int index = 0;
    for (const float height : ShelfHeights) {
        if (index > 0) {
            StoreSceneArt::Box(rack, "Board", {0.0F, height - 0.02F, 0.0F}, {RackDepth, 0.03F, RackWidth},
                               art.ShelfBoard, false);
        }
        for (const float offset : SlotOffsets) {
            auto& slot = staff.Slots[static_cast<std::size_t>(index)];
            slot.Id = SlotId(index);
            slot.Anchor = &Point(rack, slot.Id, {0.0F, height + 0.2F, offset});
            slot.Access = &Point(rack, slot.Id + ".access", {-AccessDistance, 0.0F, offset});
            ++index;
        }
    }
    staff.Rack = &rack;
    return staff;
}

void RegisterStaffRack(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                       const StoreSceneStaffArea& staff) {
    for (const auto& slot : staff.Slots) {
        if (slot.Anchor == nullptr || slot.Access == nullptr || authority.TryStorageSlot(slot.Id, false)) {
            continue;
        }
        const Vec3 at = slot.Anchor->GetTransform().Position();
        const Engine::Quat turn = slot.Anchor->GetTransform().Rotation();
        const Vec3 access = slot.Access->GetTransform().Position();
        authority.RegisterBoxStorage(slot.Id, {at.x, at.y, at.z}, {turn.x, turn.y, turn.z, turn.w},
                                     {access.x, access.y, access.z});
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
