#pragma once

// The inventory protocol: command, event and section type ids, distance limits,
// the hand cart's slot ids, the stable-id rule and the wire enumerations.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

struct NetworkCarryableStateDto;

enum class InventoryStorageType : std::uint8_t { Ambient = 0, Refrigerated = 1, Frozen = 2 };

enum class NetworkCarryableKind : std::uint8_t { ProductBox = 0, Tool = 1 };

struct InventoryWireContract {
    static constexpr std::uint16_t SchemaVersion = 31;
    static constexpr std::uint16_t PickupCommandTypeId = 210;
    static constexpr std::uint16_t DropCommandTypeId = 211;
    static constexpr std::uint16_t RestockCommandTypeId = 212;
    static constexpr std::uint16_t SettlePhysicsCommandTypeId = 213;
    static constexpr std::uint16_t DisposeBoxCommandTypeId = 214;
    static constexpr std::uint16_t ReturnToBoxCommandTypeId = 215;
    static constexpr std::uint16_t ClearLaneLabelCommandTypeId = 216;
    static constexpr std::uint16_t CommitEventTypeId = 310;
    static constexpr std::uint16_t SnapshotSectionTypeId = 410;

    // Physics samples of loose boxes and tools.
    static constexpr std::uint16_t PhysicsStateTypeId = 1100;
    static constexpr std::uint16_t PhysicsStateSchemaVersion = 2;

    static constexpr float MaximumInteractionDistance = 10.0f;
    static constexpr float MaximumPickupDistance = 10.0f;
    static constexpr float MaximumDropDistance = 10.0f;
    static constexpr float MaximumEmployeeInteractionDistance = 3.25f;

    static constexpr std::string_view PlayerCartId = "player.handcart";
    static constexpr std::string_view CartSlotPrefix = "player.handcart.slot.";
    static constexpr std::int32_t CartSlotCount = 6;
    static constexpr std::array<std::string_view, 6> CartSlots = {"player.handcart.slot.1", "player.handcart.slot.2",
                                                                  "player.handcart.slot.3", "player.handcart.slot.4",
                                                                  "player.handcart.slot.5", "player.handcart.slot.6"};
    // The text that separates a rack id from its slot number.
    static constexpr std::string_view RackSlotSeparator = ".slot.";

    static constexpr std::string_view BroomContentId = "tool.broom";
    static constexpr std::string_view PricingGunContentId = "tool.pricing_gun";

    // Refusal shown to a player without management permission who throws away a box with goods.
    static constexpr std::string_view DisposalRequiresManagement = "需要房主开启管理权限";

    // Not blank, at most 128 UTF-8 bytes, no control character, '"', '\\', U+2028, U+2029 or ill-formed UTF-8.
    static bool IsValidStableId(std::string_view value) noexcept;

    // The slot id of a hand-cart index: the cached id for 0 to 5, else the prefix followed by index + 1.
    static std::string CartSlot(std::int32_t index);
    // 0 to 5 for exactly the prefix followed by one digit '1' to '6'; -1 otherwise.
    static std::int32_t CartIndex(std::string_view slotId) noexcept;
    // True for a tool record whose content id is the pricing gun or the broom; false for none or a box.
    static bool UsesPersistentHostPhysics(const NetworkCarryableStateDto* tool) noexcept;
    static bool UsesPersistentHostPhysics(const std::optional<NetworkCarryableStateDto>& tool) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
