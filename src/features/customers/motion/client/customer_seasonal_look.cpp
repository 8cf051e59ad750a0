/*
 * Turns a character's seed into a roll from 0 to 99 and reads the look from two adjoining bands,
 * pumpkin first and ghost after it.
 */
#include "features/customers/motion/client/customer_seasonal_look.hpp"

#include "features/customers/server/deterministic_customer_random.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

constexpr std::uint64_t SplitMixIncrement = 0x9E3779B97F4A7C15ULL;

}  // namespace

int CustomerSeasonalLookRule::SeasonalRoll(std::uint64_t seed) noexcept {
    // The customer random adds the increment before mixing; starting one increment back mixes the seed itself.
    Server::DeterministicCustomerRandom random(seed - SplitMixIncrement);
    // The unsigned subtraction above wraps, so seed 0 works too: adding the increment back gives
    // 0.
    return static_cast<int>(random.NextUInt64() % 100);
}

CustomerSeasonalLook CustomerSeasonalLookRule::Choose(std::uint64_t seed, bool eventOn, int pumpkinPercent,
                                                      int ghostPercent, bool hasGhostMaterial) noexcept {
    if (!eventOn) {
        return CustomerSeasonalLook::None;
    }
    const long long roll = SeasonalRoll(seed);
    if (roll < pumpkinPercent) {
        return CustomerSeasonalLook::PumpkinHead;
    }
    // Summed as long long so that large percentages cannot overflow. With 30 and 20, roll 35 is a
    // ghost, or no look without the material.
    if (hasGhostMaterial && roll < static_cast<long long>(pumpkinPercent) + ghostPercent) {
        return CustomerSeasonalLook::Ghost;
    }
    return CustomerSeasonalLook::None;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
