/*
 * Feeds hand-built commits to the observer and checks what a recording front received. The
 * builders serialise real records into event payloads, so the tests also pass through the
 * observer's decoding. Observed joins a front to an observer with a constant clock, and its
 * defaults describe a store with no milestones and no days behind it. Repeated events are usually
 * sent under a higher revision, so that the day and milestone memory is tested apart from the
 * revision check.
 */
#include "session/store_day/wiring/analytics/store_analytics_observer.hpp"

#include <gtest/gtest.h>

#include "core/crypto/hashing.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "session/store_day/testing/recording_analytics_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Tutorial::Shared::TutorialMilestone;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::DomainEventRecord;
using Testing::RecordingAnalytics;
using Testing::RecordingCriticalAnalytics;
namespace DayShared = Features::StoreDay::Shared;
using DayContract = DayShared::StoreDayWireContract;

// A constant time lets the test compare a critical event's timestamp exactly.
constexpr std::int64_t Now = 1'700'000'000'000;

// Serialises with RecordJson, the counterpart of the TryRead the observer uses, so a payload built
// here is one it can decode.
template <class T>
DomainEventRecord Event(std::uint16_t type, const T& record) {
    return {type, 1, RecordJson::Write(record)};
}

// Takes the events by value and moves them into the commit; their order in the list is the order
// in which the observer handles them.
CommitMessage Commit(std::int64_t revision, std::vector<DomainEventRecord> events) {
    CommitMessage commit;
    commit.Revision = revision;
    for (auto& event : events) {
        commit.Events.emplace_back(std::move(event));
    }
    return commit;
}

// Carries the whole set of milestones, as the observer expects, not just those added since the
// last commit.
DomainEventRecord Tutorial(TutorialMilestone milestones) {
    return Event(Features::Tutorial::Shared::TutorialWire::Event, Features::Tutorial::Shared::TutorialState{milestones});
}

// The player count of 3 differs from the 2 used in Closed, so each test recognises the number from
// its own event.
DomainEventRecord Opened(std::int32_t day) {
    DayShared::StoreDayOpenedCommitDto opened;
    opened.RequestId = "r";
    opened.ActorPlayerId = "host";
    opened.State.DayNumber = day;
    opened.State.Phase = DayShared::StoreDayPhase::Open;
    opened.State.OpeningPlayerCount = 3;
    return Event(DayContract::StoreDayOpenedEventTypeId, opened);
}

// The phase is a parameter so that a test can present a finished-looking settlement on a day that
// is not yet Completed. The day number is used for both the state and its settlement; the observer
// compares the settlement's.
DomainEventRecord Closed(std::int32_t day, DayShared::StoreDayPhase phase) {
    DayShared::StoreDayClosedCommitDto closed;
    closed.RequestId = "r";
    closed.ActorPlayerId = "host";
    closed.State.DayNumber = day;
    closed.State.Phase = phase;
    closed.State.OpeningPlayerCount = 2;
    closed.State.EnteredCustomers = 17;
    DayShared::StoreDaySettlementDto settlement;
    settlement.DayNumber = day;
    settlement.Level = 3;
    settlement.RevenueCents = 12'345;
    // Six different amounts, so a growth field read from the wrong position would show a wrong
    // value.
    settlement.InvestmentCents = std::vector<std::int64_t>{1, 2, 3, 4, 5, 6};
    settlement.WaitReasons = std::vector<std::optional<std::string>>{"cash", "store_experience"};
    closed.State.LastSettlement = settlement;
    return Event(DayContract::StoreDayClosedEventTypeId, closed);
}

// Only the delivered count varies: 0 looks like a new order, anything else like one already on its
// way.
DomainEventRecord Order(std::int32_t delivered) {
    Features::Orders::Shared::OrderCommitDto commit;
    Features::Orders::Shared::OrderStateDto order;
    order.OrderId = "o1";
    order.ProductId = "cola";
    order.BoxCount = 2;
    order.DeliveredBoxes = delivered;
    order.TotalCostCents = 4'200;
    commit.Order = order;
    return Event(Features::Orders::Shared::OrdersWireContract::CommitEvent, commit);
}

// Front and Observer share one recording front, so a test can read through Front what Observer
// sent. The default day counters of 0 make day 1 the first day that counts as new.
struct Observed {
    std::shared_ptr<RecordingAnalytics> Front;
    StoreAnalyticsObserver Observer;

    explicit Observed(std::shared_ptr<RecordingAnalytics> front, std::string store = "store-7",
                      TutorialMilestone baseline = TutorialMilestone::None, std::int32_t settled = 0,
                      std::int32_t opened = 0, StoreAnalyticsObserver::Growth growth = {})
        : Front(front),
          Observer(front, std::move(store), "session-1", baseline, settled, opened, std::move(growth),
                   [] { return Now; }) {}
};

// Starts with Ordered known. Commit 5 adds two milestones, commit 6 the other seven, and commit 7
// nothing, which makes nine reports without Ordered.
TEST(StoreAnalyticsObserverTest, ReportsEachNewMilestoneOnceInFlagOrder) {
    Observed o(std::make_shared<RecordingAnalytics>(), "store-7", TutorialMilestone::Ordered);
    // CheckoutBuilt is written before ShelfBuilt here, but both end up in one bit set, and the
    // expected list has ShelfBuilt first.
    auto commit = Commit(5, {Tutorial(TutorialMilestone::CheckoutBuilt | TutorialMilestone::ShelfBuilt |
                                      TutorialMilestone::Ordered)});
    o.Observer.Observe(&commit);
    auto all = Commit(6, {Tutorial(TutorialMilestone::All)});
    o.Observer.Observe(&all);
    // Revision 7 is newer, so this commit is examined; only the remembered milestones keep it
    // silent.
    auto again = Commit(7, {Tutorial(TutorialMilestone::All)});
    o.Observer.Observe(&again);

    std::vector<std::string> milestones;
    for (const auto* event : o.Front->Named("tutorial_milestone")) {
        milestones.push_back(event->Get<std::string>("milestone"));
        EXPECT_EQ(event->Get<std::string>("scope"), "store");
        EXPECT_EQ(event->Get<std::string>("store_id"), "store-7");
        EXPECT_EQ(event->Get<std::string>("store_session_id"), "session-1");
    }
    EXPECT_EQ(milestones, (std::vector<std::string>{"ShelfBuilt", "CheckoutBuilt", "Stocked", "GunPickedUp",
                                                    "PriceConfirmed", "Opened", "CustomerReady", "FirstCheckout",
                                                    "BoxDisposed"}));
    // The first report came from commit 5 and must carry that revision, not the latest one.
    EXPECT_EQ(o.Front->Events.front().Get<std::int64_t>("commit_revision"), 5);
}

// In the third case the counter starts at 4: the first 5 is reported, the second is not above 5
// and is dropped, and 6 is reported.
TEST(StoreAnalyticsObserverTest, OpeningsFollowTheDayTheStoreStartedFrom) {
    struct Case {
        const char* Name;
        std::int32_t OpenedBaseline;  // 4: restored in preparation of day 5; 5: restored while day 5 is open
        std::vector<std::int32_t> Opened;
        std::vector<std::int32_t> Reported;
    };
    const Case cases[] = {
        {"preparation of day 5", 4, {5}, {5}},
        {"day 5 already open", 5, {5}, {}},
        {"the same opening twice", 4, {5, 5, 6}, {5, 6}},
    };
    for (const auto& c : cases) {
        Observed o(std::make_shared<RecordingAnalytics>(), "s", TutorialMilestone::None, 0, c.OpenedBaseline);
        // Rises with each commit, so a repeated opening gets past the revision check and is
        // stopped by the day counter alone.
        std::int64_t revision = 1;
        for (const auto day : c.Opened) {
            auto commit = Commit(revision++, {Opened(day)});
            o.Observer.Observe(&commit);
        }
        std::vector<std::int32_t> reported;
        for (const auto* event : o.Front->Named("store_day_opened")) {
            reported.push_back(event->Get<std::int32_t>("business_day"));
            EXPECT_EQ(event->Get<std::int32_t>("player_count"), 3) << c.Name;
        }
        EXPECT_EQ(reported, c.Reported) << c.Name;
    }
}

// The settled day starts at 2, so day 3 is the first that may be reported. Commits 3 and 4 each
// fail one condition before commit 5 meets them all.
TEST(StoreAnalyticsObserverTest, SettlementIsCriticalWithHashedIdsAndTreeNodes) {
    auto front = std::make_shared<RecordingCriticalAnalytics>();
    Features::BusinessGrowth::Shared::BusinessGrowthState growth;
    Features::BusinessGrowth::Shared::BusinessProjectProgress root;
    root.Id = "tree.root";
    root.PaidCents = 900;
    root.Progress = 4;
    root.Completed = true;
    // A copy that differs only in its id, which shows that the "tree." prefix alone decides what
    // becomes a node event.
    auto challenge = root;
    challenge.Id = "challenge.a";
    growth.Projects = {root, challenge};
    // The lambda holds growth by reference; growth is declared before the observer and so outlives
    // it.
    Observed o(front, "store-7", TutorialMilestone::None, 2, 0, [&] { return std::optional(growth); });

    // Day 3 would be new, but the phase is Closing. It must also leave the settled day at 2, or
    // commit 5 would report nothing.
    auto notCompleted = Commit(3, {Closed(3, DayShared::StoreDayPhase::Closing)});
    o.Observer.Observe(&notCompleted);
    EXPECT_TRUE(front->Events.empty());
    // The phase is right this time, but day 2 is not above the starting value of 2.
    auto settledBefore = Commit(4, {Closed(2, DayShared::StoreDayPhase::Completed)});
    o.Observer.Observe(&settledBefore);
    EXPECT_TRUE(front->Events.empty());

    auto closed = Commit(5, {Closed(3, DayShared::StoreDayPhase::Completed)});
    o.Observer.Observe(&closed);
    // The settled day is now 3, so the same settlement under a newer revision adds no events to
    // the list below.
    auto again = Commit(6, {Closed(3, DayShared::StoreDayPhase::Completed)});
    o.Observer.Observe(&again);

    // The order matters, as the checks below pick events by index. One node event for two projects
    // means challenge.a was left out.
    ASSERT_EQ(front->Names(), (std::vector<std::string>{"store_day_core", "store_day_growth", "business_node_snapshot"}));
    const auto& core = front->Events[0];
    EXPECT_EQ(core.Id, Crypto::Sha256Hex(std::string_view("store-7:day:3:core")));
    EXPECT_EQ(core.Time, Now);
    EXPECT_EQ(core.Get<std::string>("settlement_id"), "store-7:day:3");
    EXPECT_EQ(core.Get<std::int32_t>("level"), 3);
    EXPECT_EQ(core.Get<std::int32_t>("player_count"), 2);
    EXPECT_EQ(core.Get<std::int64_t>("revenue_cents"), 12'345);
    EXPECT_EQ(core.Get<std::int32_t>("entered_customers"), 17);
    EXPECT_EQ(core.Get<std::int64_t>("commit_revision"), 5);
    const auto& growthEvent = front->Events[1];
    EXPECT_EQ(growthEvent.Id, Crypto::Sha256Hex(std::string_view("store-7:day:3:growth")));
    EXPECT_EQ(growthEvent.Get<std::int64_t>("license_investment_cents"), 1);
    EXPECT_EQ(growthEvent.Get<std::int64_t>("challenge_investment_cents"), 6);
    EXPECT_EQ(growthEvent.Get<std::string>("wait_reasons_at_settlement"), "cash,store_experience");
    const auto& node = front->Events[2];
    EXPECT_EQ(node.Id, Crypto::Sha256Hex(std::string_view("store-7:day:3:tree.root")));
    // SHA-256 gives 32 bytes, which is 64 hexadecimal digits.
    EXPECT_EQ(node.Id->size(), 64u);
    EXPECT_EQ(node.Get<std::string>("node_id"), "tree.root");
    EXPECT_EQ(node.Get<std::int32_t>("node_progress"), 4);
    EXPECT_TRUE(node.Get<bool>("node_completed"));
    EXPECT_EQ(node.Get<std::int64_t>("amount_cents"), 900);
}

// With an empty store id the session takes its place in the settlement id, and therefore in the
// text that is hashed.
TEST(StoreAnalyticsObserverTest, WithoutStoreIdTheSessionNamesTheSettlement) {
    auto front = std::make_shared<RecordingCriticalAnalytics>();
    Observed o(front, "");
    auto closed = Commit(1, {Closed(1, DayShared::StoreDayPhase::Completed)});
    o.Observer.Observe(&closed);
    ASSERT_FALSE(front->Events.empty());
    EXPECT_EQ(front->Events[0].Get<std::string>("settlement_id"), "session-1:day:1");
    EXPECT_EQ(front->Events[0].Id, Crypto::Sha256Hex(std::string_view("session-1:day:1:core")));
}

// Settlement events pass an id to Send, but a front without a critical side receives them through
// Track, so no recorded event has an id.
TEST(StoreAnalyticsObserverTest, OrdinaryFrontTakesEverythingThroughTrack) {
    auto front = std::make_shared<RecordingAnalytics>();
    Observed o(front);
    auto closed = Commit(1, {Closed(1, DayShared::StoreDayPhase::Completed)});
    o.Observer.Observe(&closed);
    ASSERT_EQ(front->Events.size(), 2u);  // no growth function: no tree nodes
    for (const auto& event : front->Events) {
        EXPECT_FALSE(event.Id.has_value()) << event.Name;
    }
}

TEST(StoreAnalyticsObserverTest, OrdersStaleCommitsAndUnreadableEvents) {
    auto front = std::make_shared<RecordingAnalytics>();
    Observed o(front);
    // One commit, three outcomes: the first payload is not valid JSON and is skipped, the second
    // order already has a delivered box, and the third is reported. The bad event must not stop
    // the ones after it.
    auto commit = Commit(4, {DomainEventRecord{Features::Orders::Shared::OrdersWireContract::CommitEvent, 1, "{oops"},
                             Order(1), Order(0)});
    o.Observer.Observe(&commit);
    // Has the same revision as the commit before, so its otherwise reportable order is ignored;
    // revision 3 below fails the same check.
    auto stale = Commit(4, {Order(0)});
    o.Observer.Observe(&stale);
    auto older = Commit(3, {Order(0)});
    o.Observer.Observe(&older);
    o.Observer.Observe(nullptr);

    const auto placed = front->Named("order_placed");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->Get<std::string>("product_id"), "cola");
    EXPECT_EQ(placed[0]->Get<std::int32_t>("box_count"), 2);
    EXPECT_EQ(placed[0]->Get<std::int64_t>("amount_cents"), 4'200);
}

// Observe returns before reading any event when there is no front, so the opened day stays at 0
// although day 1 was new.
TEST(StoreAnalyticsObserverTest, WithoutFrontNothingAdvances) {
    StoreAnalyticsObserver observer(nullptr, "s", "x", TutorialMilestone::None, 0, 0, {});
    auto commit = Commit(1, {Opened(1)});
    observer.Observe(&commit);
    EXPECT_EQ(observer.OpenedDay(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
