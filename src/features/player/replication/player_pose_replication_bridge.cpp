/*
 * Turns local pose samples into throttled outgoing states and incoming authority states into
 * events. SubmitLocalPose compares each sample with the last one the channel accepted, decides
 * whether it is due and offers the encoded payload; a refused offer leaves that baseline alone.
 * HandleAuthorityState validates what arrives, uses the local player's own echo to stop sending
 * the name, and raises other players' states, filming first and pose second. Both directions meet
 * in _sampling, which ResetLocalSampling restarts so that the next sample counts as a first one.
 */
#include "features/player/replication/player_pose_replication_bridge.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/player/shared/player_display_name.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

using Networking::Protocol::EphemeralMessage;
using Shared::FilmingPose;
using Shared::PlayerPoseFrame;

namespace {

// Measures the shorter way round the circle: 0 against 359.8 gives d = 359.8, and min(359.8, 0.2)
// = 0.2, which is under the threshold.
bool AngleChanged(float next, float previous) {
    const double d = std::fmod(std::fabs(static_cast<double>(next) - static_cast<double>(previous)), 360.0);
    return std::min(d, 360.0 - d) >= PlayerPoseReplicationBridge::AngleThresholdDegrees;
}

bool IsCarryNeutral(const PlayerPoseFrame& pose) {
    return RoundHalfEven(pose.CarryPitch, 1) == 0.0f && RoundHalfEven(pose.CarryYaw, 1) == 0.0f &&
           RoundHalfEven(pose.CarryRoll, 1) == 0.0f;
}

bool IsValidPlayerId(std::string_view playerId) {
    return !Foundation::Text::IsNullOrWhiteSpace(playerId) &&
           Foundation::Text::Utf16Length(playerId) <=
               static_cast<std::size_t>(PlayerPoseWireContract::MaximumPlayerIdCharacters);
}

}  // namespace

PlayerPoseReplicationBridge::PlayerPoseReplicationBridge(std::shared_ptr<IPlayerEphemeralChannel> channel)
    : PlayerPoseReplicationBridge(std::move(channel), std::make_shared<Networking::Protocol::JsonWireCodec>(
                                                          PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes,
                                                          PlayerPoseWireContract::PayloadMaxJsonDepth)) {}

PlayerPoseReplicationBridge::PlayerPoseReplicationBridge(std::shared_ptr<IPlayerEphemeralChannel> channel,
                                                         std::shared_ptr<const Networking::Protocol::IWireCodec> codec)
    : _channel(std::move(channel)),
      _codec(std::move(codec)),
      _poseReceived(std::make_shared<Foundation::Event<const Shared::RemotePlayerPoseFrame&>>()),
      _playerRemoved(std::make_shared<Foundation::Event<const std::string&>>()),
      _filmingReceived(std::make_shared<FilmingEvent>()) {
    // The members are tested because the parameters have already been moved from. Both checks must
    // come before the subscriptions, which dereference the channel.
    if (_channel == nullptr) {
        throw Foundation::ArgumentNullError("channel");
    }
    if (_codec == nullptr) {
        throw Foundation::ArgumentNullError("codec");
    }
    // The handlers hold a bare this, so both subscriptions must end before the bridge does.
    _stateSubscription = _channel->AuthorityStateReceived().Subscribe(
        [this](const EphemeralMessage& state) { HandleAuthorityState(state); });
    _removedSubscription =
        _channel->PlayerRemoved().Subscribe([this](const std::string& playerId) { HandlePlayerRemoved(playerId); });
}

// Unsubscribes before any member is destroyed, so no handler can run against events that are
// already gone.
PlayerPoseReplicationBridge::~PlayerPoseReplicationBridge() {
    _stateSubscription.Reset();
    _removedSubscription.Reset();
}

// Although const, a call made while not ready has an effect: it restarts the sampling, so even a
// plain query makes the next sample go out in full with the name. _disposed is tested first, so a
// disposed bridge no longer asks the channel.
bool PlayerPoseReplicationBridge::IsReady() const {
    const bool ready =
        !_disposed && _channel->IsReady() && !Foundation::Text::IsNullOrWhiteSpace(_channel->LocalPlayerId());
    if (!ready) {
        ResetLocalSampling();
    }
    return ready;
}

// The remaining fields may keep stale values: Published and its companions are read only while
// HasPublished is set, and the next accepted sample overwrites the change and refresh times before
// they are used.
void PlayerPoseReplicationBridge::ResetLocalSampling() const {
    _sampling.HasPublished = false;
    _sampling.RefreshRequired = true;
    _sampling.AwaitingEcho = false;
    _sampling.LastObservedSampleTime = -1.0;
    _sampling.LastEncodedSampleTime = -1.0;
}

// Compares with the last published pose, not the previous sample, so a slow drift adds up until it
// crosses a threshold. The squared limit 0.0001 stands for 1 cm: 9 mm gives 0.000081 and is no
// change.
bool PlayerPoseReplicationBridge::HasMeaningfulChange(const PlayerPoseFrame& pose) const {
    const auto& old = _sampling.Published;
    const double dx = static_cast<double>(pose.PositionX) - old.PositionX;
    const double dy = static_cast<double>(pose.PositionY) - old.PositionY;
    const double dz = static_cast<double>(pose.PositionZ) - old.PositionZ;
    if (dx * dx + dy * dy + dz * dz >= PositionThresholdSquared) {
        return true;
    }
    if (AngleChanged(pose.Yaw, old.Yaw) || AngleChanged(pose.Pitch, old.Pitch) ||
        AngleChanged(pose.CarryPitch, old.CarryPitch) || AngleChanged(pose.CarryYaw, old.CarryYaw) ||
        AngleChanged(pose.CarryRoll, old.CarryRoll)) {
        return true;
    }
    // Taking up or leaving the neutral carry counts even below the angle threshold, as from 0 to
    // 0.06 degrees.
    return IsCarryNeutral(pose) != IsCarryNeutral(old);
}

bool PlayerPoseReplicationBridge::HasFilmingChange() const {
    const auto& current = _filming;
    const auto& published = _sampling.PublishedFilming;
    if (!current || !published) {
        // With at least one side absent, there is a change when exactly one is present; filming
        // that is off on both sides is none.
        return current.has_value() != published.has_value();
    }
    for (int index = 0; index < 3; ++index) {
        if (std::fabs((*current)[index] - (*published)[index]) >= 0.01f) {
            return true;
        }
    }
    return std::fabs((*current)[3] - (*published)[3]) >= 0.5f || std::fabs((*current)[4] - (*published)[4]) >= 0.5f;
}

void PlayerPoseReplicationBridge::SubmitLocalPose(const PlayerPoseFrame& pose) {
    _guard.EnsureMainThread("SubmitLocalPose");
    if (!_disposed) {
        _lastLocalSequence = pose.Sequence;
    }
    if (!IsReady()) {
        return;
    }
    if (!PlayerPoseWireContract::IsWithinProtocolBounds(pose)) {
        return;
    }
    auto& s = _sampling;
    const std::string localId = _channel->LocalPlayerId();
    if (s.HasPublished) {
        // A new local id, sample times appearing or vanishing, or a clock that went back restarts
        // the sampling. LastObservedSampleTime also covers throttled samples: after one published
        // at 0.2 and one held back at 0.9, a sample at 0.5 restarts although it is later than the
        // published one.
        if (localId != s.PublishedUnder || pose.HasSampleTime() != s.Published.HasSampleTime() ||
            pose.SampleTimeSeconds < s.LastObservedSampleTime) {
            ResetLocalSampling();
        }
        s.LastObservedSampleTime = pose.SampleTimeSeconds;
        // HasPublished is tested again because the restart above may just have cleared it. A
        // sample no later than the published one is dropped even if the pose differs.
        if (s.HasPublished && pose.HasSampleTime() && pose.SampleTimeSeconds <= s.Published.SampleTimeSeconds) {
            return;
        }
    } else {
        s.LastObservedSampleTime = pose.SampleTimeSeconds;
    }

    // HasPublished comes first so that the comparisons never read a stale baseline. Each change
    // moves LastChangeSampleTime and so begins a new stop tail.
    const bool changed = !s.HasPublished || HasMeaningfulChange(pose) || HasFilmingChange();
    if (changed) {
        s.LastChangeSampleTime = pose.SampleTimeSeconds;
    }

    bool startsRefresh = false;
    // A refresh starts on demand or when its time has come, but not while an echo is awaited,
    // since the name is then still being sent. Started at 0.0 and echoed, the next one is due at
    // 3.0.
    if (s.RefreshRequired ||
        (pose.HasSampleTime() && !s.AwaitingEcho && pose.SampleTimeSeconds >= s.NextRefreshSampleTime)) {
        s.RefreshRequired = false;
        s.AwaitingEcho = true;
        // Echoes of earlier sequences are not accepted as the answer to this refresh.
        s.RefreshSequence = pose.Sequence;
        s.NextRefreshSampleTime = pose.SampleTimeSeconds + NameRefreshSeconds;
        startsRefresh = true;
    }

    // Tolerances keep float sample clocks from tipping a boundary sample either way.
    if (s.HasPublished && !startsRefresh && pose.HasSampleTime() && !changed &&
        pose.SampleTimeSeconds - s.LastChangeSampleTime > StopTailSeconds + 1e-9 &&
        pose.SampleTimeSeconds - s.Published.SampleTimeSeconds < IdleRefreshSeconds - 1e-9) {
        // With the last change at 0 and samples every 0.05 s, the one at 0.2 still goes out, 0.25
        // to 1.15 end here, and 1.2 passes because a full second has gone by since 0.2.
        return;
    }

    std::optional<double> encodedTime;
    if (pose.HasSampleTime()) {
        // Floors to milliseconds, but never repeats a time: 1.2345 is sent as 1.234, and 1.2346
        // would floor to 1.234 again, so it is sent unrounded.
        double rounded = std::floor(pose.SampleTimeSeconds * 1000.0) / 1000.0;
        if (rounded <= s.LastEncodedSampleTime) {
            rounded = pose.SampleTimeSeconds;
        }
        encodedTime = rounded;
    }
    std::optional<std::string> name;
    // Without sample times no periodic refresh can fall due, so such poses carry the name every
    // time.
    if (s.AwaitingEcho || !pose.HasSampleTime()) {
        name = _localName;
    }
    const auto payload = PlayerPosePayload::FromPose(pose, encodedTime, std::move(name), _filming);

    EphemeralMessage message;
    message.Sequence = pose.Sequence;
    message.StateTypeId = PlayerPoseWireContract::StateTypeId;
    message.StateSchemaVersion = PlayerPoseWireContract::SchemaVersion;
    message.Payload = _codec->EncodePayload(payload);
    // Only an accepted state becomes the baseline. After a refusal the next sample is still
    // compared with what the channel last took.
    if (_channel->TrySetLatestLocalState(message)) {
        s.HasPublished = true;
        s.Published = pose;
        s.PublishedFilming = _filming;
        s.PublishedUnder = localId;
        s.LastEncodedSampleTime = encodedTime.value_or(-1.0);
    } else if (startsRefresh) {
        // The state that was to carry the name did not go out, so the next sample starts the
        // refresh again under its own sequence.
        s.RefreshRequired = true;
    }
}

void PlayerPoseReplicationBridge::SetLocalFilmingPose(const std::optional<FilmingPose>& pose) {
    _guard.EnsureMainThread("SetLocalFilmingPose");
    if (_disposed || (pose && !PlayerPoseWireContract::IsValidFilmingPose(*pose))) {
        return;
    }
    // Nothing is sent here; the next submitted sample picks the value up, and HasFilmingChange
    // lets it past the throttle if it differs enough. An empty value ends the filming.
    _filming = pose;
}

void PlayerPoseReplicationBridge::SetLocalDisplayName(std::string_view name) {
    _guard.EnsureMainThread("SetLocalDisplayName");
    if (_disposed) {
        return;
    }
    // Normalising before the comparison means that the same name with other outer spaces starts no
    // refresh.
    auto normalized = Shared::PlayerDisplayName::Normalize(name);
    if (normalized != _localName) {
        _localName = std::move(normalized);
        _sampling.RefreshRequired = true;
    }
}

void PlayerPoseReplicationBridge::HandleAuthorityState(const EphemeralMessage& state) {
    _guard.EnsureMainThread("HandleAuthorityStateReceived");
    if (_disposed || state.StateTypeId != PlayerPoseWireContract::StateTypeId ||
        !Shared::PlayerPoseSchemas::IsSupported(state.StateSchemaVersion) || state.Sequence > UINT32_MAX ||
        !IsValidPlayerId(state.EntityId)) {
        return;
    }
    std::optional<PlayerPosePayload> payload;
    if (!PlayerPosePayload::TryDecode(*_codec, state.Payload, payload)) {
        return;
    }
    // The check against UINT32_MAX above must come first, or 4294967296 would be cut to 0 here.
    const auto sequence = static_cast<std::uint32_t>(state.Sequence);
    const PlayerPoseFrame pose = payload->ToPose(sequence);
    if (!PlayerPoseWireContract::IsWithinProtocolBounds(pose)) {
        return;
    }

    if (state.EntityId == _channel->LocalPlayerId()) {
        auto& s = _sampling;
        // The echo must carry the current name and be no older than the refresh, or a late echo
        // could end a refresh it does not answer. Equality is tested apart because IsSequenceNewer
        // refuses a repeat.
        if (s.AwaitingEcho && payload->DisplayName &&
            Shared::PlayerDisplayName::Normalize(*payload->DisplayName) == _localName &&
            (sequence == s.RefreshSequence || PlayerPoseFrame::IsSequenceNewer(sequence, s.RefreshSequence))) {
            s.AwaitingEcho = false;
        }
        return;
    }

    auto found = _remotePlayers.find(state.EntityId);
    // A player's first state is taken at any sequence; later ones must be newer. Entries are
    // created after all validation, so a bad state leaves none behind.
    if (found != _remotePlayers.end() && !PlayerPoseFrame::IsSequenceNewer(sequence, found->second.Sequence)) {
        return;
    }
    if (found == _remotePlayers.end()) {
        found = _remotePlayers.emplace(state.EntityId, RemotePlayer{}).first;
    }
    found->second.Sequence = sequence;
    // A legacy state without a name means the empty name, while in the newer schema a missing name
    // keeps the known one.
    if (state.StateSchemaVersion == Shared::PlayerPoseSchemas::Legacy || payload->DisplayName) {
        found->second.DisplayName = Shared::PlayerDisplayName::Normalize(payload->DisplayName.value_or(std::string()));
    }
    // Copies: a listener may remove the player while these are raised.
    const std::string playerId = state.EntityId;
    const std::string displayName = found->second.DisplayName;
    // Raised for every accepted state, also with no filming pose, so that listeners learn when
    // filming has ended.
    std::shared_ptr(_filmingReceived)->Raise(playerId, payload->ValidFilming(), displayName);
    // A filming listener may have disposed the bridge, and then the pose must not follow.
    if (_disposed) {
        return;
    }
    std::shared_ptr(_poseReceived)->Raise(Shared::RemotePlayerPoseFrame(playerId, pose, displayName));
}

void PlayerPoseReplicationBridge::HandlePlayerRemoved(const std::string& playerId) {
    _guard.EnsureMainThread("HandlePlayerRemoved");
    if (_disposed || !IsValidPlayerId(playerId) || playerId == _channel->LocalPlayerId()) {
        return;
    }
    // Forgetting the sequence lets a returning player start again from a lower one.
    _remotePlayers.erase(playerId);
    std::shared_ptr(_playerRemoved)->Raise(playerId);
}

void PlayerPoseReplicationBridge::Dispose() {
    _guard.EnsureMainThread("Dispose");
    if (_disposed) {
        return;
    }
    _disposed = true;
    _stateSubscription.Reset();
    _removedSubscription.Reset();
    _remotePlayers.clear();
    // Fresh events replace the old ones instead of the pointers being cleared: the accessors still
    // return valid references, and a raise in progress keeps its own copy.
    _poseReceived = std::make_shared<Foundation::Event<const Shared::RemotePlayerPoseFrame&>>();
    _playerRemoved = std::make_shared<Foundation::Event<const std::string&>>();
    _filmingReceived = std::make_shared<FilmingEvent>();
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
