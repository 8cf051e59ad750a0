/*
 * Tests the manifest from text to running authority. The first test loads the packaged file,
 * checks the snapshot made from it and starts an InventoryAuthorityRuntime with that snapshot. The
 * others work on the small text from ManifestText: one parses it without a catalog, the other
 * breaks it in one place per case and expects a refusal with a matching message. Most broken cases
 * come from text replacement, so they depend on the exact spelling and member order of
 * ManifestText.
 */
#include "features/inventory/session/inventory_world_manifest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/inventory/session/inventory_session_world_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Testing::ManifestText;
using Testing::PackagedManifestPath;

std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Catalog() {
    return Features::Inventory::Shared::Testing::DefaultProductCatalog();
}

// The expected ids and values are those of the packaged file, so editing that file can require
// changes here.
TEST(InventoryWorldManifestTest, ThePackagedManifestBecomesTheAuthoritysInitialWorld) {
    std::optional<InventoryWorldManifest> manifest;
    std::string error;
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(InventoryWorldManifest::TryLoadFile(PackagedManifestPath(), Catalog(), manifest, error)) << error;
    const auto snapshot = manifest->CreateSnapshot();

    // Every catalog product, sorted by id; the lists sorted by id whatever the document's order.
    ASSERT_EQ(snapshot.Products.size(), manifest->ProductCatalog()->Products().size());
    // Strictly less, so the loop proves both the order and that no product id appears twice. It
    // starts at 1 to have a predecessor to compare with.
    for (std::size_t i = 1; i < snapshot.Products.size(); ++i) {
        EXPECT_LT(snapshot.Products[i - 1].ProductId, snapshot.Products[i].ProductId);
    }
    // Collects one id per item from any of the lists, so that a mismatch prints whole lists
    // instead of a single element.
    const auto ids = [](const auto& items, auto id) {
        std::vector<std::string> out;
        for (const auto& item : items) {
            out.push_back(id(item));
        }
        return out;
    };
    EXPECT_EQ(ids(snapshot.Boxes, [](const auto& b) { return b.BoxEntityId; }),
              (std::vector<std::string>{"box.starter.cola", "box.starter.juice", "box.starter.water"}));
    EXPECT_EQ(ids(snapshot.WorldCarryables, [](const auto& t) { return t.EntityId; }),
              (std::vector<std::string>{"tool.broom.1", "tool.pricing_gun.1"}));
    EXPECT_EQ(ids(snapshot.Shelves, [](const auto& s) { return s.ShelfEntityId; }),
              (std::vector<std::string>{"shelf.ambient.1", "shelf.fridge.1"}));
    // Index 0 is the ambient shelf because the shelves are sorted by id.
    EXPECT_EQ(ids(snapshot.Shelves[0].Lanes, [](const auto& l) { return l.LaneId; }),
              (std::vector<std::string>{"lane.1", "lane.2", "lane.3"}));

    // Everything rests unowned, asleep, at epoch 0, where the document placed it.
    std::vector<std::optional<Features::Inventory::Shared::PhysicsStateDto>> bodies;
    // Boxes and tools are pooled so the same resting rules are checked on both. Shelves are left
    // out because they have no physics state.
    for (const auto& box : snapshot.Boxes) {
        bodies.push_back(box.Physics);
    }
    for (const auto& tool : snapshot.WorldCarryables) {
        // Both packaged tools start stored, yet still have a body to check.
        EXPECT_TRUE(tool.IsStored);
        bodies.push_back(tool.Physics);
    }
    for (const auto& body : bodies) {
        // Stops the test before an empty optional would be dereferenced below.
        ASSERT_TRUE(body);
        EXPECT_EQ(body->SimulationOwnerPeerId, "");
        EXPECT_EQ(body->AuthorityEpoch, 0u);
        EXPECT_TRUE(body->Sleeping);
        EXPECT_EQ(body->SimulationMode, Features::Inventory::Shared::PhysicsSimulationMode::OwnerSimulated);
    }
    // The sort puts cola first and juice second, which the index 1 further down relies on.
    const auto& cola = snapshot.Boxes[0];
    EXPECT_EQ(cola.Physics->EntityId, "box.starter.cola");
    EXPECT_FLOAT_EQ(cola.Physics->Rotation->Y, 0.7071068f);
    EXPECT_FLOAT_EQ(cola.Physics->Position->X, 1.0f);
    EXPECT_TRUE(snapshot.Boxes[1].IsOpen);
    EXPECT_EQ(snapshot.Boxes[1].RemainingQuantity, 10);
    // CreateSnapshot sets neither the percentage nor the carry slots, so these two lines pin the
    // snapshot's defaults.
    EXPECT_EQ(snapshot.ShelfCapacityPercent, 100);
    EXPECT_TRUE(snapshot.CarrySlots.empty());

    // The authority takes it as it is.
    Features::Inventory::Server::InventoryAuthorityRuntime authority(
        snapshot, std::make_shared<Features::Inventory::Server::InventoryAuthorityRuntime::SavedRecoveryPositions>());
    // Capturing gives back the three boxes, and the stock query shows that lane contents arrived
    // too.
    EXPECT_EQ(authority.Capture().Boxes.size(), 3u);
    EXPECT_TRUE(authority.HasLaneStock("shelf.ambient.1", "lane.1", "product.cola"));
}

// A null catalog is accepted: the lookups are skipped and the box survives although its product
// has no rule.
TEST(InventoryWorldManifestTest, WithoutACatalogThereAreNoProductRules) {
    std::optional<InventoryWorldManifest> manifest;
    std::string error;
    ASSERT_TRUE(InventoryWorldManifest::TryParse(ManifestText(), nullptr, manifest, error)) << error;
    EXPECT_TRUE(manifest->CreateSnapshot().Products.empty());
    EXPECT_EQ(manifest->CreateSnapshot().Boxes.size(), 1u);
}

TEST(InventoryWorldManifestTest, ABrokenManifestIsRefusedWithItsFirstFault) {
    // A second box with the id of the existing one. It is inserted ahead of that box, so the
    // original is the one reported as the repeat; both have the same id, so the message reads the
    // same.
    const std::string box = R"({"boxEntityId":"box.a","productId":"product.cola","storageType":0,)"
                            R"("remainingQuantity":24,"capacity":24,"isOpen":false,)"
                            R"("position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0,"w":1}})";
    // Replaces the first match only. Patterns therefore include a neighbouring member where
    // needed: "storageType":0 followed by "remainingQuantity" picks the box and not the shelf. If
    // the pattern is missing, replace throws for the npos position and the test fails instead of
    // running on unedited text.
    const auto edit = [&](std::string from, std::string to) {
        auto text = ManifestText();
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Expected is a fragment of the message, not the whole of it.
    struct Case {
        std::string Text;
        std::string Expected;
    };
    // Each edit must get past the earlier checks to reach the one it aims at. Capacity 30 still
    // holds 24 units, so the range check passes and the catalog comparison refuses it; lane
    // capacity 12 with quantity 3 works the same way.
    const std::vector<Case> cases = {
        {"{", "is not JSON"},
        {R"({"schemaVersion":1,"carryables":[],"boxes":[]})", "malformed at $"},
        {edit(R"("schemaVersion":1)", R"("schemaVersion":2)"), "Unsupported inventory world manifest schema 2"},
        {edit(R"("isOpen":false)", R"("isOpen":false,"colour":"red")"), "malformed at $.boxes"},
        {edit(R"("isOpen":false,)", ""), "malformed at $.boxes"},
        {edit(R"("boxes":[)", "\"boxes\":[" + box + ","), "ProductBox 'box.a' repeats an entity id"},
        {edit(R"("shelfEntityId":"shelf.1")", R"("shelfEntityId":"box.a")"), "Shelf 'box.a' repeats an entity id"},
        {edit(R"("boxEntityId":"box.a")", R"("boxEntityId":"")"), "ProductBox '' requires a stable entity id."},
        {edit(R"("productId":"product.cola","storageType")", R"("productId":"product.none","storageType")"),
         "ProductBox 'box.a' names product 'product.none', which the catalog lacks."},
        {edit(R"("capacity":24,"isOpen")", R"("capacity":30,"isOpen")"), "with capacity 30; the catalog's is 24."},
        {edit(R"("remainingQuantity":24)", R"("remainingQuantity":25)"), "requires 0 to capacity units"},
        {edit(R"("storageType":0,"remainingQuantity")", R"("storageType":1,"remainingQuantity")"),
         "at a storage type other than the catalog's"},
        {edit(R"("storageType":0,"remainingQuantity")", R"("storageType":7,"remainingQuantity")"),
         "unknown storage type"},
        {edit(R"("x":0,"y":0,"z":0},"rotation")", R"("x":20000,"y":0,"z":0},"rotation")"),
         "requires a finite position within 10000 m"},
        {edit(R"("w":1}}],)", R"("w":0}}],)"), "requires a finite, non-zero rotation"},
        {edit(R"("kind":1)", R"("kind":0)"), "Carryable 'tool.ladder.1' must be a tool"},
        {edit(R"("initiallyStored":false)", R"("initiallyStored":true)"), "cannot start stored"},
        {edit(R"("laneId":"lane.2")", R"("laneId":"lane.1")"), "lane 'lane.1' requires a stable lane id unique"},
        {edit(R"("quantity":0,"capacity":0)", R"("quantity":1,"capacity":0)"), "has no product and must hold nothing"},
        {edit(R"("quantity":3,"capacity":24)", R"("quantity":3,"capacity":12)"), "the catalog's is 24"},
    };
    for (const auto& c : cases) {
        // Prints the broken document with a failure, since the cases share the same assertions.
        SCOPED_TRACE(c.Text);
        std::optional<InventoryWorldManifest> manifest;
        std::string error;
        EXPECT_FALSE(InventoryWorldManifest::TryParse(c.Text, Catalog(), manifest, error));
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
        // A refusal must also leave the optional empty.
        EXPECT_FALSE(manifest);
    }
    std::optional<InventoryWorldManifest> manifest;
    std::string error;
    // The path does not exist, so the refusal comes from the file step, and here the whole message
    // is compared.
    EXPECT_FALSE(InventoryWorldManifest::TryLoadFile("/nonexistent/world_manifest.json", nullptr, manifest, error));
    EXPECT_EQ(error, "Inventory world manifest '/nonexistent/world_manifest.json' cannot be read.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
