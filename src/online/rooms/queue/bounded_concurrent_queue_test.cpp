/*
 * Checks the queue's limits, order and loss accounting, first on one thread and then with racing
 * producers. The racing tests cannot predict which items get in, so they assert sums that hold
 * under any scheduling: items held or received plus items dropped equal items offered.
 */
#include "online/rooms/queue/bounded_concurrent_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Quorvane::Pellowick::Foundation::ArgumentOutOfRangeError;
using Quorvane::Pellowick::Networking::ZadEzi::Internal::BoundedConcurrentQueue;

TEST(BoundedConcurrentQueue, RefusesCapacityBelowOne) {
    // Covers the first refused value and a negative one.
    for (const int capacity : {0, -1}) {
        try {
            BoundedConcurrentQueue<int> queue(capacity);
            FAIL() << "capacity " << capacity << " was accepted";
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "capacity");
        }
    }
}

TEST(BoundedConcurrentQueue, FullQueueDropsAndCountsThenAcceptsAfterDequeue) {
    BoundedConcurrentQueue<std::string> queue(1);
    EXPECT_TRUE(queue.TryEnqueue("first"));
    EXPECT_FALSE(queue.TryEnqueue("second"));
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.DroppedCount(), 1);

    std::string item;
    ASSERT_TRUE(queue.TryPeek(item));
    EXPECT_EQ(item, "first");
    // Peeking must leave the item in place, so the count is still 1.
    EXPECT_EQ(queue.Count(), 1);
    ASSERT_TRUE(queue.TryDequeue(item));
    EXPECT_EQ(item, "first");
    EXPECT_TRUE(queue.TryEnqueue("third"));
    // Making room does not take back the earlier drop.
    EXPECT_EQ(queue.DroppedCount(), 1);
}

TEST(BoundedConcurrentQueue, KeepsOrderAndEmptyReadsGiveDefault) {
    BoundedConcurrentQueue<int> queue(4);
    for (int value = 1; value <= 3; ++value) {
        ASSERT_TRUE(queue.TryEnqueue(value));
    }
    int item = 0;
    for (int expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(queue.TryDequeue(item));
        EXPECT_EQ(item, expected);
    }
    // A nonzero start value shows that the failed read really overwrites the item with the
    // default.
    item = 9;
    EXPECT_FALSE(queue.TryDequeue(item));
    EXPECT_EQ(item, 0);
    item = 9;
    EXPECT_FALSE(queue.TryPeek(item));
    EXPECT_EQ(item, 0);
}

TEST(BoundedConcurrentQueue, ClearEmptiesButKeepsDropCount) {
    BoundedConcurrentQueue<std::shared_ptr<int>> queue(3);
    auto tracked = std::make_shared<int>(7);
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(queue.TryEnqueue(tracked));
    }
    // The refused copy is destroyed by the end of this call. The three stored copies bring the use
    // count to 4, and Clear must bring it back to 1.
    EXPECT_FALSE(queue.TryEnqueue(tracked));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.DroppedCount(), 1);
    EXPECT_EQ(tracked.use_count(), 1);
    EXPECT_TRUE(queue.TryEnqueue(tracked));
}

// Eight producers race into a queue far too small for them: the held count and
// the drop count together account for every item exactly.
TEST(BoundedConcurrentQueue, StressEightProducersIntoCapacity256) {
    constexpr int producers = 8;
    constexpr int perProducer = 1000;
    BoundedConcurrentQueue<int> queue(256);
    std::vector<std::thread> threads;
    threads.reserve(producers);
    for (int producer = 0; producer < producers; ++producer) {
        threads.emplace_back([&queue, producer] {
            for (int index = 0; index < perProducer; ++index) {
                // The value encodes its producer: producer 3 at index 17 sends 3017, and 3017 /
                // 1000 gives 3 back.
                queue.TryEnqueue(producer * perProducer + index);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Nothing is removed while the producers run, so the queue fills exactly and 8000 - 256 = 7744
    // items are dropped.
    EXPECT_EQ(queue.Count(), 256);
    EXPECT_EQ(queue.DroppedCount(), producers * perProducer - 256);

    // Each producer's items stay in its own order.
    std::vector<int> last(producers, -1);
    int item = 0;
    int drained = 0;
    while (queue.TryDequeue(item)) {
        const int producer = item / perProducer;
        // Gaps are allowed because of drops, but values must rise; the start value of -1 lets item
        // 0 pass.
        EXPECT_GT(item, last[producer]);
        last[producer] = item;
        ++drained;
    }
    EXPECT_EQ(drained, 256);
}

TEST(BoundedConcurrentQueue, ConsumerDrainsWhileProducersRace) {
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    BoundedConcurrentQueue<int> queue(16);
    std::vector<std::thread> threads;
    for (int producer = 0; producer < producers; ++producer) {
        threads.emplace_back([&queue] {
            for (int index = 0; index < perProducer; ++index) {
                queue.TryEnqueue(index);
            }
        });
    }
    int received = 0;
    int item = 0;
    for (auto& thread : threads) {
        // The body runs once per thread, since join makes it no longer joinable. Draining stops
        // while join blocks, so producers may fill the queue and drop items meanwhile.
        while (thread.joinable()) {
            while (queue.TryDequeue(item)) {
                ++received;
            }
            thread.join();
        }
    }
    // Picks up what arrived after the last drain; with all producers joined, an empty queue is
    // final.
    while (queue.TryDequeue(item)) {
        ++received;
    }
    // Received and dropped vary from run to run, but their sum must be 4 * 2000 = 8000.
    EXPECT_EQ(received + queue.DroppedCount(), producers * perProducer);
    EXPECT_EQ(queue.Count(), 0);
}

}  // namespace
