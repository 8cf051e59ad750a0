#include "session/store_day/spine/store_day_services.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

std::int64_t StoreDayServices::Wages() const { return DailyWagesCents ? DailyWagesCents() : 0; }

StoreDayServices::Plan StoreDayServices::Progression(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted,
                                                     std::int32_t satisfaction) const {
    return StoreProgression ? StoreProgression(day, paidCustomers, dayCompleted, satisfaction) : Plan::AcceptNoChange();
}

StoreProgressReport StoreDayServices::Progress(const Plan* progress) const {
    if (ProgressReport) {
        if (auto report = ProgressReport(progress)) {
            return *report;
        }
    }
    return {};
}

bool StoreDayServices::MayOrder(std::string_view productId) const { return !CanOrder || CanOrder(productId); }

std::int64_t StoreDayServices::TipFor(std::int64_t totalCents) const {
    return CheckoutTipCents && totalCents >= 1 ? CheckoutTipCents(totalCents) : 0;
}

std::optional<StoreDayServices::Plan> StoreDayServices::TipPlan(std::string_view stationId,
                                                                std::int64_t tipCents) const {
    return PlanCheckoutTip ? PlanCheckoutTip(stationId, tipCents) : std::nullopt;
}

std::int64_t StoreDayServices::TipsOfDay(std::int32_t day) const { return DayTipCents ? DayTipCents(day) : 0; }

std::optional<Features::Curbside::Shared::CurbsideState> StoreDayServices::CurbsideOf(std::int32_t day) const {
    return CurbsideDay ? CurbsideDay(day) : std::nullopt;
}

std::int32_t StoreDayServices::Hygiene(std::string_view customerId) const {
    return HygienePenalty ? HygienePenalty(customerId) : 0;
}

std::int32_t StoreDayServices::DoubleScan(std::string_view playerId) const {
    return DoubleScanChancePercent ? DoubleScanChancePercent(playerId) : 0;
}

void StoreDayServices::FillBusiness(Features::StoreDay::Shared::StoreDaySettlementDto& report) const {
    if (FillBusinessReport) {
        FillBusinessReport(report);
    }
}

StoreDayServices::Plan StoreDayServices::WithManagementNotice(const Plan& plan, std::string_view actor,
                                                              std::string_view operation) const {
    if (ManagementNotice) {
        if (auto noticed = ManagementNotice(plan, actor, operation)) {
            return *noticed;
        }
    }
    return plan;
}

bool StoreDayServices::InsideOpenedStore(float x, float y, float z) const {
    return OpenedStoreContains && OpenedStoreContains(x, y, z);
}

std::int32_t StoreDayServices::Level() const { return StoreLevel ? StoreLevel() : 1; }

std::vector<std::string> StoreDayServices::Licences() const {
    return OwnedLicences ? OwnedLicences() : std::vector<std::string>{};
}

std::int32_t StoreDayServices::ExperiencePercentNow() const { return ExperiencePercent ? ExperiencePercent() : 100; }

}  // namespace Quorvane::Pellowick::Session::StoreDay
