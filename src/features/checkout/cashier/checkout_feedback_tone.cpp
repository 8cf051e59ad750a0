/*
 * Computes the beep sample by sample as a sine at half amplitude multiplied by a fade envelope.
 */
#include "features/checkout/cashier/checkout_feedback_tone.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutFeedbackTone {

std::vector<float> Samples(std::string_view label, float frequency, float seconds) {
    // A negative length is raised to zero before the cast to an unsigned count, giving an empty
    // result; 0.1 s gives 2205 samples.
    const auto count = static_cast<std::size_t>(std::max(0.0, static_cast<double>(seconds) * SampleRate));
    std::vector<float> samples(count);
    const bool rising = label == "Paid";
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double f = rising && t >= seconds * 0.5 ? frequency * 1.25 : frequency;
        // The two ramps multiply, so a tone shorter than 33 ms does not reach full level.
        const double envelope = std::min(1.0, t / 0.008) * std::min(1.0, (seconds - t) / 0.025);
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f * t) * envelope);
    }
    return samples;
}

std::string ClipName(std::string_view label) { return "Placeholder_Checkout_" + std::string(label); }

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutFeedbackTone
