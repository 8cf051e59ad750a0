#include "session/store_day/world/shopping_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "features/economy/shared/economy_json.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Point = ShoppingWorld::Point;
using Testing::TestCheckoutLayout;

// A navigation mesh answered by functions; by default every point and every straight path is fine.
class ScriptedNavigation final : public IShoppingNavigation {
public:
    bool SamplePosition(Engine::Vec3 point, float radius, Engine::Vec3& sampled) override {
        return Sample ? Sample(point, radius, sampled) : (sampled = point, true);
    }
    bool CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) override {
        corners = {from, to};
        return true;
    }
    std::function<bool(Engine::Vec3, float, Engine::Vec3&)> Sample;
};

// Two ambient shelves with cola on their first lane, mirrored about x = 0, and a water lane on the second.
Features::Inventory::Shared::InventorySnapshotDto MirroredWorld() {
    auto world = Testing::PackagedWorld();
    const auto ambient = *std::find_if(world.Shelves.begin(), world.Shelves.end(),
                                       [](const auto& shelf) { return shelf.ShelfEntityId == "shelf.ambient.1"; });
    auto a = ambient;
    a.ShelfEntityId = "shelf.a";
    a.Position = {-3.0f, 0.0f, 0.0f};
    auto b = ambient;
    b.ShelfEntityId = "shelf.b";
    b.Position = {3.0f, 0.0f, 0.0f};
    b.Lanes.at(1).Quantity = 5;
    world.Shelves = {a, b};
    return world;
}

class ShoppingWorldTest : public ::testing::Test {
protected:
    ShoppingWorldTest() {
        inventory->ConfigureAuthority(*server);
        economy->ConfigureAuthority(*server);
        session.ConfigureEconomy(economy);
        session.ConfigureAuthority(server.get());
        const auto built = world;
        engine.Scenes().Register("Store", [built](Engine::Scene scene) { Testing::BuildStoreScene(scene, built); });
        engine.Start("Store");
        session.ConfigureShoppingNavigation(navigation);
        Shopping().Bind(engine, engine.Scenes().ActiveScene());
    }
    ShoppingWorld& Shopping() { return session.Shopping(); }
    TestCheckoutLayout& AddCounter(std::string id, Engine::Vec3 pay) {
        auto& layout = engine.Scenes().ActiveScene().CreateObject(id).AddComponent<TestCheckoutLayout>();
        layout.Id = std::move(id);
        layout.Pay = pay;
        layout.Queue = {pay + Engine::Vec3{0.0f, 0.0f, 1.0f}, pay + Engine::Vec3{0.0f, 0.0f, 2.0f}};
        Shopping().RegisterCheckout(&layout);
        return layout;
    }

    Features::Inventory::Shared::InventorySnapshotDto world = MirroredWorld();
    std::unique_ptr<Pellowick::Server::Entry::AuthorityServerEntry> server =
        std::make_unique<Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 2048, 4194304);
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory =
        std::make_shared<Session::Inventory::InventoryRuntimeSession>(world);
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy =
        std::make_shared<Session::Economy::EconomyRuntimeSession>();
    StoreDayRuntimeSession session{Testing::CustomerBalance(), Testing::Products(), inventory, Testing::StoreBalance()};
    Engine::EngineInstance engine{Engine::Testing::TestOptions()};
    std::shared_ptr<ScriptedNavigation> navigation = std::make_shared<ScriptedNavigation>();
};

TEST_F(ShoppingWorldTest, PointsCrossInWholeMillimetres) {
    EXPECT_EQ(ShoppingWorld::ToMillimeters({1.25f, -0.5f, -1.2346f}), (Point{1250, -500, -1235}));
    EXPECT_EQ(ShoppingWorld::ToMeters({1250, -500, 3}), (Engine::Vec3{1.25f, -0.5f, 0.003f}));
    Point point;
    ASSERT_TRUE(Shopping().TryGetEntryPoint(point));
    EXPECT_EQ(point, (Point{0, 0, 6000}));
    // A street's far end stands in for the spawn point of odd seeds only.
    auto* presentation = engine.Scenes().ActiveScene().FindLastComponent<Testing::TestCustomerPresentation>();
    presentation->StreetEnd = Engine::Vec3{-20.0f, 0.0f, 12.0f};
    ASSERT_TRUE(Shopping().TryGetSpawnPoint(std::uint64_t{3}, point));
    EXPECT_EQ(point, (Point{-20000, 0, 12000}));
    ASSERT_TRUE(Shopping().TryGetSpawnPoint(std::uint64_t{4}, point));
    EXPECT_EQ(point, (Point{0, 0, 10000}));
}

TEST_F(ShoppingWorldTest, TheNearestStockedLaneWinsAndTiesGoToTheOrdinalFirst) {
    ShoppingWorld::ShelfTarget target;
    // Both cola lanes stand 3 m away: the first in (shelf, lane) order wins.
    ASSERT_TRUE(Shopping().TryFindNearestAvailableShelf("product.cola", {0, 0, 850}, target));
    EXPECT_EQ(target.ShelfEntityId, "shelf.a");
    EXPECT_EQ(target.LaneId, "lane.1");
    EXPECT_EQ(target.Point, (Point{-3000, 0, 850}));
    // Closer to the second shelf.
    ASSERT_TRUE(Shopping().TryFindNearestAvailableShelf("product.cola", {1000, 0, 850}, target));
    EXPECT_EQ(target.ShelfEntityId, "shelf.b");
    // Water is only stocked on the second shelf.
    ASSERT_TRUE(Shopping().TryFindNearestAvailableShelf("product.water", {-3000, 0, 850}, target));
    EXPECT_EQ(target.ShelfEntityId, "shelf.b");
    EXPECT_EQ(target.LaneId, "lane.2");
    EXPECT_FALSE(Shopping().TryFindNearestAvailableShelf("product.juice", {0, 0, 0}, target));

    // A standing point the mesh moves to less than 0.55 m in front of its lane is never taken.
    navigation->Sample = [](Engine::Vec3 point, float, Engine::Vec3& sampled) {
        sampled = point.x < 0.0f ? Engine::Vec3{point.x, 0.0f, 0.5f} : point;
        return true;
    };
    ASSERT_TRUE(Shopping().TryFindNearestAvailableShelf("product.cola", {-3000, 0, 850}, target));
    EXPECT_EQ(target.ShelfEntityId, "shelf.b");
    // A shelf the construction reports unusable is skipped too.
    navigation->Sample = {};
    session.ConfigureFacilityAvailability([](std::string_view id) { return id != "shelf.a"; },
                                          [](std::string_view) { return true; },
                                          [](std::string_view, std::int32_t) { return std::nullopt; });
    ASSERT_TRUE(Shopping().TryFindNearestAvailableShelf("product.cola", {-3000, 0, 850}, target));
    EXPECT_EQ(target.ShelfEntityId, "shelf.b");
    EXPECT_FALSE(Shopping().IsShelfOperational("shelf.a"));
}

TEST_F(ShoppingWorldTest, QueuePointsComeFromTheCounterOrItsStandingPoseAndAreCachedPerFrame) {
    Point point;
    // The pay point, the three authored places, then places further along their line, a place apart, as long as
    // they stand in the opened store (the floor up to z 10.5 here; none before the store says what is open).
    EXPECT_FALSE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 4, point)) << "no opened store yet";
    session.Services().OpenedStoreContains = [](float, float, float z) { return z < 10.5f; };
    const struct {
        std::int32_t Index;
        std::optional<std::int32_t> Z;
    } places[] = {{0, 2000}, {1, 3000}, {3, 5000}, {4, 6000}, {8, 10000}, {9, std::nullopt}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.Index);
        for (const bool raw : {false, true}) {
            const bool found = raw ? Shopping().TryGetCheckoutQueuePoint(place.Index, point)
                                   : Shopping().TryGetCheckoutQueuePoint("checkout.initial", place.Index, point);
            ASSERT_EQ(found, place.Z.has_value()) << (raw ? "the raw place" : "the sampled place");
            if (found) {
                EXPECT_EQ(point, (Point{0, 0, *place.Z}));
            }
        }
    }
    // Where the floor moves a place off the line (a wall, a shelf), the queue ends before it.
    navigation->Sample = [](Engine::Vec3 at, float, Engine::Vec3& sampled) {
        sampled = at.z > 6.5f ? at + Engine::Vec3{0.2f, 0.0f, 0.0f} : at;
        return true;
    };
    Shopping().InvalidateLayout();
    EXPECT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 4, point));
    EXPECT_FALSE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 5, point));
    navigation->Sample = {};
    Shopping().InvalidateLayout();
    ASSERT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 8, point));

    // With a standing pose the queue runs back from it along its facing by the spacing of the first two points.
    session.ConfigureFacilityAvailability([](std::string_view) { return true; }, [](std::string_view) { return true; },
                                          [](std::string_view, std::int32_t) {
                                              return std::optional(std::make_pair(Engine::Vec3{1.0f, 0.0f, 1.0f},
                                                                                  Engine::Vec3{0.0f, 0.0f, -1.0f}));
                                          });
    ASSERT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 8, point));
    EXPECT_EQ(point, (Point{0, 0, 10000})) << "cached for the frame";
    Shopping().InvalidateLayout();
    ASSERT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 2, point));
    EXPECT_EQ(point, (Point{1000, 0, 3000}));

    // A counter that does not work leaves the open list and has no queue; the others keep theirs.
    AddCounter("checkout.2", {6.0f, 0.0f, 2.0f});
    EXPECT_EQ(Shopping().GetOpenCheckoutStationIds(), (std::vector<std::string>{"checkout.2", "checkout.initial"}));
    EXPECT_FALSE(Shopping().HasUnavailableCheckout());
    session.ConfigureFacilityAvailability([](std::string_view id) { return id != "checkout.2"; },
                                          [](std::string_view) { return true; },
                                          [](std::string_view, std::int32_t) { return std::nullopt; });
    Shopping().InvalidateLayout();
    EXPECT_EQ(Shopping().GetOpenCheckoutStationIds(), std::vector<std::string>{"checkout.initial"});
    EXPECT_TRUE(Shopping().HasUnavailableCheckout());
    EXPECT_FALSE(Shopping().TryGetCheckoutQueuePoint("checkout.2", 0, point));
    EXPECT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 1, point));
    Shopping().UnregisterCheckout("checkout.2");
    EXPECT_FALSE(Shopping().HasUnavailableCheckout());
}

TEST_F(ShoppingWorldTest, ABuiltCountersQueueEndsWhereTheOpenedStoreDoes) {
    // The opened store: x -5 to 5, z -4 to 8. A built counter's queue runs back from its standing pose, a place
    // (1 m here) apart, and ends at the last place inside the store, whichever wall it faces.
    session.Services().OpenedStoreContains = [](float x, float, float z) {
        return x > -5.0f && x < 5.0f && z > -4.0f && z < 8.0f;
    };
    const struct {
        const char* Name;
        Engine::Vec3 At;
        Engine::Vec3 Facing;
        std::int32_t Places;
    } counters[] = {
        {"facing the front wall, the queue toward the rear", {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -1.0f}, 11},
        {"facing the east wall", {4.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 9},
        {"facing the west wall", {-4.0f, 0.0f, 2.0f}, {-1.0f, 0.0f, 0.0f}, 9},
        {"its back at the rear wall", {0.0f, 0.0f, 7.5f}, {0.0f, 0.0f, -1.0f}, 1},
        {"the queue toward a corner", {0.0f, 0.0f, 2.0f}, {-0.6f, 0.0f, -0.8f}, 8},
    };
    for (const auto& counter : counters) {
        SCOPED_TRACE(counter.Name);
        session.ConfigureFacilityAvailability([](std::string_view) { return true; },
                                              [](std::string_view) { return true; },
                                              [&counter](std::string_view, std::int32_t) {
                                                  return std::optional(std::make_pair(counter.At, counter.Facing));
                                              });
        Shopping().InvalidateLayout();
        for (std::int32_t index = 0; index < 24; ++index) {
            Point point;
            const bool found = Shopping().TryGetCheckoutQueuePoint("checkout.initial", index, point);
            EXPECT_EQ(found, index < counter.Places) << "place " << index;
            if (found) {
                const auto at = ShoppingWorld::ToMeters(point);
                EXPECT_TRUE(session.Services().InsideOpenedStore(at.x, at.y, at.z))
                    << "place " << index << " at " << at.x << ", " << at.z;
            }
        }
    }
    // Where the floor moves a place off the line (a shelf, a wall), a built counter's queue ends before it too.
    navigation->Sample = [](Engine::Vec3 at, float, Engine::Vec3& sampled) {
        sampled = at.z > 2.5f ? at + Engine::Vec3{0.2f, 0.0f, 0.0f} : at;
        return true;
    };
    Shopping().InvalidateLayout();
    Point point;
    EXPECT_TRUE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 0, point)) << "the counter's own place";
    EXPECT_FALSE(Shopping().TryGetCheckoutQueuePoint("checkout.initial", 1, point)) << "moved off the line";
}

TEST_F(ShoppingWorldTest, AWaitingWalkStaysInsideTheOpenedStore) {
    Point point;
    EXPECT_FALSE(Shopping().TryGetWaitingWalkPoint({0, 0, 0}, 42, 3.0, point)) << "no opened-store test installed";
    session.Services().OpenedStoreContains = [](float x, float, float) { return x > -100.0f; };
    ASSERT_TRUE(Shopping().TryGetWaitingWalkPoint({0, 0, 0}, 42, 3.0, point));
    const double distance = std::hypot(point.XMillimeters, point.ZMillimeters) / 1000.0;
    EXPECT_GE(distance, 0.75);
    EXPECT_LE(distance, 3.001);
    // Every candidate too close to the origin: a radius of 1 m puts them 0.5 to 1 m away, and the store only lets
    // points with x below 0 in, so some walks fail and none ends closer than 0.75 m.
    session.Services().OpenedStoreContains = [](float x, float, float) { return x < 0.0f; };
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        if (Shopping().TryGetWaitingWalkPoint({0, 0, 0}, seed, 1.0, point)) {
            EXPECT_LT(point.XMillimeters, 0);
            EXPECT_GE(std::hypot(point.XMillimeters, point.ZMillimeters), 750.0);
        }
    }
}

TEST_F(ShoppingWorldTest, PricesStockTakesAndCheckouts) {
    std::int32_t cents = 0;
    EXPECT_FALSE(Shopping().TryGetUnitPrice("product.cola", cents)) << "not priced yet";
    EXPECT_TRUE(Shopping().TryGetMarketPrice("product.cola", cents));
    EXPECT_GT(cents, 0);
    EXPECT_FALSE(Shopping().TryGetUnitCost("product.nothing", cents));
    EXPECT_TRUE(Shopping().HasProductStock("product.water"));
    EXPECT_FALSE(Shopping().HasProductStock("product.juice"));

    std::optional<ShoppingWorld::Plan> plan;
    std::string reason;
    EXPECT_TRUE(Shopping().TryPlanTakeOne("customer-1-item-0", {"shelf.a", "lane.1", "product.cola", {}}, plan, reason));
    ASSERT_TRUE(plan && plan->Accepted());
    EXPECT_FALSE(
        Shopping().TryPlanTakeOne("customer-1-item-1", {"shelf.a", "lane.2", "product.water", {}}, plan, reason));
    EXPECT_EQ(reason, "The shelf product changed or is out of stock.");

    // A tip raises the sale; a checkout of 0 with a tip plans no tip.
    session.Services().CheckoutTipCents = [](std::int64_t total) { return total * 5 / 100; };
    ASSERT_TRUE(Shopping().TryPlanCheckout("sale-1", "host", "customer-1", 999, plan, reason));
    ASSERT_EQ(plan->Events().size(), 1u);
    std::optional<Features::Economy::Shared::EconomyCommitDto> sale;
    ASSERT_TRUE(Features::Economy::Shared::EconomyJson::TryRead(*plan->Events()[0].Payload, sale));
    EXPECT_EQ(sale->Delta, 999 + 49);
    ASSERT_TRUE(Shopping().TryPlanCheckout("sale-2", "host", "customer-1", 0, plan, reason));
    EXPECT_TRUE(plan->Events().empty());

    // Demand: one candidate per shelved product, in ordinal order.
    const auto candidates = session.Demand()->CaptureDemandCandidates();
    std::vector<std::string> ids;
    for (const auto& candidate : candidates) {
        ids.push_back(candidate->ProductId);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"product.cola", "product.water"}));
}

TEST(ShoppingWorldGuestTest, AGuestWithoutAuthoritiesAnswersNo) {
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld());
    StoreDayRuntimeSession session(Testing::CustomerBalance(), Testing::Products(), inventory, Testing::StoreBalance());
    ShoppingWorld& world = session.Shopping();
    std::int32_t cents = 0;
    ShoppingWorld::ShelfTarget target;
    Point point;
    std::optional<ShoppingWorld::Plan> plan;
    std::string reason;
    EXPECT_FALSE(world.TryGetUnitPrice("product.cola", cents));
    EXPECT_FALSE(world.TryFindNearestAvailableShelf("product.cola", {}, target));
    EXPECT_FALSE(world.TryGetCheckoutQueuePoint("checkout.initial", 0, point));
    EXPECT_FALSE(world.HasCustomerArrived("customer-1", {}));
    EXPECT_FALSE(world.TryPlanCheckout("sale", "p", "c", 100, plan, reason));
    EXPECT_EQ(reason, "Economy authority is unavailable.");
    EXPECT_FALSE(world.ShelfTargetsReady());
    EXPECT_THROW(session.Demand()->CaptureDemandCandidates(), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
