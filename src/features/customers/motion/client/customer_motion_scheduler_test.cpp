/*
 * Drives the scheduler with made-up poses and clock values and checks which customers each page
 * holds, in which order and with which pose. Most tests go through SendAndAdmit, which selects a
 * page and reports it delivered at the same clock value; those about an open offer call SelectPage
 * and OnPageAdmitted apart. Every test makes its own scheduler, so no deliveries carry over
 * between them. The last test also sends the pages through the wire's encoder and decoder to a
 * simulated device.
 */
#include "features/customers/motion/client/customer_motion_scheduler.hpp"

#include "core/foundation/errors.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerMotionPose;
using Poses = std::vector<CustomerMotionPose>;

// Sets only id, x and yaw; a test that needs another axis or a flag sets it on the returned pose.
CustomerMotionPose Pose(std::string id, std::int32_t x = 0, std::uint16_t yaw = 0) {
    CustomerMotionPose pose;
    pose.Id = std::move(id);
    pose.X = x;
    pose.Yaw = yaw;
    return pose;
}

std::vector<std::string> Ids(const std::vector<CustomerMotionPose>& poses) {
    std::vector<std::string> ids;
    for (const CustomerMotionPose& pose : poses) {
        ids.push_back(pose.Id);
    }
    return ids;
}

// Selects a page at `now` and reports it delivered at once.
std::vector<std::string> SendAndAdmit(CustomerMotionScheduler& scheduler, const std::vector<CustomerMotionPose>& poses,
                                      double now) {
    // The refresh time of each customer in the page counts from `now`, as selection and delivery
    // share it. An empty page is reported too, which leaves the delivered poses untouched.
    const std::vector<CustomerMotionPose> page = scheduler.SelectPage(poses, now);
    scheduler.OnPageAdmitted(page, now);
    return Ids(page);
}

TEST(CustomerMotionSchedulerTest, NewCustomerIsSentAtOnceAndRestingOnesAreNotRepeated) {
    CustomerMotionScheduler scheduler;
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 0.0), std::vector<std::string>{"a"});
    EXPECT_TRUE(SendAndAdmit(scheduler, {Pose("a")}, 0.2).empty());
    // Still below the 5 s refresh, which would fall due at 5.0 because the delivery was at 0.0.
    EXPECT_TRUE(SendAndAdmit(scheduler, {Pose("a")}, 4.9).empty());
}

// Each case: the delivered pose is `a` at x 0 / yaw 0, then the listed samples follow, one per 0.2 s; `sent` tells
// whether the last sample's page holds the customer.
TEST(CustomerMotionSchedulerTest, ChangesAgainstTheDeliveredPose) {
    struct Case {
        const char* Name;
        std::vector<CustomerMotionPose> Samples;
        bool Sent;
        // Read only when Sent is true, so the cases that send nothing leave it empty.
        CustomerMotionPose SentPose;
    };
    CustomerMotionPose hit = Pose("a");
    hit.Hit = 1;
    CustomerMotionPose interrupted = Pose("a");
    interrupted.Interrupted = true;
    CustomerMotionPose retiring = Pose("a");
    retiring.Retiring = true;
    CustomerMotionPose diagonal = Pose("a", 12);
    // Each axis alone is under 20 mm, so only the sum of squares can reach the limit of 400.
    diagonal.Z = 16;  // 12^2 + 16^2 = 400: exactly 20 mm
    CustomerMotionPose nearDiagonal = Pose("a", 12);
    nearDiagonal.Y = 15;  // 369 square millimetres
    // A small move is held back while the pose differs from the previous sample. That is why
    // coming to rest takes the same pose twice: 5, 10, 10 sends x 10 on the third sample, while 5,
    // 0, 0 ends on the delivered pose and sends nothing.
    const Case cases[] = {
        {"small move while moving waits", {Pose("a", 5)}, false, {}},
        {"still moving a little", {Pose("a", 5), Pose("a", 10)}, false, {}},
        {"comes to rest near the delivered pose", {Pose("a", 5), Pose("a", 10), Pose("a", 10)}, true, Pose("a", 10)},
        {"rests again on the delivered pose", {Pose("a", 5), Pose("a", 0), Pose("a", 0)}, false, {}},
        {"19 mm away", {Pose("a", 19)}, false, {}},
        {"20 mm away", {Pose("a", 20)}, true, Pose("a", 20)},
        {"20 mm backwards", {Pose("a", -20)}, true, Pose("a", -20)},
        {"20 mm diagonally", {diagonal}, true, diagonal},
        {"under 20 mm diagonally", {nearDiagonal}, false, {}},
        {"turned 0.99 degrees", {Pose("a", 0, 99)}, false, {}},
        {"turned 1 degree", {Pose("a", 0, 100)}, true, Pose("a", 0, 100)},
        {"turned 1 degree the other way round", {Pose("a", 0, 35900)}, true, Pose("a", 0, 35900)},
        {"hit alone", {hit}, true, hit},
        {"interrupted alone", {interrupted}, true, interrupted},
        {"retiring alone", {retiring}, true, retiring},
    };
    for (const Case& c : cases) {
        CustomerMotionScheduler scheduler;
        ASSERT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 0.0).size(), 1U);
        std::vector<CustomerMotionPose> page;
        double now = 0.0;
        for (const CustomerMotionPose& sample : c.Samples) {
            now += 0.2;
            page = scheduler.SelectPage(std::vector{sample}, now);
            // Compares addresses, not poses, to find the last sample: a case may list the same
            // pose twice in a row. Every sample before the last must give an empty page.
            if (&sample != &c.Samples.back()) {
                scheduler.OnPageAdmitted(page, now);
                ASSERT_TRUE(page.empty()) << c.Name;
            }
        }
        ASSERT_EQ(page.size(), c.Sent ? 1U : 0U) << c.Name;
        if (c.Sent) {
            EXPECT_EQ(page[0], c.SentPose) << c.Name;
        }
    }
}

// Taken the long way round, 35990 to 10 would be 35980 hundredths and go out at once. The short
// way is 20, so it waits for the second, unchanged sample.
TEST(CustomerMotionSchedulerTest, YawDistanceGoesTheShorterWayRound) {
    CustomerMotionScheduler scheduler;
    SendAndAdmit(scheduler, {Pose("a", 0, 35990)}, 0.0);
    EXPECT_TRUE(SendAndAdmit(scheduler, {Pose("a", 0, 10)}, 0.2).empty());  // 20 hundredths, still turning
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a", 0, 10)}, 0.4), std::vector<std::string>{"a"});  // at rest
}

// Each axis differs by 4294967295, whose square is beyond a signed 64-bit number. The check of
// single axes answers first, so the squares are never computed here.
TEST(CustomerMotionSchedulerTest, ExtremeCoordinatesCountAsMovedWithoutOverflow) {
    CustomerMotionScheduler scheduler;
    CustomerMotionPose far = Pose("a", std::numeric_limits<std::int32_t>::max());
    far.Y = std::numeric_limits<std::int32_t>::max();
    far.Z = std::numeric_limits<std::int32_t>::max();
    SendAndAdmit(scheduler, {far}, 0.0);
    CustomerMotionPose opposite = Pose("a", std::numeric_limits<std::int32_t>::min());
    opposite.Y = std::numeric_limits<std::int32_t>::min();
    opposite.Z = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(SendAndAdmit(scheduler, {opposite}, 0.2), std::vector<std::string>{"a"});
}

TEST(CustomerMotionSchedulerTest, DeliveredPosesAreRepeatedWhenTheirRefreshIsDue) {
    struct Case {
        const char* Name;
        bool Retiring;
        double Now;
        bool Sent;
    };
    // The bound itself counts as due: a delivery at 0.0 is repeated at exactly 5.0, or at 2.0 for
    // a retiring customer.
    const Case cases[] = {
        {"resting before 5 s", false, 4.99, false},
        {"resting at 5 s", false, 5.0, true},
        {"retiring before 2 s", true, 1.99, false},
        {"retiring at 2 s", true, 2.0, true},
    };
    for (const Case& c : cases) {
        CustomerMotionScheduler scheduler;
        CustomerMotionPose pose = Pose("a");
        pose.Retiring = c.Retiring;
        SendAndAdmit(scheduler, {pose}, 0.0);
        EXPECT_EQ(SendAndAdmit(scheduler, {pose}, c.Now).size(), c.Sent ? 1U : 0U) << c.Name;
    }
    // The refresh counts from the latest delivery.
    CustomerMotionScheduler scheduler;
    SendAndAdmit(scheduler, {Pose("a")}, 0.0);
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 5.0).size(), 1U);
    // The repeat at 5.0 moved the next refresh to 10.0; counted from the first delivery, 9.9 would
    // long be due.
    EXPECT_TRUE(SendAndAdmit(scheduler, {Pose("a")}, 9.9).empty());
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 10.0).size(), 1U);
}

// `dirtyCount` customers moved after `dueCount` customers were delivered 5 s before.
std::vector<std::string> MixedPage(int dirtyCount, int dueCount) {
    CustomerMotionScheduler scheduler;
    std::vector<CustomerMotionPose> poses;
    for (int i = 0; i < dueCount; ++i) {
        // Numbering from 10 keeps the ids at two digits for the counts used, so their ordinal
        // order is also their numeric order.
        poses.push_back(Pose("due-" + std::to_string(10 + i)));
    }
    // One page may not hold all customers: 30 go out as 24 and then 6, and the third, empty page
    // ends the loop. All are delivered at 0.0 and so fall due together at 5.0.
    while (!SendAndAdmit(scheduler, poses, 0.0).empty()) {
    }
    for (int i = 0; i < dirtyCount; ++i) {
        poses.push_back(Pose("dirty-" + std::to_string(10 + i)));
        // The first call opens an offer with only the first dirty customer. Later ones join the
        // samples with their own times, 1.0, 1.1 and so on. With 30 of them the last is at 3.9,
        // before any refresh is due.
        scheduler.SelectPage(poses, 1.0 + 0.1 * i);  // dirty since differing times; the page stays pending
    }
    // Closes the offer without recording a delivery, so the dirty customers keep their times.
    scheduler.OnPageAdmitted({}, 5.0);  // the page on offer went out empty: choose again
    return Ids(scheduler.SelectPage(poses, 5.0));
}

TEST(CustomerMotionSchedulerTest, DueCustomersTakeEveryThirdPlace) {
    struct Case {
        const char* Name;
        int Dirty;
        int Due;
        std::vector<int> DuePlaces;
        std::size_t Size;
    };
    // With 30 dirty and 5 due, the due ones take places 2 to 14 in steps of three and 19 dirty
    // ones fill the rest of the 24. Without dirty customers the due ones take every place.
    const Case cases[] = {
        {"30 dirty, 5 due", 30, 5, {2, 5, 8, 11, 14}, 24},
        {"no dirty, 30 due", 0, 30,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, 24},
        {"2 dirty, 3 due", 2, 3, {2, 3, 4}, 5},
        {"30 dirty, no due", 30, 0, {}, 24},
        {"3 dirty, 1 due", 3, 1, {2}, 4},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> page = MixedPage(c.Dirty, c.Due);
        ASSERT_EQ(page.size(), c.Size) << c.Name;
        int nextDirty = 0;
        int nextDue = 0;
        for (std::size_t place = 0; place < page.size(); ++place) {
            // The two counters advance separately, so each list must appear in its own order
            // however the places are mixed.
            const bool due = std::find(c.DuePlaces.begin(), c.DuePlaces.end(), static_cast<int>(place)) !=
                             c.DuePlaces.end();
            // Dirty ones by when they became dirty, due ones (all delivered together) by id.
            const std::string expected =
                due ? "due-" + std::to_string(10 + nextDue++) : "dirty-" + std::to_string(10 + nextDirty++);
            EXPECT_EQ(page[place], expected) << c.Name << " place " << place;
        }
    }
}

// All four are dirty since 1.0, so only the id decides. U+1F600 starts with the surrogate D83D,
// which is below FF21, while the sample map's byte order would put the two the other way round.
TEST(CustomerMotionSchedulerTest, EqualDirtyTimesAreOrderedByOrdinalId) {
    CustomerMotionScheduler scheduler;
    // U+FF21 sorts after U+1F600 in UTF-16 code units although its UTF-8 bytes sort first.
    const std::vector<std::string> page =
        Ids(scheduler.SelectPage(Poses{Pose("b"), Pose("\xEF\xBC\xA1"), Pose("a"), Pose("\xF0\x9F\x98\x80")}, 1.0));
    EXPECT_EQ(page, (std::vector<std::string>{"a", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}));
}

TEST(CustomerMotionSchedulerTest, PageStaysTheSameCustomersUntilDelivered) {
    CustomerMotionScheduler scheduler;
    EXPECT_EQ(Ids(scheduler.SelectPage(Poses{Pose("a"), Pose("b")}, 0.0)), (std::vector<std::string>{"a", "b"}));
    // "c" is new, "b" has gone: the offer keeps "a" with its newest pose.
    const std::vector<CustomerMotionPose> again = scheduler.SelectPage(Poses{Pose("a", 500), Pose("c")}, 0.2);
    EXPECT_EQ(again, std::vector{Pose("a", 500)});
    scheduler.OnPageAdmitted(again, 0.2);
    // "c" was dirty since 0.2 but could not join the open offer. "a" was delivered at x 500 and
    // rests there, so "c" has the next page to itself.
    EXPECT_EQ(Ids(scheduler.SelectPage(Poses{Pose("a", 500), Pose("c")}, 0.4)), std::vector<std::string>{"c"});
}

TEST(CustomerMotionSchedulerTest, OfferedPosesThatDidNotFitComeAgain) {
    CustomerMotionScheduler scheduler;
    const std::vector<CustomerMotionPose> offered = scheduler.SelectPage(Poses{Pose("a"), Pose("b"), Pose("c")}, 0.0);
    ASSERT_EQ(offered.size(), 3U);
    // "b" and "c" were offered but not reported, so they are still dirty since 0.0 and return at
    // the next selection.
    scheduler.OnPageAdmitted(std::vector{offered[0]}, 0.0);  // the encoder took only "a"
    EXPECT_EQ(Ids(scheduler.SelectPage(Poses{Pose("a"), Pose("b"), Pose("c")}, 0.2)),
              (std::vector<std::string>{"b", "c"}));
}

TEST(CustomerMotionSchedulerTest, DeliveryOfAnOlderPoseLeavesTheCustomerDirty) {
    CustomerMotionScheduler scheduler;
    const std::vector<CustomerMotionPose> first = scheduler.SelectPage(Poses{Pose("a")}, 0.0);
    scheduler.SelectPage(Poses{Pose("a", 300)}, 0.2);  // moved while the page was in flight
    // The delivered pose is at x 0 while the newest sample is at x 300, so the report must not
    // mark the customer as up to date.
    scheduler.OnPageAdmitted(first, 0.2);
    EXPECT_EQ(scheduler.SelectPage(Poses{Pose("a", 300)}, 0.4), std::vector{Pose("a", 300)});
}

TEST(CustomerMotionSchedulerTest, ClearForgetsDeliveries) {
    CustomerMotionScheduler scheduler;
    SendAndAdmit(scheduler, {Pose("a")}, 0.0);
    scheduler.Clear();
    // At 0.2 no refresh is due and the pose has not changed, so only a forgotten delivery explains
    // this page.
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 0.2), std::vector<std::string>{"a"});
    // A customer that disappears and comes back is new again.
    SendAndAdmit(scheduler, {}, 0.4);
    // The empty selection at 0.4 dropped the sample with its delivered pose, so the same pose
    // counts as never sent.
    EXPECT_EQ(SendAndAdmit(scheduler, {Pose("a")}, 0.6), std::vector<std::string>{"a"});
}

TEST(CustomerMotionSchedulerTest, RejectsBadArgumentsWithoutChangingState) {
    CustomerMotionScheduler scheduler;
    // NaN and both infinities fail the finite check; -0.001 is finite and fails only for being
    // negative.
    for (const double now : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), -0.001}) {
        try {
            scheduler.SelectPage(Poses{Pose("a")}, now);
            ADD_FAILURE() << now;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "now");
        }
    }
    try {
        // The two "a" poses are not neighbours, so the repeat shows only once the ids are sorted.
        scheduler.SelectPage(Poses{Pose("a"), Pose("b"), Pose("a")}, 0.0);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Customer samples must have unique identities.");
    }
    EXPECT_EQ(Ids(scheduler.SelectPage(Poses{Pose("b")}, 0.0)), std::vector<std::string>{"b"});
}

// The host's pages carry only the customers that moved (or were never delivered); a device applying each page
// through the wire to its copies ends where the host's customers stand.
TEST(CustomerMotionSchedulerTest, PagesOfOnlyTheMovedCustomersKeepADeviceEqualToTheHost) {
    using Shared::CustomerMotionWire;
    std::vector<CustomerMotionPose> host;
    for (std::uint32_t plan = 0; plan < 30; ++plan) {
        // Customers start 1000 mm apart, so a pose stored under the wrong id would show in the
        // final comparison.
        host.push_back(Pose(CustomerMotionWire::ExpandId(0x1234abcdULL, plan), static_cast<std::int32_t>(plan) * 1000));
    }
    CustomerMotionScheduler scheduler;
    std::map<std::string, CustomerMotionPose> device;
    std::set<std::string> owed;  // moved since the device last got them, or never sent
    for (const auto& pose : host) {
        owed.insert(pose.Id);
    }
    double now = 0.0;
    const auto sendOnePage = [&] {
        const auto offered = scheduler.SelectPage(host, now);
        std::size_t written = 0;
        const std::string page = CustomerMotionWire::Encode(7, offered, written);
        std::uint32_t revision = 0;
        std::vector<CustomerMotionPose> delivered;
        // A failed assertion here leaves only the lambda, not the whole test.
        ASSERT_TRUE(CustomerMotionWire::TryDecode(page, revision, delivered));
        for (const auto& pose : delivered) {
            // No refresh may be due for this to hold. The last page goes out at about 4.2 s,
            // before the 5 s repeat of a resting customer.
            EXPECT_TRUE(owed.contains(pose.Id)) << pose.Id << " had not moved";
            owed.erase(pose.Id);
            device[pose.Id] = pose;
        }
        // Reports the decoded poses, not the offered ones, so a customer the encoder left out
        // stays dirty and is offered again.
        scheduler.OnPageAdmitted(delivered, now);
    };
    for (int step = 0; step < 20; ++step, now += 0.2) {
        // A fifth of the customers walk on in each step, each 100 mm.
        for (std::size_t i = static_cast<std::size_t>(step) % 5; step > 0 && i < host.size(); i += 5) {
            host[i].X += 100;
            owed.insert(host[i].Id);
        }
        sendOnePage();
    }
    // Nobody moves any more; these pages carry what is still owed from the steps before.
    for (int settle = 0; settle < 2; ++settle, now += 0.2) {
        sendOnePage();
    }
    EXPECT_TRUE(owed.empty());
    ASSERT_EQ(device.size(), host.size());
    for (const auto& pose : host) {
        EXPECT_EQ(device.at(pose.Id), pose) << pose.Id;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
