/*
 * Decides when a kind of store event may come for the first time, and holds the other kinds back
 * while that first one is under way and for a quiet period after it. Begin marks the kind as seen
 * and starts the protection. For a car or thief, End then starts the quiet countdown; for litter
 * it starts at once. AdvanceOpenTime runs the countdown and lifts the protection at zero, and also
 * feeds the times that the first litter waits for. Validate checks that the fields fit together
 * the way these methods leave them.
 */
#include "features/progression/guidance/shared/store_onboarding.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {
namespace {

// True when the two share a bit, so None is never held.
bool Holds(StoreIntroEvent set, StoreIntroEvent kind) {
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(kind)) != 0;
}

StoreIntroEvent With(StoreIntroEvent set, StoreIntroEvent kind) {
    return static_cast<StoreIntroEvent>(static_cast<std::int32_t>(set) | static_cast<std::int32_t>(kind));
}

[[noreturn]] void Invalid(const char* message) { throw Foundation::ArgumentError(message, "state"); }

}  // namespace

void StoreOnboardingWire::ValidateKind(StoreIntroEvent kind) {
    // Compared one by one because a range check would let 3 through, which is Litter and Curbside
    // together and not a single kind.
    if (kind != StoreIntroEvent::Litter && kind != StoreIntroEvent::Curbside && kind != StoreIntroEvent::Thief) {
        throw Foundation::ArgumentOutOfRangeError("kind", static_cast<std::int64_t>(kind),
                                                  "Unknown store introduction event.");
    }
}

StoreOnboardingRules::StoreOnboardingRules(std::int32_t firstLitterOpenMilliseconds,
                                           std::int32_t firstLitterAfterCheckoutMilliseconds,
                                           std::int32_t firstEventQuietMilliseconds)
    : _litterOpen(firstLitterOpenMilliseconds),
      _litterAfterCheckout(firstLitterAfterCheckoutMilliseconds),
      _quiet(firstEventQuietMilliseconds) {
    // The state's counters stop at these same limits, so even a threshold set to the maximum can
    // be reached, and a quiet time accepted here also passes the state's Validate.
    constexpr std::int32_t Day = StoreOnboardingState::MaximumOpenMilliseconds;
    if (_litterOpen < 0 || _litterOpen > Day || _litterAfterCheckout < 0 || _litterAfterCheckout > Day ||
        _quiet < 0 || _quiet > StoreOnboardingState::MaximumQuietMilliseconds) {
        throw Foundation::ArgumentError("Invalid store onboarding rules.", "rules");
    }
}

bool StoreOnboardingState::CanIntroduce(StoreIntroEvent kind, const StoreOnboardingRules& rules,
                                        bool otherUrgentEventActive) const {
    StoreOnboardingWire::ValidateKind(kind);
    // The protected kind itself gets past this check. It is already in Seen, so the next one lets
    // it through.
    if (Protected != StoreIntroEvent::None && Protected != kind) {
        return false;
    }
    // A seen kind is no longer a first event, so neither the times below nor another urgent event
    // hold it back.
    if (Holds(Seen, kind)) {
        return true;
    }
    if (otherUrgentEventActive) {
        return false;
    }
    if (kind != StoreIntroEvent::Litter) {
        return true;
    }
    // Both waits must be over. The open time restarts with each new day while the checkout age
    // carries on, so a checkout from yesterday still counts but the store must have been open long
    // enough today.
    return HasFirstNaturalCheckout && OpenMilliseconds >= rules.FirstLitterOpenMilliseconds() &&
           CheckoutAgeMilliseconds >= rules.FirstLitterAfterCheckoutMilliseconds();
}

bool StoreOnboardingState::Begin(StoreIntroEvent kind, std::string_view id, const StoreOnboardingRules& rules) {
    StoreOnboardingWire::ValidateKind(kind);
    // Comes before the id check, so a repeated kind returns false even with a blank id. Nothing is
    // written until all checks have passed, so a throw leaves the state as it was.
    if (Holds(Seen, kind) || Protected != StoreIntroEvent::None) {
        return false;
    }
    if (Foundation::Text::IsNullOrWhiteSpace(id) || Foundation::Text::Utf16Length(id) > MaximumIdCharacters) {
        throw Foundation::ArgumentError("Invalid introduction event id.", "id");
    }
    Seen = With(Seen, kind);
    if (kind == StoreIntroEvent::Litter && rules.FirstEventQuietMilliseconds() == 0) {
        return true;  // no quiet time: the litter is seen and protects nothing
    }
    ProtectedEventId = std::string(id);
    Protected = kind;
    // Litter has no end to wait for, so its countdown is set right away. A car or thief keeps 0
    // here until End sets it.
    WaitingForEventEnd = kind != StoreIntroEvent::Litter;
    QuietMilliseconds = kind == StoreIntroEvent::Litter ? rules.FirstEventQuietMilliseconds() : 0;
    return true;
}

bool StoreOnboardingState::End(StoreIntroEvent kind, std::string_view id, const StoreOnboardingRules& rules) {
    // The id must match too, so the end of another car does not count. Once the wait is over a
    // second call returns false and cannot restart the countdown. Litter never waits, so it always
    // returns false here.
    if (kind != Protected || !WaitingForEventEnd || id != ProtectedEventId) {
        return false;
    }
    WaitingForEventEnd = false;
    QuietMilliseconds = rules.FirstEventQuietMilliseconds();
    if (QuietMilliseconds == 0) {
        // No quiet time: the protection ends with the event.
        ProtectedEventId.clear();
        Protected = StoreIntroEvent::None;
    }
    return true;
}

bool StoreOnboardingState::ObserveCheckout() {
    // Later checkouts must not set the age back to 0, or the first litter would be put off again
    // and again.
    if (HasFirstNaturalCheckout) {
        return false;
    }
    HasFirstNaturalCheckout = true;
    CheckoutAgeMilliseconds = 0;
    return true;
}

bool StoreOnboardingState::AdvanceOpenTime(std::int32_t day, std::int32_t milliseconds, bool creditCheckoutAge,
                                           bool creditQuiet) {
    if (day < 1 || milliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds, "Invalid open time advance.");
    }
    // Time for an earlier day is dropped whole: no counter moves.
    if (day < Day) {
        return false;
    }
    if (day > Day) {
        Day = day;
        OpenMilliseconds = 0;
    }
    // Adds in 64 bits, since a large step on top of a nearly full counter can exceed the 32-bit
    // range before the cap is applied.
    const auto capped = [](std::int32_t value, std::int32_t add) {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(MaximumOpenMilliseconds, static_cast<std::int64_t>(value) + add));
    };
    OpenMilliseconds = capped(OpenMilliseconds, milliseconds);
    if (HasFirstNaturalCheckout && creditCheckoutAge) {
        CheckoutAgeMilliseconds = capped(CheckoutAgeMilliseconds, milliseconds);
    }
    // False only says that no quiet period ended; the open time and perhaps the checkout age have
    // already been advanced.
    if (Protected == StoreIntroEvent::None || WaitingForEventEnd || !creditQuiet) {
        return false;
    }
    // Time beyond the end is not carried over: 3,000 left and a step of 5,000 give 0 and lift the
    // protection.
    QuietMilliseconds = std::max(0, QuietMilliseconds - milliseconds);
    if (QuietMilliseconds > 0) {
        return false;
    }
    ProtectedEventId.clear();
    Protected = StoreIntroEvent::None;
    return true;
}

void StoreOnboardingState::Validate() const {
    constexpr const char* InvalidState = "Invalid store onboarding state.";
    if (Day < 0 || OpenMilliseconds < 0 || OpenMilliseconds > MaximumOpenMilliseconds ||
        CheckoutAgeMilliseconds < 0 || CheckoutAgeMilliseconds > MaximumOpenMilliseconds) {
        Invalid(InvalidState);
    }
    // The age counts only after a checkout, and CanIntroduce holds the first litter until then.
    // Begin does not look at the checkout, so ask CanIntroduce first, or the state is refused
    // here.
    if (!HasFirstNaturalCheckout && (CheckoutAgeMilliseconds != 0 || Holds(Seen, StoreIntroEvent::Litter))) {
        Invalid(InvalidState);
    }
    const auto seen = static_cast<std::int32_t>(Seen);
    // 7 is all three kinds together, 1 + 2 + 4.
    if (seen < 0 || seen > 7 || Foundation::Text::Utf16Length(ProtectedEventId) > MaximumIdCharacters ||
        QuietMilliseconds < 0 || QuietMilliseconds > MaximumQuietMilliseconds) {
        Invalid(InvalidState);
    }
    if (Protected != StoreIntroEvent::None) {
        StoreOnboardingWire::ValidateKind(Protected);
        // Protection has two phases: waiting for a car or thief to end, with no quiet time set
        // yet, or counting down with some quiet time left. A countdown at 0 is refused because the
        // methods clear the protection at that point.
        const bool consistent =
            Holds(Seen, Protected) && !Foundation::Text::IsNullOrWhiteSpace(ProtectedEventId) &&
            (WaitingForEventEnd ? Protected != StoreIntroEvent::Litter && QuietMilliseconds == 0
                                : QuietMilliseconds > 0);
        if (!consistent) {
            Invalid("Invalid introduction protection.");
        }
    } else if (!ProtectedEventId.empty() || QuietMilliseconds != 0 || WaitingForEventEnd) {
        Invalid("Inactive introduction retains protection.");
    }
}

const Mapping::RecordMap<StoreOnboardingState>& WireMapping(Mapping::Tag<StoreOnboardingState>) {
    using T = StoreOnboardingState;
    // The strings are the field names in the record, separate from the member names, so renaming a
    // member need not change them.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Day>("Day")
                                .Add<&T::OpenMilliseconds>("OpenMilliseconds")
                                .Add<&T::HasFirstNaturalCheckout>("HasFirstNaturalCheckout")
                                .Add<&T::CheckoutAgeMilliseconds>("CheckoutAgeMilliseconds")
                                .Add<&T::Seen>("Seen")
                                .Add<&T::Protected>("Protected")
                                .Add<&T::ProtectedEventId>("ProtectedEventId")
                                .Add<&T::WaitingForEventEnd>("WaitingForEventEnd")
                                .Add<&T::QuietMilliseconds>("QuietMilliseconds");
    return map;
}

const Mapping::RecordMap<StoreOnboardingSave>& WireMapping(Mapping::Tag<StoreOnboardingSave>) {
    using T = StoreOnboardingSave;
    static const auto map = Mapping::RecordMap<T>().Add<&T::State>("State");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
