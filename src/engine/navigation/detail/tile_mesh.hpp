#pragma once

// The tiled navmesh of one build: Recast rasterises every tile of the volume
// into tile-cache layers, the tile cache turns layers (minus the obstacles
// carved into them) into Detour tiles. Tile layers are stored uncompressed.

#include <cstddef>
#include <memory>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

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

struct TileMesh {
    // Declared first so that they outlive the cache that points at them.
    std::unique_ptr<TileBuildAllocator> Allocator;
    std::unique_ptr<PassThroughCompressor> Compressor;
    std::unique_ptr<AreaFlagsProcess> Process;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> Mesh;
    std::unique_ptr<dtTileCache, TileCacheDeleter> Cache;
    float TileWorldSize = 0.0f;
};

// Raises ArgumentError ("profile") for a profile a build refuses (see
// NavigationWorld::Build).
void ValidateProfile(const NavigationProfile& profile, const NavigationAreas& areas);

// Raises InvalidOperationError when Recast or Detour fails.
TileMesh BuildTileMesh(const GatheredGeometry& geometry, const NavigationProfile& profile, int obstaclePool,
                       int& tiles, int& polygons);

// Runs the tile cache until every queued obstacle change has rebuilt its tiles.
void FlushTileCache(TileMesh& mesh);

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
