// The business tree rules: construction checks (effect values included), node errors, sale observation, the
// purchase discount, whole-state validation and the operating effects.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/shared/business_growth_rules.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

using DataTables::BusinessGrowthData;
using DataTables::BusinessProjectData;
using Progression::Testing::DefaultBusinessGrowth;

// The reference points into `data.Projects`, so an edit through it changes the table itself. It
// must not be kept across a push_back or erase on that list.
BusinessProjectData& Node(BusinessGrowthData& data, std::string_view id) {
    for (auto& node : data.Projects) {
        if (node.Id == id) {
            return node;
        }
    }
    // An id that the table lacks ends the test here, so a misspelled id can't pass as an edit that
    // changed nothing.
    throw std::runtime_error("no node " + std::string(id));
}

// Turns the outcome of construction into a string so that accepted and refused tables fit in one
// case list: "" means the rules were built. An exception other than ArgumentError isn't caught and
// fails the test.
std::string ConstructionMessage(const BusinessGrowthData& data) {
    try {
        BusinessGrowthRules rules(data);
        return "";
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
}

// Unlocks the nodes in `state` as completed purchases.
void Unlock(BusinessGrowthState& state, const BusinessGrowthRules& rules, std::initializer_list<const char*> ids) {
    // Neither parent nor level is checked, so the caller has to list the whole path from the root
    // itself. A repeated id would be entered and paid for twice.
    for (const char* id : ids) {
        const auto* row = rules.Project(id);
        // ASSERT_NE leaves this helper only: the remaining ids are skipped, while the calling test
        // goes on.
        ASSERT_NE(row, nullptr) << id;
        state.Projects.push_back({id, row->PriceCents, row->Target, 0, row->CashTarget, {}, true});
        // The total has to grow with each entry because Validate refuses a state whose investment
        // total doesn't fit its purchases.
        state.TotalProjectInvestmentCents += row->PriceCents;
    }
}

TEST(BusinessGrowthRulesTest, ThePackagedStoreTableBuildsTheTree) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    EXPECT_TRUE(rules.Enabled());
    EXPECT_EQ(rules.Data().Projects.size(), 24u);
    EXPECT_NE(rules.Project("tree.root"), nullptr);
    // An unknown id gives null rather than an exception, and NodeError relies on that when it is
    // handed the lookup's result.
    EXPECT_EQ(rules.Project("tree.none"), nullptr);
}

// Each case makes its edit on a fresh copy of the packaged table and names the one message
// expected. The first case edits nothing and shows that the untouched table passes.
TEST(BusinessGrowthRulesTest, ConstructionRefusesBrokenTrees) {
    const std::vector<std::pair<std::function<void(BusinessGrowthData&)>, std::string>> cases = {
        {[](auto&) {}, ""},
        {[](auto& d) { d.Projects.push_back(d.Projects.front()); }, "Business tree requires unique nodes and one root."},
        {[](auto& d) {
             auto second = d.Projects.front();
             second.Id = "tree.second-root";
             d.Projects.push_back(second);
         },
         "Business tree requires unique nodes and one root."},
        {[](auto& d) {
             // The copy gets a new id and a valid parent, so it is neither a duplicate nor a
             // second root. What is left to refuse is the number of nodes, which the same message
             // covers.
             auto side = d.Projects.front();
             side.Id = "tree.root-side";
             side.ParentId = "tree.root";
             d.Projects.push_back(side);
         },
         "Business tree requires unique nodes and one root."},  // 25 nodes
        {[](auto& d) { Node(d, "tree.procurement.1").TaskKind = 1; }, "Invalid business tree node."},
        {[](auto& d) { Node(d, "tree.procurement.1").Target = 5; }, "Invalid business tree node."},
        {[](auto& d) { Node(d, "tree.checkout.2").CashTarget = 61; }, "Invalid business tree node."},
        {[](auto& d) { Node(d, "tree.checkout.2").PriceCents = 1; }, "Invalid business tree node."},
        {[](auto& d) { Node(d, "tree.root").RequiredLevel = 51; }, "Invalid business tree node."},
        {[](auto& d) { Node(d, "tree.checkout.1").ParentId = "tree.storage.1"; }, "Invalid tree prerequisite."},
        {[](auto& d) { Node(d, "tree.cart.1").RequiredLevel = 4; }, "Invalid tree prerequisite."},
        {[](auto& d) { Node(d, "tree.checkout.3").ParentId = "tree.checkout.1"; }, "Invalid tree prerequisite."},
        {[](auto& d) {
             // Tier 0 takes a node out of the route's tiers without removing it from the table.
             // The node count stays at 24, so the earlier checks pass and the tier check is
             // reached.
             Node(d, "tree.checkout.3").Tier = 0;  // side nodes: the route keeps tiers 1 and 2 only
             Node(d, "tree.checkout.4").Tier = 0;
         },
         "Each business route requires four tiers."},
        {[](auto& d) { d.Challenges.clear(); }, "Invalid challenge templates."},
        {[](auto& d) { d.Challenges.front().LicenseId = "license.none"; }, "Invalid challenge templates."},
        {[](auto& d) { d.Welfare.TrainingPerDay = 4; }, "Welfare rules differ from the approved first release."},
        // The values other features take from the tree.
        {[](auto& d) { Node(d, "tree.procurement.4").Effect = 101; },
         "Invalid business tree effect: tree.procurement.4"},
        {[](auto& d) { Node(d, "tree.root").Effect = 101; }, "Invalid business tree effect: tree.root"},
        {[](auto& d) { Node(d, "tree.restock").Effect = 4; }, "Invalid business tree effect: tree.restock"},
        {[](auto& d) { Node(d, "tree.storage.3").Effect = 0; }, "Invalid business tree effect: tree.storage.3"},
        {[](auto& d) { Node(d, "tree.storage.2").Effect = 19; }, "Invalid business tree effect: tree.storage.2"},
        {[](auto& d) { Node(d, "tree.storage.4").SecondaryEffect = 0; },
         "Invalid business tree effect: tree.storage.4"},
        {[](auto& d) { Node(d, "tree.storage.1").Effect = 30; }, "Invalid business tree effect: tree.storage.1"},
        {[](auto& d) { Node(d, "tree.storage.4").Effect = 75; }, "Invalid business tree effect: tree.storage.4"},
        {[](auto& d) {
             // Both values are allowed alone, as the effect is added to 100: tier one gives 150 %
             // and tier four 125 %. The table is refused because the capacity would fall from the
             // first tier to the fourth, and the later node is the one named.
             Node(d, "tree.storage.1").Effect = 50;
             Node(d, "tree.storage.4").Effect = 25;
         },
         "Invalid business tree effect: tree.storage.4"},
        {[](auto& d) { Node(d, "tree.cart.4").Effect = 7; }, "Invalid business tree effect: tree.cart.4"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto data = DefaultBusinessGrowth();
        cases[i].first(data);
        EXPECT_EQ(ConstructionMessage(data), cases[i].second) << "case " << i;
    }
    // This record has no nodes at all, so the fixed node count checked above can't apply to it.
    BusinessGrowthData disabled;
    EXPECT_EQ(ConstructionMessage(disabled), "") << "a disabled record with no nodes still builds";
    auto sides = DefaultBusinessGrowth();
    // `auto` makes a copy of the row here, not a reference, which matters because the erase and
    // push_back below change the list the row came from.
    auto tier0 = Node(sides, "tree.yard");
    tier0.Id = "tree.side";
    // One node goes out before the new one comes in, which keeps the count at 24; with 25 nodes
    // the table would be refused for its size. The id must exist, since erase needs a real
    // element.
    sides.Projects.erase(std::find_if(sides.Projects.begin(), sides.Projects.end(),
                                      [](const auto& node) { return node.Id == "tree.flyers"; }));
    sides.Projects.push_back(tier0);
    EXPECT_EQ(ConstructionMessage(sides), "") << "two tier-0 side nodes on one route";
}

TEST(BusinessGrowthRulesTest, NodeErrorsComeInTheirOrder) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    BusinessGrowthState state;
    BusinessContext context;
    context.Level = 11;
    // State and context are captured by reference, so the later unlocks and level changes show in
    // the next call. An unknown id reaches NodeError as a null row and gets the same text as a
    // closed tree.
    auto error = [&](std::string_view id) { return rules.NodeError(state, context, rules.Project(id)); };
    EXPECT_EQ(error("tree.none"), "经营树尚未开放");
    EXPECT_EQ(error("tree.customers.3"), "完成前置") << "the parent wins over the level text";
    EXPECT_EQ(error("tree.root"), std::nullopt);
    Unlock(state, rules, {"tree.root", "tree.customers.1", "tree.customers.2", "tree.procurement.1"});
    EXPECT_EQ(error("tree.root"), "已解锁");
    // One level short of the 11 this node requires, and the text carries the required level. At
    // exactly 11 the node opens, so the bound is inclusive.
    context.Level = 10;
    EXPECT_EQ(error("tree.customers.3"), "Lv.11解锁");
    context.Level = 11;
    EXPECT_EQ(error("tree.customers.3"), std::nullopt);
    // The parent is unlocked and the level suffices, but no sale has been observed, so the node's
    // own task is what still blocks it.
    EXPECT_EQ(error("tree.procurement.2"), "任务未完成");

    auto data = DefaultBusinessGrowth();
    // The edit has to come before the rules are built, because they keep a private copy of the
    // record.
    Node(data, "tree.checkout.1").Implemented = false;
    const BusinessGrowthRules unfinished(data);
    // The row is looked up in `unfinished` itself; the `error` helper would ask the unedited
    // `rules` and miss the change.
    EXPECT_EQ(unfinished.NodeError(state, context, unfinished.Project("tree.checkout.1")), "能力制作中");
}

TEST(BusinessGrowthRulesTest, UnlockingChargesTheNodePrice) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    BusinessGrowthState state;
    BusinessContext context;
    context.Level = 2;
    // Starting at -1 shows that the call writes the price itself.
    std::int64_t price = -1;
    EXPECT_EQ(rules.StartProject(state, context, "tree.root", price), std::nullopt);
    EXPECT_EQ(price, 30000);
    EXPECT_TRUE(rules.Unlocked(state, "tree.root"));
    EXPECT_EQ(state.TotalProjectInvestmentCents, 30000);
    EXPECT_EQ(rules.StartProject(state, context, "tree.root", price), "已解锁");
    // A refused call resets the price to 0, so the 30000 left from the successful call can't be
    // charged a second time.
    EXPECT_EQ(price, 0);
    EXPECT_EQ(rules.StartChallenge(state, context, "challenge.any", price), "付费挑战已停止接取");
    EXPECT_NO_THROW(rules.Validate(state));
}

TEST(BusinessGrowthRulesTest, SalesAdvanceTasksOnceAndNeverUnlockThem) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    BusinessGrowthState state;
    // Unlocking these parents opens the tasks of their children. The children have no entry in the
    // state yet; the first counted sale creates it.
    Unlock(state, rules, {"tree.root", "tree.customers.1", "tree.checkout.1", "tree.procurement.1"});
    const std::vector<BusinessSaleLine> milk{{"product.milk", "dairy", 2}};

    // The last three arguments are the service score, the car flag and the cash flag.
    EXPECT_TRUE(rules.ObserveSale(state, 1, 1, milk, 90, false, true));
    EXPECT_FALSE(rules.ObserveSale(state, 1, 1, milk, 90, false, true)) << "the same retail sequence counts once";
    EXPECT_TRUE(rules.ObserveSale(state, 2, 1, milk, 90, false, false)) << "the sequence restarts each day";
    EXPECT_FALSE(rules.ObserveSale(state, 1, 5, milk, 90, false, false)) << "an earlier day is stale";
    // These pointers lead into the state's own entries, which is why the checks after the car sale
    // see the new progress without another lookup. Adding entries could move them, so the check
    // after the long loop looks the node up again.
    const auto* units = state.FindProject("tree.procurement.2");
    const auto* checkouts = state.FindProject("tree.checkout.2");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(checkouts, nullptr);
    // Two sales of 2 units were accepted, on day 1 and day 2; the duplicate and the stale sale
    // added nothing.
    EXPECT_EQ(units->Progress, 4);
    EXPECT_EQ(checkouts->Progress, 2);
    EXPECT_EQ(checkouts->CashTransactions, 1) << "only the cash sale counts toward the cash target";

    const std::vector<BusinessSaleLine> car{{"product.milk", "dairy", 5}};
    EXPECT_TRUE(rules.ObserveSale(state, 2, 7, car, 100, true, false));
    // Unlike the retail sequence, the car serial doesn't restart with a new day, so serial 7 is
    // still a duplicate on day 3.
    EXPECT_FALSE(rules.ObserveSale(state, 3, 7, car, 100, true, false)) << "a car serial never counts twice";
    EXPECT_EQ(units->Progress, 9) << "a car sale of 5 units advances a units task by 5";
    EXPECT_EQ(checkouts->Progress, 2) << "but not a checkout-count task";
    EXPECT_EQ(checkouts->CashTransactions, 1);

    // 398 sales of 2 units would add 796 to the 9 already counted, far past the target of 300.
    // They are still accepted on day 2, so the refused car sale of day 3 hasn't made that day
    // stale.
    for (int i = 2; i < 400; ++i) {
        rules.ObserveSale(state, 2, i, milk, 90, false, true);
    }
    EXPECT_EQ(state.FindProject("tree.procurement.2")->Progress, 300) << "a task stops at its target";
    // Reaching the target finishes the task, but the node stays locked until StartProject buys it.
    EXPECT_FALSE(state.FindProject("tree.procurement.2")->Completed);
    // An empty product id is malformed input and throws instead of returning false. Sequence 500
    // lies above all earlier ones, so the sale can't be turned away as a duplicate first.
    EXPECT_THROW(rules.ObserveSale(state, 2, 500, {{"", "dairy", 1}}, 90, false, true), Foundation::ArgumentError);
    EXPECT_NO_THROW(rules.Validate(state));
}

TEST(BusinessGrowthRulesTest, CoverageKeepsTheFirstProductsInOrdinalOrder) {
    auto data = DefaultBusinessGrowth();
    Node(data, "tree.customers.2").CoverageCount = 3;
    const BusinessGrowthRules rules(data);
    BusinessGrowthState state;
    Unlock(state, rules, {"tree.root", "tree.customers.1"});
    // The first sale leaves B and C in a list limited to 3. A and D then compete for the last
    // place, and A gets it and is sorted to the front although it was sold later.
    rules.ObserveSale(state, 1, 1, {{"B", "", 1}, {"C", "", 1}}, 50, false, false);
    rules.ObserveSale(state, 1, 2, {{"A", "", 1}, {"D", "", 1}}, 50, false, false);
    EXPECT_EQ(state.FindProject("tree.customers.2")->Products, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(BusinessGrowthRulesTest, TheDiscountedPurchaseTakesThePermanentDiscountThenTheCoupons) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    auto data = DefaultBusinessGrowth();
    Node(data, "tree.root").Effect = 10;
    const BusinessGrowthRules tenPercent(data);
    BusinessGrowthState state;
    Unlock(state, tenPercent, {"tree.root"});

    struct Case {
        std::int64_t Allowance;
        std::int64_t Price;
        std::int64_t Coupon;
    };
    // Ten percent off 999 leaves 899.1, charged as 900. The coupon then takes a tenth of that
    // reduced price, 90, but no more than the allowance: 1000 and 90 both give 810, 30 gives 870
    // and 0 leaves 900.
    for (const Case c : {Case{1000, 810, 90}, Case{90, 810, 90}, Case{30, 870, 30}, Case{0, 900, 0}}) {
        // The call takes a const state and uses up no allowance, so each case sets the amount it
        // needs.
        state.ProcurementRemainingCents = c.Allowance;
        std::int64_t coupon = -1;
        EXPECT_EQ(tenPercent.DiscountedPurchase(state, 999, coupon), c.Price) << "allowance " << c.Allowance;
        EXPECT_EQ(coupon, c.Coupon) << "allowance " << c.Allowance;
    }
    std::int64_t coupon = -1;
    EXPECT_EQ(rules.DiscountedPurchase(BusinessGrowthState{}, 999, coupon), 999) << "no node and no allowance";
    EXPECT_EQ(coupon, 0);
    EXPECT_THROW((void)rules.DiscountedPurchase(state, -1, coupon), Foundation::ArgumentOutOfRangeError);
}

TEST(BusinessGrowthRulesTest, AdvancingTheDayRollsAllowancesAndFailsAnOverdueChallenge) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    BusinessGrowthState state;
    state.AllowanceDay = 4;
    state.TrainedEmployees = {"employee.1"};
    state.DailyInvestmentCents[0] = 500;
    const auto& challenge = rules.Data().Challenges.front();
    // The challenge is placed in the state directly because StartChallenge refuses every request.
    // It starts on day 3 and its last day is 5.
    state.Challenge = BusinessChallengeProgress{challenge.Id, 3, 5, 0, 0, false, false, challenge.PriceCents};
    rules.AdvanceDay(state, 4, false);
    EXPECT_EQ(state.TrainedEmployees.size(), 1u) << "the same day keeps today's allowances";
    rules.AdvanceDay(state, 5, false);
    EXPECT_TRUE(state.TrainedEmployees.empty());
    // The whole list is replaced by six zeros, so the 500 booked under day 4 doesn't count against
    // day 5.
    EXPECT_EQ(state.DailyInvestmentCents, std::vector<std::int64_t>(6, 0));
    EXPECT_FALSE(state.Challenge->Failed) << "its last day, not settled";
    // Same day, but now settled: the last day stays playable until its settlement, and only then
    // does the unfinished challenge fail.
    rules.AdvanceDay(state, 5, true);
    EXPECT_TRUE(state.Challenge->Failed);
    EXPECT_EQ(state.Challenge->FinishedDay, 5);
}

TEST(BusinessGrowthRulesTest, WholeStateValidationMatchesTheTable) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    // Each edit breaks a state that is valid before it. A receipt of 1 contradicts the root's
    // price of 30000, while a second receipt at the right price fails because the investment total
    // wasn't raised with it. `tree.storage.2` is a real node, refused because its parent isn't
    // unlocked.
    const std::vector<std::pair<std::function<void(BusinessGrowthState&)>, std::string>> cases = {
        {[](auto&) {}, ""},
        {[](auto& s) { s.NodeReceipts.push_back({"host", "r2", "tree.root", 1, 0}); },
         "Business receipt does not match its historical payment."},
        {[](auto& s) { s.NodeReceipts.push_back({"guest", "r2", "tree.root", 30000, 0}); },
         "Business historical investment is inconsistent."},
        {[](auto& s) { s.TotalProjectInvestmentCents = 29999; }, "Business historical investment is inconsistent."},
        {[](auto& s) { s.Projects.push_back({"tree.nowhere", 0, 0, 0, 0, {}, false}); },
         "Project progress has no valid node or prerequisite."},
        {[](auto& s) { s.Projects.push_back({"tree.storage.2", 0, 0, 0, 0, {}, false}); },
         "Project progress has no valid node or prerequisite."},
        {[](auto& s) { s.Challenge = BusinessChallengeProgress{"challenge.none", 1, 2, 0, 0, false, false, 0}; },
         "Unknown or invalid saved challenge."},
        {[](auto& s) { s.TrainedEmployees = {"e.1", "e.2", "e.3", "e.4"}; }, "Shared training allowance exceeded."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        BusinessGrowthState state;
        state.StockCosts.SalesComplete = true;
        Unlock(state, rules, {"tree.root"});
        // Receipt, node price and investment total all agree on 30000, which makes the unedited
        // state pass.
        state.NodeReceipts.push_back({"host", "r1", "tree.root", 30000, 0});
        cases[i].first(state);
        std::string message;
        try {
            rules.Validate(state);
        } catch (const Foundation::ArgumentError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, cases[i].second) << "case " << i;
    }
}

TEST(BusinessGrowthRulesTest, TheEmptyStateGivesTheDefaultEffectsInMemberOrder) {
    const BusinessGrowthRules rules(DefaultBusinessGrowth());
    const auto e = rules.OperatingEffects(BusinessGrowthState{});
    EXPECT_EQ(std::make_tuple(e.ProcurementDiscountPercent, e.CardAmountAssistant, e.CashChangeAssistant,
                              e.ContinuousCheckout, e.PlayerCartCapacity, e.StockroomExpanded, e.RestockBoxLimit,
                              e.BulkFlyers, e.RestockCart, e.CheckoutSlots, e.PlaceMilliseconds,
                              e.ShelfCapacityPercent, e.RackSlots, e.AdditionalCustomers, e.AssociatedPurchasePercent),
              std::make_tuple(0, false, false, false, 0, false, 1, false, false, 8, 700, 100, 9, 0, 0));
    // Ties the values the rules fall back on to the defaults of the struct itself; a default
    // changed in one place has to change in the other. Several aren't zero, such as 8 checkout
    // slots, 9 rack slots and a box limit of 1.
    EXPECT_EQ(e, BusinessOperatingEffects{});
}

TEST(BusinessGrowthRulesTest, EffectsComeFromTheCompletedTiers) {
    auto data = DefaultBusinessGrowth();
    // Gives the root a discount of its own, so the cases can show that procurement takes the
    // highest unlocked value, 5, and doesn't add the nodes up.
    Node(data, "tree.root").Effect = 5;
    const BusinessGrowthRules rules(data);
    struct Case {
        const char* Name;
        std::vector<const char*> Unlocked;
        std::function<void(const BusinessOperatingEffects&)> Check;
    };
    // Each case lists every node it needs, parents included, and checks just the effects those
    // nodes bear on.
    const std::vector<Case> cases = {
        {"the root alone", {"tree.root"}, [](const auto& e) { EXPECT_EQ(e.ProcurementDiscountPercent, 5); }},
        {"procurement takes the highest unlocked node",
         {"tree.root", "tree.procurement.1"},
         [](const auto& e) { EXPECT_EQ(e.ProcurementDiscountPercent, 5); }},
        {"the first storage tier",
         {"tree.root", "tree.storage.1"},
         [](const auto& e) {
             // The node's effect of 25 is added to the base of 100. The rack slots keep their
             // default of 9 until the second tier raises them to 12.
             EXPECT_EQ(e.ShelfCapacityPercent, 125);
             EXPECT_EQ(e.RackSlots, 9);
         }},
        {"two storage tiers",
         {"tree.root", "tree.storage.1", "tree.storage.2"},
         [](const auto& e) {
             EXPECT_EQ(e.ShelfCapacityPercent, 125);
             EXPECT_EQ(e.RackSlots, 12);
         }},
        {"the third storage tier",
         {"tree.root", "tree.storage.1", "tree.storage.2", "tree.storage.3"},
         [](const auto& e) {
             EXPECT_EQ(e.RestockBoxLimit, 2);
             EXPECT_TRUE(e.RestockCart);
         }},
        {"whole-box restocking overrides the third tier",
         {"tree.root", "tree.storage.1", "tree.storage.2", "tree.storage.3", "tree.restock"},
         [](const auto& e) { EXPECT_EQ(e.RestockBoxLimit, 3); }},
        {"whole-box restocking alone",
         {"tree.root", "tree.storage.1", "tree.storage.2", "tree.restock"},
         [](const auto& e) {
             // The box limit and the cart are separate effects: this node lifts the limit to 3
             // without the third tier, but the cart still needs that tier.
             EXPECT_EQ(e.RestockBoxLimit, 3);
             EXPECT_FALSE(e.RestockCart);
         }},
        {"the fourth storage tier replaces the first",
         {"tree.root", "tree.storage.1", "tree.storage.2", "tree.storage.3", "tree.storage.4"},
         [](const auto& e) {
             // The fourth tier's 50 replaces the first tier's 25, giving 150 and not 175. Its 18
             // rack slots likewise replace the 12 of the second tier and are the highest number a
             // table may set.
             EXPECT_EQ(e.ShelfCapacityPercent, 150);
             EXPECT_EQ(e.RackSlots, 18);
         }},
        {"two promotion tiers",
         {"tree.root", "tree.customers.1", "tree.customers.2"},
         [](const auto& e) {
             EXPECT_EQ(e.AdditionalCustomers, 4);
             EXPECT_EQ(e.AssociatedPurchasePercent, 10);
         }},
        {"cart nodes take the highest capacity",
         {"tree.root", "tree.storage.1", "tree.cart.1", "tree.cart.2", "tree.cart.3"},
         [](const auto& e) { EXPECT_EQ(e.PlayerCartCapacity, 4); }},
        {"the checkout route",
         {"tree.root", "tree.checkout.1", "tree.checkout.2", "tree.checkout.3"},
         [](const auto& e) {
             EXPECT_TRUE(e.CardAmountAssistant);
             EXPECT_TRUE(e.CashChangeAssistant);
             // Stays off because the route's fourth tier isn't unlocked, while slots and placing
             // time have already moved from their defaults of 8 and 700.
             EXPECT_FALSE(e.ContinuousCheckout);
             EXPECT_EQ(e.CheckoutSlots, 10);
             EXPECT_EQ(e.PlaceMilliseconds, 500);
         }},
        {"the side nodes",
         {"tree.root", "tree.storage.1", "tree.yard", "tree.customers.1", "tree.flyers"},
         [](const auto& e) {
             EXPECT_TRUE(e.StockroomExpanded);
             EXPECT_TRUE(e.BulkFlyers);
         }},
    };
    for (const auto& c : cases) {
        BusinessGrowthState state;
        for (const char* id : c.Unlocked) {
            // Price and progress can stay 0 because the effects depend on the completed flag, not
            // on what was paid.
            state.Projects.push_back({id, 0, 0, 0, 0, {}, true});
        }
        // Must come before the check: a failure is reported at a line inside the lambda, and the
        // trace adds the name of the case to it.
        SCOPED_TRACE(c.Name);
        c.Check(rules.OperatingEffects(state));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
