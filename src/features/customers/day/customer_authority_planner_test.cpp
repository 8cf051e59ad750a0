/*
 * Checks the planner through its static methods, on catalogs and products built by shared test
 * helpers. Expected values come from numbers worked out by hand, from a second call with the same
 * seed, or from the planner's own smaller methods and random generator replayed beside it. Loops
 * over many seeds cover different customers, and where both outcomes matter they are counted.
 * Error texts are compared literally, so a reworded message fails here.
 */
#include "features/customers/day/customer_authority_planner.hpp"

#include "features/customers/shared/customer_balance_rules.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using Shared::CustomerTrafficPhaseDefinition;
using P = CustomerAuthorityPlanner;

// Turns the outcome of a call into text, so success and refusal fit in one table. The exception's
// type is lost here; tests that care about it catch it themselves or use EXPECT_THROW.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(CustomerAuthorityPlannerTest, PhaseCountsUseTheLargestRemainder) {
    const std::vector<CustomerTrafficPhaseDefinition> phases{{CustomerTrafficPhase::Opening, 0, 10, 20},
                                                             {CustomerTrafficPhase::Normal, 10, 20, 50},
                                                             {CustomerTrafficPhase::Peak, 20, 30, 30}};
    // The exact shares of 7 are 1.4, 3.5 and 2.1. Rounding down gives 1, 3 and 2, one short of 7,
    // and the missing arrival goes to the largest fraction, the .5 in the middle phase.
    EXPECT_EQ(P::AllocatePhaseCounts(phases, 7), (std::vector<std::int32_t>{1, 4, 2}));
    EXPECT_EQ(P::AllocatePhaseCounts(phases, 100), (std::vector<std::int32_t>{20, 50, 30}));

    auto over = phases;
    over[2].CustomerSharePercent = 40;  // 110 %
    // Of 10 arrivals the shares take 2, 5 and 4, which is 11 and one too many before any remainder
    // is handed out.
    EXPECT_EQ(ErrorOf([&] { P::AllocatePhaseCounts(over, 10); }), "Traffic phase shares must total 100 percent.");
    auto under = phases;
    under[2].CustomerSharePercent = 0;  // 70 %: more arrivals missing than phases to take them
    EXPECT_EQ(ErrorOf([&] { P::AllocatePhaseCounts(under, 100); }), "Traffic phase shares must total 100 percent.");
}

TEST(CustomerAuthorityPlannerTest, TheScheduleIsDeterministicAndFollowsThePhases) {
    auto catalog = MakeCatalog();
    const auto& data = catalog->Data();
    const auto schedule = P::BuildArrivalSchedule(*catalog, 40, 0xfeedULL);
    EXPECT_EQ(schedule, P::BuildArrivalSchedule(*catalog, 40, 0xfeedULL));
    EXPECT_NE(schedule.Entries(), P::BuildArrivalSchedule(*catalog, 40, 0xfeeeULL).Entries());
    ASSERT_EQ(schedule.PlannedCustomerCount(), 40);
    EXPECT_EQ(schedule.DaySeed(), 0xfeedULL);

    // Per arrival one unit draw (jitter), then the customer seed.
    DeterministicCustomerRandom random(0xfeedULL);
    (void)random.NextUnitDouble();
    // Replaying the generator by hand fixes the order of the draws. Swapping jitter and seed in
    // the planner would still be deterministic, but would change the customers a day seed gives.
    EXPECT_EQ(schedule.Entries()[0].CustomerSeed, random.NextUInt64());

    const auto counts = P::AllocatePhaseCounts(data.TrafficPhases, 40);
    // index runs on across the phases while i restarts in each, so the entries must lie phase
    // after phase with PlanIndex equal to the position.
    std::size_t index = 0;
    for (std::size_t p = 0; p < counts.size(); ++p) {
        const auto& phase = data.TrafficPhases[p];
        for (std::int32_t i = 0; i < counts[p]; ++i, ++index) {
            const auto& entry = schedule.Entries()[index];
            EXPECT_EQ(entry.PlanIndex, static_cast<std::int32_t>(index));
            EXPECT_EQ(entry.Phase, phase.Phase);
            EXPECT_GE(entry.ScheduledTimeMilliseconds, phase.StartSecond * 1000);
            EXPECT_LT(entry.ScheduledTimeMilliseconds, phase.EndSecond * 1000);
            // Equal times are allowed; a step backwards fails. The day's runtime depends on this
            // order, since it stops at the first entry that is not yet due.
            if (index > 0) {
                EXPECT_GE(entry.ScheduledTimeMilliseconds, schedule.Entries()[index - 1].ScheduledTimeMilliseconds);
            }
            EXPECT_TRUE(entry.RandomEventId.empty());
            EXPECT_FALSE(entry.Recruited);
        }
    }
    // The day's first arrival never comes later than its phase's start plus the opening allowance (3 s).
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        EXPECT_LE(P::BuildArrivalSchedule(*catalog, 40, seed).Entries()[0].ScheduledTimeMilliseconds, 3000);
    }
    // A single arrival goes to the phase with the largest remainder (Normal, from 60 s).
    EXPECT_LE(P::BuildArrivalSchedule(*catalog, 1, 3).Entries()[0].ScheduledTimeMilliseconds, 63000);
}

TEST(CustomerAuthorityPlannerTest, TheDailyPlanBudgetIsEnforcedAtItsLimits) {
    auto catalog = MakeCatalog();
    const std::int32_t maximum = catalog->Data().MaximumDailyPlan;
    const std::string refused = "Daily arrival plan exceeds the technical budget. Review customer configuration.";
    const struct {
        std::int32_t Planned;
        std::string Error;
    } cases[] = {{-1, refused}, {0, refused}, {1, ""}, {maximum - 1, ""}, {maximum, ""}, {maximum + 1, refused}};
    for (const auto& c : cases) {
        std::int32_t built = -1;
        EXPECT_EQ(ErrorOf([&] { built = P::BuildArrivalSchedule(*catalog, c.Planned, 7).PlannedCustomerCount(); }),
                  c.Error)
            << c.Planned;
        if (c.Error.empty()) {
            EXPECT_EQ(built, c.Planned);
        }
    }
}

TEST(CustomerAuthorityPlannerTest, GeneratedCustomersAreDeterministicAndDrawFromTheOffer) {
    auto catalog = MakeCatalog();
    const auto offer = Products(12);
    std::set<std::string> offered;
    for (const auto& p : offer) {
        offered.insert(p->ProductId);
    }
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        GeneratedCustomerPlan first;
        GeneratedCustomerPlan second;
        ASSERT_TRUE(P::TryGenerateCustomer(*catalog, seed, offer, first, CustomerPlanPurpose::Natural));
        ASSERT_TRUE(P::TryGenerateCustomer(*catalog, seed, offer, second, CustomerPlanPurpose::Natural));
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.CustomerSeed, seed);
        ASSERT_FALSE(first.ShoppingList.empty());
        std::set<std::string> listed;
        for (const auto& item : first.ShoppingList) {
            EXPECT_TRUE(offered.contains(item.ProductId));
            EXPECT_TRUE(listed.insert(item.ProductId).second) << "drawn twice";
            EXPECT_EQ(item.DesiredQuantity, catalog->BaseDesiredUnitsPerProduct());
        }
        EXPECT_GT(first.BudgetCents, 0);
        // 1.2 m/s with at most 15 % variation.
        EXPECT_GE(first.WalkSpeedMillimetersPerSecond, 1020);
        EXPECT_LE(first.WalkSpeedMillimetersPerSecond, 1380);
        EXPECT_TRUE(first.DurableProductId.empty());
        EXPECT_FALSE(first.BrowsingOnly);
    }
}

TEST(CustomerAuthorityPlannerTest, PurposesAndEmptyOffers) {
    auto catalog = MakeCatalog();
    GeneratedCustomerPlan plan;
    // The list has size one but holds no product, so it tests that absent candidates are left out
    // before the planner decides whether anyone can come.
    const std::vector<std::optional<CustomerDemandCandidate>> none{std::nullopt};
    EXPECT_FALSE(P::TryGenerateCustomer(*catalog, 5, none, plan, CustomerPlanPurpose::Natural));
    EXPECT_FALSE(P::TryGenerateCustomer(*catalog, 5, none, plan, CustomerPlanPurpose::Theft));
    ASSERT_TRUE(P::TryGenerateCustomer(*catalog, 5, none, plan, CustomerPlanPurpose::Recruited));
    EXPECT_TRUE(plan.BrowsingOnly);
    EXPECT_TRUE(plan.ShoppingList.empty());
    EXPECT_EQ(plan.BudgetCents, 0);

    // Repeated product ids count once (the first stays).
    const std::vector<std::optional<CustomerDemandCandidate>> repeated{Product("a", 1, 100), Product("a", 9, 900)};
    EXPECT_EQ(P::BuildUniqueCandidateList(repeated), (std::vector<CustomerDemandCandidate>{Product("a", 1, 100)}));
    // In the offer's order, not the ids' order, whatever comes between repeats.
    const std::vector<std::optional<CustomerDemandCandidate>> mixed{
        Product("c", 3, 300), Product("a", 1, 100), std::nullopt, Product("c", 7, 700), Product("b", 2, 200),
        Product("a", 9, 900)};
    // The input c, a, gap, c, b, a becomes c, a, b. Sorting by id would give a, b, c, and keeping
    // the last of each id would give other values.
    EXPECT_EQ(P::BuildUniqueCandidateList(mixed),
              (std::vector<CustomerDemandCandidate>{Product("c", 3, 300), Product("a", 1, 100), Product("b", 2, 200)}));

    // An unpriced product on the list gives the archetype's fallback budget.
    const std::vector<std::optional<CustomerDemandCandidate>> unpriced{Product("free", 1, 0)};
    ASSERT_TRUE(P::TryGenerateCustomer(*catalog, 9, unpriced, plan, CustomerPlanPurpose::Natural));
    Shared::CustomerArchetypeDefinition row;
    ASSERT_TRUE(Shared::CustomerBalanceRules::TryGetArchetype(*catalog, plan.Archetype, row));
    EXPECT_GE(plan.BudgetCents, row.MinBudgetCents);
    EXPECT_LE(plan.BudgetCents, row.MaxBudgetCents);
}

// With a single durable product on offer no everyday list can be made, so a natural customer comes
// exactly when durable intent is present. Each seed runs with a bonus of 100 and with none, which
// separates certain intent from the archetype's own chance.
TEST(CustomerAuthorityPlannerTest, AnOnlyDurableOfferMakesACustomerOnlyWithDurableIntent) {
    auto catalog = MakeCatalog();
    const std::vector<std::optional<CustomerDemandCandidate>> durable{
        Product("sofa", 1, 20000, ProductConsumptionGroup::Durable)};
    int withIntent = 0;
    int without = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        GeneratedCustomerPlan plan;
        const bool generated =
            P::TryGenerateCustomer(*catalog, seed, durable, plan, CustomerPlanPurpose::Natural, 100, 0);
        // A bonus of 100 makes every customer want it.
        ASSERT_TRUE(generated);
        EXPECT_EQ(plan.DurableProductId, "sofa");
        EXPECT_EQ(plan.BudgetCents, plan.DurableBudgetCents);
        EXPECT_EQ(plan.EverydayBudgetCents(), 0);
        GeneratedCustomerPlan plain;
        const bool natural = P::TryGenerateCustomer(*catalog, seed, durable, plain, CustomerPlanPurpose::Natural);
        Shared::CustomerArchetypeDefinition row;
        Shared::CustomerBalanceRules::TryGetArchetype(*catalog, plan.Archetype, row);
        // The archetype is taken from the plan made with the bonus, because it depends on the seed
        // and not on the bonus. HasDurableIntent then predicts whether the call without a bonus
        // yields a customer.
        EXPECT_EQ(natural, P::HasDurableIntent(seed, row.DurableIntentPercent));
        (natural ? withIntent : without)++;
    }
    // Both outcomes must occur among the 200 seeds, or the comparison in the loop would have
    // tested one side only.
    EXPECT_GT(withIntent, 0);
    EXPECT_GT(without, 0);
    // A thief takes from every product and never plans a durable purchase.
    GeneratedCustomerPlan thief;
    // Both percentages are 100, yet one item is expected: the offer has no second product to add,
    // and the durable one goes on the list as an ordinary item.
    ASSERT_TRUE(P::TryGenerateCustomer(*catalog, 3, durable, thief, CustomerPlanPurpose::Theft, 100, 100));
    EXPECT_TRUE(thief.DurableProductId.empty());
    ASSERT_EQ(thief.ShoppingList.size(), 1u);
    EXPECT_EQ(thief.ShoppingList[0].ProductId, "sofa");
}

TEST(CustomerAuthorityPlannerTest, AssociatedPurchasesAddOneMoreItem) {
    auto catalog = MakeCatalog();
    const auto offer = Products(3);
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        GeneratedCustomerPlan base;
        GeneratedCustomerPlan associated;
        ASSERT_TRUE(P::TryGenerateCustomer(*catalog, seed, offer, base, CustomerPlanPurpose::Natural));
        ASSERT_TRUE(P::TryGenerateCustomer(*catalog, seed, offer, associated, CustomerPlanPurpose::Natural, 0, 100));
        // At 100 percent the extra item is certain. The offer of three must leave a product spare
        // after the base list, or there would be nothing to add.
        EXPECT_EQ(associated.ShoppingList.size(), base.ShoppingList.size() + 1);
        EXPECT_GT(associated.BudgetCents, base.BudgetCents);
    }
}

TEST(CustomerAuthorityPlannerTest, ArgumentsOutsideTheirRangesAreRefused) {
    auto catalog = MakeCatalog();
    GeneratedCustomerPlan plan;
    const auto offer = Products(2);
    // Each row breaks a single argument, by the smallest step outside 0 to 100 or with a purpose
    // value beyond the named ones, and so pins down which parameter the error names.
    const struct {
        std::int32_t Bonus;
        std::int32_t Associated;
        CustomerPlanPurpose Purpose;
        const char* Parameter;
    } cases[] = {{-1, 0, CustomerPlanPurpose::Natural, "durableIntentBonusPercent"},
                 {101, 0, CustomerPlanPurpose::Natural, "durableIntentBonusPercent"},
                 {0, -1, CustomerPlanPurpose::Natural, "associatedPurchasePercent"},
                 {0, 101, CustomerPlanPurpose::Natural, "associatedPurchasePercent"},
                 {0, 0, static_cast<CustomerPlanPurpose>(3), "purpose"}};
    for (const auto& c : cases) {
        try {
            P::TryGenerateCustomer(*catalog, 1, offer, plan, c.Purpose, c.Bonus, c.Associated);
            ADD_FAILURE() << c.Parameter;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), c.Parameter);
        }
    }
    // The roll must lie below the chance, so 0 excludes this customer and 100 includes it, while
    // 101 is refused instead of being cut to 100.
    EXPECT_FALSE(P::HasDurableIntent(1, 0));
    EXPECT_TRUE(P::HasDurableIntent(1, 100));
    EXPECT_THROW(P::HasDurableIntent(1, 101), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
