/*
 * Checks that the scene binding drives real shelf components through the shelf adapters. The
 * fixture joins a fake source and fake players to a scripted shelf runtime, and the one test
 * follows a shelf from binding through a published commit, a duplicate id, unregistering and
 * disposal. The scripted runtime has to be in the source, and the shelf state in its world, before
 * Bind is called.
 */
#include "features/inventory/scene/shelf_scene_adapters.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "features/inventory/shelves/shelves_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;
using Features::Inventory::Client::ShelfFixture;
using Features::Inventory::Client::ShelfLaneEntity;

// The binding over the real shelf components of the scene.
class SceneShelvesTest : public Features::Inventory::Client::Testing::ShelfSceneTest {
protected:
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> _players = std::make_shared<FakeScenePlayers>();
    Features::Inventory::Client::Testing::ScriptedInventoryRuntime _shelfRuntime;

    void SetUp() override {
        ShelfSceneTest::SetUp();
        // AttachServices passes the source's ShelfRuntime() to the lane, so this is the pointer
        // that NetworkRuntime() is compared with later.
        _source->Shelf = &_shelfRuntime;
    }

    std::unique_ptr<InventorySceneBinding> Bind() {
        InventorySceneBindingOptions options;
        options.Players = _players;
        return std::make_unique<InventorySceneBinding>(_engine, _engine.Scenes().ActiveScene(), _source, options);
    }
};

TEST_F(SceneShelvesTest, SceneShelvesAreFoundByLaneKeyAndFollowTheReplica) {
    auto& shelf = BuildShelf("shelf.a", "shelf.ambient.basic", 2);
    auto product = Products->Products().front()->ProductId();
    // Only lane.1 of the two lanes has replica state; lane.0 must still be found, as lanes come
    // from the scene's components.
    _source->World.Shelves = {InventoryShared::ShelfFixtureStateDto{"shelf.a",
                                                                    InventoryShared::InventoryStorageType::Ambient,
                                                                    {},
                                                                    {ShelfLaneStateDto{"lane.1", product, 3, 24, 2}}}};
    auto binding = Bind();

    auto* lane = dynamic_cast<ShelfLaneSceneAdapter*>(binding->TryGetLane("shelf.a\nlane.1"));
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->Lane(), &LaneOf(shelf, 1));
    EXPECT_NE(binding->TryGetLane("shelf.a", "lane.0"), nullptr);
    EXPECT_EQ(LaneOf(shelf, 1).ProductId(), product) << "the lane took the replica's state";
    EXPECT_EQ(LaneOf(shelf, 1).Quantity(), 3);
    EXPECT_EQ(lane->AttachedRuntime(), _source.get());
    EXPECT_EQ(LaneOf(shelf, 1).NetworkRuntime(), &_shelfRuntime);
    EXPECT_TRUE(LaneOf(shelf, 1).CartStockingBox) << "set after the runtime";

    // A customer take lowers the replicated quantity from 3 to 2, and the lane has to follow
    // without a new bind.
    InventoryCommitDto take;
    take.Operation = InventoryOperationKind::CustomerTake;
    take.ShelfEntityId = "shelf.a";
    take.Lane = ShelfLaneStateDto{"lane.1", product, 2, 24, 3};
    _source->Publish(take);
    EXPECT_EQ(LaneOf(shelf, 1).Quantity(), 2);

    // A second fixture with a taken shelf id is refused, and becomes acceptable once the first is
    // unregistered. It has a single lane, lane.0.
    auto& twin = BuildShelf("shelf.a", "shelf.ambient.basic", 1);
    EXPECT_THROW(binding->RegisterShelf(&twin), Foundation::InvalidOperationError);
    binding->UnregisterShelf(&shelf);
    EXPECT_EQ(binding->TryGetLane("shelf.a", "lane.1"), nullptr);
    binding->RegisterShelf(&twin);
    EXPECT_NE(binding->TryGetLane("shelf.a", "lane.0"), nullptr);
    binding->Dispose();
    // Disposal must leave the component without a runtime, which is what AttachServices does for
    // null services.
    EXPECT_EQ(LaneOf(twin).NetworkRuntime(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
