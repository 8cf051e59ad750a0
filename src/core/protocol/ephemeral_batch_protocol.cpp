/*
 * Validates a batch in a fixed order, its own values first and then its items one by one, ending
 * at the first fault. Both validators report through the error reference and return true only when
 * it holds None.
 */
#include "core/protocol/ephemeral_batch_protocol.hpp"

#include "core/foundation/text.hpp"
#include "core/protocol/wire_id_rules.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

bool EphemeralBatchProtocol::IsValidEntityId(std::string_view entityId) noexcept {
    return IsValidWireId(entityId, MaximumEntityIdUtf8Bytes);
}

bool EphemeralBatchProtocol::TryValidate(const EphemeralBatchMessage* batch,
                                         EphemeralBatchValidationError& error) noexcept {
    using E = EphemeralBatchValidationError;
    auto fail = [&error](E code) {
        error = code;
        return false;
    };
    // This test must come first, since the lines below dereference batch.
    if (batch == nullptr) {
        return fail(E::MissingBatch);
    }
    if (batch->BatchSequence == 0) {
        return fail(E::InvalidBatchSequence);
    }
    if (batch->TimestampMilliseconds < 0) {
        return fail(E::InvalidTimestamp);
    }
    if (batch->Items.empty() || batch->Items.size() > MaximumItems) {
        return fail(E::InvalidItemCount);
    }
    for (const auto& item : batch->Items) {
        if (!item) {
            return fail(E::MissingItem);
        }
        // The item check has already written its code to error, so it is passed on and not
        // replaced.
        if (!TryValidateItem(*item, error)) {
            return false;
        }
    }
    error = E::None;
    return true;
}

bool EphemeralBatchProtocol::TryValidateItem(const EphemeralMessage& item,
                                             EphemeralBatchValidationError& error) noexcept {
    using E = EphemeralBatchValidationError;
    // An item with several faults gets the first code in this order. An empty entity id is no
    // fault here, while a blank payload is.
    if (item.StateTypeId == 0) {
        error = E::InvalidStateType;
    } else if (item.StateSchemaVersion == 0) {
        error = E::InvalidStateSchema;
    } else if (!IsValidEntityId(item.EntityId)) {
        error = E::InvalidEntityId;
    } else if (Foundation::Text::IsNullOrWhiteSpace(item.Payload)) {
        error = E::MissingPayload;
    } else {
        error = E::None;
    }
    return error == E::None;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
