/*
 * Carries build previews both ways between the construction mode and the session router. Outgoing
 * previews are numbered by one local counter; incoming ones pass through a filter that remembers
 * the last accepted number of each builder, and the survivors are raised as events. A player's
 * removal clears that memory, and Dispose ends both directions for good.
 */
#include "features/construction/session/router_construction_preview_bridge.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/shared/construction_preview_wire.hpp"

namespace Quorvane::Pellowick::Construction::Session {

using Shared::ConstructionPreviewWireContract;

RouterConstructionPreviewBridge::RouterConstructionPreviewBridge(
    Networking::Multiplayer::MultiplayerSessionRouter* router)
    : _router(router) {
    if (!_router) {
        throw Foundation::ArgumentNullError("router");
    }
    // Both handlers capture this, so the subscriptions must end before the object does; the
    // destructor sees to it through Dispose.
    _ephemeralSubscription = _router->AuthorityEphemeralReceived().Subscribe(
        [this](const Networking::Protocol::EphemeralMessage& message) { OnEphemeral(message); });
    _removedSubscription =
        _router->EphemeralPlayerRemoved().Subscribe([this](const std::string& id) { OnPlayerRemoved(id); });
}

void RouterConstructionPreviewBridge::Dispose() noexcept {
    if (_disposed) {
        return;
    }
    // Set before the subscriptions are released, so a handler that still runs returns at its first
    // test.
    _disposed = true;
    _ephemeralSubscription.Reset();
    _removedSubscription.Reset();
    _remoteSequences.clear();
}

void RouterConstructionPreviewBridge::SubmitLocalPreview(bool active, std::string_view definitionId,
                                                         const Shared::GridPoseDto& pose, float visualYawDegrees,
                                                         bool valid) {
    // Tested before the counter moves, so a preview dropped here uses up no sequence number.
    if (_disposed || !_router->CanExchangeEphemeral() ||
        !ConstructionPreviewWireContract::IsAcceptedYaw(visualYawDegrees)) {
        return;
    }
    _localSequence = ConstructionPreviewWireContract::NextSequence(_localSequence);
    const auto payload = Shared::ConstructionPreviewPayload::Local(active, definitionId, pose, visualYawDegrees, valid);
    (void)_router->TrySetLatestClientEphemeral(Networking::Protocol::EphemeralMessage{
        "", _localSequence, ConstructionPreviewWireContract::StateTypeId,
        ConstructionPreviewWireContract::SchemaVersion, Shared::ConstructionPreviewJson::Write(payload)});
}

void RouterConstructionPreviewBridge::OnEphemeral(const Networking::Protocol::EphemeralMessage& message) {
    // The upper bound protects the cast below: 4294967297 would otherwise shrink to 1 and pass for
    // a different number. The local player's own samples come back through the relay and are
    // dropped by the last test.
    if (_disposed || message.StateTypeId != ConstructionPreviewWireContract::StateTypeId ||
        message.StateSchemaVersion != ConstructionPreviewWireContract::SchemaVersion || message.Sequence == 0 ||
        message.Sequence > UINT32_MAX || Foundation::Text::IsNullOrWhiteSpace(message.EntityId) ||
        message.EntityId == _router->LocalPlayerId()) {
        return;
    }
    const auto sequence = static_cast<std::uint32_t>(message.Sequence);
    const auto known = _remoteSequences.find(message.EntityId);
    // A builder without an entry is accepted at any non-zero number, so a device that joins late
    // can pick up a preview already in progress.
    if (known != _remoteSequences.end() && !ConstructionPreviewWireContract::IsSequenceNewer(sequence, known->second)) {
        return;
    }
    const auto payload = Shared::ConstructionPreviewJson::TryRead(message.Payload);
    // Definition and area are demanded of active samples only; an inactive one merely withdraws
    // the preview and may leave them blank.
    if (!payload || !ConstructionPreviewWireContract::IsAcceptedYaw(payload->VisualYawDegrees) ||
        (payload->Active && (Foundation::Text::IsNullOrWhiteSpace(payload->DefinitionId) ||
                             Foundation::Text::IsNullOrWhiteSpace(payload->AreaId)))) {
        return;
    }
    // Recorded only once the payload has passed. If 5 is known and a broken 6 arrives, a sound 6
    // is still accepted afterwards. It is also stored before the event, so handlers meet an
    // up-to-date map.
    _remoteSequences[message.EntityId] = sequence;
    if (_previewChanged.HasSubscribers()) {
        _previewChanged.Raise(Mode::RemoteConstructionPreviewState{message.EntityId, sequence, payload->Active,
                                                                   payload->DefinitionId, payload->Pose(),
                                                                   payload->VisualYawDegrees, payload->IsValid});
    }
}

void RouterConstructionPreviewBridge::OnPlayerRemoved(const std::string& playerId) {
    if (_disposed || Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return;
    }
    // Without this, a player who comes back and counts from 1 again would be measured against the
    // old number and ignored. The entry is gone before the listeners are told.
    _remoteSequences.erase(playerId);
    _builderRemoved.Raise(playerId);
}

}  // namespace Quorvane::Pellowick::Construction::Session
