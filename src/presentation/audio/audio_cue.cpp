/*
 * Maps each interface cue to the fixed id of its sound. The returned views point at string
 * literals, so they stay valid for the whole run.
 */
#include "presentation/audio/audio_cue.hpp"

namespace Quorvane::Pellowick::Audio {

std::optional<std::string_view> AudioCueIds::Get(AudioCue cue) noexcept {
    switch (cue) {
        case AudioCue::Click:
            return "ui.click";
        case AudioCue::Back:
            return "ui.back";
        case AudioCue::Error:
            return "ui.error";
        case AudioCue::Scan:
            return "checkout.scan";
        case AudioCue::PaymentSuccess:
            return "checkout.paid";
        case AudioCue::Keypad:
            return "checkout.keypad";
        case AudioCue::CardConfirm:
            return "checkout.card-confirm";
        case AudioCue::BuildRotate:
            return "construction.rotate";
        case AudioCue::BuildPlace:
            return "construction.place";
        case AudioCue::OrderSuccess:
            return "orders.placed";
        case AudioCue::DeliveryNotice:
            return "orders.delivered";
        case AudioCue::None:
            // None leaves the switch here, and a number cast to AudioCue without a matching case
            // skips the switch; both end at the empty result below.
            break;
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Audio
