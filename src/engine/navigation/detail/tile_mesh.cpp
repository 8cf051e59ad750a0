/*
 * Creates the navmesh and the tile cache of one profile and keeps the two in step as tile columns
 * are replaced. The cache holds the encoded layers and the navmesh holds the polygons built from
 * them, so ReplaceTileLayers has to put a column's layers into the cache before BuildNavMeshTiles
 * can turn them into navmesh tiles. Layers touched by obstacles take another path: FlushTileCache
 * lets the cache rebuild those itself, and BuildNavMeshTiles leaves them alone. Polygon building
 * runs on several threads that only read the cache, while changes to the navmesh stay on the
 * calling thread. Failures in Detour surface as exceptions through FailBuild.
 */
#include "engine/navigation/detail/tile_mesh.hpp"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/navigation/detail/parallel_jobs.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

namespace {

// A budget for the whole grid, not a limit per column: the slots form one pool, so a column with
// six layers fits when others use fewer than four.
constexpr int ExpectedLayersPerTile = 4;
constexpr int MaximumTileBits = 12;  // leaves 10 bits: 1,024 polygons a tile
// Sizes the arrays handed to getTilesAt, which returns no more than fit. The rasteriser stops
// encoding a column at the same number; were its limit higher, the extra layers would be missed
// here when a column is built or removed.
constexpr int MaximumLayersPerTile = 32;
constexpr int MaximumSpanHeight = 8000;  // Recast keeps span heights in 13 bits
// In world units, turned into cells by MakeTileGrid; the error below is already in cells and is
// passed on unchanged.
constexpr float EdgeMaxLength = 12.0f;
constexpr float EdgeMaxError = 1.3f;
constexpr std::size_t AllocatorStart = 64 * 1024;
constexpr std::size_t AllocatorAlignment = 16;

[[noreturn]] void RefuseProfile(const std::string& message) { throw Foundation::ArgumentError(message, "profile"); }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The smallest number of bits whose power of two is at least the value: 64 gives 6, 100 gives 7,
// and 1 or less gives 0.
int Log2Ceil(int value) {
    int bits = 0;
    while ((1 << bits) < value) {
        ++bits;
    }
    return bits;
}

// What dtTileCache::buildNavMeshTile does for a layer without obstacles, with
// this thread's allocator: the layer's Detour tile data, or none when it has
// no polygons.
DetourData BuildLayerTile(const dtTileCache& cache, dtCompressedTileRef ref, TileBuildAllocator& allocator,
                          dtTileCacheCompressor& compressor, dtTileCacheMeshProcess& process, int& dataSize) {
    // Hands the three intermediate results back on every way out, including the exceptions of
    // FailBuild. With this allocator the memory itself is reclaimed at the next reset, not here.
    struct Scratch {
        TileBuildAllocator& Allocator;
        dtTileCacheLayer* Layer = nullptr;
        dtTileCacheContourSet* Contours = nullptr;
        dtTileCachePolyMesh* Polygons = nullptr;
        ~Scratch() {
            dtFreeTileCacheLayer(&Allocator, Layer);
            dtFreeTileCacheContourSet(&Allocator, Contours);
            dtFreeTileCachePolyMesh(&Allocator, Polygons);
        }
    };
    const dtCompressedTile* tile = cache.getTileByRef(ref);
    const dtTileCacheParams& params = *cache.getParams();
    // The cache keeps the climb in world units, but the region and contour steps count in cell
    // heights. Rounding down matches walkableClimb in MakeTileGrid: 0.45 at a cell height of 0.1
    // is 4.
    const int climb = static_cast<int>(params.walkableClimb / params.ch);
    // The reset has to come before the first allocation of this layer, because it may replace the
    // buffer and so invalidates everything handed out earlier.
    allocator.reset();
    Scratch scratch{allocator};
    if (dtStatusFailed(dtDecompressTileCacheLayer(&allocator, &compressor, tile->data, tile->dataSize, &scratch.Layer)) ||
        dtStatusFailed(dtBuildTileCacheRegions(&allocator, *scratch.Layer, climb))) {
        FailBuild("tile regions");
    }
    scratch.Contours = dtAllocTileCacheContourSet(&allocator);
    scratch.Polygons = dtAllocTileCachePolyMesh(&allocator);
    if (scratch.Contours == nullptr || scratch.Polygons == nullptr ||
        dtStatusFailed(dtBuildTileCacheContours(&allocator, *scratch.Layer, climb, params.maxSimplificationError,
                                                *scratch.Contours)) ||
        dtStatusFailed(dtBuildTileCachePolyMesh(&allocator, *scratch.Contours, *scratch.Polygons))) {
        FailBuild("tile polygons");
    }
    dataSize = 0;
    dtTileCachePolyMesh& polygons = *scratch.Polygons;
    // A layer can lose all its area to erosion or blocking volumes. That is a normal result,
    // reported as null data with size 0, and the caller then adds no tile.
    if (polygons.npolys == 0) {
        return {};
    }
    dtNavMeshCreateParams create{};
    create.verts = polygons.verts;
    create.vertCount = polygons.nverts;
    create.polys = polygons.polys;
    create.polyAreas = polygons.areas;
    create.polyFlags = polygons.flags;
    create.polyCount = polygons.npolys;
    create.nvp = DT_VERTS_PER_POLYGON;
    create.walkableHeight = params.walkableHeight;
    create.walkableRadius = params.walkableRadius;
    create.walkableClimb = params.walkableClimb;
    create.tileX = tile->header->tx;
    create.tileY = tile->header->ty;
    create.tileLayer = tile->header->tlayer;
    create.cs = params.cs;
    create.ch = params.ch;
    // The tile cache's own rebuilds leave the tree out too, so a layer gives the same kind of tile
    // whichever path builds it.
    create.buildBvTree = false;
    std::memcpy(create.bmin, tile->header->bmin, sizeof(create.bmin));
    std::memcpy(create.bmax, tile->header->bmax, sizeof(create.bmax));
    // Must run before dtCreateNavMeshData, which copies the flags into the tile. Otherwise the
    // polygons would keep flags of 0 and no query filter would accept them.
    process.process(&create, polygons.areas, polygons.flags);
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&create, &data, &dataSize)) {
        FailBuild("navmesh tile data");
    }
    return DetourData(data);
}

// The cache's layers of a tile column, lowest layer first.
int LayersAt(const dtTileCache& cache, TileCoord tile, dtCompressedTileRef* refs) {
    const int count = cache.getTilesAt(tile.X, tile.Z, refs, MaximumLayersPerTile);
    // getTilesAt returns layers in the order of its lookup chain, which depends on earlier adds
    // and removals. Sorting makes the job order, and so the order of adding tiles, independent of
    // that history.
    std::sort(refs, refs + count, [&cache](dtCompressedTileRef a, dtCompressedTileRef b) {
        return cache.getTileByRef(a)->header->tlayer < cache.getTileByRef(b)->header->tlayer;
    });
    return count;
}

// Collects the tiles of a column first and removes them afterwards, since each removal alters the
// chain getTilesAt walks. The data pointers are not asked for because the tiles were added with
// DT_TILE_FREE_DATA, so Detour frees their data.
void RemoveMeshTiles(dtNavMesh& mesh, TileCoord tile) {
    const dtMeshTile* tiles[MaximumLayersPerTile];
    const int count = mesh.getTilesAt(tile.X, tile.Z, tiles, MaximumLayersPerTile);
    for (int i = 0; i < count; ++i) {
        (void)mesh.removeTile(mesh.getTileRef(tiles[i]), nullptr, nullptr);
    }
}

// A running 64-bit hash over raw bytes. Each byte is mixed in by XOR and then multiplied with
// unsigned wraparound, so the order of the Add calls matters: the same values added in another
// order give another result.
class Digest {
public:
    template <class T>
    void Add(const T* values, std::size_t count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        for (std::size_t i = 0; i < count * sizeof(T); ++i) {
            _hash = (_hash ^ bytes[i]) * 1099511628211ull;
        }
    }
    template <class T>
    void Add(const T& value) {
        Add(&value, 1);
    }
    std::uint64_t Value() const noexcept { return _hash; }

private:
    std::uint64_t _hash = 14695981039346656037ull;
};

}  // namespace

TileBuildAllocator::TileBuildAllocator() : _buffer(AllocatorStart) {}

TileBuildAllocator::~TileBuildAllocator() { reset(); }

// Ends the life of everything allocated since the last reset. If that work needed more than the
// buffer, the buffer grows to twice the need: a peak of 100,000 bytes against 65,536 leads to
// 200,000, and an equal rebuild then fits without extra heap blocks.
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
    // Rounds the offset up to the next multiple of 16: with 20 bytes used, a request for 100
    // starts at 32 and ends at 132.
    const std::size_t start = (_top + AllocatorAlignment - 1) / AllocatorAlignment * AllocatorAlignment;
    _wanted = std::max(_wanted, start + size);
    if (start + size <= _buffer.size()) {
        _top = start + size;
        return _buffer.data() + start;
    }
    // The offset advances even though the block comes from the heap, so _wanted measures what one
    // contiguous buffer would have needed. It also sends every later request before the next reset
    // to the heap.
    _top = start + size;
    void* memory = std::malloc(size);
    // A failed malloc is returned as null and not recorded, which leaves it to Detour to report
    // the failure as a status.
    if (memory != nullptr) {
        _overflow.push_back(memory);
    }
    return memory;
}

// Does nothing because blocks live until reset. Heap blocks are listed in _overflow and freed
// there, so freeing one here would free it twice.
void TileBuildAllocator::free(void* /*memory*/) {}

// Copies the bytes unchanged. An output of exactly the input's size is enough, which is what
// maxCompressedSize promises; on failure the size is left unwritten. No member state is involved,
// so several threads can share one instance.
dtStatus PassThroughCompressor::compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                                         int maxCompressedSize, int* compressedSize) {
    if (bufferSize > maxCompressedSize) {
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    }
    std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

// The reverse copy, with the same rule: data that exceeds the target is refused before a byte is
// written.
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
        // Area index 3 becomes flag 8. The blocking id maps to -1 and gets no flags, as does an
        // index outside the defined range; without that test the shift count could be negative.
        polyFlags[i] = area >= 0 && area < MaximumAreas ? static_cast<unsigned short>(1u << area)
                                                        : static_cast<unsigned short>(0);
    }
    params->offMeshConCount = 0;
}

[[noreturn]] void FailBuild(const char* what) {
    throw Foundation::InvalidOperationError(std::string("Navigation build failed: ") + what + ".");
}

// Derives all cell measures from the profile without checking it. It divides by the voxel and tile
// sizes, so both must be above zero; ValidateProfile tests them before calling it.
TileGrid MakeTileGrid(const NavigationProfile& profile) {
    TileGrid grid;
    rcConfig& cfg = grid.Recast;
    cfg.cs = profile.VoxelSize;
    cfg.ch = profile.VoxelSize * 0.5f;
    cfg.walkableSlopeAngle = profile.AgentMaxSlope;
    // The rounding errs against the agent: height and radius go up, climb goes down. With a voxel
    // of 0.2 and so a cell height of 0.1, a height of 1.75 becomes 18, a climb of 0.45 becomes 4
    // and a radius of 0.5 becomes 3. Recast asks for a height of at least 3 cells.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(profile.AgentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(profile.AgentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(profile.AgentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(EdgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = EdgeMaxError;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = profile.TileSize;
    // Erosion needs to see walls up to a radius outside the tile, and the three extra cells leave
    // room for the steps that look at neighbours. A radius of 3 gives a border of 6, so a tile of
    // 64 is rasterised 76 cells wide.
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
    // Rounds up so that a partly filled tile still counts: 130 cells in tiles of 64 give (130 +
    // 63) / 64 = 3. The last column may therefore reach past the volume.
    grid.TilesX = (gridWidth + cfg.tileSize - 1) / cfg.tileSize;
    grid.TilesZ = (gridHeight + cfg.tileSize - 1) / cfg.tileSize;
    grid.TileWorldSize = static_cast<float>(cfg.tileSize) * cfg.cs;
    return grid;
}

void ValidateProfile(const NavigationProfile& profile, const NavigationAreas& areas) {
    const Vec3 extents = profile.Volume.Extents;
    // Written as "not greater than zero" so that NaN fails as well; the voxel check below is
    // negated for the same reason.
    if (!Finite(profile.Volume.Center) || !Finite(extents) || !(extents.x > 0.0f) || !(extents.y > 0.0f) ||
        !(extents.z > 0.0f)) {
        RefuseProfile("Navigation volume is empty or inverted.");
    }
    if (!(profile.VoxelSize >= 0.01f && profile.VoxelSize <= 1.0f)) {
        RefuseProfile("Navigation voxel size must lie between 0.01 and 1.");
    }
    // The upper limit comes from the layer header, which stores widths and cell positions in
    // single bytes.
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
    // Only now are the sizes known to be usable as divisors and small enough in number to count
    // tiles with.
    const TileGrid grid = MakeTileGrid(profile);
    // The product is taken in double so that a huge grid cannot overflow int. A grid of 32 by 32
    // needs exactly 4,096 slots and passes; 33 by 32 needs 4,224 and is refused.
    if (static_cast<double>(grid.TilesX) * grid.TilesZ * ExpectedLayersPerTile > (1 << MaximumTileBits)) {
        RefuseProfile("Navigation volume needs more tiles than one mesh holds; use larger tiles or voxels.");
    }
    // Extents are half sizes, hence the doubling. At a voxel size of 0.2 a cell is 0.1 high, so
    // volumes up to 800 units tall are accepted.
    if (extents.y * 2.0f / grid.Recast.ch > static_cast<float>(MaximumSpanHeight)) {
        RefuseProfile("Navigation volume is too tall for its voxel size.");
    }
}

TileMesh CreateTileMesh(const NavigationProfile& profile, int obstaclePool) {
    TileMesh mesh;
    mesh.Grid = MakeTileGrid(profile);
    const rcConfig& cfg = mesh.Grid.Recast;
    // The cache keeps raw pointers to these three. Holding them by unique_ptr keeps their
    // addresses fixed when the TileMesh is moved.
    mesh.Allocator = std::make_unique<TileBuildAllocator>();
    mesh.Compressor = std::make_unique<PassThroughCompressor>();
    mesh.Process = std::make_unique<AreaFlagsProcess>();
    mesh.TileWorldSize = mesh.Grid.TileWorldSize;

    const int layerSlots = mesh.Grid.TilesX * mesh.Grid.TilesZ * ExpectedLayersPerTile;
    dtTileCacheParams cacheParams{};
    std::memcpy(cacheParams.orig, cfg.bmin, sizeof(cacheParams.orig));
    cacheParams.cs = cfg.cs;
    cacheParams.ch = cfg.ch;
    cacheParams.width = cfg.tileSize;
    cacheParams.height = cfg.tileSize;
    // Agent sizes go in as world units here, unlike the cell counts in cfg. Detour stores them in
    // the tiles as given, and BuildLayerTile converts the climb itself.
    cacheParams.walkableHeight = profile.AgentHeight;
    cacheParams.walkableRadius = profile.AgentRadius;
    cacheParams.walkableClimb = profile.AgentMaxClimb;
    cacheParams.maxSimplificationError = EdgeMaxError;
    cacheParams.maxTiles = layerSlots;
    cacheParams.maxObstacles = obstaclePool;
    mesh.Cache.reset(dtAllocTileCache());
    if (!mesh.Cache || dtStatusFailed(mesh.Cache->init(&cacheParams, mesh.Allocator.get(), mesh.Compressor.get(),
                                                       mesh.Process.get()))) {
        FailBuild("tile cache initialisation");
    }

    // With 32-bit references Detour needs 10 bits for the salt, which leaves 22 for tile and
    // polygon together. A grid of 10 by 10 has 400 slots, hence 9 tile bits: 512 tiles of up to
    // 8,192 polygons.
    const int tileBits = std::min(Log2Ceil(layerSlots), MaximumTileBits);
    dtNavMeshParams meshParams{};
    std::memcpy(meshParams.orig, cfg.bmin, sizeof(meshParams.orig));
    meshParams.tileWidth = mesh.TileWorldSize;
    meshParams.tileHeight = mesh.TileWorldSize;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);
    mesh.Mesh.reset(dtAllocNavMesh());
    if (!mesh.Mesh || dtStatusFailed(mesh.Mesh->init(&meshParams))) {
        FailBuild("navmesh initialisation");
    }
    return mesh;
}

void ReplaceTileLayers(TileMesh& mesh, const std::vector<TileCoord>& tiles,
                       std::vector<std::vector<EncodedLayer>>& layers) {
    dtTileCache& cache = *mesh.Cache;
    // Works out the occupancy after the swap before touching anything: slots in use, minus the old
    // layers of the given columns, plus their new ones. With 398 of 400 slots used, replacing 3
    // layers by 5 just fits. Each column may appear only once in the list, or its old layers would
    // be subtracted twice.
    int used = 0;
    for (int i = 0; i < cache.getTileCount(); ++i) {
        used += cache.getTile(i)->header != nullptr ? 1 : 0;
    }
    dtCompressedTileRef refs[MaximumLayersPerTile];
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        used += static_cast<int>(layers[t].size()) - cache.getTilesAt(tiles[t].X, tiles[t].Z, refs, MaximumLayersPerTile);
    }
    if (used > cache.getTileCount()) {
        FailBuild("more tile layers than the tile cache holds");
    }
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        RemoveMeshTiles(*mesh.Mesh, tiles[t]);
        // The old layers must be gone first, as addTile refuses a layer whose column and layer
        // number are already taken.
        const int count = cache.getTilesAt(tiles[t].X, tiles[t].Z, refs, MaximumLayersPerTile);
        for (int i = 0; i < count; ++i) {
            (void)cache.removeTile(refs[i], nullptr, nullptr);
        }
        for (EncodedLayer& layer : layers[t]) {
            // The cache takes ownership only when addTile succeeds, so the pointer is released
            // afterwards; on failure it still frees the data. Entries of `layers` are left without
            // data.
            if (dtStatusFailed(cache.addTile(layer.Data.get(), layer.Size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
                FailBuild("more tile layers than the tile cache holds");
            }
            (void)layer.Data.release();  // the cache owns it now
        }
    }
}

void BuildNavMeshTiles(TileMesh& mesh, const std::vector<TileCoord>& tiles, int threads) {
    const dtTileCache& cache = *mesh.Cache;
    // Layers a carved obstacle touches were built by the cache as it carved them.
    std::vector<dtCompressedTileRef> carved;
    for (int i = 0; i < cache.getObstacleCount(); ++i) {
        const dtTileCacheObstacle* obstacle = cache.getObstacle(i);
        if (obstacle->state == DT_OBSTACLE_PROCESSED || obstacle->state == DT_OBSTACLE_PROCESSING) {
            carved.insert(carved.end(), obstacle->touched, obstacle->touched + obstacle->ntouched);
        }
    }
    // Sorted for the binary search below, which compares whole tile references.
    std::sort(carved.begin(), carved.end());
    std::vector<dtCompressedTileRef> jobs;
    dtCompressedTileRef refs[MaximumLayersPerTile];
    for (const TileCoord tile : tiles) {
        const int count = LayersAt(cache, tile, refs);
        for (int i = 0; i < count; ++i) {
            if (!std::binary_search(carved.begin(), carved.end(), refs[i])) {
                jobs.push_back(refs[i]);
            }
        }
    }
    // One result slot per job, allocated before the workers start. Each worker writes only the
    // slot of its own job, so no lock is needed and the order of adding does not depend on thread
    // timing.
    struct Built {
        DetourData Data;
        int Size = 0;
    };
    std::vector<Built> built(jobs.size());
    // Never more workers than jobs, and at least one even without jobs: 8 threads for 3 layers
    // make 3 allocators.
    const int workers = std::max(1, std::min(threads, static_cast<int>(jobs.size())));
    std::vector<std::unique_ptr<TileBuildAllocator>> allocators;
    for (int i = 0; i < workers; ++i) {
        // Each worker needs its own allocator, because BuildLayerTile resets it at the start of
        // every layer and would pull the memory from under another thread's build.
        allocators.push_back(std::make_unique<TileBuildAllocator>());
    }
    RunJobs(jobs.size(), workers, [&](std::size_t index, int worker) {
        built[index].Data = BuildLayerTile(cache, jobs[index], *allocators[static_cast<std::size_t>(worker)],
                                           *mesh.Compressor, *mesh.Process, built[index].Size);
    });
    dtNavMesh& navmesh = *mesh.Mesh;
    // Adding a tile links it to its neighbours and changes shared navmesh state, so this part runs
    // on one thread.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Whatever stands at this position is removed even if the new build has no polygons, or
        // the outdated tile would stay walkable. An empty position gives reference 0, which Detour
        // rejects without effect. In the header, ty carries the z column.
        const dtTileCacheLayerHeader& header = *cache.getTileByRef(jobs[i])->header;
        (void)navmesh.removeTile(navmesh.getTileRefAt(header.tx, header.ty, header.tlayer), nullptr, nullptr);
        if (!built[i].Data) {
            continue;
        }
        if (dtStatusFailed(navmesh.addTile(built[i].Data.get(), built[i].Size, DT_TILE_FREE_DATA, 0, nullptr))) {
            FailBuild("navmesh tile construction");
        }
        (void)built[i].Data.release();  // the navmesh owns it now
    }
}

void FlushTileCache(TileMesh& mesh) {
    bool upToDate = false;
    // One update rebuilds at most one tile, so many calls may be needed. The guard ends the loop
    // after a million calls even if the cache never reports that it is up to date.
    for (int guard = 0; guard < 1'000'000 && !upToDate; ++guard) {
        // A tile that fails to rebuild keeps its previous polygons.
        (void)mesh.Cache->update(0.0f, mesh.Mesh.get(), &upToDate);
    }
}

void CountTiles(const TileMesh& mesh, int& tiles, int& polygons) {
    tiles = 0;
    polygons = 0;
    const dtNavMesh& built = *mesh.Mesh;
    for (int i = 0; i < built.getMaxTiles(); ++i) {
        const dtMeshTile* tile = built.getTile(i);
        // Slots without a header are free. Each layer is a tile of its own, so a column with two
        // walkable floors counts twice.
        if (tile != nullptr && tile->header != nullptr && tile->header->polyCount > 0) {
            ++tiles;
            polygons += tile->header->polyCount;
        }
    }
}

std::uint64_t Fingerprint(const TileMesh& mesh) {
    Digest digest;
    const dtNavMesh& navmesh = *mesh.Mesh;
    const dtMeshTile* tiles[MaximumLayersPerTile];
    // Walks by grid position and layer instead of by slot, since slots depend on the order in
    // which tiles were added and removed.
    for (int z = 0; z < mesh.Grid.TilesZ; ++z) {
        for (int x = 0; x < mesh.Grid.TilesX; ++x) {
            const int count = navmesh.getTilesAt(x, z, tiles, MaximumLayersPerTile);
            std::sort(tiles, tiles + count,
                      [](const dtMeshTile* a, const dtMeshTile* b) { return a->header->layer < b->header->layer; });
            for (int t = 0; t < count; ++t) {
                const dtMeshTile& tile = *tiles[t];
                const dtMeshHeader& header = *tile.header;
                digest.Add(header.x);
                digest.Add(header.y);
                digest.Add(header.layer);
                digest.Add(header.polyCount);
                digest.Add(tile.verts, static_cast<std::size_t>(header.vertCount) * 3);
                // Polygons are hashed field by field: corners past vertCount are unused, and the
                // link index reflects how the tile was connected at run time, so neither belongs
                // in the digest.
                for (int p = 0; p < header.polyCount; ++p) {
                    const dtPoly& polygon = tile.polys[p];
                    digest.Add(polygon.verts, polygon.vertCount);
                    digest.Add(polygon.neis, polygon.vertCount);
                    digest.Add(polygon.flags);
                    digest.Add(polygon.areaAndtype);
                }
                digest.Add(tile.detailMeshes, static_cast<std::size_t>(header.detailMeshCount));
                digest.Add(tile.detailVerts, static_cast<std::size_t>(header.detailVertCount) * 3);
                digest.Add(tile.detailTris, static_cast<std::size_t>(header.detailTriCount) * 4);
            }
        }
    }
    return digest.Value();
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
