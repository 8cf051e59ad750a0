#pragma once

// Drives the day-cycle lighting from the store day on every presentation tick:
// the day fraction from the phase and the displayed clock (0 in Preparation,
// elapsed / business-day duration while Open, 1 in Closing and Completed) and
// the seasonal event's run id ("<run id>/<effect id>" while the client is ready
// and an event with an atmosphere effect is in its active phase, else none).

#include <optional>
#include <string>

#include "features/store_day/lighting/store_day_lighting.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

// The store day as the lighting sees it.
class IStoreDayLightingClock {
public:
    virtual ~IStoreDayLightingClock() = default;
    virtual Shared::StoreDayPhase Phase() const = 0;
    // The elapsed business-day time the HUD shows.
    virtual double DisplayedElapsedSeconds() const = 0;
    virtual double BusinessDayDurationSeconds() const = 0;
};

// The special event that may carry a seasonal atmosphere.
struct SeasonalEventView {
    bool ClientReady = false;
    bool HasAtmosphereEffect = false;
    bool ActivePhase = false;
    std::string RunId;
    std::string EffectId;
    std::optional<float> StreetStartHour;  // of the atmosphere

    friend bool operator==(const SeasonalEventView&, const SeasonalEventView&) = default;
};

class ISeasonalEventSource {
public:
    virtual ~ISeasonalEventSource() = default;
    // Nullopt while no special event runs.
    virtual std::optional<SeasonalEventView> CurrentEvent() const = 0;
};

// 0..1; a duration that is not positive, or an elapsed time that is not finite, gives 0 while Open.
float StoreDayLightingFraction(Shared::StoreDayPhase phase, double displayedElapsedSeconds,
                               double businessDayDurationSeconds) noexcept;
// "<run id>/<effect id>" or empty.
std::string SeasonalLightingRunId(const std::optional<SeasonalEventView>& event);
// The atmosphere's street start hour, else 18.
float SeasonalStreetHour(const std::optional<SeasonalEventView>& event) noexcept;

class StoreDayLightingDriver {
public:
    // The sources must outlive the driver; `events` may be null (no seasonal events).
    StoreDayLightingDriver(const IStoreDayLightingClock& clock, const ISeasonalEventSource* events) noexcept
        : _clock(clock), _events(events) {}

    // Passes the seasonal event, then renders the day fraction.
    void Tick(StoreDayLighting& lighting) const;

private:
    const IStoreDayLightingClock& _clock;
    const ISeasonalEventSource* _events;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
