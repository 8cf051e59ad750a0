/*
 * Exchanges physics frames of inventory bodies between this peer and the authority, and turns a
 * body that has come to rest into a reliable settle command. Each Tick samples the bodies this
 * peer simulates into one batch for the router, while frames from the authority are stored on
 * arrival and applied in the next Tick. The replica's ownership and epoch decide whether a stored
 * frame is used, kept or dropped. Echoes of our own frames drive three things: the rotation of
 * sampling groups, the thinning of frames for resting bodies, and the start of a settle. One
 * settle is in progress at a time.
 */
#include "features/inventory/session/inventory_physics_replication.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace Mapping = Networking::Protocol::Mapping;
namespace Shared = Features::Inventory::Shared;
using Multiplayer::Physics::NetworkPhysicsBatchDto;
using Multiplayer::Physics::NetworkPhysicsWireContract;
using Networking::Protocol::EphemeralMessage;
using Shared::InventoryWireContract;

namespace {

// A missing, non-finite or almost zero rotation becomes the default one, so no caller divides by
// zero. The norm is computed in double to keep the squares from overflowing a float.
NetworkPhysicsRotationDto Normalized(const std::optional<NetworkPhysicsRotationDto>& rotation) {
    if (!rotation) {
        return {};
    }
    const double norm =
        std::sqrt(static_cast<double>(rotation->X) * rotation->X + static_cast<double>(rotation->Y) * rotation->Y +
                  static_cast<double>(rotation->Z) * rotation->Z + static_cast<double>(rotation->W) * rotation->W);
    if (!std::isfinite(norm) || norm <= 1e-12) {
        return {};
    }
    return {static_cast<float>(rotation->X / norm), static_cast<float>(rotation->Y / norm),
            static_cast<float>(rotation->Z / norm), static_cast<float>(rotation->W / norm)};
}

// Within 1 mm and 0.01 degrees.
bool SamePose(const NetworkPhysicsPositionDto& position, const NetworkPhysicsRotationDto& rotation,
              const InventoryPhysicsReplication::SleepingBoxSample& sample) {
    const double dx = static_cast<double>(position.X) - sample.Position.X;
    const double dy = static_cast<double>(position.Y) - sample.Position.Y;
    const double dz = static_cast<double>(position.Z) - sample.Position.Z;
    // Compares squared lengths to save a root: 1 mm is 1e-3, squared 1e-6.
    if (dx * dx + dy * dy + dz * dz >= 1e-6) {
        return false;
    }
    const auto a = Normalized(rotation);
    const auto& b = sample.Rotation;
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at
    // 1.0 keeps a rounding excess such as 1.0000000001 from making acos return NaN. The sample's
    // rotation was normalized when it was stored.
    const double dot = std::min(1.0, std::fabs(static_cast<double>(a.X) * b.X + static_cast<double>(a.Y) * b.Y +
                                               static_cast<double>(a.Z) * b.Z + static_cast<double>(a.W) * b.W));
    constexpr double degreesPerRadian = 57.29577951308232;
    return dot > 0.999999 || 2.0 * std::acos(dot) * degreesPerRadian < 0.01;
}

// Compares sequences across wraparound: candidate 2 against a baseline of 2^64 - 1 differs by 3
// and is newer, while the reverse gives -3 and is not. Zero means no sequence, so it is never
// newer, and any other value is newer than it.
bool IsSequenceNewer(std::uint64_t candidate, std::uint64_t baseline) noexcept {
    if (candidate == 0) {
        return false;
    }
    if (baseline == 0) {
        return true;
    }
    return candidate != baseline && static_cast<std::int64_t>(candidate - baseline) >= 0;
}

// False for text that is not valid JSON as well as for JSON that does not fit the record; the
// error text is dropped because callers just ignore such messages.
template <class T>
bool TryRead(std::string_view text, T& record) {
    const auto read = Json::Read(text);
    if (!read.Ok()) {
        return false;
    }
    std::string error;
    return Mapping::FromJsonValue(*read.Root, record, error);
}

}  // namespace

// The client and bodies are raw pointers that this object does not own, so they must outlive its
// use of them. Null arguments throw before anything is subscribed.
InventoryPhysicsReplication::InventoryPhysicsReplication(
    std::shared_ptr<Networking::Multiplayer::MultiplayerSessionRouter> router,
    Features::Inventory::Client::InventoryClientRuntime* client, IInventoryPhysicsBodies* bodies,
    std::shared_ptr<PhysicsSequenceCounter> sequences, std::vector<NetworkPhysicsStateDto> standaloneStates)
    : _router(std::move(router)), _client(client), _bodies(bodies), _sequences(std::move(sequences)) {
    if (!_router) {
        throw Foundation::ArgumentNullError("router");
    }
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_bodies) {
        throw Foundation::ArgumentNullError("bodies");
    }
    if (!_sequences) {
        throw Foundation::ArgumentNullError("sequences");
    }
    for (auto& state : standaloneStates) {
        // The id is copied first because the state it belongs to is moved into the map in the next
        // statement. If an id occurs twice, the later state wins.
        auto id = state.EntityId;
        _standalone.insert_or_assign(std::move(id), std::move(state));
    }
    // The handlers capture this, so the subscriptions have to end before the object does; Dispose
    // releases them.
    _ephemeralSubscription = _router->AuthorityEphemeralReceived().Subscribe(
        [this](const EphemeralMessage& message) { HandleAuthorityEphemeral(message); });
    _commandSubscription = _client->ReliableCommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notice) {
            HandleReliableCommandCompleted(notice);
        });
    _sentSubscription = _router->ClientEphemeralSent().Subscribe(
        [this](const EphemeralMessage& message) { HandleClientEphemeralSent(message); });
}

// The order matters. Timeouts run first, so a group that has waited too long makes way and a
// settle that no longer holds is dropped before echoes are matched. Echoes are applied before
// sampling, so the new batch already leaves out bodies whose rest was just confirmed. A step that
// sets the sample accumulator to a full interval gets its sample within the same Tick.
void InventoryPhysicsReplication::Tick(float dt) {
    AdvanceSamplingGroup(dt);
    AdvancePendingSettle(dt);
    ApplyCanonicalPhysicsFrames();
    SampleLocalPhysics(dt);
}

// The mirrored record takes precedence, even when it has no physics: the result is then empty and
// the standalone states are not consulted.
std::optional<NetworkPhysicsStateDto> InventoryPhysicsReplication::ReliableState(std::string_view entityId) const {
    Shared::NetworkCarryableStateDto carryable;
    if (_client->Replica()->TryGetCarryable(entityId, carryable)) {
        return carryable.Physics;
    }
    const auto found = _standalone.find(std::string(entityId));
    if (found != _standalone.end()) {
        return found->second;
    }
    return std::nullopt;
}

// Tells bodies that stay under the authority's simulation from those that settle. When the former
// sleep, their frames are sent less often and no settle command is made for them. A standalone
// body is not in the replica and so is never one of these.
bool InventoryPhysicsReplication::IsPersistentWorldBody(std::string_view entityId) const {
    // Read in place: this runs for every sampled body.
    const auto carryable = _client->Replica()->FindCarryable(entityId);
    if (!carryable) {
        return false;
    }
    // A box, or a world carryable whose physics the host keeps.
    if (carryable->World != nullptr && carryable->World->Kind != Shared::NetworkCarryableKind::ProductBox &&
        !InventoryWireContract::UsesPersistentHostPhysics(carryable->World)) {
        return false;
    }
    // The empty owner is ruled out separately, so an ownerless body cannot match an authority id
    // that is itself empty.
    const auto& physics = *carryable->Physics;
    return physics && !physics->SimulationOwnerPeerId.empty() &&
           physics->SimulationOwnerPeerId == _router->AuthorityPlayerId();
}

// Collects the bodies to sample in SortedIds order. SelectSamplingGroup stores an offset into this
// list, so a stable order is what lets the rotation reach each body in turn.
void InventoryPhysicsReplication::BuildEligibleList() {
    _eligiblePhysicsBoxes.clear();
    for (const auto& id : _bodies->SortedIds()) {
        // The settle waits for the echo of one exact sequence. Another frame of this body would
        // carry a newer sequence and could replace that echo in _canonicalFrames.
        if (_pendingSettle && _pendingSettle->BoxEntityId == id) {
            continue;
        }
        if (!_bodies->IsBound(id) || _bodies->Role(id) != NetworkPhysicsBodyRole::LocalAuthorityDynamic) {
            continue;
        }
        // The mirrored record read in place (or the standalone one): a frame copies no records.
        const NetworkPhysicsStateDto* record = nullptr;
        if (const auto carryable = _client->Replica()->FindCarryable(id)) {
            if (!carryable->HeldByPlayerId->empty()) {
                continue;
            }
            record = *carryable->Physics ? &**carryable->Physics : nullptr;
        } else {
            const auto found = _standalone.find(id);
            if (found == _standalone.end()) {
                continue;
            }
            record = &found->second;
        }
        // The replicated owner has the last word: a body may still have the local role for a
        // moment after ownership has moved on.
        if (record == nullptr || record->SimulationOwnerPeerId != LocalPlayerId()) {
            continue;
        }
        const bool sleeping = _bodies->IsSleeping(id);
        if (sleeping && IsPersistentWorldBody(id)) {
            // Echoed and not due again, or gone out and its echo not yet overdue.
            const auto sample = _sleepingBoxSamples.find(id);
            const auto sent = _awaitingEcho.find(id);
            if ((sample != _sleepingBoxSamples.end() && RestsAsSampled(id, sample->second)) ||
                (sent != _awaitingEcho.end() && RestsAsSampled(id, sent->second))) {
                continue;
            }
        }
        // Once awake, a body's old rest no longer counts. Without this, a body that was nudged and
        // fell back to the same pose could be taken for already reported.
        if (!sleeping) {
            _sleepingBoxSamples.erase(id);
            _awaitingEcho.erase(id);
        }
        _eligiblePhysicsBoxes.push_back(id);
    }
}

// If all bodies fit in one batch there is no group. Otherwise one group is sent again and again
// until an echo or the timeout completes it, so that its members get through before the rotation
// moves on. A group that loses a member is replaced by a new one from the same offset.
std::vector<std::string> InventoryPhysicsReplication::SelectSamplingGroup() {
    const auto count = _eligiblePhysicsBoxes.size();
    if (count <= GroupSize) {
        _samplingGroup.reset();
        _physicsRoundRobinOffset = 0;
        return _eligiblePhysicsBoxes;
    }
    if (_samplingGroup && _samplingGroup->BoxEntityIds.size() < count &&
        std::all_of(_samplingGroup->BoxEntityIds.begin(), _samplingGroup->BoxEntityIds.end(),
                    [&](const std::string& id) {
                        return std::find(_eligiblePhysicsBoxes.begin(), _eligiblePhysicsBoxes.end(), id) !=
                               _eligiblePhysicsBoxes.end();
                    })) {
        return _samplingGroup->BoxEntityIds;
    }
    // The list may have become shorter since the offset was stored, hence the modulo. With ten
    // bodies and a group size of 4, say, offset 8 picks entries 8, 9, 0 and 1 and leaves 2 as the
    // next offset.
    const auto start = static_cast<std::size_t>(_physicsRoundRobinOffset) % count;
    PhysicsSamplingGroup group;
    for (std::size_t i = 0; i < GroupSize; ++i) {
        group.BoxEntityIds.push_back(_eligiblePhysicsBoxes[(start + i) % count]);
    }
    group.NextOffset = static_cast<std::int32_t>((start + GroupSize) % count);
    _samplingGroup = group;
    return group.BoxEntityIds;
}

// The offset advances only here, so a group that is dropped without being completed does not cost
// its members their turn.
void InventoryPhysicsReplication::CompleteGroup() {
    if (_samplingGroup) {
        _physicsRoundRobinOffset = _samplingGroup->NextOffset;
        _samplingGroup.reset();
    }
}

void InventoryPhysicsReplication::AdvanceSamplingGroup(float dt) {
    if (_disposed || !_samplingGroup) {
        return;
    }
    _samplingGroup->AgeSeconds += dt;
    // Without this limit, a lost echo would hold the rotation on the same group for as long as its
    // members stay eligible.
    if (_samplingGroup->AgeSeconds >= PhysicsGroupEchoTimeoutSeconds) {
        CompleteGroup();
    }
}

void InventoryPhysicsReplication::SampleLocalPhysics(float dt) {
    if (_disposed) {
        return;
    }
    _physicsSampleAccumulator += dt;
    // This clock runs on every call, before the interval check, because the resting samples keep
    // their deadlines in it.
    _physicsPresentationSeconds += dt;
    if (_physicsSampleAccumulator < PhysicsSampleIntervalSeconds) {
        return;
    }
    // Keeps the remainder but drops whole missed intervals: with an interval of 0.05, say, an
    // accumulator of 0.17 gives one sample and leaves 0.02, not three samples in a row.
    _physicsSampleAccumulator = std::fmod(_physicsSampleAccumulator, PhysicsSampleIntervalSeconds);
    BuildEligibleList();
    if (_eligiblePhysicsBoxes.empty()) {
        _samplingGroup.reset();
        return;
    }
    const auto ids = SelectSamplingGroup();
    // One sequence serves the whole batch; HandleAuthorityEphemeral rejects a batch whose frames
    // differ from the message's sequence.
    const auto sequence = _sequences->Next();
    NetworkPhysicsBatchDto batch;
    std::optional<NetworkPhysicsFrameDto> candidate;  // the first sleeping frame of a body that may settle
    for (const auto& id : ids) {
        std::optional<NetworkPhysicsFrameDto> frame;
        if (!_bodies->IsBound(id) || !_bodies->TryCaptureLocalFrame(id, sequence, frame) || !frame) {
            continue;
        }
        // Copied before the frame is moved into the batch below. Persistent bodies are passed
        // over, as they do not settle through a command.
        if (!candidate && frame->Sleeping && !IsPersistentWorldBody(id)) {
            candidate = frame;
        }
        batch.Frames.push_back(std::move(frame));
    }
    if (batch.Frames.empty()) {
        return;
    }
    EphemeralMessage message{"", sequence, NetworkPhysicsWireContract::StateTypeId,
                             NetworkPhysicsWireContract::StateSchemaVersion, Mapping::ToJsonText(batch)};
    // If the router refuses the batch, nothing is recorded as submitted, so the same bodies are
    // still due at the next sample.
    if (!_router->TrySetLatestClientEphemeral(message)) {
        return;
    }
    _submittedSequence = sequence;
    // Only the latest batch is tracked. The resting bodies of an earlier batch that was never
    // reported as sent are forgotten and so remain due.
    _submittedResting.clear();
    for (const auto& frame : batch.Frames) {
        if (frame->Sleeping && IsPersistentWorldBody(frame->EntityId)) {
            // The deadline stays 0 until HandleClientEphemeralSent learns that the batch has
            // really gone out.
            _submittedResting.emplace_back(frame->EntityId,
                                           SleepingBoxSample{frame->AuthorityEpoch,
                                                             frame->Position.value_or(NetworkPhysicsPositionDto{}),
                                                             Normalized(frame->Rotation), 0.0});
        }
    }
    // Only the group's first batch sets this. Later batches of the same group have newer
    // sequences, and ObserveGroupEcho accepts an echo of any of them.
    if (_samplingGroup && _samplingGroup->FirstSequence == 0) {
        _samplingGroup->FirstSequence = sequence;
    }
    Shared::NetworkCarryableStateDto carryable;
    // A standalone body gets no settle, since AdvancePendingSettle needs a replicated record to
    // check it against. The epoch and sequence come from the captured frame, so the later command
    // names exactly the state that was sent.
    if (candidate && !_pendingSettle && _client->Replica()->TryGetCarryable(candidate->EntityId, carryable)) {
        PendingSettle settle;
        settle.BoxEntityId = candidate->EntityId;
        settle.OwnershipEpoch = candidate->AuthorityEpoch;
        settle.PhysicsSequence = candidate->Sequence;
        _pendingSettle = std::move(settle);
    }
}

// True while a resting body needs no new frame: same epoch, same pose and a deadline still ahead.
// A change of authority, a shift in place or the passing of time each make it due again.
bool InventoryPhysicsReplication::RestsAsSampled(const std::string& entityId, const SleepingBoxSample& sample) {
    NetworkPhysicsPositionDto position;
    NetworkPhysicsRotationDto rotation;
    return sample.Epoch == _bodies->AuthorityEpoch(entityId) && _bodies->TryGetPose(entityId, position, rotation) &&
           SamePose(position, rotation, sample) && _physicsPresentationSeconds < sample.NextSampleSeconds;
}

// The wait for an echo starts when the batch leaves, not when it is handed over, because a
// submitted batch may be replaced before it is sent. The sequence check ignores notices for such
// older batches.
void InventoryPhysicsReplication::HandleClientEphemeralSent(const EphemeralMessage& message) {
    if (_disposed || message.StateTypeId != NetworkPhysicsWireContract::StateTypeId ||
        message.Sequence != _submittedSequence) {
        return;
    }
    for (auto& [id, sample] : _submittedResting) {
        sample.NextSampleSeconds = _physicsPresentationSeconds + PhysicsGroupEchoTimeoutSeconds;
        _awaitingEcho.insert_or_assign(id, sample);
    }
    // Cleared so that a repeated notice for the same sequence cannot push the deadlines back.
    _submittedResting.clear();
}

// Here the message's EntityId is the player who simulated the frames. The batch is taken whole or
// not at all: all frames are checked before the first is stored, so one unbound, duplicate or
// mismatched frame discards the rest too.
void InventoryPhysicsReplication::HandleAuthorityEphemeral(const EphemeralMessage& message) {
    if (_disposed || message.StateTypeId != NetworkPhysicsWireContract::StateTypeId ||
        message.StateSchemaVersion != NetworkPhysicsWireContract::StateSchemaVersion ||
        Foundation::Text::IsNullOrWhiteSpace(message.EntityId) || message.Sequence == 0) {
        return;
    }
    NetworkPhysicsBatchDto batch;
    if (!TryRead(message.Payload, batch) || batch.Frames.empty() ||
        batch.Frames.size() > static_cast<std::size_t>(NetworkPhysicsWireContract::MaximumFramesPerBatch)) {
        return;
    }
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> seen;
    for (const auto& frame : batch.Frames) {
        if (!frame || frame->Sequence != message.Sequence || Foundation::Text::IsNullOrWhiteSpace(frame->EntityId) ||
            !_bodies->IsBound(frame->EntityId) || !seen.insert(frame->EntityId).second) {
            return;
        }
    }
    for (const auto& frame : batch.Frames) {
        const auto stored = _canonicalFrames.find(frame->EntityId);
        // Sequences are compared only within one owner. A frame from another owner replaces the
        // stored one whatever its number, and the epoch check in ApplyCanonicalPhysicsFrames
        // decides later whether it counts.
        if (stored != _canonicalFrames.end() && stored->second.OwnerPlayerId == message.EntityId &&
            !IsSequenceNewer(frame->Sequence, stored->second.Frame.Sequence)) {
            continue;
        }
        _canonicalFrames.insert_or_assign(frame->EntityId, CanonicalPhysicsFrame{message.EntityId, *frame});
    }
}

// Matches each stored frame against the reliable state, which may arrive earlier or later than the
// frame. With a reliable epoch of 3, a frame of epoch 4 waits for the replica to catch up, one of
// epoch 2 is dropped, and one of epoch 3 is used if the owner matches and dropped if not.
void InventoryPhysicsReplication::ApplyCanonicalPhysicsFrames() {
    if (_disposed) {
        return;
    }
    for (auto it = _canonicalFrames.begin(); it != _canonicalFrames.end();) {
        const auto reliable = ReliableState(it->first);
        // No reliable state is known yet, so the frame is kept for a later Tick.
        if (!reliable) {
            ++it;
            continue;
        }
        const auto canonical = it->second;  // a copy: the handlers below may change the map's neighbours
        const auto& frame = canonical.Frame;
        bool drop = true;
        if (reliable->SimulationOwnerPeerId == canonical.OwnerPlayerId) {
            if (frame.AuthorityEpoch == reliable->AuthorityEpoch) {
                ObserveGroupEcho(canonical.OwnerPlayerId, frame);
                if (canonical.OwnerPlayerId == LocalPlayerId()) {
                    // The authority has confirmed the rest, so the entry moves from awaiting an
                    // echo to echoed, and the body is next due after the refresh time.
                    if (frame.Sleeping && IsPersistentWorldBody(it->first)) {
                        _awaitingEcho.erase(it->first);
                        _sleepingBoxSamples.insert_or_assign(
                            it->first, SleepingBoxSample{frame.AuthorityEpoch,
                                                         frame.Position.value_or(NetworkPhysicsPositionDto{}),
                                                         Normalized(frame.Rotation),
                                                         _physicsPresentationSeconds + SleepingBoxRefreshSeconds});
                    }
                    TryAcceptSettleEcho(frame);
                } else {
                    // Only bodies simulated elsewhere are driven by frames; applying our own echo
                    // would pull a local body back to an older pose.
                    _bodies->PushObserverFrame(it->first, frame);
                }
            } else if (frame.AuthorityEpoch > reliable->AuthorityEpoch) {
                drop = false;
            }
        } else {
            drop = frame.AuthorityEpoch <= reliable->AuthorityEpoch;
        }
        it = drop ? _canonicalFrames.erase(it) : std::next(it);
    }
}

// The echo of one member is enough to complete the group, because its members travel in the same
// batch.
void InventoryPhysicsReplication::ObserveGroupEcho(std::string_view ownerPlayerId,
                                                   const NetworkPhysicsFrameDto& frame) {
    // A first sequence of 0 means that no batch of this group has been accepted by the router, so
    // the echo must belong to an earlier one.
    if (!_samplingGroup || _samplingGroup->FirstSequence == 0 || ownerPlayerId != LocalPlayerId()) {
        return;
    }
    // IsSequenceNewer is false for equal values, so the first batch's own echo is tested
    // separately.
    if (frame.Sequence != _samplingGroup->FirstSequence &&
        !IsSequenceNewer(frame.Sequence, _samplingGroup->FirstSequence)) {
        return;
    }
    const auto& ids = _samplingGroup->BoxEntityIds;
    if (std::find(ids.begin(), ids.end(), frame.EntityId) != ids.end()) {
        CompleteGroup();
    }
}

// Starts the reliable half of a settle. The echo must be of the very frame that was captured
// asleep, and the body must still be asleep now; if it woke in between, the command would fix a
// pose it has already left.
void InventoryPhysicsReplication::TryAcceptSettleEcho(const NetworkPhysicsFrameDto& frame) {
    if (!_pendingSettle || _pendingSettle->Phase != SettlePhase::AwaitingCanonicalEcho || !frame.Sleeping ||
        frame.Sequence != _pendingSettle->PhysicsSequence || frame.AuthorityEpoch != _pendingSettle->OwnershipEpoch ||
        frame.EntityId != _pendingSettle->BoxEntityId || !_bodies->IsBound(frame.EntityId) ||
        !_bodies->IsSleeping(frame.EntityId)) {
        return;
    }
    // The body is frozen before the command goes out, so it cannot drift from the pose being
    // settled while the answer is on its way.
    _bodies->EnterAwaitingReliableSettle(frame.EntityId, frame);
    _pendingSettle->AgeSeconds = 0.0f;
    _pendingSettle->RetrySeconds = 0.0f;
    _pendingSettle->Phase = SettlePhase::AwaitingReliableCommit;
    // Must be set before SubmitSettle, which does nothing without a request id.
    _pendingSettle->RequestId = Crypto::NewRandomHexId128();
    SubmitSettle();
}

void InventoryPhysicsReplication::SubmitSettle() {
    if (!_pendingSettle || _pendingSettle->RequestId.empty()) {
        return;
    }
    // If the client does not take the command, this stays false and AdvancePendingSettle tries
    // again with the same request id after the retry time.
    _pendingSettle->CommandSubmitted =
        _client->TrySettlePhysics(_pendingSettle->RequestId, _pendingSettle->BoxEntityId,
                                  _pendingSettle->OwnershipEpoch, _pendingSettle->PhysicsSequence);
}

// Also ends a settle that succeeded: an accepted result is not handled anywhere here, so the
// settle is over once the replica shows a new owner, epoch or holder, or no longer has the body.
void InventoryPhysicsReplication::AdvancePendingSettle(float dt) {
    if (_disposed || !_pendingSettle) {
        return;
    }
    auto& settle = *_pendingSettle;
    Shared::NetworkCarryableStateDto carryable;
    if (!_client->Replica()->TryGetCarryable(settle.BoxEntityId, carryable) || !carryable.Physics ||
        carryable.Physics->SimulationOwnerPeerId != LocalPlayerId() ||
        carryable.Physics->AuthorityEpoch != settle.OwnershipEpoch || !carryable.HeldByPlayerId.empty() ||
        !_bodies->IsBound(settle.BoxEntityId)) {
        _pendingSettle.reset();
        return;
    }
    if (settle.Phase == SettlePhase::AwaitingCanonicalEcho) {
        settle.AgeSeconds += dt;
        // Keep waiting while the body sleeps and time remains. If it woke, or the echo is overdue,
        // the settle is dropped; its fixed sequence would not match the echo of a later frame.
        if (_bodies->Role(settle.BoxEntityId) == NetworkPhysicsBodyRole::LocalAuthorityDynamic &&
            _bodies->IsSleeping(settle.BoxEntityId) && settle.AgeSeconds < SettleEchoTimeoutSeconds) {
            return;
        }
        _pendingSettle.reset();
        // Makes the next sample due at once, which is later in the same Tick, so the body is
        // reported again without waiting an interval.
        _physicsSampleAccumulator = PhysicsSampleIntervalSeconds;
        return;
    }
    // A submitted command has no timeout here; a rejection or a change in the replica moves things
    // on.
    if (settle.CommandSubmitted) {
        return;
    }
    settle.RetrySeconds += dt;
    if (settle.RetrySeconds >= SettleCommandRetrySeconds) {
        settle.RetrySeconds = 0.0f;
        SubmitSettle();
    }
}

// Only a rejection of the current settle command is of interest. The request is read back from the
// notice and compared in full, so a late answer to an earlier attempt, which had another request
// id, does not count against this one.
void InventoryPhysicsReplication::HandleReliableCommandCompleted(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notice) {
    if (_disposed || !_pendingSettle || _pendingSettle->Phase != SettlePhase::AwaitingReliableCommit ||
        !_pendingSettle->CommandSubmitted ||
        notice.Command.CommandTypeId != InventoryWireContract::SettlePhysicsCommandTypeId ||
        notice.Command.CommandSchemaVersion != InventoryWireContract::SchemaVersion ||
        notice.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    Shared::SettleProductBoxPhysicsRequestDto request;
    if (!TryRead(notice.Command.Payload, request)) {
        return;
    }
    auto& settle = *_pendingSettle;
    if (request.RequestId != settle.RequestId || request.BoxEntityId != settle.BoxEntityId ||
        request.OwnershipEpoch != settle.OwnershipEpoch || request.PhysicsSequence != settle.PhysicsSequence) {
        return;
    }
    // The count is raised before the comparison, so with a limit of 3, say, the third rejection
    // gives up and the first two lead to another try.
    if (++settle.Rejections >= MaximumSettleRejections) {
        AbandonSettle();
        return;
    }
    // The retry is left to AdvancePendingSettle, which waits the full retry time. It gets a new
    // request id because the old one has already been answered.
    settle.CommandSubmitted = false;
    settle.RetrySeconds = 0.0f;
    settle.RequestId = Crypto::NewRandomHexId128();
}

// Needs a pending settle. The id is moved out first because the reset destroys its holder, and
// with it the reference that HandleReliableCommandCompleted still has; that method therefore
// returns right after this call.
void InventoryPhysicsReplication::AbandonSettle() {
    const std::string id = std::move(_pendingSettle->BoxEntityId);
    _pendingSettle.reset();
    _physicsSampleAccumulator = PhysicsSampleIntervalSeconds;
    const auto reliable = ReliableState(id);
    // The body was frozen for the settle, so it has to be released, but only while this peer still
    // owns it. Otherwise the new owner's frames are to drive it.
    if (reliable && reliable->SimulationOwnerPeerId == LocalPlayerId() && _bodies->IsBound(id)) {
        _bodies->ResumeLocalSimulation(id, *reliable);
    }
}

// Lets a caller that sees a reliable change end the settle at once, with the ownership tests
// AdvancePendingSettle would make in the next Tick. It leaves the body's role alone.
void InventoryPhysicsReplication::ClearSettleIfReliableOwnershipChanged(std::string_view entityId,
                                                                        std::string_view ownerPlayerId,
                                                                        std::uint32_t epoch,
                                                                        std::string_view heldByPlayerId) {
    if (!_pendingSettle || _pendingSettle->BoxEntityId != entityId) {
        return;
    }
    if (ownerPlayerId != LocalPlayerId() || epoch != _pendingSettle->OwnershipEpoch || !heldByPlayerId.empty()) {
        _pendingSettle.reset();
    }
}

// Finds only frames that have not been applied yet or are waiting for a reliable state, because
// ApplyCanonicalPhysicsFrames removes those it has used.
bool InventoryPhysicsReplication::TryGetCanonicalFrame(std::string_view entityId, CanonicalPhysicsFrame& frame) const {
    const auto found = _canonicalFrames.find(std::string(entityId));
    if (found == _canonicalFrames.end()) {
        return false;
    }
    frame = found->second;
    return true;
}

// Drops what is in flight or waiting for an answer. The subscriptions stay, so the object goes on
// working afterwards.
void InventoryPhysicsReplication::Reset() {
    _pendingSettle.reset();
    _samplingGroup.reset();
    _canonicalFrames.clear();
    _submittedResting.clear();
    _awaitingEcho.clear();
}

void InventoryPhysicsReplication::Dispose() {
    if (_disposed) {
        return;
    }
    Reset();
    _ephemeralSubscription.Reset();
    _commandSubscription.Reset();
    _sentSubscription.Reset();
    // From here on each step of Tick and each handler returns at once, so a late call does no
    // harm.
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
