#include "features/construction/shared/construction_wire_contract.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

bool ConstructionWireContract::IsAcceptedId(std::string_view id) noexcept {
    return !Foundation::Text::IsNullOrWhiteSpace(id) && Foundation::Text::Utf16Length(id) <= MaximumIdUtf16Units;
}

bool ConstructionWireContract::IsAcceptedTransactionId(std::string_view id) noexcept {
    return IsAcceptedId(id) && id.size() <= MaximumTransactionIdUtf8Bytes;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
