/*
 * Tests shelves and their lanes in a small scene built by the shared ShelfSceneTest fixture.
 * BuildShelf creates a shelf from a catalog definition and LaneOf picks one of its lanes. The
 * first group covers the shelf itself: lane lookup, accepted products, the carry outline and
 * configuration errors. The second covers a lane: its stock state, network records, customer
 * position, region mesh and outline. Many tests run a table of cases against one object, so a case
 * can depend on the state left by the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/inventory/shelves/shelves_for_tests.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Shared::ShelfStorageType;
using Testing::ShelfSceneTest;

using ShelfFixtureTest = ShelfSceneTest;

TEST_F(ShelfFixtureTest, IsBuiltFromTheShelfCatalogAndFindsEachLaneByItsKey) {
    auto& chest = BuildShelf("shelf.a", "shelf.frozen.chest", 2);
    auto& produce = BuildShelf("shelf.b", "shelf.ambient.produce", 1);
    EXPECT_EQ(chest.StorageType(), ShelfStorageType::Frozen);
    // The lane reports the same storage type as its shelf, which took it from the catalog
    // definition.
    EXPECT_EQ(LaneOf(chest, 1).StorageType(), ShelfStorageType::Frozen);
    EXPECT_EQ(LaneOf(chest, 1).Fixture(), &chest);
    EXPECT_EQ(produce.ShelfDefinitionId(), "shelf.ambient.produce");

    ShelfLaneIndex index;
    index.Register(chest);
    index.Register(produce);
    // Two lanes of the chest plus one of the produce shelf.
    EXPECT_EQ(index.Count(), 3u);
    EXPECT_EQ(ShelfLaneKey("shelf.a", "lane.1"), "shelf.a\nlane.1");
    EXPECT_EQ(index.TryGet("shelf.a", "lane.1"), &LaneOf(chest, 1));
    EXPECT_EQ(index.TryGet("shelf.b", "lane.0"), &LaneOf(produce, 0));
    // The key combines both IDs: lane.1 exists under shelf.a, but shelf.b was built with a single
    // lane.
    EXPECT_EQ(index.TryGet("shelf.b", "lane.1"), nullptr);
    EXPECT_EQ(index.TryGet("shelf.A", "lane.0"), nullptr);  // ordinal

    // The twin reuses the entity ID shelf.a, so its lane.0 has the same key as the chest's lane.0
    // and registering it has to raise.
    auto& twin = BuildShelf("shelf.a", "shelf.ambient.basic", 1);
    EXPECT_THROW(index.Register(twin), Foundation::InvalidOperationError);
    index.Unregister(chest);
    EXPECT_EQ(index.TryGet("shelf.a", "lane.0"), nullptr);
    // Works now that the chest's keys are released, and the lookup must then return the twin's
    // lane instead of the chest's.
    index.Register(twin);
    EXPECT_EQ(index.TryGet("shelf.a", "lane.0"), &LaneOf(twin, 0));
}

TEST_F(ShelfFixtureTest, AcceptsWhatItsDefinitionAllows) {
    Engine::ShaderLibrary shaders;
    // Registers the three shader names that Highlight declares and binds them to a HighlightWorld
    // before any shelf is outlined.
    for (const auto name : {Interaction::Highlight::MaskShaderName, Interaction::Highlight::FillShaderName,
                            Interaction::Highlight::InteriorShaderName}) {
        shaders.Register(name);
    }
    _engine.CreateObject("Highlights").AddComponent<Interaction::HighlightWorld>().BindShaders(&shaders);
    struct Case {
        const char* Definition;
        const char* Product;
        bool Accepted;
        bool Highlighted;
    };
    // Accepted reflects the allowed list alone, while Highlighted also needs matching storage. The
    // two columns therefore differ just for ice cream on the basic shelf.
    const Case cases[] = {
        {"shelf.ambient.basic", "product.cola", true, true},
        {"shelf.ambient.produce", "product.apple", true, true},
        {"shelf.ambient.produce", "product.cola", false, false},
        {"shelf.ambient.basic", "product.icecream", true, false},  // accepted, but the wrong storage
        {"shelf.frozen.chest", "product.icecream", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Definition) + " " + c.Product);
        auto& fixture = BuildShelf("shelf.x", c.Definition);
        EXPECT_EQ(fixture.AcceptsProduct(c.Product), c.Accepted);
        fixture.RefreshCarriedProductHighlight(Product(c.Product).get());
        auto* highlight = fixture.CarryHighlight();
        // A shelf that has not yet needed an outline has no Highlight component, so null counts as
        // not highlighted.
        EXPECT_EQ(highlight != nullptr && highlight->Enabled(), c.Highlighted);
        // A null product means that nothing is carried, which must switch off an outline shown a
        // moment ago.
        fixture.RefreshCarriedProductHighlight(nullptr);
        EXPECT_TRUE(fixture.CarryHighlight() == nullptr || !fixture.CarryHighlight()->Enabled());
        // Removes the shelf before the next case builds another one with the same entity ID.
        fixture.Object().DestroyImmediate();
    }
}

TEST_F(ShelfFixtureTest, ChecksItsConfiguration) {
    auto& fixture = BuildShelf("shelf.x", "shelf.ambient.basic");
    try {
        fixture.Configure("  ", ShelfStorageType::Ambient);
        // Reached only when Configure did not raise; FAIL also leaves the test at once.
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "A stable shelf entity ID is required.");
        EXPECT_EQ(error.ParamName(), "shelfEntityId");
    }
    EXPECT_THROW(fixture.SetEntityId(""), Foundation::ArgumentError);
    EXPECT_THROW(fixture.ConfigureDefinition(nullptr, "shelf.ambient.basic"), Foundation::ArgumentNullError);
    try {
        fixture.ConfigureDefinition(Shelves, "shelf.missing");
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Shelf definition 'shelf.missing' does not exist in the catalog.");
        EXPECT_EQ(error.ParamName(), "shelfDefinitionId");
    }
    // None of the refused calls above may have changed the definition, since each checks its
    // arguments before it assigns.
    EXPECT_EQ(fixture.ShelfDefinitionId(), "shelf.ambient.basic");

    // The ID is trimmed, and this overload cuts the link to the catalog, so the definition ID
    // becomes empty and the given storage type applies.
    fixture.Configure(" shelf.y ", ShelfStorageType::Refrigerated);
    EXPECT_EQ(fixture.ShelfEntityId(), "shelf.y");
    EXPECT_EQ(fixture.ShelfDefinitionId(), "");
    EXPECT_EQ(fixture.StorageType(), ShelfStorageType::Refrigerated);
    // With no catalog there is no allowed list, so even an ID that no table contains is accepted.
    EXPECT_TRUE(fixture.AcceptsProduct("product.anything"));

    // Unlike Configure, this call replaces a blank entity ID with the default. The Ambient
    // argument loses to the Frozen type of the definition found under the trimmed ID.
    fixture.SetSceneValues(" ", Shelves, " shelf.frozen.chest ", ShelfStorageType::Ambient);
    EXPECT_EQ(fixture.ShelfEntityId(), "shelf.prototype");
    EXPECT_EQ(fixture.ShelfDefinitionId(), "shelf.frozen.chest");
    EXPECT_EQ(fixture.StorageType(), ShelfStorageType::Frozen);
}

using ShelfLaneStateTest = ShelfSceneTest;

TEST_F(ShelfLaneStateTest, ConfigureStateValidatesAndKeepsThePreviousStateOnError) {
    auto& lane = LaneOf(BuildShelf("shelf.x", "shelf.ambient.basic"));
    // The state that every refused call below must leave in place: 5 units in a lane for 24.
    lane.ConfigureState("product.cola", 5, 24);
    int changes = 0;
    // Subscribed after the first ConfigureState, so the counter covers just the calls that follow.
    auto subscription = lane.StateChanged().Subscribe([&] { ++changes; });

    struct Case {
        const char* Product;
        int Quantity;
        int Capacity;
        const char* Message;  // null: accepted
        const char* Param;
    };
    // In order: a negative quantity, stock without a product, an unknown product, a capacity of 30
    // where the product has 24, and 25 units in a lane for 24.
    const Case cases[] = {
        {"product.cola", -1, 24, "", "quantity"},
        {"", 3, 0, "A non-empty lane requires a product ID.", "productId"},
        {"product.unknown", 1, 24, "Shelf lane references an unknown product.", "productId"},
        {"product.cola", 1, 30, "Replicated shelf capacity does not match ProductDefinition.ShelfCapacity.",
         "replicatedCapacity"},
        {"product.cola", 25, 24, "", "quantity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Product) + " " + std::to_string(c.Quantity));
        try {
            lane.ConfigureState(c.Product, c.Quantity, c.Capacity);
            FAIL();
        } catch (const Foundation::ArgumentError& error) {
            // An empty Message marks the cases that raise the out-of-range type; they are checked
            // by type and parameter name, not by text.
            if (*c.Message != '\0') {
                EXPECT_STREQ(error.what(), c.Message);
            } else {
                EXPECT_NE(dynamic_cast<const Foundation::ArgumentOutOfRangeError*>(&error), nullptr);
            }
            EXPECT_EQ(error.ParamName(), c.Param);
        }
        // Checked after each case, so a partial update shows up next to the call that caused it.
        EXPECT_EQ(lane.ProductId(), "product.cola");
        EXPECT_EQ(lane.Quantity(), 5);
    }
    // A refused state must not notify subscribers either.
    EXPECT_EQ(changes, 0);

    // The product ID is trimmed, and a quantity equal to the capacity is still valid.
    lane.ConfigureState(" product.water ", 24, 24);
    EXPECT_EQ(lane.ProductId(), "product.water");
    EXPECT_EQ(lane.Capacity(), 24);
    // Without a product, zero quantity and zero capacity form the valid empty state; 3 units with
    // a blank ID were refused above.
    lane.ConfigureState("", 0, 0);
    EXPECT_EQ(lane.ProductId(), "");
    EXPECT_EQ(lane.Capacity(), 0);
    EXPECT_EQ(lane.DisplayName(), "空货架栏");
    // One notification for the water state and one for clearing the lane.
    EXPECT_EQ(changes, 2);
}

TEST_F(ShelfLaneStateTest, AppliesOnlyItsOwnNetworkRecordsAndFollowsTheRuntimesCapacity) {
    auto& lane = LaneOf(BuildShelf("shelf.x", "shelf.ambient.basic"));
    Testing::ScriptedInventoryRuntime runtime;
    // At 125 percent the cola capacity of 24 becomes 24 × 125 / 100 = 30, the figure the records
    // below have to carry.
    runtime.CapacityPercent = 125;
    lane.SetNetworkRuntime(&runtime);
    // Addressed to lane.9, so lane.0 must ignore it although its contents would be valid. A null
    // record is ignored as well.
    const Shared::ShelfLaneStateDto other{"lane.9", "product.cola", 3, 30, 1};
    lane.ApplyNetworkState(&other);
    lane.ApplyNetworkState(nullptr);
    EXPECT_EQ(lane.Quantity(), 0);
    // 27 units would not fit the base capacity of 24, so accepting them shows that the runtime's
    // percentage is applied.
    const Shared::ShelfLaneStateDto own{"lane.0", "product.cola", 27, 30, 4};
    lane.ApplyNetworkState(&own);
    EXPECT_EQ(lane.Quantity(), 27);
    EXPECT_EQ(lane.Capacity(), 30);
    EXPECT_EQ(lane.Presentation()->VisibleUnitCount(), 27);
    // A capacity of 24 matches the product's base value but not the 30 now expected, so the record
    // is refused even though 3 units would fit.
    const Shared::ShelfLaneStateDto baseCapacity{"lane.0", "product.cola", 3, 24, 5};
    EXPECT_THROW(lane.ApplyNetworkState(&baseCapacity), Foundation::ArgumentError);
    // The runtime is a local of this test, so the lane is detached from it before it goes out of
    // scope.
    lane.SetNetworkRuntime(nullptr);
}

TEST_F(ShelfLaneStateTest, ConfigureChecksAndNormalises) {
    auto& lane = LaneOf(BuildShelf("shelf.x", "shelf.ambient.basic"));
    try {
        lane.Configure(" ", Products, ShelfStorageType::Ambient);
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "A stable lane ID is required.");
        EXPECT_EQ(error.ParamName(), "laneId");
    }
    EXPECT_THROW(lane.Configure("lane.0", nullptr, ShelfStorageType::Ambient), Foundation::ArgumentNullError);

    struct Case {
        const char* Product;
        int Quantity;
        const char* ExpectedProduct;
        int ExpectedQuantity;
    };
    // Scene values are corrected instead of refused. A blank product forces the quantity 4 to 0,
    // and for cola 40 is cut to 24 and -3 raised to 0. An unknown product offers no capacity to
    // cut to, so 40 stays, but -2 still becomes 0.
    const Case cases[] = {
        {"  ", 4, "", 0},
        {" product.cola ", 40, "product.cola", 24},
        {"product.cola", -3, "product.cola", 0},
        {"product.unknown", 40, "product.unknown", 40},
        {"product.unknown", -2, "product.unknown", 0},
    };
    for (const auto& c : cases) {
        lane.SetSceneValues("", Products, ShelfStorageType::Ambient, c.Product, c.Quantity);
        // The blank lane ID passed above falls back to this default, whereas Configure raises for
        // one.
        EXPECT_EQ(lane.LaneId(), "lane.prototype.0");
        EXPECT_EQ(lane.ProductId(), c.ExpectedProduct);
        EXPECT_EQ(lane.Quantity(), c.ExpectedQuantity);
    }
}

TEST_F(ShelfLaneStateTest, CustomersStandInFrontOfTheLane) {
    auto& fixture = BuildShelf("shelf.x", "shelf.ambient.basic");
    fixture.GetTransform().SetPosition(Engine::Vec3(2.0f, 0.5f, 0.0f));
    auto& lane = LaneOf(fixture);  // 1 m above the fixture, facing +z
    const float infinity = std::numeric_limits<float>::infinity();
    // 0.84 lies just under the smallest accepted distance of 0.85; infinity and NaN are refused
    // too.
    for (const float refused : {0.84f, infinity, std::nanf("")}) {
        EXPECT_THROW(lane.ConfigureCustomerStandingDistance(refused), Foundation::ArgumentOutOfRangeError);
    }
    lane.ConfigureCustomerStandingDistance(0.85f);
    // The standing point takes x and height from the shelf at (2, 0.5, 0), not from the lane 1 m
    // higher, and lies the configured distance along +z.
    const auto standing = lane.CustomerStandingPosition();
    EXPECT_NEAR(standing.x, 2.0f, 1e-5f);
    EXPECT_NEAR(standing.y, 0.5f, 1e-5f);
    EXPECT_NEAR(standing.z, 0.85f, 1e-5f);
    lane.ConfigureCustomerStandingDistance(1.5f);
    EXPECT_NEAR(lane.CustomerStandingPosition().z, 1.5f, 1e-5f);

    // The lane's origin is at height 1.5, so the offset of -1 used below brings the customer down
    // to the shelf's height of 0.5.
    const auto origin = lane.GetTransform().Position();
    struct Case {
        float Forward;
        bool InFront;
    };
    // The limit is inclusive and lies above 0.54 and at most at 0.55. A point behind the lane, at
    // -1, fails, while the sideways offset of 0.3 stays the same in all four cases.
    for (const Case c : {Case{0.55f, true}, Case{0.54f, false}, Case{2.0f, true}, Case{-1.0f, false}}) {
        EXPECT_EQ(lane.IsCustomerStandingInFront(origin + Engine::Vec3(0.3f, -1.0f, c.Forward)), c.InFront)
            << c.Forward;
    }
}

TEST_F(ShelfLaneStateTest, RegionMeshFramesTheBoxWithTwelveBars) {
    const Engine::Bounds bounds{Engine::Vec3(1.0f, 2.0f, 3.0f), Engine::Vec3(0.5f, 0.25f, 0.125f)};
    const auto mesh = ShelfLaneEntity::BuildRegionMesh(bounds);
    EXPECT_EQ(mesh->Name(), "Lane twelve-edge frame");
    // Twelve bars with 8 corners each give 96 vertices. Each bar is a closed box of 12 triangles,
    // so there are 144 triangles and 432 indices.
    ASSERT_EQ(mesh->Vertices().size(), 96u);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 144u * 3u);
    // Vertices are stored bar by bar, so bar n owns indices 8n to 8n + 7, and the mean of those
    // corners is the bar's centre.
    const auto barCentre = [&](int bar) {
        Engine::Vec3 sum(0.0f);
        for (int i = 0; i < 8; ++i) {
            sum += mesh->Vertices()[static_cast<std::size_t>(bar * 8 + i)];
        }
        return sum / 8.0f;
    };
    // x-parallel bars first at (y, z) = (-,-), (-,+), (+,-), (+,+); then y-parallel over (z, x); z-parallel over (x, y).
    const Engine::Vec3 expected[] = {{1.0f, 1.75f, 2.875f}, {1.0f, 1.75f, 3.125f}, {1.0f, 2.25f, 2.875f},
                                     {1.0f, 2.25f, 3.125f}, {0.5f, 2.0f, 2.875f},  {1.5f, 2.0f, 2.875f},
                                     {0.5f, 2.0f, 3.125f},  {1.5f, 2.0f, 3.125f},  {0.5f, 1.75f, 3.0f},
                                     {0.5f, 2.25f, 3.0f},   {1.5f, 1.75f, 3.0f},   {1.5f, 2.25f, 3.0f}};
    // The bars sit on the box edges: bar 0 has y = 2 - 0.25 = 1.75 and z = 3 - 0.125 = 2.875, with
    // x at the box centre.
    for (int bar = 0; bar < 12; ++bar) {
        const auto centre = barCentre(bar);
        EXPECT_NEAR(glm::distance(centre, expected[bar]), 0.0f, 1e-5f) << bar;
    }
    // Bar 0 runs along x: 2 e.x + 0.018 long, 0.018 thick; vertex 7 is its (+, +, +) corner.
    const auto v0 = mesh->Vertices()[0];
    const auto v7 = mesh->Vertices()[7];
    // Along x that is 2 × 0.5 + 0.018 = 1.018, so the bar reaches half its thickness past the box
    // at both ends.
    EXPECT_NEAR(v7.x - v0.x, 1.018f, 1e-5f);
    EXPECT_NEAR(v7.y - v0.y, 0.018f, 1e-5f);
    EXPECT_NEAR(v7.z - v0.z, 0.018f, 1e-5f);
    const std::vector<std::uint32_t> firstTriangles(mesh->GetTriangles(0).begin(), mesh->GetTriangles(0).begin() + 6);
    // The first face is split into two triangles along the edge from 0 to 3. Their index order
    // sets the winding, so a change here would turn the face around.
    EXPECT_EQ(firstTriangles, (std::vector<std::uint32_t>{0, 2, 3, 0, 3, 1}));
}

TEST_F(ShelfLaneStateTest, ShowsTheOutlineWhileEitherReasonHoldsAndTakesTheVolumeFromTheDisplay) {
    Engine::ShaderLibrary shaders;
    shaders.Register(ShelfLaneEntity::RegionShaderName);
    _engine.CreateObject("Highlights").AddComponent<Interaction::HighlightWorld>().BindShaders(&shaders);
    auto& fixture = BuildShelf("shelf.x", "shelf.ambient.basic");
    auto& lane = LaneOf(fixture);
    auto* volume = lane.Object().GetComponent<Engine::Physics::BoxCollider>();
    // The volume is a trigger, so it detects overlaps and rays without blocking movement.
    EXPECT_TRUE(volume->IsTrigger());
    EXPECT_NEAR(volume->Size().x, 1.55f, 1e-5f);
    EXPECT_NEAR(volume->Size().z, 0.52f, 1e-5f);
    EXPECT_TRUE(lane.OwnsInteractionCollider(*volume));

    // A collider on the shelf object counts as the shelf's body, and the lane's own trigger must
    // not be taken for it.
    auto& body = fixture.Object().AddComponent<Engine::Physics::BoxCollider>();
    EXPECT_TRUE(lane.IsOwnBodyCollider(body));
    EXPECT_FALSE(lane.IsOwnBodyCollider(*volume));

    // The outline object does not exist until a highlight is first requested.
    EXPECT_EQ(lane.RegionOutline(), nullptr);
    lane.SetPricingHighlighted(true);
    ASSERT_NE(lane.RegionOutline(), nullptr);
    EXPECT_TRUE(lane.RegionOutline()->Enabled());
    EXPECT_EQ(lane.RegionOutline()->Object().Name(), "Lane Interaction Region");
    // The same 96 vertices as in the frame mesh test, so the outline uses the twelve-bar frame.
    EXPECT_EQ(lane.RegionOutline()->SharedMesh()->Vertices().size(), 96u);
    EXPECT_EQ(lane.RegionOutline()->SharedMaterials().at(0)->GetColor("_InteriorColor"),
              Engine::Vec4(1.0f, 0.78f, 0.18f, 1.0f));
    // Interaction is switched on before pricing is switched off, so one reason holds throughout
    // and the outline must stay visible.
    lane.SetInteractionHighlighted(true);
    lane.SetPricingHighlighted(false);
    EXPECT_TRUE(lane.RegionOutline()->Enabled());
    lane.SetInteractionHighlighted(false);
    // Both reasons are gone now; the outline is disabled but the object remains.
    EXPECT_FALSE(lane.RegionOutline()->Enabled());
    lane.SetPricingHighlighted(true);
    // Disabling the lane hides the outline even though the pricing reason is still set.
    lane.SetEnabled(false);
    EXPECT_FALSE(lane.RegionOutline()->Enabled());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
