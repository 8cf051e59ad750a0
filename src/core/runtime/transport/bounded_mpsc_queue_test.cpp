/*
 * Checks the queue's promises from its public calls alone: both bounds, argument errors, peeking,
 * clearing and first-in, first-out order. The first four tests run on one thread with small
 * numbers that land exactly on a bound or force the ring to wrap. The last one races producer
 * threads against the test thread and compares per-producer tallies once the threads have been
 * joined.
 */
#include "core/runtime/transport/bounded_mpsc_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {
namespace {

TEST(BoundedMpscQueue, RefusesWhatBreaksEitherBoundAndKeepsWhatIsQueued) {
    BoundedMpscQueue<int> byCount(2, 100);
    EXPECT_TRUE(byCount.TryEnqueue(1, 60));
    // 60 + 40 lands exactly on the weight bound of 100, which is still allowed.
    EXPECT_TRUE(byCount.TryEnqueue(2, 40));
    EXPECT_FALSE(byCount.TryEnqueue(3, 0));  // weight 0 still counts against the item bound
    EXPECT_EQ(byCount.Count(), 2);
    EXPECT_EQ(byCount.Bytes(), 100);

    BoundedMpscQueue<int> byBytes(10, 100);
    EXPECT_TRUE(byBytes.TryEnqueue(1, 60));
    // 60 + 41 is 101, one too many. The same item fits further down, once the first has left and
    // given back its 60.
    EXPECT_FALSE(byBytes.TryEnqueue(2, 41));
    EXPECT_FALSE(byBytes.TryEnqueue(3, 101));
    int item = 0;
    ASSERT_TRUE(byBytes.TryDequeue(item));
    EXPECT_EQ(item, 1);
    EXPECT_TRUE(byBytes.TryEnqueue(2, 41));
    EXPECT_EQ(byBytes.Bytes(), 41);
}

TEST(BoundedMpscQueue, ChecksArgumentsBeforeTheBounds) {
    EXPECT_THROW(BoundedMpscQueue<int>(0, 1), Foundation::ArgumentOutOfRangeError);
    // Caught by hand rather than with EXPECT_THROW, so that the parameter name can be checked too.
    try {
        BoundedMpscQueue<int>(1, 0);
        FAIL();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "maxBytes");
    }
    // The queue is full, so a valid weight would just return false; the exception shows that the
    // weight is checked first.
    BoundedMpscQueue<int> full(1, 10);
    ASSERT_TRUE(full.TryEnqueue(1, 1));
    try {
        full.TryEnqueue(2, -1);
        FAIL();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "byteCount");
    }
}

TEST(BoundedMpscQueue, PeekLeavesTheItemAndClearRestoresTheFullBounds) {
    BoundedMpscQueue<std::string> queue(2, 10);
    std::string item;
    EXPECT_FALSE(queue.TryPeek(item));
    EXPECT_FALSE(queue.TryDequeue(item));
    ASSERT_TRUE(queue.TryEnqueue("a", 5));
    ASSERT_TRUE(queue.TryEnqueue("b", 5));
    ASSERT_TRUE(queue.TryPeek(item));
    EXPECT_EQ(item, "a");
    ASSERT_TRUE(queue.TryPeek(item));
    EXPECT_EQ(item, "a");
    EXPECT_EQ(queue.Count(), 2);

    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Bytes(), 0);
    // Weight 10 is the whole bound, so this would be refused if Clear had left any weight behind.
    EXPECT_TRUE(queue.TryEnqueue("c", 10));
    ASSERT_TRUE(queue.TryDequeue(item));
    EXPECT_EQ(item, "c");
}

// The ring's head goes round while items wait, and the ring grows while it is wrapped: items still come out
// oldest first, none twice, and a dequeued item leaves nothing of itself behind.
TEST(BoundedMpscQueue, KeepsTheOrderWhenTheRingWrapsAndGrows) {
    // With a bound of 7 the ring starts with 4 slots and then grows to 7, not 8.
    BoundedMpscQueue<std::shared_ptr<int>> queue(7, 1000);
    const auto first = std::make_shared<int>(0);
    ASSERT_TRUE(queue.TryEnqueue(first, 1));
    std::shared_ptr<int> item;
    ASSERT_TRUE(queue.TryDequeue(item));
    // item holds a reference of its own and must let go before the count can show that the ring
    // kept none.
    item.reset();
    EXPECT_EQ(first.use_count(), 1);

    int next = 1;
    int expected = 1;
    // Three in, two out, over and over: the head keeps moving, the ring grows, and the bound refuses some.
    for (int round = 0; round < 9; ++round) {
        for (int i = 0; i < 3; ++i) {
            // next moves on only when the item is accepted, so a refused number is offered again
            // and the queued values have no gaps.
            if (queue.TryEnqueue(std::make_shared<int>(next), 1)) {
                ++next;
            }
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(queue.TryDequeue(item));
            EXPECT_EQ(*item, expected++);
        }
    }
    // Each item weighs 1, so count and weight agree. The last four rounds refuse one item each:
    // next ends at 24, expected at 19, and 5 items remain.
    EXPECT_EQ(queue.Count(), next - expected);
    EXPECT_EQ(queue.Bytes(), next - expected);
    while (queue.TryDequeue(item)) {
        EXPECT_EQ(*item, expected++);
    }
    EXPECT_EQ(expected, next);
    EXPECT_EQ(queue.Count(), 0);
}

// Four producers race a consumer: the bounds always hold, and every accepted
// item comes out exactly once, each producer's items in their order.
TEST(BoundedMpscQueue, StressFourProducersKeepTheBoundsAndTheOrder) {
    constexpr int Producers = 4;
    constexpr int ItemsPerProducer = 20000;
    constexpr int MaxCount = 64;
    // 448 in total. Weights run from 1 to 10, so either bound can be the one that refuses: 64
    // light items reach the count, while 45 items of weight 10 would already pass the weight.
    constexpr std::int64_t MaxBytes = 64 * 7;
    BoundedMpscQueue<std::int64_t> queue(MaxCount, MaxBytes);

    std::atomic<int> running{Producers};
    std::atomic<bool> boundBroken{false};
    std::vector<std::atomic<std::int64_t>> accepted(Producers);
    std::vector<std::thread> threads;
    for (int producer = 0; producer < Producers; ++producer) {
        threads.emplace_back([&, producer] {
            for (int i = 0; i < ItemsPerProducer; ++i) {
                // The producer sits in the upper 32 bits and the index in the lower: producer 2
                // with index 5 comes back as 2 from the shift and 5 from the mask.
                const std::int64_t item = static_cast<std::int64_t>(producer) << 32 | i;
                // A refused item is dropped and not retried, so the consumer sees gaps in the
                // indexes and can only ask that they rise.
                if (queue.TryEnqueue(item, 1 + i % 10)) {
                    accepted[producer].fetch_add(1);
                }
            }
            running.fetch_sub(1);
        });
    }

    std::vector<std::int64_t> lastSeen(Producers, -1);
    std::vector<std::int64_t> received(Producers, 0);
    bool ordered = true;
    // Runs on the test thread alone, so lastSeen, received and ordered need no lock.
    const auto drain = [&] {
        std::int64_t item = 0;
        while (queue.TryDequeue(item)) {
            const auto producer = static_cast<std::size_t>(item >> 32);
            const std::int64_t index = item & 0xFFFFFFFF;
            ordered = ordered && index > lastSeen[producer];
            lastSeen[producer] = index;
            ++received[producer];
        }
    };
    while (running.load() > 0) {
        // Count and Bytes lock separately and may describe different moments, so each is held
        // against its own bound only.
        if (queue.Count() > MaxCount || queue.Bytes() > MaxBytes) {
            boundBroken = true;
        }
        drain();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Picks up what was queued between the last drain in the loop and the end of the producers.
    drain();

    EXPECT_FALSE(boundBroken.load());
    EXPECT_TRUE(ordered);
    EXPECT_EQ(queue.Bytes(), 0);
    for (int producer = 0; producer < Producers; ++producer) {
        // Equal totals together with strictly rising indexes rule out both lost and repeated
        // items.
        EXPECT_EQ(received[producer], accepted[producer].load()) << "producer " << producer;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Transport
