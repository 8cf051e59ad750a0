/*
 * Shared building blocks for the authority: a bad request becomes a rejected plan carrying a
 * message, while arithmetic that overflows throws.
 */
#pragma once

// Helpers shared by the authority's translation units.

#include <cstdint>
#include <limits>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server::Detail {

inline ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan Refuse(std::string text) {
    return ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan::Reject(
        ::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::InvalidPayload, std::move(text));
}

template <typename T>
T Add(T a, T b) {
    // The builtin reports overflow instead of wrapping, so a sum that does not fit T never reaches
    // the state.
    T result{};
    if (__builtin_add_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

inline std::int64_t AfterSeconds(std::int64_t now, std::int32_t seconds) {
    // Widened before multiplying: 3,000,000 seconds gives 3,000,000,000, which 32 bits cannot
    // hold. So now counts milliseconds.
    return Add<std::int64_t>(now, static_cast<std::int64_t>(seconds) * 1000);
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server::Detail
