/*
 * Runs the store layout and rack planning against the default test catalogs, with TableContent
 * standing in for the scene templates. The first test builds a layout, checks it, then damages
 * copies of it one way at a time to reach different Validate errors. The second plans racks around
 * a starter rack and drone.
 */
#include "features/construction/server/trailer_store_layout.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Shared::GridPoseDto;

// The shelf templates' lanes and the checkout's queue as the scene templates have them, over the default tables.
class TableContent final : public ITrailerContent {
public:
    // Copies what it needs from the product and buildable catalogs, so those may go out of scope.
    // The shelf catalog is kept because Shelf queries it later.
    TableContent() : _shelves(Features::Inventory::Shared::Testing::DefaultShelfCatalog()) {
        auto products = Features::Inventory::Shared::Testing::DefaultProductCatalog();
        for (const auto& product : products->Products()) {
            _products.push_back(
                TrailerProduct{product->ProductId(), static_cast<std::int32_t>(product->ShelfStorageType()), true});
        }
        auto catalog = Shared::Testing::DefaultBuildableCatalog();
        for (const auto& definition : catalog->Definitions()) {
            _templates.insert(definition->DefinitionId());
            // Maps a buildable id to the id of its inventory shelf. Definitions without such a
            // binding, such as a checkout, get no entry and so no shelf.
            for (const auto& binding : definition->FeatureBindings()) {
                if (binding.FeatureType == Shared::BuildableFeatureType::InventoryShelf) {
                    _shelfOf[definition->DefinitionId()] = binding.DefinitionId;
                }
            }
        }
    }

    // Lane counts that differ from the default of 3 used in Shelf; they must agree with the
    // product lists in CreateBaseLayout.
    std::map<std::string, std::int32_t> Lanes{{"buildable.shelf.ambient.aisle", 6}};
    // Public and optional so that a test can clear it and simulate a checkout template without a
    // queue.
    std::optional<float> QueueSpacing = 0.6F;

    bool HasTemplate(std::string_view definitionId) const override {
        return _templates.contains(std::string(definitionId));
    }
    std::optional<TrailerShelfTemplate> Shelf(std::string_view definitionId) const override {
        const auto found = _shelfOf.find(std::string(definitionId));
        if (found == _shelfOf.end()) {
            return std::nullopt;
        }
        const Features::Inventory::Shared::ShelfDefinition* row = nullptr;
        _shelves->TryGet(found->second, row);
        const auto lanes = Lanes.find(found->first);
        const std::string shelf = found->second;
        // The function captures this, so a returned template must not outlive this object. The
        // shelf id is captured by value and does not depend on the local variable.
        return TrailerShelfTemplate{
            lanes == Lanes.end() ? 3 : lanes->second, static_cast<std::int32_t>(row->StorageType),
            [this, shelf](std::string_view product) { return _shelves->AcceptsProduct(shelf, product); }};
    }
    // Ignores the id, which is enough because QueueClearance asks only about checkouts.
    std::optional<float> QueueSpacingMeters(std::string_view) const override { return QueueSpacing; }
    const std::vector<TrailerProduct>& Products() const override { return _products; }

private:
    std::unique_ptr<Features::Inventory::Shared::ShelfCatalog> _shelves;
    std::vector<TrailerProduct> _products;
    std::set<std::string> _templates;
    std::map<std::string, std::string> _shelfOf;
};

// Turns a thrown Foundation::Error into its text and a normal return into "ok", so one comparison
// covers both outcomes. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "ok";
}

TEST(TrailerStoreLayoutTest, PresetShowsEveryProductAndPassesItsChecks) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    const TableContent content;
    const auto fixtures = TrailerStoreLayout::Create(*catalog, content);
    // Create only moves or appends fixtures, so the list cannot be shorter than the base.
    ASSERT_GE(fixtures.size(), TrailerStoreLayout::CreateBaseLayout().size());
    for (const auto& product : content.Products()) {
        EXPECT_TRUE(std::any_of(fixtures.begin(), fixtures.end(), [&](const TrailerStoreFixture& fixture) {
            return std::find(fixture.Products.begin(), fixture.Products.end(), product.ProductId) !=
                   fixture.Products.end();
        })) << product.ProductId;
    }
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::Validate(*catalog, content, fixtures); }), "ok");
    // Turns 4 and 0 are the same rotation, which exercises the reduction in Matches.
    EXPECT_TRUE(
        fixtures.front().Matches({"trailer.0", "buildable.checkout.basic", GridPoseDto("store.main", 3, -12, 4)}));

    auto changed = fixtures;
    // Entry 2 is the first shelf, with three lanes; two products no longer match. Moving a shelf
    // does not change its index, so these positions are stable.
    changed[2].Products.pop_back();
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::Validate(*catalog, content, changed); }),
              "宣传片栏位数已变化：buildable.shelf.ambient.basic");
    changed = fixtures;
    // Replacing a product keeps the lane count right, so the check gets as far as the storage
    // type.
    changed[3].Products[0] = "product.cola";  // an ambient product on a refrigerated shelf
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::Validate(*catalog, content, changed); }),
              "宣传片商品或存储条件无效：product.cola");
    changed = fixtures;
    // The checkout at (3, -12) queues towards lower Z, and its reserved cells include this spot.
    // The queue check comes before the grid placement, so its message is the one seen.
    changed[2].Pose = GridPoseDto("store.main", 3, -16, 0);  // in the first checkout's queue
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::Validate(*catalog, content, changed); }),
              "宣传片设备占用了收银排队空间：2");
    TableContent noQueue;
    // Create asks for the queue cells before placing anything, so the missing spacing ends it at
    // once.
    noQueue.QueueSpacing.reset();
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::Create(*catalog, noQueue); }), "满级预设缺少收银台。");
}

TEST(TrailerStoreLayoutTest, SupplyRacksFitTheStockroom) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    Shared::ConstructionSnapshotDto state;
    // Existing equipment the plan has to work around: the rack must stay reachable and both take
    // up cells.
    state.Instances = {Shared::StockroomConstruction::CreateStarterRack(),
                       Shared::StockroomConstruction::CreateStarterDrone()};
    EXPECT_TRUE(TrailerStoreLayout::PlanSupplyRacks(*catalog, state, 0).empty());
    // 19 slots at 9 per rack round up to three racks.
    const auto racks = TrailerStoreLayout::PlanSupplyRacks(*catalog, state, 19);
    ASSERT_EQ(racks.size(), 3u);
    // The starter rack holds the first preferred cell; the next preferred ones come first.
    EXPECT_EQ(racks[0], GridPoseDto("stockroom.yard", 35, 0, 0));
    EXPECT_EQ(racks[1], GridPoseDto("stockroom.yard", 43, 0, 0));
    // Would take 1,112 racks, since 1,111 give only 9,999 slots; the candidates run out first.
    EXPECT_EQ(ErrorOf([&] { TrailerStoreLayout::PlanSupplyRacks(*catalog, state, 10'000); }),
              "库管区没有足够可用空间，请整理货箱架后重试。");
    EXPECT_TRUE(TrailerStoreLayout::Preserve(state.Instances[0]));
    // A decoration is neither a stall nor stockroom equipment, so a preset does not keep it.
    EXPECT_FALSE(TrailerStoreLayout::Preserve({"x", "buildable.decor.plant", {}}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Server
