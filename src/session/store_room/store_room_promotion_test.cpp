// The promotion poster of the running store: bound on the guest's scene, usable only while the UI has no exclusive
// visibility, and using it opens the coupon panel, whose "招揽顾客" entry says why extra customers cannot come while
// the store is closed. The HUD's coupon button opens the same panel.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/wiring/promotion_poster/promotion_poster_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::RewardedAds::Shared::CouponBenefit;
using Features::RewardedAds::UI::CouponWelfareView;
using Testing::Room;

class StoreRoomPromotionTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Room>(directory);
        guest = &room->Join();
        const std::string self = guest->Composition()->Router()->LocalPlayerId();
        guest->Store()->RefreshLocalPlayerId(self);
        guest->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*scene));
        scene->UiRoot->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
    }

    void TearDown() override {
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    CouponWelfareView* OpenPanel() const {
        CouponWelfareView* view = nullptr;
        return scene->UiRoot->TryGet(view) && view->IsOpen() ? view : nullptr;
    }

    std::filesystem::path directory = std::filesystem::temp_directory_path() / "pwk-store-room-promotion";
    std::unique_ptr<StoreScene::StoreScene> scene;
    std::unique_ptr<Room> room;
    StoreRoomDevice* guest = nullptr;
};

TEST_F(StoreRoomPromotionTest, ThePosterOpensThePanelOnExtraCustomersOnlyWithoutExclusiveVisibility) {
    auto& posters = guest->Store()->PromotionPosters();
    auto* poster = scene->PromotionPoster;
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(posters.PosterCount(), 1U);
    ASSERT_TRUE(room->StepUntil([&] { return poster->CanInteract(nullptr); }));

    auto exclusive = scene->UiRoot->BeginExclusiveVisibility();
    EXPECT_FALSE(poster->CanInteract(nullptr));
    EXPECT_FALSE(poster->TryInteract(nullptr));
    EXPECT_EQ(OpenPanel(), nullptr);
    exclusive->Dispose();

    ASSERT_TRUE(poster->TryInteract(nullptr));
    ASSERT_NE(OpenPanel(), nullptr);
    auto& panel = guest->Store()->WelfarePanel();
    // This room keeps no personal coupons, so coupon work stays busy and no dialog is chosen.
    ASSERT_TRUE(guest->Store()->RewardedAds().CouponBusy());
    EXPECT_FALSE(panel.Selection());
    const auto customers = static_cast<std::size_t>(CouponBenefit::Customers) - 1;
    ASSERT_EQ(panel.LastEntries().Notes.size(), 12U);
    EXPECT_EQ(panel.LastEntries().Notes[customers], "营业时可招揽顾客");  // the day has not opened
    EXPECT_FALSE(panel.LastEntries().Available[customers]);
    EXPECT_EQ(panel.CustomerPromotionBlockReason(), "营业时可招揽顾客");

    panel.CouponDialogClosed();
    scene->UiRoot->Close<CouponWelfareView>();
    EXPECT_EQ(OpenPanel(), nullptr);
    panel.OpenCouponWelfare();  // the HUD's coupon button and the tablet
    EXPECT_NE(OpenPanel(), nullptr);
    EXPECT_FALSE(panel.Selection());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
