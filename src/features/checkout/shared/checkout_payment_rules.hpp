#pragma once

// The one place where a bill, a basket and a payment are judged valid. The
// payment panel checks a payment with these rules before sending it, and the
// host checks it again before accepting it. Pure; no state.

#include <cstdint>
#include <span>
#include <string>

#include "features/checkout/shared/checkout_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CheckoutPaymentRules {
public:
    static constexpr std::int32_t MaximumBasketItems = 32;
    static constexpr std::int32_t MaximumLockedUnitPriceCents = 999999;
    // 32 units at the highest price.
    static constexpr std::int32_t MaximumBillCents = 31999968;
    static constexpr std::int32_t AllowedOverChangeCents = 50;

    static constexpr std::string_view BillChangedError = "账单已变化，请重新操作。";
    static constexpr std::string_view WeChatError = "二维码付款数据不正确。";
    static constexpr std::string_view CashError = "现金支付或找零金额不正确。";
    static constexpr std::string_view CardError = "银行卡金额不正确。";
    static constexpr std::string_view MethodError = "请选择有效支付方式。";

    // 1 to 999,999 cents.
    static bool IsValidLockedUnitPrice(std::int32_t priceCents) noexcept;

    // At most 32 items; a thief's items all priced 0, everyone else's valid locked prices; their sum (64-bit)
    // at most MaximumBillCents and equal to the total. An empty basket with a total of 0 is valid.
    static bool HasValidBasketAmounts(std::span<const CheckoutItemDto> items, bool isThief,
                                      std::int64_t totalPriceCents) noexcept;
    // The same for a customer record with `Items`, `VisitKind` (an enumeration with `Thief`) and
    // `TotalPriceCents`; false for none.
    template <class TCustomer>
    static bool HasValidBasketAmounts(const TCustomer* customer) noexcept {
        return customer != nullptr &&
               HasValidBasketAmounts(customer->Items, customer->VisitKind == decltype(customer->VisitKind)::Thief,
                                     static_cast<std::int64_t>(customer->TotalPriceCents));
    }

    // The cash handed over: the bill rounded up to a multiple of 1,000 cents. Raises OverflowError when the
    // result does not fit 32 bits.
    static std::int32_t CashGivenCents(std::int32_t billCents);
    // The smallest change the cashier may return: CashGivenCents(bill) - bill rounded up to a multiple of
    // 5 cents. Raises OverflowError when the result does not fit 32 bits.
    static std::int32_t MinimumCashChangeCents(std::int32_t billCents);

    // True when the payment settles the bill; the net revenue then is what the store keeps and the error is
    // empty. On failure the net revenue is 0 and the error is the player-facing reason. None fails.
    static bool TryValidate(const CheckoutPaymentDto* payment, std::int32_t billCents, std::int32_t& netRevenueCents,
                            std::string& error);
    static bool TryValidate(const CheckoutPaymentDto& payment, std::int32_t billCents, std::int32_t& netRevenueCents,
                            std::string& error) {
        return TryValidate(&payment, billCents, netRevenueCents, error);
    }
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
