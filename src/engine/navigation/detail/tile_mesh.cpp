#include "engine/navigation/detail/tile_mesh.hpp"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

namespace {

constexpr int ExpectedLayersPerTile = 4;
constexpr int MaximumTileBits = 12;  // leaves 10 bits: 1,024 polygons a tile
constexpr int MaximumLayersPerTile = 32;
constexpr int MaximumSpanHeight = 8000;  // Recast keeps span heights in 13 bits
constexpr float EdgeMaxLength = 12.0f;
constexpr float EdgeMaxError = 1.3f;
constexpr std::size_t AllocatorStart = 64 * 1024;
constexpr std::size_t AllocatorAlignment = 16;

[[noreturn]] void RefuseProfile(const std::string& message) { throw Foundation::ArgumentError(message, "profile"); }

[[noreturn]] void Fail(const std::string& what) {
    throw Foundation::InvalidOperationError("Navigation build failed: " + what + ".");
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Owned {
    rcHeightfield* Solid = nullptr;
    rcCompactHeightfield* Compact = nullptr;
    rcHeightfieldLayerSet* Layers = nullptr;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        rcFreeHeightField(Solid);
        rcFreeCompactHeightfield(Compact);
        rcFreeHeightfieldLayerSet(Layers);
    }
};

struct GridConfig {
    rcConfig Recast{};
    int TilesX = 0;
    int TilesZ = 0;
};

GridConfig MakeConfig(const NavigationProfile& profile) {
    GridConfig grid;
    rcConfig& cfg = grid.Recast;
    cfg.cs = profile.VoxelSize;
    cfg.ch = profile.VoxelSize * 0.5f;
    cfg.walkableSlopeAngle = profile.AgentMaxSlope;
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(profile.AgentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(profile.AgentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(profile.AgentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(EdgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = EdgeMaxError;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = profile.TileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    const Vec3 min = profile.Volume.Min();
    const Vec3 max = profile.Volume.Max();
    cfg.bmin[0] = min.x;
    cfg.bmin[1] = min.y;
    cfg.bmin[2] = min.z;
    cfg.bmax[0] = max.x;
    cfg.bmax[1] = max.y;
    cfg.bmax[2] = max.z;
    int gridWidth = 0;
    int gridHeight = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gridWidth, &gridHeight);
    grid.TilesX = (gridWidth + cfg.tileSize - 1) / cfg.tileSize;
    grid.TilesZ = (gridHeight + cfg.tileSize - 1) / cfg.tileSize;
    return grid;
}

int Log2Ceil(int value) {
    int bits = 0;
    while ((1 << bits) < value) {
        ++bits;
    }
    return bits;
}

// Rasterises one convex collider as a solid: every cell column it covers gets
// one span from its lowest point to its highest, with the area of its top
// surface. (Recast rasterises surfaces: a box would otherwise leave the floor
// inside it open wherever its top is higher than an agent.) `scratch` is a
// heightfield of the tile's size; the columns used are emptied again (their
// spans stay in its pools until it is freed).
bool RasterizeSolid(rcContext& context, const rcConfig& cfg, const GatheredGeometry& geometry,
                    const GatheredShape& shape, rcHeightfield& scratch, rcHeightfield& solid) {
    const auto cell = [&cfg](float at, float origin) { return static_cast<int>(std::floor((at - origin) / cfg.cs)); };
    const int x0 = std::max(0, cell(shape.MinX, cfg.bmin[0]));
    const int x1 = std::min(cfg.width - 1, cell(shape.MaxX, cfg.bmin[0]));
    const int z0 = std::max(0, cell(shape.MinZ, cfg.bmin[2]));
    const int z1 = std::min(cfg.height - 1, cell(shape.MaxZ, cfg.bmin[2]));
    if (x0 > x1 || z0 > z1) {
        return false;
    }
    const auto first = static_cast<std::size_t>(shape.FirstTriangle);
    if (!rcRasterizeTriangles(&context, geometry.Vertices.data(), static_cast<int>(geometry.Vertices.size() / 3),
                              &geometry.Triangles[first * 3], &geometry.TriangleAreas[first], shape.TriangleCount,
                              scratch, cfg.walkableClimb)) {
        Fail("rasterisation");
    }
    bool any = false;
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            rcSpan*& column = scratch.spans[x + z * cfg.width];
            const rcSpan* span = column;
            if (span == nullptr) {
                continue;
            }
            column = nullptr;
            const auto bottom = static_cast<unsigned short>(span->smin);
            while (span->next != nullptr) {
                span = span->next;
            }
            if (!rcAddSpan(&context, solid, x, z, bottom, static_cast<unsigned short>(span->smax),
                           static_cast<unsigned char>(span->area), cfg.walkableClimb)) {
                Fail("out of memory for spans");
            }
            any = true;
        }
    }
    return any;
}

// Rasterises tile (tx, tz) into tile-cache layers and adds them to the cache.
void BuildTileLayers(rcContext& context, const GridConfig& grid, int tx, int tz, const GatheredGeometry& geometry,
                     TileMesh& mesh) {
    rcConfig cfg = grid.Recast;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = grid.Recast.bmin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[2] = grid.Recast.bmin[2] + static_cast<float>(tz) * tileWorld - border;
    cfg.bmax[0] = grid.Recast.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[2] = grid.Recast.bmin[2] + static_cast<float>(tz + 1) * tileWorld + border;

    Owned owned;
    Owned scratch;
    owned.Solid = rcAllocHeightfield();
    scratch.Solid = rcAllocHeightfield();
    if (owned.Solid == nullptr || scratch.Solid == nullptr ||
        !rcCreateHeightfield(&context, *owned.Solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcCreateHeightfield(&context, *scratch.Solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        Fail("out of memory for a heightfield");
    }
    bool any = false;
    for (const GatheredShape& shape : geometry.Shapes) {
        any = RasterizeSolid(context, cfg, geometry, shape, *scratch.Solid, *owned.Solid) || any;
    }
    rcFreeHeightField(scratch.Solid);
    scratch.Solid = nullptr;
    if (!any) {
        return;
    }
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *owned.Solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *owned.Solid);

    owned.Compact = rcAllocCompactHeightfield();
    if (owned.Compact == nullptr ||
        !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *owned.Solid, *owned.Compact)) {
        Fail("out of memory for a compact heightfield");
    }
    rcFreeHeightField(owned.Solid);
    owned.Solid = nullptr;
    if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *owned.Compact)) {
        Fail("erosion");
    }
    for (const GatheredVolume& volume : geometry.Volumes) {
        if (volume.MaxX < cfg.bmin[0] || volume.MinX > cfg.bmax[0] || volume.MaxZ < cfg.bmin[2] ||
            volume.MinZ > cfg.bmax[2]) {
            continue;
        }
        rcMarkConvexPolyArea(&context, volume.Outline.data(), static_cast<int>(volume.Outline.size() / 3),
                             volume.MinY, volume.MaxY, volume.Area, *owned.Compact);
    }

    owned.Layers = rcAllocHeightfieldLayerSet();
    if (owned.Layers == nullptr ||
        !rcBuildHeightfieldLayers(&context, *owned.Compact, cfg.borderSize, cfg.walkableHeight, *owned.Layers)) {
        Fail("layering");
    }
    for (int i = 0; i < std::min(owned.Layers->nlayers, MaximumLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = owned.Layers->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = tz;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
        std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(mesh.Compressor.get(), &header, layer.heights, layer.areas,
                                                 layer.cons, &data, &dataSize))) {
            Fail("tile layer encoding");
        }
        if (dtStatusFailed(mesh.Cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            Fail("more tile layers than the tile cache holds");
        }
    }
}

}  // namespace

TileBuildAllocator::TileBuildAllocator() : _buffer(AllocatorStart) {}

TileBuildAllocator::~TileBuildAllocator() { reset(); }

void TileBuildAllocator::reset() {
    for (void* memory : _overflow) {
        std::free(memory);
    }
    _overflow.clear();
    if (_wanted > _buffer.size()) {
        _buffer.assign(_wanted * 2, 0);
    }
    _top = 0;
    _wanted = 0;
}

void* TileBuildAllocator::alloc(std::size_t size) {
    const std::size_t start = (_top + AllocatorAlignment - 1) / AllocatorAlignment * AllocatorAlignment;
    _wanted = std::max(_wanted, start + size);
    if (start + size <= _buffer.size()) {
        _top = start + size;
        return _buffer.data() + start;
    }
    _top = start + size;
    void* memory = std::malloc(size);
    if (memory != nullptr) {
        _overflow.push_back(memory);
    }
    return memory;
}

void TileBuildAllocator::free(void* /*memory*/) {}

dtStatus PassThroughCompressor::compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                                         int maxCompressedSize, int* compressedSize) {
    if (bufferSize > maxCompressedSize) {
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    }
    std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

dtStatus PassThroughCompressor::decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                                           int maxBufferSize, int* bufferSize) {
    if (compressedSize > maxBufferSize) {
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

void AreaFlagsProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i) {
        const int area = FromRecastArea(polyAreas[i]);
        polyFlags[i] = area >= 0 && area < MaximumAreas ? static_cast<unsigned short>(1u << area)
                                                        : static_cast<unsigned short>(0);
    }
    params->offMeshConCount = 0;
}

void ValidateProfile(const NavigationProfile& profile, const NavigationAreas& areas) {
    const Vec3 extents = profile.Volume.Extents;
    if (!Finite(profile.Volume.Center) || !Finite(extents) || !(extents.x > 0.0f) || !(extents.y > 0.0f) ||
        !(extents.z > 0.0f)) {
        RefuseProfile("Navigation volume is empty or inverted.");
    }
    if (!(profile.VoxelSize >= 0.01f && profile.VoxelSize <= 1.0f)) {
        RefuseProfile("Navigation voxel size must lie between 0.01 and 1.");
    }
    if (profile.TileSize < 16 || profile.TileSize > 255) {
        RefuseProfile("Navigation tile size must lie between 16 and 255 cells.");
    }
    const auto positive = [](float value) { return std::isfinite(value) && value > 0.0f; };
    const auto notNegative = [](float value) { return std::isfinite(value) && value >= 0.0f; };
    if (!positive(profile.AgentRadius) || !positive(profile.AgentHeight) || !notNegative(profile.AgentMaxClimb) ||
        !notNegative(profile.AgentMaxSlope) || profile.AgentMaxSlope > 90.0f) {
        RefuseProfile("Navigation agent settings must be positive (climb and slope may be 0; slope at most 90).");
    }
    if (!areas.Contains(profile.DefaultArea)) {
        RefuseProfile("Navigation default area is not defined.");
    }
    const GridConfig grid = MakeConfig(profile);
    if (static_cast<double>(grid.TilesX) * grid.TilesZ * ExpectedLayersPerTile > (1 << MaximumTileBits)) {
        RefuseProfile("Navigation volume needs more tiles than one mesh holds; use larger tiles or voxels.");
    }
    if (extents.y * 2.0f / grid.Recast.ch > static_cast<float>(MaximumSpanHeight)) {
        RefuseProfile("Navigation volume is too tall for its voxel size.");
    }
}

TileMesh BuildTileMesh(const GatheredGeometry& geometry, const NavigationProfile& profile, int obstaclePool,
                       int& tiles, int& polygons) {
    const GridConfig grid = MakeConfig(profile);
    const rcConfig& cfg = grid.Recast;
    TileMesh mesh;
    mesh.Allocator = std::make_unique<TileBuildAllocator>();
    mesh.Compressor = std::make_unique<PassThroughCompressor>();
    mesh.Process = std::make_unique<AreaFlagsProcess>();
    mesh.TileWorldSize = static_cast<float>(cfg.tileSize) * cfg.cs;

    const int layerSlots = grid.TilesX * grid.TilesZ * ExpectedLayersPerTile;
    dtTileCacheParams cacheParams{};
    std::memcpy(cacheParams.orig, cfg.bmin, sizeof(cacheParams.orig));
    cacheParams.cs = cfg.cs;
    cacheParams.ch = cfg.ch;
    cacheParams.width = cfg.tileSize;
    cacheParams.height = cfg.tileSize;
    cacheParams.walkableHeight = profile.AgentHeight;
    cacheParams.walkableRadius = profile.AgentRadius;
    cacheParams.walkableClimb = profile.AgentMaxClimb;
    cacheParams.maxSimplificationError = EdgeMaxError;
    cacheParams.maxTiles = layerSlots;
    cacheParams.maxObstacles = obstaclePool;
    mesh.Cache.reset(dtAllocTileCache());
    if (!mesh.Cache || dtStatusFailed(mesh.Cache->init(&cacheParams, mesh.Allocator.get(), mesh.Compressor.get(),
                                                       mesh.Process.get()))) {
        Fail("tile cache initialisation");
    }

    const int tileBits = std::min(Log2Ceil(layerSlots), MaximumTileBits);
    dtNavMeshParams meshParams{};
    std::memcpy(meshParams.orig, cfg.bmin, sizeof(meshParams.orig));
    meshParams.tileWidth = mesh.TileWorldSize;
    meshParams.tileHeight = mesh.TileWorldSize;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);
    mesh.Mesh.reset(dtAllocNavMesh());
    if (!mesh.Mesh || dtStatusFailed(mesh.Mesh->init(&meshParams))) {
        Fail("navmesh initialisation");
    }

    rcContext context(false);
    for (int tz = 0; tz < grid.TilesZ; ++tz) {
        for (int tx = 0; tx < grid.TilesX; ++tx) {
            BuildTileLayers(context, grid, tx, tz, geometry, mesh);
        }
    }
    for (int tz = 0; tz < grid.TilesZ; ++tz) {
        for (int tx = 0; tx < grid.TilesX; ++tx) {
            if (dtStatusFailed(mesh.Cache->buildNavMeshTilesAt(tx, tz, mesh.Mesh.get()))) {
                Fail("navmesh tile construction");
            }
        }
    }
    tiles = 0;
    polygons = 0;
    const dtNavMesh& built = *mesh.Mesh;
    for (int i = 0; i < built.getMaxTiles(); ++i) {
        const dtMeshTile* tile = built.getTile(i);
        if (tile != nullptr && tile->header != nullptr && tile->header->polyCount > 0) {
            ++tiles;
            polygons += tile->header->polyCount;
        }
    }
    return mesh;
}

void FlushTileCache(TileMesh& mesh) {
    bool upToDate = false;
    for (int guard = 0; guard < 1'000'000 && !upToDate; ++guard) {
        // A tile that fails to rebuild keeps its previous polygons.
        (void)mesh.Cache->update(0.0f, mesh.Mesh.get(), &upToDate);
    }
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
