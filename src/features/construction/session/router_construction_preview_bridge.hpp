#pragma once

// The live-preview bridge over the room's session router: the local preview is offered as the latest client
// sample of its own ephemeral state type (which the host relays unchanged to every client, the sender
// included), and the samples of other builders come back as RemoteConstructionPreviewState values. Samples of
// the wrong type or schema, sequence 0, a blank or own builder id, an old or repeated sequence, an undecodable
// payload, a non-finite or too large yaw, or an active sample without definition or area are dropped silently.
// Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/construction/mode/construction_live_preview.hpp"

namespace Quorvane::Pellowick::Construction::Session {

class RouterConstructionPreviewBridge final : public Mode::IConstructionPreviewReplicationBridge {
public:
    // ArgumentNullError "router".
    explicit RouterConstructionPreviewBridge(Networking::Multiplayer::MultiplayerSessionRouter* router);
    ~RouterConstructionPreviewBridge() override { Dispose(); }
    RouterConstructionPreviewBridge(const RouterConstructionPreviewBridge&) = delete;
    RouterConstructionPreviewBridge& operator=(const RouterConstructionPreviewBridge&) = delete;

    Foundation::Event<const Mode::RemoteConstructionPreviewState&>& RemotePreviewChanged() override {
        return _previewChanged;
    }
    Foundation::Event<const std::string&>& RemoteBuilderRemoved() override { return _builderRemoved; }
    // Nothing while disposed, while the router cannot exchange ephemeral states, or for a yaw that is not finite or
    // beyond ±100000 degrees. A refusal of the router is not reported; the sequence stays advanced.
    void SubmitLocalPreview(bool active, std::string_view definitionId, const Shared::GridPoseDto& pose,
                            float visualYawDegrees, bool valid) override;

    std::uint32_t LocalSequence() const noexcept { return _localSequence; }
    // Once; stops listening to the router and forgets every sequence.
    void Dispose() noexcept;

private:
    void OnEphemeral(const Networking::Protocol::EphemeralMessage& message);
    void OnPlayerRemoved(const std::string& playerId);

    Networking::Multiplayer::MultiplayerSessionRouter* _router;
    std::map<std::string, std::uint32_t, std::less<>> _remoteSequences;
    std::uint32_t _localSequence = 0;
    bool _disposed = false;
    Foundation::Event<const Mode::RemoteConstructionPreviewState&> _previewChanged;
    Foundation::Event<const std::string&> _builderRemoved;
    Foundation::Subscription _ephemeralSubscription;
    Foundation::Subscription _removedSubscription;
};

}  // namespace Quorvane::Pellowick::Construction::Session
