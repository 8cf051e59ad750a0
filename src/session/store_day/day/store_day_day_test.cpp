// Day opening, operating charges, the settlement, store progress and the delivery step.

#include <gtest/gtest.h>

#include <set>

#include "features/economy/shared/economy_json.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::StoreDay::Shared::StoreDayChargesDto;
using Features::StoreDay::Shared::StoreDayPhase;
using Testing::StoreRoom;
using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

TEST(StoreDayOpeningTest, TheDaySeedIsTheFnvChainOfTheSessionEpochDayAndTick) {
    // A fixed value pins the whole chain, so a change in the order or width of the hashed parts
    // shows up here even if the code still agrees with itself.
    EXPECT_EQ(StoreDayOpeningContext::ComputeSeed("abc", 1, 2, 3), 0xc262a2404300f935ULL);
    // The chain value before the tick, for a tick that cancels it.
    std::uint64_t h = StoreDayOpeningContext::OffsetBasis;
    // Repeats the chain by hand: each character, then the epoch 1, then the day 2, each step being
    // an exclusive or followed by a multiplication by the prime.
    for (const char c : std::string("abc")) {
        h = (h ^ static_cast<std::uint8_t>(c)) * StoreDayOpeningContext::Prime;
    }
    h = (h ^ 1u) * StoreDayOpeningContext::Prime;
    h = (h ^ 2u) * StoreDayOpeningContext::Prime;
    // With the tick equal to h, the last exclusive or gives 0, and 0 times the prime is still 0.
    // The expected result is the offset basis, so a chain that ends in zero is replaced by it.
    EXPECT_EQ(StoreDayOpeningContext::ComputeSeed("abc", 1, 2, static_cast<std::int64_t>(h)),
              StoreDayOpeningContext::OffsetBasis);
    // Text beyond ASCII is hashed by its UTF-16 code units: U+00E9 is one unit, U+1D11E two.
    auto chain = [](std::vector<std::uint16_t> units) {
        // Expected chain for a text whose epoch, day and tick are all 0. An exclusive or with 0
        // changes nothing, so each of the three adds just one multiplication; the last one is in
        // the return.
        std::uint64_t value = StoreDayOpeningContext::OffsetBasis;
        for (const auto unit : units) {
            value = (value ^ unit) * StoreDayOpeningContext::Prime;
        }
        value = (value ^ 0u) * StoreDayOpeningContext::Prime;
        value = (value ^ 0u) * StoreDayOpeningContext::Prime;
        return value * StoreDayOpeningContext::Prime;
    };
    // The literals are UTF-8, two bytes here and four in the next case, so hashing bytes instead
    // of code units would fail both checks. For U+1D11E, subtracting 0x10000 leaves 0xD11E; its
    // upper bits 0x34 give 0xD834 and its lower ten bits 0x11E give 0xDD1E.
    EXPECT_EQ(StoreDayOpeningContext::ComputeSeed("\xC3\xA9", 0, 0, 0), chain({0x00E9}));
    EXPECT_EQ(StoreDayOpeningContext::ComputeSeed("\xF0\x9D\x84\x9E", 0, 0, 0), chain({0xD834, 0xDD1E}));
}

TEST(StoreDayOpeningTest, TheVariationStaysWithinItsPercent) {
    std::set<std::int32_t> seen;
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        // The multiplier spreads the small counter over all 64 bits; the product wraps, which is
        // well defined for unsigned values.
        const auto variation = StoreDayOpeningContext::Variation(seed * 0x9E3779B97F4A7C15ULL, 10);
        EXPECT_GE(variation, -10);
        EXPECT_LE(variation, 10);
        seen.insert(variation);
    }
    // A percent of 10 allows 2 * 10 + 1 = 21 values, so together with the bounds above this proves
    // that both ends are reached.
    EXPECT_EQ(seen.size(), 21u) << "every value of -10 to 10 occurs";
    // With a percent of 0 the range has a single value, whatever the seed.
    EXPECT_EQ(StoreDayOpeningContext::Variation(0xffffffffffffffffULL, 0), 0);
    // For a percent of 1 the seed is taken modulo 3 and shifted down by 1. The largest seed is
    // divisible by 3, so the result is -1. The right side is unsigned and wraps to its maximum,
    // which is also what -1 converts to in the comparison.
    EXPECT_EQ(StoreDayOpeningContext::Variation(0xffffffffffffffffULL, 1), (0xffffffffffffffffULL % 3) - 1);
}

// Gives each test a fresh room with a started host and fixed daily charges. Store() dereferences
// the host's store, so it is meant for use after SetUp has added the host.
class StoreDayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.AddHost();
        room.StartHost();
    }
    StoreDayRuntimeSession& Store() { return *room.Host().Store; }

    // Runs while room is still being constructed, so it must not touch room. The fixed balance row
    // lets the tests below state their totals as plain numbers.
    Testing::StoreRoomOptions Options() {
        Testing::StoreRoomOptions options;
        options.Balance = Testing::StoreBalance([](Json::Value& row) {
            DataTables::Testing::Set(row, "DailyBaseRentCents", Json::Value::Integer(20000));
            DataTables::Testing::Set(row, "DailyExpansionRentCents", Json::Value::Integer(5000));
            DataTables::Testing::Set(row, "DailyBaseElectricityCents", Json::Value::Integer(3000));
        });
        return options;
    }

    StoreRoom room{Options()};
};

TEST_F(StoreDayHostTest, ChargesAddTheRentOfOpenedExpansionsAndTheEquipmentsElectricity) {
    auto& settlement = Store().Settlement();
    const auto base = settlement.CaptureOperatingCharges(1);
    EXPECT_EQ(base.RentCents, 20000);
    // The new store's own equipment (its layout's) draws beside the base.
    const auto equipment = room.Host().Device->Construction().Facilities().EquipmentElectricityCents();
    // Without this check, equipment that draws nothing would let the next comparison pass without
    // proving that its electricity is added.
    EXPECT_GT(equipment, 0);
    EXPECT_EQ(base.ElectricityCents, 3000 + equipment);
    EXPECT_EQ(base.WagesCents, 0);

    // Both lambdas capture these locals by reference, so the later assignments change the next
    // capture without configuring the facilities again.
    std::int32_t expansions = 2;
    std::int64_t electricity = 700;
    Store().ConfigureOperatingFacilities([&] { return expansions; }, [&] { return electricity; });
    Store().Services().DailyWagesCents = [] { return std::int64_t{1200}; };
    const auto charges = settlement.CaptureOperatingCharges(1);
    // Rent is 20000 + 2 * 5000 = 30000. Electricity is 3000 + 700 = 3700: the configured source
    // takes the place of the equipment's draw instead of adding to it. With wages of 1200 the
    // total is 34900.
    EXPECT_EQ(charges.RentCents, 30000);
    EXPECT_EQ(charges.ElectricityCents, 3700);
    EXPECT_EQ(charges.WagesCents, 1200);
    EXPECT_EQ(charges.TotalCents(), 34900);

    expansions = -1;
    // The inner catch checks the message and rethrows, so the outer macro can still check the
    // exception's type.
    EXPECT_THROW(
        {
            try {
                settlement.CaptureOperatingCharges(1);
            } catch (const Foundation::InvalidOperationError& error) {
                EXPECT_STREQ(error.what(), "Invalid operating facilities.");
                throw;
            }
        },
        Foundation::InvalidOperationError);
    // The expansions are valid again, which leaves the electricity as the sole cause: adding the
    // base 3000 to the largest 64-bit value must throw, not wrap to a negative charge.
    expansions = 1;
    electricity = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(settlement.CaptureOperatingCharges(1), Foundation::OverflowError);
}

TEST_F(StoreDayHostTest, TheSettlementPaysTheLockedChargesAndReportsTheDay) {
    // The customer day runs to its end with nobody coming in.
    auto& day = Store().Customers()->Runtime();
    day.OpenDay(100, 1, 0, 7);
    // The balance gives the duration in seconds and the day's clock takes milliseconds.
    day.AdvanceTo(Store().Balance()->BusinessDayDurationSeconds() * 1000);
    // Captured after the clock has moved, so it lists the plans still active at the end. No
    // customers are simulated here, so each one is marked as departed by hand to let the day reach
    // Completed.
    const auto save = day.CaptureSave();
    for (const auto index : save.ActivePlanIndices.value_or(std::vector<std::int32_t>{})) {
        day.MarkCustomerDeparted(index);
    }
    ASSERT_EQ(day.State(), Features::StoreDay::Server::CustomerBusinessDayState::Completed);
    auto& settlement = Store().Settlement();
    StoreDayChargesDto charges;
    charges.RentCents = 20000;
    charges.ElectricityCents = 3000;
    // Read before planning, as the base for the closing balance expected below.
    const std::int64_t primary = Store().EconomyAuthority()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);

    const auto plan = settlement.PlanDailySettlement(3, charges);
    ASSERT_TRUE(plan.Plan().Accepted());
    // The payment is read from the first event, so the count has to hold before the index is used.
    ASSERT_EQ(plan.Plan().Events().size(), 1u);
    std::optional<Features::Economy::Shared::EconomyCommitDto> payment;
    ASSERT_TRUE(Features::Economy::Shared::EconomyJson::TryRead(*plan.Plan().Events()[0].Payload, payment));
    EXPECT_EQ(payment->TransactionId, "day.3.settlement");
    // The payment is the negated sum of the charges, 20000 + 3000.
    EXPECT_EQ(payment->Delta, -23000);
    const auto& report = plan.Report();
    EXPECT_TRUE(report.HasDetails);
    EXPECT_EQ(report.DayNumber, 3);
    EXPECT_EQ(report.CarOrders, 0);
    // With no curbside orders, retail is the whole revenue.
    EXPECT_EQ(report.RevenueCents, report.RetailRevenueCents);
    EXPECT_EQ(report.RentCents, 20000);
    EXPECT_EQ(report.ElectricityCents, 3000);
    // The plan is never committed in this test, so this balance is a forecast: the current balance
    // less the charges, with the day's revenue not added a second time.
    EXPECT_EQ(report.ClosingBalanceCents, primary - 23000);
    EXPECT_EQ(report.Level, 1);

    // A curbside order of the day adds its revenue and cost; one of another day is left out.
    Features::Curbside::Shared::CurbsideState car;
    car.Day = 3;
    car.DailyCompleted = 2;
    car.DailyRevenueCents = 4500;
    car.DailyCostCents = 1500;
    // The lambda ignores the requested day and returns the captured car, so the settlement itself
    // has to compare the state's day with its own. Changing car.Day to 2 further down is enough to
    // have the orders left out.
    Store().Services().CurbsideDay = [&](std::int32_t) { return std::optional(car); };
    const auto withCar = settlement.PlanDailySettlement(3, charges).Report();
    EXPECT_EQ(withCar.CarOrders, 2);
    EXPECT_EQ(withCar.CarRevenueCents, 4500);
    EXPECT_EQ(withCar.RevenueCents, 4500 + withCar.RetailRevenueCents);
    // The curbside cost comes on top of the retail cost, which the first report already holds.
    EXPECT_EQ(withCar.SoldCostCents, 1500 + report.SoldCostCents);
    car.Day = 2;
    EXPECT_EQ(settlement.PlanDailySettlement(3, charges).Report().CarOrders, 0);

    // A refused progress plan is the day's plan: no closing balance and nothing committed to the customer day.
    Store().Services().StoreProgression = [](std::int32_t, std::int32_t, bool, std::int32_t) {
        return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "progress refused");
    };
    const auto refused = settlement.PlanDailySettlement(3, charges);
    EXPECT_FALSE(refused.Plan().Accepted());
    // The refusal's own detail comes through unchanged, so the caller learns why the day could not
    // be settled.
    EXPECT_EQ(refused.Plan().Detail(), "progress refused");
    EXPECT_EQ(refused.Report().ClosingBalanceCents, 0);
}

TEST_F(StoreDayHostTest, StoreProgressIsQueuedOnlyWhileTheDayRunsAndNoSystemPlanWaits) {
    int progressPlans = 0;
    Store().Services().StoreProgression = [&](std::int32_t, std::int32_t, bool completed, std::int32_t) {
        EXPECT_FALSE(completed);
        ++progressPlans;
        // The plan carries an event, so it would have something to commit if it were queued during
        // preparation; the empty queue below therefore means that progress was not planned at all.
        return Plan::Accept([] {}, {Networking::Protocol::DomainEventRecord{9000, 1, std::string("{}")}});
    };
    auto& commands = room.Host().Server().Commands();
    Store().Settlement().ObserveSalesProgress(50);
    EXPECT_EQ(progressPlans, 0) << "preparation";
    EXPECT_EQ(commands.QueuedSystemPlanCount(), 0);

    ASSERT_TRUE(room.Host().Store->Client()->TryOpenStoreDay(StoreRoom::NewRequestId()));
    // Opening is a request from the client, so the room has to step until the replica shows the
    // Open phase.
    ASSERT_TRUE(room.StepUntil([&] { return Store().Replica()->Phase() == StoreDayPhase::Open; }));
    // From here progress is accepted without a change, in place of the plan with an event, so that
    // the plan enqueued by hand below is the one that waits.
    Store().Services().StoreProgression = [&](std::int32_t, std::int32_t, bool, std::int32_t) {
        ++progressPlans;
        return Plan::AcceptNoChange();
    };
    ASSERT_TRUE(room.StepUntil([&] { return progressPlans > 0; }));
    // Running the room may ask for progress several times, so the count is remembered and not
    // compared with a fixed number.
    const int seen = progressPlans;
    // The room is not stepped between this and the observation, so the plan is still waiting when
    // progress is observed.
    commands.EnqueueSystemPlan("test-waiting", Plan::Accept([] {}, {Networking::Protocol::DomainEventRecord{
                                                                      9000, 1, std::string("{}")}}));
    Store().Settlement().ObserveSalesProgress(50);
    EXPECT_EQ(progressPlans, seen) << "a queued system plan comes first";
}

TEST_F(StoreDayHostTest, TheOpeningParametersCountReadyPlayersAndDeliveriesNeedTheStack) {
    // The arguments are the day 1 and the tick 7, as the seed check below confirms by hashing them
    // with the router's session and epoch.
    const auto parameters = Store().Opening()->CaptureOpeningParameters(1, 7);
    EXPECT_EQ(parameters.OpeningPlayerCount(), 1);
    EXPECT_EQ(parameters.StoreScalePercent(), Store().Balance()->BaseStoreScalePercent());
    const auto& router = room.Host().Router();
    EXPECT_EQ(parameters.DaySeed(), StoreDayOpeningContext::ComputeSeed(router.SessionId(), router.AuthorityEpoch(), 1, 7));
    EXPECT_TRUE(Store().Opening()->IsAuthorizedToOpen(Testing::HostId));
    // Neither an unknown player nor a blank id may open the day.
    EXPECT_FALSE(Store().Opening()->IsAuthorizedToOpen("stranger"));
    EXPECT_FALSE(Store().Opening()->IsAuthorizedToOpen(" "));
    EXPECT_EQ(Store().Opening()->CaptureNextDayVoters(), std::vector<std::string>{Testing::HostId});

    Features::Orders::Shared::OrderStateDto order;
    order.OrderId = "order.7";
    order.ActorPlayerId = Testing::HostId;
    order.ProductId = "product.cola";
    order.UnitsPerBox = 24;
    order.BoxCount = 2;
    // The order is accepted first and then planned again unchanged, so the cleared delivery ground
    // is the one difference behind the refusal.
    EXPECT_TRUE(Store().Settlement().PlanOrderDelivery(order, 1).Accepted());
    Store().Settlement().SetDeliveryGround({});
    const auto refused = Store().Settlement().PlanOrderDelivery(order, 1);
    EXPECT_FALSE(refused.Accepted());
    EXPECT_EQ(refused.Rejection(), Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
    EXPECT_EQ(refused.Detail(), "Delivery settings or authority are unavailable.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
