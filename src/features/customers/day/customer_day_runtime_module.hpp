#pragma once

// The runtime module through which the host's authoritative fixed step drives
// the customer day: each fixed step becomes whole milliseconds of business
// time on a fractional clock that does not drift, captured as one pending step
// and applied as a unit (at once, or at the next opportunity while the gate is
// closed or a checkpoint capture waits). A checkpoint is never taken while a
// captured step is unapplied. A step that captures nothing and raises no
// SimulationTicked (the gate closed by queued plans, or a checkpoint waiting)
// hands its time to the next capture and raise, so neither the customers' and
// the business clock nor the subscribers' clocks lose it: they keep the real
// rate however often other features' plans close the gate. Host only; runtime
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CustomerDayRuntimeModule final : public Foundation::Lifecycle::RuntimeModuleBase,
                                       public StoreDay::Server::ICustomerDayRuntimeModule {
public:
    static constexpr std::string_view DefaultModuleId = "simulation.customers-day";
    static constexpr std::string_view AuthorityServerModuleId = "runtime.authority-server";
    // The most one SimulationTicked carries, however long the gates stayed closed.
    static constexpr std::int32_t MaximumTickedMilliseconds = 2147483647;

    using Gate = std::function<bool()>;
    using Observer = std::function<void(std::int32_t milliseconds)>;
    using ObserverFactory = std::function<Observer()>;

    // ArgumentNullError naming "runtime"; the base's errors for an invalid id.
    explicit CustomerDayRuntimeModule(std::shared_ptr<CustomerDayAuthorityRuntime> runtime,
                                      std::string moduleId = std::string(DefaultModuleId));
    CustomerDayRuntimeModule(const CustomerDayRuntimeModule&) = delete;
    CustomerDayRuntimeModule& operator=(const CustomerDayRuntimeModule&) = delete;

    // Gate for applying any step; unset counts as open. The customer entity authority installs it.
    Gate CanAdvanceSimulation;
    // While it answers true no new step is captured; unset counts as false.
    Gate PauseNewSimulation;
    // Factories of per-step observers, asked at capture; each observer belongs to its one step.
    ObserverFactory CaptureNormalAdmissionsStep;
    ObserverFactory CaptureOperatingStep;
    ObserverFactory CaptureGuardDutyStep;

    CustomerDayAuthorityRuntime& Runtime() override { return *_runtime; }
    bool HasPendingSimulation() const noexcept { return _pending.has_value(); }

    // InvalidOperationError "Finish admitted customer simulation before capturing a checkpoint." while a step is
    // pending.
    CustomerDaySaveDto CaptureSave() override;
    void RestoreSave(const CustomerDaySaveDto& save) override;
    void OpenPreparedDay(std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> prepared) override;
    void OpenDay(std::int32_t storeScalePercent, std::int32_t openingPlayerCount, std::int32_t variationPercent,
                 std::uint64_t daySeed);
    bool CloseDay();

    // Raised when a step is applied, with its rounded milliseconds.
    Foundation::Event<std::int32_t>& CustomersTicked() noexcept { return _customersTicked; }
    // Raised each fixed step that passes the gates, right after the capture, with the step's rounded milliseconds
    // plus those of the steps since the last raise that did not pass them (at most MaximumTickedMilliseconds).
    Foundation::Event<std::int32_t>& SimulationTicked() override { return _simulationTicked; }
    // Raised each fixed step before a new step is captured.
    Foundation::Event<>& SimulationStarting() noexcept { return *_simulationStarting; }
    // Raised with the business clock's actual advance of an applied step.
    Foundation::Event<std::int32_t>& BusinessClockAdvanced() noexcept { return _businessClockAdvanced; }
    Foundation::Event<std::int32_t>& NormalAdmissionsClockAdvanced() noexcept { return _normalAdmissionsClockAdvanced; }
    Foundation::Event<std::int32_t>& GuardDutyClockAdvanced() noexcept { return _guardDutyClockAdvanced; }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnDispose() override;

private:
    struct PendingStep {
        std::int32_t CustomerMilliseconds = 0;
        std::int32_t ClockAnchor = 0;
        double ExactMilliseconds = 0.0;
        CustomerBusinessDayState Phase = CustomerBusinessDayState::Open;
        bool AdmissionsPaused = false;
        bool GuardDutyEligible = false;
        Observer GuardDutyObserver;
        Observer NormalAdmissionsObserver;
        Observer OperatingObserver;
    };

    bool CanAdvance() const { return !CanAdvanceSimulation || CanAdvanceSimulation(); }
    bool NewSimulationPaused() const { return PauseNewSimulation && PauseNewSimulation(); }
    void ResetTiming();
    void FlushPendingStep();
    // Keeps the time of a step that captured nothing and raised no SimulationTicked for the next capture and raise
    // (saturating).
    void CarryUnticked(std::int32_t milliseconds, double exactMilliseconds) noexcept;
    // Forgets the time carried for the next captured step (taken by it, or the day changed).
    void DropCarriedStep() noexcept;

    double _elapsedMillisecondsExact = 0.0;
    std::int64_t _untickedMilliseconds = 0;  // of the fixed steps since the last SimulationTicked that raised none
    // Of the fixed steps since the last capture that captured nothing, for the customers and the business clock.
    std::int64_t _carriedStepMilliseconds = 0;
    double _carriedStepExactMilliseconds = 0.0;
    std::optional<PendingStep> _pending;
    std::shared_ptr<CustomerDayAuthorityRuntime> _runtime;
    Foundation::Event<std::int32_t> _customersTicked;
    Foundation::Event<std::int32_t> _simulationTicked;
    std::unique_ptr<Foundation::Event<>> _simulationStarting = std::make_unique<Foundation::Event<>>();
    Foundation::Event<std::int32_t> _businessClockAdvanced;
    Foundation::Event<std::int32_t> _normalAdmissionsClockAdvanced;
    Foundation::Event<std::int32_t> _guardDutyClockAdvanced;
    Foundation::Subscription _dayOpened;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
