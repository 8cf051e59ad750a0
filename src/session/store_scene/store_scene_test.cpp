/*
 * Builds the whole store from the packaged content and checks that its parts exist, stand in the
 * right places and can be reached on foot. Most checks compare the scene with the tables it was
 * built from, or put questions to the customers' navigation. Throughout, smaller z is towards the
 * street and larger z is deeper into the store. A second fixture leaves the scene empty, to test
 * how Build refuses incomplete content.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>
#include <regex>
#include <string>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/events/scene/combat_hit_feedback.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/ui/combat_hit_voice.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/scene/customer_visual_catalog.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        // Taken from the finished store, so it has to follow Build.
        navigation = store->ShoppingNavigation();
    }

    Vec3 At(const Engine::SceneObject* object) const { return object->GetTransform().Position(); }

    // Where a customer stands on the mesh: sampled within 0.3 m like the shopping world does.
    Vec3 OnMesh(Vec3 point) {
        // A point with no mesh within 0.3 m is recorded as a failure, but the test carries on, so
        // one run can report several bad points.
        Vec3 sampled{};
        EXPECT_TRUE(navigation->SamplePosition(point, 0.3F, sampled)) << point.x << ", " << point.z;
        return sampled;
    }

    // Both ends are snapped to the mesh before the search. A usable path has at least two corners,
    // its start and its end.
    bool Walks(Vec3 from, Vec3 to) {
        std::vector<Vec3> corners;
        return navigation->CalculatePath(OnMesh(from), OnMesh(to), corners) && corners.size() >= 2;
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::shared_ptr<StoreSceneNavigation> navigation;
};

TEST_F(StoreSceneTest, TheSceneHoldsEveryPartTheStoreBindsTo) {
    // The loop below indexes the shelf table and the fixtures side by side, so their counts must
    // agree before it starts.
    ASSERT_EQ(store->ShelfFixtures.size(), packaged.World.Shelves.size());
    for (std::size_t index = 0; index < store->ShelfFixtures.size(); ++index) {
        const auto& shelf = packaged.World.Shelves[index];
        auto* fixture = store->ShelfFixtures[index];
        EXPECT_EQ(fixture->ShelfEntityId(), shelf.ShelfEntityId);
        // Lanes are compared by position, so the order in which the components are found has to
        // match the lane order in the table.
        const auto lanes =
            fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(true);
        ASSERT_EQ(lanes.size(), shelf.Lanes.size());
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            EXPECT_EQ(lanes[lane]->LaneId(), shelf.Lanes[lane].LaneId);
            EXPECT_EQ(lanes[lane]->ProductId(), shelf.Lanes[lane].ProductId);
            EXPECT_EQ(lanes[lane]->Quantity(), shelf.Lanes[lane].Quantity);
        }
    }
    ASSERT_NE(store->Counter, nullptr);
    EXPECT_EQ(store->Counter->Name(), "checkout.initial");
    EXPECT_EQ(store->CounterLayout->StationId(), "checkout.initial");
    EXPECT_TRUE(store->CounterLayout->IsPresent());
    ASSERT_NE(store->CounterPresentation, nullptr);
    ASSERT_NE(store->CashierPoint, nullptr);
    EXPECT_NE(store->DoorPanel, nullptr);
    // Combat's settings are the scene's: a hit on a figure plays their effect at its chest.
    ASSERT_NE(store->Combat, nullptr);
    // Looks the settings up through the scene and expects the very object the store holds, not an
    // equal copy.
    EXPECT_EQ(Features::Combat::Scene::CombatSceneSettings::Find(_engine.Scenes().ActiveScene()), store->Combat);
    {
        // The player lives in its own block, so it is gone before the later checks run.
        VisualEffects::VisualEffectPlayer effects(_engine, _engine.Scenes().ActiveScene(), 4);
        const auto& figure = _engine.CreateObject("Figure").GetTransform();
        EXPECT_TRUE(Features::Combat::Scene::CombatHitFeedback::PlayEffect(effects, *store->Combat, figure, nullptr));
        // Exactly one effect: none would mean that the hit showed nothing, two that it was played
        // twice.
        EXPECT_EQ(effects.ActiveCount(), 1);
    }
    // Each of the scene's customers (and the passers-by drawn from the same figures) cries out in its palette's
    // voice when knocked down.
    {
        const auto& palettes = Features::Customers::Client::CustomerCharacterArt::Palettes();
        const auto& catalog = store->Customers->VisualCatalog();
        ASSERT_NE(catalog, nullptr);
        // Figure i is compared with palette i below, which makes sense only when the catalog has
        // one character for each palette.
        ASSERT_EQ(catalog->CharacterCount(), static_cast<std::int32_t>(palettes.size()));
        int female = 0;
        for (std::size_t i = 0; i < palettes.size(); ++i) {
            // Each figure is really instantiated, because the voice is worked out from the meshes
            // on the figure and not from its palette.
            auto& figure = _engine.Instantiate(*catalog->SelectCharacter(i), Vec3(0.0F), Engine::IdentityRotation());
            EXPECT_EQ(Features::Combat::UI::UsesFemaleVoice(figure, store->Combat->FemaleVoiceMeshes),
                      palettes[i].FemaleVoice)
                << palettes[i].Name;
            female += palettes[i].FemaleVoice ? 1 : 0;
        }
        // Together with the next check this demands both kinds of voice among the figures.
        // Otherwise a voice test that gave the same answer for everyone could pass.
        EXPECT_GT(female, 0);
        EXPECT_LT(female, static_cast<int>(palettes.size()));
    }
    ASSERT_NE(store->TrashBin, nullptr);
    // The bin has its disposal puff, which it registers with the scene's effect player when bound.
    ASSERT_NE(store->TrashBin->DisposalEffectDefinition(), nullptr);
    EXPECT_TRUE(store->TrashBin->DisposalEffectDefinition()->IsValid(_engine));
    EXPECT_NE(store->BroomHook, nullptr);
    EXPECT_NE(store->PricingGunHook, nullptr);
    EXPECT_NE(store->Delivery, nullptr);
    EXPECT_NE(store->Customers, nullptr);
    EXPECT_EQ(store->PlayerSpawns.size(), static_cast<std::size_t>(StoreScene::PlayerSpawnCount));
    EXPECT_NE(store->UiRoot, nullptr);
    EXPECT_TRUE(store->Navigation().World().IsBuilt());
}

TEST_F(StoreSceneTest, TheStoredToolsHangOnTheirHooksInsideTheRoom) {
    // The base room's rear edge (0.5 m cells): the wall stands beyond it.
    const float rear = 0.5F * static_cast<float>(packaged.Buildables->ExpansionRules().Rows().front().MaxZ) + 0.25F;
    ASSERT_FALSE(packaged.World.WorldCarryables.empty());
    for (const auto& tool : packaged.World.WorldCarryables) {
        // Each stored tool is matched to its hook by content id. An id without a hook here gives
        // null and ends the test, so a further tool in the packaged world needs its own branch.
        const auto* hook = tool.ContentId == "tool.broom"         ? store->BroomHook
                           : tool.ContentId == "tool.pricing_gun" ? store->PricingGunHook
                                                                  : nullptr;
        ASSERT_NE(hook, nullptr) << tool.EntityId;
        // Physics and its position are both optional and are dereferenced just below, so they are
        // checked first, from the outside in.
        ASSERT_TRUE(tool.IsStored && tool.Physics && tool.Physics->Position) << tool.EntityId;
        const auto& position = *tool.Physics->Position;
        const Vec3 stored{position.X, position.Y, position.Z};
        // The tool's place comes from the world data and the hook's from the scene, two separate
        // sources that must agree to within 1 cm.
        EXPECT_LT(glm::distance(stored, At(hook)), 0.01F) << tool.EntityId;
        // Half of MaxZ gives the last row in metres and 0.25 m adds half a cell. A MaxZ of 6 would
        // put the edge at 3.25.
        EXPECT_LT(stored.z, rear) << tool.EntityId;
        EXPECT_LT(stored.z, At(store->ToolStorage).z + 0.1F) << tool.EntityId << " in front of its board";
    }
}

// The storefront's name stands on the street side of its board, above the entrance, where the pavement sees it (a
// world canvas placed through its transform was put back inside the board by its rectangle); the wardrobe stands
// inside the room against the east wall with the art of every outfit of the store's tables.
TEST_F(StoreSceneTest, TheSignFacesTheStreetAndTheWardrobeStandsInTheRoom) {
    ASSERT_NE(store->Storefront.Sign, nullptr);
    const Vec3 sign = store->Storefront.Sign->GetTransform().Position();
    const Vec3 board = At(store->Storefront.Root);
    // The board's position is its centre, so half its depth is taken off to reach the face on the
    // street side.
    EXPECT_LT(sign.z, board.z - StoreSceneAppearance::FasciaSize.z * 0.5F) << "in front of the board's street face";
    EXPECT_NEAR(sign.x, board.x, 0.01F);
    EXPECT_NEAR(sign.y, board.y, 0.01F);

    ASSERT_NE(store->Wardrobe.Root, nullptr);
    ASSERT_NE(store->Wardrobe.Catalog, nullptr);
    const Vec3 wardrobe = At(store->Wardrobe.Root);
    // With the two lines below, this keeps the wardrobe west of x 11 and between z -9.5 and 3.55,
    // clear of the street, which begins below z -10.
    EXPECT_LT(wardrobe.x, 11.0F);
    EXPECT_GT(wardrobe.z, -9.5F);
    EXPECT_LT(wardrobe.z, 3.55F);
    const std::string table = DataTables::Testing::DefaultText("wardrobe");
    // Captures the id and the category number of a row. It matches only where Category directly
    // follows Id, so reordering those fields in the table would leave rows unfound.
    const std::regex row("\"Id\":\\s*\"([^\"]+)\",\\s*\"Category\":\\s*([0-9]+)");
    int rows = 0;
    // The iterator refers to the text and the expression without copying them, so both are named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
        const std::string id = (*it)[1];
        const auto* entry = store->Wardrobe.Catalog->Find(id);
        ASSERT_NE(entry, nullptr) << id;
        // Compares two truths, so it works both ways: category 2 must have no model, and any other
        // category must have one.
        EXPECT_EQ(entry->Model == nullptr, (*it)[2] == "2") << id << ": outfits have a model, headwear none";
    }
    // Guards the loop above, which would pass without checking anything if the expression matched
    // no rows.
    EXPECT_GT(rows, 10);
}

TEST_F(StoreSceneTest, TheCounterQueuesFromItsPayPointIntoTheStoreAwayFromTheCashier) {
    const auto pay = store->CounterLayout->PayPoint();
    ASSERT_TRUE(pay.has_value());
    const auto queue = store->CounterLayout->QueuePoints();
    ASSERT_EQ(queue.size(), static_cast<std::size_t>(StoreSceneCheckoutLayout::AuthoredQueuePoints));
    const Vec3 cashier = store->CashierPoint->Position();
    // Starting at the pay point makes the first place in the queue subject to the same rule as the
    // rest: z must grow with every step, so two places can't share a depth.
    Vec3 previous = *pay;
    for (const auto& point : queue) {
        ASSERT_TRUE(point.has_value());
        EXPECT_GT(point->z, previous.z) << "each place further into the store";
        previous = *point;
    }
    // The queue grows towards larger z from the pay point, so a cashier at smaller z has the
    // counter between them and the customers.
    EXPECT_LT(cashier.z, pay->z) << "the cashier stands on the other side of the counter";
}

TEST_F(StoreSceneTest, CustomersWalkFromTheStreetToEveryLaneTheQueueAndBackOut) {
    Vec3 spawn{};
    Vec3 entry{};
    Vec3 exit{};
    ASSERT_TRUE(store->CustomerPoints->TryGetSpawnPoint(spawn));
    ASSERT_TRUE(store->CustomerPoints->TryGetEntryPoint(entry));
    ASSERT_TRUE(store->CustomerPoints->TryGetExitPoint(exit));
    EXPECT_LT(spawn.z, -10.0F) << "on the street";
    // The first leg of a visit. The checks below add entry to lane, lane to pay point, entry to
    // each queue place and pay point to exit, so a break in any leg shows up by itself.
    EXPECT_TRUE(Walks(spawn, entry));
    for (auto* fixture : store->ShelfFixtures) {
        for (auto* lane :
             fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(true)) {
            // The standing place is snapped to the mesh first, and the snapped point is then
            // tested against the lane. Snapping may shift it by up to 0.3 m, which must not carry
            // the customer out of the lane's reach.
            const Vec3 standing = OnMesh(lane->CustomerStandingPosition());
            EXPECT_TRUE(lane->IsCustomerStandingInFront(standing)) << fixture->ShelfEntityId() << "/" << lane->LaneId();
            EXPECT_TRUE(Walks(entry, standing)) << fixture->ShelfEntityId() << "/" << lane->LaneId();
            EXPECT_TRUE(Walks(standing, *store->CounterLayout->PayPoint()));
        }
    }
    for (const auto& point : store->CounterLayout->QueuePoints()) {
        // Relies on every queue point being set, which the queue test above asserts.
        EXPECT_TRUE(Walks(entry, *point));
    }
    EXPECT_TRUE(Walks(*store->CounterLayout->PayPoint(), exit));
    // Players start on the same mesh, and each start must connect to the entry.
    for (const auto& spawnPoint : store->PlayerSpawns) {
        EXPECT_TRUE(Walks(spawnPoint->GetTransform().Position(), entry));
    }
}

TEST_F(StoreSceneTest, ShelvesAndTheCounterAreSolidOnTheMesh) {
    // A mesh that ignored them would let customers walk through the furniture.
    const std::vector<Vec3> solids = {At(store->Counter), At(&store->ShelfFixtures[0]->Object()),
                                      At(&store->ShelfFixtures[1]->Object())};
    for (const Vec3& centre : solids) {
        Vec3 sampled{};
        // The wide radius of 2 m lets the search start in the middle of the furniture and still
        // find the floor around it.
        ASSERT_TRUE(navigation->SamplePosition(centre, 2.0F, sampled));
        // Height is left out, so a surface directly above or below the centre doesn't count as
        // distance. Were the furniture missing from the mesh, the sample would land almost on the
        // centre and fall short of 0.2 m.
        EXPECT_GT(glm::length(Vec3(sampled.x - centre.x, 0.0F, sampled.z - centre.z)), 0.2F)
            << centre.x << ", " << centre.z << " sampled " << sampled.x << ", " << sampled.y << ", " << sampled.z;
    }
}

TEST_F(StoreSceneTest, CustomersNeverSampleTheStaffPassage) {
    // The staff passage through the east wall is "StaffOnly": on the mesh, but not for customers.
    const Vec3 passage{12.05F, 0.0F, -1.0F};
    // Searches every area, which proves that there is mesh at this spot. The customers' query
    // below uses the same point and radius, so its failure comes from the area and not from a hole
    // in the mesh.
    const auto staff = store->Navigation().World().FindNearest(passage, 0.25F, Engine::Navigation::AllAreas);
    ASSERT_TRUE(staff.has_value());
    EXPECT_EQ(staff->Area, store->Navigation().World().Areas().IndexOf("StaffOnly"));
    Vec3 sampled{};
    EXPECT_FALSE(navigation->SamplePosition(passage, 0.25F, sampled));
}

TEST_F(StoreSceneTest, BeforeFiguresAreBoundCustomersStandAtTheSpawnAndReachEveryTarget) {
    // The street's portals replace the presentation's own spawn.
    Vec3 position{};
    ASSERT_TRUE(store->CustomerPoints->TryGetPosition("customer.1", position));
    EXPECT_EQ(position, At(store->Street->SpawnPortal));
    // The target is almost 28 m from the spawn at x -20, z -12, yet it counts as reached: without
    // a figure there is no walk to wait for.
    EXPECT_TRUE(store->CustomerPoints->HasReachedTarget("customer.1", {5.0F, 0.0F, 0.0F}));
    // No figure also means no motion to capture, reported as an empty optional and not as a
    // customer standing still.
    EXPECT_FALSE(store->CustomerPoints->CaptureMotion("customer.1").has_value());
    Vec3 street{};
    ASSERT_TRUE(store->CustomerPoints->TryGetStreetSpawnPoint(street));
    EXPECT_EQ(street, At(store->Street->SpawnPortal));
}

// Kept apart from StoreSceneTest, whose SetUp builds a store. The check for an empty scene needs
// one where nothing has been built.
class StoreSceneContentTest : public Engine::Testing::EngineTest {};

TEST_F(StoreSceneContentTest, EachMissingPartIsNamedAndNothingIsBuilt) {
    Testing::PackagedStoreContent packaged;
    // Pairs the parameter name the error must carry with the change that removes that part.
    const std::vector<std::pair<std::string, std::function<void(StoreSceneContent&)>>> cases = {
        {"Expansions", [](StoreSceneContent& c) { c.Expansions = nullptr; }},
        {"World", [](StoreSceneContent& c) { c.World = nullptr; }},
        {"Products", [](StoreSceneContent& c) { c.Products = nullptr; }},
        {"Shelves", [](StoreSceneContent& c) { c.Shelves = nullptr; }},
    };
    for (const auto& [member, clear] : cases) {
        // Fresh content for each case, so exactly one part is missing at a time.
        auto content = packaged.Content();
        clear(content);
        try {
            StoreScene::Build(_engine.Scenes().ActiveScene(), content);
            // Reached only when Build returns without throwing.
            ADD_FAILURE() << member;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), member);
        }
        // The content has to be checked before the first object is created. An object left behind
        // by one case would also fail the cases after it, as they share the scene.
        EXPECT_TRUE(_engine.Scenes().ActiveScene().RootObjects().empty()) << "nothing built without " << member;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
