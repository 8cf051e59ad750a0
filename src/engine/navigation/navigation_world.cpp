/*
 * Holds the mesh, its query, the crowd and the obstacle records, and keeps them in step with each
 * other. Build makes a new mesh aside and then swaps it in, RebuildArea remakes just the tiles a
 * changed box reaches, and Clear drops the mesh but keeps the obstacles. Step spends elapsed time
 * in fixed steps, applying obstacle changes before it moves the crowd. FindNearest, FindPath and
 * Raycast turn the area mask into a filter and snap their start to the mesh through Nearest.
 */
#include "engine/navigation/navigation_world.hpp"

#include <DetourCommon.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/navigation/detail/parallel_jobs.hpp"
#include "engine/navigation/detail/scene_geometry.hpp"
#include "engine/navigation/detail/world_state.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace {

void ValidateSettings(const NavigationSettings& settings) {
    if (!std::isfinite(settings.FixedTimeStep) || settings.FixedTimeStep <= 0.0 || settings.MaximumSubSteps < 1 ||
        settings.MaxAgents < 1 || settings.MaxAgents > 4096 || settings.MaxObstacles < 1 ||
        settings.MaxObstacles > 65535 || settings.MaxObstaclePieces < 1 || settings.MaxObstaclePieces > 60000 ||
        settings.BuildThreads < 0 || settings.BuildThreads > 64) {
        throw Foundation::ArgumentOutOfRangeError("settings", "Navigation settings are out of range.");
    }
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Sizes the scratch buffers once, with three floats for each path corner. FindPath and Raycast
// both write into them although they are const, so queries on one world must not overlap on
// different threads.
NavigationWorld::Impl::Impl(const NavigationSettings& settings)
    : Settings(settings),
      Polygons(Detail::MaxPathPolygons),
      CornerPoints(static_cast<std::size_t>(Detail::MaxPathCorners) * 3),
      CornerFlags(Detail::MaxPathCorners),
      CornerPolygons(Detail::MaxPathCorners),
      Agents(static_cast<std::size_t>(settings.MaxAgents)),
      CrowdSlots(static_cast<std::size_t>(settings.MaxAgents), -1),
      Obstacles(static_cast<std::size_t>(settings.MaxObstacles)) {
    // Filter slot 0 is taken from the start by the mask that admits every area.
    FilterMasks[0] = AllAreas;
    FilterCount = 1;
}

// Detour lets a polygon through when its flags share a bit with the include flags, so the low 16
// mask bits serve directly: AllAreas without area 2 becomes 0xFFFB.
void NavigationWorld::Impl::ConfigureFilter(dtQueryFilter& filter, AreaMask areas) const {
    filter.setIncludeFlags(static_cast<unsigned short>(areas & 0xFFFFu));
    filter.setExcludeFlags(0);
    for (int area = 0; area < Settings.Areas.Count(); ++area) {
        // An area whose Recast id is 0 gets no cost, since Recast keeps 0 for unwalkable ground.
        if (const unsigned char id = Detail::ToRecastArea(area); id != 0) {
            filter.setAreaCost(id, Settings.Areas.Cost(area));
        }
    }
}

dtQueryFilter NavigationWorld::Impl::MakeFilter(AreaMask areas) const {
    dtQueryFilter filter;
    ConfigureFilter(filter, areas);
    return filter;
}

// Returns 0 when there is no query, the search fails or the box holds no matching polygon. Callers
// must test the ref before they use the query or the mesh, as it is their check that a mesh
// exists.
dtPolyRef NavigationWorld::Impl::Nearest(Vec3 point, const float* halfExtents, const dtQueryFilter& filter,
                                         Vec3& nearest) const {
    if (!Query) {
        return 0;
    }
    dtPolyRef ref = 0;
    float found[3] = {point.x, point.y, point.z};
    if (dtStatusFailed(Query->findNearestPoly(Detail::Ptr(point), halfExtents, &filter, &ref, found))) {
        return 0;
    }
    nearest = Detail::ToVec3(found);
    return ref;
}

NavigationWorld::NavigationWorld(NavigationSettings settings) : _settings(std::move(settings)) {
    // Must come before Impl is made, which sizes its vectors from these numbers; a negative count
    // cast to size_t would ask for a huge allocation.
    ValidateSettings(_settings);
    _impl = std::make_unique<Impl>(_settings);
}

NavigationWorld::~NavigationWorld() {
    // The crowd and the query point into the mesh: drop them first.
    _impl->Crowd.reset();
    _impl->Query.reset();
    _impl->Mesh.reset();
}

// The new mesh and query stay in locals until both are ready, so a throw up to that point leaves
// the current mesh, query and profile in place.
NavigationBuildReport NavigationWorld::Build(const Scene& scene, const NavigationProfile& profile) {
    Detail::ValidateProfile(profile, _settings.Areas);
    const int threads = Detail::BuildThreadCount(_settings.BuildThreads);
    const Detail::GatheredGeometry geometry = Detail::GatherGeometry(scene, profile, _settings.Areas);
    NavigationBuildReport report;
    report.Colliders = geometry.ColliderCount;
    report.Volumes = static_cast<int>(geometry.Volumes.size());
    Detail::TileMesh mesh =
        Detail::CreateTileMesh(profile, _settings.MaxObstaclePieces + Detail::ObstaclePoolSlack);
    // No box means the tiles of the whole grid; RebuildArea passes the changed box instead.
    const std::vector<Detail::TileCoord> tiles = Detail::TilesTouching(mesh.Grid, nullptr);
    auto layers = Detail::RasterizeTiles(geometry, mesh.Grid, tiles, threads);
    Detail::ReplaceTileLayers(mesh, tiles, layers);
    Impl& impl = *_impl;
    // Obstacles first: the cache builds the tiles they touch, the threads the rest.
    std::vector<std::vector<dtObstacleRef>> carved = impl.CarveInto(mesh, profile);
    Detail::BuildNavMeshTiles(mesh, tiles, threads);
    Detail::CountTiles(mesh, report.Tiles, report.Polygons);
    report.TilesBuilt = static_cast<int>(tiles.size());
    std::unique_ptr<dtNavMeshQuery, Detail::QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.Mesh.get(), Detail::QueryNodes))) {
        throw Foundation::InvalidOperationError("Navigation build failed: query initialisation.");
    }

    // The crowd and the query hold pointers into the old mesh, so they go before it does.
    impl.ReleaseCrowd();
    impl.Query.reset();
    impl.Mesh.reset();
    // The query already holds the raw dtNavMesh pointer. Moving the TileMesh hands over its owner
    // and not the nav mesh itself, so that pointer stays good.
    impl.Mesh.emplace(std::move(mesh));
    impl.Query = std::move(query);
    // RebuildArea gathers geometry with this copy, so its tiles match the ones built here.
    impl.Profile = profile;
    // Pieces are counted afresh because obstacles are cut by tile, and the new profile may have
    // another tile size. The carved lists are matched to the records by index, so dead records
    // need an entry too.
    impl.PiecesInUse = 0;
    for (std::size_t i = 0; i < impl.Obstacles.size(); ++i) {
        Impl::ObstacleRecord& obstacle = impl.Obstacles[i];
        obstacle.Carved = std::move(carved[i]);  // the old pieces went with the old cache
        obstacle.Dirty = false;
        obstacle.PieceCount = obstacle.Alive ? impl.PiecesFor(obstacle.HalfExtents, obstacle.YawDegrees) : 0;
        impl.PiecesInUse += obstacle.PieceCount;
    }
    // CarveInto has already put the obstacles into the new mesh, so no change is left for Step to
    // apply.
    impl.ObstaclesDirty = false;
    impl.RestoreCrowd();
    return report;
}

NavigationBuildReport NavigationWorld::RebuildArea(const Scene& scene, const Engine::Bounds& changed) {
    if (!Finite(changed.Center) || !Finite(changed.Extents)) {
        throw Foundation::ArgumentOutOfRangeError("changed", "The changed box must be finite.");
    }
    Impl& impl = *_impl;
    if (!impl.Mesh) {
        throw Foundation::InvalidOperationError("The navigation mesh is not built.");
    }
    Detail::TileMesh& mesh = *impl.Mesh;
    // Negative extents describe the same box.
    const Engine::Bounds box = Engine::Bounds::FromMinMax(glm::min(changed.Min(), changed.Max()),
                                                          glm::max(changed.Min(), changed.Max()));
    const std::vector<Detail::TileCoord> tiles = Detail::TilesTouching(mesh.Grid, &box);
    NavigationBuildReport report;
    // A box that touches no tile leaves the mesh alone and reports TilesBuilt 0, but the tile and
    // polygon totals are still counted.
    if (!tiles.empty()) {
        // Whole tiles are remade, so every collider reaching into them is needed, not just those
        // inside the changed box.
        const Engine::Bounds reach = Detail::TileReach(mesh.Grid, tiles);
        const Detail::GatheredGeometry geometry = Detail::GatherGeometry(scene, impl.Profile, _settings.Areas, &reach);
        report.Colliders = geometry.ColliderCount;
        report.Volumes = static_cast<int>(geometry.Volumes.size());
        const int threads = Detail::BuildThreadCount(_settings.BuildThreads);
        auto layers = Detail::RasterizeTiles(geometry, mesh.Grid, tiles, threads);
        // The obstacles on these tiles are carved again into their new layers.
        impl.MarkObstaclesOn(tiles);
        Detail::ReplaceTileLayers(mesh, tiles, layers);
        // The old layers are already gone here, so the mesh has changed even if carving or tile
        // building throws. AfterMeshChanged therefore runs on both ways out. A throw while
        // gathering or rasterising comes earlier and leaves the mesh untouched.
        try {
            impl.SubmitObstacleChanges();
            Detail::BuildNavMeshTiles(mesh, tiles, threads);
        } catch (...) {
            impl.AfterMeshChanged();
            throw;
        }
        impl.AfterMeshChanged();
        report.TilesBuilt = static_cast<int>(tiles.size());
    }
    Detail::CountTiles(mesh, report.Tiles, report.Polygons);
    return report;
}

// Living obstacles keep their records and are marked dirty, while their carved refs are dropped
// along with the cache that issued them. The world's own flag is cleared since there is no mesh to
// carve; the next Build takes the obstacles in.
void NavigationWorld::Clear() {
    Impl& impl = *_impl;
    impl.ReleaseCrowd();
    impl.Query.reset();
    impl.Mesh.reset();
    for (Impl::ObstacleRecord& obstacle : impl.Obstacles) {
        obstacle.Carved.clear();
        obstacle.Dirty = obstacle.Alive;
    }
    impl.ObstaclesDirty = false;
}

bool NavigationWorld::IsBuilt() const noexcept { return _impl->Mesh.has_value(); }

const NavigationProfile& NavigationWorld::Profile() const noexcept { return _impl->Profile; }

std::uint64_t NavigationWorld::MeshFingerprint() const {
    // A world without a mesh answers 0.
    return _impl->Mesh ? Detail::Fingerprint(*_impl->Mesh) : 0;
}

void NavigationWorld::Step(double deltaSeconds) {
    if (!std::isfinite(deltaSeconds) || deltaSeconds < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("deltaSeconds", deltaSeconds,
                                                  "The step must be finite and not negative.");
    }
    Impl& impl = *_impl;
    const double step = _settings.FixedTimeStep;
    // Time short of a full step is kept for the next call, so many short frames add up to the same
    // steps as a few long ones.
    impl.Accumulator += deltaSeconds;
    int steps = 0;
    // The small tolerance lets a sum that rounding left just under one step still count as a step.
    // The accumulator can then end slightly below zero, which the next call makes up.
    while (impl.Accumulator >= step - 1e-9 && steps < _settings.MaximumSubSteps) {
        impl.Accumulator -= step;
        ++steps;
        // Carving comes before the crowd update so that agents move on the changed mesh within the
        // same step. It also happens when there is no crowd.
        if (impl.ObstaclesDirty) {
            impl.ApplyObstacles();
        }
        if (impl.Crowd) {
            impl.ApplyBraking();
            impl.Crowd->update(static_cast<float>(step), nullptr);
        }
    }
    // Whole steps beyond the limit are dropped and the fraction is kept. With 1/60 s steps and a
    // limit of 8, 0.26 s is 15.6 steps: 8 run, 7 are lost and 0.01 s stays.
    if (impl.Accumulator >= step) {
        impl.Accumulator = std::fmod(impl.Accumulator, step);
    }
}

std::optional<NavigationPoint> NavigationWorld::FindNearest(Vec3 point, float radius, AreaMask areas) const {
    if (!Finite(point)) {
        throw Foundation::ArgumentOutOfRangeError("point", "The point must be finite.");
    }
    if (!std::isfinite(radius) || radius < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("radius", radius, "The radius must be finite and not negative.");
    }
    const Impl& impl = *_impl;
    // A radius of 0 still needs a search box with some size.
    const float reach = std::max(radius, 0.001f);
    const float halfExtents[3] = {reach, reach, reach};
    Vec3 nearest(0.0f);
    const dtPolyRef ref = impl.Nearest(point, halfExtents, impl.MakeFilter(areas), nearest);
    if (ref == 0) {
        return std::nullopt;
    }
    const float distance = glm::length(nearest - point);
    // The search box reaches further at its corners than the radius does. With radius 0.3, a point
    // 0.3 away on both x and z lies in the box but is 0.42 away, so it is turned down.
    if (distance > radius) {
        return std::nullopt;
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* polygon = nullptr;
    // The ref has just come from this mesh, so the lookup can do without validating it.
    impl.Mesh->Mesh->getTileAndPolyByRefUnsafe(ref, &tile, &polygon);
    return NavigationPoint{nearest, distance, Detail::FromRecastArea(polygon->getArea())};
}

// The path is emptied and set to Invalid first, so each early return leaves no corners and a
// length of 0.
PathStatus NavigationWorld::FindPath(Vec3 from, Vec3 to, AreaMask areas, NavigationPath& path) const {
    if (!Finite(from) || !Finite(to)) {
        throw Foundation::ArgumentOutOfRangeError("from", "The path ends must be finite.");
    }
    Impl& impl = *_impl;
    path.Corners.clear();
    path.Length = 0.0f;
    path.Status = PathStatus::Invalid;
    const dtQueryFilter filter = impl.MakeFilter(areas);
    Vec3 start(0.0f);
    Vec3 end(0.0f);
    // Both ends are snapped to the mesh, and the path runs between the snapped points. Length
    // leaves out the gap to the points given.
    const dtPolyRef startRef = impl.Nearest(from, Detail::PathSearchHalfExtents, filter, start);
    const dtPolyRef endRef = impl.Nearest(to, Detail::PathSearchHalfExtents, filter, end);
    if (startRef == 0 || endRef == 0) {
        return path.Status;
    }
    int polygonCount = 0;
    const dtStatus found = impl.Query->findPath(startRef, endRef, Detail::Ptr(start), Detail::Ptr(end), &filter,
                                                impl.Polygons.data(), &polygonCount, Detail::MaxPathPolygons);
    if (dtStatusFailed(found) || polygonCount == 0) {
        return path.Status;
    }
    // When the goal can't be reached, Detour succeeds with a path to the closest polygon it found,
    // so success alone does not mean arrival.
    bool complete = !dtStatusDetail(found, DT_PARTIAL_RESULT) &&
                    impl.Polygons[static_cast<std::size_t>(polygonCount - 1)] == endRef;
    if (!complete) {
        // A partial path ends on the last polygon reached, so the goal is pulled onto that polygon
        // before the corners are worked out.
        float closest[3];
        if (dtStatusFailed(impl.Query->closestPointOnPoly(impl.Polygons[static_cast<std::size_t>(polygonCount - 1)],
                                                          Detail::Ptr(end), closest, nullptr))) {
            return path.Status;
        }
        end = Detail::ToVec3(closest);
    }
    int cornerCount = 0;
    const dtStatus straight = impl.Query->findStraightPath(
        Detail::Ptr(start), Detail::Ptr(end), impl.Polygons.data(), polygonCount, impl.CornerPoints.data(),
        impl.CornerFlags.data(), impl.CornerPolygons.data(), &cornerCount, Detail::MaxPathCorners);
    if (dtStatusFailed(straight) || cornerCount == 0) {
        return path.Status;
    }
    // A corner list cut short by the buffer does not reach the goal, so it counts as Partial.
    complete = complete && !dtStatusDetail(straight, DT_BUFFER_TOO_SMALL);
    for (int i = 0; i < cornerCount; ++i) {
        const Vec3 corner = Detail::ToVec3(&impl.CornerPoints[static_cast<std::size_t>(i) * 3]);
        // The first corner adds no length. Corners at x-z (0, 0), (3, 0) and (3, 4) give 3 + 4 =
        // 7.
        if (!path.Corners.empty()) {
            path.Length += glm::length(corner - path.Corners.back());
        }
        path.Corners.push_back(corner);
    }
    path.Status = complete ? PathStatus::Complete : PathStatus::Partial;
    return path.Status;
}

// Returns true when the way is blocked. A start off the mesh counts as blocked at once, at the
// given point with distance 0, and a failed cast as blocked at the snapped start.
bool NavigationWorld::Raycast(Vec3 from, Vec3 to, AreaMask areas, NavigationRaycastHit& hit) const {
    if (!Finite(from) || !Finite(to)) {
        throw Foundation::ArgumentOutOfRangeError("from", "The ray ends must be finite.");
    }
    Impl& impl = *_impl;
    const dtQueryFilter filter = impl.MakeFilter(areas);
    Vec3 start(0.0f);
    const dtPolyRef startRef = impl.Nearest(from, Detail::RayStartHalfExtents, filter, start);
    hit = NavigationRaycastHit{};
    if (startRef == 0) {
        hit.Hit = true;
        hit.Position = from;
        return true;
    }
    float t = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    int polygonCount = 0;
    const dtStatus status = impl.Query->raycast(startRef, Detail::Ptr(start), Detail::Ptr(to), &filter, &t, normal,
                                                impl.Polygons.data(), &polygonCount, Detail::MaxPathPolygons);
    if (dtStatusFailed(status)) {
        hit.Hit = true;
        hit.Position = start;
        return true;
    }
    // Detour leaves t at FLT_MAX when the ray meets no wall before its end.
    if (t == FLT_MAX) {
        hit.Position = to;
        hit.Distance = glm::length(to - start);
        return false;
    }
    hit.Hit = true;
    // t is the fraction of the way from the snapped start: from x 0 to x 10, a t of 0.25 gives x
    // 2.5. The height is interpolated along the same line and not read from the mesh.
    hit.Position = start + (to - start) * t;
    hit.Normal = Detail::ToVec3(normal);
    hit.Distance = glm::length(hit.Position - start);
    return true;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation
