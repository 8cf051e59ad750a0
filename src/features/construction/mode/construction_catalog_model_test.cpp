/*
 * Checks the catalog and placement models against the default test catalog, without a scene. The
 * first test covers number formatting, then drives one model through successive lock refreshes,
 * each step relying on the order the previous one left. The second walks one placement model
 * through arming, disarming, sending and blocking a sale, then checks the static helpers.
 */
#include "features/construction/mode/construction_catalog_model.hpp"

#include <gtest/gtest.h>

#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

TEST(ConstructionCatalogModelTest, TextsAndOrder) {
    // Odd cell counts exercise the half: 3 cells are 1.5 metres, and 1 cell keeps its leading 0.
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> sizes = {
        {4, 2, "2 × 1 米"}, {3, 3, "1.5 × 1.5 米"}, {1, 6, "0.5 × 3 米"}};
    for (const auto& [w, d, text] : sizes) {
        EXPECT_EQ(ConstructionCatalogModel::SizeText(w, d), text);
    }
    // Covers the four fraction shapes: two digits, none, a dropped trailing zero (50 cents as
    // ".5") and a kept leading zero (5 cents as ".05").
    const std::vector<std::pair<std::int64_t, std::string>> prices = {
        {12345, "¥ 123.45"}, {10000, "¥ 100"}, {10050, "¥ 100.5"}, {5, "¥ 0.05"}};
    for (const auto& [cents, text] : prices) {
        EXPECT_EQ(ConstructionCatalogModel::PriceText(cents), text);
    }

    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    ConstructionCatalogModel model(*catalog);
    ASSERT_GE(model.Entries().size(), 3u);
    const auto find = [&](std::string_view id) -> const ConstructionCatalogEntry* {
        for (const auto& entry : model.Entries()) {
            if (entry.Definition->DefinitionId() == id) {
                return &entry;
            }
        }
        return nullptr;
    };
    const auto* stall = find(Shared::OutdoorConstruction::StallDefinition);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->PriceText, "免费放置");
    // rfind with position 0 can only match at the start, so this is a prefix check that leaves the
    // maximum count to the catalog.
    EXPECT_EQ(stall->SizeText.rfind("室外 · 最多", 0), 0u);
    EXPECT_EQ(find("buildable.shelf.ambient.basic")->FallbackLabel, "");  // it has an icon

    // Without an offer the drone pad is hidden; a locked entry moves behind every unlocked one and comes back.
    const std::string first = model.Ordered().front()->Definition->DefinitionId();
    // The first refresh hides the drone pad yet reports no change, since visibility does not
    // affect the order.
    EXPECT_FALSE(model.RefreshLocks(nullptr, std::nullopt));
    EXPECT_FALSE(find(Shared::StockroomConstruction::DroneDefinition)->Visible);
    // Two entries become inactive at once: the first through its reason, the drone through a
    // disabled offer. Both go behind the rest in catalog order, which puts the drone last and the
    // formerly first entry just before it.
    EXPECT_TRUE(model.RefreshLocks(
        [&](const Shared::BuildableDefinition& d) { return d.DefinitionId() == first ? "需要许可证" : ""; },
        DroneOffer{"¥ 2000", false, false}));
    EXPECT_EQ(model.Ordered().back()->Definition->DefinitionId(), Shared::StockroomConstruction::DroneDefinition);
    EXPECT_EQ(model.Ordered()[model.Ordered().size() - 2]->Definition->DefinitionId(), first);
    EXPECT_EQ(model.Ordered()[model.Ordered().size() - 2]->SizeText, "需要许可证");
    const auto* drone = find(Shared::StockroomConstruction::DroneDefinition);
    EXPECT_TRUE(drone->Visible);
    EXPECT_EQ(drone->Name, "第二架无人机");
    EXPECT_FALSE(drone->Interactable);
    // Enabling the offer and dropping the reasons restores the catalog order, which counts as a
    // change again. The size text must come back too.
    EXPECT_TRUE(model.RefreshLocks(nullptr, DroneOffer{"¥ 2000", true, false}));
    EXPECT_EQ(model.Ordered().front()->Definition->DefinitionId(), first);
    EXPECT_NE(model.Ordered().front()->SizeText, "需要许可证");
}

TEST(ConstructionPlacementModelTest, TwoTapSaleAndLabels) {
    ConstructionPlacementModel placement;
    // The 5000 cents given here are what the sale tip later shows as ¥50.
    placement.Render(true, false, "货架 · 免费移动", 5000, true, "");
    EXPECT_EQ(placement.Current().CancelLabel, "取消移动");
    EXPECT_TRUE(placement.Current().SellShown);

    auto tap = placement.TapSell("");
    EXPECT_FALSE(tap.Send);
    EXPECT_EQ(tap.Tip, "出售返还 ¥50；货架商品将销毁，不返库存。再次点击确认出售");
    EXPECT_EQ(placement.Current().SellLabel, "确认出售");
    EXPECT_EQ(placement.Current().CancelLabel, "保留建筑");
    EXPECT_FALSE(placement.Current().TurnAndPlaceEnabled);  // turning and placing wait while armed
    EXPECT_TRUE(placement.TapCancelDisarms());              // cancel keeps the building
    EXPECT_EQ(placement.Current().CancelLabel, "取消移动");
    EXPECT_FALSE(placement.TapCancelDisarms());
    // Cancelling has disarmed the sale, so this tap only arms it again and the next one sends.
    EXPECT_FALSE(placement.TapSell("").Send);
    EXPECT_TRUE(placement.TapSell("").Send);  // the second tap sends one sale
    EXPECT_FALSE(placement.Armed());

    // Arms once more, so that the blocked tap is tested from the armed state, where it would
    // otherwise send.
    placement.TapSell("");
    tap = placement.TapSell("需要房主开启管理权限");
    EXPECT_FALSE(tap.Send);
    EXPECT_EQ(tap.Tip, "需要房主开启管理权限");
    EXPECT_FALSE(placement.Armed());

    // Not moving hides the sale although canSell is true, and busy turns off cancelling while its
    // label still follows the build mode.
    placement.Render(false, true, "建筑摆放", 0, true, "");
    EXPECT_EQ(placement.Current().PlaceLabel, "提交中");
    EXPECT_EQ(placement.Current().CancelLabel, "取消建造");
    EXPECT_FALSE(placement.Current().SellShown);
    EXPECT_FALSE(placement.Current().CancelEnabled);

    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    std::shared_ptr<Shared::BuildableDefinition> shelf;
    ASSERT_TRUE(catalog->TryGet("buildable.shelf.ambient.basic", shelf));
    // The price is 60000 cents, a whole number of yuan, so no decimals appear.
    EXPECT_EQ(ConstructionPlacementModel::SelectionText(shelf.get(), false), shelf->DisplayName() + " · ¥600");
    EXPECT_EQ(ConstructionPlacementModel::RefundCents(*shelf), 60000 * shelf->RefundPercent() / 100);

    // Controls near the left edge stay 16 units inside; wider than the range they are centred.
    EXPECT_EQ(ConstructionPlacementModel::ControlsPosition({10, 300}, 200, 0, 1000), (ScreenPoint{116, 280}));
    // Half of 1200 plus the margin gives bounds 616 and 384, which cross, so x is the middle of
    // 0..1000; y is 300 - 20.
    EXPECT_EQ(ConstructionPlacementModel::ControlsPosition({10, 300}, 1200, 0, 1000), (ScreenPoint{500, 280}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Mode
