#pragma once

// One scene's navigation on Recast/Detour: a tiled navmesh built from the
// scene's colliders, box obstacles carved into it at run time, queries on an
// area mask, and walking agents.
//
// Build rasterises the active, enabled, non-trigger colliders (boxes, spheres,
// capsules; no character controllers, nothing on a moving rigid body) whose
// object is on a layer of the profile and which reach into its volume. A
// collider takes the area of its NavigationModifier, else the profile's default
// area; only walkable areas become mesh, and a collider of a blocking area on
// top of a floor removes the floor under it. NavigationModifierVolumes then mark
// areas inside their boxes. A failed build raises and keeps the previous mesh.
// The colliders are rasterised once per build and the tiles made on worker
// threads (NavigationSettings::BuildThreads); the mesh does not depend on their
// number. After a change to some colliders, RebuildArea remakes only the tiles
// that reach the changed box.
//
// Agent commands and queries act at once; obstacle changes reach the mesh in
// batches: at the start of every fixed step, or when UpdateObstacles is called.
// After a batch every agent with a destination plans again, so a blocked
// corridor re-routes walkers and a freed one gives the short way back.
//
// Agents are Detour crowd agents without separation or avoidance: they pass
// through each other (two on exactly the same spot are nudged about a
// centimetre apart). Step advances them in fixed steps; the same calls with the
// same steps give the same positions, bit for bit. An agent is on the mesh
// (IsOnMesh) once placed on a polygon of its areas; an agent whose polygon went
// away (an obstacle over it, a rebuild without its floor) is off the mesh and
// stays where it is until Warp puts it back. Mesh heights lie within half a
// voxel above the floor.
//
// Every call runs on the thread that owns the world. Handles carry no world:
// keep each with its world. A removed or made-up handle raises ArgumentError
// ("agent", "obstacle"), except in Has*, RemoveAgent and RemoveObstacle.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_settings.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

struct AgentId {
    std::uint32_t Value = 0;
    explicit operator bool() const noexcept { return Value != 0; }
    friend bool operator==(AgentId, AgentId) = default;
};

struct ObstacleId {
    std::uint32_t Value = 0;
    explicit operator bool() const noexcept { return Value != 0; }
    friend bool operator==(ObstacleId, ObstacleId) = default;
};

struct AgentParams {
    float Speed = 3.5f;          // metres per second, 0 or more
    float Acceleration = 8.0f;   // metres per second squared, more than 0
    // Within this distance of its destination the agent brakes to a stop.
    float StoppingDistance = 0.0f;
    // The areas the agent plans and walks on.
    AreaMask Areas = AllAreas;
};

enum class PathStatus : std::uint8_t {
    None,      // no destination
    Complete,  // the path ends at the destination
    Partial,   // the path ends at the reachable point nearest the destination
    Invalid,   // no path could be found
};

// A mesh point found near a query point.
struct NavigationPoint {
    Vec3 Position{0.0f};
    float Distance = 0.0f;  // from the query point
    int Area = 0;
};

struct NavigationPath {
    PathStatus Status = PathStatus::None;
    // The straight path from the start (first corner) to its end, walking order.
    std::vector<Vec3> Corners;
    float Length = 0.0f;  // along the corners
};

struct NavigationRaycastHit {
    bool Hit = false;
    Vec3 Position{0.0f};  // where the ray left the mesh of the mask; the end when not hit
    Vec3 Normal{0.0f};    // of the mesh edge it met, horizontal
    float Distance = 0.0f;  // from the start
};

struct NavigationBuildReport {
    int Colliders = 0;  // colliders rasterised
    int Volumes = 0;    // modifier volumes applied
    int Tiles = 0;      // navmesh tiles with polygons (the whole mesh)
    int Polygons = 0;   // of the whole mesh
    int TilesBuilt = 0;  // tile columns this call rasterised
};

class NavigationWorld {
public:
    // Raises ArgumentOutOfRangeError ("settings") for a step that is not finite
    // and positive, fewer than one sub-step, or limits below 1 or above 4,096
    // agents, 65,535 obstacles or 60,000 obstacle pieces, or build threads
    // outside 0 to 64.
    explicit NavigationWorld(NavigationSettings settings = {});
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;
    ~NavigationWorld();

    const NavigationSettings& Settings() const noexcept { return _settings; }
    const NavigationAreas& Areas() const noexcept { return _settings.Areas; }

    // Builds the mesh of `scene` inside the profile's volume, replacing the
    // current one; obstacles are carved into the new mesh and agents placed on it
    // where they stand. Raises ArgumentError ("profile") for a volume that is not
    // finite or has no extent on some axis ("Navigation volume is empty or
    // inverted."), a volume too large for the tile grid, a voxel size outside 0.01
    // to 1, a tile size outside 16 to 255, agent values that are not positive
    // (the climb and slope may be 0) or an area the world does not define;
    // InvalidOperationError when the scene is gone or Recast fails. Call it with
    // the physics transforms synchronised.
    NavigationBuildReport Build(const Scene& scene, const NavigationProfile& profile);
    // Rebuilds the tiles of the current mesh (with its profile) that reach into
    // the x-z extent of `changed`, from the scene's colliders as they are now:
    // call it with the box of what was added, moved or removed (its old and new
    // places), with the physics transforms synchronised. Obstacles are carved
    // into the new tiles; agents re-seat or go off the mesh and plan again, as
    // after obstacle changes. A box outside the mesh changes nothing. Raises
    // InvalidOperationError when there is no mesh, the scene is gone or Recast
    // fails (a failure while the new tiles are made leaves those tiles without
    // polygons), ArgumentOutOfRangeError ("changed") for a box that is not finite.
    NavigationBuildReport RebuildArea(const Scene& scene, const Engine::Bounds& changed);
    // Drops the mesh; agents go off the mesh, obstacles stay for the next build.
    void Clear();
    bool IsBuilt() const noexcept;
    // The profile of the current mesh (the last successful build).
    const NavigationProfile& Profile() const noexcept;
    // A digest of the mesh's geometry (vertices, polygons with their areas and
    // neighbours, detail meshes, by tile): equal for equal meshes however they
    // were built; 0 without a mesh.
    std::uint64_t MeshFingerprint() const;

    // Advances agents by `deltaSeconds` (finite, 0 or more) in fixed steps;
    // each step first applies pending obstacle changes.
    void Step(double deltaSeconds);

    // ---- Queries (on the mesh as it is now) ----
    // The nearest mesh point of the areas within `radius` (0 or more) of `point`.
    std::optional<NavigationPoint> FindNearest(Vec3 point, float radius, AreaMask areas) const;
    // Plans from the mesh point nearest `from` to the one nearest `to` (each
    // searched within 0.5 m across and 1 m up or down) and returns the status.
    // `path` is reused: no allocation once its corner list has grown.
    PathStatus FindPath(Vec3 from, Vec3 to, AreaMask areas, NavigationPath& path) const;
    // Walks the mesh of the areas in a straight line from the mesh point under
    // `from` toward `to`; true when it is stopped by an edge before `to`. A start
    // off the mesh counts as a hit there.
    bool Raycast(Vec3 from, Vec3 to, AreaMask areas, NavigationRaycastHit& hit) const;

    // ---- Obstacles ----
    // A box around `centre` with half extents (at least 0.01 on every axis)
    // turned `yawDegrees` about +Y; it carves the mesh where its height range meets
    // the floor, grown by the profile's agent radius. Empty when MaxObstacles or
    // MaxObstaclePieces would be exceeded. Raises ArgumentOutOfRangeError for
    // values that are not finite.
    std::optional<ObstacleId> AddBoxObstacle(Vec3 centre, Vec3 halfExtents, float yawDegrees = 0.0f);
    // False when the moved box would exceed MaxObstaclePieces (the obstacle stays).
    bool MoveBoxObstacle(ObstacleId obstacle, Vec3 centre, Vec3 halfExtents, float yawDegrees = 0.0f);
    // Unknown handles are ignored.
    void RemoveObstacle(ObstacleId obstacle);
    bool HasObstacle(ObstacleId obstacle) const noexcept;
    std::size_t ObstacleCount() const noexcept;
    // Applies pending obstacle changes to the mesh now.
    void UpdateObstacles();
    bool ObstaclesPending() const noexcept;

    // ---- Agents ----
    // A new agent placed on the nearest mesh point of its areas within 0.3 m
    // across (0.225 m up or down), or off the mesh when there is none. Empty at
    // MaxAgents. Raises ArgumentOutOfRangeError ("params") for bad values and
    // InvalidOperationError when agents would use more than 16 different masks.
    std::optional<AgentId> AddAgent(Vec3 position, const AgentParams& params);
    // Unknown handles are ignored.
    void RemoveAgent(AgentId agent);
    bool HasAgent(AgentId agent) const noexcept;
    std::size_t AgentCount() const noexcept;

    const AgentParams& Params(AgentId agent) const;
    void SetParams(AgentId agent, const AgentParams& params);
    void SetSpeed(AgentId agent, float speed);

    // Asks for a path to the mesh point nearest `target` (searched as FindPath);
    // the path arrives within a few steps (IsPathPending until then). False, and
    // nothing changes, for an agent off the mesh or disabled, or a target with no
    // mesh point of the agent's areas near it.
    bool SetDestination(AgentId agent, Vec3 target);
    // Drops the destination and path and stands still at once.
    void Stop(AgentId agent);
    // Places the agent (enabling it) at the nearest mesh point within 0.3 m of
    // `position`, as AddAgent; without one it is off the mesh at `position`.
    // Drops the destination. Returns IsOnMesh.
    bool Warp(AgentId agent, Vec3 position);
    // A disabled agent is out of the crowd: it neither moves nor plans and is not
    // on the mesh; enabling places it again where it was (as Warp).
    void SetEnabled(AgentId agent, bool enabled);
    bool IsEnabled(AgentId agent) const;

    bool IsOnMesh(AgentId agent) const;
    Vec3 Position(AgentId agent) const;
    Vec3 Velocity(AgentId agent) const;
    bool HasDestination(AgentId agent) const;
    // The mesh point the agent is heading for.
    Vec3 Destination(AgentId agent) const;
    bool IsPathPending(AgentId agent) const;
    PathStatus GetPathStatus(AgentId agent) const;

    // The world's Detour state, agents and obstacles, opaque outside the navigation sources.
    struct Impl;

private:
    NavigationSettings _settings;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Quorvane::Pellowick::Engine::Navigation
