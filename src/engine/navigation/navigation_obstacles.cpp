// NavigationWorld's box obstacles through the Detour tile cache.
//
// The tile cache lets one obstacle touch at most 8 tile layers, so a box is
// carved in pieces: boxes turned by a multiple of 90 degrees as axis-aligned
// pieces at most one tile wide, others as turned pieces whose bounding circle
// fits one tile. Changes wait in the table (Dirty) until ApplyObstacles sends
// them to the cache and rebuilds the touched tiles.

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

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

void NavigationWorld::Impl::ApplyObstacles() {
    if (!Mesh) {
        return;
    }
    dtTileCache& cache = *Mesh->Cache;
    // A full request queue or obstacle pool empties once the cache has caught up.
    const auto submit = [this](auto&& call) {
        dtStatus status = call();
        if (dtStatusFailed(status) &&
            (dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_OUT_OF_MEMORY))) {
            Detail::FlushTileCache(*Mesh);
            status = call();
        }
        return status;
    };
    bool queued = false;
    for (ObstacleRecord& obstacle : Obstacles) {
        if (!obstacle.Dirty) {
            continue;
        }
        obstacle.Dirty = false;
        for (const dtObstacleRef ref : obstacle.Carved) {
            submit([&] { return cache.removeObstacle(ref); });
            queued = true;
        }
        obstacle.Carved.clear();
        if (!obstacle.Alive) {
            continue;
        }
        const PieceLayout layout = Layout(obstacle.HalfExtents, obstacle.YawDegrees, Profile.AgentRadius,
                                          Mesh->TileWorldSize);
        const Quat turn = AngleAxis(obstacle.YawDegrees, UpAxis());
        const Vec3 axisX = layout.Aligned ? RightAxis() : turn * RightAxis();
        const Vec3 axisZ = layout.Aligned ? ForwardAxis() : turn * ForwardAxis();
        const float pieceX = layout.Half.x / static_cast<float>(layout.CountX);
        const float pieceZ = layout.Half.z / static_cast<float>(layout.CountZ);
        for (int i = 0; i < layout.CountX; ++i) {
            for (int k = 0; k < layout.CountZ; ++k) {
                const float alongX = -layout.Half.x + (2.0f * static_cast<float>(i) + 1.0f) * pieceX;
                const float alongZ = -layout.Half.z + (2.0f * static_cast<float>(k) + 1.0f) * pieceZ;
                const Vec3 centre = obstacle.Centre + axisX * alongX + axisZ * alongZ;
                const Vec3 half(pieceX, layout.Half.y, pieceZ);
                dtObstacleRef ref = 0;
                dtStatus status = 0;
                if (layout.Aligned) {
                    const Vec3 min = centre - half;
                    const Vec3 max = centre + half;
                    status = submit([&] { return cache.addBoxObstacle(Detail::Ptr(min), Detail::Ptr(max), &ref); });
                } else {
                    const float yawRadians = obstacle.YawDegrees * Pi / 180.0f;
                    status = submit(
                        [&] { return cache.addBoxObstacle(Detail::Ptr(centre), Detail::Ptr(half), yawRadians, &ref); });
                }
                if (dtStatusSucceed(status)) {
                    obstacle.Carved.push_back(ref);
                    queued = true;
                }
            }
        }
    }
    ObstaclesDirty = false;
    if (queued) {
        Detail::FlushTileCache(*Mesh);
        AfterMeshChanged();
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
