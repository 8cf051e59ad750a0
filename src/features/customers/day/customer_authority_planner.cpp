/*
 * Turns seeds and balance data into a day's arrival schedule and into the shopping plan of a
 * single customer. A schedule splits the planned count over the traffic phases, then gives each
 * customer a jittered time and a seed of its own. A customer plan starts from one everyday plan,
 * to which an associated purchase and a durable purchase may each add a line and some budget.
 * Randomness comes only from seeded generators, so the order and number of draws are part of the
 * result: an added, removed or moved draw changes what later draws give for the same seed. Money
 * and times are computed wide and narrowed to 32 bits with a check that throws.
 */
#include "features/customers/day/customer_authority_planner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "features/customers/shared/customer_balance_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Shared::CustomerArchetypeDefinition;
using Shared::CustomerBalanceCatalog;
using Shared::CustomerBalanceRules;

namespace {

// Held as 64-bit values so that the range checks compare before anything is narrowed.
constexpr std::int64_t MaximumInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t MinimumInt = std::numeric_limits<std::int32_t>::min();
// Each constant is XORed into a customer's seed to start a separate random stream for one
// decision. Changing one changes that decision for existing seeds.
constexpr std::uint64_t AssociatedPurchaseGamma = GoldenGamma;
constexpr std::uint64_t DurablePurchaseGamma = 0xDA942042E4DD58B5ULL;
constexpr std::uint64_t DurableIntentMixing = 0x1234567812345678ULL;
constexpr std::string_view DurableIntentKey = "mission.big_ticket";

// Narrows to 32 bits and throws on a value that does not fit, rather than letting it wrap.
std::int32_t Checked32(std::int64_t value) {
    if (value > MaximumInt || value < MinimumInt) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(value);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t RoundAwayFromZero(double value) {
    const double rounded = std::round(value);
    // Written as a negated range test so that NaN, which fails both comparisons, throws as well.
    if (!(rounded >= static_cast<double>(MinimumInt) && rounded <= static_cast<double>(MaximumInt))) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(rounded);
}

// Adding 50 before the division rounds a non-negative amount to the nearest cent, halves up: 250
// at 85 percent is 21250, plus 50 is 21300, which gives 213.
std::int32_t PercentOf(std::int64_t price, std::int32_t percent) { return Checked32((price * percent + 50) / 100); }

// The first archetype row of the plan's archetype, for its reference-budget percents.
CustomerArchetypeDefinition ArchetypeRow(CustomerBalanceCatalog& catalog, CustomerArchetype archetype) {
    CustomerArchetypeDefinition row;
    CustomerBalanceRules::TryGetArchetype(catalog, archetype, row);
    return row;
}

// One product drawn with its reference budget; `requirement` is the message when it has no price.
std::int32_t DrawExtraPurchase(CustomerBalanceCatalog& catalog, const std::vector<CustomerDemandCandidate>& pool,
                               DeterministicCustomerRandom& random, GeneratedCustomerPlan& plan,
                               const char* requirement, std::string* productId) {
    // The pool must not be empty, since picked[0] is read at once; both calls check that first.
    // The selection works on its own copy of the pool, so the drawn product can still be looked up
    // here.
    const auto picked = CustomerAuthorityPlanner::SelectShoppingList(pool, 1, 1, random);
    const auto found = std::find_if(pool.begin(), pool.end(),
                                    [&](const CustomerDemandCandidate& c) { return c.ProductId == picked[0].ProductId; });
    if (found->MarketPriceCents < 1) {
        throw Foundation::InvalidOperationError(requirement);
    }
    const CustomerArchetypeDefinition row = ArchetypeRow(catalog, plan.Archetype);
    const std::int32_t percent = random.NextIntInclusive(row.MinReferenceBudgetPercent, row.MaxReferenceBudgetPercent);
    if (productId) {
        *productId = picked[0].ProductId;
    }
    // Appended as a line of its own with quantity 1. An associated purchase can therefore repeat a
    // product that the everyday list already holds.
    plan.ShoppingList.push_back(picked[0]);
    return PercentOf(found->MarketPriceCents, percent);
}

}  // namespace

// The draw depends on the seed alone and not on the chance, so the same customer gives the same
// answer on every call. Raising the chance can only turn a no into a yes.
bool CustomerAuthorityPlanner::HasDurableIntent(std::uint64_t customerSeed, std::int32_t chancePercent) {
    if (chancePercent < 0 || chancePercent > 100) {
        throw Foundation::ArgumentOutOfRangeError("chancePercent", chancePercent, "Chance must be 0 to 100 percent.");
    }
    // FNV-1a 64 over the key's UTF-16 code units (the key is ASCII).
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char unit : DurableIntentKey) {
        hash ^= static_cast<unsigned char>(unit);
        hash *= 0x100000001b3ULL;
    }
    DeterministicCustomerRandom random(customerSeed ^ DurableIntentMixing ^ hash);
    return random.NextInt(100) < chancePercent;
}

// Largest-remainder split: each phase gets its share rounded down, and the customers left over go
// one by one to the largest remainders. With 7 customers and shares of 50, 30 and 20 percent the
// products are 350, 210 and 140, so the counts start at 3, 2 and 1 with remainders 50, 10 and 40.
// The one customer left goes to the first phase, giving 4, 2 and 1.
std::vector<std::int32_t> CustomerAuthorityPlanner::AllocatePhaseCounts(
    const std::vector<Shared::CustomerTrafficPhaseDefinition>& phases, std::int32_t plannedCount) {
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> remainders;
    std::int64_t total = 0;
    for (const auto& phase : phases) {
        const std::int64_t product = Checked32(static_cast<std::int64_t>(plannedCount) * phase.CustomerSharePercent);
        counts.push_back(static_cast<std::int32_t>(product / 100));
        remainders.push_back(static_cast<std::int32_t>(product % 100));
        total += counts.back();
    }
    while (total < plannedCount) {
        // The first of equal remainders is returned, so ties go to the earlier phase.
        const auto best = std::max_element(remainders.begin(), remainders.end());
        // A used remainder is set to -1, so a phase gets at most one extra customer. When all are
        // used and customers are still left, the shares were too small.
        if (best == remainders.end() || *best < 0) {
            throw Foundation::InvalidOperationError("Traffic phase shares must total 100 percent.");
        }
        ++counts[static_cast<std::size_t>(best - remainders.begin())];
        *best = -1;
        ++total;
    }
    // Shares above 100 percent can overshoot without any extras: 100 customers at 60 and 60
    // percent make 120.
    if (total > plannedCount) {
        throw Foundation::InvalidOperationError("Traffic phase shares must total 100 percent.");
    }
    return counts;
}

// Cuts each phase into equal slots, one per customer, and moves each arrival around its slot's
// centre. Entries are added in phase and slot order; with a jitter above 50 percent, a later
// slot's time can fall before an earlier one's.
CustomerArrivalSchedule CustomerAuthorityPlanner::BuildArrivalSchedule(CustomerBalanceCatalog& catalog,
                                                                       std::int32_t plannedCount,
                                                                       std::uint64_t daySeed) {
    const auto& data = catalog.Data();
    if (plannedCount < 1 || plannedCount > data.MaximumDailyPlan) {
        throw Foundation::InvalidOperationError(
            "Daily arrival plan exceeds the technical budget. Review customer configuration.");
    }
    if (data.TrafficPhases.empty()) {
        throw Foundation::InvalidOperationError("At least one traffic phase is required.");
    }
    const auto counts = AllocatePhaseCounts(data.TrafficPhases, plannedCount);
    DeterministicCustomerRandom random(daySeed);
    std::vector<CustomerArrivalPlanEntry> entries;
    entries.reserve(static_cast<std::size_t>(plannedCount));
    for (std::size_t p = 0; p < data.TrafficPhases.size(); ++p) {
        const auto& phase = data.TrafficPhases[p];
        const std::int32_t n = counts[p];
        // An empty phase makes no draws, and its duration is not checked.
        if (n <= 0) {
            continue;
        }
        const std::int32_t start = Checked32(static_cast<std::int64_t>(phase.StartSecond) * 1000);
        const std::int32_t end = Checked32(static_cast<std::int64_t>(phase.EndSecond) * 1000);
        // A positive duration also keeps the lower bound of the clamp below from exceeding its
        // upper bound.
        if (static_cast<std::int64_t>(end) - start <= 0) {
            throw Foundation::InvalidOperationError("Traffic phase duration must be positive.");
        }
        const double slot = static_cast<double>(static_cast<std::int64_t>(end) - start) / n;
        const double jitter = data.ArrivalJitterPercent;
        for (std::int32_t i = 0; i < n; ++i) {
            const double u = random.NextUnitDouble();
            // For a phase from 0 to 60 seconds with 4 customers, a slot is 15000 ms and the first
            // centre is 7500. A jitter of 40 percent allows 6000 either way, so u = 0 gives 1500
            // and u = 0.5 gives 7500.
            std::int32_t time =
                RoundAwayFromZero(((slot * (i + 0.5)) + start) + (slot * jitter / 100.0) * (2.0 * u - 1.0));
            // The phase end is exclusive, so the last possible arrival is one millisecond before
            // it.
            time = std::clamp(time, start, end - 1);
            // Applies to the first customer of the whole day, not of each phase. The opening limit
            // can only bring the arrival forward: a time that is already earlier stays.
            if (entries.empty()) {
                const double opening = std::nearbyint(static_cast<double>(data.OpeningFirstArrivalSeconds) * 1000.0);
                time = static_cast<std::int32_t>(
                    std::min<std::int64_t>(time, static_cast<std::int64_t>(start) + static_cast<std::int64_t>(opening)));
            }
            // Drawn after the jitter for each customer. Both draws come from the day's one stream,
            // so their order fixes all later times and seeds.
            const std::uint64_t seed = random.NextUInt64();
            // The index counts on across phases, starting at 0.
            entries.push_back({static_cast<std::int32_t>(entries.size()), phase.Phase, time, seed, "", false});
        }
    }
    return CustomerArrivalSchedule(daySeed, std::move(entries));
}

// Works out the planned count from store scale, players and variation first; the count then passes
// the same limits as one given directly.
CustomerArrivalSchedule CustomerAuthorityPlanner::BuildArrivalSchedule(CustomerBalanceCatalog& catalog,
                                                                       std::int32_t storeScalePercent,
                                                                       std::int32_t openingPlayerCount,
                                                                       std::int32_t variationPercent,
                                                                       std::uint64_t daySeed) {
    const int planned = CustomerBalanceRules::CalculatePlannedCustomerCount(catalog, storeScalePercent,
                                                                            openingPlayerCount, variationPercent);
    return BuildArrivalSchedule(catalog, planned, daySeed);
}

// Drops empty entries and keeps the first candidate of each product id, in input order. That order
// matters because the weighted draws walk the list from the front.
std::vector<CustomerDemandCandidate> CustomerAuthorityPlanner::BuildUniqueCandidateList(
    const std::vector<std::optional<CustomerDemandCandidate>>& candidates) {
    std::vector<CustomerDemandCandidate> unique;
    unique.reserve(candidates.size());
    // The ids kept so far, sorted, read in place from the candidates: one list rather than a tree of copied ids.
    std::vector<std::string_view> seen;
    seen.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        if (!candidate) {
            continue;
        }
        // The view points into the caller's list, which stays unchanged during the call, and not
        // into the copies being collected.
        const std::string_view id = candidate->ProductId;
        const auto at = std::lower_bound(seen.begin(), seen.end(), id);
        if (at != seen.end() && *at == id) {
            continue;
        }
        seen.insert(at, id);
        unique.push_back(*candidate);
    }
    return unique;
}

// Weighted draw: the number drawn is reduced by each weight until it falls inside a row. With
// weights 50, 30 and 20, a draw of 65 leaves 15 after the first row, which is below 30, so the
// second row is taken. A row of weight 0 is not chosen by this walk.
CustomerArchetypeDefinition CustomerAuthorityPlanner::SelectArchetype(
    const std::vector<CustomerArchetypeDefinition>& archetypes, DeterministicCustomerRandom& random) {
    std::int64_t total = 0;
    for (const auto& row : archetypes) {
        total = Checked32(total + row.SelectionWeight);
    }
    // An empty list totals 0 and throws here, so the last row read at the end exists.
    if (total < 1) {
        throw Foundation::InvalidOperationError("At least one weighted customer archetype is required.");
    }
    std::int32_t r = random.NextInt(static_cast<int>(total));
    for (const auto& row : archetypes) {
        if (row.SelectionWeight > r) {
            return row;
        }
        r -= row.SelectionWeight;
    }
    return archetypes.back();
}

// Weighted draws without replacement. The pool is taken by value because each chosen product is
// erased from it, so one call does not return the same entry twice. A count above the pool size
// returns the whole pool, and a count of 0 or less returns nothing.
std::vector<CustomerShoppingListItem> CustomerAuthorityPlanner::SelectShoppingList(
    std::vector<CustomerDemandCandidate> pool, std::int32_t count, std::int32_t quantity,
    DeterministicCustomerRandom& random) {
    std::vector<CustomerShoppingListItem> items;
    // The clamp to 0 keeps a negative count from turning into a huge unsigned size.
    items.reserve(std::min(static_cast<std::size_t>(std::max(0, count)), pool.size()));
    for (std::int32_t pick = 0; pick < count && !pool.empty(); ++pick) {
        std::int64_t total = 0;
        // Summed again for each pick, because the last chosen product's weight has left the pool.
        for (const auto& candidate : pool) {
            total = Checked32(total + candidate.DemandWeight);
        }
        std::int32_t r = random.NextInt(static_cast<int>(total));
        std::size_t chosen = pool.size() - 1;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (pool[i].DemandWeight > r) {
                chosen = i;
                break;
            }
            r -= pool[i].DemandWeight;
        }
        items.push_back({pool[chosen].ProductId, quantity});
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    return items;
}

// Draws, from one stream and in this order, the archetype, fallback budget, number of product
// types, products, budget percent and walking speed. An empty pool is accepted and gives an empty
// list.
GeneratedCustomerPlan CustomerAuthorityPlanner::GenerateEverydayPlan(CustomerBalanceCatalog& catalog,
                                                                     std::uint64_t customerSeed,
                                                                     const std::vector<CustomerDemandCandidate>& pool) {
    const auto& data = catalog.Data();
    DeterministicCustomerRandom random(customerSeed);
    const CustomerArchetypeDefinition archetype = SelectArchetype(data.Archetypes, random);
    // Drawn even when the priced budget replaces it later, so the draws that follow do not shift.
    const std::int32_t fallbackBudget = random.NextIntInclusive(archetype.MinBudgetCents, archetype.MaxBudgetCents);
    const std::int32_t poolSize = static_cast<std::int32_t>(pool.size());
    const std::int32_t growth = CustomerBalanceRules::ShoppingGrowthTypes(catalog, poolSize);
    std::int64_t types =
        static_cast<std::int64_t>(random.NextIntInclusive(archetype.MinDesiredProductTypes,
                                                          archetype.MaxDesiredProductTypes)) +
        growth;
    const std::int32_t step = data.ShoppingGrowthProductStep;
    // Turns a partly completed growth step into a chance of one more type. With a step of 10, a
    // baseline of 20 and 27 products, 7 are left over, so draws 0 to 6 out of 0 to 9 add a type.
    // At the growth maximum nothing is added, yet the draw is still made.
    const std::int32_t extra = random.NextInt(step);
    if (growth < data.MaximumShoppingGrowthTypes && extra < std::max(0, poolSize - data.BaselineProductTypes) % step) {
        ++types;
    }
    GeneratedCustomerPlan plan;
    plan.CustomerSeed = customerSeed;
    plan.Archetype = archetype.Archetype;
    plan.ShoppingList = SelectShoppingList(pool, static_cast<std::int32_t>(std::min<std::int64_t>(types, poolSize)),
                                           data.BaseDesiredUnitsPerProduct, random);

    std::int64_t referenceTotal = 0;
    bool allPriced = true;
    for (const auto& item : plan.ShoppingList) {
        // Found each time, since the list was drawn from this same pool.
        const auto found = std::find_if(pool.begin(), pool.end(),
                                        [&](const CustomerDemandCandidate& c) { return c.ProductId == item.ProductId; });
        allPriced = allPriced && found->MarketPriceCents > 0;
        referenceTotal += static_cast<std::int64_t>(found->MarketPriceCents) * item.DesiredQuantity;
    }
    // One unpriced product moves the whole budget to the fallback. An empty list counts as priced
    // and gives a budget of 0. The percent is drawn only in this branch, so missing prices also
    // change the walking speed drawn below.
    if (allPriced) {
        const std::int32_t percent =
            random.NextIntInclusive(archetype.MinReferenceBudgetPercent, archetype.MaxReferenceBudgetPercent);
        plan.BudgetCents = PercentOf(referenceTotal, percent);
    } else {
        plan.BudgetCents = fallbackBudget;
    }
    plan.PriceTolerancePercent = archetype.PriceTolerancePercent;

    const std::int32_t base = RoundAwayFromZero(static_cast<double>(data.BaseWalkSpeed) * 1000.0);
    // Variation is in hundredths of a percent. A base speed of 1.4 is 1400, and 10 percent allows
    // -1000 to 1000; a draw of -500 gives 1400 * 9500 / 10000 = 1330.
    const std::int32_t variation = Checked32(static_cast<std::int64_t>(data.WalkSpeedVariationPercent) * 100);
    const std::int32_t v = random.NextIntInclusive(-variation, variation);
    plan.WalkSpeedMillimetersPerSecond =
        RoundAwayFromZero(static_cast<double>(base) * (static_cast<double>(v) + 10000.0) / 10000.0);
    return plan;
}

// Writes to plan only on success; on false or an exception the caller's value is untouched. An
// empty offer returns false except for a recruited customer, who may come just to browse.
bool CustomerAuthorityPlanner::TryGenerateCustomer(
    CustomerBalanceCatalog& catalog, std::uint64_t customerSeed,
    const std::vector<std::optional<CustomerDemandCandidate>>& demandCandidates, GeneratedCustomerPlan& plan,
    CustomerPlanPurpose purpose, std::int32_t durableIntentBonusPercent, std::int32_t associatedPurchasePercent) {
    if (durableIntentBonusPercent < 0 || durableIntentBonusPercent > 100) {
        throw Foundation::ArgumentOutOfRangeError("durableIntentBonusPercent", durableIntentBonusPercent,
                                                  "Durable intent bonus must be 0 to 100 percent.");
    }
    const auto purposeValue = static_cast<std::int32_t>(purpose);
    if (purposeValue < 0 || purposeValue > 2) {
        throw Foundation::ArgumentOutOfRangeError("purpose", purposeValue, "Unknown customer plan purpose.");
    }
    const auto unique = BuildUniqueCandidateList(demandCandidates);
    if (purpose != CustomerPlanPurpose::Recruited && unique.empty()) {
        return false;
    }
    std::vector<CustomerDemandCandidate> durables;
    std::vector<CustomerDemandCandidate> everyday;
    const auto durable = [](const CustomerDemandCandidate& candidate) {
        return candidate.ConsumptionGroup == ProductConsumptionGroup::Durable;
    };
    // Without a durable product the pool is the whole offer: nothing to split.
    if (purpose != CustomerPlanPurpose::Theft && std::any_of(unique.begin(), unique.end(), durable)) {
        for (const auto& candidate : unique) {
            (durable(candidate) ? durables : everyday).push_back(candidate);
        }
    }
    // When the offer holds nothing but durables, this pool is empty, which is why the associated
    // purchase tests for it.
    const std::vector<CustomerDemandCandidate>& pool = durables.empty() ? unique : everyday;

    GeneratedCustomerPlan generated = GenerateEverydayPlan(catalog, customerSeed, pool);
    std::int64_t budget = generated.BudgetCents;

    if (associatedPurchasePercent < 0 || associatedPurchasePercent > 100) {
        throw Foundation::ArgumentOutOfRangeError("associatedPurchasePercent", associatedPurchasePercent,
                                                  "Associated purchase chance must be 0 to 100 percent.");
    }
    if (purpose != CustomerPlanPurpose::Theft && associatedPurchasePercent > 0 && !pool.empty()) {
        // A separate stream, so the everyday plan of a seed stays the same whether or not this
        // purchase is enabled.
        DeterministicCustomerRandom random(customerSeed ^ AssociatedPurchaseGamma);
        if (random.NextInt(100) < associatedPurchasePercent) {
            budget += DrawExtraPurchase(catalog, pool, random, generated,
                                        "Associated purchase requires a reference price.", nullptr);
        }
    }
    CustomerArchetypeDefinition row;
    if (!durables.empty() && CustomerBalanceRules::TryGetArchetype(catalog, generated.Archetype, row)) {
        // Capped because HasDurableIntent throws above 100: a row with 90 and a bonus of 30 gives
        // 100.
        const std::int32_t chance = std::min(100, row.DurableIntentPercent + durableIntentBonusPercent);
        if (HasDurableIntent(customerSeed, chance)) {
            DeterministicCustomerRandom random(customerSeed ^ DurablePurchaseGamma);
            // The durable share is recorded separately and also added to the total budget, so the
            // total already contains it.
            generated.DurableBudgetCents = DrawExtraPurchase(
                catalog, durables, random, generated, "Durable demand requires a reference price.",
                &generated.DurableProductId);
            budget += generated.DurableBudgetCents;
        }
    }
    // Reached, for example, when only durables are on offer and the customer has no durable
    // intent.
    if (purpose == CustomerPlanPurpose::Natural && generated.ShoppingList.empty()) {
        return false;
    }
    // The total is narrowed once, after both extras are added, so an overflow throws before the
    // caller's plan changes.
    generated.BudgetCents = Checked32(budget);
    generated.BrowsingOnly = purpose == CustomerPlanPurpose::Recruited && generated.ShoppingList.empty();
    plan = std::move(generated);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
