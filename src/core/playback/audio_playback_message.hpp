#pragma once

// A sound request on its way to one client, and what a dispatch to the
// clients admitted.

#include <cstdint>
#include <string>
#include <vector>

#include "core/playback/audio_playback_request.hpp"

namespace Quorvane::Pellowick::Audio {

// One recipient's copy of a dispatched request.
struct AudioPlaybackMessage {
    std::string EventId;               // the dispatch's id: 32 lower-case hexadecimal digits
    std::uint32_t SyncGeneration = 0;  // the recipient's synchronisation generation when queued
    AudioPlaybackRequest Request;

    friend bool operator==(const AudioPlaybackMessage&, const AudioPlaybackMessage&) = default;
};

// The players a dispatch queued a message to and the ones it refused.
struct AudioDispatchResult {
    std::string EventId;  // empty when nothing was dispatched
    std::vector<std::string> AcceptedTargets;
    std::vector<std::string> RejectedTargets;
    std::string Error;  // empty when there is no error

    bool AllAccepted() const noexcept { return Error.empty() && RejectedTargets.empty() && !AcceptedTargets.empty(); }

    friend bool operator==(const AudioDispatchResult&, const AudioDispatchResult&) = default;
};

}  // namespace Quorvane::Pellowick::Audio
