/*
 * Stateless inline functions for formatting, capped arithmetic and small reads or edits of a
 * customer's state; the two that edit change the state passed by reference and publish nothing
 * themselves.
 */
#pragma once

// Small helpers shared by the source files of the customer entity authority (not part of its interface).

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Detail {

// The buffer holds 16 digits and the terminating zero. Leading zeros keep the width fixed, so 255
// becomes 00000000000000ff and text order equals numeric order.
inline std::string Hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// Adding in 64 bits avoids signed overflow, which is undefined in C++. The result stops at the
// 32-bit limits: 2147483647 + 1 stays 2147483647.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

inline CustomerWorldPoint TargetOf(const Shared::CustomerEntityStateDto& state) {
    return {state.TargetXMillimeters, state.TargetYMillimeters, state.TargetZMillimeters};
}

inline void SetTarget(Shared::CustomerEntityStateDto& state, const CustomerWorldPoint& point) {
    state.TargetXMillimeters = point.XMillimeters;
    state.TargetYMillimeters = point.YMillimeters;
    state.TargetZMillimeters = point.ZMillimeters;
}

// True for the three feedback reasons that come from waiting at, or for, a checkout.
inline bool IsWaitingFeedback(Shared::CustomerFeedbackReason feedback) {
    using Shared::CustomerFeedbackReason;
    return feedback == CustomerFeedbackReason::Impatient || feedback == CustomerFeedbackReason::UnstaffedCheckout ||
           feedback == CustomerFeedbackReason::NoCheckout;
}

// Every unit off the counter; scanned units stay scanned.
inline void TakeItemsOffCounter(Shared::CustomerEntityStateDto& state) {
    for (auto& item : state.Items) {
        item.SlotIndex = -1;
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server::Detail
