/*
 * These tests check how the business growth tree behaves when it is absent, disabled or fed facts
 * it cannot book. They build a store host from an adjusted balance, reach the growth wiring
 * through the session, and compare effects, captured state, warnings and command revisions. Two
 * tests push broken facts, one straight into ObserveBusinessFacts and one through the command
 * queue. In both, the bad fact is dropped with a warning and the surrounding work carries on.
 */
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/log.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace Testing;
using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
using Effects = BusinessGrowthWiring::Effects;

using Host = StoreHost;

// The effects a store has without any growth bonus; the host's view and the client's view must
// both fall back to them.
void ExpectDefaults(const Effects& effects) {
    EXPECT_EQ(effects.CheckoutSlots, 8);
    EXPECT_EQ(effects.PlaceMilliseconds, 700);
    EXPECT_EQ(effects.ShelfCapacityPercent, 100);
}

TEST(BusinessGrowthWiringTest, APermanentPurchaseIsRoundedUpToAWholeCent) {
    struct Case {
        std::int64_t Amount;
        std::int32_t Percent;
        std::int64_t Expected;
    };
    // 1001 cents at 10 % off is 900.9, which becomes 901, while 1000 gives exactly 900. The 0 %
    // and 100 % rows pin the ends of the range, and a zero amount stays zero.
    for (const auto& c : {Case{1001, 10, 901}, Case{1000, 10, 900}, Case{1001, 0, 1001}, Case{1001, 100, 0},
                          Case{0, 10, 0}}) {
        EXPECT_EQ(BusinessGrowthWiring::QuotePermanentPurchase(c.Amount, c.Percent), c.Expected)
            << c.Amount << " at " << c.Percent << " %";
    }
}

TEST(BusinessGrowthWiringTest, WithoutTheTreeTheStoreRunsOnTheDefaultEffects) {
    // With the feature off there is no wiring object at all, so callers must expect null; the
    // checkout stations still report their 8 slots.
    Host off(StoreBalanceWith({{"BusinessGrowth", false}}));
    EXPECT_EQ(off.session.BusinessGrowth(), nullptr);
    EXPECT_FALSE(off.session.IsRunning(StoreDayFeature::StockCosts)) << "the ledger lives in the tree";
    EXPECT_EQ(off.session.CheckoutStations().Effects().CheckoutSlots, 8);

    // Here the feature runs but its balance record is disabled: the wiring exists and answers with
    // the defaults.
    auto balance = StoreBalance();
    balance.BusinessGrowth.Enabled = false;
    Host disabled(balance);
    ASSERT_NE(disabled.session.BusinessGrowth(), nullptr);
    ExpectDefaults(disabled.session.BusinessGrowth()->AuthorityBusinessEffects());
    ExpectDefaults(disabled.session.BusinessGrowth()->ClientBusinessEffects());
}

TEST(BusinessGrowthWiringTest, AnInvestmentPast64BitsIsSkippedAndLogged) {
    Host host(StoreBalance());
    auto& growth = *host.session.BusinessGrowth();
    auto state = growth.Authority()->Capture();
    growth.BusinessRules()->AdvanceDay(state, growth.Today(), false);
    state.DailyInvestmentCents.assign(6, 0);
    // One cent short of overflow: the debit of 1 cent below would push this counter past the
    // 64-bit maximum.
    state.DailyInvestmentCents[4] = std::numeric_limits<std::int64_t>::max();
    // Copied after the day advance and the setup, so the comparison sees only what
    // ObserveBusinessFacts changes.
    const auto before = state;
    Features::Economy::Shared::EconomyCommitDto spend;
    spend.TransactionId = "project.1";
    spend.Kind = Features::Economy::Shared::EconomyTransactionKind::Debit;
    spend.Reason = Features::Economy::Shared::EconomyTransactionReason::ProjectInvestment;
    spend.Delta = -1;
    const Plan plan = Plan::Accept([] {}, {{Features::Economy::Shared::EconomyWireContract::CommitEventTypeId, 1,
                                            Networking::Protocol::Mapping::RecordJson::Write(spend)}});
    EXPECT_NO_THROW(growth.ObserveBusinessFacts(plan, state));
    EXPECT_EQ(state, before) << "the fact is skipped whole";
    EXPECT_EQ(host.sink->Count(Engine::LogLevel::Warning), 1u);
}

TEST(BusinessGrowthWiringTest, AStockFactThatRaisesInASystemPlanKeepsThePlanAndTheRoomRunning) {
    Host host(StoreBalance());
    auto& commands = host.server->Commands();
    Features::Orders::Shared::OrderStateDto order;
    order.OrderId = "order.broken";
    order.ProductId = Products()->Products().front()->ProductId();
    order.BoxCount = 1;
    order.DeliveredBoxes = 1;
    order.UnitsPerBox = 1;
    order.TotalCostCents = -1;  // no cost can be allocated to its box
    const Features::Orders::Shared::OrderCommitDto commit{1, order, {}, {}};
    bool committed = false;
    // The same bad commit goes through twice under different causes, to show that the second
    // failure adds no second warning.
    for (const char* cause : {"customer-1", "customer-2"}) {
        commands.EnqueueSystemPlan(
            cause, Plan::Accept([&committed] { committed = true; },
                                {{Features::Orders::Shared::OrdersWireContract::CommitEvent, 1,
                                  Networking::Protocol::Mapping::RecordJson::Write(commit)}}));
        commands.ProcessSealed(1, false);
    }
    EXPECT_FALSE(commands.IsFaulted());
    EXPECT_TRUE(committed);
    // The flag alone could come from either plan; the revision proves that both went through.
    EXPECT_EQ(commands.Revision(), 2) << "both plans committed";
    EXPECT_EQ(host.sink->Count(Engine::LogLevel::Warning), 1u) << "logged once a day";
    EXPECT_TRUE(host.sink->Contains("is incomplete: Fact skipped: Invalid order cost allocation."));
    EXPECT_TRUE(host.session.BusinessGrowth()->Authority()->Capture().StockCosts.Initialized);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
