#pragma once

// The employees' places read from the loaded scene: the point in front of a shelf lane (where customers stand too)
// and the trash bins with a standing point in front of each. The scene is read at every call, so moved shelves
// and bins are seen at once.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/scene.hpp"
#include "features/staff/world/employee_store_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {

class EmployeeScenePlaces {
public:
    // How far in front of a bin an employee stands.
    static constexpr float BinStandingDistance = 0.8f;

    // The standing point of the active lane `laneId` of the shelf fixture `shelfId`; none when there is none.
    static std::optional<EmployeePoint> LaneFront(const Engine::Scene& scene, std::string_view shelfId,
                                                  std::string_view laneId);
    // Every active bin with an id, in ordinal id order.
    static std::vector<EmployeeBin> Bins(const Engine::Scene& scene);
    // LaneFront and Bins of `scene` (a handle, kept by value) put into `places`.
    static void Bind(Engine::Scene scene, EmployeeStorePlaces& places);
};

}  // namespace Quorvane::Pellowick::Features::Employees::World
