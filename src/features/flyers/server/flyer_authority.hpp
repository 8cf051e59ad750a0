#pragma once

// The host's flyer authority: the daily allowance of the whole store, the stacks players hold, the passers-by
// offered a flyer today and the one-tap rack hand-out. Command 680 plans take, give, return and rack hand-out;
// every change is one event 681 carrying the whole state at revision + 1, and the commit actions refuse plans
// made against an older state. Tick (once per host simulation step) drops stacks of players who left, starts a
// new flyer day and drains the rack hand-out, one system plan at a time; a stale commit raises
// AuthorityStalePlanError before any change, and a plan the processor drops clears the pending mark (logged
// through Warning) so the next tick plans again. Snapshot section 682 carries the state,
// save section 220 the day and the used count. Rejections meant for players use the reason Conflict.
// Runtime thread only; the authority must outlive the server entry and the save registry it registered with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/customers/server/deterministic_customer_random.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"
#include "features/flyers/server/flyer_world.hpp"
#include "features/flyers/shared/flyer_records.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
class SaveSectionRegistry;
}

namespace Quorvane::Pellowick::Features::Flyers::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

class FlyerAuthority {
public:
    // A draw from 0 to 99; the hand-out recruits when it is below RecruitChancePercent.
    using RecruitRoll = std::function<std::int32_t()>;

    static constexpr std::string_view RefreshCausePrefix = "flyers-refresh-";
    static constexpr std::string_view RackCausePrefix = "flyer-rack-";

    // Raises ArgumentError "Invalid flyer rules." for rules out of range and ArgumentNullError naming "world".
    // Without a roll, draws uniformly from the authority's own generator.
    FlyerAuthority(const DataTables::FlyerRuleData& rules, std::shared_ptr<IFlyerWorld> world,
                   RecruitRoll roll = {});
    FlyerAuthority(const FlyerAuthority&) = delete;
    FlyerAuthority& operator=(const FlyerAuthority&) = delete;
    ~FlyerAuthority();

    static constexpr std::uint16_t CommandTypeId() noexcept { return Shared::FlyerWire::Command; }
    static constexpr std::uint16_t SectionTypeId() noexcept { return Shared::FlyerWire::Snapshot; }
    static constexpr std::uint16_t SaveTypeId() noexcept { return Shared::FlyerWire::Save; }
    static constexpr std::uint16_t SchemaVersion() noexcept { return Shared::FlyerWire::Schema; }

    // Optional hooks set by the store-day session.
    std::function<std::optional<Protocol::DomainEventRecord>(const CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    // Candidate passers-by for a rack hand-out, in the order to try them.
    std::function<std::optional<std::vector<std::string>>()> RackTargets;
    std::function<bool()> BulkFlyersUnlocked;
    // Receives the host's log lines (a queued plan the processor dropped, planned again on the next tick).
    std::function<void(std::string_view message)> Warning;

    // Registers the handler of command 680 and the provider of section 682. Raises ArgumentNullError "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers save section 220.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Installs the saved day and used count (0 and 0 without a save) with no holdings, no offers, no rack queue
    // and revision 0. Raises InvalidOperationError "Flyer restore requires an inactive checkpoint." once a
    // registered server's session is active or its processor has moved on, and ArgumentError "Invalid flyer
    // state." for a save out of range; either way nothing changes.
    void Restore(const std::optional<Shared::FlyerSave>& save);
    // Reads a save section payload; false with `error` for damaged text. Never raises.
    static bool TryReadSave(std::string_view payload, std::optional<Shared::FlyerSave>& save, std::string& error);

    // One host simulation step; the length is not used.
    void Tick(std::int64_t milliseconds);

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);

    Shared::FlyerState Capture() const { return _state.Copy(); }
    bool IsCarriedBy(std::string_view playerId) const { return _state.Count(playerId) > 0; }
    // JSON of the current state (snapshot section 682).
    std::string CapturePayload() const;
    // JSON of the FlyerSave with the current day and used count (save section 220).
    std::string CaptureSavePayload() const;

    bool Pending() const noexcept { return _pending; }
    const std::vector<std::string>& RackQueue() const noexcept { return _rackQueue; }
    const std::string& RackActor() const noexcept { return _rackActor; }

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;

    using Plan_ = Commands::AuthorityCommandPlan;

    void StartDayIfNeeded(Shared::FlyerState& next) const;
    Plan_ Offer(const std::string& player, const std::string& pedestrian, Shared::FlyerState next, bool fromRack);
    std::optional<Plan_> NextRackOffer(const std::string& player, const Shared::FlyerState& next,
                                       std::vector<std::string>& queue);
    Plan_ Publish(Shared::FlyerState next, std::optional<Plan_> dependency,
                  std::optional<Protocol::DomainEventRecord> labour,
                  std::optional<std::vector<std::string>> rackRecipients);
    void TickRack();
    void QueueSystemPlan(const std::string& cause, const Plan_& plan);

    DataTables::FlyerRuleData _rules;
    std::shared_ptr<IFlyerWorld> _world;
    RecruitRoll _roll;
    Customers::Server::DeterministicCustomerRandom _random;
    Shared::FlyerState _state;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    bool _pending = false;
    std::vector<std::string> _rackQueue;
    std::string _rackActor;
    std::int32_t _rackDay = 0;
    Foundation::Subscription _dropped;
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Server
