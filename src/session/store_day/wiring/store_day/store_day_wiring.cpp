/*
 * Ties the store-day authority and client to the session's other services. ConfigureAuthority
 * creates the authority and lends the session a plain pointer to it; saving and restoring need it,
 * so they come later. Bind then connects it to the economy, the settlement and the customers'
 * ticks, and gives the session its client.
 */
#include "session/store_day/wiring/store_day/store_day_wiring.hpp"

#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

StoreDayWiring::StoreDayWiring(StoreDayContext& session) : _session(session) {}

StoreDayWiring::~StoreDayWiring() = default;

void StoreDayWiring::ConfigureAuthority() {
    _authority = std::make_unique<Features::StoreDay::Server::StoreDayAuthorityRuntime>(
        _session.Customers(), _session.Opening(), _session.SavedDay());
    _authority->Register(_session.AuthorityServer());
    _session.SetStoreDayAuthority(_authority.get());
}

void StoreDayWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(&registry);
}

std::vector<std::uint16_t> StoreDayWiring::SaveSectionTypeIds() const {
    return {Features::StoreDay::Server::StoreDaySaveDto::SectionTypeId};
}

void StoreDayWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->RestoreBeforeActivation(checkpoint.Day);
}

void StoreDayWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _session.Replica()->Register(&registry);
}

void StoreDayWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // A device that is not the host, or has no authority, skips to the client.
    if (composition.IsHost() && _authority) {
        auto* economy = _session.EconomyAuthority();
        economy->SetOperationNotice([&services = _session.Services()](const Plan& plan, std::string_view actor,
                                                                      std::string_view operation) {
            return services.WithManagementNotice(plan, actor, operation);
        });
        auto& settlement = _session.Settlement();
        // Charges are captured for a day first and handed back to the planner below as an
        // argument, so the settlement is planned with the captured figures.
        _authority->SetCaptureDayCharges(
            [&settlement](std::int32_t day) { return std::optional(settlement.CaptureOperatingCharges(day)); });
        _authority->SetSettlementPlanner(
            [&settlement](std::int32_t day, const Features::StoreDay::Shared::StoreDayChargesDto& charges) {
                return std::optional(settlement.PlanDailySettlement(day, charges));
            });
        // The subscription lives in a member because it ends when that is overwritten; Dispose
        // does so.
        _salesProgress = _session.Customers()->SimulationTicked().Subscribe(
            [&settlement](std::int32_t milliseconds) { settlement.ObserveSalesProgress(milliseconds); });
    }
    auto client = std::make_unique<Features::StoreDay::Client::StoreDayClientRuntime>(composition.Client(),
                                                                                      _session.Replica());
    client->SetLocalPlayerId(composition.Router()->LocalPlayerId());
    _session.SetClient(std::move(client));
}

void StoreDayWiring::Dispose() {
    // Ends the sales progress ticks before the authority is disposed. The authority object itself
    // stays.
    _salesProgress = {};
    if (_authority) {
        _authority->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
