/*
 * Keeps the latest active preview of each remote builder, fed by two bridge events, and tells
 * listeners by builder id after the map has changed. Samples and departures share one removal
 * path, so a builder disappears the same way in both cases. The local preview passes straight
 * through to the bridge and is never stored here.
 */
#include "features/construction/mode/construction_live_preview.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

ConstructionLivePreviewState::ConstructionLivePreviewState(IConstructionPreviewReplicationBridge* bridge,
                                                           Shared::BuildableCatalog* catalog, RemotePositions positions,
                                                           WorldPoint gridOrigin, float cellSize)
    : _bridge(bridge), _catalog(catalog), _positions(std::move(positions)), _origin(gridOrigin), _cellSize(cellSize) {
    // Both pointers are checked before subscribing, because the handlers use them. They are not
    // owned and must outlive this object.
    if (!_bridge) {
        throw Foundation::ArgumentNullError("bridge");
    }
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // The handlers capture this. The subscriptions are declared after _remote and _changed, so
    // they are destroyed before the members the handlers use.
    _previewSubscription = _bridge->RemotePreviewChanged().Subscribe(
        [this](const RemoteConstructionPreviewState& state) { OnRemote(state); });
    _removedSubscription =
        _bridge->RemoteBuilderRemoved().Subscribe([this](const std::string& id) { RemoveBuilder(id); });
}

void ConstructionLivePreviewState::SubmitLocal(bool active, std::string_view definitionId,
                                               const Shared::GridPoseDto& pose, float visualYawDegrees, bool valid) {
    _bridge->SubmitLocalPreview(active, definitionId, pose, visualYawDegrees, valid);
}

// Positions are fetched on each call, so the answer follows the players' movement; one overlapping
// player is enough. Without a position source the answer is false.
bool ConstructionLivePreviewState::IsOccupiedByRemotePlayer(const Shared::BuildableRuntimeRule& rule,
                                                            const Shared::GridPoseDto& pose) const {
    if (!_positions) {
        return false;
    }
    for (const RemotePlayerPosition& player : _positions()) {
        if (Shared::ConstructionPlayerOccupancy::IntersectsSolid(&rule, pose, player.X, player.Z, _origin.X, _origin.Z,
                                                                 _cellSize)) {
            return true;
        }
    }
    return false;
}

// Erasing an unknown builder raises nothing, so an inactive sample followed by a departure
// notifies listeners once.
void ConstructionLivePreviewState::RemoveBuilder(const std::string& builderPlayerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(builderPlayerId) || _remote.erase(builderPlayerId) == 0) {
        return;
    }
    _changed.Raise(builderPlayerId);
}

void ConstructionLivePreviewState::OnRemote(const RemoteConstructionPreviewState& state) {
    // Handled before the definition lookup, so a preview can end even if its definition is not in
    // the catalog.
    if (!state.Active) {
        RemoveBuilder(state.BuilderPlayerId);
        return;
    }
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_catalog->TryGet(state.DefinitionId, definition) || !definition) {
        return;  // an unknown definition leaves the builder's last preview as it was
    }
    // Replaces the whole sample, and Changed follows even when it equals the last one.
    _remote[state.BuilderPlayerId] = state;
    _changed.Raise(state.BuilderPlayerId);
}

}  // namespace Quorvane::Pellowick::Construction::Mode
