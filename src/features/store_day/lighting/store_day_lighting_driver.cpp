/*
 * Turns the store day's phase and clock into a day fraction, turns the current special event into
 * a run id and a street hour, and hands the results to the lighting. Tick reads its sources afresh
 * on each call and keeps nothing, so the driver carries no state from one tick to the next.
 */
#include "features/store_day/lighting/store_day_lighting_driver.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Features::StoreDay::Client {

float StoreDayLightingFraction(Shared::StoreDayPhase phase, double displayedElapsedSeconds,
                               double businessDayDurationSeconds) noexcept {
    switch (phase) {
        case Shared::StoreDayPhase::Open: {
            // The negated comparison also refuses a NaN duration, which a plain `<= 0.0` test
            // would let through to the division.
            if (!(businessDayDurationSeconds > 0.0) || !std::isfinite(displayedElapsedSeconds)) {
                return 0.0f;
            }
            const double fraction = displayedElapsedSeconds / businessDayDurationSeconds;
            return static_cast<float>(fraction >= 1.0 ? 1.0 : (fraction > 0.0 ? fraction : 0.0));
        }
        case Shared::StoreDayPhase::Closing:
        case Shared::StoreDayPhase::Completed:
            return 1.0f;
        case Shared::StoreDayPhase::Preparation:
            break;
    }
    return 0.0f;
}

std::string SeasonalLightingRunId(const std::optional<SeasonalEventView>& event) {
    if (!event || !event->ClientReady || !event->HasAtmosphereEffect || !event->ActivePhase) {
        return {};
    }
    return event->RunId + "/" + event->EffectId;
}

float SeasonalStreetHour(const std::optional<SeasonalEventView>& event) noexcept {
    // Readiness and phase play no part here, so an event outside its active phase still yields its
    // own hour while its run id is empty.
    return event && event->HasAtmosphereEffect && event->StreetStartHour ? *event->StreetStartHour : 18.0f;
}

void StoreDayLightingDriver::Tick(StoreDayLighting& lighting) const {
    const std::optional<SeasonalEventView> event = _events != nullptr ? _events->CurrentEvent() : std::nullopt;
    lighting.SetSeasonalEvent(SeasonalLightingRunId(event), SeasonalStreetHour(event));
    lighting.Render(StoreDayLightingFraction(_clock.Phase(), _clock.DisplayedElapsedSeconds(),
                                             _clock.BusinessDayDurationSeconds()));
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
