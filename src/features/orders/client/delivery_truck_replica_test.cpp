/*
 * Tests the fleet replica both directly and through a registry transaction. Together the cases
 * cover the order of event revisions, the way the initialized flag follows installs and undos, and
 * the freedom of snapshots to move the revision backwards.
 */
#include "features/orders/client/delivery_truck_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
namespace {

using Networking::Protocol::DomainEventRecord;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::DeliveryFleetState;
using Shared::DeliveryTruckWire;
namespace OrdersJson = Shared::OrdersJson;

std::string Fleet(std::uint64_t revision, std::int64_t clock = 0) {
    DeliveryFleetState fleet;
    fleet.Revision = revision;
    fleet.Clock = clock;
    return OrdersJson::Write(fleet);
}

class DeliveryTruckReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The replica registers before the registry is frozen; the transaction test relies on this
        // to route its events here.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
    }

    // Returns the refusal's message, or an empty string when the payload was accepted. An accepted
    // payload stays installed, so these calls also advance the replica for the lines that follow.
    std::string Refusal(const std::string& payload) {
        try {
            replica->Apply(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }

    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<DeliveryTruckReplica> replica = DeliveryTruckReplica::Create();
};

TEST_F(DeliveryTruckReplicaTest, AFirstEventInitializesAndLaterOnesMustFollowInOrder) {
    EXPECT_FALSE(replica->Initialized());
    EXPECT_EQ(*replica->State(), DeliveryFleetState{});
    EXPECT_EQ(replica->State()->NextId, 1);
    // Kept as a pointer so that the check after the refusals proves the same object is still
    // installed, not merely an equal one.
    const auto initial = replica->State();

    EXPECT_EQ(Refusal(Fleet(2)), "Delivery truck revision gap");
    EXPECT_EQ(Refusal(Fleet(0)), "Delivery truck revision gap");
    EXPECT_EQ(Refusal("{"), "Invalid delivery fleet");
    EXPECT_EQ(Refusal(R"({"Revision":1,"Clock":-1})"), "Invalid delivery fleet");
    EXPECT_EQ(Refusal(R"({"Revision":1,"Trucks":[null]})"), "Missing truck");
    EXPECT_FALSE(replica->Initialized());
    EXPECT_EQ(replica->State(), initial);

    EXPECT_EQ(Refusal(Fleet(1, 250)), "");
    EXPECT_TRUE(replica->Initialized());
    EXPECT_EQ(replica->State()->Clock, 250);
    EXPECT_EQ(*initial, DeliveryFleetState{});  // an installed state is replaced, never changed
    EXPECT_EQ(Refusal(Fleet(3)), "Delivery truck revision gap");
    EXPECT_EQ(Refusal(Fleet(2, 500)), "");
    EXPECT_EQ(replica->State()->Revision, 2u);
}

TEST_F(DeliveryTruckReplicaTest, AFailedCommitPutsBackTheFleetAndInitialized) {
    auto transaction = registry->BeginTransaction();
    transaction->Apply(DomainEventRecord{DeliveryTruckWire::Event, DeliveryTruckWire::Schema, Fleet(1)});
    EXPECT_TRUE(replica->Initialized());
    // The first event is already visible, at revision 1, so 5 is a gap where 2 was due. Disposing
    // the uncommitted transaction then undoes the first event as well.
    EXPECT_THROW(transaction->Apply(DomainEventRecord{DeliveryTruckWire::Event, DeliveryTruckWire::Schema, Fleet(5)}),
                 Foundation::Error);
    transaction->Dispose();
    EXPECT_FALSE(replica->Initialized());
    EXPECT_EQ(*replica->State(), DeliveryFleetState{});
}

TEST_F(DeliveryTruckReplicaTest, SnapshotStagesInstallAndRollBackOnce) {
    EXPECT_THROW(replica->Stage("null"), Foundation::InvalidOperationError);
    auto stage = replica->Stage(Fleet(40, 9));
    EXPECT_FALSE(replica->Initialized());
    stage->Rollback();
    EXPECT_FALSE(replica->Initialized());
    // The rollback before this did nothing, so the same stage can still be committed.
    stage->Commit();
    EXPECT_TRUE(replica->Initialized());
    EXPECT_EQ(replica->State()->Revision, 40u);
    EXPECT_EQ(Refusal(Fleet(41)), "");
    EXPECT_EQ(Refusal(Fleet(43)), "Delivery truck revision gap");

    auto second = replica->Stage(Fleet(7));  // no revision check on a snapshot
    second->Commit();
    EXPECT_EQ(replica->State()->Revision, 7u);
    // Goes back to 41, the revision in place when the second stage was committed, not to the first
    // snapshot's 40.
    second->Rollback();
    EXPECT_EQ(replica->State()->Revision, 41u);
    EXPECT_TRUE(replica->Initialized());
    // The first rollback cleared the committed flag, so a repeat leaves 41 in place.
    second->Rollback();
    EXPECT_EQ(replica->State()->Revision, 41u);
    stage->Dispose();
    second->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client
