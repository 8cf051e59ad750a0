#include "features/checkout/shared/checkout_wire_contract.hpp"

#include "core/crypto/hashing.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

bool CheckoutStationWireContract::IsValidLeaseId(std::string_view text) noexcept { return Crypto::IsHexText(text, 32); }

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
