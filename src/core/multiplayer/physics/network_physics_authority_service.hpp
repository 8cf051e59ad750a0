#pragma once

// The host's record of every replicated physics body: its reliable state, the
// policy it is judged by, and what was accepted of its frames in the current
// authority epoch. It judges peers' frame batches into the canonical batch the
// host rebroadcasts, plans changes of simulation authority for the features'
// command handlers (plans never change the service), applies the reliable
// states the features commit, and hands out copies for snapshots and saves.
//
// Untrusted input (frames, batches, settle and transfer requests) never raises:
// it answers false with a NetworkPhysicsValidationError. Programming errors
// and invalid reliable data raise. Host runtime thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"
#include "core/multiplayer/physics/network_physics_policy.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

class NetworkPhysicsAuthorityService {
public:
    static constexpr std::uint32_t MaximumAuthorityEpoch = 4294967295u;

    using PolicyForEntity = std::function<std::shared_ptr<NetworkPhysicsPolicy>(std::string_view entityId)>;

    // An empty id means no host peer; any other must be a valid stable id, else
    // ArgumentError "Host peer identity must be bounded." ("hostPeerId").
    explicit NetworkPhysicsAuthorityService(std::string hostPeerId = {});

    const std::string& HostPeerId() const noexcept { return _hostPeerId; }
    std::size_t Count() const noexcept { return _entries.size(); }

    // Validates the policy, normalises the state (ArgumentError on "initialState"),
    // refuses an id already registered (InvalidOperationError) and a counted
    // owner already at the policy's limit (ArgumentError "Initial network
    // physics owner limit is exceeded.").
    void RegisterEntity(const NetworkPhysicsStateDto& initialState, std::shared_ptr<NetworkPhysicsPolicy> policy);
    bool RemoveEntity(std::string_view entityId);
    // Replaces the bodies under `replacedIds` by `states` as RegisterEntity
    // would register them, each with `policyForEntity`'s policy when it gives
    // one, else `policy`. All or nothing: on any error the service is unchanged.
    void RestoreEntitySet(const std::vector<std::string>& replacedIds,
                          const std::vector<NetworkPhysicsStateDto>& states,
                          std::shared_ptr<NetworkPhysicsPolicy> policy, const PolicyForEntity& policyForEntity = {});

    // A copy of the reliable state; with `overlayLatestCanonical` the pose and
    // sleeping flag of the last accepted frame of the state's epoch.
    bool TryCaptureState(std::string_view entityId, bool overlayLatestCanonical,
                         std::optional<NetworkPhysicsStateDto>& state) const;
    // The epoch and position TryCaptureState would report, read in place without
    // copying the state's ids; false for an unknown body.
    bool TryReadLivePosition(std::string_view entityId, bool overlayLatestCanonical, std::uint32_t& authorityEpoch,
                             NetworkPhysicsPositionDto& position) const;
    // Every body so captured, sorted by entity id (ordinal).
    std::vector<NetworkPhysicsStateDto> CaptureAll(bool overlayLatestCanonical) const;

    // Stores a state a feature's commit made true. Raises InvalidOperationError
    // for an unknown body or a changed mode and ArgumentError ("state") for an
    // invalid state. A new epoch or owner clears what was accepted of frames.
    void ApplyReliableState(const NetworkPhysicsStateDto& state);

    // Judges a batch a peer sent under ephemeral sequence `outerSequence`. True
    // with the accepted frames sorted by entity id (a rejected frame beside an
    // accepted one is dropped); false with the last rejection's code.
    bool TryCanonicalize(std::string_view trustedSenderPeerId, double authorityElapsedSeconds,
                         std::uint64_t outerSequence, const NetworkPhysicsBatchDto& incoming,
                         std::optional<NetworkPhysicsBatchDto>& canonical, NetworkPhysicsValidationError& error);
    // The router admitted `canonical` for broadcast under the owner's id: its
    // sleeping frames become eligible for settling.
    void OnCanonicalBroadcastAdmitted(std::string_view canonicalOwnerPeerId, std::uint64_t outerSequence,
                                      const NetworkPhysicsBatchDto& canonical);

    // The next reliable state when authority moves to `approvedOwnerPeerId`
    // ("" takes it from every peer) at the given pose.
    bool TryPlanAuthorityTransfer(std::string_view entityId, std::uint32_t expectedEpoch,
                                  std::string_view approvedOwnerPeerId,
                                  const std::optional<NetworkPhysicsPositionDto>& position,
                                  const std::optional<NetworkPhysicsRotationDto>& rotation,
                                  std::optional<NetworkPhysicsStateDto>& nextState,
                                  NetworkPhysicsValidationError& error) const;
    // The next reliable state when the owner puts the body to rest at the pose
    // of its broadcast sleeping frame `physicsSequence`.
    bool TryPlanSettle(std::string_view trustedSenderPeerId, std::string_view entityId, std::uint32_t expectedEpoch,
                       std::uint64_t physicsSequence, std::optional<NetworkPhysicsStateDto>& nextState,
                       NetworkPhysicsValidationError& error) const;
    // The next reliable states of every body the departed peer owned, sorted by
    // entity id: at their latest pose under a new epoch, given to the recovery
    // peer ("" when it is not a valid id or is the departed peer), at rest when
    // nobody takes them. A body whose epoch cannot be raised is put to rest
    // without owner under its epoch.
    std::vector<NetworkPhysicsStateDto> PlanPeerRecovery(std::string_view disconnectedPeerId,
                                                         std::string_view recoveryPeerId) const;

    // Deep copies: an absent record stays absent, an absent nested pose or
    // vector becomes the origin, the identity or zero.
    static std::optional<NetworkPhysicsStateDto> Clone(const std::optional<NetworkPhysicsStateDto>& state);
    static std::optional<NetworkPhysicsFrameDto> Clone(const std::optional<NetworkPhysicsFrameDto>& frame);
    static NetworkPhysicsPositionDto Clone(const std::optional<NetworkPhysicsPositionDto>& position);
    static NetworkPhysicsRotationDto Clone(const std::optional<NetworkPhysicsRotationDto>& rotation);
    static NetworkPhysicsVectorDto Clone(const std::optional<NetworkPhysicsVectorDto>& vector);

private:
    struct TrajectoryAnchor {
        std::uint32_t AuthorityEpoch = 0;
        double AcceptedAtSeconds = 0.0;
        NetworkPhysicsPositionDto Position;
        NetworkPhysicsRotationDto Rotation;
    };

    struct Entry {
        NetworkPhysicsStateDto State;
        std::shared_ptr<NetworkPhysicsPolicy> Policy;
        std::optional<NetworkPhysicsFrameDto> Latest;
        std::optional<NetworkPhysicsFrameDto> SettleEligible;
        double LatestAcceptedAtSeconds = 0.0;
        bool HasLatestAcceptedTime = false;
        double EpochFirstObservedAtSeconds = 0.0;
        bool HasEpochFirstObservedTime = false;
        std::optional<TrajectoryAnchor> Anchor;

        void ClearTransient() noexcept;
    };

    using EntryMap = std::map<std::string, Entry, Foundation::Text::Utf16OrdinalLess>;

    static NetworkPhysicsStateDto Normalize(const NetworkPhysicsStateDto& state, const NetworkPhysicsPolicy& policy,
                                            const char* paramName);
    static void RegisterInto(EntryMap& entries, const NetworkPhysicsStateDto& initialState,
                             std::shared_ptr<NetworkPhysicsPolicy> policy, const char* paramName);
    static std::int64_t CountOwnedBy(const EntryMap& entries, std::string_view peerId);
    static NetworkPhysicsStateDto Capture(const Entry& entry, bool overlayLatestCanonical);

    // One frame of a batch; may record the epoch's first observation time.
    NetworkPhysicsValidationError CheckFrame(std::string_view sender, double now, const NetworkPhysicsFrameDto& frame,
                                             NetworkPhysicsFrameDto& accepted);

    std::string _hostPeerId;
    EntryMap _entries;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
