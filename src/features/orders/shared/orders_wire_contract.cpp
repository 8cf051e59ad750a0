/*
 * Checks product rules and works out order prices and express tips in whole cents, using 64-bit
 * integers throughout. Bad input and results that do not fit are reported by exceptions, so a
 * returned amount is exact or, for tips, rounded up.
 */
#include "features/orders/shared/orders_wire_contract.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
OrderProductRule::OrderProductRule(std::string productId, std::int32_t unitsPerBox, std::int32_t unitCostCents)
    : _productId(std::move(productId)), _unitsPerBox(unitsPerBox), _unitCostCents(unitCostCents) {
    // Reads the member, as the parameter has already been moved from.
    if (Foundation::Text::IsNullOrWhiteSpace(_productId) || _unitsPerBox < 1 || _unitCostCents < 0) {
        throw Foundation::ArgumentError("Invalid order product rule.", "productId");
    }
}

std::int64_t OrderProductRule::Price(std::int32_t boxes) const {
    std::int64_t perBox = 0;
    std::int64_t total = 0;
    // Both factors are widened first, so two 32-bit values cannot overflow here; the box count is
    // what can push the total out of range.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(_unitsPerBox), static_cast<std::int64_t>(_unitCostCents),
                               &perBox) ||
        __builtin_mul_overflow(perBox, static_cast<std::int64_t>(boxes), &total)) {
        throw Foundation::OverflowError();
    }
    return total;
}

std::int64_t CartPrice::Tip(std::int64_t goods, std::int32_t percent) {
    if (goods < 0) {
        throw Foundation::ArgumentOutOfRangeError("goods", goods, "Goods price must not be negative.");
    }
    if (percent < 0 || percent > 100) {
        throw Foundation::ArgumentOutOfRangeError("percent", percent, "Tip percentage must be from 0 to 100.");
    }
    // goods × percent may pass 64 bits; split goods into hundreds and the rest to stay exact.
    const std::int64_t whole = goods / 100 * percent;
    // Below 100 × 100, so adding 99 cannot overflow. For 101 at 10 percent: whole is 10, rest is
    // 10, and (10 + 99) / 100 adds 1, giving 11.
    const std::int64_t rest = goods % 100 * percent;
    return whole + (rest + 99) / 100;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
