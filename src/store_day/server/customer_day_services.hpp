#pragma once

// What the store day uses of the customer day, which runs the business day's
// clock and its customers on the host. The customer feature implements these;
// the store day only asks and follows.

#include <cstdint>
#include <memory>

#include "foundation/event.hpp"
#include "protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

namespace Mapping = Networking::Protocol::Mapping;

enum class CustomerBusinessDayState : std::int32_t {
    NotStarted = 0,
    Open = 1,
    Closing = 2,
    Completed = 3,
};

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

// The customer day's save record, nested whole in the store-day save. The store
// day reads only its day state and admissions flag.
struct CustomerDaySaveDto {
    CustomerBusinessDayState State = CustomerBusinessDayState::NotStarted;  // "state"
    bool AdmissionsPaused = false;                                          // "admissionsPaused"

    friend bool operator==(const CustomerDaySaveDto&, const CustomerDaySaveDto&) = default;
};

const Mapping::RecordMap<CustomerDaySaveDto>& WireMapping(Mapping::Tag<CustomerDaySaveDto>);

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
