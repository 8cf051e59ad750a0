#pragma once

// The host's employee cashiers and checkout facilities. An employee cashier serves a station in steps (one scan,
// opening the payment, paying exactly); scans and payments earn labour records for players' careers and
// employees' growth; counters are created, moved and sold through here, and a counter that becomes unusable
// sends its queue elsewhere at the next simulation step free of pending customer work. Plans change nothing:
// their commit actions do. Rejections use the reason Conflict. Runtime thread only.
//
// The settings are supplied by the store-day session after construction; each may be left empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/checkout/server/checkout_customer_side.hpp"
#include "features/checkout/server/checkout_labor_records.hpp"
#include "features/checkout/server/checkout_station_authority_runtime.hpp"
#include "features/checkout/server/employee_cashier_roster.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/store_day/server/customer_day_services.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CheckoutFacilitiesRuntime {
public:
    using Plan = Commands::AuthorityCommandPlan;
    using DomainEvent = std::optional<Networking::Protocol::DomainEventRecord>;

    static constexpr std::string_view EmployeeRefusal = "员工未在岗或玩家正在收银。";
    static constexpr std::string_view OperatorPresentRefusal = "请先让玩家离开收银台再操作。";
    static constexpr std::string_view CommitPendingRefusal = "收银事务正在提交，请稍后重试。";
    static constexpr std::string_view DisabledCausePrefix = "facility-disabled-";
    static constexpr std::string_view AbandonCausePrefix = "facility-abandon-";
    static constexpr std::string_view ClosingCausePrefix = "closing-exit-";

    // Binds IsCheckoutOperational as the station authority's usability test and, unless told otherwise, follows
    // the module's SimulationTicked with ReconcileFacilities (the customer authority calls it itself at the end of
    // each step, once its customers have moved, so that a facility plan is the step's last customer change).
    // `world` may be null (every counter usable). Raise ArgumentNullError naming "module", "stations" or
    // "customers".
    CheckoutFacilitiesRuntime(std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module,
                              CheckoutStationAuthorityRuntime* stations,
                              std::shared_ptr<ICheckoutCustomerSide> customers,
                              std::shared_ptr<const ICustomerFacilityWorld> world = nullptr,
                              bool followSimulationSteps = true);
    CheckoutFacilitiesRuntime(const CheckoutFacilitiesRuntime&) = delete;
    CheckoutFacilitiesRuntime& operator=(const CheckoutFacilitiesRuntime&) = delete;
    ~CheckoutFacilitiesRuntime() = default;

    // The employee is the cashier assigned to that station.
    std::function<bool(std::string_view employeeId, std::string_view stationId)> EmployeeAssignmentValidator;
    // A cashier is at that station now.
    std::function<bool(std::string_view stationId)> EmployeeStaffingQuery;
    // Employee cashiers take this method without the payment hand-over step.
    std::function<bool(Shared::CheckoutPaymentMethod)> AutomaticEmployeePayment;
    std::function<DomainEvent(const CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    std::function<DomainEvent(const EmployeeLaborRecord&)> EmployeeGrowthSignal;
    std::function<std::int32_t()> EmployeeGrowthBusinessDay;

    // Sets EmployeeAssignmentValidator and EmployeeStaffingQuery from the roster (null clears both).
    void BindEmployees(std::shared_ptr<const IEmployeeCashierRoster> roster);
    // The processor whose queued system plans hold the facility sweep back and which queues its plans. Raises
    // ArgumentNullError naming "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Stops following the simulation steps and forgets the server.
    void Dispose() noexcept;

    bool IsCheckoutOperational(std::string_view stationId) const;
    std::optional<Shared::CheckoutStationStateDto> CaptureCheckoutStation(std::string_view stationId) const;
    // Whether CaptureCheckoutStation would give one, without copying it.
    bool HasCheckoutStation(std::string_view stationId) const;
    // The queue head exists, is not interrupted and is in stage AwaitingPayment.
    bool EmployeeAwaitingPayment(std::string_view stationId) const;
    // One work step of an employee cashier at its station.
    Plan PlanEmployeeCheckout(std::string_view employeeId, std::string_view stationId);

    // A player's career labour event, or none (no signal, no actor, not natural).
    DomainEvent LaborSignal(std::string_view actorPlayerId, CareerActionKind kind, std::string_view sourceId,
                            std::int32_t units, bool natural) const;
    // An employee's labour event (one unit), or none (no signal, not natural).
    DomainEvent EmployeeLaborSignal(std::string_view employeeId, EmployeeWorkKind kind, std::string_view sourceId,
                                    bool natural) const;

    // One simulation step: queues at most one facility change: a thief's departure, then the first station with a
    // queue (ordinal id) that is gone, unusable or still being displaced, then one customer sent home after the
    // repair grace, then one customer sent out after the business day's closing grace.
    void ReconcileFacilities(std::int64_t elapsedMilliseconds);

    Plan PlanCreateCheckoutStation(std::string_view stationId);
    // The station exists and has no owner.
    bool CanRelocateCheckoutStation(std::string_view stationId) const;
    Plan PlanMoveCheckoutStation(std::string_view stationId);
    Plan PlanRemoveCheckoutStation(std::string_view stationId);
    // The station plan (removal, release of an unusable counter's operator, or nothing for a move or for the
    // rest of a displacement) together with the re-queueing of the station's customers.
    Plan PlanDisplaceCheckoutStation(std::string_view stationId, bool removed, bool invalidated);

private:
    Plan PlanEmployeePayment(std::string_view employeeId, const CheckoutQueueHead& head);
    bool HasPendingWork() const;

    std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> _module;
    CheckoutStationAuthorityRuntime* _stations;
    std::shared_ptr<ICheckoutCustomerSide> _customers;
    std::shared_ptr<const ICustomerFacilityWorld> _world;
    std::shared_ptr<const IEmployeeCashierRoster> _roster;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    Foundation::Subscription _ticked;
    std::vector<std::string> _queuedStations;  // ReconcileFacilities' list of queued stations, reused
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
