#pragma once

// The host's owner of the store's special event: forecasts one event day ahead from a per-store seed, starts the
// forecast event when that day opens (PlanOpen), ends it after the day (Tick: Draining, then Idle, two commits),
// sums the day's checkout tips (PlanTip) and, in development builds, starts and stops events by hand (commands
// 1800 and 1801, the host's player only, idempotent by request id). Every change is event 1802 with the whole
// state; a tip with a station also gives event 1804. Snapshot section 1803, save section 240.
//
// Commit actions raise AuthorityStalePlanError when the state moved since planning; a dropped system plan is
// planned again by the next tick. Runtime thread only; must outlive the server entry it registered with.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/events/shared/event_day_records.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;

class ISpecialEventWorld {
public:
    virtual ~ISpecialEventWorld() = default;
    virtual bool IsOpen() const = 0;
    // The store day is completed or still preparing.
    virtual bool IsDayFinished() const = 0;
    virtual std::int32_t Day() const = 0;
    // May start and stop events by hand: the host's own player only.
    virtual bool CanControl(std::string_view playerId) const = 0;
};

class SpecialEventAuthority {
public:
    static constexpr std::size_t MaximumReceipts = 256;
    static constexpr std::int64_t MaximumSequence = 9'223'372'036'854'775'806;

    // ValidateDefinitions on the rows first, then ArgumentNullError "server" or "world". Registers the snapshot
    // provider, and with `development` the start (1800) and stop (1801) handlers.
    SpecialEventAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                          std::shared_ptr<ISpecialEventWorld> world,
                          const std::vector<Shared::SpecialEventRuleData>* rules, bool development);
    SpecialEventAuthority(const SpecialEventAuthority&) = delete;
    SpecialEventAuthority& operator=(const SpecialEventAuthority&) = delete;

    std::optional<Shared::SpecialEventScheduleData> Schedule;
    // The product ids an event may pick; the day to forecast now (below 1: none).
    std::function<std::optional<std::vector<std::string>>()> EligibleProducts;
    std::function<std::int32_t()> ForecastDay;

    static std::uint32_t Mix(std::uint32_t x);
    // −1, 0 or +1: whether the rule's business effect is bad, mixed or good for the store.
    static std::int32_t Polarity(const Shared::SpecialEventRuleData* rule);

    Shared::SpecialEventState Capture() const { return _state.Copy(); }
    std::string CapturePayload() const;
    Shared::SpecialEventSave CaptureSave() const;
    std::string CaptureSavePayload() const;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // ArgumentError "Invalid event save.", the state's messages, "Unknown saved event." or "Invalid event receipt.".
    void ValidateSave(const std::optional<Shared::SpecialEventSave>& save) const;
    void RestoreBeforeActivation(const std::optional<Shared::SpecialEventSave>& save);

    AuthorityCommandPlan PlanOpen(std::int32_t day);
    AuthorityCommandPlan PlanForecast(std::int32_t day, bool preparation);
    AuthorityCommandPlan PlanTip(std::int64_t cents, const std::optional<std::string>& stationId);
    AuthorityCommandPlan PlanStart(const std::string& player,
                                   const std::optional<Shared::StartSpecialEventRequest>& request);
    AuthorityCommandPlan PlanStop(const std::string& player,
                                  const std::optional<Shared::StopSpecialEventRequest>& request);
    void Tick(std::int64_t milliseconds);

private:
    class Handler;
    class SnapshotProvider;
    class SaveSource;
    using Extra = std::function<void()>;

    AuthorityCommandPlan Change(Shared::SpecialEventState next, Extra extra);
    std::optional<AuthorityCommandPlan> Check(const std::string& player, const std::string* requestId) const;
    std::optional<AuthorityCommandPlan> Repeat(const std::string& player, const std::string& requestId,
                                               std::string_view operation, const std::string& target) const;
    void Remember(const std::string& player, const std::string& requestId, std::string operation, std::string target);
    std::vector<std::string> SelectProducts(const Shared::SpecialEventRuleData& rule, std::uint32_t seed) const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    std::shared_ptr<ISpecialEventWorld> _world;
    std::vector<Shared::SpecialEventRuleData> _rules;
    Shared::SpecialEventState _state;
    std::deque<Shared::SpecialEventReceipt> _receipts;
    std::int64_t _sequence = 0;
    std::uint64_t _changes = 0;  // raised by every commit; plans check it
};

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Server
