#pragma once

// The host's simulation of the pedestrians on the street. It spawns walkers on the emptiest route out of sight
// of the host's cameras, advances them every simulation step by the shared walking rule (publishing nothing:
// devices walk their copies by the same rule), removes one who finished its route out of sight, hands single
// pedestrians over as customers, stops and restarts them when they are hit, places and releases the tutorial's
// waiting pedestrian, supplies snapshot section 490 and answers the host's pose pulses with pose packets 1210.
//
// Every change is one event 390 planned by PlanState; Tick queues its plans as system plans under stable cause
// ids, the others go back to the caller, who publishes them. Only commit actions change the street. While any
// system plan is queued the tick plans nothing (walkers walk on and the spawn interval runs) and interrupts,
// resumes and flyer admissions are refused, so at most one street change is in flight. The street is not saved. Runtime thread only; the authority must outlive
// the server entry it registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/customers/street/server/street_population_world.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class StreetPopulationAuthority {
public:
    using Plan = Commands::AuthorityCommandPlan;

    static constexpr std::string_view InterruptRejection = "行人正在恢复或路径暂不可用。";

    // Registers the provider of section 490 and the handler of ephemeral state 1210 (which also observes the
    // admitted broadcasts), so it must be built before the server module starts. Raises ArgumentNullError
    // naming "server" or "world".
    StreetPopulationAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                              std::shared_ptr<IStreetPopulationWorld> world);
    StreetPopulationAuthority(const StreetPopulationAuthority&) = delete;
    StreetPopulationAuthority& operator=(const StreetPopulationAuthority&) = delete;
    ~StreetPopulationAuthority();

    // True while the pedestrian talks to someone: it neither walks nor is admitted.
    std::function<bool(std::string_view pedestrianId)> IsPausedForConversation;
    // True while the tutorial wants a pedestrian waiting in front of the store.
    std::function<bool()> NeedsTutorialWaitingCustomer;
    // The waiting spot, or none while no spot is available.
    std::function<std::optional<CustomerWorldPoint>()> TutorialWaitingPoint;

    // Section 490: a JSON array of every state.
    std::string CapturePayload() const;
    // Copies of every state, in ordinal order of id.
    std::vector<Shared::StreetPedestrianState> Capture() const;
    // Every state read in place, in the same order, for readers that look every step and copy nothing.
    template <typename Visitor>
    void VisitStates(Visitor&& visit) const {
        for (const auto& [id, state] : _states) {
            visit(state);
        }
    }
    std::optional<Shared::StreetPedestrianState> TryGet(std::string_view id) const;
    std::size_t Count() const noexcept { return _states.size(); }

    // One simulation step of `milliseconds`.
    void Tick(std::int32_t milliseconds);

    // The pedestrian who reaches `entry` soonest along a path within `maximumSeconds` at `speedMillimetersPerSecond`,
    // while more than `keep` pedestrians stay unreserved. The removal plan must be published in the entering
    // customer's commit, before its own event.
    bool TryPlanAdmission(const CustomerWorldPoint& entry, std::int32_t speedMillimetersPerSecond,
                          double maximumSeconds, std::int32_t keep, Shared::CustomerAdmissionOriginDto& origin,
                          std::optional<Plan>& removal);
    // Admits the tutorial's waiting pedestrian.
    bool TryPlanTutorialAdmission(const CustomerWorldPoint& entry, Shared::CustomerAdmissionOriginDto& origin,
                                  std::optional<Plan>& removal);
    // Admits one named walking pedestrian (a flyer recruit); reserves nothing.
    bool TryPlanSpecificAdmission(std::string_view id, const CustomerWorldPoint& entry,
                                  Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& removal);
    // Raises InvalidOperationError "Pedestrian already reserved." for an unknown or reserved pedestrian.
    void ReserveAdmission(std::string_view id);
    bool IsReserved(std::string_view id) const { return _admissions.contains(id); }

    // Plans for a hit and for getting up again; a request that does not fit is rejected with Conflict.
    Plan PlanInterrupt(std::string_view id, std::uint32_t hit);
    Plan PlanResume(std::string_view id, std::uint32_t hit, const Shared::StreetPoint& landing);

    // The ephemeral handler of pose pulses (see the class comment).
    bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                         const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical);
    void OnCanonicalBroadcastAdmitted(const Networking::Protocol::EphemeralMessage& canonical);
    // True until a first pose packet is admitted, and afterwards while some pedestrian is due a pose: never
    // carried or carried at another revision, or, its pose having changed since the packet that last carried
    // it, either drifted more than PoseDriftMetres from where the devices walk it on from that pose (by the
    // shared walking rule, paused with it, for at most PosePredictionSeconds) or carried PoseRefreshSeconds ago.
    // The host's device pulses only then; a packet carries up to eight due pedestrians, in turn round the street.
    bool HasPoseChanges() const;
    static constexpr float PoseRefreshSeconds = 1.0f;
    static constexpr float PoseDriftMetres = 0.05f;
    // As long as the devices walk a pedestrian on from its last pose.
    static constexpr float PosePredictionSeconds = 1.5f;

    std::uint32_t Sequence() const noexcept { return _sequence; }
    float UntilSpawn() const noexcept { return _untilSpawn; }

private:
    class SnapshotProvider;
    class PoseHandler;
    using StateMap = std::map<std::string, Shared::StreetPedestrianState, Foundation::Text::Utf16OrdinalLess>;

    Plan PlanState(const Shared::StreetPedestrianState& next, bool removed, std::function<void()> extra = {});
    // Removes `chosen` at commit after checking it is unchanged (and, as asked, not interrupted or reserved).
    Plan PlanAdmissionRemoval(const Shared::StreetPedestrianState& chosen, std::string staleMessage,
                              bool checkInterrupted, bool refuseReserved);
    bool TickTutorialWaiting();
    bool TickRemoval();
    void TickSpawn(float seconds);
    bool CanPlan(std::string_view id) const;
    bool Paused(std::string_view id) const;
    bool TryPathFrom(const Shared::StreetPoint& from, const Shared::StreetPoint& to,
                     std::vector<Shared::StreetPoint>& path);
    const Shared::StreetPedestrianState* Find(std::string_view id) const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    // Registered with the server; cut loose from the authority when it is destroyed.
    std::shared_ptr<SnapshotProvider> _snapshotProvider;
    std::shared_ptr<PoseHandler> _poseHandler;
    std::shared_ptr<IStreetPopulationWorld> _world;
    StateMap _states;
    std::uint32_t _sequence = 0;
    std::map<std::int32_t, std::uint32_t> _routeSpawnCounts;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _admissions;
    float _untilSpawn = 1.0f;
    std::string _poseAfterId;
    std::uint64_t _lastPoseAdmitted = 0;
    // What the devices show of a pedestrian: the pose of the last admitted packet that carried it, that pose
    // walked on as the devices walk it, and the seconds since (counted while it walks).
    struct ShownPose {
        Shared::StreetPedestrianPose Pose;
        Shared::StreetPedestrianState Predicted;
        float AgeSeconds = 0.0f;
    };
    bool PoseDue(const Shared::StreetPedestrianState& state) const;

    std::map<std::string, ShownPose, Foundation::Text::Utf16OrdinalLess> _admittedPoses;
    bool _posePacketAdmitted = false;
    bool _tutorialWaitingCreated = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
