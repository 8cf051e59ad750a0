// Host and guest over the real router, each with its own engine presenting the store: the buildings, the
// navigation and the expansions agree on both, and a guest who joins in the middle of a day keeps the shelves
// built into its scene.

#include <gtest/gtest.h>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_manager.hpp"
#include "features/construction/client/testing/construction_room_for_tests.hpp"
#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "features/construction/world/construction_world_presenter.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

namespace Navigation = Engine::Navigation;
using Client::Testing::ConstructionDevice;
using Client::Testing::ConstructionRouterRoom;
using Shared::GridPoseDto;

constexpr const char* SceneShelf = "shelf.scene.1";

// One device's scene: the store room, its built-in shelf, the expansion and world presenters.
struct DeviceScene {
    explicit DeviceScene(Shared::BuildableCatalog& catalog) {
        engine.Scenes().Register("StorePrototype", [](Engine::Scene) {});
        engine.Start("StorePrototype");
        art.RegisterBuildableTemplates(engine, catalog);
        store = StoreRoomScene::Build(engine.Scenes().ActiveScene(), art);
        auto& shelf = engine.CreateObject("Built-in shelf");
        shelf.GetTransform().SetPosition({-5.0F, 0.0F, 0.0F});
        shelf.AddComponent<Features::Inventory::Client::ShelfFixture>().SetEntityId(SceneShelf);
        builtIn = &shelf;
    }

    void Bind(Shared::BuildableCatalog& catalog, const std::shared_ptr<Client::ConstructionReplica>& replica) {
        expansions = std::make_unique<StoreExpansionWorldPresenter>(catalog.ExpansionRules(), replica, *store.Buildings,
                                                                    art.ExpansionWall, store.Shell);
        ConstructionWorldPresenter::Bindings bindings;
        bindings.Parent = &store.Buildings->GetTransform();
        bindings.Spawned = [this](Engine::SceneObject&, const std::string& id) { spawned.push_back(id); };
        presenter.Bind(engine.Scenes().ActiveScene(), replica, &catalog, bindings);
    }

    Navigation::PathStatus Path(Engine::Vec3 from, Engine::Vec3 to, Navigation::NavigationPath& path) {
        auto& world = store.Navigation->World();
        world.UpdateObstacles();
        const int staff = world.Areas().IndexOf("StaffOnly");
        return world.FindPath(from, to, Navigation::AllAreas & ~Navigation::AreaBit(staff), path);
    }

    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance engine{Engine::Testing::TestOptions(log)};
    StoreRoomArt art = StoreRoomArt::Create();
    StoreRoomScene store;
    Engine::ObjectRef<Engine::SceneObject> builtIn;
    std::unique_ptr<StoreExpansionWorldPresenter> expansions;
    ConstructionWorldPresenter presenter;
    std::vector<std::string> spawned;
};

TEST(ConstructionWorldRoomTest, HostAndGuestAgreeOnBuildingsNavigationAndExpansions) {
    ConstructionRouterRoom room(
        10'000'000, std::vector<Shared::BuildableInstanceDto>{
                        {SceneShelf, "buildable.shelf.ambient.basic", GridPoseDto("store.main", -10, 0, 0)}});
    room.StartHost();
    DeviceScene host(*room.Catalog);
    host.Bind(*room.Catalog, room.Host().Replica);

    // The host builds an aisle shelf across the way before the guest arrives.
    const auto placeId = room.NextRequestId();
    room.Host().Client->Place(
        Shared::PlaceBuildableRequest{placeId, "buildable.shelf.ambient.aisle", GridPoseDto("store.main", 0, -2, 0)});
    ASSERT_TRUE(room.AwaitResult(room.Host(), placeId)->Succeeded);
    ASSERT_TRUE(room.StepUntil([&] { return room.Host().Replica->Instances().size() == 2; }));

    // A guest joins mid-day; its presenter is bound before the host's state arrives.
    DeviceScene guestScene(*room.Catalog);
    ConstructionDevice* guest = &room.AddGuest("guest1");
    guestScene.Bind(*room.Catalog, guest->Replica);
    guestScene.engine.Step(0.1);
    ASSERT_TRUE(guestScene.builtIn);  // nothing is known yet, so nothing goes
    room.Join("guest1");
    ASSERT_TRUE(guest->Replica->HasSnapshot());
    guestScene.engine.Step(0.1);
    ASSERT_TRUE(guestScene.builtIn);
    EXPECT_EQ(guestScene.presenter.Find(SceneShelf), guestScene.builtIn.Get());
    EXPECT_FALSE(guestScene.presenter.IsSpawned(SceneShelf));
    EXPECT_EQ(host.presenter.Find(SceneShelf), host.builtIn.Get());
    EXPECT_EQ(guestScene.spawned.size(), 1u);  // only the aisle, never the built-in shelf

    // Both navigation meshes route customers round the new shelf the same way.
    Navigation::NavigationPath hostPath;
    Navigation::NavigationPath guestPath;
    const Engine::Vec3 from{0.0F, 0.0F, -4.0F};
    const Engine::Vec3 to{0.0F, 0.0F, 2.0F};
    ASSERT_EQ(host.Path(from, to, hostPath), Navigation::PathStatus::Complete);
    ASSERT_EQ(guestScene.Path(from, to, guestPath), Navigation::PathStatus::Complete);
    EXPECT_GT(hostPath.Length, 6.5F);
    EXPECT_EQ(hostPath.Corners, guestPath.Corners);

    // Buying the first expansion opens its room on both devices.
    const Engine::Vec3 inside{0.0F, 0.0F, 7.0F};
    EXPECT_NE(host.Path(from, inside, hostPath), Navigation::PathStatus::Complete);
    const auto buyId = room.NextRequestId();
    room.Host().Client->PurchaseExpansion(Shared::PurchaseExpansionRequest{buyId, 1});
    ASSERT_TRUE(room.AwaitResult(room.Host(), buyId)->Succeeded);
    ASSERT_TRUE(
        room.StepUntil([&] { return guest->Replica->Expansion() && guest->Replica->Expansion()->OpenedCount == 1; }));
    EXPECT_EQ(host.Path(from, inside, hostPath), Navigation::PathStatus::Complete);
    EXPECT_EQ(guestScene.Path(from, inside, guestPath), Navigation::PathStatus::Complete);
    EXPECT_FALSE(guestScene.expansions->Placeholders()[0]->ActiveSelf());
    EXPECT_EQ(guest->Cash(), 10'000'000 - 140000 - 300000);
    // The daily rent follows the opened expansions.
    EXPECT_EQ(Shared::StoreExpansionRules::DailyRentCents(20000, 8000, guest->Replica->Expansion()->OpenedCount),
              28000);

    // A save restores to the same layout, progress and buildings.
    const auto save = room.Authority.CaptureSave();
    Server::Testing::ConstructionRoom restored;
    restored.Authority->RestoreBeforeActivation(&save);
    EXPECT_EQ(restored.Authority->CaptureSave(), save);

    guestScene.presenter.Dispose();
    host.presenter.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::World
