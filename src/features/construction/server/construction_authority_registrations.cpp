/*
 * Adapts one ConstructionAuthorityRuntime to the interfaces of the command processor, the snapshot
 * composer and the save registry. A command payload is parsed into an optional request, paired
 * with the sender from the context and passed to the matching Plan method, whose answer goes back
 * unchanged. The snapshot and save adapters forward each capture to the authority, so a payload
 * shows the state at the moment of the call. None of the adapters keeps construction state of its
 * own. The classes sit in an unnamed namespace and are reached through the Make functions as
 * shared pointers to their interfaces.
 */
#include "features/construction/server/construction_authority_registrations.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandRejection;
using Shared::ConstructionWireTypeIds;

// False for unreadable JSON; blank text and the literal null read as no request.
template <class T>
bool ReadRequest(std::string_view payload, std::optional<T>& request) {
    // Emptied first, so the blank-text return below yields no request even if the caller's
    // optional already held one.
    request.reset();
    if (Foundation::Text::IsNullOrWhiteSpace(payload)) {
        return true;
    }
    return Shared::ConstructionJson::TryRead(payload, request);
}

// One class serves all five construction commands: the id given at construction is both what the
// processor registers and what selects the request type in Plan.
class ConstructionCommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    ConstructionCommandHandler(ConstructionAuthorityRuntime& authority, std::uint16_t commandTypeId)
        : _authority(authority), _commandTypeId(commandTypeId) {}

    std::uint16_t CommandTypeId() const override { return _commandTypeId; }
    std::uint16_t SchemaVersion() const override { return ConstructionWireTypeIds::SchemaVersion; }

    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        // The actor comes from the context, so a player id inside the payload cannot change who is
        // acting. The lambdas may capture by reference because Dispatch calls them before Plan
        // returns.
        const std::string& actor = context.TrustedSenderPlayerId();
        switch (_commandTypeId) {
            case ConstructionWireTypeIds::PlaceCommand:
                return Dispatch<Shared::PlaceBuildableRequest>(
                    payload, [&](const auto& request) { return _authority.PlanPlace(actor, request); });
            case ConstructionWireTypeIds::MoveCommand:
                return Dispatch<Shared::MoveBuildableRequest>(
                    payload, [&](const auto& request) { return _authority.PlanMove(actor, request); });
            case ConstructionWireTypeIds::SellCommand:
                return Dispatch<Shared::SellBuildableRequest>(
                    payload, [&](const auto& request) { return _authority.PlanSell(actor, request); });
            case ConstructionWireTypeIds::PurchaseExpansionCommand:
                return Dispatch<Shared::PurchaseExpansionRequest>(
                    payload, [&](const auto& request) { return _authority.PlanPurchaseExpansion(actor, request); });
            // Reached only by MovePreviewCommand, since MakeConstructionCommandHandler admits just
            // the five ids. A further id added there needs its own case here, or its payload would
            // be read as a move preview request.
            default:
                return Dispatch<Shared::ConstructionMovePreviewRequest>(
                    payload, [&](const auto& request) { return _authority.PlanMovePreview(actor, request); });
        }
    }

private:
    template <class T, class PlanFunction>
    static AuthorityCommandPlan Dispatch(std::string_view payload, PlanFunction plan) {
        std::optional<T> request;
        if (!ReadRequest(payload, request)) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload,
                                                std::string(ConstructionAuthorityTexts::InvalidJson));
        }
        // An empty request is passed on, not refused here: blank text or null reaches the Plan
        // method, which must test the optional before reading it.
        return plan(request);
    }

    ConstructionAuthorityRuntime& _authority;
    std::uint16_t _commandTypeId;
};

class ConstructionSnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit ConstructionSnapshotProvider(const ConstructionAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return ConstructionWireTypeIds::Snapshot; }
    std::uint16_t SchemaVersion() const override { return ConstructionWireTypeIds::SchemaVersion; }
    std::string CapturePayload() override { return _authority.CaptureSnapshotPayload(); }

private:
    const ConstructionAuthorityRuntime& _authority;
};

class ConstructionSaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit ConstructionSaveSource(const ConstructionAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return ConstructionWireTypeIds::SaveSection; }
    // Taken from the save DTO and not from ConstructionWireTypeIds, so a new schema for commands
    // and snapshots leaves the version of stored sections as it is.
    std::uint16_t SchemaVersion() const override { return Shared::ConstructionStoreSaveDto::SchemaVersion; }
    std::string CapturePayload() override { return _authority.CaptureSavePayload(); }

private:
    const ConstructionAuthorityRuntime& _authority;
};

class TrailerPresetHandler final : public Commands::IAuthorityCommandHandler {
public:
    std::uint16_t CommandTypeId() const override { return Shared::TrailerPresetContract::Command; }
    std::uint16_t SchemaVersion() const override { return Shared::TrailerPresetContract::Schema; }
    // The answer depends on neither the sender nor the payload, so even unreadable JSON gets
    // PermissionDenied here and not InvalidPayload.
    AuthorityCommandPlan Plan(const AuthorityCommandContext&, std::string_view) override {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied,
                                            "请由房主通过GM改写存档并重新建房。");
    }
};

}  // namespace

std::shared_ptr<Commands::IAuthorityCommandHandler> MakeConstructionCommandHandler(
    ConstructionAuthorityRuntime& authority, std::uint16_t commandTypeId) {
    // The id is checked when the handler is made, so a wrong one fails at this call and not when a
    // command arrives. The trailer preset's 245, for example, falls to the default and throws.
    switch (commandTypeId) {
        case ConstructionWireTypeIds::PlaceCommand:
        case ConstructionWireTypeIds::MoveCommand:
        case ConstructionWireTypeIds::SellCommand:
        case ConstructionWireTypeIds::PurchaseExpansionCommand:
        case ConstructionWireTypeIds::MovePreviewCommand:
            return std::make_shared<ConstructionCommandHandler>(authority, commandTypeId);
        default:
            throw Foundation::ArgumentOutOfRangeError("commandTypeId", commandTypeId, "Not a construction command.");
    }
}

std::shared_ptr<Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider> MakeConstructionSnapshotProvider(
    const ConstructionAuthorityRuntime& authority) {
    return std::make_shared<ConstructionSnapshotProvider>(authority);
}

std::shared_ptr<Persistence::Sections::ISaveSectionSource> MakeConstructionSaveSource(
    const ConstructionAuthorityRuntime& authority) {
    return std::make_shared<ConstructionSaveSource>(authority);
}

std::shared_ptr<Commands::IAuthorityCommandHandler> MakeTrailerPresetHandler() {
    return std::make_shared<TrailerPresetHandler>();
}

}  // namespace Quorvane::Pellowick::Construction::Server
