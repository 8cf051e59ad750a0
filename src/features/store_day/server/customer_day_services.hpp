#pragma once

// What the store day uses of the customer day, which runs the business day's
// clock and its customers on the host. The customer feature implements these;
// the store day only asks and follows.

#include <cstdint>
#include <memory>

#include "core/foundation/event.hpp"
#include "features/store_day/server/customer_day_save_dto.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

// The counters of the current customer day.
struct CustomerDayStatistics {
    CustomerBusinessDayState State = CustomerBusinessDayState::NotStarted;
    std::int32_t ElapsedMilliseconds = 0;
    std::int32_t PlannedArrivals = 0;
    std::int32_t ProcessedArrivals = 0;
    std::int32_t EnteredCustomers = 0;
    std::int32_t ActiveLimitLosses = 0;
    std::int32_t NoDemandCandidateLosses = 0;
    std::int32_t ActiveCustomers = 0;
    std::int32_t DepartedCustomers = 0;
    std::int32_t PausedArrivalLosses = 0;
    std::int32_t OnboardingSuppressedArrivalLosses = 0;

    friend bool operator==(const CustomerDayStatistics&, const CustomerDayStatistics&) = default;
};

// A day's arrival plan, built without changing the customer day.
class IPreparedCustomerDay {
public:
    virtual ~IPreparedCustomerDay() = default;
    virtual std::int32_t PlannedArrivals() const = 0;
};

class ICustomerDayAuthorityRuntime {
public:
    virtual ~ICustomerDayAuthorityRuntime() = default;

    virtual CustomerBusinessDayState State() const = 0;
    virtual bool AdmissionsPaused() const = 0;
    virtual CustomerDayStatistics Statistics() const = 0;
    // Raises with a message when the day cannot be prepared now.
    virtual std::shared_ptr<const IPreparedCustomerDay> PrepareDay(std::int32_t variationPercent,
                                                                   std::uint64_t daySeed,
                                                                   std::int32_t businessDay) = 0;
    // Raises unless the customer day is Open.
    virtual void SetAdmissionsPaused(bool paused) = 0;
    // Drops the random events of unprocessed arrivals that may not happen on that day.
    virtual void SuppressIneligiblePendingEvents(std::int32_t businessDay) = 0;
};

class ICustomerDayRuntimeModule {
public:
    virtual ~ICustomerDayRuntimeModule() = default;

    virtual ICustomerDayAuthorityRuntime& Runtime() = 0;
    // Raises while a simulated step is still pending.
    virtual CustomerDaySaveDto CaptureSave() = 0;
    virtual void OpenPreparedDay(std::shared_ptr<const IPreparedCustomerDay> prepared) = 0;
    virtual void RestoreSave(const CustomerDaySaveDto& save) = 0;
    // Raised in every fixed step in which the customer simulation advances, with the
    // step's length in whole milliseconds.
    virtual Foundation::Event<std::int32_t>& SimulationTicked() = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
