/*
 * Stands in for the customer day and the opening context with public members that a test sets and
 * reads directly. A day is prepared as a separate object and changes the statistics only when
 * OpenPreparedDay takes it. Calls that a test may want to check are logged, and the optional
 * failure texts make the matching call throw for as long as they are set. Time moves only through
 * Step.
 */
#pragma once

// A scripted customer day and opening context for tests of the store-day authority.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/store_day/server/customer_day_services.hpp"
#include "features/store_day/server/store_day_opening.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {

// A customer-day save record holding only the day state and the admissions flag.
inline CustomerDaySaveDto CustomerSave(CustomerBusinessDayState state, bool admissionsPaused = false) {
    CustomerDaySaveDto save;
    save.State = state;
    save.AdmissionsPaused = admissionsPaused;
    return save;
}

// OpenPreparedDay reads only the planned arrivals, so Day has no effect on the opened day.
class FakePreparedDay final : public IPreparedCustomerDay {
public:
    explicit FakePreparedDay(std::int32_t planned, std::int32_t day) : Planned(planned), Day(day) {}
    std::int32_t PlannedArrivals() const override { return Planned; }
    std::int32_t Planned;
    std::int32_t Day;
};

// Keeps the customer day's state in plain members; the test moves its clock.
class FakeCustomerDay final : public ICustomerDayRuntimeModule, public ICustomerDayAuthorityRuntime {
public:
    // One object plays both module and runtime, so the two interfaces share the same state.
    ICustomerDayAuthorityRuntime& Runtime() override { return *this; }
    CustomerBusinessDayState State() const override { return Stats.State; }
    bool AdmissionsPaused() const override { return Paused; }
    CustomerDayStatistics Statistics() const override { return Stats; }

    std::shared_ptr<const IPreparedCustomerDay> PrepareDay(std::int32_t variationPercent, std::uint64_t daySeed,
                                                           std::int32_t businessDay) override {
        // Logged before the failure check, so attempts that throw are counted too.
        PrepareCalls.push_back({variationPercent, daySeed, businessDay});
        if (PrepareFailure) {
            throw Foundation::InvalidOperationError(*PrepareFailure);
        }
        // The plan takes NextPlannedArrivals as it is now; a later change affects only later
        // plans.
        return std::make_shared<FakePreparedDay>(NextPlannedArrivals, businessDay);
    }
    void SetAdmissionsPaused(bool paused) override {
        // Checked before the flag is touched, so a refused call leaves it as it was. Opening and
        // restoring set the flag without this check.
        if (Stats.State != CustomerBusinessDayState::Open) {
            throw Foundation::InvalidOperationError("Admissions can change only during the current open day.");
        }
        Paused = paused;
    }
    void SuppressIneligiblePendingEvents(std::int32_t businessDay) override { SuppressedFor.push_back(businessDay); }

    CustomerDaySaveDto CaptureSave() override { return CustomerSave(Stats.State, Paused); }
    void OpenPreparedDay(std::shared_ptr<const IPreparedCustomerDay> prepared) override {
        if (!prepared) {
            throw Foundation::ArgumentNullError("prepared");
        }
        // The reset has to come first, or it would wipe the state and planned arrivals set below.
        // Elapsed time from the previous day is dropped here as well.
        Stats = CustomerDayStatistics{};
        Stats.State = CustomerBusinessDayState::Open;
        Stats.PlannedArrivals = prepared->PlannedArrivals();
        Paused = false;
        ++OpenedDays;
    }
    void RestoreSave(const CustomerDaySaveDto& save) override {
        // Only the state and the flag come back. If a save is captured, a day with 42 planned
        // arrivals is opened and the save is restored, PlannedArrivals still reads 42.
        Stats.State = save.State;
        Paused = save.AdmissionsPaused;
        ++Restores;
    }
    Foundation::Event<std::int32_t>& SimulationTicked() override { return Ticked; }

    // One customer-day step of `milliseconds`.
    void Step(std::int32_t milliseconds = 100) {
        // Added before the event is raised, so a handler that reads Statistics sees the new total:
        // 100 after a first step of 100. The clock moves in any state, not just on an open day.
        Stats.ElapsedMilliseconds += milliseconds;
        Ticked.Raise(milliseconds);
    }

    struct PrepareCall {
        std::int32_t Variation;
        std::uint64_t Seed;
        std::int32_t Day;
    };

    CustomerDayStatistics Stats;
    bool Paused = false;
    std::int32_t NextPlannedArrivals = 42;
    std::optional<std::string> PrepareFailure;
    std::vector<PrepareCall> PrepareCalls;
    std::vector<std::int32_t> SuppressedFor;
    int OpenedDays = 0;
    int Restores = 0;
    Foundation::Event<std::int32_t> Ticked;
};

class FakeOpeningContext final : public IStoreDayOpeningContext {
public:
    bool IsAuthorizedToOpen(std::string_view player) override {
        // A deny list: players are authorized unless named here, so an empty list lets everybody
        // open.
        for (const auto& denied : Unauthorized) {
            if (denied == player) {
                return false;
            }
        }
        return true;
    }
    std::vector<std::string> CaptureNextDayVoters() override { return Voters; }
    StoreDayOpeningParameters CaptureOpeningParameters(std::int32_t dayNumber, std::int64_t serverTick) override {
        // Logged before the failure check, so failed captures show up too.
        ParameterCalls.emplace_back(dayNumber, serverTick);
        if (ParametersFailure) {
            throw Foundation::InvalidOperationError(*ParametersFailure);
        }
        // Only the last argument depends on the day, for example 0xfeed + 3 = 0xfef0 for day 3, so
        // a test can tell which day's parameters were used. The server tick is logged but changes
        // nothing here.
        return StoreDayOpeningParameters(120, 2, 7, 0xfeedu + static_cast<std::uint64_t>(dayNumber));
    }

    std::vector<std::string> Unauthorized;
    std::vector<std::string> Voters{"p1"};
    std::optional<std::string> ParametersFailure;
    std::vector<std::pair<std::int32_t, std::int64_t>> ParameterCalls;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
