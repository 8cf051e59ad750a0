#pragma once

// The host's record of which checkout stations exist and which player, if
// any, operates each one through an operator lease. Players acquire, renew and
// release leases with command 233; leases lapse when the holder stops renewing,
// disconnects or the counter becomes unusable, and the sweep on the customer
// simulation's steps releases them. Stations are added and removed by the
// counter facilities. Every change is one event 323 carrying the station's new
// state; snapshot section 432 carries them all. Plans change nothing: their
// commit actions apply the change when the processor commits them. Rejections
// meant for players use the reason Conflict. Runtime thread only.
//
// The authority must outlive the server entry it is registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/checkout/server/checkout_stations_save_dto.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/store_day/server/customer_day_services.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class CheckoutStationAuthorityRuntime {
public:
    // Whether a player stands near a station.
    using NearTest = std::function<bool(std::string_view playerId, std::string_view stationId)>;
    // Whether a player stands near the one default station.
    using PlayerNearTest = std::function<bool(std::string_view playerId)>;
    // Whether a station's counter is usable.
    using AvailabilityQuery = std::function<bool(std::string_view stationId)>;

    static constexpr std::string_view ReleaseCausePrefix = "checkout-release-";

    // Both create the default station, free, at revision 0, and follow the module's SimulationTicked with
    // Tick. Raise ArgumentNullError naming "module" or "isNear". The second near-test is true only for the
    // default station.
    CheckoutStationAuthorityRuntime(std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module,
                                    NearTest isNear);
    CheckoutStationAuthorityRuntime(std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module,
                                    PlayerNearTest isNear);
    CheckoutStationAuthorityRuntime(const CheckoutStationAuthorityRuntime&) = delete;
    CheckoutStationAuthorityRuntime& operator=(const CheckoutStationAuthorityRuntime&) = delete;
    ~CheckoutStationAuthorityRuntime();

    static constexpr std::uint16_t CommandTypeId() noexcept {
        return Shared::CheckoutStationWireContract::CommandTypeId;
    }
    static constexpr std::uint16_t SectionTypeId() noexcept {
        return Shared::CheckoutStationWireContract::SectionTypeId;
    }
    static constexpr std::uint16_t SchemaVersion() noexcept {
        return Shared::CheckoutStationWireContract::SchemaVersion;
    }

    // Replaces the usability test (always true until bound). Raises ArgumentNullError naming "query".
    void BindAvailability(AvailabilityQuery query);
    // Registers the handler of command 233 and the provider of section 432. Raises ArgumentNullError naming
    // "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Stops following the simulation steps and forgets the server.
    void Dispose() noexcept;

    // The plan for one command 233.
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    // JSON of a CheckoutStationsSnapshotDto with every station, owners and leases included.
    std::string CapturePayload() const;
    Shared::CheckoutStationsSnapshotDto CaptureSnapshot() const;
    // The station's state, or none when there is no such station.
    std::optional<Shared::CheckoutStationStateDto> Capture(std::string_view stationId) const;
    // There is such a station (Capture without the copy).
    bool HasStation(std::string_view stationId) const;
    // A player operates the station right now: registered, usable, not releasing, unexpired, owner ready on
    // the lease's client instance and near the station.
    bool HasActiveOperator(std::string_view stationId) const;
    // The sender of this command holds this station's lease (as HasActiveOperator, for that sender and lease).
    bool IsOwned(const Commands::AuthorityCommandContext& context, std::string_view leaseId,
                 std::string_view stationId) const;

    Commands::AuthorityCommandPlan PlanAddStation(std::string_view stationId);
    Commands::AuthorityCommandPlan PlanRemoveStation(std::string_view stationId);
    Commands::AuthorityCommandPlan PlanReleaseStation(std::string_view stationId);

    // The stations without owners or leases. Raises InvalidOperationError while an expiry release is pending.
    CheckoutStationsSaveDto CaptureSave() const;
    // Replaces the stations of an authority not yet registered.
    void RestoreSave(const std::optional<CheckoutStationsSaveDto>& save);
    // Replaces the stations of a registered authority whose session is inactive and whose processor has
    // committed nothing.
    void RestoreBeforeActivation(const std::optional<CheckoutStationsSaveDto>& save);
    // Raises ArgumentError naming "save" when the saved collection is not acceptable.
    static void ValidateSave(const std::optional<CheckoutStationsSaveDto>& save);

    // Advances the clock by max(0, elapsed) and queues the release of at most one lapsed lease.
    void Tick(std::int64_t elapsedMilliseconds);

    std::uint32_t Revision() const noexcept { return _revision; }
    std::int64_t Clock() const noexcept { return _clock; }
    bool ExpiryPending() const noexcept { return _expiryPending; }

private:
    class CommandHandler;
    class SnapshotProvider;

    struct OrdinalLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept {
            return Foundation::Text::Utf16OrdinalCompare(a, b) < 0;
        }
    };

    struct Lease {
        Shared::CheckoutStationStateDto State;
        std::string ClientInstance;
        std::int64_t ExpiresAt = 0;
        bool ReleaseQueued = false;
    };

    using CommandPlan = Commands::AuthorityCommandPlan;

    CommandPlan Change(std::string_view stationId, std::string owner, std::string leaseId, std::string clientInstance,
                       bool removed);
    bool IsOperational(std::string_view stationId) const;
    bool IsNear(std::string_view playerId, std::string_view stationId) const;
    bool IsHeldBy(const Lease& lease, const Commands::AuthorityCommandContext& context, std::string_view leaseId) const;
    bool IsOwnerReady(const Lease& lease) const;
    void Restore(const std::optional<CheckoutStationsSaveDto>& save, bool registered);

    std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> _module;
    NearTest _isNear;
    AvailabilityQuery _isOperational;
    std::map<std::string, Lease, OrdinalLess> _stations;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    Foundation::Subscription _ticked;
    std::uint32_t _revision = 0;
    std::int64_t _clock = 0;
    bool _expiryPending = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
