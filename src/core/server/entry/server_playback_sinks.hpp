#pragma once

// The host's networked sound and visual-effect sinks, implemented by the
// session router: a request goes to every ready client or to one player, and
// each recipient's delivery outcome is reported by event. Calls come from the
// runtime thread only.

#include <string>

#include "core/foundation/event.hpp"
#include "core/playback/audio_playback_message.hpp"
#include "core/playback/visual_effect_playback_message.hpp"

namespace Quorvane::Pellowick::Audio {

class IServerAudio {
public:
    // Event id, recipient player id and the name of the delivery outcome.
    using DeliveryFailedEvent = Foundation::Event<const std::string&, const std::string&, const std::string&>;

    virtual ~IServerAudio() = default;

    virtual AudioDispatchResult Broadcast(const AudioPlaybackRequest& request) = 0;
    virtual AudioDispatchResult ToClient(const std::string& playerId, const AudioPlaybackRequest& request) = 0;
    // Raised for a recipient whose reliable delivery ended without success.
    DeliveryFailedEvent& DeliveryFailed() { return AudioDeliveryFailed(); }

    // The event behind DeliveryFailed, named apart so one class can implement both sinks.
    virtual DeliveryFailedEvent& AudioDeliveryFailed() = 0;
};

}  // namespace Quorvane::Pellowick::Audio

namespace Quorvane::Pellowick::VisualEffects {

class IServerVisualEffects {
public:
    // Event id and recipient player id.
    using DeliveryCompletedEvent = Foundation::Event<const std::string&, const std::string&>;
    // Event id, recipient player id and the name of the delivery outcome.
    using DeliveryFailedEvent = Foundation::Event<const std::string&, const std::string&, const std::string&>;

    virtual ~IServerVisualEffects() = default;

    virtual VisualEffectDispatchResult Broadcast(const VisualEffectPlaybackRequest& request) = 0;
    virtual VisualEffectDispatchResult ToClient(const std::string& playerId,
                                                const VisualEffectPlaybackRequest& request) = 0;
    // Raised for each recipient whose delivery succeeded.
    DeliveryCompletedEvent& DeliveryCompleted() { return VisualEffectDeliveryCompleted(); }
    // Raised for a recipient whose reliable delivery ended without success.
    DeliveryFailedEvent& DeliveryFailed() { return VisualEffectDeliveryFailed(); }

    // The events behind DeliveryCompleted and DeliveryFailed, named apart so one class can implement both sinks.
    virtual DeliveryCompletedEvent& VisualEffectDeliveryCompleted() = 0;
    virtual DeliveryFailedEvent& VisualEffectDeliveryFailed() = 0;
};

}  // namespace Quorvane::Pellowick::VisualEffects
