/*
 * Checks lease and station ids and builds cause ids whose variable middle part gives way first
 * when space is short.
 */
#include "features/checkout/shared/checkout_wire_contract.hpp"

#include "core/crypto/hashing.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

bool CheckoutStationWireContract::IsValidLeaseId(std::string_view text) noexcept { return Crypto::IsHexText(text, 32); }

bool CheckoutStationWireContract::IsValidNewStationId(std::string_view text) noexcept {
    return Multiplayer::Core::NetworkIdentityRules::IsValidStableId(text) &&
           Foundation::Text::Utf16Length(text) <= MaximumStationIdUtf16Units;
}

std::string CheckoutStationWireContract::BoundedCauseId(std::string_view prefix, std::string_view id,
                                                        std::uint64_t revision) {
    const std::string suffix = "-" + std::to_string(revision);
    // The suffix is plain ASCII, so its byte count equals its UTF-16 length; prefix and id need
    // measuring.
    const std::size_t fixed = Foundation::Text::Utf16Length(prefix) + suffix.size();
    // Comparing first keeps the unsigned subtraction from wrapping. A 20-unit prefix with revision
    // 12 leaves 128 - 23 = 105 units for the id.
    const std::size_t room = fixed >= MaximumCauseUtf16Units ? 0 : MaximumCauseUtf16Units - fixed;
    std::string cause(prefix);
    cause += Foundation::Text::TruncateUtf16(id, room);
    cause += suffix;
    return cause;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
