// NavigationWorld's box obstacles through the Detour tile cache.
//
// The tile cache lets one obstacle touch at most 8 tile layers, so a box is
// carved in pieces: boxes turned by a multiple of 90 degrees as axis-aligned
// pieces at most one tile wide, others as turned pieces whose bounding circle
// fits one tile. Changes wait in the table (Dirty) until ApplyObstacles sends
// them to the cache and rebuilds the touched tiles. The cache takes at most 64
// requests and rebuilds at most 64 tile layers per batch (more are dropped
// without a word), so the pieces are sent in batches within both.

#include <DetourCommon.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/navigation/detail/world_state.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace {

constexpr float Pi = 3.14159265358979323846f;
// dtTileCache bounds a turned box by a circle of 1.41 x its larger half extent.
constexpr float TurnedPieceSideOfTile = 1.0f / 1.42f;

struct PieceLayout {
    bool Aligned = true;
    Vec3 Half{0.0f};  // of the whole grown box, along its own axes (x and z swapped by odd quarter turns when aligned)
    int CountX = 1;
    int CountZ = 1;
};

PieceLayout Layout(Vec3 halfExtents, float yawDegrees, float radius, float tileWorld) {
    PieceLayout layout;
    layout.Half = {halfExtents.x + radius, halfExtents.y, halfExtents.z + radius};
    const float quarter = std::round(yawDegrees / 90.0f);
    layout.Aligned = std::abs(yawDegrees - quarter * 90.0f) < 1e-3f;
    float side = tileWorld;
    if (layout.Aligned) {
        if ((static_cast<long>(quarter) & 1L) != 0) {
            std::swap(layout.Half.x, layout.Half.z);
        }
    } else {
        side = tileWorld * TurnedPieceSideOfTile;
    }
    layout.CountX = std::max(1, static_cast<int>(std::ceil(2.0f * layout.Half.x / side)));
    layout.CountZ = std::max(1, static_cast<int>(std::ceil(2.0f * layout.Half.z / side)));
    return layout;
}

// dtTileCache's request and tile-rebuild queues.
constexpr int CacheRequestLimit = 64;
constexpr int CacheUpdateLimit = 64;
// dtTileCache bounds a turned box by a circle of 1.41 x its larger half extent; a little more here.
constexpr float TurnedBoundsFactor = 1.42f;

// Sends obstacle pieces to one tile cache in batches its queues hold.
class Carver {
public:
    explicit Carver(Detail::TileMesh& mesh) : _mesh(mesh), _cache(*mesh.Cache) {}

    void Remove(dtObstacleRef ref) {
        const dtTileCacheObstacle* piece = _cache.getObstacleByRef(ref);
        if (piece == nullptr || piece->state == DT_OBSTACLE_EMPTY || piece->state == DT_OBSTACLE_REMOVING) {
            return;
        }
        Reserve(piece->touched, piece->ntouched);
        if (dtStatusSucceed(_cache.removeObstacle(ref))) {
            _queued = true;
        }
    }

    // An axis-aligned piece (min, max) or a turned one (centre, half extents, yaw).
    bool AddAligned(Vec3 min, Vec3 max, dtObstacleRef& ref) {
        ReserveBox(min, max);
        return Submit([&] { return _cache.addBoxObstacle(Detail::Ptr(min), Detail::Ptr(max), &ref); });
    }
    bool AddTurned(Vec3 centre, Vec3 half, float yawRadians, dtObstacleRef& ref) {
        const float reach = TurnedBoundsFactor * std::max(half.x, half.z);
        ReserveBox(centre - Vec3(reach, half.y, reach), centre + Vec3(reach, half.y, reach));
        return Submit(
            [&] { return _cache.addBoxObstacle(Detail::Ptr(centre), Detail::Ptr(half), yawRadians, &ref); });
    }

    // Rebuilds the tiles of everything sent; true when anything was.
    bool Finish() {
        if (_requests > 0) {
            Flush();
        }
        return _queued;
    }

private:
    template <class Call>
    bool Submit(Call&& call) {
        dtStatus status = call();
        if (dtStatusFailed(status) && dtStatusDetail(status, DT_OUT_OF_MEMORY)) {
            Flush();  // removed pieces free their slots once processed
            status = call();
        }
        if (dtStatusFailed(status)) {
            return false;
        }
        _queued = true;
        return true;
    }

    void ReserveBox(Vec3 min, Vec3 max) {
        dtCompressedTileRef touched[DT_MAX_TOUCHED_TILES];
        int count = 0;
        (void)_cache.queryTiles(Detail::Ptr(min), Detail::Ptr(max), touched, &count, DT_MAX_TOUCHED_TILES);
        Reserve(touched, count);
    }

    // Flushes first when this request would pass either queue.
    void Reserve(const dtCompressedTileRef* touched, int count) {
        const auto fresh = [&] {
            std::size_t added = 0;
            for (int i = 0; i < count; ++i) {
                added += std::find(_tiles.begin(), _tiles.end(), touched[i]) == _tiles.end() ? 1 : 0;
            }
            return added;
        };
        if (_requests + 1 > CacheRequestLimit || _tiles.size() + fresh() > static_cast<std::size_t>(CacheUpdateLimit)) {
            Flush();
        }
        for (int i = 0; i < count; ++i) {
            if (std::find(_tiles.begin(), _tiles.end(), touched[i]) == _tiles.end()) {
                _tiles.push_back(touched[i]);
            }
        }
        ++_requests;
    }

    void Flush() {
        Detail::FlushTileCache(_mesh);
        _tiles.clear();
        _requests = 0;
    }

    Detail::TileMesh& _mesh;
    dtTileCache& _cache;
    std::vector<dtCompressedTileRef> _tiles;  // the batch's tile layers
    int _requests = 0;
    bool _queued = false;
};

// Carves one box's pieces; the references of those the cache took go to `carved`.
void CarveBox(Carver& carver, const Detail::TileMesh& mesh, float radius, Vec3 centre, Vec3 halfExtents,
              float yawDegrees, std::vector<dtObstacleRef>& carved) {
    const PieceLayout layout = Layout(halfExtents, yawDegrees, radius, mesh.TileWorldSize);
    const Quat turn = AngleAxis(yawDegrees, UpAxis());
    const Vec3 axisX = layout.Aligned ? RightAxis() : turn * RightAxis();
    const Vec3 axisZ = layout.Aligned ? ForwardAxis() : turn * ForwardAxis();
    const float pieceX = layout.Half.x / static_cast<float>(layout.CountX);
    const float pieceZ = layout.Half.z / static_cast<float>(layout.CountZ);
    for (int i = 0; i < layout.CountX; ++i) {
        for (int k = 0; k < layout.CountZ; ++k) {
            const float alongX = -layout.Half.x + (2.0f * static_cast<float>(i) + 1.0f) * pieceX;
            const float alongZ = -layout.Half.z + (2.0f * static_cast<float>(k) + 1.0f) * pieceZ;
            const Vec3 pieceCentre = centre + axisX * alongX + axisZ * alongZ;
            const Vec3 half(pieceX, layout.Half.y, pieceZ);
            dtObstacleRef ref = 0;
            const bool added = layout.Aligned
                                   ? carver.AddAligned(pieceCentre - half, pieceCentre + half, ref)
                                   : carver.AddTurned(pieceCentre, half, yawDegrees * Pi / 180.0f, ref);
            if (added) {
                carved.push_back(ref);
            }
        }
    }
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ValidateBox(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    if (!Finite(centre) || !std::isfinite(yawDegrees)) {
        throw Foundation::ArgumentOutOfRangeError("centre", "The obstacle's centre and yaw must be finite.");
    }
    if (!Finite(halfExtents) || halfExtents.x < 0.01f || halfExtents.y < 0.01f || halfExtents.z < 0.01f) {
        throw Foundation::ArgumentOutOfRangeError("halfExtents",
                                                  "The obstacle's half extents must be finite and at least 0.01.");
    }
}

}  // namespace

int NavigationWorld::Impl::PiecesFor(Vec3 halfExtents, float yawDegrees) const {
    const float tileWorld = Mesh ? Mesh->TileWorldSize : static_cast<float>(Profile.TileSize) * Profile.VoxelSize;
    const PieceLayout layout = Layout(halfExtents, yawDegrees, Profile.AgentRadius, tileWorld);
    return layout.CountX * layout.CountZ;
}

bool NavigationWorld::Impl::SubmitObstacleChanges() {
    if (!Mesh) {
        return false;
    }
    Carver carver(*Mesh);
    for (ObstacleRecord& obstacle : Obstacles) {
        if (!obstacle.Dirty) {
            continue;
        }
        obstacle.Dirty = false;
        for (const dtObstacleRef ref : obstacle.Carved) {
            carver.Remove(ref);
        }
        obstacle.Carved.clear();
        if (obstacle.Alive) {
            CarveBox(carver, *Mesh, Profile.AgentRadius, obstacle.Centre, obstacle.HalfExtents, obstacle.YawDegrees,
                     obstacle.Carved);
        }
    }
    ObstaclesDirty = false;
    return carver.Finish();
}

void NavigationWorld::Impl::ApplyObstacles() {
    if (SubmitObstacleChanges()) {
        AfterMeshChanged();
    }
}

std::vector<std::vector<dtObstacleRef>> NavigationWorld::Impl::CarveInto(Detail::TileMesh& mesh,
                                                                         const NavigationProfile& profile) const {
    std::vector<std::vector<dtObstacleRef>> carved(Obstacles.size());
    Carver carver(mesh);
    for (std::size_t i = 0; i < Obstacles.size(); ++i) {
        const ObstacleRecord& obstacle = Obstacles[i];
        if (obstacle.Alive) {
            CarveBox(carver, mesh, profile.AgentRadius, obstacle.Centre, obstacle.HalfExtents, obstacle.YawDegrees,
                     carved[i]);
        }
    }
    carver.Finish();
    return carved;
}

void NavigationWorld::Impl::MarkObstaclesOn(const std::vector<Detail::TileCoord>& tiles) {
    if (!Mesh || tiles.empty()) {
        return;
    }
    dtTileCache& cache = *Mesh->Cache;
    const dtTileCacheParams& params = *cache.getParams();
    int x0 = INT32_MAX, z0 = INT32_MAX, x1 = INT32_MIN, z1 = INT32_MIN;
    for (const Detail::TileCoord tile : tiles) {
        x0 = std::min(x0, tile.X);
        z0 = std::min(z0, tile.Z);
        x1 = std::max(x1, tile.X);
        z1 = std::max(z1, tile.Z);
    }
    const auto column = [&](float at, float origin) {
        return static_cast<int>(std::floor((at - origin) / Mesh->TileWorldSize));
    };
    for (ObstacleRecord& obstacle : Obstacles) {
        // A piece's tile list is the cache's, taken from the tiles under its bounds: a
        // piece whose bounds reach a rebuilt column must be carved again.
        for (const dtObstacleRef ref : obstacle.Carved) {
            const dtTileCacheObstacle* piece = cache.getObstacleByRef(ref);
            if (piece == nullptr) {
                continue;
            }
            float min[3];
            float max[3];
            cache.getObstacleBounds(piece, min, max);
            if (column(min[0], params.orig[0]) <= x1 && column(max[0], params.orig[0]) >= x0 &&
                column(min[2], params.orig[2]) <= z1 && column(max[2], params.orig[2]) >= z0) {
                obstacle.Dirty = true;
                ObstaclesDirty = true;
                break;
            }
        }
    }
}

std::optional<ObstacleId> NavigationWorld::AddBoxObstacle(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    ValidateBox(centre, halfExtents, yawDegrees);
    Impl& impl = *_impl;
    const auto free = std::find_if(impl.Obstacles.begin(), impl.Obstacles.end(),
                                   [](const Impl::ObstacleRecord& record) { return !record.Alive; });
    if (free == impl.Obstacles.end()) {
        return std::nullopt;
    }
    const int pieces = impl.PiecesFor(halfExtents, yawDegrees);
    if (impl.PiecesInUse + pieces > _settings.MaxObstaclePieces) {
        return std::nullopt;
    }
    // A freed slot may still hold carved pieces of its last obstacle: they go at the next apply.
    Impl::ObstacleRecord& record = *free;
    record.Alive = true;
    record.Centre = centre;
    record.HalfExtents = halfExtents;
    record.YawDegrees = yawDegrees;
    record.PieceCount = pieces;
    record.Dirty = true;
    impl.PiecesInUse += pieces;
    impl.ObstaclesDirty = true;
    return ObstacleId{Detail::MakeHandle(static_cast<std::size_t>(free - impl.Obstacles.begin()), record.Generation)};
}

bool NavigationWorld::MoveBoxObstacle(ObstacleId obstacle, Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    if (!HasObstacle(obstacle)) {
        throw Foundation::ArgumentError("Unknown navigation obstacle.", "obstacle");
    }
    ValidateBox(centre, halfExtents, yawDegrees);
    Impl& impl = *_impl;
    Impl::ObstacleRecord& record = impl.Obstacles[Detail::HandleSlot(obstacle.Value)];
    const int pieces = impl.PiecesFor(halfExtents, yawDegrees);
    if (impl.PiecesInUse - record.PieceCount + pieces > _settings.MaxObstaclePieces) {
        return false;
    }
    impl.PiecesInUse += pieces - record.PieceCount;
    record.Centre = centre;
    record.HalfExtents = halfExtents;
    record.YawDegrees = yawDegrees;
    record.PieceCount = pieces;
    record.Dirty = true;
    impl.ObstaclesDirty = true;
    return true;
}

void NavigationWorld::RemoveObstacle(ObstacleId obstacle) {
    if (!HasObstacle(obstacle)) {
        return;
    }
    Impl& impl = *_impl;
    Impl::ObstacleRecord& record = impl.Obstacles[Detail::HandleSlot(obstacle.Value)];
    impl.PiecesInUse -= record.PieceCount;
    record.PieceCount = 0;
    record.Alive = false;
    record.Generation = Detail::NextGeneration(record.Generation);
    record.Dirty = true;
    impl.ObstaclesDirty = true;
}

bool NavigationWorld::HasObstacle(ObstacleId obstacle) const noexcept {
    const std::size_t slot = Detail::HandleSlot(obstacle.Value);
    return obstacle.Value != 0 && slot < _impl->Obstacles.size() && _impl->Obstacles[slot].Alive &&
           _impl->Obstacles[slot].Generation == Detail::HandleGeneration(obstacle.Value);
}

std::size_t NavigationWorld::ObstacleCount() const noexcept {
    return static_cast<std::size_t>(std::count_if(_impl->Obstacles.begin(), _impl->Obstacles.end(),
                                                  [](const Impl::ObstacleRecord& record) { return record.Alive; }));
}

void NavigationWorld::UpdateObstacles() { _impl->ApplyObstacles(); }

bool NavigationWorld::ObstaclesPending() const noexcept { return _impl->ObstaclesDirty && _impl->Mesh.has_value(); }

}  // namespace Quorvane::Pellowick::Engine::Navigation
