/*
 * Drives the duplicate filter with short runs of message ids and compares the verdict of each
 * step. The window tests start every run from a fresh window, because a verdict depends on the ids
 * observed before it. The sender tests then show that each exact sender id has its own history,
 * which can be dropped alone or with all the others.
 */
#include "core/protocol/message_deduplication.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using W = MessageWindowResult;

TEST(MessageDeduplicationWindowTest, SequencesOfIds) {
    struct Step {
        std::uint64_t Id;
        W Expected;
    };
    // The reach is 63 behind the highest id: with 100 as highest, 37 is still judged on its own
    // record, while 36 is TooOld whether it was seen or not. The last run repeats this above 2^63,
    // where signed arithmetic would go wrong.
    const std::vector<std::vector<Step>> runs = {
        {{5, W::Accepted}, {5, W::Duplicate}, {3, W::Accepted}, {3, W::Duplicate}, {4, W::Accepted}},
        {{100, W::Accepted}, {37, W::Accepted}, {36, W::TooOld}, {37, W::Duplicate}, {100, W::Duplicate}},
        // A jump of 70 forgets 10; ids within 63 of the new highest were never accepted and pass.
        {{10, W::Accepted},
         {80, W::Accepted},
         {10, W::TooOld},
         {79, W::Accepted},
         {20, W::Accepted},
         {17, W::Accepted},
         {16, W::TooOld}},
        {{10, W::Accepted}, {73, W::Accepted}, {10, W::Duplicate}},  // a jump of 63 keeps 10's bit
        {{10, W::Accepted}, {74, W::Accepted}, {10, W::TooOld}},
        {{0, W::Invalid}, {1, W::Accepted}, {0, W::Invalid}},
        {{(1ull << 63) + 5, W::Accepted},
         {(1ull << 63) + 1, W::Accepted},
         {(1ull << 63) - 100, W::TooOld},
         {std::numeric_limits<std::uint64_t>::max(), W::Accepted},
         {(1ull << 63) + 5, W::TooOld}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        MessageDeduplicationWindow window;
        for (std::size_t s = 0; s < runs[r].size(); ++s) {
            EXPECT_EQ(window.Observe(runs[r][s].Id), runs[r][s].Expected) << "run " << r << " step " << s;
        }
    }
    // After Reset the highest id reads 0 and the 9 seen before counts as new.
    MessageDeduplicationWindow window;
    window.Observe(9);
    window.Reset();
    EXPECT_EQ(window.HighestMessageId(), 0u);
    EXPECT_EQ(window.Observe(9), W::Accepted);
}

TEST(SenderMessageDeduplicatorTest, OneWindowPerExactSenderId) {
    SenderMessageDeduplicator deduplicator;
    // A blank sender is refused before a window is made for it, so the count stays 0.
    EXPECT_EQ(deduplicator.Observe("", 1), W::Invalid);
    EXPECT_EQ(deduplicator.Observe(" \t", 1), W::Invalid);
    EXPECT_EQ(deduplicator.SenderCount(), 0u);

    EXPECT_EQ(deduplicator.Observe("Player", 1), W::Accepted);
    EXPECT_EQ(deduplicator.Observe("player", 1), W::Accepted) << "ids differ in letter case";
    EXPECT_EQ(deduplicator.Observe("Player", 1), W::Duplicate);
    EXPECT_EQ(deduplicator.SenderCount(), 2u);

    EXPECT_FALSE(deduplicator.RemoveSender(""));
    EXPECT_FALSE(deduplicator.RemoveSender("nobody"));
    EXPECT_TRUE(deduplicator.RemoveSender("Player"));
    // Removal forgets one history: id 1 is new again for "Player" but still a duplicate for
    // "player".
    EXPECT_EQ(deduplicator.Observe("Player", 1), W::Accepted);
    EXPECT_EQ(deduplicator.Observe("player", 1), W::Duplicate);
    deduplicator.Reset();
    EXPECT_EQ(deduplicator.SenderCount(), 0u);
    EXPECT_EQ(deduplicator.Observe("player", 1), W::Accepted);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
