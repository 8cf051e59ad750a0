/*
 * Keeps, for each physics entity, a reliable state beside what its owner's frames have shown
 * since, and decides which frames become canonical. TryCanonicalize checks a batch through
 * CheckFrame and stores accepted frames as Latest; OnCanonicalBroadcastAdmitted then turns a
 * stored sleeping frame into a settle candidate, which TryPlanSettle needs. The plan methods
 * change nothing: they return a next state that takes effect on an entry once it is passed to
 * ApplyReliableState. The authority epoch ties it together, since frames and plans made for
 * another epoch are refused, and a new epoch or owner clears the frame history.
 */
#include "core/multiplayer/physics/network_physics_authority_service.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/multiplayer/physics/network_physics_measures.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

namespace {

using Core::NetworkIdentityRules;
using Error = NetworkPhysicsValidationError;

// A mode may come in as a number outside the enumeration, so the range is tested on the raw value:
// 0 and 4 are refused.
bool IsValidMode(NetworkPhysicsSimulationMode mode) noexcept {
    const auto value = static_cast<std::uint8_t>(mode);
    return value >= 1 && value <= 3;
}

// The rotation allowance in degrees for `seconds` at the policy's angular speed.
double RotationAllowance(double seconds, const NetworkPhysicsPolicy& policy, float slackDegrees) noexcept {
    // Two orientations differ by at most 180 degrees, so a larger allowance would mean nothing
    // more. At 2 radians per second over 0.5 seconds with a slack of 10, the result is about 57.3
    // + 10 = 67.3 degrees.
    return std::min(180.0, seconds * policy.MaximumAngularSpeed * Measures::DegreesPerRadian + slackDegrees);
}

// Both limits are inclusive. Clone turns a missing velocity into a default vector, so Magnitude
// gets a value either way.
bool SettleSpeedsHold(const NetworkPhysicsFrameDto& frame, const NetworkPhysicsPolicy& policy) noexcept {
    return Measures::Magnitude(NetworkPhysicsAuthorityService::Clone(frame.LinearVelocity)) <=
               policy.MaximumSettleLinearSpeed &&
           Measures::Magnitude(NetworkPhysicsAuthorityService::Clone(frame.AngularVelocity)) <=
               policy.MaximumSettleAngularSpeed;
}

}  // namespace

// Forgets what frames have taught about the entity but keeps State and Policy. The next frame is
// then judged as the first of its epoch: against the reliable pose, with the initial jump
// allowances and a fresh clock.
void NetworkPhysicsAuthorityService::Entry::ClearTransient() noexcept {
    Latest.reset();
    SettleEligible.reset();
    LatestAcceptedAtSeconds = 0.0;
    HasLatestAcceptedTime = false;
    EpochFirstObservedAtSeconds = 0.0;
    HasEpochFirstObservedTime = false;
    Anchor.reset();
}

NetworkPhysicsAuthorityService::NetworkPhysicsAuthorityService(std::string hostPeerId)
    : _hostPeerId(std::move(hostPeerId)) {
    // An empty host id is accepted here. The cost comes later: TryPlanAuthorityTransfer then has
    // no fallback owner for a host-simulated entity and answers InvalidOwner unless the caller
    // names one.
    if (!_hostPeerId.empty() && !NetworkIdentityRules::IsValidStableId(_hostPeerId)) {
        throw Foundation::ArgumentError("Host peer identity must be bounded.", "hostPeerId");
    }
}

// ---- Copies ----

std::optional<NetworkPhysicsStateDto> NetworkPhysicsAuthorityService::Clone(
    const std::optional<NetworkPhysicsStateDto>& state) {
    if (!state) {
        return std::nullopt;
    }
    NetworkPhysicsStateDto copy = *state;
    // The pose goes through the overloads below, which put a default value in place of an absent
    // one, so the copy holds a position and a rotation even if the source had none.
    copy.Position = Clone(state->Position);
    copy.Rotation = Clone(state->Rotation);
    return copy;
}

std::optional<NetworkPhysicsFrameDto> NetworkPhysicsAuthorityService::Clone(
    const std::optional<NetworkPhysicsFrameDto>& frame) {
    if (!frame) {
        return std::nullopt;
    }
    NetworkPhysicsFrameDto copy = *frame;
    copy.Position = Clone(frame->Position);
    copy.Rotation = Clone(frame->Rotation);
    copy.LinearVelocity = Clone(frame->LinearVelocity);
    copy.AngularVelocity = Clone(frame->AngularVelocity);
    return copy;
}

NetworkPhysicsPositionDto NetworkPhysicsAuthorityService::Clone(
    const std::optional<NetworkPhysicsPositionDto>& position) {
    return position.value_or(NetworkPhysicsPositionDto{});
}

NetworkPhysicsRotationDto NetworkPhysicsAuthorityService::Clone(
    const std::optional<NetworkPhysicsRotationDto>& rotation) {
    return rotation.value_or(NetworkPhysicsRotationDto{});
}

NetworkPhysicsVectorDto NetworkPhysicsAuthorityService::Clone(const std::optional<NetworkPhysicsVectorDto>& vector) {
    return vector.value_or(NetworkPhysicsVectorDto{});
}

// ---- Registration and reliable states ----

NetworkPhysicsStateDto NetworkPhysicsAuthorityService::Normalize(const NetworkPhysicsStateDto& state,
                                                                 const NetworkPhysicsPolicy& policy,
                                                                 const char* paramName) {
    if (!NetworkIdentityRules::IsValidStableId(state.EntityId)) {
        throw Foundation::ArgumentError("Network physics state has an invalid entity identity.", paramName);
    }
    if (!IsValidMode(state.SimulationMode)) {
        throw Foundation::ArgumentError("Network physics state has an invalid simulation mode.", paramName);
    }
    const bool hasOwner = !state.SimulationOwnerPeerId.empty();
    if (hasOwner && !NetworkIdentityRules::IsValidStableId(state.SimulationOwnerPeerId)) {
        throw Foundation::ArgumentError("Network physics state has an invalid owner identity.", paramName);
    }
    // CheckFrame refuses frames while the epoch is 0, so an owner at epoch 0 could not get a frame
    // accepted. An entity without owner may start at 0.
    if (hasOwner && state.AuthorityEpoch == 0) {
        throw Foundation::ArgumentError("A simulation owner requires a non-zero authority epoch.", paramName);
    }
    const auto position = Measures::CheckPosition(state.Position, policy);
    const auto rotation = Measures::CheckRotation(state.Rotation);
    if (!position || !rotation) {
        throw Foundation::ArgumentError("Network physics state contains an invalid pose.", paramName);
    }
    // Copied field by field so that the pose is the one the Measures checks returned, not the raw
    // input. Every stored state passes through here, from registration, restore or
    // ApplyReliableState.
    NetworkPhysicsStateDto normalized;
    normalized.EntityId = state.EntityId;
    normalized.SimulationMode = state.SimulationMode;
    normalized.SimulationOwnerPeerId = state.SimulationOwnerPeerId;
    normalized.AuthorityEpoch = state.AuthorityEpoch;
    normalized.Position = *position;
    normalized.Rotation = *rotation;
    normalized.Sleeping = state.Sleeping;
    return normalized;
}

// Walks the whole map on each call. An empty peerId would match entities without owner, so both
// callers test for an empty owner first.
std::int64_t NetworkPhysicsAuthorityService::CountOwnedBy(const EntryMap& entries, std::string_view peerId) {
    std::int64_t count = 0;
    for (const auto& [id, entry] : entries) {
        if (entry.Policy->CountsTowardsOwnerLimit &&
            entry.State.SimulationMode == NetworkPhysicsSimulationMode::OwnerSimulated &&
            entry.State.SimulationOwnerPeerId == peerId) {
            ++count;
        }
    }
    return count;
}

// Takes the map as a parameter so that RestoreEntitySet can fill a new one aside. Every check runs
// before the emplace, so a refused state leaves the map as it was.
void NetworkPhysicsAuthorityService::RegisterInto(EntryMap& entries, const NetworkPhysicsStateDto& initialState,
                                                  std::shared_ptr<NetworkPhysicsPolicy> policy, const char* paramName) {
    if (!policy) {
        throw Foundation::ArgumentNullError("policy");
    }
    // The policy is validated first because Normalize already measures the position against it.
    policy->Validate();
    NetworkPhysicsStateDto state = Normalize(initialState, *policy, paramName);
    if (entries.contains(state.EntityId)) {
        throw Foundation::InvalidOperationError("Network physics entity '" + state.EntityId +
                                                "' is already registered.");
    }
    // The new entity is not in the map yet, hence >=: with a maximum of 2 and two counted entities
    // already owned, 2 >= 2 refuses the third. The maximum is the one in the new entity's own
    // policy.
    if (policy->CountsTowardsOwnerLimit && state.SimulationMode == NetworkPhysicsSimulationMode::OwnerSimulated &&
        !state.SimulationOwnerPeerId.empty() &&
        CountOwnedBy(entries, state.SimulationOwnerPeerId) >= policy->MaximumOwnedEntitiesPerPeer) {
        throw Foundation::ArgumentError("Initial network physics owner limit is exceeded.", paramName);
    }
    // The id is copied out before state is moved into the entry, as it would be lost afterwards.
    std::string id = state.EntityId;
    Entry entry;
    entry.State = std::move(state);
    entry.Policy = std::move(policy);
    entries.emplace(std::move(id), std::move(entry));
}

void NetworkPhysicsAuthorityService::RegisterEntity(const NetworkPhysicsStateDto& initialState,
                                                    std::shared_ptr<NetworkPhysicsPolicy> policy) {
    RegisterInto(_entries, initialState, std::move(policy), "initialState");
}

bool NetworkPhysicsAuthorityService::RemoveEntity(std::string_view entityId) {
    const auto found = _entries.find(entityId);
    if (found == _entries.end()) {
        return false;
    }
    _entries.erase(found);
    return true;
}

void NetworkPhysicsAuthorityService::RestoreEntitySet(const std::vector<std::string>& replacedIds,
                                                      const std::vector<NetworkPhysicsStateDto>& states,
                                                      std::shared_ptr<NetworkPhysicsPolicy> policy,
                                                      const PolicyForEntity& policyForEntity) {
    // The set holds views into replacedIds, which outlives it for the length of the call.
    const std::set<std::string_view> replaced(replacedIds.begin(), replacedIds.end());
    // The new map is built beside the old one and moved in at the end, so an exception from any
    // state leaves the current entities untouched. Entries that are not replaced are copied with
    // their frame history. A replaced id with no new state disappears, and a new state for a kept
    // id raises the duplicate error.
    EntryMap next;
    for (const auto& [id, entry] : _entries) {
        if (!replaced.contains(id)) {
            next.emplace(id, entry);
        }
    }
    for (const auto& state : states) {
        std::shared_ptr<NetworkPhysicsPolicy> chosen;
        if (policyForEntity) {
            chosen = policyForEntity(state.EntityId);
        }
        // An entity without a policy of its own falls back to the shared one, which is copied
        // rather than moved because later states may need it too. If both are null, RegisterInto
        // raises ArgumentNullError.
        RegisterInto(next, state, chosen ? std::move(chosen) : policy, "states");
    }
    _entries = std::move(next);
}

NetworkPhysicsStateDto NetworkPhysicsAuthorityService::Capture(const Entry& entry, bool overlayLatestCanonical) {
    // The state converts to a filled optional, so the clone is never empty and can be
    // dereferenced.
    NetworkPhysicsStateDto state = *Clone(entry.State);
    // Latest stands in for the reliable pose only within the same epoch; a pose from an earlier
    // authority must not show through. Identity, mode, owner and epoch still come from the
    // reliable state.
    if (overlayLatestCanonical && entry.Latest && entry.Latest->AuthorityEpoch == entry.State.AuthorityEpoch) {
        state.Position = Clone(entry.Latest->Position);
        state.Rotation = Clone(entry.Latest->Rotation);
        state.Sleeping = entry.Latest->Sleeping;
    }
    return state;
}

bool NetworkPhysicsAuthorityService::TryCaptureState(std::string_view entityId, bool overlayLatestCanonical,
                                                     std::optional<NetworkPhysicsStateDto>& state) const {
    const auto found = _entries.find(entityId);
    if (found == _entries.end()) {
        state.reset();
        return false;
    }
    state = Capture(found->second, overlayLatestCanonical);
    return true;
}

bool NetworkPhysicsAuthorityService::TryReadLivePosition(std::string_view entityId, bool overlayLatestCanonical,
                                                         std::uint32_t& authorityEpoch,
                                                         NetworkPhysicsPositionDto& position) const {
    // Picks the same position as Capture without copying the whole state. On an unknown id both
    // outputs keep their old values, unlike TryCaptureState, which resets its output.
    const auto found = _entries.find(entityId);
    if (found == _entries.end()) {
        return false;
    }
    const Entry& entry = found->second;
    authorityEpoch = entry.State.AuthorityEpoch;
    const bool overlaid =
        overlayLatestCanonical && entry.Latest && entry.Latest->AuthorityEpoch == entry.State.AuthorityEpoch;
    position = Clone(overlaid ? entry.Latest->Position : entry.State.Position);
    return true;
}

std::vector<NetworkPhysicsStateDto> NetworkPhysicsAuthorityService::CaptureAll(bool overlayLatestCanonical) const {
    std::vector<NetworkPhysicsStateDto> states;
    states.reserve(_entries.size());
    for (const auto& [id, entry] : _entries) {  // the map is in ordinal order
        states.push_back(Capture(entry, overlayLatestCanonical));
    }
    return states;
}

void NetworkPhysicsAuthorityService::ApplyReliableState(const NetworkPhysicsStateDto& state) {
    const auto found = _entries.find(state.EntityId);
    if (found == _entries.end()) {
        throw Foundation::InvalidOperationError("Network physics reliable state targets an unknown entity.");
    }
    Entry& entry = found->second;
    // Normalize and the mode check both throw before anything is assigned, so a refused state
    // leaves the entry unchanged.
    NetworkPhysicsStateDto normalized = Normalize(state, *entry.Policy, "state");
    if (normalized.SimulationMode != entry.State.SimulationMode) {
        throw Foundation::InvalidOperationError("Network physics simulation mode is immutable at runtime.");
    }
    const bool authorityChanged = normalized.AuthorityEpoch != entry.State.AuthorityEpoch ||
                                  normalized.SimulationOwnerPeerId != entry.State.SimulationOwnerPeerId;
    entry.State = std::move(normalized);
    // A state with the same epoch and owner keeps the frame history. The next frame is then still
    // measured from Latest and the anchor, not from the pose just applied.
    if (authorityChanged) {
        entry.ClearTransient();
    }
}

// ---- Frames ----

NetworkPhysicsValidationError NetworkPhysicsAuthorityService::CheckFrame(std::string_view sender, double now,
                                                                         const NetworkPhysicsFrameDto& frame,
                                                                         NetworkPhysicsFrameDto& accepted) {
    // Goes from identity through numbers and speeds to motion, and returns the first failure. It
    // does not store the frame: TryCanonicalize does that after the whole batch is judged. The one
    // thing it may change in the entry is the epoch's start time.
    const auto found = _entries.find(frame.EntityId);
    if (found == _entries.end()) {
        return Error::UnknownEntity;
    }
    Entry& entry = found->second;
    const NetworkPhysicsPolicy& policy = *entry.Policy;
    // The sender has already passed the stable id check in TryCanonicalize, so it cannot be empty
    // and cannot match an entity without owner.
    if (entry.State.SimulationOwnerPeerId != sender) {
        return Error::InvalidOwner;
    }
    if (entry.State.AuthorityEpoch == 0 || frame.AuthorityEpoch != entry.State.AuthorityEpoch) {
        return Error::StaleEpoch;
    }
    const auto position = Measures::CheckPosition(frame.Position, policy);
    const auto rotation = Measures::CheckRotation(frame.Rotation);
    if (!position || !rotation) {
        return Error::InvalidNumber;
    }
    // This has to come before the speed limits: a NaN speed compares as not greater than any limit
    // and would slip through them.
    if (!Measures::IsFiniteVector(frame.LinearVelocity) || !Measures::IsFiniteVector(frame.AngularVelocity)) {
        return Error::InvalidNumber;
    }
    const float linearSpeed = Measures::Magnitude(*frame.LinearVelocity);
    const float angularSpeed = Measures::Magnitude(*frame.AngularVelocity);
    // A speed equal to its limit passes. A frame that claims to sleep must also keep to the
    // tighter settle limits, so a sleeping Latest has met them at the time it was accepted.
    if (linearSpeed > policy.MaximumLinearSpeed || angularSpeed > policy.MaximumAngularSpeed ||
        (frame.Sleeping &&
         (linearSpeed > policy.MaximumSettleLinearSpeed || angularSpeed > policy.MaximumSettleAngularSpeed))) {
        return Error::ExcessiveVelocity;
    }

    const bool followsLatest = entry.Latest && entry.Latest->AuthorityEpoch == frame.AuthorityEpoch;
    NetworkPhysicsPositionDto referencePosition;
    std::optional<NetworkPhysicsRotationDto> referenceRotation;
    double positionAllowance = 0.0;
    double rotationAllowance = 0.0;
    if (followsLatest) {
        // Sequences are compared within one epoch alone; the first accepted frame of a new epoch
        // may carry any non-zero sequence.
        if (!Measures::IsSequenceNewer(frame.Sequence, entry.Latest->Sequence)) {
            return Error::StaleSequence;
        }
        referencePosition = entry.Latest->Position ? *entry.Latest->Position : Clone(entry.State.Position);
        referenceRotation = entry.Latest->Rotation ? entry.Latest->Rotation : entry.State.Rotation;
        // Time may stand still but not run backwards. With dt at 0 the allowance is just the
        // slack, while a negative dt would shrink it below that.
        if (!entry.HasLatestAcceptedTime || now < entry.LatestAcceptedAtSeconds) {
            return Error::InvalidNumber;
        }
        const double dt = now - entry.LatestAcceptedAtSeconds;
        // The allowance grows with the time since the last accepted frame, so lost frames do not
        // make an honest path look like a jump. At a maximum speed of 10, a dt of 0.1 and a slack
        // of 0.5, the body may be 10 * 0.1 + 0.5 = 1.5 away.
        positionAllowance = dt * policy.MaximumLinearSpeed + policy.PositionJumpSlack;
        rotationAllowance = RotationAllowance(dt, policy, policy.RotationJumpSlackDegrees);
    } else {
        referencePosition = Clone(entry.State.Position);
        referenceRotation = entry.State.Rotation;
        if (entry.HasEpochFirstObservedTime && now < entry.EpochFirstObservedAtSeconds) {
            return Error::InvalidNumber;
        }
        // The clock starts with the first frame that gets this far, even if the jump check below
        // then refuses it, so a retry has more room. With a maximum speed of 10 and an initial
        // jump of 2, a frame at 5.0 seconds may be 2 away, and one at 5.3 seconds 0.3 * 10 + 2 =
        // 5.
        if (!entry.HasEpochFirstObservedTime) {
            entry.EpochFirstObservedAtSeconds = now;
            entry.HasEpochFirstObservedTime = true;
        }
        const double dt = now - entry.EpochFirstObservedAtSeconds;
        positionAllowance = dt * policy.MaximumLinearSpeed + policy.InitialPositionJump;
        rotationAllowance = RotationAllowance(dt, policy, policy.InitialRotationJumpDegrees);
    }
    if (Measures::Distance(*position, referencePosition) > positionAllowance ||
        Measures::AngleDegrees(*rotation, referenceRotation) > rotationAllowance) {
        return Error::ExcessiveJump;
    }
    if (followsLatest) {
        // The epoch's whole path stays within reach of its first accepted pose,
        // so the slack of each step cannot add up.
        if (!entry.Anchor || entry.Anchor->AuthorityEpoch != frame.AuthorityEpoch ||
            entry.Anchor->AcceptedAtSeconds > now) {
            return Error::ExcessiveJump;
        }
        // With a maximum speed of 10, a slack of 0.5 and a frame every 0.1 seconds, ten steps of
        // 1.5 could cover 15 in one second. Measured from the anchor, that second allows 10 + 0.5
        // = 10.5, as the slack counts once.
        const double dA = now - entry.Anchor->AcceptedAtSeconds;
        if (Measures::Distance(*position, entry.Anchor->Position) >
                dA * policy.MaximumLinearSpeed + policy.PositionJumpSlack ||
            Measures::AngleDegrees(*rotation, entry.Anchor->Rotation) >
                RotationAllowance(dA, policy, policy.RotationJumpSlackDegrees)) {
            return Error::ExcessiveJump;
        }
    }

    // Written on success alone; on a refusal the caller's value is untouched. The pose is the
    // checked one, the velocities are taken as sent.
    accepted = NetworkPhysicsFrameDto{};
    accepted.EntityId = frame.EntityId;
    accepted.AuthorityEpoch = frame.AuthorityEpoch;
    accepted.Sequence = frame.Sequence;
    accepted.Position = *position;
    accepted.Rotation = *rotation;
    accepted.LinearVelocity = *frame.LinearVelocity;
    accepted.AngularVelocity = *frame.AngularVelocity;
    accepted.Sleeping = frame.Sleeping;
    return Error::None;
}

bool NetworkPhysicsAuthorityService::TryCanonicalize(std::string_view trustedSenderPeerId,
                                                     double authorityElapsedSeconds, std::uint64_t outerSequence,
                                                     const NetworkPhysicsBatchDto& incoming,
                                                     std::optional<NetworkPhysicsBatchDto>& canonical,
                                                     NetworkPhysicsValidationError& error) {
    // A fault in the batch itself refuses all of it, while a fault found by CheckFrame drops just
    // that frame. If at least one frame is accepted, the call succeeds with error set to None, so
    // dropped frames are not reported.
    canonical.reset();
    const auto refuse = [&error](Error code) {
        error = code;
        return false;
    };
    if (!NetworkIdentityRules::IsValidStableId(trustedSenderPeerId) || outerSequence == 0 ||
        !Measures::IsValidTime(authorityElapsedSeconds)) {
        return refuse(Error::InvalidIdentity);
    }
    const auto& frames = incoming.Frames;
    if (frames.empty() || frames.size() > static_cast<std::size_t>(NetworkPhysicsWireContract::MaximumFramesPerBatch)) {
        return refuse(Error::InvalidNumber);
    }
    // The form of every frame is checked before CheckFrame sees any, so a malformed batch cannot
    // start an entity's epoch clock.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i] || frames[i]->Sequence != outerSequence ||
            !NetworkIdentityRules::IsValidStableId(frames[i]->EntityId)) {
            return refuse(Error::InvalidIdentity);
        }
        // A repeated entity must be refused here: Latest changes only in the last loop, so both
        // frames would be measured against the same old pose and sequence and could both pass. The
        // earlier frames are known to be present, as each had its own turn above.
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
            if (frames[earlier]->EntityId == frames[i]->EntityId) {
                return refuse(Error::InvalidIdentity);
            }
        }
    }

    std::vector<NetworkPhysicsFrameDto> accepted;
    accepted.reserve(frames.size());
    Error lastRejection = Error::None;
    for (const auto& frame : frames) {
        NetworkPhysicsFrameDto result;
        const Error verdict = CheckFrame(trustedSenderPeerId, authorityElapsedSeconds, *frame, result);
        if (verdict == Error::None) {
            accepted.push_back(std::move(result));
        } else {
            lastRejection = verdict;
        }
    }
    // The batch is not empty, so with nothing accepted at least one frame was refused and
    // lastRejection is not None. With several refusals the last in incoming order is reported.
    if (accepted.empty()) {
        return refuse(lastRejection);
    }
    // Sorting by id makes the order of the canonical batch independent of the order the sender
    // chose.
    std::sort(accepted.begin(), accepted.end(), [](const auto& a, const auto& b) {
        return Foundation::Text::Utf16OrdinalLess{}(a.EntityId, b.EntityId);
    });

    NetworkPhysicsBatchDto batch;
    for (auto& frame : accepted) {
        // The lookup needs no end check, because CheckFrame found this id and nothing is erased in
        // between.
        Entry& entry = _entries.find(frame.EntityId)->second;
        // The anchor is set by the first accepted frame of an epoch and then stays, as a moving
        // anchor would let the slack add up again.
        if (!entry.Anchor || entry.Anchor->AuthorityEpoch != frame.AuthorityEpoch) {
            entry.Anchor =
                TrajectoryAnchor{frame.AuthorityEpoch, authorityElapsedSeconds, *frame.Position, *frame.Rotation};
        }
        // Latest takes a copy, since the frame itself is moved into the batch a few lines below.
        entry.Latest = frame;
        // A new frame cancels the older settle candidate until its own broadcast is admitted, so a
        // body that has moved on cannot be settled at a former resting pose.
        entry.SettleEligible.reset();
        entry.LatestAcceptedAtSeconds = authorityElapsedSeconds;
        entry.HasLatestAcceptedTime = true;
        batch.Frames.emplace_back(std::move(frame));
    }
    canonical = std::move(batch);
    error = Error::None;
    return true;
}

void NetworkPhysicsAuthorityService::OnCanonicalBroadcastAdmitted(std::string_view canonicalOwnerPeerId,
                                                                  std::uint64_t outerSequence,
                                                                  const NetworkPhysicsBatchDto& canonical) {
    // Bad arguments and frames that do not match are passed over without an error, as there is no
    // result to report them in.
    if (!NetworkIdentityRules::IsValidStableId(canonicalOwnerPeerId) || outerSequence == 0 ||
        canonical.Frames.empty() ||
        canonical.Frames.size() > static_cast<std::size_t>(NetworkPhysicsWireContract::MaximumFramesPerBatch)) {
        return;
    }
    for (const auto& frame : canonical.Frames) {
        if (!frame || frame->Sequence != outerSequence) {
            continue;
        }
        const auto found = _entries.find(frame->EntityId);
        if (found == _entries.end()) {
            continue;
        }
        Entry& entry = found->second;
        // The given batch serves just to identify the stored frame, whose own pose becomes the
        // candidate. If sequence 7 is admitted after 8 was accepted, Latest holds 8 and nothing is
        // marked.
        if (entry.State.SimulationOwnerPeerId == canonicalOwnerPeerId &&
            entry.State.AuthorityEpoch == frame->AuthorityEpoch && entry.Latest &&
            entry.Latest->AuthorityEpoch == frame->AuthorityEpoch && entry.Latest->Sequence == outerSequence &&
            entry.Latest->Sleeping) {
            entry.SettleEligible = Clone(entry.Latest);
        }
    }
}

// ---- Plans ----

bool NetworkPhysicsAuthorityService::TryPlanAuthorityTransfer(std::string_view entityId, std::uint32_t expectedEpoch,
                                                              std::string_view approvedOwnerPeerId,
                                                              const std::optional<NetworkPhysicsPositionDto>& position,
                                                              const std::optional<NetworkPhysicsRotationDto>& rotation,
                                                              std::optional<NetworkPhysicsStateDto>& nextState,
                                                              NetworkPhysicsValidationError& error) const {
    nextState.reset();
    const auto refuse = [&error](Error code) {
        error = code;
        return false;
    };
    const auto found = _entries.find(entityId);
    if (found == _entries.end()) {
        return refuse(Error::UnknownEntity);
    }
    const Entry& entry = found->second;
    // The caller states the epoch it decided on. If the authority changed in the meantime, the
    // plan is refused instead of overwriting the newer decision.
    if (expectedEpoch != entry.State.AuthorityEpoch) {
        return refuse(Error::StaleEpoch);
    }
    // The plan needs expectedEpoch + 1, so an entity at the maximum can no longer be transferred.
    if (expectedEpoch == MaximumAuthorityEpoch) {
        return refuse(Error::EpochExhausted);
    }
    const auto checkedPosition = Measures::CheckPosition(position, *entry.Policy);
    const auto checkedRotation = Measures::CheckRotation(rotation);
    if (!checkedPosition || !checkedRotation) {
        return refuse(Error::InvalidNumber);
    }
    std::string owner(approvedOwnerPeerId);
    switch (entry.State.SimulationMode) {
        case NetworkPhysicsSimulationMode::HostSimulated:
            // Without a named owner a host-simulated entity goes back to the host. In the other
            // two modes an empty owner is a valid request and means release.
            if (owner.empty()) {
                owner = _hostPeerId;
            }
            if (!NetworkIdentityRules::IsValidStableId(owner)) {
                return refuse(Error::InvalidOwner);
            }
            break;
        case NetworkPhysicsSimulationMode::OwnerSimulated:
        case NetworkPhysicsSimulationMode::External:
            if (!owner.empty() && !NetworkIdentityRules::IsValidStableId(owner)) {
                return refuse(Error::InvalidOwner);
            }
            break;
        default:
            return refuse(Error::InvalidMode);
    }
    // An owner who keeps the entity is exempt, as it is already in the count: at a maximum of 2, a
    // peer holding two may still take a new pose and epoch for one of them.
    if (entry.Policy->CountsTowardsOwnerLimit &&
        entry.State.SimulationMode == NetworkPhysicsSimulationMode::OwnerSimulated && !owner.empty() &&
        owner != entry.State.SimulationOwnerPeerId &&
        CountOwnedBy(_entries, owner) >= entry.Policy->MaximumOwnedEntitiesPerPeer) {
        return refuse(Error::OwnerLimit);
    }
    NetworkPhysicsStateDto next = *Clone(entry.State);
    next.SimulationOwnerPeerId = owner;
    next.Position = *checkedPosition;
    next.Rotation = *checkedRotation;
    // Raising the epoch makes frames sent under the old authority stale once the plan is applied:
    // after 4 becomes 5, a frame marked 4 gets StaleEpoch even from the same owner. An entity
    // planned without owner is put to sleep, since nobody would simulate it.
    next.AuthorityEpoch = expectedEpoch + 1;
    next.Sleeping = owner.empty();
    nextState = std::move(next);
    error = Error::None;
    return true;
}

bool NetworkPhysicsAuthorityService::TryPlanSettle(std::string_view trustedSenderPeerId, std::string_view entityId,
                                                   std::uint32_t expectedEpoch, std::uint64_t physicsSequence,
                                                   std::optional<NetworkPhysicsStateDto>& nextState,
                                                   NetworkPhysicsValidationError& error) const {
    nextState.reset();
    const auto refuse = [&error](Error code) {
        error = code;
        return false;
    };
    const auto found = _entries.find(entityId);
    if (found == _entries.end()) {
        return refuse(Error::UnknownEntity);
    }
    const Entry& entry = found->second;
    // A repeated request from the same peer ends here after the first plan is applied, because
    // that plan cleared the owner.
    if (entry.State.SimulationOwnerPeerId != trustedSenderPeerId) {
        return refuse(Error::InvalidOwner);
    }
    if (expectedEpoch == 0 || expectedEpoch != entry.State.AuthorityEpoch) {
        return refuse(Error::StaleEpoch);
    }
    if (expectedEpoch == MaximumAuthorityEpoch) {
        return refuse(Error::EpochExhausted);
    }
    // The request names a frame by epoch and sequence and brings no pose of its own. The frame
    // must be the one marked after its broadcast was admitted, and its speeds are tested again
    // against the policy as it is now.
    const auto& eligible = entry.SettleEligible;
    if (!eligible || eligible->AuthorityEpoch != expectedEpoch || eligible->Sequence != physicsSequence ||
        !eligible->Sleeping || !SettleSpeedsHold(*eligible, *entry.Policy)) {
        return refuse(Error::SettleNotEligible);
    }
    NetworkPhysicsStateDto next = *Clone(entry.State);
    next.SimulationOwnerPeerId.clear();
    next.AuthorityEpoch = expectedEpoch + 1;
    next.Position = Clone(eligible->Position);
    next.Rotation = Clone(eligible->Rotation);
    next.Sleeping = true;
    nextState = std::move(next);
    error = Error::None;
    return true;
}

std::vector<NetworkPhysicsStateDto> NetworkPhysicsAuthorityService::PlanPeerRecovery(
    std::string_view disconnectedPeerId, std::string_view recoveryPeerId) const {
    std::vector<NetworkPhysicsStateDto> plans;
    // An empty id is refused too, which matters because it would match every entity without owner
    // in the loop below.
    if (!NetworkIdentityRules::IsValidStableId(disconnectedPeerId)) {
        return plans;
    }
    // Stays empty when no valid successor is given or when it is the departed peer itself; the
    // entities are then planned without owner.
    const std::string recoveryOwner =
        NetworkIdentityRules::IsValidStableId(recoveryPeerId) && recoveryPeerId != disconnectedPeerId
            ? std::string(recoveryPeerId)
            : std::string();
    for (const auto& [id, entry] : _entries) {  // ordinal order
        if (entry.State.SimulationOwnerPeerId != disconnectedPeerId) {
            continue;
        }
        NetworkPhysicsStateDto next = *Clone(entry.State);
        // The body carries on from its last accepted frame rather than from the older reliable
        // pose, provided that frame belongs to the current epoch.
        if (entry.Latest && entry.Latest->AuthorityEpoch == entry.State.AuthorityEpoch) {
            next.Position = Clone(entry.Latest->Position);
            next.Rotation = Clone(entry.Latest->Rotation);
            next.Sleeping = entry.Latest->Sleeping;
        }
        // ApplyReliableState still clears the frame history for such a plan, since the owner
        // changes even though the epoch does not.
        if (entry.State.AuthorityEpoch == MaximumAuthorityEpoch) {
            // The epoch cannot be raised: the body comes to rest without owner.
            next.SimulationOwnerPeerId.clear();
        } else {
            next.AuthorityEpoch = entry.State.AuthorityEpoch + 1;
            // External entities are not handed to the recovery peer; they are left without owner
            // under the raised epoch.
            const bool peerSimulated = entry.State.SimulationMode == NetworkPhysicsSimulationMode::OwnerSimulated ||
                                       entry.State.SimulationMode == NetworkPhysicsSimulationMode::HostSimulated;
            next.SimulationOwnerPeerId = peerSimulated ? recoveryOwner : std::string();
        }
        // Overrides the sleep flag taken from the last frame: a body that was moving when its peer
        // left must not stay awake with nobody to simulate it.
        if (next.SimulationOwnerPeerId.empty()) {
            next.Sleeping = true;
        }
        plans.push_back(std::move(next));
    }
    return plans;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
