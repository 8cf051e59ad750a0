#pragma once

// The tiled navmesh of one build: the colliders are rasterised once into
// solid columns, every tile column of the volume turns the columns it covers
// into tile-cache layers, and the layers become Detour tiles: on worker threads
// where no obstacle touches them, through the tile cache (which carves the
// obstacles) where one does. A later rebuild of some tile columns replaces just
// their layers and tiles. Tile layers are stored uncompressed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include "engine/core/bounds.hpp"

#include "engine/navigation/detail/scene_geometry.hpp"
#include "engine/navigation/navigation_settings.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const noexcept { dtFreeNavMesh(mesh); }
};
struct TileCacheDeleter {
    void operator()(dtTileCache* cache) const noexcept { dtFreeTileCache(cache); }
};

// A bump allocator for the tile cache's rebuilds: one buffer reused across
// rebuilds, grown after a rebuild that needed more.
class TileBuildAllocator final : public dtTileCacheAlloc {
public:
    TileBuildAllocator();
    ~TileBuildAllocator() override;
    TileBuildAllocator(const TileBuildAllocator&) = delete;
    TileBuildAllocator& operator=(const TileBuildAllocator&) = delete;

    void reset() override;
    void* alloc(std::size_t size) override;
    void free(void* memory) override;

private:
    std::vector<unsigned char> _buffer;
    std::size_t _top = 0;
    std::size_t _wanted = 0;
    std::vector<void*> _overflow;
};

class PassThroughCompressor final : public dtTileCacheCompressor {
public:
    int maxCompressedSize(int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed, int maxCompressedSize,
                      int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer, int maxBufferSize,
                        int* bufferSize) override;
};

// Polygon flags from areas: area index i sets flag bit i, which area masks select.
class AreaFlagsProcess final : public dtTileCacheMeshProcess {
public:
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

// The cell grid of a profile: Recast's configuration with the volume's origin
// and the agent in cells (width and height are one tile with its border), and
// the tile columns that cover the volume. Global cell (0, 0) is the volume's
// minimum corner; tile (tx, tz) owns cells tx * tileSize .. (tx + 1) * tileSize - 1
// and reads borderSize cells more on every side.
struct TileGrid {
    rcConfig Recast{};
    int TilesX = 0;
    int TilesZ = 0;
    float TileWorldSize = 0.0f;
};

struct TileCoord {
    int X = 0;
    int Z = 0;
    friend bool operator==(TileCoord, TileCoord) = default;
};

struct DetourDataDeleter {
    void operator()(unsigned char* data) const noexcept { dtFree(data); }
};
using DetourData = std::unique_ptr<unsigned char, DetourDataDeleter>;

// One encoded tile-cache layer (Detour-allocated, as the cache frees it).
struct EncodedLayer {
    DetourData Data;
    int Size = 0;
};

struct TileMesh {
    // Declared first so that they outlive the cache that points at them.
    std::unique_ptr<TileBuildAllocator> Allocator;
    std::unique_ptr<PassThroughCompressor> Compressor;
    std::unique_ptr<AreaFlagsProcess> Process;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> Mesh;
    std::unique_ptr<dtTileCache, TileCacheDeleter> Cache;
    TileGrid Grid;
    float TileWorldSize = 0.0f;
};

// Raises InvalidOperationError "Navigation build failed: <what>.".
[[noreturn]] void FailBuild(const char* what);

// Raises ArgumentError ("profile") for a profile a build refuses (see
// NavigationWorld::Build).
void ValidateProfile(const NavigationProfile& profile, const NavigationAreas& areas);

TileGrid MakeTileGrid(const NavigationProfile& profile);

// The tile columns whose cells, border included, reach into the x-z extent of
// `changed` (every column when it is null), z-major. The world box those
// columns read, for gathering what they need, is TileReach.
std::vector<TileCoord> TilesTouching(const TileGrid& grid, const Engine::Bounds* changed);
Engine::Bounds TileReach(const TileGrid& grid, const std::vector<TileCoord>& tiles);

// An empty mesh and tile cache for the profile. Raises InvalidOperationError
// when Detour fails.
TileMesh CreateTileMesh(const NavigationProfile& profile, int obstaclePool);

// Rasterises the geometry once and encodes the layers of every given tile
// column, on `threads` threads; result i belongs to tiles[i]. Raises
// InvalidOperationError when Recast fails.
std::vector<std::vector<EncodedLayer>> RasterizeTiles(const GatheredGeometry& geometry, const TileGrid& grid,
                                                      const std::vector<TileCoord>& tiles, int threads);

// Drops the navmesh tiles and cache layers of the given columns and adds their
// new layers (taken from `layers`). Raises InvalidOperationError, before
// changing anything, when the cache has no room for them.
void ReplaceTileLayers(TileMesh& mesh, const std::vector<TileCoord>& tiles,
                       std::vector<std::vector<EncodedLayer>>& layers);

// Builds the navmesh tiles of the given columns' layers on `threads` threads,
// except the layers a carved obstacle touches (the tile cache built those when
// it carved). Raises InvalidOperationError when Detour fails.
void BuildNavMeshTiles(TileMesh& mesh, const std::vector<TileCoord>& tiles, int threads);

// Runs the tile cache until every queued obstacle change has rebuilt its tiles.
void FlushTileCache(TileMesh& mesh);

// Navmesh tiles with polygons, and their polygons.
void CountTiles(const TileMesh& mesh, int& tiles, int& polygons);

// A digest of the navmesh's geometry (every tile's vertices, polygons with
// their areas, flags and edge neighbours, and detail meshes, by tile position),
// equal for equal meshes however they were built.
std::uint64_t Fingerprint(const TileMesh& mesh);

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
