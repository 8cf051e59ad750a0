/*
 * Pins down the value types a command passes through: what the plan factories build and refuse,
 * how keys compare and print, the defaults and minimums of the limits, and the replay window of 64
 * sequences. No processor is built, and each test works on its own objects. Refusals are caught by
 * hand because the parameter name carried by the error is part of what is checked. The longer
 * cases sit in tables; in the window test the rows share one window, so their order matters.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/commands/authority_command_processor_limits.hpp"
#include "core/server/commands/command_sequence_window.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Testing::Events;

TEST(AuthorityCommandPlanTest, FactoriesBuildTheFourKindsOfPlan) {
    // The null action is replaced by the shared no-op. The check below compares addresses, since
    // two std::function objects cannot be compared with each other.
    const auto accepted = AuthorityCommandPlan::Accept(nullptr, Events(1));
    EXPECT_TRUE(accepted.Accepted());
    EXPECT_EQ(accepted.Rejection(), AuthorityCommandRejection::None);
    EXPECT_EQ(&accepted.Commit(), &AuthorityCommandPlan::NoMutation());
    EXPECT_EQ(accepted.Events().size(), 1u);

    int runs = 0;
    const auto prepared = AuthorityCommandPlan::AcceptPreparation([&] { ++runs; }, "later");
    EXPECT_TRUE(prepared.Accepted());
    EXPECT_TRUE(prepared.Events().empty());
    EXPECT_FALSE(prepared.IsNoMutation());
    // Commit() returns the action and the second pair of parentheses runs it. Building the plan
    // must not run it, so the count is exactly one.
    prepared.Commit()();
    EXPECT_EQ(runs, 1);

    const auto unchanged = AuthorityCommandPlan::AcceptNoChange("same");
    EXPECT_TRUE(unchanged.Accepted());
    EXPECT_TRUE(unchanged.IsNoMutation());
    EXPECT_EQ(unchanged.Detail(), "same");

    const auto rejected = AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict);
    EXPECT_FALSE(rejected.Accepted());
    EXPECT_EQ(rejected.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(rejected.Detail(), "");
    EXPECT_TRUE(rejected.IsNoMutation());
    EXPECT_TRUE(rejected.Events().empty());
}

TEST(AuthorityCommandPlanTest, FactoriesRefuseProgrammingErrors) {
    try {
        (void)AuthorityCommandPlan::Accept([] {}, {});
        // FAIL() returns from the test, so a missing error here also skips the cases that follow.
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "events");
        EXPECT_STREQ(error.what(),
                     "A state-changing accepted command must publish at least one domain event. Use AcceptNoChange "
                     "for an intentional no-op.");
    }
    // Accept turns a null action into a no-op, but a preparation consists of nothing but its
    // action, so null is refused here.
    try {
        (void)AuthorityCommandPlan::AcceptPreparation(nullptr);
        FAIL();
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "prepare");
    }
    try {
        (void)AuthorityCommandPlan::Reject(AuthorityCommandRejection::None, "x");
        FAIL();
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "rejection");
    }
}

TEST(AuthorityCommandModelTest, KeysCompareOrdinallyAndPrintTheirFields) {
    const AuthorityCommandKey key{"Player", "client", 7};
    EXPECT_NE(key, (AuthorityCommandKey{"player", "client", 7}));
    EXPECT_EQ(key, (AuthorityCommandKey{"Player", "client", 7}));
    EXPECT_EQ(key.ToString(), "Player/client/7");

    // The two keys differ in the case of one letter and must both stay in the set; otherwise two
    // players could share cached answers.
    std::unordered_set<AuthorityCommandKey, AuthorityCommandKeyHash> keys{key, {"player", "client", 7}};
    EXPECT_EQ(keys.size(), 2u);

    const AuthorityCommandContext context{key, 3, 4, 5, 1.5};
    EXPECT_EQ(context.TrustedSenderPlayerId(), "Player");
    EXPECT_EQ(ToString(AuthorityCommandRejection::CommitPayloadLimitExceeded), "CommitPayloadLimitExceeded");
    // A value outside the enumeration prints as its number instead of failing.
    EXPECT_EQ(ToString(static_cast<AuthorityCommandRejection>(99)), "99");
}

TEST(AuthorityCommandProcessorLimitsTest, DefaultsAreTheValuesInForce) {
    const AuthorityCommandProcessorLimits limits;
    EXPECT_EQ(limits, AuthorityCommandProcessorLimits(512, 524288, 16, 64, 128, 64, 128, 4194304, 512, 4096, 25165824));
}

TEST(AuthorityCommandProcessorLimitsTest, RefusesValuesBelowTheirMinimum) {
    struct Case {
        std::array<std::int32_t, 11> Values;
        const char* ParamName;
    };
    // The lowest set the test expects to pass. The rows below go one lower at each index, except
    // index 3, which is tried at -1.
    const std::array<std::int32_t, 11> valid{1, 1, 1, 1, 1, 1, 1, 65536, 1, 1, 65536};
    // Copies the valid set and replaces one entry, so a row built with it breaks exactly one limit
    // and the error can come from no other.
    const auto with = [&](std::size_t index, std::int32_t value) {
        auto values = valid;
        values[index] = value;
        return values;
    };
    // In the last row every limit is wrong; the first one must be reported, which fixes the order
    // of the checks.
    const Case cases[] = {
        {with(0, 0), "maxQueuedCommands"},
        {with(1, 0), "maxQueuedUtf8Bytes"},
        {with(2, 0), "maxCommandsPerPlayerPerTick"},
        {with(3, -1), "maxCommandsPerTick"},
        {with(4, 0), "cachedResultsPerClient"},
        {with(5, 0), "maxEventsPerCommit"},
        {with(6, 0), "Publication/system queue limits are too small."},
        {with(7, 65535), "Publication/system queue limits are too small."},
        {with(8, 0), "Publication/system queue limits are too small."},
        {with(9, 0), "Publication/system queue limits are too small."},
        {with(10, 65535), "Publication/system queue limits are too small."},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "maxQueuedCommands"},
    };
    const auto make = [](const std::array<std::int32_t, 11>& v) {
        return AuthorityCommandProcessorLimits(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    };
    EXPECT_NO_THROW(make(valid));
    for (const auto& testCase : cases) {
        try {
            make(testCase.Values);
            // ADD_FAILURE() does not return, so the remaining rows still run.
            ADD_FAILURE() << testCase.ParamName;
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), testCase.ParamName);
        }
    }
}

TEST(CommandSequenceWindowTest, AcceptsEachSequenceOnceWithinSixtyFour) {
    struct Step {
        std::uint64_t Sequence;
        CommandSequenceObservation Expected;
    };
    // After 68 the window covers 5 to 68: 5 is still known as a duplicate, 4 is too old, and the
    // unseen 6 is accepted late. After 200 it covers 137 to 200, so 137 passes and 136 does not.
    const Step steps[] = {
        {0, CommandSequenceObservation::Invalid},    {5, CommandSequenceObservation::Accepted},
        {3, CommandSequenceObservation::Accepted},   {4, CommandSequenceObservation::Accepted},
        {3, CommandSequenceObservation::Duplicate},  {5, CommandSequenceObservation::Duplicate},
        {68, CommandSequenceObservation::Accepted},  {5, CommandSequenceObservation::Duplicate},
        {4, CommandSequenceObservation::TooOld},     {6, CommandSequenceObservation::Accepted},
        {200, CommandSequenceObservation::Accepted}, {137, CommandSequenceObservation::Accepted},
        {136, CommandSequenceObservation::TooOld},   {200, CommandSequenceObservation::Duplicate},
    };
    CommandSequenceWindow window;
    for (const auto& step : steps) {
        EXPECT_EQ(window.Observe(step.Sequence), step.Expected) << step.Sequence;
    }
    // Sequences accepted late, such as 137 after 200, do not lower the highest one.
    EXPECT_EQ(window.HighestSequence(), 200u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Commands
