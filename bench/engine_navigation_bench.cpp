// Navigation costs: building the navmesh of the test store and of a full-size
// store (the default profile volume, 104 x 76 m, 0.08 m voxels, 60 shelves) on
// one thread and on the default threads, beside the baseline of the same run:
// bare Recast building the same geometry tile by tile (triangles rasterised per
// tile, watershed regions, detail mesh, one thread); a shelf placed in and taken
// out of the full-size store, rebuilding only the tiles under it; one 60 Hz tick
// with 100 walking customers (crowd update, every customer's target resolved
// within 0.3 m, a new destination on arrival) and four employee path queries;
// and single path queries across the store. allocations_per_tick counts our
// heap and Recast/Detour's; a warm tick should not allocate.

#include <benchmark/benchmark.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/physics_world.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Engine::Navigation;
using Engine::Vec3;

// Adds to the same counter as the rest of the heap, so one number covers both sides. The relaxed
// increment is enough because only the total is read, and no other data is ordered by it. Memory
// comes from malloc because CountedFree hands it to free.
void* CountedDetourAlloc(std::size_t size, dtAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void* CountedRecastAlloc(std::size_t size, rcAllocHint) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* memory) { std::free(memory); }

// Scoped switch for the process-wide allocation hooks of Detour and Recast: the constructor
// installs the counting pair, and the destructor passes null, which puts the libraries' default
// allocators back. Declare it before anything that allocates through them and let it outlive those
// objects, so that memory is released by the pair that allocated it.
struct CountRecastAllocations {
    CountRecastAllocations() {
        dtAllocSetCustom(CountedDetourAlloc, CountedFree);
        rcAllocSetCustom(CountedRecastAlloc, CountedFree);
    }
    ~CountRecastAllocations() {
        dtAllocSetCustom(nullptr, nullptr);
        rcAllocSetCustom(nullptr, nullptr);
    }
};

// The area name has to match the string that Store looks up with IndexOf, since the test layout is
// built from that index.
NavigationSettings StoreSettings() {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    return settings;
}

// A started engine with the test layout in its active scene, plus a navigation world that is not
// built yet: callers run Build themselves so they can decide whether it is timed. Member order
// matters. The constructor body needs both Instance and World to fill Layout, and destruction in
// reverse order drops World before the engine.
struct Store {
    Engine::EngineInstance Instance{Engine::Testing::TestOptions()};
    NavigationWorld World{StoreSettings()};
    Testing::TestStore Layout;

    Store() {
        Instance.Scenes().Register("Main", [](Engine::Scene) {});
        Instance.Start("Main");
        Layout = Testing::BuildTestStore(Instance, World.Areas().IndexOf("StaffOnly"));
        // Runs after the last object is placed, so a caller can build straight after construction.
        Instance.Physics().SyncTransforms();
    }
    Engine::Scene Scene() { return Instance.Scenes().ActiveScene(); }
};

void BuildTestStoreNavmesh(benchmark::State& state) {
    Store store;
    int polygons = 0;
    for (auto _ : state) {
        // Only the build is inside the timed loop; starting the engine and laying out the scene
        // happen once before it. Each pass builds into the same world again.
        polygons = store.World.Build(store.Scene(), store.Layout.Profile).Polygons;
    }
    state.counters["polygons"] = polygons;
}
// Wall-clock time is reported because a build may spread over worker threads, whose work the main
// thread's CPU time would leave out.
BENCHMARK(BuildTestStoreNavmesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full-size store: a 104 x 76 m ground and 60 shelves of 1 x 1.8 x 5 m in rows.
const Vec3 FullSizeGroundCentre{0.0f, -0.05f, -5.0f};
// With its centre at y = -0.05 and a height of 0.1, the ground's top face lies at y = 0. It spans
// x from -52 to 52 and z from -43 to 33.
const Vec3 FullSizeGroundSize{104.0f, 0.1f, 76.0f};
const Vec3 FullSizeShelfSize{1.0f, 1.8f, 5.0f};
// Columns step 6 m along x and rows 8 m along z: row 0, column 0 is at (-27, -30), and row 5,
// column 9 at (27, 10). With 1 x 5 m shelves that leaves aisles of 5 m between columns and 3 m
// between rows. The height of 0.9 is half a shelf, so its base stands on y = 0.
Vec3 FullSizeShelfCentre(int row, int column) {
    return {-27.0f + 6.0f * static_cast<float>(column), 0.9f, -30.0f + 8.0f * static_cast<float>(row)};
}

// Holds only the engine and the scene; the benchmarks create their own NavigationWorld after it,
// with the settings they want to measure. The boxes here and those in
// BareRecastFullSizeStoreNavmesh must stay the same, or the two timings no longer compare.
struct FullSizeStore {
    // The member has the same name as the namespace. Lookup in front of :: skips variables, so
    // Engine::Scene still means the namespace, while Engine.Scenes() uses this object.
    Engine::EngineInstance Engine{Engine::Testing::TestOptions()};

    FullSizeStore() {
        Engine.Scenes().Register("Main", [](Engine::Scene) {});
        Engine.Start("Main");
        Testing::AddTestBox(Engine, "Ground", FullSizeGroundCentre, FullSizeGroundSize, true);
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 10; ++column) {
                Testing::AddTestBox(Engine, "Shelf", FullSizeShelfCentre(row, column), FullSizeShelfSize);
            }
        }
        Engine.Physics().SyncTransforms();
    }
    Engine::Scene Scene() { return Engine.Scenes().ActiveScene(); }
};

// Arg: build threads (0 = the default, the machine's threads up to 8).
void BuildFullSizeStoreNavmesh(benchmark::State& state) {
    FullSizeStore store;
    NavigationSettings settings = StoreSettings();
    settings.BuildThreads = static_cast<int>(state.range(0));
    NavigationWorld world(settings);
    const NavigationProfile profile;  // the default volume and voxel size
    int polygons = 0;
    for (auto _ : state) {
        polygons = world.Build(store.Scene(), profile).Polygons;
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BuildFullSizeStoreNavmesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The baseline: bare Recast, the same boxes as triangles, tile by tile ----

struct TriangleSoup {
    // Three floats per vertex, and in Triangles three vertex indices per triangle: the flat layout
    // Recast takes.
    std::vector<float> Vertices;
    std::vector<int> Triangles;

    void AddBox(Vec3 centre, Vec3 size) {
        // Index of the box's first vertex. The face table counts corners from 0 to 7, so this
        // offset lets many boxes share the arrays; the second box starts at 8.
        const int first = static_cast<int>(Vertices.size() / 3);
        for (int i = 0; i < 8; ++i) {
            // The bits of i pick the corner: bit 0 is x, bit 1 is y and bit 2 is z. Corner 5
            // (binary 101) is therefore +x, -y, +z. The half-unit offset is scaled by size per
            // component before the centre is added.
            const Vec3 corner = centre + Vec3((i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.5f : -0.5f,
                                              (i & 4) != 0 ? 0.5f : -0.5f) *
                                             size;
            Vertices.insert(Vertices.end(), {corner.x, corner.y, corner.z});
        }
        // Counter-clockwise seen from outside (Recast's winding: upward faces are walkable).
        const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        // The top face is {2, 6, 7} and {2, 7, 3}, the corners with bit 1 set. From corner 2 the
        // edges to 6 and 7 run along +z and +x+z, and their cross product points to +y. Swapping
        // two indices would turn that face downwards and make it unwalkable.
        for (const auto& face : faces) {
            Triangles.insert(Triangles.end(), {first + face[0], first + face[1], first + face[2]});
        }
    }
};

// Owns the intermediate Recast results of one tile, so every early return in BuildBareTile
// releases them.
struct BareHeightfields {
    rcHeightfield* Solid = rcAllocHeightfield();
    rcCompactHeightfield* Compact = rcAllocCompactHeightfield();
    rcContourSet* Contours = rcAllocContourSet();
    rcPolyMesh* Polygons = rcAllocPolyMesh();
    rcPolyMeshDetail* Detail = rcAllocPolyMeshDetail();
    ~BareHeightfields() {
        rcFreeHeightField(Solid);
        rcFreeCompactHeightfield(Compact);
        rcFreeContourSet(Contours);
        rcFreePolyMesh(Polygons);
        rcFreePolyMeshDetail(Detail);
    }
};

// One tile as Recast's tiled sample builds it; false when Recast fails.
bool BuildBareTile(rcContext& context, const rcConfig& whole, int tx, int tz, const TriangleSoup& soup,
                   const std::vector<unsigned char>& areas, dtNavMesh& mesh) {
    // Works on a copy, because the bounds are narrowed to one tile while whole keeps the origin
    // that tiles are counted from.
    rcConfig cfg = whole;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The tile's bounds are widened by the border on both sides in x and z, so neighbouring tiles
    // overlap and walls just past the edge still affect erosion and regions. The result is
    // tileSize + 2 * borderSize cells wide, which is what cfg.width and cfg.height hold. The y
    // range stays that of the whole volume.
    cfg.bmin[0] = whole.bmin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[2] = whole.bmin[2] + static_cast<float>(tz) * tileWorld - border;
    cfg.bmax[0] = whole.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[2] = whole.bmin[2] + static_cast<float>(tz + 1) * tileWorld + border;
    BareHeightfields hf;
    const int vertexCount = static_cast<int>(soup.Vertices.size() / 3);
    const int triangleCount = static_cast<int>(soup.Triangles.size() / 3);
    // The complete soup goes in for each tile; Recast clips away what lies outside the tile's
    // bounds.
    if (!rcCreateHeightfield(&context, *hf.Solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcRasterizeTriangles(&context, soup.Vertices.data(), vertexCount, soup.Triangles.data(), areas.data(),
                              triangleCount, *hf.Solid, cfg.walkableClimb)) {
        return false;
    }
    // The order matters: this filter can make spans walkable again, so the ledge filter has to run
    // after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *hf.Solid);
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *hf.Solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *hf.Solid);
    // Each step reads what the one before wrote, and the chain stops at the first failure. Erosion
    // comes before the distance field so that regions form only where the agent's centre fits, and
    // the watershed regions need that field. Passing the border size keeps the padding out of the
    // contours.
    if (!rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *hf.Solid, *hf.Compact) ||
        !rcErodeWalkableArea(&context, cfg.walkableRadius, *hf.Compact) || !rcBuildDistanceField(&context, *hf.Compact) ||
        !rcBuildRegions(&context, *hf.Compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&context, *hf.Compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *hf.Contours)) {
        return false;
    }
    // A tile without walkable floor is a success with nothing to add. Returning false would make
    // the caller abandon the whole run.
    if (hf.Contours->nconts == 0) {
        return true;
    }
    if (!rcBuildPolyMesh(&context, *hf.Contours, cfg.maxVertsPerPoly, *hf.Polygons) ||
        !rcBuildPolyMeshDetail(&context, *hf.Polygons, *hf.Compact, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *hf.Detail)) {
        return false;
    }
    // Checked before the Detour step, because dtCreateNavMeshData fails on a mesh without polygons
    // and an empty tile would then count as an error.
    if (hf.Polygons->npolys == 0) {
        return true;
    }
    // Detour's query filter passes a polygon only if it shares a flag bit with the filter, so a
    // polygon left at 0 could not be used by queries.
    for (int i = 0; i < hf.Polygons->npolys; ++i) {
        hf.Polygons->flags[i] = 1;
    }
    dtNavMeshCreateParams params{};
    params.verts = hf.Polygons->verts;
    params.vertCount = hf.Polygons->nverts;
    params.polys = hf.Polygons->polys;
    params.polyAreas = hf.Polygons->areas;
    params.polyFlags = hf.Polygons->flags;
    params.polyCount = hf.Polygons->npolys;
    params.nvp = hf.Polygons->nvp;
    params.detailMeshes = hf.Detail->meshes;
    params.detailVerts = hf.Detail->verts;
    params.detailVertsCount = hf.Detail->nverts;
    params.detailTris = hf.Detail->tris;
    params.detailTriCount = hf.Detail->ntris;
    // Detour takes these three in world units, unlike the fields of the same names in cfg, which
    // are voxel counts.
    params.walkableHeight = 1.8f;
    params.walkableRadius = 0.25f;
    params.walkableClimb = 0.3f;
    params.tileX = tx;
    // Detour calls the second horizontal tile axis y; here it runs along world z.
    params.tileY = tz;
    // The bounds come from the polygon mesh and not from cfg, since Recast has already taken the
    // border off there.
    std::memcpy(params.bmin, hf.Polygons->bmin, sizeof(params.bmin));
    std::memcpy(params.bmax, hf.Polygons->bmax, sizeof(params.bmax));
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        return false;
    }
    // With DT_TILE_FREE_DATA the mesh owns the data once addTile succeeds and frees it with the
    // tile. On failure ownership stays here, hence the dtFree.
    if (dtStatusFailed(mesh.addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        return false;
    }
    return true;
}

void BareRecastFullSizeStoreNavmesh(benchmark::State& state) {
    TriangleSoup soup;
    soup.AddBox(FullSizeGroundCentre, FullSizeGroundSize);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 10; ++column) {
            soup.AddBox(FullSizeShelfCentre(row, column), FullSizeShelfSize);
        }
    }
    const NavigationProfile profile;
    rcConfig cfg{};
    cfg.cs = profile.VoxelSize;
    cfg.ch = profile.VoxelSize * 0.5f;
    cfg.walkableSlopeAngle = profile.AgentMaxSlope;
    // Rounding goes to the strict side: height and radius up, climb down. For example, a 0.25 m
    // radius over 0.08 m voxels is 3.125 and becomes 4 cells, and a 0.3 m climb over 0.04 m steps
    // is 7.5 and becomes 7.
    cfg.walkableHeight = static_cast<int>(std::ceil(profile.AgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(profile.AgentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(profile.AgentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region limits are areas in cells. At 0.08 m voxels, 64 cells are about 0.41 square metres
    // and 400 cells 2.56.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // The polygon mesh is passed on to Detour, which rejects polygons with more vertices than
    // this.
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = profile.TileSize;
    // Erosion at a tile's edge needs to see at least a radius of cells beyond it; three more are
    // kept as padding.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    const Vec3 min = profile.Volume.Min();
    const Vec3 max = profile.Volume.Max();
    // Copies three floats starting at x, which relies on Vec3 storing x, y and z next to each
    // other.
    std::memcpy(cfg.bmin, &min.x, sizeof(cfg.bmin));
    std::memcpy(cfg.bmax, &max.x, sizeof(cfg.bmax));
    int cellsX = 0;
    int cellsZ = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cellsX, &cellsZ);
    // Rounds up so that a partly covered last tile is still built: 1300 cells in tiles of 128
    // would give 1427 / 128 = 11.
    const int tilesX = (cellsX + cfg.tileSize - 1) / cfg.tileSize;
    const int tilesZ = (cellsZ + cfg.tileSize - 1) / cfg.tileSize;
    // False turns off Recast's logging and timers, which would otherwise add to the measured time.
    rcContext context(false);
    // Starts at 0, Recast's unwalkable area, because the marking below writes only the triangles
    // that are flat enough. It does not depend on the tile, so it is done once, outside the timed
    // loop.
    std::vector<unsigned char> areas(soup.Triangles.size() / 3, 0);
    rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, soup.Vertices.data(),
                            static_cast<int>(soup.Vertices.size() / 3), soup.Triangles.data(),
                            static_cast<int>(areas.size()), areas.data());
    int polygons = 0;
    for (auto _ : state) {
        // A new mesh per iteration, so creating and freeing it are part of the measured time. The
        // deleter also covers the early returns.
        std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
        dtNavMeshParams params{};
        // The origin and tile size must match the ones BuildBareTile uses for its bounds, or tiles
        // would land in the wrong grid cell.
        std::memcpy(params.orig, cfg.bmin, sizeof(params.orig));
        params.tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
        params.tileHeight = params.tileWidth;
        // The two limits share the bits of a polygon reference: 1024 tiles take 10 and 4096
        // polygons take 12. With 32-bit references that leaves 10 for the salt, the fewest that
        // init accepts, so raising either limit makes it fail.
        params.maxTiles = 1024;
        params.maxPolys = 1 << 12;
        if (dtStatusFailed(mesh->init(&params))) {
            state.SkipWithError("navmesh initialisation");
            return;
        }
        for (int tz = 0; tz < tilesZ; ++tz) {
            for (int tx = 0; tx < tilesX; ++tx) {
                if (!BuildBareTile(context, cfg, tx, tz, soup, areas, *mesh)) {
                    state.SkipWithError("Recast failed");
                    return;
                }
            }
        }
        polygons = 0;
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            // The cast selects the public const overload of getTile; the non-const one is private.
            // Slots that hold no tile have a null header and count as 0.
            const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(i);
            polygons += tile != nullptr && tile->header != nullptr ? tile->header->polyCount : 0;
        }
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BareRecastFullSizeStoreNavmesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shelf placed in the full-size store's open floor, then taken away: each
// iteration is one change, the tiles under the shelf rebuilt (agents planning
// again included).
void ShelfChangeRebuildsItsTiles(benchmark::State& state) {
    FullSizeStore store;
    NavigationWorld world(StoreSettings());
    // RebuildArea replaces only part of a navmesh, so the whole store is built first, untimed.
    world.Build(store.Scene(), NavigationProfile{});
    // Clear of the rows: the last one is centred at z = 10 and ends at 12.5.
    const Engine::Bounds footprint{{5.0f, 0.9f, 18.0f}, {1.0f, 0.9f, 0.5f}};
    Engine::SceneObject* shelf = nullptr;
    int tiles = 0;
    for (auto _ : state) {
        // The pointer doubles as the state: null means the floor is empty and this pass places the
        // shelf, otherwise it removes it. The reported time is thus a mean over both kinds of
        // change, with the scene edit included.
        if (shelf == nullptr) {
            shelf = &Testing::AddTestBox(store.Engine, "PlacedShelf", footprint.Center, footprint.Size());
            store.Engine.Physics().SyncTransforms();
        } else {
            shelf->DestroyImmediate();
            shelf = nullptr;
        }
        tiles = world.RebuildArea(store.Scene(), footprint).TilesBuilt;
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(ShelfChangeRebuildsItsTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void HundredCustomersTick(benchmark::State& state) {
    // Declared outside the inner block so that the store and its navmesh are destroyed while the
    // counting hooks are still installed.
    CountRecastAllocations counting;
    {
        Store store;
        NavigationWorld& world = store.World;
        world.Build(store.Scene(), store.Layout.Profile);
        const Testing::TestStore& layout = store.Layout;
        const std::array<Vec3, 10> targets = {
            layout.WestAisleBack, layout.MiddleAisleBack, layout.EastAisleBack, layout.Door,
            layout.WestPortal,    layout.EastPortal,      Vec3(-6.0f, 0.0f, 3.0f), Vec3(6.0f, 0.0f, 5.0f),
            Vec3(0.0f, 0.0f, 1.0f), layout.SideStripAtBackDoor};
        struct Walker {
            AgentId Agent;
            std::size_t Target = 0;
        };
        std::vector<Walker> walkers;
        for (int i = 0; i < 100; ++i) {
            // Spreads the walkers along a slanted line from (-13, -5) to about (12.74, -1.04).
            // Speeds rise from 1.0 to 1.495, so they do not move in step.
            const Vec3 start(-13.0f + 0.26f * static_cast<float>(i), 0.0f, -5.0f + 0.04f * static_cast<float>(i));
            const AgentId agent =
                *world.AddAgent(start, AgentParams{.Speed = 1.0f + 0.005f * static_cast<float>(i),
                                                   .StoppingDistance = 0.08f,
                                                   .Areas = layout.CustomerAreas});
            walkers.push_back({agent, static_cast<std::size_t>(i) % targets.size()});
            world.SetDestination(agent, targets[walkers.back().Target]);
        }
        NavigationPath path;
        int arrivals = 0;
        std::size_t query = 0;
        const auto tick = [&] {
            world.Step(1.0 / 60.0);
            for (Walker& walker : walkers) {
                // Runs before the pending check, so each tick pays for 100 lookups whatever state
                // the walkers are in. If nothing is found within range, the raw target is used.
                const auto resolved = world.FindNearest(targets[walker.Target], 0.3f, layout.CustomerAreas);
                const Vec3 target = resolved ? resolved->Position : targets[walker.Target];
                // While a path is pending its status is not a result yet; judging it now could
                // send the walker on too early.
                if (world.IsPathPending(walker.Agent)) {
                    continue;
                }
                const Vec3 at = world.Position(walker.Agent);
                // The arrival radius is twice the stopping distance of 0.08, so a walker that
                // halts a little short still counts. A path that is not complete also counts as an
                // arrival, which keeps walkers from waiting at a target they cannot reach.
                if (glm::length(at - target) <= 0.16f || world.GetPathStatus(walker.Agent) != PathStatus::Complete) {
                    ++arrivals;
                    // Steps of 3 through 10 targets share no factor, so a walker visits them all
                    // before repeating: 0, 3, 6, 9, 2, 5, 8, 1, 4, 7.
                    walker.Target = (walker.Target + 3) % targets.size();
                    world.SetDestination(walker.Agent, targets[walker.Target]);
                }
            }
            // The counter carries on across ticks: the first tick asks for 0 to 5, 1 to 6, 2 to 7
            // and 3 to 8, the next starts at 4 to 9. All queries write into the same path object.
            for (int i = 0; i < 4; ++i, ++query) {
                world.FindPath(targets[query % targets.size()], targets[(query + 5) % targets.size()], AllAreas, path);
            }
        };
        // Ten simulated seconds of warm-up, so that buffers have grown and walkers are spread out
        // before counting starts. The arrivals are reset and the allocation counter read only
        // after it.
        for (int i = 0; i < 600; ++i) {
            tick();
        }
        arrivals = 0;
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            tick();
        }
        state.counters["allocations_per_tick"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
        state.counters["arrivals_per_tick"] =
            static_cast<double>(arrivals) / static_cast<double>(state.iterations());
    }
}
BENCHMARK(HundredCustomersTick)->Unit(benchmark::kMicrosecond);

void PathAcrossTheStore(benchmark::State& state) {
    CountRecastAllocations counting;
    {
        Store store;
        store.World.Build(store.Scene(), store.Layout.Profile);
        NavigationPath path;
        // One query before the counter is read, so that first-use allocations are not charged to
        // the measured ones.
        store.World.FindPath(store.Layout.WestPortal, store.Layout.SideStripAtBackDoor, store.Layout.CustomerAreas,
                             path);
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            store.World.FindPath(store.Layout.WestPortal, store.Layout.SideStripAtBackDoor, store.Layout.CustomerAreas,
                                 path);
            // Marks the result as used, so the compiler cannot drop the work that produces it.
            benchmark::DoNotOptimize(path.Length);
        }
        state.counters["allocations_per_query"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
        state.counters["corners"] = static_cast<double>(path.Corners.size());
    }
}
BENCHMARK(PathAcrossTheStore)->Unit(benchmark::kMicrosecond);

}  // namespace
