/*
 * Accepts a lease id only as exactly 32 hex digits, in either letter case, so dashes, braces or
 * surrounding spaces make the text invalid.
 */
#include "checkout/shared/checkout_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

bool CheckoutStationWireContract::IsValidLeaseId(std::string_view text) noexcept {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
