#pragma once

// The placeholder feedback sounds of a station whose template has no clips:
// a soft sine beep (8 ms fade-in, 25 ms fade-out) at 22,050 samples per
// second, mono. The "Paid" tone rises to 1.25 × its frequency in its second
// half. The samples go with a clip named "Placeholder_Checkout_<label>".

#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutFeedbackTone {

inline constexpr int SampleRate = 22050;

std::vector<float> Samples(std::string_view label, float frequency, float seconds);
std::string ClipName(std::string_view label);

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutFeedbackTone
