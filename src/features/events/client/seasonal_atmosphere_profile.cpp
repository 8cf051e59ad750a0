/*
 * Chooses the seasonal lines for a customer's remark, and gathers the profile's lines into one
 * list.
 */
#include "features/events/client/seasonal_atmosphere_profile.hpp"

namespace Quorvane::Pellowick::Features::SeasonalEvents::Client {

std::optional<std::vector<std::string>> SeasonalAtmosphereProfile::Resolve(
    Customers::Shared::CustomerFeedbackReason reason, std::int32_t hitCount, bool recovery) const {
    if (!_eventEnabled) {
        return std::nullopt;
    }
    if (recovery) {
        // Recovery is settled here: without recovered lines the answer is none, not the lines for
        // the reason.
        return Recovered.empty() ? std::nullopt : std::optional(Recovered);
    }
    // A first hit, or any hit when RepeatedHit is empty, goes on to the Attacked entry below.
    if (reason == Customers::Shared::CustomerFeedbackReason::Attacked && hitCount > 1 && !RepeatedHit.empty()) {
        return RepeatedHit;
    }
    for (const auto& entry : DialogueLines) {
        // The first entry with lines wins; an empty one does not block a later entry for the same
        // reason.
        if (entry && entry->Reason == reason && !entry->Lines.empty()) {
            return entry->Lines;
        }
    }
    return std::nullopt;
}

// Disregards the switch and keeps duplicates.
std::vector<std::string> SeasonalAtmosphereProfile::AllLines() const {
    std::vector<std::string> all;
    for (const auto& entry : DialogueLines) {
        if (entry) {
            all.insert(all.end(), entry->Lines.begin(), entry->Lines.end());
        }
    }
    all.insert(all.end(), RepeatedHit.begin(), RepeatedHit.end());
    all.insert(all.end(), Recovered.begin(), Recovered.end());
    return all;
}

}  // namespace Quorvane::Pellowick::Features::SeasonalEvents::Client
