/*
 * Checks the customer day of one store from planning to settlement, driving the runtime through a
 * rig that builds it with a test catalog, demand source and optional event rules. The usual path
 * is PrepareDay, OpenPreparedDay, then AdvanceTo with millisecond clock values that must not go
 * backwards, while a subscription collects the processed arrivals to compare with Statistics and
 * Schedule. Operations that come as a prepare and a commit are tested for leaving the state alone
 * until the commit and for refusing a stale one. The later tests add event rules and cover
 * guaranteed, planned and summoned thieves.
 */
#include "features/customers/day/customer_day_authority_runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

// Returns the text of the thrown exception, or "" when the action completes, so a refusal that
// fails to happen shows up as a mismatch against the expected text. The exception type is not
// checked here; tests that care about it use EXPECT_THROW.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Collects arrival results for the whole life of a test, so results.size() counts the events
// raised since SetUp and not those of the latest step.
class CustomerDayAuthorityTest : public ::testing::Test {
public:
    // The default argument lets plain tests run without event rules, while a derived fixture can
    // pass its own.
    explicit CustomerDayAuthorityTest(std::shared_ptr<const RandomEventRules> rules = nullptr)
        : rig(MakeCatalog(), std::move(rules)) {}

    void SetUp() override {
        arrivals = rig.Authority->ArrivalProcessed().Subscribe(
            [this](const CustomerArrivalResult& result) { results.push_back(result); });
    }

    CustomerDayAuthorityRuntime& Day() { return *rig.Authority; }
    // Prepares and opens in one go with no variation. The runtime must not be Open or Closing at
    // this point, or PrepareDay throws.
    void Open(std::uint64_t seed = 42, std::int32_t businessDay = 1) {
        Day().OpenPreparedDay(Day().PrepareDay(0, seed, businessDay));
    }
    // The catalog holds seconds and the runtime's clock counts milliseconds, hence the factor of
    // 1000.
    std::int32_t DayLength() { return rig.Catalog->BusinessDayDurationSeconds() * 1000; }
    std::int32_t RefreshLength() { return rig.Catalog->Data().TrafficRefreshSeconds * 1000; }
    // The invariants every operation keeps.
    void ExpectInvariants() {
        // Call this between operations, not from an ArrivalProcessed handler: during the event the
        // entered count already includes the new customer but the processed count does not, so the
        // second balance would be off by one.
        const auto s = Day().Statistics();
        EXPECT_EQ(s.EnteredCustomers, s.DepartedCustomers + s.ActiveCustomers);
        // A processed arrival lands in exactly one of these five counters. A new kind of loss has
        // to be added to this sum as well.
        EXPECT_EQ(s.ProcessedArrivals, s.EnteredCustomers + s.ActiveLimitLosses + s.NoDemandCandidateLosses +
                                           s.PausedArrivalLosses + s.OnboardingSuppressedArrivalLosses);
        EXPECT_LE(s.PlannedArrivals, rig.Catalog->Data().MaximumDailyPlan);
    }

    // Declared before the subscription so that it is destroyed after it: members go in reverse
    // order, and the handler is gone before the runtime that raises the event.
    CustomerDayRig rig;
    Foundation::Subscription arrivals;
    std::vector<CustomerArrivalResult> results;
};

TEST_F(CustomerDayAuthorityTest, PreparingChangesNothingAndOpeningResetsTheDay) {
    const auto prepared = Day().PrepareDay(5, 99, 3);
    auto* day = dynamic_cast<const PreparedCustomerDay*>(prepared.get());
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(Day().State(), CustomerBusinessDayState::NotStarted);
    EXPECT_FALSE(Day().Schedule().has_value());
    EXPECT_EQ(day->BusinessDay, 3);
    EXPECT_EQ(day->VariationPercent, 5);
    // The requested 50 and 10 must plan the same count, which shows that an oversized variation is
    // reduced and not refused.
    EXPECT_EQ(Day().PrepareDay(50, 99, 3)->PlannedArrivals(), Day().PrepareDay(10, 99, 3)->PlannedArrivals())
        << "variation is clamped to the table's 10 %";
    // Six products at the baseline: the base count at neutral reputation.
    EXPECT_EQ(day->Candidates.size(), 6u);
    EXPECT_EQ(Day().PrepareDay(0, 1, 1)->PlannedArrivals(), rig.Catalog->BaseDailyCustomerCount());
    EXPECT_EQ(Day().CalculatePlannedCustomerCount(100, 1, 0), rig.Catalog->BaseDailyCustomerCount());

    std::vector<std::uint64_t> opened;
    auto sub = Day().DayOpened().Subscribe([&](const CustomerArrivalSchedule& s) {
        // The event comes at the end of opening, so a handler already sees the Open state.
        EXPECT_EQ(Day().State(), CustomerBusinessDayState::Open);
        opened.push_back(s.DaySeed());
    });
    // The PrepareDay calls made since do not invalidate this plan; seed 99 is what opens.
    Day().OpenPreparedDay(prepared);
    EXPECT_EQ(opened, std::vector<std::uint64_t>{99});
    EXPECT_EQ(Day().Statistics().PlannedArrivals, prepared->PlannedArrivals());
    EXPECT_EQ(ErrorOf([&] { Day().PrepareDay(0, 1, 4); }), "Complete the current customer day before opening another.");
    EXPECT_EQ(ErrorOf([&] { Day().OpenPreparedDay(prepared); }), "The current customer day has not completed.");
    // The day is still open here, yet the null argument is what gets reported, so that check comes
    // before the one on the state.
    EXPECT_THROW(Day().OpenPreparedDay(nullptr), Foundation::ArgumentNullError);
}

TEST_F(CustomerDayAuthorityTest, TheSameSeedAndOfferGiveTheSameDay) {
    // A second rig with its own runtime, so equal results can come only from equal inputs.
    auto other = CustomerDayRig();
    std::vector<CustomerArrivalResult> otherResults;
    auto sub = other.Authority->ArrivalProcessed().Subscribe(
        [&](const CustomerArrivalResult& r) { otherResults.push_back(r); });
    Open(1234);
    other.Authority->OpenPreparedDay(other.Authority->PrepareDay(0, 1234, 1));
    EXPECT_EQ(*Day().Schedule(), *other.Authority->Schedule());
    // One jump over the whole day still processes the arrivals one by one, giving one result per
    // planned entry.
    Day().AdvanceTo(DayLength());
    other.Authority->AdvanceTo(DayLength());
    EXPECT_EQ(results, otherResults);
    EXPECT_EQ(results.size(), static_cast<std::size_t>(Day().Statistics().PlannedArrivals));
    // Nobody leaves here, so once the store holds its active limit the later arrivals are lost to it.
    const auto cap = static_cast<std::size_t>(rig.Catalog->MaxActiveCustomers());
    // Without more arrivals than the cap the ActiveLimit branch below would never run and the test
    // would prove nothing about it.
    ASSERT_GT(results.size(), cap);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        if (i < cap) {
            EXPECT_EQ(r.Disposition, CustomerArrivalDisposition::Entered);
            ASSERT_TRUE(r.Customer.has_value());
            // The customer carries the seed of its plan entry, which ties the generated visitor to
            // the schedule.
            EXPECT_EQ(r.Customer->CustomerSeed, r.Arrival.CustomerSeed);
        } else {
            EXPECT_EQ(r.Disposition, CustomerArrivalDisposition::ActiveLimit);
            EXPECT_FALSE(r.Customer.has_value());
        }
    }
    EXPECT_EQ(Day().Statistics().ActiveLimitLosses, static_cast<std::int32_t>(results.size() - cap));
    ExpectInvariants();
}

TEST_F(CustomerDayAuthorityTest, ArrivalsComeDueWithTheClockAndTheDayClosesWithItsCustomers) {
    Open();
    const auto& entries = Day().Schedule()->Entries();
    // Copied as a value, so it stays the same whatever advancing does to the schedule.
    const std::int32_t second = entries[1].ScheduledTimeMilliseconds;
    // One millisecond short of the second entry, so just the first is due.
    Day().AdvanceTo(second - 1);
    EXPECT_EQ(results.size(), 1u);
    // Starts at -1 so that a handler that never runs fails the check for 2 below.
    std::int32_t entered = -1;
    auto sub = Day().ArrivalProcessed().Subscribe([&](const CustomerArrivalResult&) {
        entered = Day().Statistics().EnteredCustomers;
        EXPECT_EQ(Day().Statistics().ProcessedArrivals, 1) << "counted once the event has run";
    });
    Day().AdvanceTo(second);
    EXPECT_EQ(entered, 2);
    // The handler expects exactly one processed arrival, so it has to go before the rest of the
    // day is run.
    sub.Reset();
    EXPECT_EQ(ErrorOf([&] { Day().AdvanceTo(second - 1); }), "Customer business day time cannot move backwards.");
    EXPECT_THROW(Day().AdvanceTo(-1), Foundation::ArgumentOutOfRangeError);
    ExpectInvariants();

    // Time past the end is cut to the day length. Customers are still inside, so the day stops at
    // Closing and waits for them.
    Day().AdvanceTo(DayLength() + 5000);
    EXPECT_EQ(Day().ElapsedMilliseconds(), DayLength());
    EXPECT_EQ(Day().State(), CustomerBusinessDayState::Closing);
    const auto active = Day().Statistics().ActiveCustomers;
    // Plan indices 0 to active - 1 are the ones inside: nobody has left yet, and arrivals are lost
    // only after the store has filled up in plan order.
    for (std::int32_t i = 0; i < active; ++i) {
        EXPECT_TRUE(Day().MarkCustomerDeparted(i));
    }
    // A second departure of the same index returns false instead of throwing or counting twice.
    EXPECT_FALSE(Day().MarkCustomerDeparted(0));
    EXPECT_EQ(Day().State(), CustomerBusinessDayState::Completed);
    ExpectInvariants();
    Day().AdvanceTo(DayLength() + 9000);  // nothing happens outside an open day
    EXPECT_EQ(Day().ElapsedMilliseconds(), DayLength());
}

TEST_F(CustomerDayAuthorityTest, PausedAdmissionsLoseArrivalsAndClosingEndsTheDay) {
    Open();
    // The pause is given for this step alone, without going through SetAdmissionsPaused.
    Day().AdvanceSimulationTo(60000, true);
    // Arrivals lost to a pause are counted but raise no event, unlike those lost to the active
    // limit or to missing demand.
    EXPECT_TRUE(results.empty());
    EXPECT_GT(Day().Statistics().PausedArrivalLosses, 0);
    EXPECT_EQ(Day().ElapsedMilliseconds(), 60000);
    ExpectInvariants();

    Day().SetAdmissionsPaused(true);
    EXPECT_TRUE(Day().CloseDay());
    // Closing also lifts the pause, so it does not carry over past the open day.
    EXPECT_FALSE(Day().AdmissionsPaused());
    EXPECT_EQ(Day().State(), CustomerBusinessDayState::Completed);  // nobody inside
    EXPECT_FALSE(Day().CloseDay());
    EXPECT_EQ(ErrorOf([&] { Day().SetAdmissionsPaused(true); }),
              "Admissions can change only during the current open day.");
}

TEST_F(CustomerDayAuthorityTest, AnArrivalWithNothingOnOfferIsLost) {
    Open();
    // Emptied after opening, which shows that an arrival looks at the offer when it comes due and
    // not at the candidates captured for planning.
    rig.Source->Offered.clear();
    Day().AdvanceTo(Day().Schedule()->Entries()[0].ScheduledTimeMilliseconds);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Disposition, CustomerArrivalDisposition::NoDemandCandidates);
    EXPECT_FALSE(results[0].Customer.has_value());
    EXPECT_EQ(Day().Statistics().NoDemandCandidateLosses, 1);
    ExpectInvariants();
}

TEST_F(CustomerDayAuthorityTest, TheTrafficFollowsTheAssortmentAtRefreshPoints) {
    Open();
    // A copy, because the refresh below installs new entries in the runtime's schedule.
    const auto before = *Day().Schedule();
    // Unchanged product count: nothing changes, even with other products on offer.
    rig.Source->Offered = Products(6);
    // Still six products, one of them different: the refresh reacts to the number of products, not
    // to which they are.
    rig.Source->Offered[0] = Product("other", 3, 300);
    Day().AdvanceTo(RefreshLength());
    EXPECT_EQ(Day().Schedule()->Entries(), before.Entries());

    // Twenty more products bring more customers for the rest of the day; processed arrivals stay.
    rig.Source->Offered = Products(26);
    // Taken before the second refresh point, so it covers just the entries that were already
    // history when the schedule was replanned.
    const std::int32_t processed = Day().Statistics().ProcessedArrivals;
    Day().AdvanceTo(2 * RefreshLength() + 1);
    const auto& after = Day().Schedule()->Entries();
    EXPECT_GT(static_cast<std::int32_t>(after.size()), before.PlannedCustomerCount());
    for (std::int32_t i = 0; i < processed; ++i) {
        EXPECT_EQ(after[static_cast<std::size_t>(i)], before.Entries()[static_cast<std::size_t>(i)]);
    }
    // Indices stay equal to positions after a replan; departures and later commits find their
    // entry by that number.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].PlanIndex, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(Day().Schedule()->DaySeed(), before.DaySeed());
    ExpectInvariants();
}

TEST_F(CustomerDayAuthorityTest, PromotionTrafficAndSpecialDays) {
    // One above the permitted 0 to 20; a value outside the range is refused, not clamped.
    Day().AdditionalNaturalCustomers = [] { return 21; };
    EXPECT_EQ(ErrorOf([&] { Day().PrepareDay(0, 1, 1); }), "Invalid permanent promotion traffic.");
    Day().AdditionalNaturalCustomers = [] { return 3; };
    Day().SpecialTrafficPercent = [](std::int32_t day) { return day == 2 ? 50 : 0; };
    Day().SpecialEventKey = [](std::int32_t day) { return day == 2 ? std::optional<std::string>("fair") : std::nullopt; };
    const std::int32_t base = rig.Catalog->BaseDailyCustomerCount();
    EXPECT_EQ(Day().PrepareDay(0, 1, 1)->PlannedArrivals(), base + 3);
    const auto special = Day().PrepareDay(0, 1, 2);
    // Promotion customers are added before the percentage, and a fraction rounds up. With a base
    // of 22: 25 * 3 / 2 is 37 in integer division, and the odd remainder makes it 38.
    EXPECT_EQ(special->PlannedArrivals(), (base + 3) * 3 / 2 + ((base + 3) % 2 ? 1 : 0));  // ceiling
    EXPECT_EQ(dynamic_cast<const PreparedCustomerDay&>(*special).SpecialEventKey, "fair");
    // Traffic beyond the day's budget is cut to it (and reported), never a day that cannot open.
    std::vector<std::string> warnings;
    Day().Warning = [&](std::string_view message) { warnings.emplace_back(message); };
    Day().SpecialTrafficPercent = [](std::int32_t) { return 10000; };
    EXPECT_EQ(Day().PrepareDay(0, 1, 1)->PlannedArrivals(), rig.Catalog->Data().MaximumDailyPlan);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("technical budget"), std::string::npos);
}

TEST_F(CustomerDayAuthorityTest, ServiceDaySettlementIsPreparedThenCommittedOnce) {
    Open();
    // Leaves the day in Closing with customers inside, which is not yet enough to settle.
    Day().AdvanceTo(DayLength());
    const auto active = Day().Statistics().ActiveCustomers;
    Shared::CustomerQualitySummaryDto quality{1, 100, 1, 0, 0};
    EXPECT_EQ(ErrorOf([&] { Day().PrepareServiceDay(1, quality); }),
              "Service quality can settle only after the completed customer day.");
    for (std::int32_t i = 0; i < active; ++i) {
        Day().MarkCustomerDeparted(i);
    }
    EXPECT_EQ(ErrorOf([&] { Day().PrepareServiceDay(1, {1, 500, 1, 0, 0}); }), "Customer quality aggregate is invalid.");
    const auto prepared = Day().PrepareServiceDay(1, quality);
    // Neutral 60 smoothed over 5 days toward 100: (60 * 4 + 100) / 5 = 68.
    EXPECT_EQ(prepared.ReputationScore, 68);
    // Preparing only computes the new score; the old one stands until the commit.
    EXPECT_EQ(Day().ReputationScore(), 60);
    Day().CommitServiceDay(prepared);
    EXPECT_EQ(Day().ReputationScore(), 68);
    EXPECT_EQ(Day().LastQualityDay(), 1);
    // The first commit changed the state this settlement was computed from, so the same object
    // cannot be applied twice.
    EXPECT_EQ(ErrorOf([&] { Day().CommitServiceDay(prepared); }), "Service settlement is stale.");
    // Day 1 is already settled, so preparing it again keeps 68. Smoothing a second time would have
    // given (68 * 4 + 100) / 5 = 74.4.
    const auto again = Day().PrepareServiceDay(1, quality);
    EXPECT_EQ(again.ReputationScore, 68);
    Day().CommitServiceDay(again);
    EXPECT_EQ(Day().ReputationScore(), 68);
    EXPECT_EQ(ErrorOf([&] { Day().PrepareServiceDay(0, quality); }),
              "Service quality can settle only after the completed customer day.");
    // The two ends of the score range: reputation moves traffic by at most 15 % either way.
    EXPECT_DOUBLE_EQ(Day().ReputationTrafficMultiplier(100), 1.15);
    EXPECT_DOUBLE_EQ(Day().ReputationTrafficMultiplier(0), 0.85);
}

TEST_F(CustomerDayAuthorityTest, RecruitedCustomersJoinTheOpenDay) {
    EXPECT_EQ(ErrorOf([&] { Day().PrepareRecruitedCustomer(); }), "请先开店");
    Open();
    Day().AdvanceTo(1);
    const auto recruited = Day().PrepareRecruitedCustomer();
    EXPECT_TRUE(recruited.Arrival.Recruited);
    // The recruit takes the index of the next unprocessed arrival, so it goes in ahead of the
    // customers still planned.
    EXPECT_EQ(recruited.Arrival.PlanIndex, Day().Statistics().ProcessedArrivals);
    EXPECT_EQ(Day().Statistics().EnteredCustomers, static_cast<std::int32_t>(results.size()));  // preparing changes nothing
    const auto planned = Day().Statistics().PlannedArrivals;
    Day().CommitRecruitedCustomer(recruited);
    // A recruit is added to the plan, so the count grows by one; a summoned event replaces an
    // entry instead.
    EXPECT_EQ(Day().Statistics().PlannedArrivals, planned + 1);
    EXPECT_EQ(Day().Schedule()->Entries()[static_cast<std::size_t>(recruited.Arrival.PlanIndex)], recruited.Arrival);
    ExpectInvariants();

    const auto stale = Day().PrepareRecruitedCustomer();
    // Moving the clock between prepare and commit is enough to make the preparation stale.
    Day().AdvanceTo(2);
    EXPECT_EQ(ErrorOf([&] { Day().CommitRecruitedCustomer(stale); }), "Stale recruited customer.");
    EXPECT_EQ(ErrorOf([&] { Day().PrepareSummonedEvent("event.thief"); }), "此会话未配置随机事件。");
}

TEST_F(CustomerDayAuthorityTest, CompletedSalesEstablishCategoryDemand) {
    rig.Source->Offered = {Product("tea", 3, 300, ProductConsumptionGroup::Everyday, "7")};
    Open();
    Shared::CustomerEntityStateDto customer;
    customer.Outcome = Shared::CustomerShoppingOutcome::Purchased;
    // Purchased alone does not count as a sale; the checkout stage must be Completed too.
    EXPECT_THROW(Day().RecordCompletedSale(customer), Foundation::ArgumentError);
    customer.CheckoutStage = Shared::CustomerCheckoutStage::Completed;
    Shared::CheckoutItemDto item;
    // Just the product id is set. The category "7" in the save comes from the product offered when
    // the day opened.
    item.ProductId = "tea";
    customer.Items.push_back(item);
    Day().RecordCompletedSale(customer);
    EXPECT_EQ(Day().CaptureSave().SoldCategories, std::vector<std::string>{"7"});
}

// With the event rules: the first thief of a store and planned thieves.
class CustomerDayThiefTest : public CustomerDayAuthorityTest {
public:
    // The suite's set-up runs before the first fixture is constructed, so rules is already filled
    // when it is passed on. The tests of this suite share that one object, so changing it in one
    // would affect the others.
    CustomerDayThiefTest() : CustomerDayAuthorityTest(rules) {}
    static inline std::shared_ptr<FakeEventRules> rules;
    static void SetUpTestSuite() { rules = std::make_shared<FakeEventRules>(); }
    static void TearDownTestSuite() { rules.reset(); }
};

TEST_F(CustomerDayThiefTest, TheFirstNaturalThiefComesOnceAfterItsStartTime) {
    // Stays true for the whole test, so it is the runtime and not the hook that keeps a second
    // thief from coming.
    bool needsThief = true;
    Day().NeedsFirstNaturalThief = [&] { return needsThief; };
    Open(42, 2);
    Day().AdvanceTo(rules->Thief.StartMilliseconds - 1);
    for (const auto& r : results) {
        EXPECT_TRUE(r.Arrival.RandomEventId.empty());
    }
    Day().AdvanceTo(rules->Thief.StartMilliseconds);
    ASSERT_FALSE(results.empty());
    const auto& thief = results.back();
    EXPECT_EQ(thief.Arrival.RandomEventId, "event.thief");
    EXPECT_EQ(thief.Arrival.ScheduledTimeMilliseconds, rules->Thief.StartMilliseconds);
    // Index 0 gives 42 ^ (1 * constant); without the + 1 its product would be 0 and the seed would
    // equal the day's own. The unsigned product simply wraps at 64 bits.
    EXPECT_EQ(thief.Arrival.CustomerSeed,
              42ULL ^ ((static_cast<std::uint64_t>(thief.Arrival.PlanIndex) + 1) * 0xD6E8FEB86659FD93ULL));
    EXPECT_EQ(thief.Disposition, CustomerArrivalDisposition::Entered);
    const auto count = results.size();
    Day().AdvanceTo(rules->Thief.StartMilliseconds + 20000);
    for (std::size_t i = count; i < results.size(); ++i) {
        EXPECT_TRUE(results[i].Arrival.RandomEventId.empty());
    }
    EXPECT_EQ(Day().CaptureSave().GuaranteedFirstThiefIndex, thief.Arrival.PlanIndex);
    ExpectInvariants();
}

TEST_F(CustomerDayThiefTest, NoThiefBeforeItsFirstArrivalDayAndPlannedThievesWaitForTheFirst) {
    Day().NeedsFirstNaturalThief = [] { return true; };
    Open(42, 1);  // the thief's first day is 2
    Day().AdvanceTo(rules->Thief.StartMilliseconds + 1000);
    for (const auto& r : results) {
        EXPECT_TRUE(r.Arrival.RandomEventId.empty());
    }

    // Uses a rig with its own rules, because the changes made here must not reach the object
    // shared by the suite.
    CustomerDayRig planned(MakeCatalog(), [] {
        auto r = std::make_shared<FakeEventRules>();
        r->PlannedThieves = {0};
        r->ThiefData.FirstArrivalDay = 1;
        return r;
    }());
    std::vector<CustomerArrivalResult> seen;
    auto sub = planned.Authority->ArrivalProcessed().Subscribe([&](const CustomerArrivalResult& r) { seen.push_back(r); });
    planned.Authority->NeedsFirstNaturalThief = [] { return true; };
    planned.Authority->OpenPreparedDay(planned.Authority->PrepareDay(0, 8, 1));
    // The plan does mark entry 0 as a thief; the mark is dropped only when the arrival comes due
    // while the store still needs its first one.
    ASSERT_EQ(planned.Authority->Schedule()->Entries()[0].RandomEventId, "event.thief");
    planned.Authority->AdvanceTo(planned.Authority->Schedule()->Entries()[0].ScheduledTimeMilliseconds);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].Arrival.RandomEventId.empty()) << "a planned thief comes as an ordinary customer";
}


TEST(CustomerDayEventPlanTest, ThiefWavesJoinTheScheduleInTimeOrder) {
    auto rules = std::make_shared<FakeEventRules>();
    // Two waves, of two members and one, which accounts for the three extra arrivals expected
    // below.
    rules->Waves = std::vector<std::int32_t>{2, 1};
    CustomerDayRig rig(MakeCatalog(), rules);
    auto& day = *rig.Authority;
    const auto plain = day.PrepareDay(0, 9, 1);  // before the thief's first day: no waves
    const auto withWaves = day.PrepareDay(0, 9, 2);
    ASSERT_EQ(withWaves->PlannedArrivals(), plain->PlannedArrivals() + 3);
    const auto& entries = dynamic_cast<const PreparedCustomerDay&>(*withWaves).Schedule.Entries();
    std::vector<std::pair<std::int32_t, std::uint64_t>> thieves;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].PlanIndex, static_cast<std::int32_t>(i));
        if (i > 0) {
            // Equal times are allowed; just a step backwards would break the order in which
            // arrivals come due.
            EXPECT_GE(entries[i].ScheduledTimeMilliseconds, entries[i - 1].ScheduledTimeMilliseconds);
        }
        if (entries[i].RandomEventId == "event.thief") {
            thieves.emplace_back(entries[i].ScheduledTimeMilliseconds, entries[i].CustomerSeed);
        }
    }
    // The third thief opens wave 1 at 1 * 60000 + 30000 = 90000. Its factor is 17 and not 3, which
    // fits 16 * w + m + 1: the seed depends on the wave and the place in it, not on a running
    // count.
    const auto seed = [](std::uint64_t k) { return 9ULL ^ (k * 0xD6E8FEB86659FD93ULL); };
    // Wave w, member m at w * cooldown + start + m * interval.
    EXPECT_EQ(thieves, (std::vector<std::pair<std::int32_t, std::uint64_t>>{
                           {30000, seed(1)}, {35000, seed(2)}, {90000, seed(17)}}));

    // A day restored on an earlier business day loses the events it may not have.
    day.OpenPreparedDay(withWaves);
    const auto save = day.CaptureSave();
    // Restoring needs a fresh runtime, so the saved day goes into a second rig with the same
    // rules.
    CustomerDayRig restored(MakeCatalog(), rules);
    restored.Module->RestoreSave(save);
    // Day 1 lies before the thief's first day, and the clock has not moved, so the whole schedule
    // is still pending and loses its events. The entries remain as ordinary customers.
    restored.Authority->SuppressIneligiblePendingEvents(1);
    for (const auto& entry : restored.Authority->Schedule()->Entries()) {
        EXPECT_TRUE(entry.RandomEventId.empty());
    }
}

TEST(CustomerDayEventPlanTest, SummonedVisitorsTakeThePlannedSlot) {
    auto rules = std::make_shared<FakeEventRules>();
    CustomerDayRig rig(MakeCatalog(), rules);
    auto& day = *rig.Authority;
    EXPECT_EQ(ErrorOf([&] { day.PrepareSummonedEvent("event.thief"); }), "请先开门营业，再召唤随机事件。");
    day.OpenPreparedDay(day.PrepareDay(0, 9, 2));
    EXPECT_EQ(ErrorOf([&] { day.PrepareSummonedEvent("event.fire"); }), "Unknown random event: event.fire");
    const auto planned = day.Statistics().PlannedArrivals;
    // Copied before the commit overwrites this entry, so the comparisons below use the original
    // seed and phase.
    const auto next = day.Schedule()->Entries()[0];
    const auto summoned = day.PrepareSummonedEvent("event.thief");
    EXPECT_EQ(summoned.Arrival.CustomerSeed, next.CustomerSeed);
    EXPECT_EQ(summoned.Arrival.Phase, next.Phase);
    ASSERT_TRUE(summoned.Customer.has_value());
    day.CommitSummonedEvent(summoned);
    EXPECT_EQ(day.Statistics().PlannedArrivals, planned);
    EXPECT_EQ(day.Schedule()->Entries()[0].RandomEventId, "event.thief");
    EXPECT_EQ(day.Statistics().EnteredCustomers, 1);
    // The commit used up the slot that was prepared for, so repeating it is refused instead of
    // admitting a second thief.
    EXPECT_EQ(ErrorOf([&] { day.CommitSummonedEvent(summoned); }), "Stale summoned event plan.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
