/*
 * Answers where an employee should stand by searching the live scene for shelf lanes and trash
 * bins. Nothing is cached: Bind stores closures that hold the scene handle and repeat the search
 * at each call. Disabled components are passed over in both searches.
 */
#include "features/staff/world/employee_scene_places.hpp"

#include <algorithm>

#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {

std::optional<EmployeePoint> EmployeeScenePlaces::LaneFront(const Engine::Scene& scene, std::string_view shelfId,
                                                            std::string_view laneId) {
    for (const auto* lane : scene.FindComponents<Inventory::Client::ShelfLaneEntity>()) {
        const auto* fixture = lane->Fixture();
        // The fixture is checked for null before its id is read. The first match wins.
        if (lane->IsActiveAndEnabled() && fixture != nullptr && fixture->ShelfEntityId() == shelfId &&
            lane->LaneId() == laneId) {
            const auto at = lane->CustomerStandingPosition();
            return EmployeePoint{at.x, at.y, at.z};
        }
    }
    return std::nullopt;
}

std::vector<EmployeeBin> EmployeeScenePlaces::Bins(const Engine::Scene& scene) {
    std::vector<EmployeeBin> bins;
    for (const auto* bin : scene.FindComponents<Inventory::Client::TrashBinEntity>()) {
        auto id = bin->BinEntityId();
        if (!bin->IsActiveAndEnabled() || id.empty()) {
            continue;
        }
        const auto& transform = bin->GetTransform();
        auto forward = transform.Forward();
        // Flattening keeps a tilted bin from raising or lowering the point; an upright bin gets
        // the full 0.8.
        forward.y = 0.0f;
        const auto at = transform.Position() + forward * BinStandingDistance;
        bins.push_back({std::move(id), {at.x, transform.Position().y, at.z}});
    }
    // Ids compare as text, so "bin.10" comes before "bin.2".
    std::sort(bins.begin(), bins.end(), [](const EmployeeBin& a, const EmployeeBin& b) { return a.Id < b.Id; });
    return bins;
}

void EmployeeScenePlaces::Bind(Engine::Scene scene, EmployeeStorePlaces& places) {
    places.LaneFront = [scene](std::string_view shelfId, std::string_view laneId) {
        return LaneFront(scene, shelfId, laneId);
    };
    places.Bins = [scene] { return Bins(scene); };
}

}  // namespace Quorvane::Pellowick::Features::Employees::World
