#pragma once

// Plays the effect requests that the host sends to this client. A request that
// cannot play is reported through LastError and PlaybackRejected.

#include <memory>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "presentation/visual_effects/visual_effects.hpp"

namespace Quorvane::Pellowick::VisualEffects {

class VisualEffectNetworkBinding final {
public:
    static constexpr const char* RejectionText =
        "Visual effect rejected: invalid request, unknown content, inactive scene or pool capacity.";

    // Raises ArgumentNullError naming "source" or "effects". Both must outlive
    // the binding or its Dispose.
    VisualEffectNetworkBinding(IClientVisualEffectSource* source, IVisualEffects* effects);
    VisualEffectNetworkBinding(const VisualEffectNetworkBinding&) = delete;
    VisualEffectNetworkBinding& operator=(const VisualEffectNetworkBinding&) = delete;
    ~VisualEffectNetworkBinding();

    const std::string& LastError() const noexcept { return _lastError; }
    // (a copy of the request, the reason)
    Foundation::Event<const std::optional<VisualEffectPlaybackRequest>&, const std::string&>& PlaybackRejected() {
        return *_playbackRejected;
    }

    // Unsubscribes once and drops the PlaybackRejected subscribers.
    void Dispose();

private:
    void OnReceived(const VisualEffectPlaybackRequest& request);

    using RejectedEvent = Foundation::Event<const std::optional<VisualEffectPlaybackRequest>&, const std::string&>;

    IClientVisualEffectSource* _source;
    IVisualEffects* _effects;
    Foundation::Subscription _subscription;
    std::string _lastError;
    std::unique_ptr<RejectedEvent> _playbackRejected = std::make_unique<RejectedEvent>();
};

}  // namespace Quorvane::Pellowick::VisualEffects
