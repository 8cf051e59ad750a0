/*
 * Connects the flyer authority to the running store session: its commands, its clock, its save
 * section and the facts about the store it asks for. ConfigureAuthority has to run before
 * RegisterSave and RestoreBeforeActivation, which use the authority without a null check. Checking
 * a saved state and registering the replica do not need it. After that the customers' simulation
 * tick drives the authority until Dispose.
 */
#include "session/store_day/wiring/flyers_wiring.hpp"

#include "core/foundation/errors.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::StoreDay::Shared::StoreDayPhase;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

// Looks the session's authorities up on every call and keeps no copy of their state. Where one is
// missing the answer is the restrictive one: day 0, not open, not ready, hands not empty.
class FlyersWiring::World final : public Features::Flyers::Server::IFlyerWorld {
public:
    explicit World(StoreDayRuntimeSession& session) : _session(session) {}

    std::int32_t Day() const override {
        auto* day = _session.StoreDayAuthority();
        return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
    }
    bool Open() const override {
        auto* day = _session.StoreDayAuthority();
        if (day == nullptr) {
            return false;
        }
        // One snapshot serves both tests, so phase and pause belong to the same moment. An open
        // store with admissions paused counts as not open.
        const auto snapshot = day->CaptureSnapshot();
        return snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused;
    }
    bool Ready(std::string_view playerId) const override {
        auto* server = _session.AuthorityServer();
        const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
        // A known peer is not enough: one that has not reached the Ready sync state is still
        // refused.
        return server != nullptr && server->Peers().TryGet(playerId, peer) && peer != nullptr &&
               peer->State == AuthorityPeerSyncState::Ready;
    }
    bool CanAct(std::string_view) const override { return true; }
    bool EmptyHands(std::string_view playerId) const override {
        auto* inventory = _session.InventoryAuthority();
        return inventory != nullptr && inventory->HasEmptyHands(playerId);
    }
    bool NearRack(std::string_view, float) const override { return false; }
    bool CanOffer(std::string_view, std::string_view, float) const override { return false; }
    Plan Recruit(std::string_view) override {
        return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                            "No passer-by can be recruited here.");
    }

private:
    StoreDayRuntimeSession& _session;
};

FlyersWiring::FlyersWiring(StoreDayRuntimeSession& session)
    : _session(session), _replica(Features::Flyers::Client::FlyerReplica::Create()) {}

FlyersWiring::~FlyersWiring() = default;

void FlyersWiring::ConfigureAuthority() {
    // World keeps a reference to the session, so the session must outlive the authority.
    _authority = std::make_unique<Features::Flyers::Server::FlyerAuthority>(_session.StoreBalance().Flyers,
                                                                            std::make_shared<World>(_session));
    _authority->Register(_session.AuthorityServer());
    // The tick handler captures the bare pointer, so the subscription must not outlast the
    // authority it points to.
    auto* authority = _authority.get();
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

void FlyersWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> FlyersWiring::SaveSectionTypeIds() const {
    return {Features::Flyers::Server::FlyerAuthority::SaveTypeId()};
}

void FlyersWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    // A checkpoint without flyer state is valid, and RestoreBeforeActivation then passes the empty
    // value on to the authority.
    if (!checkpoint.Flyers) {
        return;
    }
    Features::Flyers::Shared::FlyerState state;
    state.Day = checkpoint.Flyers->Day;
    state.Used = checkpoint.Flyers->Used;
    Features::Flyers::Shared::FlyerWire::Validate(state);
    // Runs after the wire's own checks. With the store on day 5, a flyer day of 3 or 5 passes and
    // 6 throws.
    if (checkpoint.Flyers->Day > checkpoint.Day.DayNumber) {
        throw Foundation::ArgumentError("Invalid saved flyer day.", "checkpoint");
    }
}

void FlyersWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->Restore(checkpoint.Flyers);
}

void FlyersWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Ends only the ticking; the authority and the replica stay until the wiring is destroyed.
void FlyersWiring::Dispose() { _tick = {}; }

}  // namespace Quorvane::Pellowick::Session::StoreDay
