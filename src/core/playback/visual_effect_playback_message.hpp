#pragma once

// A visual-effect request on its way to one client, and what a dispatch to the
// clients admitted.

#include <cstdint>
#include <string>
#include <vector>

#include "core/playback/visual_effect_playback_request.hpp"

namespace Quorvane::Pellowick::VisualEffects {

// One recipient's copy of a dispatched request.
struct VisualEffectPlaybackMessage {
    std::string EventId;               // the dispatch's id: 32 lower-case hexadecimal digits
    std::uint32_t SyncGeneration = 0;  // the recipient's synchronisation generation when queued
    VisualEffectPlaybackRequest Request;

    friend bool operator==(const VisualEffectPlaybackMessage&, const VisualEffectPlaybackMessage&) = default;
};

// The players a dispatch queued a message to and the ones it refused.
struct VisualEffectDispatchResult {
    std::string EventId;  // empty when nothing was dispatched
    std::vector<std::string> AcceptedTargets;
    std::vector<std::string> RejectedTargets;
    std::string Error;  // empty when there is no error

    bool AllAccepted() const noexcept { return Error.empty() && RejectedTargets.empty() && !AcceptedTargets.empty(); }

    friend bool operator==(const VisualEffectDispatchResult&, const VisualEffectDispatchResult&) = default;
};

}  // namespace Quorvane::Pellowick::VisualEffects
