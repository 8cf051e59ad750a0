#pragma once

// The host's owner of the single curbside car order. It runs the order's timeline on the customer day's
// simulation steps (a car drives in, waits, leaves, and after a cool-down the next may come), builds the
// order's lines from the priced shelf stock, settles the order on departure (payment or return of the packed
// goods), emits labour records, publishes every change as one event 661 carrying the whole new state, serves
// snapshot section 662 and save section 210, and restores from a save. Every plan works on a copy; only its
// commit changes the state; a commit whose state moved since it was planned raises
// Server::Commands::AuthorityStalePlanError before it changes anything (the processor refuses it, and a refused
// timeline step is planned again on the next tick). Runtime thread only; the authority must outlive the server it
// is registered with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/curbside/server/curbside_labor_records.hpp"
#include "features/curbside/server/curbside_world.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using DomainEvent = Commands::Protocol::DomainEventRecord;

// Served to the server and the save registry through small adapters: command 660 and snapshot section 662
// (schema 6), development spawn command 663 (schema 6), save section 210 (schema 4).
class CurbsideAuthority {
public:
    static constexpr std::string_view TickCausePrefix = "curbside-tick-";
    static constexpr std::int32_t StepMilliseconds = 1000;
    // A car whose packed goods the store refused this many times leaves anyway: the goods are salvaged through
    // the world's SalvageGoods, or written off, with a warning, so the day can always settle.
    static constexpr std::int32_t ReturnAttempts = 3;

    // Raises ArgumentError "Invalid curbside rules." and ArgumentNullError naming "world".
    CurbsideAuthority(const Shared::CurbsideRuleData* rules, std::shared_ptr<ICurbsideWorld> world,
                      std::function<bool(std::string_view)> canSpawnForDevelopment = {});
    CurbsideAuthority(const CurbsideAuthority&) = delete;
    CurbsideAuthority& operator=(const CurbsideAuthority&) = delete;
    ~CurbsideAuthority();

    // Hooks, empty by default. A signal's null result is skipped.
    std::function<std::optional<DomainEvent>(const CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    std::function<std::optional<DomainEvent>(const EmployeeLaborRecord&)> EmployeeGrowthSignal;
    // The host's warnings about answers it worked around: stock without a market reference price is left out of
    // car orders (once per product); a car that left with its packed goods salvaged or written off.
    std::function<void(std::string_view message)> Warning;

    // Command 660: a payload longer than 2,048 characters or not a request is refused with "订单操作无效".
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    // One player action on the waiting order: claim, pick up, put down, pack or deliver the carton. Refusals are
    // Conflict rejections with the text the player's client shows; a refused shelf take is returned unchanged.
    Commands::AuthorityCommandPlan Plan(std::string_view playerId, const Shared::CurbsideRequest& request);
    // One action of a picker employee through the employee world (claim, pick up, pack, deliver; never drop).
    Commands::AuthorityCommandPlan PlanEmployee(std::string_view employeeId, const Shared::CurbsideRequest& request);
    // The employee gives the carton up: it returns to the car, still claimed. Another employee's or no carton
    // is accepted without change.
    Commands::AuthorityCommandPlan PlanReleaseEmployee(std::string_view employeeId);

    // Registers command 660, the development spawn command 663 and snapshot section 662. Raises
    // ArgumentNullError naming "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers save section 210.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // Snapshot section payload: the JSON text of the current state.
    std::string CapturePayload() const;
    // Save section payload: the JSON text of CaptureSave.
    std::string CaptureSavePayload();
    // The state with any carrier cleared and the carton placed at the car.
    Shared::CurbsideSave CaptureSave();
    // Before the session runs. Raises InvalidOperationError (the restore messages and the state checks) and
    // changes nothing on failure. No save gives a new state.
    void Restore(const std::optional<Shared::CurbsideSave>& save);
    // Restore from a save section payload; unreadable text raises InvalidDataError and changes nothing.
    void RestorePayload(std::string_view payload);

    Shared::CurbsideState Capture() const { return _state.Copy(); }
    bool BlocksSettlement() const { return _state.BlocksSettlement(); }
    bool IsCarriedBy(std::string_view playerId) const { return !playerId.empty() && playerId == _state.Carrier; }
    bool Pending() const noexcept { return _pending; }

    // Accumulates the customer day's step and queues at most one one-second timeline step; other features'
    // queued plans do not hold it back.
    void Tick(std::int32_t deltaMilliseconds);
    // One timeline step of 1..1,000 ms (else ArgumentOutOfRangeError naming "milliseconds").
    Commands::AuthorityCommandPlan PlanAdvance(std::int32_t milliseconds);
    // A car ordered through an advert promotion; refusals are Conflict rejections. Orders are built only from
    // stock with a market price of at least 1 cent (the rest is left out with one warning per product); with
    // nothing priced no natural car comes and a promoted one is refused.
    Commands::AuthorityCommandPlan PlanPromotedReservation(std::string_view actorPlayerId,
                                                           std::int64_t serviceFeeCents);
    // The development spawn command: always refused.
    Commands::AuthorityCommandPlan PlanDevelopmentSpawn(std::string_view playerId);

private:
    friend class CurbsideAuthorityTestAccess;
    class CommandHandler;
    class DevelopmentSpawnHandler;
    class SnapshotProvider;
    class SaveSource;

    Commands::AuthorityCommandPlan PlanSpawn(Shared::CurbsideState state, bool immediate, bool promoted,
                                             std::int64_t promotionFeeCents);
    Commands::AuthorityCommandPlan Depart(Shared::CurbsideState state, bool success, std::string_view actorId,
                                          bool actorIsEmployee);
    // The order departs unsuccessfully on the timeline: its goods returned, or after ReturnAttempts refusals of
    // the same order salvaged (or, once a salvage did not take either, written off).
    Commands::AuthorityCommandPlan Expire(Shared::CurbsideState state);
    // The departure with its accepted dependency (the credit, the return or the salvage).
    Commands::AuthorityCommandPlan Settle(Shared::CurbsideState state, bool success, std::string_view actorId,
                                          bool actorIsEmployee, const Commands::AuthorityCommandPlan& dependency);
    Commands::AuthorityCommandPlan Change(Shared::CurbsideState next, const Commands::AuthorityCommandPlan* dependency,
                                          std::vector<DomainEvent> labour);
    static Commands::AuthorityCommandPlan Reject(std::string_view text);
    // The line of `productId` that still needs units, or null.
    static Shared::CurbsideLine* OpenLine(Shared::CurbsideState& state, std::string_view productId);
    bool Waiting(const Shared::CurbsideRequest& request) const;

    Shared::CurbsideState _state;
    Shared::CurbsideRuleData _rules;
    std::shared_ptr<ICurbsideWorld> _world;
    std::function<bool(std::string_view)> _canSpawnForDevelopment;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    double _milliseconds = 0.0;
    bool _pending = false;
    Foundation::Subscription _dropped;
    std::set<std::string, std::less<>> _unpricedStockWarned;
    // Refused returns of the order with serial _refusedSerial.
    std::int64_t _refusedSerial = -1;
    std::int32_t _refusedReturns = 0;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
