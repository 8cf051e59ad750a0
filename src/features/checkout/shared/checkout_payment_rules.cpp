/*
 * Judges checkout money in whole cents: single prices, whole baskets, cash rounding and finished
 * payments. The rounding helpers work in 64 bits and narrow through one range check that throws
 * instead of wrapping. TryValidate builds on the cash rounding and reports through two output
 * parameters besides its return value. Nothing is kept between calls, so they can run in any
 * order.
 */
#include "features/checkout/shared/checkout_payment_rules.hpp"

#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

std::int32_t CheckedInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool CheckoutPaymentRules::IsValidLockedUnitPrice(std::int32_t priceCents) noexcept {
    return priceCents >= 1 && priceCents <= MaximumLockedUnitPriceCents;
}

bool CheckoutPaymentRules::HasValidBasketAmounts(std::span<const CheckoutItemDto> items, bool isThief,
                                                 std::int64_t totalPriceCents) noexcept {
    // Checking the count before the loop also bounds the sum: 32 prices of 32 bits cannot overflow
    // 64 bits.
    if (items.size() > static_cast<std::size_t>(MaximumBasketItems)) {
        return false;
    }
    std::int64_t sum = 0;
    for (const auto& item : items) {
        if (isThief ? item.PriceCents != 0 : !IsValidLockedUnitPrice(item.PriceCents)) {
            return false;
        }
        sum += item.PriceCents;
    }
    return sum <= MaximumBillCents && sum == totalPriceCents;
}

std::int32_t CheckoutPaymentRules::CashGivenCents(std::int32_t billCents) {
    const std::int64_t bill = billCents;
    // Adding 999 before the integer division rounds up: 1234 gives 2233 / 1000 = 2, so 2000, while
    // 1000 stays 1000. The widened bill keeps the addition from overflowing near the 32-bit limit.
    return CheckedInt32((bill + 999) / 1000 * 1000);
}

std::int32_t CheckoutPaymentRules::MinimumCashChangeCents(std::int32_t billCents) {
    const std::int64_t difference = static_cast<std::int64_t>(CashGivenCents(billCents)) - billCents;
    // For a bill of 1234 the difference is 766, and 770 / 5 * 5 gives 770.
    return CheckedInt32((difference + 4) / 5 * 5);
}

bool CheckoutPaymentRules::TryValidate(const CheckoutPaymentDto* payment, std::int32_t billCents,
                                       std::int32_t& netRevenueCents, std::string& error) {
    netRevenueCents = 0;
    error = BillChangedError;
    // The upper limit keeps the rounded cash at 32,000,000 or less, so CashGivenCents cannot throw
    // further down.
    if (payment == nullptr || billCents < 1 || billCents > MaximumBillCents || payment->BillCents != billCents) {
        return false;
    }
    std::int32_t net = 0;
    switch (payment->Method) {
        case CheckoutPaymentMethod::WeChat:
            error = WeChatError;
            if (payment->EnteredCents != 0 || payment->GivenCents != 0 || payment->ChangeCents != 0) {
                return false;
            }
            net = billCents;
            break;
        case CheckoutPaymentMethod::Cash: {
            error = CashError;
            const std::int64_t given = CashGivenCents(billCents);
            const std::int64_t exact = given - billCents;
            const std::int64_t change = payment->ChangeCents;
            // For a bill of 1234, exact is 766 and the limit 816, so the multiples of 5 from 770
            // to 815 pass.
            if (payment->EnteredCents != 0 || payment->GivenCents != given || change < exact ||
                change > exact + AllowedOverChangeCents || change % 5 != 0) {
                return false;
            }
            // May be negative for tiny bills: 1000 given and 1040 returned on a bill of 10 leaves
            // -40.
            net = static_cast<std::int32_t>(given - change);
            break;
        }
        case CheckoutPaymentMethod::Card:
            error = CardError;
            if (payment->EnteredCents != billCents || payment->GivenCents != 0 || payment->ChangeCents != 0) {
                return false;
            }
            net = billCents;
            break;
        default:
            error = MethodError;
            return false;
    }
    netRevenueCents = net;
    error.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
