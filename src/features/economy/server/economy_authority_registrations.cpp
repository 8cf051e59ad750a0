/*
 * Adapts the economy runtime to the interfaces for commands, snapshots and saves. The adapters
 * hold no economy state of their own: a command is passed to the matching planning method, and a
 * capture asks the runtime for its payload at that moment. The classes are private to this file,
 * so callers get them through the three factories at the end, and the command factory decides
 * which command ids may have a handler.
 */
#include "features/economy/server/economy_authority_registrations.hpp"

#include "features/economy/server/economy_authority_runtime.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
namespace {

using Shared::EconomyWireContract;

// One class serves four commands. Each instance is fixed to one id when built, and that id selects
// the planning method.
class EconomyCommandHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    EconomyCommandHandler(EconomyAuthorityRuntime& authority, std::uint16_t commandTypeId)
        : _authority(authority), _commandTypeId(commandTypeId) {}

    std::uint16_t CommandTypeId() const override { return _commandTypeId; }
    std::uint16_t SchemaVersion() const override { return EconomyWireContract::SchemaVersion; }

    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        switch (_commandTypeId) {
            case EconomyWireContract::SetProductPriceCommandTypeId:
                return _authority.PlanSetProductPrice(context, payload);
            case EconomyAuthorityRuntime::GiftCashCommand:
                return _authority.PlanGiftCash(context, payload);
            // Borrow and repay both land here, and the id is passed on to tell them apart. This
            // relies on the factory's list: an id added there without its own case here would be
            // planned as a loan command.
            default:
                return _authority.PlanLoanCommand(_commandTypeId, payload);
        }
    }

private:
    // Not const, unlike the references in the two capture classes, because the planning methods
    // are called through it.
    EconomyAuthorityRuntime& _authority;
    std::uint16_t _commandTypeId;
};

class EconomySnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit EconomySnapshotProvider(const EconomyAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return EconomyWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return EconomyWireContract::SchemaVersion; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const EconomyAuthorityRuntime& _authority;
};

// Versioned apart from the wire: it reports the store save schema and captures the save payload,
// not the snapshot one, so the two formats can change independently.
class EconomySaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit EconomySaveSource(const EconomyAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return EconomyWireContract::StoreSaveSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return EconomyWireContract::StoreSaveSchemaVersion; }
    std::string CapturePayload() override { return _authority.CaptureSavePayload(); }

private:
    const EconomyAuthorityRuntime& _authority;
};

}  // namespace

std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> MakeEconomyCommandHandler(
    EconomyAuthorityRuntime& authority, std::uint16_t commandTypeId) {
    // Refuses an unknown id when the handler is made, before a command can reach Plan, whose
    // default branch would not reject it.
    switch (commandTypeId) {
        case EconomyWireContract::SetProductPriceCommandTypeId:
        case EconomyWireContract::BorrowLoanCommandTypeId:
        case EconomyWireContract::RepayLoanCommandTypeId:
        case EconomyAuthorityRuntime::GiftCashCommand:
            return std::make_shared<EconomyCommandHandler>(authority, commandTypeId);
        default:
            throw Foundation::ArgumentOutOfRangeError("commandTypeId", commandTypeId, "Not an economy command.");
    }
}

std::shared_ptr<Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider> MakeEconomySnapshotProvider(
    EconomyAuthorityRuntime& authority) {
    return std::make_shared<EconomySnapshotProvider>(authority);
}

std::shared_ptr<Persistence::Sections::ISaveSectionSource> MakeEconomySaveSource(EconomyAuthorityRuntime& authority) {
    return std::make_shared<EconomySaveSource>(authority);
}

}  // namespace Quorvane::Pellowick::Features::Economy::Server
