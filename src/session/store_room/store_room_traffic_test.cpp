// The road in front of a running store room: host and guest each draw the lane cars from the traffic the host
// runs, and a box ordered by the guest comes on a truck both draw driving along the road, standing in the
// delivery area once it has unloaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::PriceThePackagedProducts;

class StoreRoomTrafficTest : public Engine::Testing::EngineTest {};

// The cola boxes of a device's mirrored inventory that stand loose in the delivery area's stack.
std::size_t DeliveredColaBoxes(const StoreRoomDevice& device) {
    std::size_t count = 0;
    for (const auto& box : device.Inventory()->Replica()->Capture().Boxes) {
        // Physics and the position in it are both optional. A box lacking either gives null and is
        // not counted.
        const auto* at = box.Physics && box.Physics->Position ? &*box.Physics->Position : nullptr;
        // The delivery area: 4.5 m by 3.5 m round (-8.5, -7.5).
        if (box.ProductId == "product.cola" && at != nullptr && std::abs(at->X + 8.5F) <= 2.25F &&
            std::abs(at->Z + 7.5F) <= 1.75F) {
            // A box at x -7, z -6.5 is 1.5 and 1 from the centre and counts; one at x -6 is 2.5
            // away and does not. Height is not tested, so boxes higher in the stack count too.
            ++count;
        }
    }
    return count;
}

// The guest opens the store and orders one box of cola, and the test then steps both engines until
// the order is completed and the box stands on both devices. What was drawn on the way is noted
// during the wait and checked after it.
TEST_F(StoreRoomTrafficTest, AnOrderArrivesByTruckAndTheCarsDriveOnHostAndGuest) {
    auto hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
    Engine::EngineInstance guestEngine(Engine::Testing::TestOptions());
    guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
    guestEngine.Start("Main");
    auto guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-traffic-" + Crypto::NewRandomHexId128());
    {
        // The room lives in this block, so it is gone before the scenes it is bound to and before
        // its directory is removed.
        Testing::Room room(directory);
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        auto& guest = room.Join();
        room.GrantSelling();
        auto guestMotion = MotionOf(*guestScene);
        guestMotion.Surface = nullptr;
        guest.BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), guestMotion);
        const std::string self = guest.Composition()->Router()->LocalPlayerId();
        guest.Economy()->RefreshLocalPlayerId(self);
        guest.Store()->RefreshLocalPlayerId(self);
        PriceThePackagedProducts(guest);
        ASSERT_TRUE(room.StepEnginesUntil(_engine, guestEngine, [&] {
            return guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
        }));
        // Counted before the order is placed, so cola boxes that already stand in the area are not
        // taken for the delivered one.
        const auto before = DeliveredColaBoxes(*room.Host);

        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
        ASSERT_TRUE(guest.Store()->Products()->TryGet("product.cola", cola));
        ASSERT_TRUE(room.StepEnginesUntil(_engine, guestEngine, [&] {
            // The left side holds the order back while the guest still mirrors another one. The
            // expected price is the unit cost times the units in a box: 80 cents and 24 units
            // would give 1920. The cost is widened to 64 bits first, so the product is not
            // computed in a narrower type.
            return guest.Store()->Orders()->Capture().Orders.empty() &&
                   guest.Store()->OrdersClient()->TryPlace(Crypto::NewRandomHexId128(), "product.cola", 1,
                                                           std::int64_t{cola->UnitCostCents()} * cola->UnitsPerBox());
        }));
        // A truck can have driven off by the time the wait ends, so the highest count seen on each
        // device is kept instead of the last one.
        std::size_t hostTrucks = 0;
        std::size_t guestTrucks = 0;
        bool guestCars = false;
        ASSERT_TRUE(room.StepEnginesUntil(
            _engine, guestEngine,
            [&] {
                hostTrucks = std::max(hostTrucks, hostScene->Traffic->Trucks->ViewCount());
                guestTrucks = std::max(guestTrucks, guestScene->Traffic->Trucks->ViewCount());
                const auto* display = guestScene->Traffic->Cars->View()->Display();
                // The display may be null, so it is tested first. Once it has been seen presenting
                // the flag stays true, whatever later frames show.
                guestCars = guestCars || (display != nullptr && display->Presenting());
                const auto orders = guest.Store()->Orders()->Capture().Orders;
                // The order alone is not enough: the box must also have been added to the host's
                // inventory and to the guest's mirror of it. The test for an empty list comes
                // first, as front() needs an element.
                return !orders.empty() && orders.front().Completed() && DeliveredColaBoxes(*room.Host) > before &&
                       DeliveredColaBoxes(guest) > before;
            },
            40.0));
        EXPECT_GE(hostTrucks, 1U) << "the box came on a truck the host drew";
        EXPECT_GE(guestTrucks, 1U) << "and the guest drew it too";
        EXPECT_TRUE(guestCars) << "the guest's cars follow the host's traffic clock";
        EXPECT_FALSE(hostScene->Traffic->ParkedTruck->ActiveSelf()) << "the parked stand-in hides while trucks run";

        // Both devices shut down while their scenes and engines still exist.
        room.Host->Shutdown();
        guest.Shutdown();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
