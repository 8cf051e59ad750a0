/*
 * Turns raw 64-bit draws into fractions and bounded integers. NextIntInclusive shifts a NextInt
 * result, and both check their arguments before drawing, so a refused call leaves the sequence
 * where it was.
 */
#include "features/customers/server/deterministic_customer_random.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

double DeterministicCustomerRandom::NextUnitDouble() noexcept {
    // Dropping 11 bits leaves 53, which a double holds exactly, so no rounding can lift the result
    // to 1.
    constexpr double unit = 1.0 / 9007199254740992.0;  // 2^-53
    return static_cast<double>(NextUInt64() >> 11) * unit;
}

int DeterministicCustomerRandom::NextInt(int maximumExclusive) {
    if (maximumExclusive < 1) {
        throw Foundation::ArgumentOutOfRangeError("maximumExclusive", maximumExclusive,
                                                  "The exclusive maximum must be at least 1.");
    }
    const auto bound = static_cast<std::uint64_t>(maximumExclusive);
    // Unsigned wrap-around makes `0 - bound` equal 2^64 - bound, which has the same remainder. For
    // bound 10 the threshold is 6, leaving a multiple of 10 accepted values and so no favoured
    // remainder.
    const std::uint64_t threshold = (0 - bound) % bound;  // 2^64 mod bound
    std::uint64_t value = NextUInt64();
    while (value < threshold) {
        value = NextUInt64();
    }
    return static_cast<int>(value % bound);
}

int DeterministicCustomerRandom::NextIntInclusive(int minimumInclusive, int maximumInclusive) {
    // Widened first, because the difference of two ints may not fit an int.
    const std::int64_t span = static_cast<std::int64_t>(maximumInclusive) - minimumInclusive;
    if (span < 0 || span >= 2147483647) {
        throw Foundation::ArgumentOutOfRangeError("maximumInclusive", maximumInclusive,
                                                  "The range must be ordered and narrower than 2147483647.");
    }
    return minimumInclusive + NextInt(static_cast<int>(span + 1));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
