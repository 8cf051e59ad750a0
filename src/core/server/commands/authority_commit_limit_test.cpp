/*
 * Checks both answers against the behaviour they predict. For room, each case brings a fresh
 * processor into some state, compares the answer, and where room is reported queues the largest
 * plan with the longest cause to show it is admitted. For the commit limit, a binary search finds
 * the size at which each list of events stops fitting, and the summed answer must agree with a
 * fully encoded commit around that size.
 */
#include "core/server/commands/authority_commit_limit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Replication::AuthorityEventJournal;
using Replication::AuthorityPeerRegistry;
using Testing::Events;

// The smallest byte limit under which an empty queue still has room; the cases use it exactly and
// one byte less.
constexpr std::int32_t LargestPlanWithCause =
    AuthorityCommandProcessorLimits::MinimumSystemPlanUtf8Bytes + SystemPlanCauseAndBookkeepingUtf8Bytes;

// Only the three limits that decide room vary between cases; the others stay fixed, so a changed
// answer comes from the varied ones.
AuthorityCommandProcessorLimits Limits(std::int32_t publishedCommits, std::int32_t systemPlans,
                                       std::int32_t systemPlanBytes) {
    return AuthorityCommandProcessorLimits(512, 524288, 16, 64, 128, 64, publishedCommits, 4194304, 512, systemPlans,
                                           systemPlanBytes);
}

struct RoomCase {
    const char* Name;
    AuthorityCommandProcessorLimits Limits;
    // Runs on the new processor before room is asked for, and leaves it in the state the case
    // names.
    std::function<void(AuthorityCommandProcessor&)> Arrange;
    bool Room;
};

// The one-event plan that only just fits the commit limit.
AuthorityCommandPlan LargestPlan() {
    // The payload is a JSON string, so its quotes add two bytes to the given size.
    const auto event = [](std::size_t size) { return Testing::Event(900, "\"" + std::string(size, 'x') + "\""); };
    std::size_t fits = 0;
    std::size_t tooLarge = 70000;
    // Keeps `fits` at a size that fits and `tooLarge` at one that does not, halving the gap until
    // they are neighbours. The first size tried is 35000; if it fits, the next is 52500.
    while (tooLarge - fits > 1) {
        const auto middle = (fits + tooLarge) / 2;
        (FitsCommitLimit({event(middle)}) ? fits : tooLarge) = middle;
    }
    // The callback does nothing because only the plan's size matters here.
    return AuthorityCommandPlan::Accept([] {}, {event(fits)});
}

void QueueOther(AuthorityCommandProcessor& processor) {
    processor.EnqueueSystemPlan("other-feature", AuthorityCommandPlan::Accept([] {}, Events(1)));
}

TEST(SystemPlanRoomTest, RoomForOneMorePlanBesideOtherFeaturesPlans) {
    const RoomCase cases[] = {
        {"empty", {}, [](AuthorityCommandProcessor&) {}, true},
        {"another feature's plan queued", {}, QueueOther, true},
        {"one place left", Limits(128, 2, 25165824), QueueOther, true},
        {"no place left", Limits(128, 2, 25165824),
         [](AuthorityCommandProcessor& processor) {
             // The limit is two plans, so these two calls take both places while plenty of bytes
             // stay free.
             QueueOther(processor);
             QueueOther(processor);
         },
         false},
        {"exactly one largest plan with its cause free", Limits(128, 8, LargestPlanWithCause),
         [](AuthorityCommandProcessor&) {}, true},
        {"a byte short of the cause spare", Limits(128, 8, LargestPlanWithCause - 1), [](AuthorityCommandProcessor&) {},
         false},
        {"the free bytes less than a largest plan", Limits(128, 8, LargestPlanWithCause), QueueOther, false},
        {"commit outbox full", Limits(1, 8, 25165824),
         [](AuthorityCommandProcessor& processor) {
             // With a publication limit of 1, a single processed plan is enough to fill the
             // outbox.
             QueueOther(processor);
             processor.ProcessSealed(1, false);  // published, never dequeued
         },
         false},
        {"faulted",
         {},
         [](AuthorityCommandProcessor& processor) {
             // The exception comes from the plan's own callback, so queueing the plan is not
             // enough: ProcessSealed has to apply it before the processor is faulted.
             processor.EnqueueSystemPlan(
                 "broken", AuthorityCommandPlan::Accept([] { throw Foundation::InvalidOperationError("half applied"); },
                                                        Events(1)));
             processor.ProcessSealed(1, false);
         },
         false},
    };
    // Found once, since each search step encodes an event, and passed as a const value so every
    // case can queue the same plan.
    const auto largest = LargestPlan();
    for (const auto& test : cases) {
        // Built anew for each case, so a fault or a full queue does not carry over. The processor
        // is declared last because it is given the other two, and so it is destroyed first.
        AuthorityPeerRegistry peers{5};
        AuthorityEventJournal journal{2048, 4194304};
        AuthorityCommandProcessor processor{peers, journal, test.Limits};
        test.Arrange(processor);
        EXPECT_EQ(HasRoomForSystemPlan(processor), test.Room) << test.Name;
        if (test.Room) {
            // Room means the largest plan with the longest cause is admitted, not refused.
            const std::string cause(AuthorityCommandProcessor::MaxStableCauseIdCharacters, 'c');
            EXPECT_NO_THROW(processor.EnqueueSystemPlan(cause, largest)) << test.Name;
        }
    }
}

// The limit is the encoded commit's: a list of events fits exactly when the whole commit with the largest
// revisions, tick, sequence and cause, written out, stays within it. Checked on either side of each list's boundary.
TEST(CommitLimitTest, FitsExactlyWhenTheWholeCommitWould) {
    // The reference answer: it puts the events into the largest empty commit and measures the real
    // text, sharing none of the comma counting or early stopping of FitsCommitLimit.
    const auto wholeCommitFits = [](const std::vector<Protocol::DomainEventRecord>& events) {
        const Protocol::JsonWireCodec codec;
        auto commit = LargestEmptyCommit();
        commit.Events.assign(events.begin(), events.end());
        return codec.EncodePayload(commit).size() <=
               static_cast<std::size_t>(Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes);
    };
    // Each list ends with an event whose payload holds `size` characters of its filler.
    struct ListCase {
        const char* Name;
        std::vector<Protocol::DomainEventRecord> Before;
        std::string Filler;
    };
    // The lists differ in what the sum must get right: one event has no comma, while two events
    // before the last make three events and two commas.
    const ListCase cases[] = {
        {"one event", {}, "x"},
        {"several events", {Testing::Event(901, "{\"a\":1}"), Testing::Event(902, "[]")}, "y"},
        {"an event without a payload", {Protocol::DomainEventRecord{903, 1, std::nullopt}}, "z"},
        {"characters written escaped", {Testing::Event(904, "\"\\u00e9\"")}, "\"\\\n\t"},
    };
    for (const auto& test : cases) {
        const auto events = [&](std::size_t size) {
            auto list = test.Before;
            std::string payload;
            // Whole fillers are appended, then the excess is cut: size 6 with the four-character
            // filler grows to 8 and is trimmed to 6.
            while (payload.size() < size) {
                payload += test.Filler;
            }
            payload.resize(size);
            list.push_back(Testing::Event(900, "\"" + payload + "\""));
            return list;
        };
        // The search follows the reference answer, not FitsCommitLimit, so an error in the sum
        // cannot move the boundary being tested.
        std::size_t fits = 0;
        std::size_t tooLarge = 70000;
        while (tooLarge - fits > 1) {
            const auto middle = (fits + tooLarge) / 2;
            (wholeCommitFits(events(middle)) ? fits : tooLarge) = middle;
        }
        // After the search `tooLarge` equals `fits + 1`, so two sizes lie on each side. `fits`
        // must be at least 1, or the unsigned subtraction would wrap.
        for (const std::size_t size : {fits - 1, fits, fits + 1, fits + 2}) {
            EXPECT_EQ(FitsCommitLimit(events(size)), wholeCommitFits(events(size))) << test.Name << " " << size;
        }
        // The search never measures its starting ends, 0 and 70000. These two checks fail if the
        // boundary was not between them, which agreement alone would not show.
        EXPECT_TRUE(FitsCommitLimit(events(fits))) << test.Name;
        EXPECT_FALSE(FitsCommitLimit(events(tooLarge))) << test.Name;
    }
    // No events means no commas, so the largest empty commit itself must be within the limit.
    EXPECT_TRUE(FitsCommitLimit({}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Commands
