/*
 * Pins the generator's exact numbers, since a changed value would change each simulation that
 * starts from the same seed. The tests go from raw outputs to fractions, then to bounded integers
 * and ranges. Many of them finish with a raw draw: comparing it with the known sequence shows how
 * many draws the calls before it used, which matters as much as the values they returned.
 */
#include "features/customers/server/deterministic_customer_random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

// Reference outputs worked out from the SplitMix64 steps (state += golden gamma, two xor-shift-multiply rounds,
// final xor-shift); seed 0 gives the generator's well-known first outputs.
struct SequenceCase {
    std::uint64_t Seed;
    std::vector<std::uint64_t> Outputs;
};

TEST(DeterministicCustomerRandomTest, ReproducesTheSplitMix64Sequence) {
    const std::vector<SequenceCase> cases = {
        {0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL}},
        {1, {0x910A2DEC89025CC1ULL, 0xBEEB8DA1658EEC67ULL, 0xF893A2EEFB32555EULL}},
        {42, {0xBDD732262FEB6E95ULL, 0x28EFE333B266F103ULL, 0x47526757130F9F52ULL}},
        {0xFFFFFFFFFFFFFFFFULL, {0xE4D971771B652C20ULL, 0xE99FF867DBF682C9ULL, 0x382FF84CB27281E9ULL}},
        {0x0123456789ABCDEFULL, {0x157A3807A48FAA9DULL, 0xD573529B34A1D093ULL, 0x2F90B72E996DCCBEULL}},
    };
    for (const auto& c : cases) {
        DeterministicCustomerRandom random(c.Seed);
        // Stepped in turn with `random`, so state shared between two generators would show up as
        // skipped outputs.
        DeterministicCustomerRandom twin(c.Seed);
        for (const auto expected : c.Outputs) {
            EXPECT_EQ(random.NextUInt64(), expected) << "seed " << c.Seed;
            EXPECT_EQ(twin.NextUInt64(), expected);
        }
    }
}

TEST(DeterministicCustomerRandomTest, CopyingKeepsThePosition) {
    DeterministicCustomerRandom random(0);
    random.NextUInt64();
    DeterministicCustomerRandom copy = random;
    // Both lines expect seed 0's second output: the copy starts after the one draw already made,
    // and drawing from it does not move the original.
    EXPECT_EQ(copy.NextUInt64(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(random.NextUInt64(), 0x6E789E6AA1B965F4ULL);
}

TEST(DeterministicCustomerRandomTest, UnitDoubleIsTheTop53BitsScaled) {
    DeterministicCustomerRandom random(0);
    EXPECT_EQ(random.NextUnitDouble(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) / 9007199254740992.0);
    // The second draw of seed 0, 0x6E789E6AA1B965F4, written as a literal so that the check does
    // not depend on repeating the formula.
    EXPECT_EQ(random.NextUnitDouble(), 0.43152799704850997);
    DeterministicCustomerRandom answer(42);
    EXPECT_EQ(answer.NextUnitDouble(), 0.7415648787718233);

    // The extreme draws: 0 gives exactly 0, all ones gives 1 - 2^-53, never 1.
    DeterministicCustomerRandom zero(0x61C8864680B583EBULL);
    // The seed is the negated increment, so the first state wraps to 0, and the mixing steps turn
    // 0 into 0.
    EXPECT_EQ(zero.NextUnitDouble(), 0.0);
    DeterministicCustomerRandom ones(0x31628AF67B2131ABULL);
    // All ones shifted right by 11 is 2^53 - 1, the largest numerator NextUnitDouble can produce.
    EXPECT_EQ(ones.NextUnitDouble(), 1.0 - 1.0 / 9007199254740992.0);
}

struct BoundedCase {
    std::uint64_t Seed;
    int Maximum;
    std::vector<int> Values;
};

TEST(DeterministicCustomerRandomTest, NextIntReducesAcceptedDraws) {
    // The first two rows reduce the same three draws: 35, 0 and 79 for bound 100 end in the digits
    // 5, 0 and 9 expected for bound 10. The fourth row uses the largest bound an int can hold.
    const std::vector<BoundedCase> cases = {
        {0, 10, {5, 0, 9}},
        {0, 100, {35, 0, 79}},
        {42, 7, {5, 5, 0}},
        {0, 2147483647, {1063198245, 2125112010, 227671936}},
        {0xFFFFFFFFFFFFFFFFULL, 1000, {936, 969, 1}},
    };
    for (const auto& c : cases) {
        // A new generator for each row keeps its values independent of the rows before it.
        DeterministicCustomerRandom random(c.Seed);
        for (const int expected : c.Values) {
            EXPECT_EQ(random.NextInt(c.Maximum), expected) << "seed " << c.Seed << " bound " << c.Maximum;
        }
    }
}

TEST(DeterministicCustomerRandomTest, NextIntOfOneIsZeroButStillDraws) {
    DeterministicCustomerRandom random(0);
    EXPECT_EQ(random.NextInt(1), 0);
    EXPECT_EQ(random.NextInt(1), 0);
    // For bound 1 the threshold is 0, so each call accepts its first draw. Two calls use up two
    // outputs and the third comes next; returning 0 early without drawing would shift all later
    // decisions.
    EXPECT_EQ(random.NextUInt64(), 0x06C45D188009454FULL);
}

TEST(DeterministicCustomerRandomTest, DrawsBelowTheThresholdAreDiscarded) {
    // Seed -gamma: the first state is 0, whose output is 0, below 2^64 mod 3 = 1. The call discards it and uses
    // the next draw (seed 0's first output, 0xE220A8397B1DCDAF mod 3 = 1), so it advances two draws.
    DeterministicCustomerRandom rejecting(0x61C8864680B583EBULL);
    EXPECT_EQ(rejecting.NextInt(3), 1);
    EXPECT_EQ(rejecting.NextUInt64(), 0x6E789E6AA1B965F4ULL);

    // Here the first output is exactly the threshold 1: accepted, one draw.
    DeterministicCustomerRandom atThreshold(0xF8364607E9C949BDULL);
    // The comparison is strict: 1 is not below 1, so the draw stands and 1 mod 3 is 1.
    EXPECT_EQ(atThreshold.NextInt(3), 1);
    EXPECT_EQ(atThreshold.NextUInt64(), 0xFFF81B27EE6EC5CFULL);

    // Bound 2 divides 2^64: nothing is rejected, the zero draw gives 0.
    DeterministicCustomerRandom even(0x61C8864680B583EBULL);
    EXPECT_EQ(even.NextInt(2), 0);
    // The first state was 0, so the next output is the one seed 0 starts with, which shows that a
    // single draw was used.
    EXPECT_EQ(even.NextUInt64(), 0xE220A8397B1DCDAFULL);
}

TEST(DeterministicCustomerRandomTest, NextIntInclusiveOffsetsTheBoundedDraw) {
    DeterministicCustomerRandom random(7);
    // The range -5..5 has 11 values, so NextInt(11) is drawn and -5 added: a draw of 2 gives -3, a
    // draw of 0 gives -5.
    EXPECT_EQ(random.NextIntInclusive(-5, 5), -3);
    EXPECT_EQ(random.NextIntInclusive(-5, 5), -5);
    EXPECT_EQ(random.NextIntInclusive(-5, 5), -5);

    DeterministicCustomerRandom widest(7);
    // The span is 2147483646, the widest allowed. The bounded draw here is 550097313, and even the
    // largest possible draw only reaches -2, so the addition stays within int.
    EXPECT_EQ(widest.NextIntInclusive(-2147483648, -2), -1597386335);

    DeterministicCustomerRandom single(0);
    // Equal ends give a span of 0 and so NextInt(1), which adds 0.
    EXPECT_EQ(single.NextIntInclusive(5, 5), 5);
    EXPECT_EQ(single.NextUInt64(), 0x6E789E6AA1B965F4ULL);  // one draw consumed
}

TEST(DeterministicCustomerRandomTest, RefusesEmptyOrTooWideRanges) {
    // One generator serves all seven refusals, so the single draw after them shows whether any of
    // them moved it.
    DeterministicCustomerRandom random(0);
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit an
    // int.
    for (const int maximum : {0, -1, -2147483647 - 1}) {
        try {
            random.NextInt(maximum);
            ADD_FAILURE() << maximum;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "maximumExclusive");
        }
    }
    struct Range {
        int Min;
        int Max;
    };
    // The first two ranges are one too wide, with a span of 2147483647. The third spans
    // 4294967295, which int arithmetic could not hold, and the last is reversed with a span of -1.
    for (const auto range :
         {Range{0, 2147483647}, Range{-1, 2147483646}, Range{-2147483647 - 1, 2147483647}, Range{5, 4}}) {
        try {
            random.NextIntInclusive(range.Min, range.Max);
            // Reached only if the call did not throw.
            ADD_FAILURE() << range.Min << ".." << range.Max;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "maximumInclusive");
        }
    }
    // Refusals draw nothing.
    EXPECT_EQ(random.NextUInt64(), 0xE220A8397B1DCDAFULL);
    // The widest allowed span is 2147483646.
    EXPECT_NO_THROW(random.NextIntInclusive(0, 2147483646));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server
