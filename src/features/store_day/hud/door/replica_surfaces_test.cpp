// The adapters over the real store-day runtime and economy replica, fed by snapshots as the replica registry would.

#include <gtest/gtest.h>

#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/store_day/shared/store_day_json.hpp"
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"
#include "features/store_day/hud/feed/economy_replica_money_source.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Shared::StoreDayPhase;

// Wires registry, client, replica and runtime as real objects and opens no connection. Members
// initialise in declaration order, so _registry must stay above _client, and both _client and
// _replica above _runtime.
class ReplicaSurfacesTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<Pellowick::Client::Replication::ClientReplicaRegistry> _registry =
        std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
            std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client =
        std::make_shared<Pellowick::Client::Entry::ClientEntry>("instance", _registry, _registry, "catalog");
    std::shared_ptr<StoreDayReplica> _replica = std::make_shared<StoreDayReplica>();
    std::shared_ptr<StoreDayClientRuntime> _runtime = std::make_shared<StoreDayClientRuntime>(_client, _replica);
};

TEST_F(ReplicaSurfacesTest, TheStoreDaySurfaceMirrorsTheRuntime) {
    auto surface = std::make_shared<StoreDayClientRuntimeSurface>(_runtime);
    int snapshots = 0;
    auto counted = surface->SnapshotApplied().Subscribe([&] { ++snapshots; });
    // Compares addresses: the surface must hand out the runtime's own event, not a second one that
    // would need forwarding.
    EXPECT_EQ(&surface->CommandCompleted(), &_runtime->ReliableCommandCompleted());

    Shared::StoreDaySnapshotDto state;
    state.StateRevision = 4;
    state.DayNumber = 2;
    state.Phase = StoreDayPhase::Open;
    state.AdmissionsPaused = true;
    // Stage takes the state as JSON and Commit puts it in force; one commit must give exactly one
    // SnapshotApplied.
    auto stage = _replica->Stage(Shared::ToStoreDayJson(state));
    stage->Commit();
    stage->Dispose();
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(surface->CaptureSnapshot().DayNumber, 2);

    // Bound to a panel: the paused store is shown closed, and a device that is not synchronised sends nothing.
    auto& panel = _engine.CreateObject("Door").AddComponent<StoreDayDoorControlPanel>();
    // Binding comes after the commit, so the panel has to read the state that is already there
    // rather than wait for a notice.
    panel.Bind(surface, true);
    EXPECT_TRUE(panel.AdmissionsPaused());
    EXPECT_EQ(panel.Phase(), StoreDayPhase::Open);
    EXPECT_FALSE(surface->IsReady());
    // Open while paused is a state from which CanRequest(true) would allow opening, and control
    // was granted in Bind, so the refusal here can only come from the client not being ready.
    EXPECT_FALSE(panel.TryRequest(true));
    EXPECT_THROW(StoreDayClientRuntimeSurface(nullptr), Foundation::ArgumentNullError);
}

TEST_F(ReplicaSurfacesTest, TheMoneySourceReadsBothBalancesAndTellsOfSnapshots) {
    auto replica = Economy::Client::EconomyReplica::Create();
    // Built before the commit, so the balances checked below must come from a change made after
    // construction.
    Store::Client::EconomyReplicaMoneySource money(replica);
    int changes = 0;
    auto counted = money.BalancesChanged().Subscribe([&] { ++changes; });
    Economy::Shared::EconomySnapshotDto snapshot;
    snapshot.StateRevision = 3;
    // Two different amounts, so swapped currencies would fail the checks below.
    snapshot.Balances = {{Economy::Shared::EconomyCurrencyId::Primary, 123456},
                         {Economy::Shared::EconomyCurrencyId::Secondary, 7}};
    auto stage = replica->Stage(Economy::Shared::EconomyJson::Write(snapshot));
    stage->Commit();
    stage->Dispose();
    // Both balances arrive in one snapshot and give one notice, not one for each currency.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(money.PrimaryBalance(), 123456);
    EXPECT_EQ(money.SecondaryBalance(), 7);
    EXPECT_THROW(Store::Client::EconomyReplicaMoneySource(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
