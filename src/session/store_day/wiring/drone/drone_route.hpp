#pragma once

// The stockroom drones' two planners on the host. DroneFlightRoute plans a flight as a climb straight up to
// cruise height, a cruise and a straight descent; a blocked cruise leg is searched on a 1 m grid at cruise height
// (cells rounded halves to even, a window of 10 cells around the two end cells, at most 1,800 cells taken) and
// shortened. It knows nothing of the scene: every leg is asked of the caller's clearance test. DroneBoxEscape
// gets a drone out of movable boxes that enclose it: the nearest free spot within 2 m, then which small steps
// of the escape stay allowed while it is still inside those boxes. World metres, y up. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using DronePoint = Features::Drones::Shared::DronePoint;
using DroneRoutePoints = std::vector<DronePoint>;

struct DroneFlightRoute {
    using Clear = std::function<bool(const DronePoint& from, const DronePoint& to)>;

    static constexpr std::size_t MaximumPoints = 128;
    static constexpr std::int32_t SearchBudget = 1800;
    static constexpr std::int32_t WindowCells = 10;

    // The grid cell of a coordinate: the nearest integer, halves to the even one.
    static std::int64_t Cell(float value) noexcept;
    // False when a climb, descent or the cruise (straight or searched) is not clear, or the route would hold more
    // than 128 points; `route` starts above `start` and ends at `end`.
    static bool TryPlan(const DronePoint& start, const DronePoint& end, float cruiseHeight, const Clear& clear,
                        DroneRoutePoints& route);
};

class DroneBoxEscape {
public:
    using Movable = std::function<bool(const Engine::Physics::Collider&)>;

    static constexpr float Step = 0.05f;
    static constexpr float MaximumDistance = 2.0f;
    static constexpr float PenetrationTolerance = 0.0001f;
    static constexpr int QueryLayer = 2;
    static Engine::Vec3 HalfExtents() noexcept { return {0.46f, 0.14f, 0.46f}; }

    // Creates the hidden query object "DroneEscapeQuery" in `scene`.
    DroneBoxEscape(Engine::EngineInstance& engine, Engine::Scene scene);
    DroneBoxEscape(const DroneBoxEscape&) = delete;
    DroneBoxEscape& operator=(const DroneBoxEscape&) = delete;
    ~DroneBoxEscape();

    // The nearest free point (a one-point route) when only movable boxes overlap the drone at `origin`.
    bool TryPlan(const DronePoint& origin, const Movable& movable, DroneRoutePoints& route);
    // A step of the current escape: never into another collider, never back into an enclosing box, never deeper
    // into one or towards its centre. False without a planned escape.
    bool ClearStep(const DronePoint& from, const DronePoint& to);
    bool Escaping() const noexcept { return !_boxes.empty(); }
    void Clear() noexcept { _boxes.clear(); }
    void Dispose();

private:
    std::vector<Engine::Physics::Collider*> Overlap(Engine::Vec3 centre) const;
    bool Enclosing(const Engine::Physics::Collider* collider) const;
    bool SampleClear(Engine::Vec3 from, Engine::Vec3 to) const;
    bool Depth(const Engine::Physics::Collider& box, Engine::Vec3 at, bool held, float& depth) const;

    Engine::EngineInstance* _engine;
    Engine::ObjectRef<Engine::SceneObject> _queryRoot;
    Engine::ObjectRef<Engine::Physics::BoxCollider> _query;
    std::vector<Engine::ObjectRef<Engine::Physics::Collider>> _boxes;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
