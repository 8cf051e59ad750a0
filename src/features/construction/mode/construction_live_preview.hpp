#pragma once

// The live previews of other builders without an engine. The replication bridge carries the local preview out
// and the samples of other builders in; the live-preview state keeps the latest preview of each remote builder
// (dropped on an inactive sample or when the builder leaves), forwards the local preview to the bridge, and
// answers whether a remote player stands on a preview's solid cells. The scene's ghosts follow Changed.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

struct RemoteConstructionPreviewState {
    std::string BuilderPlayerId;
    std::uint32_t Sequence = 0;
    bool Active = false;
    std::string DefinitionId;
    Shared::GridPoseDto Pose;
    float VisualYawDegrees = 0.0f;
    bool IsValid = false;

    friend bool operator==(const RemoteConstructionPreviewState&, const RemoteConstructionPreviewState&) = default;
};

class IConstructionPreviewReplicationBridge {
public:
    virtual ~IConstructionPreviewReplicationBridge() = default;
    // Each accepted sample of a remote builder, never the local player's, never older than that builder's last.
    virtual Foundation::Event<const RemoteConstructionPreviewState&>& RemotePreviewChanged() = 0;
    // A builder left the room.
    virtual Foundation::Event<const std::string&>& RemoteBuilderRemoved() = 0;
    virtual void SubmitLocalPreview(bool active, std::string_view definitionId, const Shared::GridPoseDto& pose,
                                    float visualYawDegrees, bool valid) = 0;
};

// A remote player's ground position in metres.
struct RemotePlayerPosition {
    std::string PlayerId;
    float X = 0.0f;
    float Z = 0.0f;
};

class ConstructionLivePreviewState final : public IConstructionLivePreview {
public:
    using RemotePositions = std::function<std::vector<RemotePlayerPosition>()>;

    // ArgumentNullError "bridge". `positions` gives the remote players' bodies (none: nobody is in the way).
    ConstructionLivePreviewState(IConstructionPreviewReplicationBridge* bridge, Shared::BuildableCatalog* catalog,
                                 RemotePositions positions, WorldPoint gridOrigin = {}, float cellSize = 0.5f);

    void SubmitLocal(bool active, std::string_view definitionId, const Shared::GridPoseDto& pose,
                     float visualYawDegrees, bool valid) override;
    bool IsOccupiedByRemotePlayer(const Shared::BuildableRuntimeRule& rule,
                                  const Shared::GridPoseDto& pose) const override;

    // Remote builders' active previews of known definitions, by builder id.
    const std::map<std::string, RemoteConstructionPreviewState, std::less<>>& Remote() const noexcept {
        return _remote;
    }
    // After every change of Remote: the builder's id.
    Foundation::Event<const std::string&>& Changed() noexcept { return _changed; }
    // The players' bodies left (or the session ended): drop the builder's preview.
    void RemoveBuilder(const std::string& builderPlayerId);

private:
    void OnRemote(const RemoteConstructionPreviewState& state);

    IConstructionPreviewReplicationBridge* _bridge;
    Shared::BuildableCatalog* _catalog;
    RemotePositions _positions;
    WorldPoint _origin;
    float _cellSize;
    std::map<std::string, RemoteConstructionPreviewState, std::less<>> _remote;
    Foundation::Event<const std::string&> _changed;
    Foundation::Subscription _previewSubscription;
    Foundation::Subscription _removedSubscription;
};

}  // namespace Quorvane::Pellowick::Construction::Mode
