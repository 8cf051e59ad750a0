// The store's runtime contributors on their own: what each collects for a host and a guest, the refusals of a
// contributor driven out of order, and a release that may come any number of times.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "session/store_room/store_room_economy_contributor.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_inventory_contributor.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// Members are built in declaration order and destroyed in reverse: the inventory contributor takes
// the saved store and the economy contributor takes both, so the order must stay. The saved store
// is left default, with no repository and nothing restored.
struct Contributors {
    StoreRoomSavedStore saved;
    InventoryRuntimeContributor inventory{Testing::Packaged(), saved};
    EconomyRuntimeContributor economy{Testing::Packaged(), saved, inventory, {}};
};

// Returns the text of an InvalidOperationError. Another exception type escapes and fails the test.
std::string RefusalOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
    // A step that was not refused gives an empty text, so comparing it with an expected message
    // fails.
    return "";
}

TEST(StoreRoomContributors, AHostCollectsTheCustomerDayAndTheCheckpointAndAGuestNeither) {
    // Each role gets fresh contributors and an empty module list, so nothing carries over from
    // host to guest.
    for (const auto role : {StoreRuntimeRole::Host, StoreRuntimeRole::Guest}) {
        Contributors c;
        Runtime::RuntimeCompositionFactory::ModuleList modules;
        c.inventory.CollectRuntimeModules(modules, role);
        c.economy.CollectRuntimeModules(modules, role);
        ASSERT_NE(c.inventory.Store(), nullptr);
        // Both contributors must hand out the same economy object, not two equal ones.
        EXPECT_EQ(c.inventory.Store()->Economy(), c.economy.Economy());
        ASSERT_NE(c.economy.Construction(), nullptr);
        if (role == StoreRuntimeRole::Host) {
            // Stops the test before the indexing below. The modules stand in collection order:
            // inventory's at 0, economy's at 1.
            ASSERT_EQ(modules.size(), 2u);
            EXPECT_EQ(modules[0], c.inventory.Store()->Customers());
            EXPECT_EQ(modules[1], c.economy.Checkpoint());
        } else {
            EXPECT_TRUE(modules.empty());
            EXPECT_EQ(c.economy.Checkpoint(), nullptr);
        }
        // Releases run in reverse of collection. The second round finds nothing collected and must
        // still pass without throwing.
        c.economy.ReleaseRuntime();
        c.inventory.ReleaseRuntime();
        c.economy.ReleaseRuntime();
        c.inventory.ReleaseRuntime();
    }
}

TEST(StoreRoomContributors, OutOfOrderStepsAreRefused) {
    Contributors c;
    Client::Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    Runtime::RuntimeCompositionFactory::ModuleList modules;
    // The economy's collection needs the store day the inventory contributor makes first.
    EXPECT_EQ(RefusalOf([&] { c.economy.CollectRuntimeModules(modules, StoreRuntimeRole::Host); }),
              "Construction requires initialized inventory and economy contributors.");
    EXPECT_EQ(RefusalOf([&] { c.inventory.ConfigureReplica(registry); }),
              "Collect Inventory before configuring Replica.");
    // The collection refused above must not count as done, so the economy still refuses here.
    EXPECT_EQ(RefusalOf([&] { c.economy.ConfigureReplica(registry); }), "Collect Economy before configuring Replica.");
    c.inventory.CollectRuntimeModules(modules, StoreRuntimeRole::Guest);
    c.economy.CollectRuntimeModules(modules, StoreRuntimeRole::Guest);
    c.economy.ReleaseRuntime();
    c.inventory.ReleaseRuntime();
    // A released runtime configures nothing until the next collection.
    EXPECT_EQ(RefusalOf([&] { c.inventory.ConfigureReplica(registry); }),
              "Collect Inventory before configuring Replica.");
    EXPECT_EQ(RefusalOf([&] { c.economy.ConfigureReplica(registry); }), "Collect Economy before configuring Replica.");
    // A default binding has a null Composition. This is an argument error, which RefusalOf is not
    // written to catch, hence the direct check.
    EXPECT_THROW(c.inventory.BindRuntime({}), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
