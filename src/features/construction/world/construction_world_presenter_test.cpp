/*
 * Feeds hand-made snapshots to a real replica and checks what the presenter puts into the scene:
 * objects, poses, obstacles, overlays and callbacks. Every presenter test binds first and then
 * applies snapshots; the replica's change drives the presenter, so no test calls its
 * synchronisation directly. Results are read back through the presenter's lookups, through object
 * references that go empty on destruction, and through a journal of callbacks. The last two tests
 * leave the presenter unbound and use the fixture's art, catalog and replica for the free-cell
 * overlay and the service door.
 */
#include "features/construction/world/construction_world_presenter.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/construction_area_overlay.hpp"
#include "features/construction/world/navigation_box_obstacle.hpp"
#include "features/construction/world/service_door_view.hpp"
#include "features/construction/world/store_room_art.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Shared::BuildableInstanceDto;
using Shared::GridPoseDto;

// The presenter starts unbound because binding is part of what is tested: some tests must put
// shelves into the scene beforehand, and one needs bindings of its own.
class ConstructionWorldPresenterTest : public Engine::Testing::EngineTest {
protected:
    // The base class sets up the engine first. Templates are registered before any bind because
    // the bindings here set no resolver, so the presenter looks its templates up among the
    // engine's assets.
    void SetUp() override {
        EngineTest::SetUp();
        art.RegisterBuildableTemplates(_engine, *catalog);
        parent = &_engine.CreateObject("[Construction Runtime]");
    }

    // Each call hands over a complete state under the next revision, starting at 1. A building
    // left out of the list counts as gone, and calling without leases ends those of the call
    // before.
    void Apply(std::vector<BuildableInstanceDto> instances,
               std::vector<Shared::ConstructionMovePreviewDto> leases = {}) {
        Shared::ConstructionSnapshotDto snapshot;
        snapshot.Revision = ++revision;
        snapshot.Instances = std::move(instances);
        snapshot.MovePreviews = std::move(leases);
        replica->ApplySnapshot(&snapshot);
    }

    void Bind() {
        ConstructionWorldPresenter::Bindings bindings;
        bindings.Parent = &parent->GetTransform();
        // Without this material the presenter makes no service overlays, and the overlay test
        // would find null.
        bindings.PreviewFrameMaterial = art.PreviewFrame;
        // The callbacks outlive this function inside the presenter. That works because they reach
        // the journal through the fixture and not through a local variable.
        bindings.Spawned = [&](Engine::SceneObject&, const std::string& id) { journal.push_back("spawned " + id); };
        bindings.Removing = [&](Engine::SceneObject& object) { journal.push_back("removing " + object.Name()); };
        presenter.Bind(_engine.Scenes().ActiveScene(), replica, catalog.get(), bindings);
    }

    StoreRoomArt art = StoreRoomArt::Create();
    std::unique_ptr<Shared::BuildableCatalog> catalog = Shared::Testing::DefaultBuildableCatalog();
    std::shared_ptr<Client::ConstructionReplica> replica = std::make_shared<Client::ConstructionReplica>();
    std::vector<std::string> journal;  // before the presenter, whose disposal still reports
    // Declared after the catalog and the replica as well, so it is destroyed before them; it keeps
    // the catalog as a bare pointer.
    ConstructionWorldPresenter presenter;
    Engine::SceneObject* parent = nullptr;
    std::uint32_t revision = 0;
};

TEST_F(ConstructionWorldPresenterTest, SpawnsPosesHidesAndRemovesBuildings) {
    Bind();
    Apply({{"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 4, -6, 1)}});
    auto* checkout = presenter.Find("buildable.c");
    ASSERT_NE(checkout, nullptr);
    EXPECT_EQ(checkout->Name(), "Buildable[buildable.c]");
    EXPECT_TRUE(presenter.IsSpawned("buildable.c"));
    const Engine::Vec3 position = checkout->GetTransform().Position();
    // Cells become metres through the default cell size of 0.5 and a zero origin: 4 x 0.5 = 2 and
    // -6 x 0.5 = -3. The pose's last number counts quarter turns, so 1 gives 90 degrees.
    EXPECT_NEAR(position.x, 2.0F, 1e-5F);
    EXPECT_NEAR(position.z, -3.0F, 1e-5F);
    EXPECT_NEAR(checkout->GetTransform().EulerAngles().y, 90.0F, 1e-3F);
    // A 4 x 2 footprint without an obstacle of its own gets a 2 m block half a cell off its pivot on both axes.
    auto* obstacle = checkout->GetComponent<NavigationBoxObstacle>();
    ASSERT_NE(obstacle, nullptr);
    EXPECT_NEAR(obstacle->Center().x, -0.25F, 1e-6F);
    EXPECT_NEAR(obstacle->Center().y, 1.0F, 1e-6F);
    EXPECT_NEAR(obstacle->Center().z, -0.25F, 1e-6F);
    // The size stays in the building's own axes, 4 x 0.5 = 2 and 2 x 0.5 = 1, although the
    // building is turned; the turn appears in the yaw alone.
    EXPECT_NEAR(obstacle->Size().x, 2.0F, 1e-6F);
    EXPECT_NEAR(obstacle->Size().z, 1.0F, 1e-6F);
    EXPECT_NEAR(obstacle->WorldYaw(), 90.0F, 1e-3F);

    // While a lease holds it, the object is switched off and kept.
    Apply({{"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 4, -6, 1)}},
          {{"buildable.c", "host", "lease"}});
    EXPECT_FALSE(checkout->ActiveSelf());
    EXPECT_EQ(presenter.Find("buildable.c"), checkout);
    Apply({{"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 10, -6, 0)}});
    // The snapshot without the lease switches the same object back on and moves it in one step: 10
    // x 0.5 = 5.
    EXPECT_TRUE(checkout->ActiveSelf());
    EXPECT_NEAR(checkout->GetTransform().Position().x, 5.0F, 1e-5F);

    // An unknown definition gets nothing; a sold building is removed and despawned.
    Apply({{"buildable.x", "buildable.retired.old", GridPoseDto("store.main", 0, 0, 0)}});
    EXPECT_EQ(presenter.Find("buildable.c"), nullptr);
    EXPECT_EQ(presenter.Find("buildable.x"), nullptr);
    // One spawn entry after three snapshots listing the checkout shows that neither the lease nor
    // the move respawned it. The building of unknown definition reports nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"spawned buildable.c", "removing Buildable[buildable.c]"}));
    // Lookups forget the building at once, but the child count is read after a frame, when a
    // deferred destruction has taken effect. The checkout pointer must not be used from here on.
    StepFrames(1);
    EXPECT_TRUE(parent->ChildCount() == 0);
}

// The shelves must exist before the bind, which is when the scene's own shelves are entered.
TEST_F(ConstructionWorldPresenterTest, SceneShelvesStayUntilTheHostSaysOtherwise) {
    auto& kept = _engine.CreateObject("Scene shelf 1");
    kept.AddComponent<Features::Inventory::Client::ShelfFixture>().SetEntityId("shelf.scene.1");
    auto& sold = _engine.CreateObject("Scene shelf 2");
    sold.AddComponent<Features::Inventory::Client::ShelfFixture>().SetEntityId("shelf.scene.2");
    // These references turn empty when their object is destroyed, so they can be tested afterwards
    // where a plain pointer would dangle.
    Engine::ObjectRef<Engine::SceneObject> keptRef = &kept;
    Engine::ObjectRef<Engine::SceneObject> soldRef = &sold;
    // Bound before the host's state arrived (a guest joining): nothing is destroyed.
    Bind();
    StepFrames(1);
    ASSERT_TRUE(keptRef && soldRef);
    EXPECT_EQ(presenter.ObjectCount(), 2u);
    // The host lists one of them: it is kept (posed, never respawned), the other goes.
    Apply({{"shelf.scene.1", "buildable.shelf.ambient.basic", GridPoseDto("store.main", -6, 0, 2)}});
    StepFrames(1);
    ASSERT_TRUE(keptRef);
    EXPECT_FALSE(soldRef);
    // Being found and being spawned are separate: the lookup covers entered scene shelves too,
    // while the spawned set holds what the presenter created itself and may despawn.
    EXPECT_EQ(presenter.Find("shelf.scene.1"), &kept);
    EXPECT_FALSE(presenter.IsSpawned("shelf.scene.1"));
    EXPECT_NEAR(kept.GetTransform().Position().x, -3.0F, 1e-5F);
    EXPECT_NE(kept.GetComponent<NavigationBoxObstacle>(), nullptr);
    // Disposing leaves the scene's shelves as they are.
    presenter.Dispose();
    // The frame gives a wrong destruction time to show. The destructor disposes once more at the
    // end of the test, so a second disposal has to do no harm.
    StepFrames(1);
    EXPECT_TRUE(keptRef);
    EXPECT_TRUE(kept.ActiveSelf());
}

// Drawing only some definitions (the others have presenters of their own): the rest get no object, and the scene's
// shelves are neither entered nor removed.
TEST_F(ConstructionWorldPresenterTest, APresenterOfSomeDefinitionsLeavesTheOthersAlone) {
    auto& shelf = _engine.CreateObject("Scene shelf 1");
    shelf.AddComponent<Features::Inventory::Client::ShelfFixture>().SetEntityId("shelf.scene.1");
    Engine::ObjectRef<Engine::SceneObject> shelfRef = &shelf;
    ConstructionWorldPresenter::Bindings bindings;
    bindings.Parent = &parent->GetTransform();
    // The plant is a decoration and passes; the checkout is not and gets no object, although its
    // definition is known.
    bindings.Presents = [](const Shared::BuildableDefinition& definition) {
        return definition.Category() == Shared::BuildableCategory::Decoration;
    };
    presenter.Bind(_engine.Scenes().ActiveScene(), replica, catalog.get(), bindings);
    Apply({{"plant.1", "buildable.decor.plant", GridPoseDto("store.main", 2, 2, 0)},
           {"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 4, -6, 1)}});
    StepFrames(1);
    ASSERT_NE(presenter.Find("plant.1"), nullptr);
    EXPECT_TRUE(presenter.IsSpawned("plant.1"));
    EXPECT_EQ(presenter.Find("buildable.c"), nullptr);
    EXPECT_EQ(presenter.Find("shelf.scene.1"), nullptr);
    EXPECT_TRUE(shelfRef) << "a scene shelf the host does not list is not this presenter's to remove";
    EXPECT_EQ(presenter.ObjectCount(), 1u);
}

TEST_F(ConstructionWorldPresenterTest, ServiceOverlaysShowBlockedService) {
    Bind();
    // A checkout whose queue cells are covered by a plant.
    Apply({{"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 0, -6, 0)},
           {"buildable.p", "buildable.decor.plant", GridPoseDto("store.main", 0, -9, 0)}});
    auto* overlay = presenter.Overlay("buildable.c");
    ASSERT_NE(overlay, nullptr);
    // The state is evaluated from the replica's layout: the plant stands three cells from the
    // checkout, at -9 against -6.
    EXPECT_EQ(presenter.Availability("buildable.c"), Shared::FacilityAvailability::ServiceBlocked);
    EXPECT_TRUE(overlay->Ground()->ActiveSelf());
    EXPECT_EQ(overlay->FillColor(), ConstructionServiceOverlay::BlockedColor);
    // The overlay pointer is used again after this change, so the presenter must update the
    // existing overlay and not replace it.
    Apply({{"buildable.c", "buildable.checkout.basic", GridPoseDto("store.main", 0, -6, 0)}});
    EXPECT_FALSE(overlay->Ground()->ActiveSelf());  // served: nothing to show outside construction mode
    presenter.SetConstructionMode(true);
    EXPECT_TRUE(overlay->Ground()->ActiveSelf());
    EXPECT_EQ(overlay->FillColor(), ConstructionServiceOverlay::AvailableColor);
    // Preview states take precedence over the evaluated ones while set: the replica still has the
    // checkout served, yet the colour turns to blocked.
    presenter.SetPreviewServices(Shared::AvailabilityMap{{"buildable.c", Shared::FacilityAvailability::Disconnected}});
    EXPECT_EQ(overlay->FillColor(), ConstructionServiceOverlay::BlockedColor);
    presenter.SetConstructionMode(false);  // drops the preview
    EXPECT_FALSE(overlay->Ground()->ActiveSelf());
    // The catalog is valid here, so the error can come from the missing replica alone.
    EXPECT_THROW(presenter.Bind(_engine.Scenes().ActiveScene(), nullptr, catalog.get(), {}),
                 Foundation::ArgumentNullError);
}

TEST_F(ConstructionWorldPresenterTest, AreaOverlayDrawsFreeCellsWithOutlines) {
    Shared::ConstructionGridAreaRules area;
    // Both bounds are inclusive, so 0 to 0 on each axis is one cell and not an empty area.
    area.MinX = 0;
    area.MaxX = 0;
    area.MinZ = 0;
    area.MaxZ = 0;
    const auto single = ConstructionAreaOverlay::CollectFreeCells(area, *catalog, replica->Instances(), "");
    EXPECT_EQ(single.size(), 1u);
    area.MaxX = 3;
    area.BlockedCells = {{1, 0}};
    area.PlacementBlockedCells = {{2, 0}};
    // The row now runs from 0 to 3, four cells. Cell 1 is blocked and cell 2 is closed to
    // placement, which leaves cells 0 and 3.
    EXPECT_EQ(ConstructionAreaOverlay::CollectFreeCells(area, *catalog, replica->Instances(), "").size(), 2u);

    Apply({{"buildable.p", "buildable.decor.plant", GridPoseDto("stockroom.yard", 30, 0, 0)}});
    ConstructionAreaOverlay overlay(*parent, Engine::Vec3(0.0F), 0.5F, *catalog, replica.get(), art.PreviewFrame);
    overlay.Refresh("stockroom.yard", "");
    auto* root = overlay.Root();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount(), 2u);  // the yard has no passage cells
    auto* fill = root->FindChild("stockroom.yard")->GetComponent<Engine::MeshRenderer>();
    const std::size_t yardCells = static_cast<std::size_t>(24 * 13) - 1;  // less the plant
    // Each free cell is a quad of its own with four vertices: 24 x 13 = 312 cells, less one for
    // the plant, gives 311 x 4 = 1244.
    EXPECT_EQ(fill->SharedMesh()->Vertices().size(), 4 * yardCells);
    EXPECT_EQ(fill->InstanceMaterial()->GetColor(Engine::Material::ColorProperty),
              ConstructionAreaOverlay::SelectedColor);
    EXPECT_NE(root->FindChild("stockroom.yard.outline"), nullptr);
    // Nothing is redrawn while nothing changed; a change in the replica marks it dirty.
    auto* first = &root->Child(0);
    overlay.Refresh("stockroom.yard", "");
    EXPECT_EQ(&root->Child(0), first);
    overlay.Refresh("stockroom.yard", "buildable.p");  // the moved building's cells show as free
    StepFrames(1);
    // The mesh is looked up afresh because a redraw may have replaced the object. With the plant's
    // cell free again it has 312 x 4 = 1248 vertices.
    EXPECT_EQ(root->FindChild("stockroom.yard")->GetComponent<Engine::MeshRenderer>()->SharedMesh()->Vertices().size(),
              4 * (yardCells + 1));
}

TEST_F(ConstructionWorldPresenterTest, ServiceDoorsOpenForActorsInSightAndCloseLater) {
    auto& doorObject = _engine.Instantiate(*art.StaffDoor, _engine.Scenes().ActiveScene());
    auto* door = doorObject.GetComponent<ServiceDoorView>();
    ASSERT_NE(door, nullptr);
    const std::vector<Engine::Vec3> nobody;
    const std::vector<Engine::Vec3> near{{0.0F, 0.0F, 1.0F}};
    door->Present(near, 0.1);
    EXPECT_TRUE(door->IsOpen());
    // With the call above this makes six steps of 0.1 s, enough for the leaf to reach its full 90
    // degrees.
    for (int i = 0; i < 5; ++i) {
        door->Present(near, 0.1);
    }
    EXPECT_NEAR(door->Angle(), 90.0F, 1e-3F);
    // The open door keeps a 0.2 m larger box.
    door->Present(std::vector<Engine::Vec3>{{1.25F, 0.0F, 0.0F}}, 0.1);
    EXPECT_TRUE(door->IsOpen());
    door->Present(nobody, 0.6);
    // Counted as time, this would set the wait back from 0.6 to -0.4 s, and the 0.05 s below could
    // not close the door. As it is ignored, the wait reaches 0.65 s, so the closing delay lies
    // above 0.6 and at most at 0.65.
    door->Present(nobody, -1.0);  // a negative frame adds nothing
    EXPECT_TRUE(door->IsOpen());
    door->Present(nobody, 0.05);
    EXPECT_FALSE(door->IsOpen());
    // Behind a wall on the first layer the actor does not count.
    auto& wall = _engine.CreateObject("Wall");
    // The wall fills z from 0.7 to 0.9 and x from -1.5 to 1.5, between the door at the origin and
    // the actor at z = 1.5.
    wall.GetTransform().SetPosition({0.0F, 1.0F, 0.8F});
    wall.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(3.0F, 2.0F, 0.2F));
    StepFrames(1);
    // Clears the angle and timing left from the earlier steps, so the zero angle checked below
    // shows that the hidden actor never started the door.
    door->ResetPresentation();
    door->Present(std::vector<Engine::Vec3>{{0.0F, 0.0F, 1.5F}}, 0.1);
    EXPECT_FALSE(door->IsOpen());
    EXPECT_EQ(door->Angle(), 0.0F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::World
