#pragma once

// The authority's command handlers, snapshot section provider and save
// section source; internal to the store-day authority.

#include <limits>
#include <string_view>

#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

namespace Detail {

// A revision at this value can no longer change.
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

// The refusal of a player the host's permission hooks deny.
constexpr std::string_view ManagementRequired = "需要经营管理权限";

// One store-day event of the current schema.
template <class Dto>
Networking::Protocol::DomainEventRecord StoreDayEvent(std::uint16_t typeId, const Dto& dto) {
    return Networking::Protocol::DomainEventRecord{typeId, Shared::StoreDayWireContract::SchemaVersion,
                                                   Shared::ToStoreDayJson(dto)};
}

}  // namespace Detail

// One of the commands 230, 231 and 238, planned by the authority.
class StoreDayAuthorityRuntime::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    CommandHandler(StoreDayAuthorityRuntime& authority, std::uint16_t commandTypeId)
        : _authority(authority), _commandTypeId(commandTypeId) {}

    std::uint16_t CommandTypeId() const override { return _commandTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::StoreDayWireContract::SchemaVersion; }

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                        std::string_view payload) override {
        switch (_commandTypeId) {
            case Shared::StoreDayWireContract::OpenStoreDayCommandTypeId:
                return _authority.PlanOpen(context, payload);
            case Shared::StoreDayWireContract::CloseStoreDayCommandTypeId:
                return _authority.PlanClose(context, payload);
            default:
                return _authority.PlanPrepareNextDay(context, payload);
        }
    }

private:
    StoreDayAuthorityRuntime& _authority;
    std::uint16_t _commandTypeId;
};

class StoreDayAuthorityRuntime::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const StoreDayAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return Shared::StoreDayWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::StoreDayWireContract::SchemaVersion; }
    std::string CapturePayload() override { return Shared::ToStoreDayJson(_authority.CaptureSnapshot()); }

private:
    const StoreDayAuthorityRuntime& _authority;
};

class StoreDayAuthorityRuntime::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const StoreDayAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return StoreDaySaveDto::SectionTypeId; }
    std::uint16_t SchemaVersion() const override { return StoreDaySaveDto::SchemaVersion; }
    std::string CapturePayload() override { return Shared::ToStoreDayJson(_authority.CaptureSave()); }
    // The day's record is copied now (with its plan of the day's customers); its text is written later.
    std::function<std::string()> CaptureForLater() override {
        return [save = _authority.CaptureSave()] { return Shared::ToStoreDayJson(save); };
    }

private:
    const StoreDayAuthorityRuntime& _authority;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
