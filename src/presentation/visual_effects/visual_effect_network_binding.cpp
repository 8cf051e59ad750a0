/*
 * Passes effect requests raised by the source on to the local effects and turns an invalid handle
 * into a stored error text and a PlaybackRejected event.
 */
#include "presentation/visual_effects/visual_effect_network_binding.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::VisualEffects {

VisualEffectNetworkBinding::VisualEffectNetworkBinding(IClientVisualEffectSource* source, IVisualEffects* effects)
    : _source(source), _effects(effects) {
    if (_source == nullptr) {
        throw Foundation::ArgumentNullError("source");
    }
    if (_effects == nullptr) {
        throw Foundation::ArgumentNullError("effects");
    }
    _subscription = _source->ClientVisualEffectReceived().Subscribe(
        [this](const VisualEffectPlaybackRequest& request) { OnReceived(request); });
}

void VisualEffectNetworkBinding::OnReceived(const VisualEffectPlaybackRequest& request) {
    // Dispose clears _effects, so a request that still arrives afterwards is dropped without a
    // rejection.
    if (_effects == nullptr || _effects->PlayLocal(request).IsValid()) {
        return;
    }
    _lastError = RejectionText;
    const std::optional<VisualEffectPlaybackRequest> copy = request;
    _playbackRejected->Raise(copy, _lastError);
}

VisualEffectNetworkBinding::~VisualEffectNetworkBinding() {
    try {
        Dispose();
    } catch (...) {
        // Only allocation can fail here.
    }
}

void VisualEffectNetworkBinding::Dispose() {
    // A null _source marks the binding as disposed, which makes the destructor's call harmless
    // after an explicit Dispose.
    if (_source == nullptr) {
        return;
    }
    _subscription.Reset();
    _source = nullptr;
    _effects = nullptr;
    // Replaced rather than set to null, because PlaybackRejected() dereferences it even after
    // Dispose.
    _playbackRejected = std::make_unique<RejectedEvent>();
}

}  // namespace Quorvane::Pellowick::VisualEffects
