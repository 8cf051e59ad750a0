#pragma once

// The seeded generator behind every random decision of the host's customer
// simulation: SplitMix64, with bounded integers drawn by rejection so that the
// same seed gives the same values on every device. A plain value: copying it
// copies the generator's position.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Customers::Server {

class DeterministicCustomerRandom {
public:
    explicit constexpr DeterministicCustomerRandom(std::uint64_t seed) noexcept : _state(seed) {}

    // The next SplitMix64 output.
    constexpr std::uint64_t NextUInt64() noexcept {
        _state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = _state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A value in [0, 1): the top 53 bits of one draw.
    double NextUnitDouble() noexcept;

    // A value in 0 .. maximumExclusive - 1; draws until a value lies at or above 2^64 mod maximumExclusive.
    // ArgumentOutOfRangeError naming "maximumExclusive" below 1.
    int NextInt(int maximumExclusive);

    // A value in minimumInclusive .. maximumInclusive. ArgumentOutOfRangeError naming "maximumInclusive" unless
    // maximumInclusive >= minimumInclusive and their difference is below 2147483647.
    int NextIntInclusive(int minimumInclusive, int maximumInclusive);

    friend constexpr bool operator==(const DeterministicCustomerRandom&, const DeterministicCustomerRandom&) = default;

private:
    std::uint64_t _state;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
