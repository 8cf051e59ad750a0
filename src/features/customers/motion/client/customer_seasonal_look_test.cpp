#include "features/customers/motion/client/customer_seasonal_look.hpp"

#include <gtest/gtest.h>

#include <map>

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Rule = CustomerSeasonalLookRule;

TEST(CustomerSeasonalLookTest, RollIsTheSplitMixOutputMixModulo100) {
    struct Case {
        std::uint64_t Seed;
        int Roll;
    };
    // Mixes of 0, one and two SplitMix64 increments are the generator's well-known first outputs from state 0
    // (0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4).
    const Case cases[] = {
        {0, 0},
        {0x9E3779B97F4A7C15ULL, 35},
        {0x3C6EF372FE94F82AULL, 0},
        {1, 89},
        {12345, 73},
        {0xFFFFFFFFFFFFFFFFULL, 67},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rule::SeasonalRoll(c.Seed), c.Roll) << c.Seed;
    }
}

// A seed for every roll, found by search.
std::map<int, std::uint64_t> SeedsByRoll() {
    std::map<int, std::uint64_t> seeds;
    for (std::uint64_t seed = 0; seeds.size() < 100; ++seed) {
        seeds.try_emplace(Rule::SeasonalRoll(seed), seed);
    }
    return seeds;
}

TEST(CustomerSeasonalLookTest, LookFollowsTheRollBands) {
    struct Case {
        const char* Name;
        bool EventOn;
        int Pumpkin;
        int Ghost;
        bool GhostMaterial;
        int PumpkinBelow;  // rolls below this wear a pumpkin
        int GhostBelow;    // rolls from PumpkinBelow up to below this are ghosts
    };
    const Case cases[] = {
        {"30 % pumpkin, 20 % ghost", true, 30, 20, true, 30, 50},
        {"no ghost material", true, 30, 20, false, 30, 30},
        {"event off", false, 30, 20, true, 0, 0},
        {"all pumpkins", true, 100, 50, true, 100, 100},
        {"ghosts only", true, 0, 100, true, 0, 100},
        {"nothing", true, 0, 0, true, 0, 0},
    };
    const std::map<int, std::uint64_t> seeds = SeedsByRoll();
    for (const Case& c : cases) {
        for (const auto& [roll, seed] : seeds) {
            const CustomerSeasonalLook expected = roll < c.PumpkinBelow ? CustomerSeasonalLook::PumpkinHead
                                                  : roll < c.GhostBelow ? CustomerSeasonalLook::Ghost
                                                                        : CustomerSeasonalLook::None;
            EXPECT_EQ(Rule::Choose(seed, c.EventOn, c.Pumpkin, c.Ghost, c.GhostMaterial), expected)
                << c.Name << " roll " << roll;
            // Same inputs, same look.
            EXPECT_EQ(Rule::Choose(seed, c.EventOn, c.Pumpkin, c.Ghost, c.GhostMaterial), expected);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
