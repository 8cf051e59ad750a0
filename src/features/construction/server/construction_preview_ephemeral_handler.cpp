/*
 * Checks one incoming preview message at a time and, if it passes, gives back a copy with its
 * payload written afresh; the handler keeps no state between messages.
 */
#include "features/construction/server/construction_preview_ephemeral_handler.hpp"

#include "core/foundation/text.hpp"
#include "features/construction/shared/construction_preview_wire.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Shared::ConstructionPreviewWireContract;

class ConstructionPreviewEphemeralHandler final : public Pellowick::Server::Entry::IAuthorityEphemeralStateHandler {
public:
    std::uint16_t StateTypeId() const override { return ConstructionPreviewWireContract::StateTypeId; }
    std::uint16_t SchemaVersion() const override { return ConstructionPreviewWireContract::SchemaVersion; }

    bool TryCanonicalize(std::string_view, double, const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical) override {
        // The sequence has to lie in 1 to 4294967295, so 0 and 4294967296 are both refused.
        if (incoming.StateSchemaVersion != ConstructionPreviewWireContract::SchemaVersion || incoming.Sequence == 0 ||
            incoming.Sequence > UINT32_MAX) {
            return false;
        }
        const auto payload = Shared::ConstructionPreviewJson::TryRead(incoming.Payload);
        // The yaw is checked on inactive samples too, but those may leave definition and area
        // blank.
        if (!payload || !ConstructionPreviewWireContract::IsAcceptedYaw(payload->VisualYawDegrees) ||
            (payload->Active && (Foundation::Text::IsNullOrWhiteSpace(payload->DefinitionId) ||
                                 Foundation::Text::IsNullOrWhiteSpace(payload->AreaId)))) {
            return false;
        }
        // The output is written after the last check, so a refused message leaves it untouched.
        // The other fields are copied and the payload alone is replaced.
        canonical = incoming;
        canonical.Payload = Shared::ConstructionPreviewJson::Write(*payload);
        return true;
    }
};

}  // namespace

std::shared_ptr<Pellowick::Server::Entry::IAuthorityEphemeralStateHandler> MakeConstructionPreviewEphemeralHandler() {
    return std::make_shared<ConstructionPreviewEphemeralHandler>();
}

}  // namespace Quorvane::Pellowick::Construction::Server
