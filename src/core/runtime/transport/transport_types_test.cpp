/*
 * Exercises the value types and pacing rules that packets pass through: who a target includes,
 * when two packets count as the same, which limits are accepted and how a token bucket spends and
 * refills. Refusals are checked by parameter name, mostly through one shared helper that turns a
 * thrown error into a string. The token bucket tests pass their timestamps in as plain numbers, so
 * no test sleeps or reads a clock.
 */
#include "core/runtime/transport/transport_types.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/transport/token_bucket.hpp"
#include "core/runtime/transport/transport_limits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace Quorvane::Pellowick::Networking::Transport {
namespace {

// NaN compares false with every number, so a check written only as "value <= 0" would let it
// through; infinity passes a plain "greater than zero" check. Both must be refused by name below.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Runs the action and gives back the parameter name of the Error it throws. An exception of
// another type is not caught here and fails the test through the framework.
template <class Error>
std::string ParamOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.ParamName();
    }
    // Matches no expected parameter name, so an action that wrongly succeeds shows up as a
    // readable mismatch.
    return "(no error)";
}

TEST(TransportTarget, TargetedCopiesValidIdsAndIncludesOnlyThemOrdinally) {
    const auto target = TransportTarget::Targeted({"b", "a"});
    EXPECT_EQ(target.Mode(), TransportDeliveryMode::Targeted);
    EXPECT_EQ(target.ReceiverPlayerIds(), (std::vector<std::string>{"b", "a"}));
    // Comparison is ordinal, so "a" is found in second place while "A" stays outside.
    EXPECT_TRUE(target.Includes("a"));
    EXPECT_FALSE(target.Includes("A"));
    EXPECT_TRUE(TransportTarget::Broadcast().Includes("anyone"));
    EXPECT_TRUE(TransportTarget::Broadcast().ReceiverPlayerIds().empty());

    const struct {
        std::vector<std::string> ids;
        const char* message;
    } refused[] = {
        {{}, "At least one receiver is required for targeted delivery."},
        {{"a", ""}, "Receiver player ids cannot be empty."},
        {{"\xE3\x80\x80"}, "Receiver player ids cannot be empty."},  // ideographic space
    };
    // The cases cover an empty list, a blank id after a valid one, and an id that is not empty but
    // holds only Unicode white space.
    for (const auto& c : refused) {
        try {
            TransportTarget::Targeted(c.ids);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.ParamName(), "receiverPlayerIds");
        }
    }
}

TEST(WirePacketIdentity, ComparesIdPriorityModeTextAndReceiversButNotTheTime) {
    // The first comparison changes only the enqueue time, 10 against 99, and must still match.
    const OutboundWirePacket base("t", TransportTarget::Targeted({"a", "b"}), TransportPriority::Reliable, 5, 10);
    EXPECT_TRUE(WirePacketIdentity::Matches(
        base, OutboundWirePacket("t", TransportTarget::Targeted({"a", "b"}), TransportPriority::Reliable, 5, 99)));
    // Each entry departs from the base in one respect: receiver order, receiver count, delivery
    // mode (a broadcast also has no receivers), text, priority, message id. A match therefore
    // points at the one comparison that was skipped.
    const OutboundWirePacket different[] = {
        {"t", TransportTarget::Targeted({"b", "a"}), TransportPriority::Reliable, 5, 10},
        {"t", TransportTarget::Targeted({"a"}), TransportPriority::Reliable, 5, 10},
        {"t", TransportTarget::Broadcast(), TransportPriority::Reliable, 5, 10},
        {"u", TransportTarget::Targeted({"a", "b"}), TransportPriority::Reliable, 5, 10},
        {"t", TransportTarget::Targeted({"a", "b"}), TransportPriority::Snapshot, 5, 10},
        {"t", TransportTarget::Targeted({"a", "b"}), TransportPriority::Reliable, 6, 10},
    };
    for (const auto& other : different) {
        EXPECT_FALSE(WirePacketIdentity::Matches(base, other));
    }
}

TEST(TransportLimits, DefaultsAndRangesNameTheParameter) {
    const TransportLimits defaults;
    EXPECT_EQ(defaults.HardMaxWireUtf8Bytes(), 4096);
    EXPECT_EQ(defaults.SafeMaxWireUtf8Bytes(), 4096);
    EXPECT_EQ(defaults.SendsPerSecond(), TransportLimits::DefaultSendsPerSecond);
    EXPECT_EQ(defaults.SendBurstCapacity(), 3.0);
    EXPECT_EQ(defaults.MaxSendsPerTick(), 8);
    EXPECT_EQ(defaults.InboundMaxMessages(), 1024);
    EXPECT_EQ(defaults.InboundMaxUtf8Bytes(), 1048576);
    EXPECT_EQ(defaults.OutboundMaxMessagesPerPriority(), 256);
    EXPECT_EQ(defaults.OutboundMaxUtf8BytesPerPriority(), 524288);
    EXPECT_EQ(defaults.EventMaxCount(), 256);

    using Refusal = std::pair<const char*, std::function<void()>>;
    // The arguments before the one under test are valid, so the reported name can be pinned to it.
    // The exception is (0, 0), where both sizes are out of range and the hard limit must be the
    // one reported. With (100, 101) the safe size is refused for exceeding the hard size, not for
    // its own magnitude.
    const Refusal refusals[] = {
        {"hardMaxWireUtf8Bytes", [] { TransportLimits(4097); }},
        {"hardMaxWireUtf8Bytes", [] { TransportLimits(0, 0); }},
        {"safeMaxWireUtf8Bytes", [] { TransportLimits(100, 101); }},
        {"safeMaxWireUtf8Bytes", [] { TransportLimits(100, 0); }},
        {"sendsPerSecond", [] { TransportLimits(4096, 4096, NaN); }},
        {"sendBurstCapacity", [] { TransportLimits(4096, 4096, 30, Infinity); }},
        {"maxSendsPerTick", [] { TransportLimits(4096, 4096, 30, 3, 0); }},
        {"inboundMaxMessages", [] { TransportLimits(4096, 4096, 30, 3, 8, 0); }},
        {"inboundMaxUtf8Bytes", [] { TransportLimits(4096, 4096, 30, 3, 8, 1, 0); }},
        {"outboundMaxMessagesPerPriority", [] { TransportLimits(4096, 4096, 30, 3, 8, 1, 1, 0); }},
        {"outboundMaxUtf8BytesPerPriority", [] { TransportLimits(4096, 4096, 30, 3, 8, 1, 1, 1, 0); }},
        {"eventMaxCount", [] { TransportLimits(4096, 4096, 30, 3, 8, 1, 1, 1, 1, 0); }},
    };
    for (const auto& [param, action] : refusals) {
        EXPECT_EQ(ParamOf<Foundation::ArgumentOutOfRangeError>(action), param);
    }
    // The lower edge is accepted: 1 for the whole-number limits, and a fraction below 1 for the
    // rate and the burst.
    EXPECT_NO_THROW(TransportLimits(1, 1, 0.001, 0.001, 1, 1, 1, 1, 1, 1));
}

TEST(TokenBucket, SpendsItsBurstAndRefillsWithTime) {
    TokenBucket bucket(30.0, 3.0);
    EXPECT_TRUE(bucket.TryConsume(1, 0.0));
    EXPECT_TRUE(bucket.TryConsume(1, 0.0));
    EXPECT_TRUE(bucket.TryConsume(1, 0.0));
    EXPECT_FALSE(bucket.TryConsume(1, 0.0));
    // At 30 tokens per second, 1/30 of a second earns one token, enough for this call and not for
    // the next.
    EXPECT_TRUE(bucket.TryConsume(1, 1.0 / 30.0));
    EXPECT_FALSE(bucket.TryConsume(1, 1.0 / 30.0));
    EXPECT_TRUE(bucket.TryConsume(3, 100.0));  // refills only to the capacity
    EXPECT_FALSE(bucket.TryConsume(1, 100.0));

    // Starts empty at second 5. At 5.05 only half a token has built up; the refused call must not
    // lose it, because the next 0.05 seconds bring just the other half.
    TokenBucket empty(10.0, 2.0, 5.0, false);
    EXPECT_EQ(empty.AvailableTokens(), 0.0);
    EXPECT_FALSE(empty.TryConsume(1, 5.05));
    EXPECT_TRUE(empty.TryConsume(1, 5.1));
    // A reset fills the bucket to its capacity of 2, even though this one was built empty.
    empty.Reset(6.0);
    EXPECT_EQ(empty.AvailableTokens(), 2.0);
}

TEST(TokenBucket, RefusesBadArgumentsAndTimeGoingBack) {
    EXPECT_EQ(ParamOf<Foundation::ArgumentOutOfRangeError>([] { TokenBucket(0, 1); }), "tokensPerSecond");
    EXPECT_EQ(ParamOf<Foundation::ArgumentOutOfRangeError>([] { TokenBucket(1, NaN); }), "capacity");
    EXPECT_EQ(ParamOf<Foundation::ArgumentOutOfRangeError>([] { TokenBucket(1, 1, -1); }), "initialTimestampSeconds");
    // Starts at second 2, which makes 2.0 a valid time for the zero-count check and 1.5 a step
    // backwards.
    TokenBucket bucket(1, 1, 2.0);
    EXPECT_EQ(ParamOf<Foundation::ArgumentOutOfRangeError>([&] { bucket.TryConsume(0, 2.0); }), "tokenCount");
    // Written out instead of using the helper because the message is checked as well as the name.
    try {
        bucket.TryConsume(1, 1.5);
        FAIL();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "timestampSeconds");
        EXPECT_STREQ(error.what(), "A token bucket requires monotonic timestamps.");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Transport
