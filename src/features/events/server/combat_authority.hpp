#pragma once

// The host's broom combat: one knock-down state per target (at most 128), every change published as event 380
// and the whole set as section 480. Command 280 is a broom swing; the store day plans car and dog hits. Down ->
// Recovering -> Standing (protected), one stage change per Tick. Cooldowns and knock-down times run on every
// step; a stage change is planned beside other features' queued plans (its commit refuses it when the states
// moved), one of its own at a time, and swings and hits are planned beside them the same way. A customer whose
// resumption is refused for MaximumResumeWaitMilliseconds past its recovery stands up without it (reported through
// Warning). No ragdoll pose is relayed and no handler is registered for ephemeral 1200 until a sender exists. Not
// saved. Runtime thread only; must outlive the server entry it registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/event_rows.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/events/server/combat_world.hpp"
#include "features/events/shared/combat_records.hpp"
#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Combat::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace DataTables = ::Quorvane::Pellowick::DataTables;

class CombatAuthority {
public:
    using Barehanded = std::function<bool(std::string_view attackerId, bool customer, std::string_view targetId)>;
    using RecoveryDuration = std::function<std::int32_t(std::string_view playerId, std::int32_t milliseconds)>;
    using Plan = Commands::AuthorityCommandPlan;

    static constexpr std::string_view InvalidAttack = "攻击请求无效。";
    static constexpr std::string_view NotReady = "目标已超距、正在恢复或扫帚尚未准备好。";
    static constexpr std::string_view Recovering = "目标正在恢复。";
    static constexpr std::string_view Full = "受击状态容量不足。";
    static constexpr std::string_view Later = "请稍后挥击。";
    static constexpr std::string_view VehicleUnavailable = "Vehicle contact is unavailable.";
    static constexpr std::string_view InvalidDirection = "Invalid impact direction.";
    static constexpr std::string_view DogUnavailable = "Dog contact is unavailable.";
    static constexpr std::string_view InPlaceUnavailable = "Vehicle hit is not currently available.";
    static constexpr std::string_view TargetRecovering = "Target is recovering.";
    static constexpr std::string_view CapacityReached = "Combat capacity reached.";
    // How long a recovered customer waits for its resumption before it stands up without it.
    static constexpr std::int32_t MaximumResumeWaitMilliseconds = 10000;

    // ArgumentNullError naming "server", "world" or "rules". Registers command 280 and section 480.
    CombatAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                    std::shared_ptr<ICombatAuthorityWorld> world, const DataTables::BroomCombatData* rules,
                    Barehanded barehanded, RecoveryDuration recoveryDuration);
    CombatAuthority(const CombatAuthority&) = delete;
    CombatAuthority& operator=(const CombatAuthority&) = delete;

    std::function<std::optional<Protocol::DomainEventRecord>(const Labor::CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    std::function<bool(std::string_view customerId)> CareerEligibleThief;
    // Told when a customer stands up without its resumption; optional.
    std::function<void(std::string_view message)> Warning;

    // A swing and the hits the host plans (a car's, the guard dog's, one in place) are planned against the states
    // as they are, whatever other features have queued; a commit that finds the states moved raises
    // AuthorityStalePlanError ("Stale combat plan.") before any change. The host's hits also need room in the
    // system plan queue, as their caller queues them.
    Plan PlanAttack(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanVehicleHit(bool customer, std::string_view id, float dx, float dz, float distance);
    Plan PlanGuardDogHit(std::string_view customerId, const std::vector<float>& origin, float reach);
    Plan PlanEnvironmentalPlayerHit(std::string_view playerId);
    // One simulation step: the cooldowns and knock-down times run down, and at most one stage change is queued
    // (none while an earlier one of its own waits in the queue).
    void Tick(std::int64_t milliseconds);

    bool IsDisabled(std::string_view playerId) const;
    std::vector<Shared::KnockdownState> States() const;
    std::string CapturePayload() const;

private:
    class CommandHandler;
    class SnapshotProvider;

    const Shared::KnockdownState* Find(const std::string& key) const;
    std::optional<std::string_view> HitRefusal(const std::string& key, std::string_view recovering,
                                               std::string_view full) const;
    // The session is active, there is room for the caller to queue the hit, and hit numbers are left.
    bool CanPlanSystemHit() const;
    std::int32_t PlayerDuration(std::string_view playerId, std::int32_t milliseconds) const;
    std::int32_t DownDuration(bool customer, std::string_view id) const;
    Plan Compose(Shared::KnockdownState next, const Plan& dependency, std::function<void()> extra,
                 std::optional<Protocol::DomainEventRecord> labour);
    // Queues a stage change of Tick; its commit clears the pending mark first, so a stale one is planned again.
    void QueueStage(const std::string& cause, const Plan& plan);
    Plan Hit(bool customer, std::string_view id, std::vector<float> position, std::vector<float> velocity,
             std::function<void()> extra, std::optional<Protocol::DomainEventRecord> labour);

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    std::shared_ptr<ICombatAuthorityWorld> _world;
    DataTables::BroomCombatData _rules;
    Barehanded _barehanded;
    RecoveryDuration _recoveryDuration;
    std::vector<Shared::KnockdownState> _states;  // in the order stored
    std::map<std::string, std::int32_t, std::less<>> _cooldowns;
    std::uint32_t _hit = 0;
    std::uint64_t _version = 0;  // raised with every commit; a plan made against an older one is stale
    bool _stagePending = false;  // a stage change of Tick is queued and has not run yet
    // By key: how long a customer has waited for its resumption since its recovery time ran out.
    std::map<std::string, std::int32_t, std::less<>> _resumeWaits;
};

}  // namespace Quorvane::Pellowick::Features::Combat::Server
