/*
 * Answers questions about inventory ids without keeping state: it converts between hand-cart
 * indices and slot ids, delegates the stable-id rule and recognises two tools by kind and content
 * id.
 */
#include "features/inventory/shared/inventory_wire_contract.hpp"

#include "features/inventory/shared/inventory_state_records.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

bool InventoryWireContract::IsValidStableId(std::string_view value) noexcept {
    return Multiplayer::Core::NetworkIdentityRules::IsValidStableId(value);
}

std::string InventoryWireContract::CartSlot(std::int32_t index) {
    if (index >= 0 && index < CartSlotCount) {
        return std::string(CartSlots[static_cast<std::size_t>(index)]);
    }
    // The index is widened before 1 is added, so the largest 32-bit value cannot overflow. Index 6
    // gives "player.handcart.slot.7", which CartIndex turns down.
    return std::string(CartSlotPrefix) + std::to_string(static_cast<std::int64_t>(index) + 1);
}

std::int32_t InventoryWireContract::CartIndex(std::string_view slotId) noexcept {
    // The exact length is tested first, so "player.handcart.slot.10" fails here and back() below
    // has a character to read.
    if (slotId.size() != CartSlotPrefix.size() + 1 || !slotId.starts_with(CartSlotPrefix)) {
        return -1;
    }
    const char digit = slotId.back();
    return digit >= '1' && digit <= '6' ? digit - '1' : -1;
}

bool InventoryWireContract::UsesPersistentHostPhysics(const NetworkCarryableStateDto* tool) noexcept {
    return tool != nullptr && tool->Kind == NetworkCarryableKind::Tool &&
           (tool->ContentId == PricingGunContentId || tool->ContentId == BroomContentId);
}

bool InventoryWireContract::UsesPersistentHostPhysics(const std::optional<NetworkCarryableStateDto>& tool) noexcept {
    return UsesPersistentHostPhysics(tool ? &*tool : nullptr);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
