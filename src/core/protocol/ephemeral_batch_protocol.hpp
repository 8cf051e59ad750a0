#pragma once

// Limits and validation of ephemeral batches, and the entity-id rule used
// for every id the protocol carries.

#include "core/protocol/command_messages.hpp"

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

enum class EphemeralBatchValidationError : std::uint8_t {
    None = 0,
    MissingBatch = 1,
    InvalidBatchSequence = 2,
    InvalidTimestamp = 3,
    InvalidItemCount = 4,
    MissingItem = 5,
    InvalidStateType = 6,
    InvalidStateSchema = 7,
    InvalidEntityId = 8,
    MissingPayload = 9,
};

struct EphemeralBatchProtocol {
    static constexpr std::size_t MaximumItems = 4;
    static constexpr std::size_t MaximumStateTypesPerPeer = 16;
    static constexpr std::size_t MaximumEntityIdUtf8Bytes = 128;
    static constexpr std::size_t MaximumEntityIdCharacters = 128;

    // At most 128 UTF-8 bytes of well-formed UTF-8 without control characters,
    // '"', '\\', U+2028 or U+2029. Empty text (an absent id) passes; callers that
    // need a value test for blank text first.
    static bool IsValidEntityId(std::string_view entityId) noexcept;

    // First failure wins; a null batch is MissingBatch.
    static bool TryValidate(const EphemeralBatchMessage* batch, EphemeralBatchValidationError& error) noexcept;
    // One item's part of TryValidate: its state type, schema, entity id and payload.
    static bool TryValidateItem(const EphemeralMessage& item, EphemeralBatchValidationError& error) noexcept;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
