#pragma once

// The store's staff area: the side strip beyond the staff passage through the base room's east wall, marked
// "StaffOnly" on the navigation mesh so customers never walk it. In it stand the employees' entrance (the scene's
// EmployeeSceneRoot with its spawn point) and a box storage rack against the strip's outer edge, facing the
// passage: each slot an anchor where a box rests and an access point on the floor in front where a worker stands.
// Built before the navigation mesh, so the mesh routes round the rack.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/inventory/storage/box_storage_rack.hpp"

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

// The box racks built in construction mode, following the construction replica on every device: each rack building
// stands as a rack of eighteen box slots over its footprint (its open side, where a worker stands, toward -z of
// the building), named after the building ("<instance>.slot.<n>", n 1 to 18), showing its usable slots, and is
// handed to whoever registered (the inventory's scene binding: its slots bound to the client runtime, refreshed
// each frame, and usable by hand); a rack moves with its building and goes with it.
class StoreSceneBuiltRacks {
public:
    static constexpr const char* RootName = "[BuiltRacks]";
    using RackCallback = std::function<void(Features::Inventory::Client::BoxStorageRack& rack)>;

    // One slot of a rack building, local to the building's origin cell at turn 0: where the box rests and where a
    // worker stands.
    struct LocalSlot {
        Engine::Vec3 Anchor{0.0F};
        Engine::Vec3 Access{0.0F};
    };
    // The eighteen slots of a rack building in slot order (the host's slot poses use the same layout).
    static std::vector<LocalSlot> SlotLayout(const Construction::Shared::BuildableDefinition& rack);

    // Keep the replica and the catalog alive as long as this, the scene as well. Without a replica or a catalog
    // no rack is built.
    StoreSceneBuiltRacks(Engine::Scene scene, std::shared_ptr<Construction::Client::ConstructionReplica> construction,
                         std::shared_ptr<Construction::Shared::BuildableCatalog> buildables);
    StoreSceneBuiltRacks(const StoreSceneBuiltRacks&) = delete;
    StoreSceneBuiltRacks& operator=(const StoreSceneBuiltRacks&) = delete;
    ~StoreSceneBuiltRacks();

    // Every rack now and each later one goes to `added`; `removing` hears of each before it goes (a second call
    // replaces the first pair; empty functions unregister).
    void Register(RackCallback added, RackCallback removing);
    // The usable slots per rack (9, 12 or 18; unset or any other count: 9), applied now and at each change.
    void SetCapacity(std::function<std::int32_t()> capacity);
    void RefreshCapacity();

    // The rack of a building (null: none stands).
    Features::Inventory::Client::BoxStorageRack* Rack(std::string_view instanceId) const;
    std::size_t Count() const noexcept { return _racks.size(); }

private:
    struct Standing {
        Engine::ObjectRef<Engine::SceneObject> Object;
        Engine::ObjectRef<Features::Inventory::Client::BoxStorageRack> Rack;
        Construction::Shared::GridPoseDto Pose;
    };

    void Refresh();
    void Build(const Construction::Shared::BuildableInstanceDto& building,
               const Construction::Shared::BuildableDefinition& definition);
    void Remove(const std::string& instanceId);
    std::int32_t Capacity() const;

    Engine::Scene _scene;
    std::shared_ptr<Construction::Client::ConstructionReplica> _construction;
    std::shared_ptr<Construction::Shared::BuildableCatalog> _buildables;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::map<std::string, Standing, std::less<>> _racks;
    RackCallback _added;
    RackCallback _removing;
    std::function<std::int32_t()> _capacity;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
