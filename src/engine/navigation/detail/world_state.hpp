#pragma once

// The state behind NavigationWorld: the tiled mesh, the query object, the
// crowd, and the agent and obstacle tables (fixed size; slots reused).

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/navigation/detail/tile_mesh.hpp"
#include "engine/navigation/navigation_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace Detail {

struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const noexcept { dtFreeNavMeshQuery(query); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const noexcept { dtFreeCrowd(crowd); }
};

// The crowd's placement tolerance is twice this across and 1.5 times it up or down.
inline constexpr float PlacementRadius = 0.15f;
inline constexpr float PathSearchHalfExtents[3] = {0.5f, 1.0f, 0.5f};
inline constexpr float RayStartHalfExtents[3] = {0.05f, 1.0f, 0.05f};
// An agent whose polygon was rebuilt stays on the mesh when the mesh is still this close across.
inline constexpr float KeepSpotTolerance = 0.01f;
inline constexpr int QueryNodes = 4096;
inline constexpr int MaxPathPolygons = 4096;
inline constexpr int MaxPathCorners = 1024;
inline constexpr int ObstaclePoolSlack = 64;

// Handles: generation in the high 16 bits, slot + 1 in the low 16 bits.
inline std::uint32_t MakeHandle(std::size_t slot, std::uint16_t generation) noexcept {
    return (static_cast<std::uint32_t>(generation) << 16) | static_cast<std::uint32_t>(slot + 1);
}
inline std::size_t HandleSlot(std::uint32_t value) noexcept { return (value & 0xFFFFu) - 1u; }
inline std::uint16_t HandleGeneration(std::uint32_t value) noexcept { return static_cast<std::uint16_t>(value >> 16); }
inline std::uint16_t NextGeneration(std::uint16_t generation) noexcept {
    return static_cast<std::uint16_t>(generation == 0xFFFFu ? 1u : generation + 1u);
}

inline const float* Ptr(const Vec3& v) noexcept { return &v.x; }
inline Vec3 ToVec3(const float* p) noexcept { return {p[0], p[1], p[2]}; }

}  // namespace Detail

struct NavigationWorld::Impl {
    struct AgentRecord {
        bool Alive = false;
        std::uint16_t Generation = 1;
        AgentParams Params;
        int FilterSlot = 0;
        bool Enabled = true;
        int CrowdIndex = -1;  // in the crowd while enabled and a mesh exists
        Vec3 Position{0.0f};  // kept while out of the crowd
        bool HasDestination = false;
        bool DestinationLost = false;  // the destination could not be planned again
        Vec3 Destination{0.0f};
    };

    struct ObstacleRecord {
        bool Alive = false;
        std::uint16_t Generation = 1;
        Vec3 Centre{0.0f};
        Vec3 HalfExtents{0.0f};
        float YawDegrees = 0.0f;
        int PieceCount = 0;                 // pieces the current box needs
        std::vector<dtObstacleRef> Carved;  // pieces in the tile cache now
        bool Dirty = false;                 // Carved does not match the box yet
    };

    explicit Impl(const NavigationSettings& settings);

    const NavigationSettings& Settings;
    NavigationProfile Profile;
    std::optional<Detail::TileMesh> Mesh;
    std::unique_ptr<dtNavMeshQuery, Detail::QueryDeleter> Query;
    std::unique_ptr<dtCrowd, Detail::CrowdDeleter> Crowd;
    double Accumulator = 0.0;

    // Query scratch, sized once.
    std::vector<dtPolyRef> Polygons;
    std::vector<float> CornerPoints;
    std::vector<unsigned char> CornerFlags;
    std::vector<dtPolyRef> CornerPolygons;

    std::vector<AgentRecord> Agents;
    std::vector<int> CrowdSlots;  // crowd index -> agent slot, -1 when free
    std::array<AreaMask, DT_CROWD_MAX_QUERY_FILTER_TYPE> FilterMasks{};
    int FilterCount = 0;

    std::vector<ObstacleRecord> Obstacles;
    int PiecesInUse = 0;
    bool ObstaclesDirty = false;

    // ---- Filters and mesh lookups ----
    void ConfigureFilter(dtQueryFilter& filter, AreaMask areas) const;
    dtQueryFilter MakeFilter(AreaMask areas) const;
    // The nearest polygon within the half extents, with its point; 0 when none.
    dtPolyRef Nearest(Vec3 point, const float* halfExtents, const dtQueryFilter& filter, Vec3& nearest) const;

    // ---- Agents (navigation_agents.cpp) ----
    AgentRecord& Agent(AgentId agent);
    const AgentRecord& Agent(AgentId agent) const;
    dtCrowdAgentParams CrowdParams(const AgentRecord& record) const;
    int FilterSlotFor(AreaMask areas);
    // Puts an enabled agent into the crowd at `position`. With `keepSpot` it is
    // off the mesh unless a polygon lies within KeepSpotTolerance across.
    void PlaceAgent(std::size_t slot, Vec3 position, bool keepSpot);
    void RemoveFromCrowd(AgentRecord& record);
    bool RequestDestination(AgentRecord& record, Vec3 target);
    Vec3 AgentPosition(const AgentRecord& record) const;
    // Re-seats agents whose polygons were rebuilt and plans every destination again.
    void AfterMeshChanged();
    // Takes every agent out of the crowd, keeping positions and destinations.
    void ReleaseCrowd();
    // Makes the crowd of the current mesh and puts the agents back.
    void RestoreCrowd();
    void ApplyBraking();

    // ---- Obstacles (navigation_obstacles.cpp) ----
    int PiecesFor(Vec3 halfExtents, float yawDegrees) const;
    // Sends the dirty obstacles to the tile cache and rebuilds their tiles; true
    // when the mesh changed. Agents are left as they are.
    bool SubmitObstacleChanges();
    // Brings the tile cache in line with the obstacle table, rebuilds tiles and
    // re-plans the agents.
    void ApplyObstacles();
    // Carves every live obstacle into `mesh` (a new mesh of `profile`) and
    // rebuilds their tiles; result i holds obstacle slot i's pieces.
    std::vector<std::vector<dtObstacleRef>> CarveInto(Detail::TileMesh& mesh, const NavigationProfile& profile) const;
    // Marks dirty every obstacle with a piece whose bounds reach into the tile
    // columns (their layers are about to be replaced).
    void MarkObstaclesOn(const std::vector<Detail::TileCoord>& tiles);
};

}  // namespace Quorvane::Pellowick::Engine::Navigation
