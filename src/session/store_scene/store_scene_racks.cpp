/*
 * Builds the fixed staff strip with its small rack, and keeps a set of box racks in step with the
 * rack buildings of the construction replica. The staff half runs once: Build creates the scene
 * objects, and RegisterStaffRack then reads their world poses into the inventory. The other half
 * is driven by change events: Refresh compares the replica's buildings with the standing racks and
 * calls Remove and Build for the differences, and both tell the registered listener. SlotLayout
 * and Build share RackOffset and the column and level sizes, so computed slot poses and visible
 * racks agree.
 */
#include "session/store_scene/store_scene_racks.hpp"

#include <algorithm>
#include <set>

#include "engine/core/transform.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

// The side strip runs x 12.35..13.75 beside the east wall; the staff passage comes through it at z -2..0.
constexpr Vec3 StaffStripCenter{13.05F, 1.0F, 0.2F};
// Around the centre this covers x 12.3 to 13.8 and z -2.6 to 3.0, a little past the strip on both
// sides in x, so no unmarked edge is left along it.
constexpr Vec3 StaffStripSize{1.5F, 3.0F, 5.6F};
constexpr Vec3 EmployeeSpawnPosition{13.0F, 0.0F, -1.0F};
// The rack stands against the strip's outer edge behind the passage, its open side to the west.
constexpr Vec3 RackPosition{13.5F, 0.0F, 1.5F};
// The depth runs along x and the width along z, so the rack takes up x 13.3 to 13.7 and z 0.7 to
// 2.3, clear of the passage, which ends at z 0.
constexpr float RackDepth = 0.4F;
constexpr float RackWidth = 1.6F;
constexpr float RackHeight = 1.5F;
// Two heights times two offsets must give RackSlotCount: Build numbers the slots with a running
// index into a fixed array, and one more entry here would write past its end.
constexpr float ShelfHeights[] = {0.05F, 0.75F};
constexpr float SlotOffsets[] = {-0.4F, 0.4F};
// Where a worker stands in front of a slot, on the floor.
constexpr float AccessDistance = 0.7F;

Engine::SceneObject& Point(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetLocalPosition(position);
    return point;
}

// A construction cell's side, and the built rack's columns (the rack model's metre-wide columns at half width, so
// its six fill the building's three metres) and levels.
constexpr float CellMetres = 0.5F;
constexpr float BuiltColumnScale = 0.5F;
// Slot columns are spaced by this width while the model is scaled by BuiltColumnScale, so both
// have to change together.
constexpr float BuiltColumnWidth = 1.0F * BuiltColumnScale;
constexpr float BuiltLevelHeight = 0.6F;
constexpr int BuiltLevels = 3;
constexpr float BuiltAccessDistance = 1.2F;

// The rack model's slot 1 (column 0, level 0) relative to the building's origin cell: the first column over the
// footprint's first half-metre, the slots 0.3 m behind the footprint's middle, their open side at -z.
Vec3 RackOffset(const Construction::Shared::BuildableDefinition& rack) {
    const auto center = rack.FootprintCenterCells();
    // The centre less half the width is the footprint's edge, and half a column more is the middle
    // of the first column. A footprint six cells wide and centred on cell 3 gives 1.5 - 1.5 + 0.25
    // = 0.25 m.
    const float width = static_cast<float>(rack.FootprintWidthCells()) * CellMetres;
    return {center[0] * CellMetres - width / 2.0F + BuiltColumnWidth / 2.0F, 0.0F, center[1] * CellMetres + 0.2F};
}

Engine::Quat Turn(std::int32_t quarterTurns) {
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // remainder: -1 becomes 3 and turns 270 degrees, 5 becomes 1 and turns 90.
    return Engine::AngleAxis(90.0F * static_cast<float>(((quarterTurns % 4) + 4) % 4), Vec3(0.0F, 1.0F, 0.0F));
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

// The returned struct holds plain pointers into the scene and owns none of the objects, so it must
// not be used after they are destroyed.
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
        // The lowest level needs no board, as its boxes rest on the base; index is 0 there and
        // already 2 when the upper level starts.
        if (index > 0) {
            StoreSceneArt::Box(rack, "Board", {0.0F, height - 0.02F, 0.0F}, {RackDepth, 0.03F, RackWidth},
                               art.ShelfBoard, false);
        }
        for (const float offset : SlotOffsets) {
            // The index runs along the lower level first, then the upper one. Slot 3 is the upper
            // level at offset 0.4: its anchor stands at (13.5, 0.95, 1.9) in the world and its
            // access point at (12.8, 0, 1.9), still inside the strip.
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
        // These are world poses, while Point set local ones, so the rack must stand at its final
        // place before this runs; a second call skips the known slots and does not update their
        // poses.
        const Vec3 at = slot.Anchor->GetTransform().Position();
        const Engine::Quat turn = slot.Anchor->GetTransform().Rotation();
        const Vec3 access = slot.Access->GetTransform().Position();
        authority.RegisterBoxStorage(slot.Id, {at.x, at.y, at.z}, {turn.x, turn.y, turn.z, turn.w},
                                     {access.x, access.y, access.z});
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene

namespace Quorvane::Pellowick::Session::StoreScene {

using Features::Inventory::Client::BoxStorageRack;

std::vector<StoreSceneBuiltRacks::LocalSlot> StoreSceneBuiltRacks::SlotLayout(
    const Construction::Shared::BuildableDefinition& rack) {
    const Vec3 offset = RackOffset(rack);
    std::vector<LocalSlot> slots;
    // Slots fill a column from the bottom up before the next column starts. Index 4 is column 1,
    // level 1, so 0.5 m along and 0.6 m up; index 17 is column 5, level 2, so 2.5 m along and 1.2
    // m up. The three slots of a column share one access point on the floor.
    for (int i = 0; i < BoxStorageRack::SlotCount; ++i) {
        const float x = offset.x + static_cast<float>(i / BuiltLevels) * BuiltColumnWidth;
        const float y = static_cast<float>(i % BuiltLevels) * BuiltLevelHeight;
        slots.push_back({{x, y, offset.z}, {x, 0.0F, offset.z - BuiltAccessDistance}});
    }
    return slots;
}

StoreSceneBuiltRacks::StoreSceneBuiltRacks(Engine::Scene scene,
                                           std::shared_ptr<Construction::Client::ConstructionReplica> construction,
                                           std::shared_ptr<Construction::Shared::BuildableCatalog> buildables)
    : _scene(scene), _construction(std::move(construction)), _buildables(std::move(buildables)) {
    _root = &scene.CreateObject(RootName);
    if (_construction && _buildables) {
        // The callback captures this, which is why the class cannot be copied. The direct Refresh
        // after it picks up a snapshot the replica already holds, for which no further change may
        // come.
        _changed = _construction->Changed().Subscribe([this] { Refresh(); });
        Refresh();
    }
}

StoreSceneBuiltRacks::~StoreSceneBuiltRacks() {
    // The subscription goes first so that no change can build a rack during teardown; Register
    // with empty functions then tells the listener about the racks still standing.
    _changed = {};
    Register({}, {});
}

void StoreSceneBuiltRacks::Register(RackCallback added, RackCallback removing) {
    // The old listener lets go of the racks before the new one receives them, so a rack is never
    // handed to both at once. Racks whose scene object is already gone are skipped.
    if (_removing) {
        for (auto& [id, standing] : _racks) {
            if (auto* rack = standing.Rack.Get()) {
                _removing(*rack);
            }
        }
    }
    _added = std::move(added);
    _removing = std::move(removing);
    if (_added) {
        for (auto& [id, standing] : _racks) {
            if (auto* rack = standing.Rack.Get()) {
                _added(*rack);
            }
        }
    }
}

void StoreSceneBuiltRacks::SetCapacity(std::function<std::int32_t()> capacity) {
    _capacity = std::move(capacity);
    RefreshCapacity();
}

std::int32_t StoreSceneBuiltRacks::Capacity() const {
    // The function is asked anew on each call, so a changed count reaches standing racks at the
    // next RefreshCapacity and new racks as they are built.
    const std::int32_t wanted = _capacity ? _capacity() : BoxStorageRack::InitialCapacity;
    return wanted == 9 || wanted == 12 || wanted == 18 ? wanted : BoxStorageRack::InitialCapacity;
}

void StoreSceneBuiltRacks::RefreshCapacity() {
    const std::int32_t capacity = Capacity();
    for (auto& [id, standing] : _racks) {
        if (auto* rack = standing.Rack.Get(); rack != nullptr && rack->Capacity() != capacity) {
            rack->SetCapacity(capacity);
        }
    }
}

BoxStorageRack* StoreSceneBuiltRacks::Rack(std::string_view instanceId) const {
    const auto found = _racks.find(instanceId);
    // Null also covers a building whose entry remains although its rack object has been destroyed.
    return found != _racks.end() ? found->second.Rack.Get() : nullptr;
}

// Refresh calls this after checking the root and removing an earlier rack of the same id, so
// neither is checked here.
void StoreSceneBuiltRacks::Build(const Construction::Shared::BuildableInstanceDto& building,
                                 const Construction::Shared::BuildableDefinition& definition) {
    auto* root = _root.Get();
    auto& object = root->CreateChild("BuiltRack[" + building.InstanceId + "]");
    // Cells become metres here: cell (34, -4) with one quarter turn stands at (17, 0, -2), turned
    // 90 degrees. The parts below are placed locally and turn with it.
    object.GetTransform().SetPositionAndRotation({static_cast<float>(building.Pose.CellX) * CellMetres, 0.0F,
                                                  static_cast<float>(building.Pose.CellZ) * CellMetres},
                                                 Turn(building.Pose.QuarterTurns));
    const Vec3 offset = RackOffset(definition);
    const float width = static_cast<float>(BoxStorageRack::SlotCount / BuiltLevels) * BuiltColumnWidth;
    const float height = static_cast<float>(BuiltLevels) * BuiltLevelHeight;
    // offset.x is the middle of the first column, so half a column back is the rack's edge and
    // half the width on is its middle; 0.25 gives 1.5 for a rack 3 m wide.
    const float middle = offset.x - BuiltColumnWidth / 2.0F + width / 2.0F;
    const auto art = StoreSceneArt::Create();
    // The back and the boards; solid only at the back, so a box rests in front of it and a worker stands clear.
    StoreSceneArt::Box(object, "Back", {middle, height / 2.0F, offset.z + 0.3F}, {width, height, 0.06F}, art.Rack,
                       true);
    for (int level = 0; level < BuiltLevels; ++level) {
        StoreSceneArt::Box(object, "Board " + std::to_string(level + 1),
                           {middle, static_cast<float>(level) * BuiltLevelHeight - 0.02F, offset.z},
                           {width, 0.03F, 0.62F}, art.ShelfBoard, false);
    }
    auto& model = object.CreateChild("Rack");
    model.GetTransform().SetLocalPosition(offset);
    model.GetTransform().SetLocalScale({BuiltColumnScale, 1.0F, 1.0F});
    auto& rack = Features::Inventory::Client::BuildBoxStorageRack(model);
    // The instance and the capacity are set before the listener is called, because it may read the
    // slot ids at once.
    rack.ConfigureInstance(building.InstanceId);
    rack.SetCapacity(Capacity());
    // Recorded before the callback, so a listener that looks the rack up by its id already finds
    // it.
    _racks[building.InstanceId] = Standing{&object, &rack, building.Pose};
    if (_added) {
        _added(rack);
    }
}

void StoreSceneBuiltRacks::Remove(const std::string& instanceId) {
    const auto found = _racks.find(instanceId);
    if (found == _racks.end()) {
        return;
    }
    // The listener hears of the rack while it still exists and can unbind its slots; the object is
    // destroyed after that, and the entry goes last because both steps read it.
    if (auto* rack = found->second.Rack.Get(); rack != nullptr && _removing) {
        _removing(*rack);
    }
    if (auto* object = found->second.Object.Get()) {
        object->DestroyImmediate();
    }
    _racks.erase(found);
}

void StoreSceneBuiltRacks::Refresh() {
    // Until the first snapshot arrives an empty replica says nothing about the buildings, so the
    // racks are left as they are.
    if (_root.Get() == nullptr || !_construction || !_buildables || !_construction->HasSnapshot()) {
        return;
    }
    std::set<std::string, std::less<>> standing;
    for (const auto& [id, building] : _construction->Instances()) {
        if (!Construction::Shared::StockroomConstruction::IsRack(building.DefinitionId)) {
            continue;
        }
        std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
        if (!_buildables->TryGet(building.DefinitionId, definition) || !definition) {
            continue;
        }
        // Noted before the pose check, so an unchanged rack counts as standing too. A building
        // whose definition is not found never gets here, and a rack it had is removed below.
        standing.insert(id);
        const auto found = _racks.find(id);
        // An unchanged rack is kept, which spares the listener a needless removal and addition;
        // one whose object was destroyed elsewhere is built again.
        if (found != _racks.end() && found->second.Object.Get() != nullptr && found->second.Pose == building.Pose) {
            continue;
        }
        // A moved rack is built again at its new place: its slots keep their ids, and the boxes stored in them
        // follow on the host.
        Remove(id);
        Build(building, *definition);
    }
    // The ids are copied out first because Remove erases from _racks, which would invalidate the
    // iterator of a loop running over it.
    std::vector<std::string> gone;
    for (const auto& [id, rack] : _racks) {
        if (!standing.contains(id)) {
            gone.push_back(id);
        }
    }
    for (const auto& id : gone) {
        Remove(id);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
