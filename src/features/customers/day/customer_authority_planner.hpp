#pragma once

// Deterministic planning of a customer day: arrival times and customer seeds
// from the day seed, arrivals per traffic phase, and customers generated from
// their seeds and the products on offer. Every draw comes from
// DeterministicCustomerRandom, so one seed gives one day on every device.

#include <cstdint>
#include <optional>
#include <vector>

#include "features/customers/day/customer_day_records.hpp"
#include "features/customers/server/deterministic_customer_random.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CustomerAuthorityPlanner {
public:
    CustomerAuthorityPlanner() = delete;

    // InvalidOperationError "Daily arrival plan exceeds the technical budget. Review customer configuration." unless
    // 1 <= plannedCount <= MaximumDailyPlan, "At least one traffic phase is required.", "Traffic phase duration must
    // be positive."; OverflowError for phase times beyond 32 bits.
    static CustomerArrivalSchedule BuildArrivalSchedule(Shared::CustomerBalanceCatalog& catalog,
                                                        std::int32_t plannedCount, std::uint64_t daySeed);
    // The same with CustomerBalanceRules::CalculatePlannedCustomerCount.
    static CustomerArrivalSchedule BuildArrivalSchedule(Shared::CustomerBalanceCatalog& catalog,
                                                        std::int32_t storeScalePercent,
                                                        std::int32_t openingPlayerCount,
                                                        std::int32_t variationPercent, std::uint64_t daySeed);

    // Largest-remainder split of plannedCount over the phases' shares. InvalidOperationError "Traffic phase shares
    // must total 100 percent." when the shares do not add up.
    static std::vector<std::int32_t> AllocatePhaseCounts(
        const std::vector<Shared::CustomerTrafficPhaseDefinition>& phases, std::int32_t plannedCount);

    // One customer from its seed and the products on offer; false when none can come. ArgumentOutOfRangeError
    // naming "durableIntentBonusPercent", "associatedPurchasePercent" (outside 0 to 100) or "purpose".
    static bool TryGenerateCustomer(Shared::CustomerBalanceCatalog& catalog, std::uint64_t customerSeed,
                                    const std::vector<std::optional<CustomerDemandCandidate>>& demandCandidates,
                                    GeneratedCustomerPlan& plan, CustomerPlanPurpose purpose,
                                    std::int32_t durableIntentBonusPercent = 0,
                                    std::int32_t associatedPurchasePercent = 0);

    // Archetype, budget, walking speed and everyday shopping list drawn from one generator at the customer seed.
    static GeneratedCustomerPlan GenerateEverydayPlan(Shared::CustomerBalanceCatalog& catalog,
                                                      std::uint64_t customerSeed,
                                                      const std::vector<CustomerDemandCandidate>& pool);
    // InvalidOperationError "At least one weighted customer archetype is required." when no row has weight.
    static Shared::CustomerArchetypeDefinition SelectArchetype(
        const std::vector<Shared::CustomerArchetypeDefinition>& archetypes, DeterministicCustomerRandom& random);
    // Weighted drawing of `count` products without replacement.
    static std::vector<CustomerShoppingListItem> SelectShoppingList(std::vector<CustomerDemandCandidate> pool,
                                                                    std::int32_t count, std::int32_t quantity,
                                                                    DeterministicCustomerRandom& random);
    // The present candidates, the first of each product id, in their order.
    static std::vector<CustomerDemandCandidate> BuildUniqueCandidateList(
        const std::vector<std::optional<CustomerDemandCandidate>>& candidates);

    // Whether a generated customer wants a durable product: the customer's fixed roll for "mission.big_ticket"
    // below chancePercent. ArgumentOutOfRangeError naming "chancePercent" outside 0 to 100.
    static bool HasDurableIntent(std::uint64_t customerSeed, std::int32_t chancePercent);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
