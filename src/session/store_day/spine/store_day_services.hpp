#pragma once

// The cross-feature reads of the running store in one place. Each slot is
// filled by the wiring of the feature that answers it; until then (or while
// that feature is switched off) every read gives the neutral answer the
// feature's absence means: no wages, no licence check, store level 1, no
// event tips, no curbside order, no hygiene penalty, no outfit effects, the
// plan unchanged. Slots are read at call time, so configuration order does not
// matter. Host only, main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The day's experience and level the licence feature reports into the settlement.
struct StoreProgressReport {
    std::int64_t BaseExperience = 0;
    std::int64_t BonusExperience = 0;
    std::int64_t ExtraExperience = 0;
    std::int32_t Level = 1;

    friend bool operator==(const StoreProgressReport&, const StoreProgressReport&) = default;
};

class StoreDayServices {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

    // Employees: the wages of the day (0 without employees).
    std::function<std::int64_t()> DailyWagesCents;
    // Licences: the store progression plan of a day (accepted without change without licences), the report of
    // the current licence snapshot, replaced by the snapshot a progress plan carries, and the order check.
    std::function<Plan(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted, std::int32_t satisfaction)>
        StoreProgression;
    std::function<std::optional<StoreProgressReport>(const Plan* progress)> ProgressReport;
    std::function<bool(std::string_view productId)> CanOrder;
    // Special events: the checkout tip of a basket total, its plan for the counter, the day's tips.
    std::function<std::int64_t(std::int64_t totalCents)> CheckoutTipCents;
    std::function<std::optional<Plan>(std::string_view stationId, std::int64_t tipCents)> PlanCheckoutTip;
    std::function<std::int64_t(std::int32_t day)> DayTipCents;
    // Curbside: the car order of the day, when one belongs to it.
    std::function<std::optional<Features::Curbside::Shared::CurbsideState>(std::int32_t day)> CurbsideDay;
    // Cleaning: a customer's hygiene penalty.
    std::function<std::int32_t(std::string_view customerId)> HygienePenalty;
    // Wardrobe: a player's chance of scanning an item twice.
    std::function<std::int32_t(std::string_view playerId)> DoubleScanChancePercent;
    // Stock costs: the business part of the settlement.
    std::function<void(Features::StoreDay::Shared::StoreDaySettlementDto&)> FillBusinessReport;
    // Room players: the notice naming who ran a management operation.
    std::function<std::optional<Plan>(const Plan& plan, std::string_view actor, std::string_view operation)>
        ManagementNotice;
    // Employees: whether a point lies inside the opened part of the store.
    std::function<bool(float x, float y, float z)> OpenedStoreContains;
    // Licences: the store level (1 without licences) and the licence ids the store owns, in the order acquired.
    std::function<std::int32_t()> StoreLevel;
    std::function<std::vector<std::string>()> OwnedLicences;
    // Business growth: the experience percent the day's progress is credited at (100 without the tree).
    std::function<std::int32_t()> ExperiencePercent;

    // The neutral answers of the slots above.
    std::int64_t Wages() const;
    Plan Progression(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted, std::int32_t satisfaction) const;
    StoreProgressReport Progress(const Plan* progress) const;
    bool MayOrder(std::string_view productId) const;
    std::int64_t TipFor(std::int64_t totalCents) const;
    std::optional<Plan> TipPlan(std::string_view stationId, std::int64_t tipCents) const;
    std::int64_t TipsOfDay(std::int32_t day) const;
    std::optional<Features::Curbside::Shared::CurbsideState> CurbsideOf(std::int32_t day) const;
    std::int32_t Hygiene(std::string_view customerId) const;
    std::int32_t DoubleScan(std::string_view playerId) const;
    void FillBusiness(Features::StoreDay::Shared::StoreDaySettlementDto& report) const;
    Plan WithManagementNotice(const Plan& plan, std::string_view actor, std::string_view operation) const;
    bool InsideOpenedStore(float x, float y, float z) const;
    std::int32_t Level() const;
    std::vector<std::string> Licences() const;
    std::int32_t ExperiencePercentNow() const;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
