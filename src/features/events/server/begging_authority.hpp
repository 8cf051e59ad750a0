#pragma once

// The host's owner of the begging stalls. Command 297 seats a player at a stall site, changes the sign or lets
// the player stand up; every simulation step (`Tick`) lets one passer-by react to a seated player (mock, ignore
// or donate), releases players who walked away or whose store closed and ends finished performances, each as a
// system plan. A donation carries the world's credit plan ahead of the whole-snapshot event 397 and, for a
// natural visitor, the career labour event after it. Every change commits a new snapshot (section 497); only
// sign texts are saved (section 190).
//
// Leaving a seat needs ownership only: reactions keep raising the stall's revision, so the stand-up request is
// not held to the revision the player saw nor to waiting system plans. Commit actions raise
// AuthorityStalePlanError when the snapshot moved since planning; a dropped system plan is planned again by
// the next step. The clock runs on every step, so performances end on time whatever other features queue.
// Runtime thread only; must outlive the server entry it registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/service_rows.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/events/server/begging_world.hpp"
#include "features/events/shared/begging_records.hpp"
#include "features/events/shared/begging_signs.hpp"
#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Begging::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;

class BeggingAuthority {
public:
    using PlayerPercent = std::function<std::int32_t(std::string_view playerId)>;

    static constexpr std::string_view InvalidRequest = "摊位请求无效。";
    static constexpr std::string_view Stale = "摊位状态已更新，请重试。";
    static constexpr std::string_view SitFirst = "请先在这个摊位摆摊。";
    static constexpr std::string_view CustomSignClosed = "暂未开放自定义文案。";
    static constexpr std::string_view BadSign = "请输入1–48字，最多3行，不含特殊控制字符或尖括号。";
    static constexpr std::string_view SignRefused = "牌面文字无效。";
    static constexpr std::string_view OpenFirst = "请先开店再摆摊。";
    static constexpr std::string_view ComeCloser = "请靠近空闲摊位。";
    static constexpr std::string_view StallsFull = "摊位数量已达上限。";
    static constexpr std::string_view OtherPlayer = "摊位由其他玩家使用。";
    static constexpr std::string_view CapacityFull = "摊位状态容量已满。";
    static constexpr std::size_t MaximumEncounters = 1024;
    static constexpr std::int32_t MaximumReactionCents = 10'000;

    // Registers the handler of command 297 and the provider of section 497 (schema 7). ArgumentNullError
    // "server", "world" or "rules"; ArgumentError "Invalid begging rule ranges."; a salt of 0 is replaced by a
    // random one. `directTransfer` and `amountBonus` give a player's outfit bonuses (none: 0).
    BeggingAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                     std::shared_ptr<IBeggingWorld> world, const DataTables::BeggingRulesData* rules,
                     std::uint32_t salt, PlayerPercent directTransfer, PlayerPercent amountBonus);
    BeggingAuthority(const BeggingAuthority&) = delete;
    BeggingAuthority& operator=(const BeggingAuthority&) = delete;

    // Optional hooks set by the store-day session.
    std::function<std::optional<Protocol::DomainEventRecord>(const Labor::CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    std::function<std::int32_t()> IncomeMultiplier;

    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload);
    // One simulation step of `milliseconds`: the clock advances, and at most one system plan is queued (none while
    // an earlier one of its own waits; other features' queued plans do not hold it back).
    void Tick(std::int64_t milliseconds);
    // The begging part of a hit on a passer-by: a paid or refused reaction once per mocking encounter.
    AuthorityCommandPlan PlanHit(std::string_view actorId);
    // Visits already under way never react.
    void SuppressExistingVisits(const std::vector<std::string>& visitIds);

    bool IsOccupied(std::string_view stallId) const;
    bool IsOperating(std::string_view playerId) const;
    bool IsPlayerSeated(std::string_view playerId) const { return IsOperating(playerId); }
    bool IsAttending(std::string_view actorId) const;
    // A deep copy with every performance's time left.
    Shared::BeggingSnapshot CurrentState() const;
    std::string CapturePayload() const;
    std::uint32_t Salt() const noexcept { return _salt; }
    std::int64_t ClockMilliseconds() const noexcept { return _clock; }

    // The sign of every stall whose site still exists, by stall id.
    Shared::BeggingSave CaptureSave();
    std::string CaptureSavePayload();
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Only while the session is inactive at revision 0 on a checkpoint boundary, else InvalidOperationError
    // "Begging restore needs an inactive checkpoint boundary."; a bad save raises its ArgumentError.
    void RestoreBeforeActivation(const std::optional<Shared::BeggingSave>& save);

    // The seeded roll of a visit or stall id on a channel, modulo max (the whole value for 0).
    std::uint32_t Roll(std::string_view id, std::uint32_t channel, std::uint32_t max) const;
    // A donation in cents; OverflowError when it leaves its integer range.
    std::int32_t Amount(std::string_view visitId, bool hit, std::int32_t bonus) const;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;
    struct Encounter {
        std::int64_t Deadline = 0;
        bool Resolved = false;
        std::string Operator;
        std::string StallId;
        std::int32_t AmountBonus = 0;
    };
    using Extra = std::function<void()>;

    // The amount a reaction can carry: 0 to 10,000 cents.
    std::int32_t PaidAmount(std::string_view visitId, bool hit, std::int32_t bonus) const;
    std::optional<BeggingStallSite> FindSite(std::string_view stallId) const;
    Shared::BeggingReaction Reaction(std::string_view actorId, std::string_view visitId, Shared::BeggingOutcome outcome,
                                     std::int32_t amount) const;
    std::string TransactionId() const;
    AuthorityCommandPlan ChangeOwner(const Shared::BeggingState& stall, std::string owner);
    AuthorityCommandPlan Commit(Shared::BeggingState next, const AuthorityCommandPlan& dependency, Extra extra,
                                std::optional<Protocol::DomainEventRecord> labour);
    AuthorityCommandPlan CommitSnapshot(Shared::BeggingSnapshot next, const AuthorityCommandPlan& dependency,
                                        Extra extra, std::optional<Protocol::DomainEventRecord> labour);
    AuthorityCommandPlan PlanSign(const std::string& sender, const Shared::BeggingRequest& request,
                                  const Shared::BeggingState* current, const BeggingStallSite& site);
    AuthorityCommandPlan PlanSit(const std::string& sender, const Shared::BeggingRequest& request,
                                 const Shared::BeggingState* current, const BeggingStallSite& site);
    bool PlayerNear(std::string_view playerId, const BeggingStallSite& site);
    bool TickStall(const Shared::BeggingState& stall, const BeggingStallSite& site,
                   const std::vector<BeggingPasserby>& passersby);
    bool Queue(std::string_view cause, const AuthorityCommandPlan& plan);

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    std::shared_ptr<IBeggingWorld> _world;
    DataTables::BeggingRulesData _rules;
    std::uint32_t _salt;
    PlayerPercent _directTransfer;
    PlayerPercent _amountBonus;
    Shared::BeggingSnapshot _state;
    std::map<std::string, Encounter, std::less<>> _encounters;
    std::map<std::string, Shared::BeggingSignPool, std::less<>> _signPools;
    std::map<std::string, std::int64_t, std::less<>> _performanceUntil;
    std::int64_t _clock = 0;
    bool _pending = false;  // a plan of Tick is queued and has not run yet
};

}  // namespace Quorvane::Pellowick::Features::Begging::Server
