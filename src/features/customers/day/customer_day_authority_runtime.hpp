#pragma once

// The host's authoritative customer day of one store: the business clock, the
// day state, the arrival schedule and its processing, admissions, the day's
// counters, reputation and category-demand history, and the hooks through
// which the store-day session adjusts traffic and events. Never replicated:
// other devices see Statistics through the store-day snapshot. Runtime thread
// only; every operation is synchronous.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/customers/day/customer_day_records.hpp"
#include "features/customers/server/random_event_rules.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_summary_records.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CustomerDayAuthorityRuntime final : public StoreDay::Server::ICustomerDayAuthorityRuntime {
public:
    using CountHook = std::function<std::int32_t()>;
    using DayCountHook = std::function<std::int32_t(std::int32_t businessDay)>;
    using DayKeyHook = std::function<std::optional<std::string>(std::int32_t businessDay)>;
    using RulesHook = std::function<std::shared_ptr<const RandomEventRules>(
        const std::shared_ptr<const RandomEventRules>& rules, std::int32_t businessDay)>;
    using ArrivalHook = std::function<bool(const CustomerArrivalPlanEntry& arrival)>;
    using FlagHook = std::function<bool()>;

    // ArgumentNullError naming "catalog" or "demandSource".
    CustomerDayAuthorityRuntime(std::shared_ptr<Shared::CustomerBalanceCatalog> catalog,
                                std::shared_ptr<ICustomerDemandCandidateSource> demandSource,
                                std::shared_ptr<const RandomEventRules> eventRules = nullptr);
    CustomerDayAuthorityRuntime(const CustomerDayAuthorityRuntime&) = delete;
    CustomerDayAuthorityRuntime& operator=(const CustomerDayAuthorityRuntime&) = delete;

    // Hooks of the store-day session; unset ones count as 0, "", the base rules, allowed and no.
    CountHook AdditionalNaturalCustomers;  // permanent promotion traffic, 0 to 20
    DayKeyHook SpecialEventKey;
    DayCountHook SpecialTrafficPercent;
    RulesHook SpecialEventRules;
    CountHook AssociatedPurchasePercent;
    CountHook DurableIntentBonusPercent;
    ArrivalHook CanAdmitNaturalEvent;  // onboarding protection
    FlagHook NeedsFirstNaturalThief;
    // Told about content the day truncated instead of refusing (more products or arrivals than its budgets).
    std::function<void(std::string_view message)> Warning;

    // Refusal of a recruited or summoned visitor while the store holds MaxActiveCustomers customers.
    static constexpr std::string_view StoreFullRefusal = "店内顾客已满，请稍后再试";

    const std::shared_ptr<const RandomEventRules>& EventRules() const noexcept { return _eventRules; }

    // ICustomerDayAuthorityRuntime
    CustomerBusinessDayState State() const override { return _state; }
    bool AdmissionsPaused() const override { return _admissionsPaused; }
    CustomerDayStatistics Statistics() const override;
    // InvalidOperationError "Complete the current customer day before opening another." while Open or Closing;
    // the planning errors of CustomerAuthorityPlanner. Changes nothing.
    std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> PrepareDay(std::int32_t variationPercent,
                                                                             std::uint64_t daySeed,
                                                                             std::int32_t businessDay) override;
    // InvalidOperationError "Admissions can change only during the current open day." unless Open.
    void SetAdmissionsPaused(bool paused) override;
    void SuppressIneligiblePendingEvents(std::int32_t businessDay) override;

    const std::optional<CustomerArrivalSchedule>& Schedule() const noexcept { return _schedule; }
    std::int32_t ReputationScore() const noexcept { return _reputationScore; }
    std::int32_t LastQualityDay() const noexcept { return _lastQualityDay; }
    bool HasNaturalCustomerArrivedThisDay() const noexcept { return _hasNaturalCustomerArrivedThisDay; }
    std::int32_t ElapsedMilliseconds() const noexcept { return _elapsedMilliseconds; }

    // Raised at the end of OpenPreparedDay with the new day's schedule.
    Foundation::Event<const CustomerArrivalSchedule&>& DayOpened() noexcept { return _dayOpened; }
    // Raised for each due planned arrival not lost to a pause.
    Foundation::Event<const CustomerArrivalResult&>& ArrivalProcessed() noexcept { return _arrivalProcessed; }

    // ArgumentNullError "prepared"; InvalidOperationError "The current customer day has not completed." while Open
    // or Closing, and for a prepared day of another kind.
    void OpenPreparedDay(const std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay>& prepared);
    void OpenDay(std::int32_t storeScalePercent, std::int32_t openingPlayerCount, std::int32_t variationPercent,
                 std::uint64_t daySeed);
    void AdvanceTo(std::int32_t elapsedMilliseconds) { AdvanceSimulationTo(elapsedMilliseconds, _admissionsPaused); }
    // ArgumentOutOfRangeError "elapsedMilliseconds" when negative; InvalidOperationError "Customer business day time
    // cannot move backwards.". Does nothing unless Open.
    void AdvanceSimulationTo(std::int32_t elapsedMilliseconds, bool admissionsPausedForStep);
    bool CloseDay();

    void MarkNaturalCustomerArrived(std::int32_t planIndex);
    bool MarkCustomerDeparted(std::int32_t planIndex);
    // ArgumentError "Only a completed sale can establish category demand." unless purchased and checked out.
    void RecordCompletedSale(const Shared::CustomerEntityStateDto& customer);

    PreparedCustomerServiceDay PrepareServiceDay(std::int32_t dayNumber, const Shared::CustomerQualitySummaryDto& quality);
    void CommitServiceDay(const std::optional<PreparedCustomerServiceDay>& prepared);

    // The player-facing refusals are InvalidOperationErrors with the texts to show.
    CustomerArrivalResult PrepareRecruitedCustomer();
    void CommitRecruitedCustomer(const CustomerArrivalResult& prepared);
    CustomerArrivalResult PrepareSummonedEvent(const std::string& eventId);
    void CommitSummonedEvent(const CustomerArrivalResult& prepared);

    double ReputationTrafficMultiplier(std::int32_t score);

    // Planning.
    static std::vector<CustomerDemandCandidate> CaptureCandidates(
        const std::vector<std::optional<CustomerDemandCandidate>>& source);
    std::int32_t CalculatePlannedCustomerCount(std::int32_t storeScalePercent, std::int32_t openingPlayerCount,
                                               std::int32_t variationPercent);
    void RefreshAssortmentTraffic(std::int32_t boundary);

    // Save and restore.
    CustomerDaySaveDto CaptureSave() const;
    // Only into a fresh authority; every check runs before anything is installed.
    void RestoreSave(const std::optional<CustomerDaySaveDto>& save);

private:
    using CategorySet = std::set<std::string, Foundation::Text::Utf16OrdinalLess>;

    std::int32_t DayDurationMilliseconds() const;
    std::int32_t Hook(const CountHook& hook) const { return hook ? hook() : 0; }
    std::string DayKey(std::int32_t businessDay) const;
    std::int32_t DayTrafficPercent(std::int32_t businessDay) const;
    std::int32_t PlannedWithPromotion(std::int32_t daily, std::int32_t promotion, std::int32_t businessDay) const;
    // The demand source cleaned as CaptureCandidates does, but never refusing: unusable entries are dropped and
    // more than 512 products are cut to the first 512 by id, with a warning.
    std::vector<CustomerDemandCandidate> CaptureSource();
    bool IsStoreFull() const;
    void Report(std::string_view message) const;
    CustomerArrivalSchedule PlanEvents(const CustomerArrivalSchedule& schedule, std::int32_t businessDay,
                                       const std::vector<std::string>& committed, std::int32_t boundary) const;
    CustomerArrivalSchedule PlanThiefWaves(const RandomEventRules& rules, const CustomerArrivalSchedule& schedule,
                                           std::int32_t businessDay, const std::vector<std::string>& committed,
                                           std::int32_t boundary) const;
    void ProcessDueArrivals(std::int32_t through, bool paused);
    void Admit(const CustomerArrivalPlanEntry& entry, bool guaranteed);
    void TryIntroduceFirstNaturalThief(bool paused);
    GeneratedCustomerPlan BareThiefPlan(const CustomerArrivalPlanEntry& entry) const;
    void InstallEntries(std::vector<CustomerArrivalPlanEntry> entries);
    void CommitExtraArrival(const CustomerArrivalResult& prepared, bool replacePlanned, const char* staleMessage);

    std::shared_ptr<const RandomEventRules> _eventRules;
    std::string _trafficSpecialEventKey;
    std::int32_t _promotionCustomers = 0;
    std::optional<std::int32_t> _guaranteedFirstThiefIndex;
    bool _hasNaturalCustomerArrivedThisDay = false;
    std::shared_ptr<Shared::CustomerBalanceCatalog> _catalog;
    std::shared_ptr<ICustomerDemandCandidateSource> _demandSource;
    std::set<std::int32_t> _activePlanIndices;
    std::optional<CustomerArrivalSchedule> _schedule;
    std::vector<CustomerDemandCandidate> _knownDemand;
    CategoryDayMap _categoryDays;
    CategorySet _soldCategories;
    std::int32_t _reputationScore = 0;
    std::int32_t _lastQualityDay = 0;
    std::int32_t _nextArrivalIndex = 0;
    std::int32_t _elapsedMilliseconds = 0;
    std::int32_t _enteredCustomers = 0;
    std::int32_t _activeLimitLosses = 0;
    std::int32_t _noDemandCandidateLosses = 0;
    std::int32_t _departedCustomers = 0;
    std::int32_t _pausedArrivalLosses = 0;
    std::int32_t _onboardingSuppressedArrivalLosses = 0;
    std::int32_t _assortmentTrafficVersion = 0;
    std::int32_t _trafficProductTypes = 0;
    std::int32_t _trafficRefreshMilliseconds = 0;
    std::int32_t _trafficVariationPercent = 0;
    std::int32_t _trafficBusinessDay = 0;
    bool _admissionsPaused = false;
    Foundation::Event<const CustomerArrivalResult&> _arrivalProcessed;
    Foundation::Event<const CustomerArrivalSchedule&> _dayOpened;
    CustomerBusinessDayState _state = CustomerBusinessDayState::NotStarted;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
