/*
 * Decides purchases from a customer's seed, keeps two budget pools apart, rates a visit and adds
 * finished visits to running totals. Purchase decisions compare a repeatable roll with a
 * percentage from the balance catalog. During a visit Penalize lowers satisfaction, then Finalize
 * fixes the rating once, and WithDeparture accepts the customer only after that and in the leaving
 * phase. The summary methods work on a copy and validate it before returning it, so a refused
 * change leaves the caller's totals as they were.
 */
#include "features/customers/shared/customer_quality_rules.hpp"

#include <algorithm>
#include <limits>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/deterministic_customer_random.hpp"
#include "features/customers/shared/customer_balance_rules.hpp"
#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace {

using Foundation::CheckedAdd;

void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// FNV-1a 64 over the UTF-16 code units of UTF-8 text.
std::uint64_t Fnv1aUtf16(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // XOR comes before the multiplication, as FNV-1a requires. A 16-bit unit goes in as one step,
    // not as two bytes, and the product wraps modulo 2^64. Changing either alters the rolls that
    // customers get for the same seed.
    const auto mix = [&hash](std::uint32_t unit) {
        hash ^= unit;
        hash *= 0x100000001b3ULL;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = lead;
        std::size_t length = 1;
        // The lead byte gives the sequence length and its own payload bits. A byte below 0xC0
        // stands for itself.
        if (lead >= 0xF0) {
            code = lead & 0x07u;
            length = 4;
        } else if (lead >= 0xE0) {
            code = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xC0) {
            code = lead & 0x1Fu;
            length = 2;
        }
        // Each following byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is
        // U+20AC. The second condition stops at the end of the text if a sequence is cut short.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        i += length;
        if (code >= 0x10000) {
            // Code points above U+FFFF are hashed as a surrogate pair: U+1F600 leaves 0xF600,
            // which gives 0xD83D and 0xDE00.
            code -= 0x10000;
            mix(0xD800u + (code >> 10));
            mix(0xDC00u + (code & 0x3FFu));
        } else {
            mix(code);
        }
    }
    return hash;
}

// Gross revenue less change loss and sold cost stays within 64 bits (all three are at least 0 here).
bool NetProfitFits(const CustomerSalesSummaryDto& s) {
    std::int64_t net = 0;
    // The net may be negative; what fails is leaving the 64-bit range, for example 0 revenue less
    // two amounts near the maximum.
    return !__builtin_sub_overflow(s.GrossRevenueCents, s.ChangeLossCents, &net) &&
           !__builtin_sub_overflow(net, s.SoldCostCents, &net);
}

// A rating read from a record can hold any byte. The test relies on the values running from 0
// without gaps and on Dissatisfied staying the last.
bool IsDefined(CustomerSatisfactionRating rating) {
    return static_cast<std::uint8_t>(rating) <= static_cast<std::uint8_t>(CustomerSatisfactionRating::Dissatisfied);
}

}  // namespace

// Builds a new generator from the seed, the constant and the key's hash, and draws once. Earlier
// rolls therefore have no influence, and asking again with the same arguments starts from the same
// generator seed. The constant separates different questions about the same customer and product.
int CustomerPurchaseRules::Roll(std::uint64_t customerSeed, std::string_view key, std::uint64_t mixingConstant) {
    if (key.empty()) {
        throw Foundation::ArgumentError("Product ID is required.", "productId");
    }
    Server::DeterministicCustomerRandom random(customerSeed ^ mixingConstant ^ Fnv1aUtf16(key));
    return random.NextInt(100);
}

bool CustomerPurchaseRules::AcceptsPrice(CustomerBalanceCatalog& balance, CustomerArchetype archetype,
                                         std::uint64_t customerSeed, std::string_view productId,
                                         std::int32_t unitPriceCents, std::int32_t marketPriceCents) {
    // Without two positive prices the answer is no, before the catalog or the roll is used.
    if (unitPriceCents < 1 || marketPriceCents < 1) {
        return false;
    }
    const int chance =
        CustomerBalanceRules::EvaluatePurchaseChancePercent(balance, unitPriceCents, marketPriceCents, archetype);
    // Strictly below: at a chance of 30 a roll of 29 accepts and a roll of 30 declines.
    return Roll(customerSeed, productId, PriceAcceptanceConstant) < chance;
}

bool CustomerPurchaseRules::WantsExtraUnit(CustomerBalanceCatalog& balance, std::uint64_t customerSeed,
                                           std::string_view productId, std::int32_t unitPriceCents,
                                           std::int32_t marketPriceCents) {
    if (unitPriceCents < 1 || marketPriceCents < 1) {
        return false;
    }
    // Compares unit price to market price as a percentage without dividing, so nothing is rounded,
    // and in 64 bits so the products fit. With a threshold of 80 and a market price of 500, a
    // price of 400 still qualifies (40000 against 40000) and 401 does not.
    if (static_cast<std::int64_t>(unitPriceCents) * 100 >
        static_cast<std::int64_t>(marketPriceCents) * balance.CheapExtraUnitThresholdPercent()) {
        return false;
    }
    // Uses a constant of its own, so this roll is seeded apart from the one that accepted the
    // price.
    return Roll(customerSeed, productId, ExtraUnitConstant) < balance.CheapExtraUnitChancePercent();
}

// The product picks the pool: the durable budget for the durable product, the rest of the total
// for others. Items count against their own pool only. With a total of 5000, a durable budget of
// 3000 and 500 spent on everyday goods, an everyday product has 1500 left and the durable one
// still 3000. An overspent pool gives a negative result.
std::int32_t CustomerSpendingRules::Remaining(std::string_view productId, std::int32_t totalBudgetCents,
                                              std::int32_t durableBudgetCents, std::string_view durableProductId,
                                              std::span<const CheckoutItemDto> items) {
    // An empty durable id means that no durable is planned, so it must not match a product.
    const bool durable = !durableProductId.empty() && durableProductId == productId;
    std::int64_t spent = 0;
    for (const auto& item : items) {
        const bool itemDurable = !durableProductId.empty() && item.ProductId == durableProductId;
        if (itemDurable == durable) {
            spent += item.PriceCents;
        }
    }
    const std::int64_t pool =
        durable ? durableBudgetCents : static_cast<std::int64_t>(totalBudgetCents) - durableBudgetCents;
    const std::int64_t remaining = pool - spent;
    // Sums are kept in 64 bits and checked here, since the cast below would otherwise change the
    // value silently.
    if (remaining < std::numeric_limits<std::int32_t>::min() || remaining > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(remaining);
}

void CustomerSpendingRules::Validate(std::int32_t totalBudgetCents, std::int32_t durableBudgetCents,
                                     std::string_view durableProductId, std::span<const CheckoutItemDto> items) {
    // A durable id and a durable budget above 0 go together: one without the other is refused. The
    // first two tests also imply a total of at least 0.
    if (durableBudgetCents < 0 || durableBudgetCents > totalBudgetCents ||
        durableProductId.empty() != (durableBudgetCents == 0)) {
        Fail("Customer budget pools are invalid.");
    }
    std::int64_t durableSpent = 0;
    std::int64_t everydaySpent = 0;
    int durables = 0;
    for (const auto& item : items) {
        if (item.PriceCents < 0) {
            Fail("Customer spending is invalid.");
        }
        if (!durableProductId.empty() && item.ProductId == durableProductId) {
            ++durables;
            durableSpent += item.PriceCents;
        } else {
            everydaySpent += item.PriceCents;
        }
    }
    // A second durable is refused even if both would fit the budget. Each pool is held to its own
    // limit, so money left in one cannot cover the other.
    if (durables > 1 || durableSpent > durableBudgetCents ||
        everydaySpent > static_cast<std::int64_t>(totalBudgetCents) - durableBudgetCents) {
        Fail("Customer cannot borrow between budgets or purchase two durables.");
    }
}

// Shared by Finalize, which may leave such a visit unrated, and ValidateState, which accepts that
// result. Both must keep using the same conditions.
bool CustomerQualityRules::IsEmptyUnforcedCustomerVisit(const CustomerEntityStateDto& state) {
    return state.VisitKind == CustomerVisitKind::Customer &&
           state.Outcome == CustomerShoppingOutcome::ProductUnavailable && state.Items.empty() &&
           state.TotalPriceCents == 0 && state.ForcedExitReason == CustomerForcedExitReason::None &&
           state.CheckoutStage == CustomerCheckoutStage::None;
}

void CustomerQualityRules::ValidateState(const CustomerEntityStateDto& state) {
    const bool leaving = state.Phase == CustomerActivityPhase::Leaving;
    const bool rated = state.SatisfactionRating != CustomerSatisfactionRating::None;
    // Three shapes are allowed: still open and unrated; finalized, rated and leaving; or
    // finalized, unrated and leaving without penalties, for a browsing or an empty unforced visit.
    // Finalize does not set the phase, so the caller has to bring the customer to Leaving.
    const bool shapeOk =
        (!state.QualityFinalized && !rated) ||
        (state.QualityFinalized && rated && leaving) ||
        (state.QualityFinalized && !rated && leaving && state.SatisfactionPenalties.empty() &&
         (state.BrowsingOnly || IsEmptyUnforcedCustomerVisit(state)));
    if (state.Satisfaction < 0 || state.Satisfaction > 100 || state.SatisfactionPenalties.size() > 98 ||
        !IsDefined(state.SatisfactionRating) || !shapeOk) {
        Fail("Customer satisfaction is invalid.");
    }
    // At most 98 keys: a repeat is found by comparing each key with those before it, without a set.
    const auto& keys = state.SatisfactionPenalties;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The search covers the keys before position i, so the first key is compared with nothing
        // and reaching the end of that range means no repeat.
        if (Foundation::Text::IsNullOrWhiteSpace(keys[i]) || Foundation::Text::Utf16Length(keys[i]) > 160 ||
            std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i), keys[i]) !=
                keys.begin() + static_cast<std::ptrdiff_t>(i)) {
            Fail("Customer satisfaction penalty history is invalid.");
        }
    }
}

CustomerFeedbackReason CustomerQualityRules::DepartureFeedback(const CustomerEntityStateDto& state,
                                                               CustomerFeedbackReason fallback) {
    // A recorded hygiene penalty overrides the given reason for ordinary customers; a thief keeps
    // the fallback.
    if (state.VisitKind == CustomerVisitKind::Customer &&
        std::find(state.SatisfactionPenalties.begin(), state.SatisfactionPenalties.end(), HygieneKey) !=
            state.SatisfactionPenalties.end()) {
        return CustomerFeedbackReason::DirtyStore;
    }
    return fallback;
}

// Returns true if the penalty was applied. A key counts once per visit, so a repeated cause
// returns false and changes nothing, as do thieves, browsing visits, amounts below 1 and finalized
// visits.
bool CustomerQualityRules::Penalize(CustomerEntityStateDto& state, std::string_view key, std::int32_t amount) {
    if (state.VisitKind == CustomerVisitKind::Thief || state.BrowsingOnly || amount < 1 || state.QualityFinalized ||
        std::find(state.SatisfactionPenalties.begin(), state.SatisfactionPenalties.end(), key) !=
            state.SatisfactionPenalties.end()) {
        return false;
    }
    auto& keys = state.SatisfactionPenalties;
    keys.emplace_back(key);
    // Sorting makes the stored list depend on which keys were added and not on the order in which
    // they came.
    std::sort(keys.begin(), keys.end(), Foundation::Text::Utf16OrdinalLess{});
    // Stops at 0, as ValidateState refuses negative values: 10 less 25 becomes 0.
    state.Satisfaction = std::max(0, state.Satisfaction - amount);
    return true;
}

void CustomerQualityRules::Finalize(CustomerEntityStateDto& state, std::int32_t satisfiedThreshold,
                                    std::int32_t neutralThreshold, bool onlyPersonalBudgetFailure) {
    // A second call must not lower the satisfaction or change the rating again.
    if (state.QualityFinalized) {
        return;
    }
    if (state.BrowsingOnly) {
        state.SatisfactionRating = CustomerSatisfactionRating::None;
    } else {
        // An empty, unforced visit that failed purely on the customer's own budget is not held
        // against the store.
        const bool counted = !(onlyPersonalBudgetFailure && IsEmptyUnforcedCustomerVisit(state));
        if (state.Outcome != CustomerShoppingOutcome::Purchased && counted) {
            // A counted visit without a purchase is capped just below neutral: with a threshold of
            // 50, a satisfaction of 90 becomes 49 and rates as dissatisfied. The inner max keeps a
            // threshold of 0 from producing -1.
            state.Satisfaction = std::min(state.Satisfaction, std::max(0, neutralThreshold - 1));
        }
        // Even an uncounted visit is rated once it has penalties, from its uncapped satisfaction.
        // This matches ValidateState, which allows no rating only with an empty penalty list.
        if (counted || !state.SatisfactionPenalties.empty()) {
            // Both thresholds are inclusive and the satisfied one is tested first, so Neutral can
            // occur only if that one is the higher.
            state.SatisfactionRating = state.Satisfaction >= satisfiedThreshold ? CustomerSatisfactionRating::Satisfied
                                       : state.Satisfaction >= neutralThreshold
                                           ? CustomerSatisfactionRating::Neutral
                                           : CustomerSatisfactionRating::Dissatisfied;
        } else {
            state.SatisfactionRating = CustomerSatisfactionRating::None;
        }
    }
    // From here on Penalize refuses changes and WithDeparture can count the visit.
    state.QualityFinalized = true;
}

void CustomerSummaryRules::Validate(const CustomerSalesSummaryDto& s) {
    // Products are bounded by 64 bits here: the factors are checked first.
    const auto within = [](std::int64_t value, std::int64_t count, std::int64_t factor) {
        // Tests value <= count * factor without overflowing. If the product would exceed 64 bits,
        // the value is below it anyway. With a count of 2 and a factor of 50, 100 passes and 101
        // fails; a count of 0 allows no positive value.
        return count <= 0 ? value <= 0 : (count > std::numeric_limits<std::int64_t>::max() / factor ||
                                          value <= count * factor);
    };
    // Ties the totals to each other. A forced exit loses at most 32 units, and no lost units means
    // no lost cost. A transaction has 1 to 32 units, brings at least 1 cent and at most 31999968
    // (32 units at 999999), and loses at most 50 cents in change. The sign tests come before
    // NetProfitFits, which counts on them.
    const bool ok =
        s.ForcedExitCustomers >= 0 && s.LostUnits >= 0 && s.LostCostCents >= 0 &&
        within(s.LostUnits, s.ForcedExitCustomers, 32) && (s.LostUnits != 0 || s.LostCostCents == 0) &&
        within(s.LostCostCents, s.LostUnits, std::numeric_limits<std::int32_t>::max()) && s.Transactions >= 0 &&
        s.Transactions <= s.Units && s.GrossRevenueCents >= s.Transactions && s.SoldCostCents >= 0 &&
        s.ChangeLossCents >= 0 &&
        NetProfitFits(s) &&
        within(s.ChangeLossCents, s.Transactions, 50) &&
        (s.Transactions != 0 ||
         (s.Units == 0 && s.GrossRevenueCents == 0 && s.SoldCostCents == 0 && s.ChangeLossCents == 0)) &&
        within(s.Units, s.Transactions, 32) && within(s.GrossRevenueCents, s.Transactions, 31999968);
    if (!ok) {
        Fail("Customer sales summary is invalid.");
    }
}

void CustomerSummaryRules::Validate(const CustomerQualitySummaryDto& q) {
    // Widened before adding, so three large 32-bit counts cannot overflow.
    const std::int64_t sum =
        static_cast<std::int64_t>(q.SatisfiedCustomers) + q.NeutralCustomers + q.DissatisfiedCustomers;
    // The counts are tested for their sign one by one because a negative count could hide in a
    // matching sum, as in 2 - 1 + 0 = 1. A departure adds at most 100 points, hence the upper
    // limit.
    if (q.EvaluatedCustomers < 0 || q.SatisfiedCustomers < 0 || q.NeutralCustomers < 0 ||
        q.DissatisfiedCustomers < 0 || sum != q.EvaluatedCustomers || q.TotalSatisfaction < 0 ||
        q.TotalSatisfaction > 100 * sum) {
        Fail("Customer quality aggregate is invalid.");
    }
}

CustomerSalesSummaryDto CustomerSummaryRules::WithSale(const CustomerSalesSummaryDto& sales,
                                                       const CustomerEntityStateDto& customer,
                                                       std::int32_t netRevenueCents) {
    // What the store gives up in change: a total of 1049 with 1000 kept is a loss of 49. From 0 to
    // 50 cents is accepted, and anything but 0 only for cash.
    const std::int64_t loss = static_cast<std::int64_t>(customer.TotalPriceCents) - netRevenueCents;
    if (!CheckoutPaymentRules::HasValidBasketAmounts(&customer) || customer.Items.empty() || loss < 0 || loss > 50 ||
        (loss != 0 && customer.PaymentMethod != CheckoutPaymentMethod::Cash)) {
        Fail("Sale totals are invalid.");
    }
    auto next = sales;
    next.Transactions = CheckedAdd(next.Transactions, 1);
    next.Units = CheckedAdd(next.Units, static_cast<std::int64_t>(customer.Items.size()));
    // Revenue is booked at the full basket price and the loss separately, so the net figure
    // subtracts it once.
    next.GrossRevenueCents = CheckedAdd(next.GrossRevenueCents, customer.TotalPriceCents);
    next.ChangeLossCents = CheckedAdd(next.ChangeLossCents, loss);
    for (const auto& item : customer.Items) {
        next.SoldCostCents = CheckedAdd(next.SoldCostCents, item.CostCents);
    }
    Validate(next);
    return next;
}

// Corrects the totals when a thief is stopped, and both routes end alike. Take three units costing
// 100 each, one of them returned. If the exit was already booked, WithForcedExit added 3 units and
// 300, and this takes back 1 and 100. If not, it adds 2 units and 200. Either way 2 units and 200
// remain lost.
CustomerSalesSummaryDto CustomerSummaryRules::WithStoppedTheft(const CustomerSalesSummaryDto& sales,
                                                               const CustomerEntityStateDto& previous,
                                                               const CustomerEntityStateDto& next) {
    // Refusing a theft that was already stopped keeps it from being corrected twice. Equal item
    // counts let the loop index both lists with i.
    if (previous.VisitKind != CustomerVisitKind::Thief || next.Outcome != CustomerShoppingOutcome::TheftStopped ||
        previous.Outcome == CustomerShoppingOutcome::TheftStopped || previous.Items.size() != next.Items.size()) {
        Fail("Invalid stopped theft transition.");
    }
    // The previous outcome stands for the booking, so the caller must have passed that exit
    // through WithForcedExit before.
    const bool booked = previous.Outcome == CustomerShoppingOutcome::ForcedUnpaidExit;
    auto result = sales;
    if (!booked) {
        result.ForcedExitCustomers = CheckedAdd(result.ForcedExitCustomers, 1);
    }
    for (std::size_t i = 0; i < next.Items.size(); ++i) {
        const auto& a = previous.Items[i];
        const auto& b = next.Items[i];
        // Items are matched by position. Identity, cost, price and origin have to stay the same,
        // since the correction relies on the cost booked earlier.
        if (a.ItemId != b.ItemId || a.ProductId != b.ProductId || a.CostCents != b.CostCents ||
            a.PriceCents != b.PriceCents || a.SourceShelfId != b.SourceShelfId || a.SourceLaneId != b.SourceLaneId) {
            Fail("Stopped theft changed the stolen goods record.");
        }
        const std::int64_t change = booked ? (b.ReturnedToShelf ? -1 : 0) : (b.ReturnedToShelf ? 0 : 1);
        result.LostUnits = CheckedAdd(result.LostUnits, change);
        result.LostCostCents = CheckedAdd(result.LostCostCents, change * b.CostCents);
    }
    Validate(result);
    return result;
}

// Counts the whole basket as lost. Nothing here remembers the customer, so the caller must apply
// it once per exit.
CustomerSalesSummaryDto CustomerSummaryRules::WithForcedExit(const CustomerSalesSummaryDto& sales,
                                                             const CustomerEntityStateDto& customer) {
    const auto reason = static_cast<std::uint8_t>(customer.ForcedExitReason);
    if (customer.Phase != CustomerActivityPhase::Leaving ||
        customer.Outcome != CustomerShoppingOutcome::ForcedUnpaidExit ||
        customer.CheckoutStage != CustomerCheckoutStage::None || customer.Items.size() > 32 || reason == 0 ||
        reason > static_cast<std::uint8_t>(CustomerForcedExitReason::Theft)) {
        Fail("Forced exit state is invalid.");
    }
    auto result = sales;
    result.ForcedExitCustomers = CheckedAdd(result.ForcedExitCustomers, 1);
    result.LostUnits = CheckedAdd(result.LostUnits, static_cast<std::int64_t>(customer.Items.size()));
    for (const auto& item : customer.Items) {
        // A negative cost would lower the running total and could go unnoticed in the final
        // validation.
        if (item.CostCents < 0) {
            Fail("Lost item cost is invalid.");
        }
        result.LostCostCents = CheckedAdd(result.LostCostCents, item.CostCents);
    }
    Validate(result);
    return result;
}

CustomerQualitySummaryDto CustomerSummaryRules::WithDeparture(const CustomerQualitySummaryDto& quality,
                                                              const CustomerEntityStateDto& departing) {
    // Runs first so that the satisfaction added below is known to lie between 0 and 100.
    CustomerQualityRules::ValidateState(departing);
    if (!departing.QualityFinalized || departing.Phase != CustomerActivityPhase::Leaving) {
        Fail("Only finalized departures contribute service quality.");
    }
    auto next = quality;
    // Thieves and unrated visits leave the summary unchanged, although Finalize may have given a
    // thief a rating.
    if (departing.VisitKind == CustomerVisitKind::Thief ||
        departing.SatisfactionRating == CustomerSatisfactionRating::None) {
        return next;
    }
    const auto bump = [](std::int32_t& value) {
        value = static_cast<std::int32_t>(CheckedAdd(value, 1));
        // Where the sum is formed in 64 bits, 2147483647 + 1 narrows to -2147483648, which is
        // caught here.
        if (value < 0) {
            throw Foundation::OverflowError();
        }
    };
    // Needed before the plain increment, because signed overflow is undefined in C++.
    if (next.EvaluatedCustomers == std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    ++next.EvaluatedCustomers;
    next.TotalSatisfaction = CheckedAdd(next.TotalSatisfaction, departing.Satisfaction);
    // One of three counts rises together with EvaluatedCustomers, which keeps their sum equal to
    // it, as Validate demands.
    switch (departing.SatisfactionRating) {
        case CustomerSatisfactionRating::Satisfied: bump(next.SatisfiedCustomers); break;
        case CustomerSatisfactionRating::Neutral: bump(next.NeutralCustomers); break;
        case CustomerSatisfactionRating::Dissatisfied: bump(next.DissatisfiedCustomers); break;
        default: Fail("Departure has no rating.");
    }
    Validate(next);
    return next;
}

// The division drops the fraction: 250 points from 3 customers give 83. With nobody evaluated the
// result is 0 instead of a division by zero.
std::int32_t CustomerSummaryRules::AverageSatisfaction(const CustomerQualitySummaryDto& quality) noexcept {
    return quality.EvaluatedCustomers <= 0
               ? 0
               : static_cast<std::int32_t>(quality.TotalSatisfaction / quality.EvaluatedCustomers);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
