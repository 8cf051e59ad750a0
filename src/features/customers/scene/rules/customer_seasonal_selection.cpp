/*
 * Holds the event settings and the hour, folds them into one flag on Refresh and passes that flag
 * to the look rule in Choose. Call Refresh after SetEvent or SetHour: until then Active and Choose
 * go by the flag of the previous Refresh.
 */
#include "features/customers/scene/rules/customer_seasonal_selection.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

void CustomerSeasonalSelection::SetEvent(std::string_view runId, int startHour, int pumpkinPercent, int ghostPercent) {
    _run = std::string(runId);
    _startHour = startHour;
    _pumpkinPercent = pumpkinPercent;
    _ghostPercent = ghostPercent;
}

bool CustomerSeasonalSelection::Refresh(const void* profile, bool profileEnabled) {
    const bool active =
        !_run.empty() && profile != nullptr && profileEnabled && _hour >= static_cast<float>(_startHour);
    // Compared before the old values are overwritten: with start hour 14 and an unchanged profile,
    // moving from 13.5 to 14.0 returns true once, then false.
    const bool invalidate = profile != _lastProfile || active != _active;
    _lastProfile = profile;
    _active = active;
    return invalidate;
}

CustomerSeasonalLook CustomerSeasonalSelection::Choose(std::uint64_t seed, bool qualifies,
                                                       bool hasGhostMaterial) const noexcept {
    return CustomerSeasonalLookRule::Choose(seed, _active && qualifies, _pumpkinPercent, _ghostPercent,
                                            hasGhostMaterial);
}

void CustomerSeasonalSelection::Reset() noexcept {
    _run.clear();
    _active = false;
    _hour = DefaultHour;
    _lastProfile = nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
