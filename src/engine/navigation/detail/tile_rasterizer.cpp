// The first half of a navmesh build: colliders to solid columns (once per
// build), then each tile column's solid columns to encoded tile-cache layers.
//
// Every collider is rasterised as a solid: each cell column it covers gets one
// span from its lowest point to its highest, with the area of its top surface
// (Recast rasterises surfaces: a box would otherwise leave the floor inside it
// open wherever its top is higher than an agent). A box on the world axes is
// solid over the cells its x-z rectangle covers, without its triangles; other
// shapes are rasterised by Recast into a heightfield of their own cells. Tiles
// then stack the columns of the shapes they reach in gathering order.

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "engine/navigation/detail/parallel_jobs.hpp"
#include "engine/navigation/detail/tile_mesh.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

namespace {

// TileLayers drops layers from this number on. The limit has to agree with the array size
// tile_mesh.cpp uses to read a column back from the cache.
constexpr int MaximumLayersPerTile = 32;

// Heights are counted in cell heights above the volume's floor. Solid is separate from Area
// because area 0 is a real span that blocks, whereas a cell the shape does not cover has no span
// at all.
struct ColumnSpan {
    unsigned short Bottom = 0;
    unsigned short Top = 0;
    unsigned char Area = 0;
    bool Solid = false;
};

// One shape's columns over global cells X0..X1, Z0..Z1 (inclusive).
struct ShapeColumns {
    // The defaults describe an empty range, so a ShapeColumns returned untouched means that the
    // shape contributes nothing.
    int X0 = 0, Z0 = 0, X1 = -1, Z1 = -1;
    bool Uniform = false;       // every column is Span
    ColumnSpan Span;
    std::vector<ColumnSpan> Cells;  // z-major, otherwise

    bool Empty() const noexcept { return X1 < X0 || Z1 < Z0; }
    // Takes global cells, which must lie inside the range. With X0 = 10, X1 = 14 and Z0 = 3, cell
    // (12, 4) is entry 1 * 5 + 2 = 7.
    const ColumnSpan& At(int x, int z) const {
        return Uniform ? Span : Cells[static_cast<std::size_t>(z - Z0) * static_cast<std::size_t>(X1 - X0 + 1) +
                                      static_cast<std::size_t>(x - X0)];
    }
};

// Inclusive global cells. They can be negative, because the border of the first tiles reaches
// outside the volume.
struct CellRange {
    int X0 = 0, Z0 = 0, X1 = -1, Z1 = -1;
};

// Frees the Recast objects on every way out, including a throw from FailBuild. Copying is disabled
// since two owners would free the same objects twice.
struct HeightfieldOwner {
    rcHeightfield* Solid = nullptr;
    rcCompactHeightfield* Compact = nullptr;
    rcHeightfieldLayerSet* Layers = nullptr;
    HeightfieldOwner() = default;
    HeightfieldOwner(const HeightfieldOwner&) = delete;
    HeightfieldOwner& operator=(const HeightfieldOwner&) = delete;
    ~HeightfieldOwner() {
        rcFreeHeightField(Solid);
        rcFreeCompactHeightfield(Compact);
        rcFreeHeightfieldLayerSet(Layers);
    }
};

// The cells the tiles read, borders included.
CellRange ReadCells(const TileGrid& grid, const std::vector<TileCoord>& tiles) {
    const int size = grid.Recast.tileSize;
    const int border = grid.Recast.borderSize;
    // Starts inverted so that the first tile sets all four limits. At least one tile is needed for
    // a meaningful range; RasterizeTiles returns early for none.
    CellRange range{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TileCoord tile : tiles) {
        // With tiles of 64 and a border of 6, tile 1 reads cells 58 to 133, and its neighbour tile
        // 0 reads up to 69, so the ranges overlap.
        range.X0 = std::min(range.X0, tile.X * size - border);
        range.Z0 = std::min(range.Z0, tile.Z * size - border);
        range.X1 = std::max(range.X1, (tile.X + 1) * size + border - 1);
        range.Z1 = std::max(range.Z1, (tile.Z + 1) * size + border - 1);
    }
    return range;
}

// A box on the world axes covers the cells whose inside its rectangle meets.
ShapeColumns BoxColumns(const rcConfig& cfg, const GatheredShape& shape, CellRange range) {
    ShapeColumns columns;
    const float height = cfg.bmax[1] - cfg.bmin[1];
    float low = shape.MinY - cfg.bmin[1];
    float high = shape.MaxY - cfg.bmin[1];
    // A box wholly above or below the volume gives the empty default. One that merely touches the
    // floor or the ceiling is kept.
    if (high < 0.0f || low > height) {
        return columns;
    }
    // A top above the volume is cut off: the column is then topped by the sides.
    const bool topInside = high <= height;
    // Clipping has to follow the topInside test, because a clipped top would always appear to be
    // inside.
    low = std::max(low, 0.0f);
    high = std::min(high, height);
    const float perCell = 1.0f / cfg.cs;
    // The upper limit is rounded up and then reduced by one, so a cell that only shares an edge
    // with the box is left out. At a cell size of 0.5, a box from 1.0 to 2.0 covers cells 2 and 3;
    // ending at 2.1 it also covers cell 4.
    columns.X0 = std::max(range.X0, static_cast<int>(std::floor((shape.MinX - cfg.bmin[0]) * perCell)));
    columns.X1 = std::min(range.X1, static_cast<int>(std::ceil((shape.MaxX - cfg.bmin[0]) * perCell)) - 1);
    columns.Z0 = std::max(range.Z0, static_cast<int>(std::floor((shape.MinZ - cfg.bmin[2]) * perCell)));
    columns.Z1 = std::min(range.Z1, static_cast<int>(std::ceil((shape.MaxZ - cfg.bmin[2]) * perCell)) - 1);
    const float perLayer = 1.0f / cfg.ch;
    // Rounds outward: at a cell height of 0.25, a box from 0.3 to 0.9 spans 1 to 4. A flat box
    // still gets one unit of height, as the top is at least bottom + 1. The height limit in
    // ValidateProfile keeps that lower bound under RC_SPAN_MAX_HEIGHT, which std::clamp requires.
    const int bottom = std::clamp(static_cast<int>(std::floor(low * perLayer)), 0, RC_SPAN_MAX_HEIGHT);
    const int top = std::clamp(static_cast<int>(std::ceil(high * perLayer)), bottom + 1, RC_SPAN_MAX_HEIGHT);
    columns.Uniform = true;
    columns.Span = {static_cast<unsigned short>(bottom), static_cast<unsigned short>(top),
                    topInside ? shape.Area : static_cast<unsigned char>(0), true};
    return columns;
}

// Any other shape: Recast rasterises its triangles into a heightfield of its cells.
ShapeColumns TriangleColumns(const rcConfig& cfg, const GatheredGeometry& geometry, const GatheredShape& shape,
                             CellRange range) {
    ShapeColumns columns;
    const float perCell = 1.0f / cfg.cs;
    // Unlike for boxes, the cell beyond an edge that lies on a cell border is included. Recast
    // decides which of these cells the triangles really touch, and the others stay without a span.
    columns.X0 = std::max(range.X0, static_cast<int>(std::floor((shape.MinX - cfg.bmin[0]) * perCell)));
    columns.X1 = std::min(range.X1, static_cast<int>(std::floor((shape.MaxX - cfg.bmin[0]) * perCell)));
    columns.Z0 = std::max(range.Z0, static_cast<int>(std::floor((shape.MinZ - cfg.bmin[2]) * perCell)));
    columns.Z1 = std::min(range.Z1, static_cast<int>(std::floor((shape.MaxZ - cfg.bmin[2]) * perCell)));
    // A shape outside the range has no cells to allocate, and the sizes computed below would be
    // zero or negative.
    if (columns.Empty()) {
        return columns;
    }
    const int width = columns.X1 - columns.X0 + 1;
    const int depth = columns.Z1 - columns.Z0 + 1;
    // The corner lies on the global cell grid and on the volume's floor. Local cell x is therefore
    // global cell X0 + x, and the span heights compare directly with those of boxes.
    const float bmin[3] = {cfg.bmin[0] + static_cast<float>(columns.X0) * cfg.cs, cfg.bmin[1],
                           cfg.bmin[2] + static_cast<float>(columns.Z0) * cfg.cs};
    const float bmax[3] = {bmin[0] + static_cast<float>(width) * cfg.cs, cfg.bmax[1],
                           bmin[2] + static_cast<float>(depth) * cfg.cs};
    rcContext context(false);
    HeightfieldOwner owned;
    owned.Solid = rcAllocHeightfield();
    if (owned.Solid == nullptr || !rcCreateHeightfield(&context, *owned.Solid, width, depth, bmin, bmax, cfg.cs, cfg.ch)) {
        FailBuild("out of memory for a heightfield");
    }
    // Triangles hold indices into the shared vertex array, so all vertices are passed and only the
    // triangle and area arrays are offset to this shape.
    const auto first = static_cast<std::size_t>(shape.FirstTriangle);
    if (!rcRasterizeTriangles(&context, geometry.Vertices.data(), static_cast<int>(geometry.Vertices.size() / 3),
                              &geometry.Triangles[first * 3], &geometry.TriangleAreas[first], shape.TriangleCount,
                              *owned.Solid, cfg.walkableClimb)) {
        FailBuild("rasterisation");
    }
    columns.Cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(depth));
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            const rcSpan* span = owned.Solid->spans[x + z * width];
            // A cell no triangle touched keeps its default entry, whose Solid is false, and
            // TileLayers skips it.
            if (span == nullptr) {
                continue;
            }
            const auto bottom = static_cast<unsigned short>(span->smin);
            // Recast links the spans of a cell from low to high. The first gives the bottom, the
            // last gives the top and the area: spans 0 to 2 and 10 to 12 become one solid from 0
            // to 12, which closes the hollow between them.
            while (span->next != nullptr) {
                span = span->next;
            }
            columns.Cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                {bottom, static_cast<unsigned short>(span->smax), static_cast<unsigned char>(span->area), true};
        }
    }
    return columns;
}

// Tile (tx, tz)'s solid columns to tile-cache layers.
std::vector<EncodedLayer> TileLayers(const TileGrid& grid, TileCoord tile, const GatheredGeometry& geometry,
                                     const std::vector<ShapeColumns>& shapes, PassThroughCompressor& compressor) {
    rcConfig cfg = grid.Recast;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // Moves the x-z bounds to this tile plus its border; the y bounds remain those of the volume,
    // so heights mean the same in every tile.
    cfg.bmin[0] = grid.Recast.bmin[0] + static_cast<float>(tile.X) * tileWorld - border;
    cfg.bmin[2] = grid.Recast.bmin[2] + static_cast<float>(tile.Z) * tileWorld - border;
    cfg.bmax[0] = grid.Recast.bmin[0] + static_cast<float>(tile.X + 1) * tileWorld + border;
    cfg.bmax[2] = grid.Recast.bmin[2] + static_cast<float>(tile.Z + 1) * tileWorld + border;
    const int cellX = tile.X * cfg.tileSize - cfg.borderSize;
    const int cellZ = tile.Z * cfg.tileSize - cfg.borderSize;

    rcContext context(false);
    HeightfieldOwner owned;
    owned.Solid = rcAllocHeightfield();
    if (owned.Solid == nullptr ||
        !rcCreateHeightfield(&context, *owned.Solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        FailBuild("out of memory for a heightfield");
    }
    // A tile nothing solid reaches has no layers, so the remaining steps are skipped. An empty
    // result still matters to ReplaceTileLayers, which then only removes the column's old layers.
    bool any = false;
    for (const ShapeColumns& shape : shapes) {
        // Intersects the shape's cells with the tile's. Without overlap the first cell lies past
        // the last and the loops do not run.
        const int x0 = std::max(shape.X0, cellX);
        const int x1 = std::min(shape.X1, cellX + cfg.width - 1);
        const int z0 = std::max(shape.Z0, cellZ);
        const int z1 = std::min(shape.Z1, cellZ + cfg.height - 1);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                const ColumnSpan& span = shape.At(x, z);
                if (!span.Solid) {
                    continue;
                }
                // Converts global to local cells: with cellX at 58, global cell 60 is local cell
                // 2. The climb serves as the merge threshold: where spans merge and their tops
                // differ by no more than that, Recast keeps the higher area id.
                if (!rcAddSpan(&context, *owned.Solid, x - cellX, z - cellZ, span.Bottom, span.Top, span.Area,
                               cfg.walkableClimb)) {
                    FailBuild("out of memory for spans");
                }
                any = true;
            }
        }
    }
    std::vector<EncodedLayer> encoded;
    if (!any) {
        return encoded;
    }
    // Both filters clear the area of spans an agent cannot stand on, beside too deep a drop or
    // under too low a ceiling. They must run before compacting, which carries over only spans that
    // are still walkable.
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *owned.Solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *owned.Solid);

    owned.Compact = rcAllocCompactHeightfield();
    if (owned.Compact == nullptr ||
        !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *owned.Solid, *owned.Compact)) {
        FailBuild("out of memory for a compact heightfield");
    }
    // No longer needed once compacted, so its memory goes before the later steps allocate. The
    // pointer is cleared because the destructor would otherwise free it again.
    rcFreeHeightField(owned.Solid);
    owned.Solid = nullptr;
    // Erosion comes before the volumes are marked. In the other order, a volume with the blocking
    // area would act as a wall and lose a further agent radius of floor around it.
    if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *owned.Compact)) {
        FailBuild("erosion");
    }
    // Later volumes overwrite earlier ones where they overlap, so scene order decides. Recast
    // leaves cells that are already blocked as they are, so a volume cannot reopen eroded floor.
    for (const GatheredVolume& volume : geometry.Volumes) {
        if (volume.MaxX < cfg.bmin[0] || volume.MinX > cfg.bmax[0] || volume.MaxZ < cfg.bmin[2] ||
            volume.MinZ > cfg.bmax[2]) {
            continue;
        }
        rcMarkConvexPolyArea(&context, volume.Outline.data(), static_cast<int>(volume.Outline.size() / 3),
                             volume.MinY, volume.MaxY, volume.Area, *owned.Compact);
    }

    // Splits floors that lie above one another into separate layers and cuts off the border: a
    // field 76 cells wide with a border of 6 leaves layers 64 wide.
    owned.Layers = rcAllocHeightfieldLayerSet();
    if (owned.Layers == nullptr ||
        !rcBuildHeightfieldLayers(&context, *owned.Compact, cfg.borderSize, cfg.walkableHeight, *owned.Layers)) {
        FailBuild("layering");
    }
    for (int i = 0; i < std::min(owned.Layers->nlayers, MaximumLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = owned.Layers->layers[i];
        // The tile and layer numbers written here are what the cache later looks columns up by,
        // with z stored in ty. Widths and cell limits fit into a byte because ValidateProfile caps
        // the tile size at 255.
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tile.X;
        header.ty = tile.Z;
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
        // Packs header, heights, areas and connections into one block allocated by Detour. The
        // layer set can then be freed on return, and the block passes to EncodedLayer.
        if (dtStatusFailed(
                dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize))) {
            FailBuild("tile layer encoding");
        }
        encoded.push_back({DetourData(data), dataSize});
    }
    return encoded;
}

}  // namespace

std::vector<TileCoord> TilesTouching(const TileGrid& grid, const Engine::Bounds* changed) {
    std::vector<TileCoord> tiles;
    int x0 = 0;
    int z0 = 0;
    int x1 = grid.TilesX - 1;
    int z1 = grid.TilesZ - 1;
    if (changed != nullptr) {
        // A tile reads borderSize cells beyond its own: it changes with what changes there.
        const float reach = static_cast<float>(grid.Recast.borderSize) * grid.Recast.cs;
        // Needs floor, since a cast alone rounds toward zero. For a change ending 0.7 tiles left
        // of the origin, floor gives -1 and selects nothing, while truncation would give 0 and
        // rebuild the first column.
        const auto column = [&grid](float at, float origin) {
            return static_cast<int>(std::floor((at - origin) / grid.TileWorldSize));
        };
        x0 = std::max(x0, column(changed->Min().x - reach, grid.Recast.bmin[0]));
        x1 = std::min(x1, column(changed->Max().x + reach, grid.Recast.bmin[0]));
        z0 = std::max(z0, column(changed->Min().z - reach, grid.Recast.bmin[2]));
        z1 = std::min(z1, column(changed->Max().z + reach, grid.Recast.bmin[2]));
    }
    // Each column is listed once, which the slot count in ReplaceTileLayers relies on. A change
    // wholly outside the grid yields an empty list.
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            tiles.push_back({x, z});
        }
    }
    return tiles;
}

Engine::Bounds TileReach(const TileGrid& grid, const std::vector<TileCoord>& tiles) {
    const CellRange cells = ReadCells(grid, tiles);
    const float cs = grid.Recast.cs;
    // One cell more on every side: a shape whose edge lies on the reach still counts.
    const Vec3 min(grid.Recast.bmin[0] + static_cast<float>(cells.X0 - 1) * cs, grid.Recast.bmin[1],
                   grid.Recast.bmin[2] + static_cast<float>(cells.Z0 - 1) * cs);
    // X1 and Z1 are inclusive, so + 1 is the far edge of the last cell and + 2 adds the extra one.
    // In height the box spans the whole volume.
    const Vec3 max(grid.Recast.bmin[0] + static_cast<float>(cells.X1 + 2) * cs, grid.Recast.bmax[1],
                   grid.Recast.bmin[2] + static_cast<float>(cells.Z1 + 2) * cs);
    return Engine::Bounds::FromMinMax(min, max);
}

std::vector<std::vector<EncodedLayer>> RasterizeTiles(const GatheredGeometry& geometry, const TileGrid& grid,
                                                      const std::vector<TileCoord>& tiles, int threads) {
    std::vector<std::vector<EncodedLayer>> layers(tiles.size());
    if (tiles.empty()) {
        return layers;
    }
    // Boxes can be limited to the cells these tiles read, because their cells are computed from
    // the volume's corner and clipping does not shift them.
    const CellRange range = ReadCells(grid, tiles);
    // Recast places a shape's cells from its heightfield's corner: that corner must not depend on which
    // tiles are built, or a rebuilt tile could differ from the same tile of a full build.
    const CellRange whole{-grid.Recast.borderSize, -grid.Recast.borderSize,
                          grid.TilesX * grid.Recast.tileSize + grid.Recast.borderSize - 1,
                          grid.TilesZ * grid.Recast.tileSize + grid.Recast.borderSize - 1};
    std::vector<ShapeColumns> shapes(geometry.Shapes.size());
    // Every job fills only its own slot. All shapes must be done before the second pass starts,
    // since each tile may read any of them.
    RunJobs(shapes.size(), threads, [&](std::size_t index, int) {
        const GatheredShape& shape = geometry.Shapes[index];
        shapes[index] = shape.AxisAlignedBox ? BoxColumns(grid.Recast, shape, range)
                                             : TriangleColumns(grid.Recast, geometry, shape, whole);
    });
    // Keeps the order of the remaining shapes, on which the merging of areas depends. From here
    // on, positions in `shapes` no longer match those in geometry.Shapes.
    std::erase_if(shapes, [](const ShapeColumns& shape) { return shape.Empty(); });
    PassThroughCompressor compressor;  // stateless: shared by the threads
    RunJobs(tiles.size(), threads, [&](std::size_t index, int) {
        layers[index] = TileLayers(grid, tiles[index], geometry, shapes, compressor);
    });
    return layers;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
