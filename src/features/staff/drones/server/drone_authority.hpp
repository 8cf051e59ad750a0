#pragma once

// The host's simulation of one stockroom drone (the first, or the second on pad "drone.pad.second"): the
// phase machine run by Tick (find a box, fly to it, grip, fly to a rack slot, place, seek or return, charge),
// the battery, flights followed step by step against the world's obstacle checks, the players' on/off command
// (700/703), the clock samples for the host's own client (1091/1092), snapshot 702/705 and save 221 (the first
// drone's record holds the second's). Every change is one queued system plan "drone-<pad>-<revision>" carrying
// the inventory's plan where a box changes hands; one change at a time. Clock, battery, timers and flight
// positions advance in place on every step; decisions run beside other features' queued plans and wait only
// while the queue has no room for one more.
// A pad that disappears while the drone carries a box first puts the box down through the world's Release plan
// (in the same commit as the reset); a refused release leaves the drone as it is and tries again next step.
// The pending mark is cleared first in the commit, so a refused commit never freezes the drone. A change that
// leaves the state as it is (no flight, no other feature's plan: a stuck drone's retry) is not queued. A
// disabled drone that has just set its box down flies straight home.
// Runtime thread only; the authority must outlive the server entry it registered with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/data_tables/rows/reward_rows.hpp"
#include "content/data_tables/rows/service_rows.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/staff/drones/server/drone_world.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
class SaveSectionRegistry;
}

namespace Quorvane::Pellowick::Features::Drones::Server {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

class DroneAuthority {
public:
    using Plan_ = Commands::AuthorityCommandPlan;

    static constexpr std::int32_t ObstacleRecoveryMilliseconds = 3000;

    // Raises ArgumentError "Invalid drone rules", ArgumentNullError "server" or "world"; registers the command
    // handler, the snapshot provider and the clock-sample handler.
    DroneAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                   const DataTables::DroneRuleData& rules, std::shared_ptr<IDroneWorld> world, bool second);
    DroneAuthority(const DroneAuthority&) = delete;
    DroneAuthority& operator=(const DroneAuthority&) = delete;
    ~DroneAuthority();

    // Optional hooks.
    std::function<std::int32_t()> CouponLevel;  // 0: not activated yet
    std::function<float()> ResolveSpeedScale;
    std::function<std::optional<DataTables::DroneUpgradeTierData>()> ResolveBatteryTier;
    std::function<std::optional<Shared::DroneSecondSave>()> SecondSave;  // first drone only

    std::uint16_t CommandTypeId() const noexcept;
    std::uint16_t SectionTypeId() const noexcept;
    std::uint16_t StateTypeId() const noexcept;
    std::uint16_t EventTypeId() const noexcept;

    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Raises InvalidOperationError "Drone restore requires checkpoint boundary", ArgumentError "Invalid drone
    // save" or "Invalid saved drone cargo"; nothing changes then.
    void Restore(const std::optional<Shared::DroneSave>& save, const std::optional<Shared::DroneJob>& cargo);

    void Tick(std::int64_t milliseconds);
    Plan_ Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan_ PlanEnableOnUnlock();
    Plan_ CanChangePad(std::string_view padId) const;
    bool TryCanonicalize(std::string_view sender, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) const;

    Shared::DroneState Capture() const { return _state.Copy(); }
    std::string CapturePayload() const;
    Shared::DroneSave CaptureSave() const;
    std::string CaptureSavePayload() const;

    bool Pending() const noexcept { return _pending; }
    bool HoldsCargo() const noexcept { return _state.Carrying; }
    bool HoldsOrApproachesBox() const noexcept { return HasTask(_state); }
    bool SeekingCargoSlot() const noexcept { return _state.Carrying && _state.Phase == Shared::DronePhase::Recover; }
    bool ReservesBox(std::string_view boxId) const;
    bool ReservesSlot(std::string_view slotId) const;
    bool ObstacleBypass() const noexcept { return _bypass; }
    // Asked by the other drone's world when one box is left: this drone would finish its own box and fly a
    // candidate haul (empty to `pickup`, then `loadedDistance` metres loaded) within `candidateSeconds`.
    bool CanFinishLastBoxSooner(const DronePoint& pickup, double loadedDistance, double candidateSeconds) const;
    static bool HasTask(const Shared::DroneState& state) noexcept {
        return state.Carrying || state.Phase == Shared::DronePhase::ToBox || state.Phase == Shared::DronePhase::Grip;
    }

private:
    class Handler;
    class SnapshotProvider;
    class ClockSamples;
    class SaveSource;

    float SpeedScale() const { return ResolveSpeedScale ? ResolveSpeedScale() : 1.0f; }
    Plan_ Change(Shared::DroneState next, const std::optional<Plan_>& dependency);
    void Queue(Shared::DroneState next, const std::optional<Plan_>& dependency, const DroneRoute& route, bool held,
               bool escaping);
    Shared::DroneState Next(Shared::DronePhase phase) const;
    Shared::DroneState Fresh(const std::string& padId, const DronePoint& home, bool enabled) const;
    double CruiseDistance(const DronePoint& a, const DronePoint& b) const;

    // The phase machine (drone_phases.cpp).
    void AdvanceInPlace(std::int64_t milliseconds);
    void UpdateObstacleRecovery(std::int64_t milliseconds);
    void ResetObstacleRecovery();
    void RunPhase(const DronePoint& home, bool available);
    void RunTask(const DronePoint& home, bool available);
    // Moves along the flight; false when a blocked step queued a held flight.
    bool FollowFlight(bool mayQueue);
    void FindNext(const DronePoint& home, bool available);
    void ReturnHome(const DronePoint& home, Shared::DroneNotice notice);
    void SeekOrReturn(const DronePoint& home, Shared::DroneNotice notice);
    void Recover();
    void Notice(Shared::DroneNotice notice);
    bool TickPadChange(bool hasPad, const std::string& padId, const DronePoint& home);
    bool TickUnlimitedBattery();
    void QueueDirect(const Shared::DroneState& next, const std::optional<Plan_>& dependency);
    bool FlightFinished() const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    DataTables::DroneRuleData _rules;
    std::shared_ptr<IDroneWorld> _world;
    bool _second;
    IDroneEscapeWorld* _escape = nullptr;
    IDroneObstacleRecoveryWorld* _obstacles = nullptr;
    IDroneCargoStorageWorld* _cargo = nullptr;

    Shared::DroneState _state;
    std::optional<Shared::DroneState> _queued;
    bool _pending = false;
    bool _escaping = false;
    std::int32_t _corner = 0;
    std::int64_t _retry = 0;
    std::optional<DronePoint> _pickup;
    std::int32_t _blocked = 0;
    bool _bypass = false;
};

}  // namespace Quorvane::Pellowick::Features::Drones::Server
