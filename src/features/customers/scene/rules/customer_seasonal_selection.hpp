#pragma once

// When customers wear their seasonal looks and which one each wears: the looks
// show while a seasonal event run is set, the event's profile is present and
// enabled, and the in-game hour has reached the event's start hour; each
// character's look then follows from its visual seed alone (the street uses
// the same rule), so every device shows the same looks without exchanging them.

#include <cstdint>
#include <string>
#include <string_view>

#include "features/customers/motion/client/customer_seasonal_look.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerSeasonalSelection {
public:
    static constexpr int DefaultStartHour = 14;
    static constexpr float DefaultHour = 8.0f;

    void SetEvent(std::string_view runId, int startHour, int pumpkinPercent, int ghostPercent);
    void SetHour(float hour) noexcept { _hour = hour; }

    // Refreshes the active flag for the profile now configured (`profile` identifies it, null for none).
    // True when the themed lines of every speaker must be dropped: the profile or the active flag changed.
    bool Refresh(const void* profile, bool profileEnabled);
    bool Active() const noexcept { return _active; }

    // The look of one character: none unless the looks are active and the character qualifies.
    CustomerSeasonalLook Choose(std::uint64_t seed, bool qualifies, bool hasGhostMaterial) const noexcept;

    // The run to none, the looks inactive, the hour 8 and the last profile forgotten; the start hour and the
    // percentages keep their values.
    void Reset() noexcept;

    const std::string& Run() const noexcept { return _run; }
    int StartHour() const noexcept { return _startHour; }
    int PumpkinPercent() const noexcept { return _pumpkinPercent; }
    int GhostPercent() const noexcept { return _ghostPercent; }
    float Hour() const noexcept { return _hour; }

private:
    std::string _run;
    int _startHour = DefaultStartHour;
    int _pumpkinPercent = 0;
    int _ghostPercent = 0;
    float _hour = DefaultHour;
    bool _active = false;
    const void* _lastProfile = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
