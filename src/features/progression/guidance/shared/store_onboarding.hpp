#pragma once

// The first-store onboarding: when the first natural litter, curbside car and thief may be introduced, the
// protection of the store while one is under way and for a quiet period after it, and the first natural
// checkout. Event 352 and snapshot section 452 carry a StoreOnboardingState, save section 151 a
// StoreOnboardingSave, all schema 1.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {

namespace Mapping = Networking::Protocol::Mapping;
namespace OnboardingJson = Networking::Protocol::Mapping::RecordJson;

enum class StoreIntroEvent : std::int32_t { None = 0, Litter = 1, Curbside = 2, Thief = 4 };

struct StoreOnboardingWire {
    static constexpr std::uint16_t Event = 352;
    static constexpr std::uint16_t Snapshot = 452;
    static constexpr std::uint16_t Save = 151;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view QuietEndedCauseId = "store-introduction-quiet-ended";

    // ArgumentOutOfRangeError naming "kind" unless kind is exactly Litter, Curbside or Thief.
    static void ValidateKind(StoreIntroEvent kind);
};

// From the onboarding record of the store balance table. ArgumentError "Invalid store onboarding rules." outside
// 0..86,400,000 for the litter times and 0..3,600,000 for the quiet time; a quiet time of 0 is none: a first event's
// protection ends with the event (at once for litter).
class StoreOnboardingRules {
public:
    StoreOnboardingRules(std::int32_t firstLitterOpenMilliseconds, std::int32_t firstLitterAfterCheckoutMilliseconds,
                         std::int32_t firstEventQuietMilliseconds);

    std::int32_t FirstLitterOpenMilliseconds() const noexcept { return _litterOpen; }
    std::int32_t FirstLitterAfterCheckoutMilliseconds() const noexcept { return _litterAfterCheckout; }
    std::int32_t FirstEventQuietMilliseconds() const noexcept { return _quiet; }

private:
    std::int32_t _litterOpen;
    std::int32_t _litterAfterCheckout;
    std::int32_t _quiet;
};

struct StoreOnboardingState {
    static constexpr std::int32_t MaximumOpenMilliseconds = 86'400'000;
    static constexpr std::int32_t MaximumQuietMilliseconds = 3'600'000;
    static constexpr std::size_t MaximumIdCharacters = 128;

    std::int32_t Day = 0;
    std::int32_t OpenMilliseconds = 0;
    bool HasFirstNaturalCheckout = false;
    std::int32_t CheckoutAgeMilliseconds = 0;
    StoreIntroEvent Seen = StoreIntroEvent::None;
    StoreIntroEvent Protected = StoreIntroEvent::None;
    std::string ProtectedEventId;
    bool WaitingForEventEnd = false;
    std::int32_t QuietMilliseconds = 0;

    friend bool operator==(const StoreOnboardingState&, const StoreOnboardingState&) = default;

    bool IsProtected() const noexcept { return Protected != StoreIntroEvent::None; }
    StoreOnboardingState Copy() const { return *this; }

    bool CanIntroduce(StoreIntroEvent kind, const StoreOnboardingRules& rules, bool otherUrgentEventActive) const;
    // True when the kind became seen (and protected, unless it is litter without quiet time). False for a seen kind, and for any kind while another one is protected (two
    // natural first events can meet by chance; the later one is then not a first event).
    bool Begin(StoreIntroEvent kind, std::string_view id, const StoreOnboardingRules& rules);
    // True when the awaited car or thief ended.
    bool End(StoreIntroEvent kind, std::string_view id, const StoreOnboardingRules& rules);
    // True the first time.
    bool ObserveCheckout();
    // True when the quiet period has just ended. ArgumentOutOfRangeError "milliseconds".
    bool AdvanceOpenTime(std::int32_t day, std::int32_t milliseconds, bool creditCheckoutAge, bool creditQuiet);
    // ArgumentError "Invalid store onboarding state.", "Invalid introduction protection." or "Inactive
    // introduction retains protection.".
    void Validate() const;
};

struct StoreOnboardingSave {
    std::optional<StoreOnboardingState> State;
};

const Mapping::RecordMap<StoreOnboardingState>& WireMapping(Mapping::Tag<StoreOnboardingState>);
const Mapping::RecordMap<StoreOnboardingSave>& WireMapping(Mapping::Tag<StoreOnboardingSave>);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
