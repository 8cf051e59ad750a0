// The home coupons over the real advert process (the ad sandbox) and the real coupon welfare panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/controller/app_controller_home_coupons_fixture_for_tests.hpp"
#include "app/controller/home_coupon_welfare_panel.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

// The real advert process: its video covers the lobby's UI root before the coupon comes, its receipt of a verified
// video is removed once the coupon is saved, and a reward that it verified only after the video closed is found in
// its receipts and paid once.
TEST_F(HomeCouponsTest, TheAdSandboxsVerifiedAndLateRewardsArriveOnceAndLeaveNoReceipt) {
    const auto directory = _scratch.Path() / "ads";
    fs::create_directories(directory);
    auto sandbox = std::make_shared<Ads::Integration::AdSandboxClient>(PWK_AD_SANDBOX_EXECUTABLE, directory.string(),
                                                                       "verify", 150);
    auto& lobby = Pellowick::Ui::Testing::RootWithViews(_engine, "Ads", {{Ads::UI::AdVideoOverlayTemplate()}});
    _utc = std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();  // the sandbox dates its receipts by the wall clock
    _adjust = [&](ZadEziHomeCouponServices& services) {
        services.Receipts = sandbox;
        services.CreateHomeVideo = [this, sandbox, root = &lobby](ZadEziHomeCouponServices::ReceiptContext context)
            -> std::unique_ptr<Ads::Integration::IRewardedVideo> {
            _context = context;
            Ads::Integration::RewardedVideoOptions options;
            options.Settings = Ads::Integration::MediationSettings{1, "Pellowick", "k", 7,
                                                                   Ads::Integration::MediationPlacementKind::Test};
            options.Registration = {1, 100, 200};
            options.ProcessApi = sandbox;
            options.ReceiptContext = std::move(context);
            return std::make_unique<Ads::UI::OverlaidRewardedVideo>(
                std::make_unique<Ads::Integration::IsolatedMediationRewardedVideo>(std::move(options)), sandbox, root);
        };
    };
    auto controller = SignedIn();
    const auto tickUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 600; ++i) {
            _now += 0.02;
            controller->HomeCoupons().TickLobbyCoupons();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const auto receipts = [&] { return sandbox->ReadRewardReceipts(Ads::Integration::AdRewardReceipts::MaximumAgeMs); };
    ASSERT_TRUE(tickUntil([&] { return controller->HomeCoupons().Coupons() != nullptr; }));
    _view->Events().CouponsRequested.Raise();
    _panel->EarnRequested.Raise();
    Ads::UI::AdVideoOverlayView* advert = nullptr;
    ASSERT_TRUE(tickUntil([&] { return (lobby.TryGet(advert) && advert->IsOpen()) || Stored().Balance > 0; }));
    EXPECT_EQ(Stored().Balance, 0) << "the coupon came before its advert showed";
    EXPECT_TRUE(advert->Parts().Countdown->Text().starts_with("广告剩余 ")) << advert->Parts().Countdown->Text();
    ASSERT_TRUE(tickUntil([&] { return controller->HomeCoupons().VerifiedTicket().has_value(); }));
    EXPECT_EQ(receipts().size(), 1u);
    ASSERT_TRUE(tickUntil([&] { return Stored().Balance == 1; }));
    EXPECT_FALSE(advert->IsOpen()) << "the advert is put away once it ended";
    EXPECT_TRUE(tickUntil([&] { return receipts().empty(); }));
    EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziHomeCoupons::CouponArrivedTip}));

    // A verification that came after the video had closed (the game gave the round up): the advert process
    // writes it late, and the next scan of its receipts pays it.
    sandbox->Scenario = "late_reward";
    _view->Tips.clear();
    const auto late = controller->HomeCoupons().Coupons()->Reserve();
    sandbox->ReceiptContext = _context(late).value();
    const Ads::Integration::MediationSettings settings{1, "Pellowick", "k", 7,
                                                       Ads::Integration::MediationPlacementKind::Test};
    const auto token = sandbox->Start(settings);
    ASSERT_GT(token, 0);
    ASSERT_TRUE(tickUntil([&] {
        const auto state = sandbox->ReadState(token);
        return state && state->Has(Ads::Shared::IsolatedAdFlags::Terminal);
    }));
    EXPECT_EQ(Stored().Balance, 1);  // the round itself ended unrewarded
    ASSERT_TRUE(tickUntil([&] { return Stored().Balance == 2; }));
    EXPECT_TRUE(tickUntil([&] { return receipts().empty(); }));
    EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziHomeCoupons::CouponArrivedTip}));
    sandbox->Release(token);
}

TEST_F(HomeCouponsTest, TheWelfarePanelOnTheUiRootShowsRewardsOnlyAndRaisesItsPresses) {
    auto& root = Pellowick::Ui::Testing::RootWithViews(_engine, "Coupons", {{Ads::UI::CouponWelfareTemplate()}});
    auto& view = root.Show<Ads::UI::CouponWelfareView>();
    int earned = 0;
    std::vector<std::size_t> milestones;
    {
        HomeCouponWelfarePanel panel(view);
        auto earn = panel.EarnRequested.Subscribe([&] { ++earned; });
        auto milestone = panel.MilestoneRequested.Subscribe([&](std::size_t index) { milestones.push_back(index); });
        panel.SetStorePurchasesVisible(false);
        EXPECT_FALSE(view.StorePurchasesVisible());
        const Ads::Shared::AdCouponRules rules(HomeBalance().AdCoupons, std::nullopt);
        HomeCouponPanelState state;
        state.Profile = Ads::Testing::Profile("player-1", 1234);
        state.Profile->Watched = 2;
        state.Rules = &rules;
        state.Now = _utc;
        state.RewardRarities = {0, 3};
        panel.Present(state);
        EXPECT_NE(view.Parts().Balance->Text().find("1,234"), std::string::npos) << view.Parts().Balance->Text();
        view.Parts().Earn->Press();
        view.Parts().Milestones.at(1).Button->Press();
        EXPECT_EQ(earned, 1);
        EXPECT_EQ(milestones, (std::vector<std::size_t>{1}));
        EXPECT_TRUE(panel.IsOpen());
        panel.Close();
        EXPECT_FALSE(panel.IsOpen());
    }
    // Once the adapter is gone the panel's presses go nowhere.
    view.Parts().Earn->Press();
    EXPECT_EQ(earned, 1);
}

// The lobby's scene may go before the controller lets go of its panel: the adapter then reads as closed, does
// nothing and is released without touching the view.
TEST_F(HomeCouponsTest, TheWelfarePanelOutlivedByItsAdapterReadsAsClosed) {
    auto& root = Pellowick::Ui::Testing::RootWithViews(_engine, "Coupons", {{Ads::UI::CouponWelfareTemplate()}});
    auto& view = root.Show<Ads::UI::CouponWelfareView>();
    auto panel = std::make_unique<HomeCouponWelfarePanel>(view);
    ASSERT_TRUE(panel->IsOpen());
    view.Object().DestroyImmediate();
    EXPECT_FALSE(panel->IsOpen());
    panel->Close();
    panel->SetStorePurchasesVisible(true);
    const Ads::Shared::AdCouponRules rules(HomeBalance().AdCoupons, std::nullopt);
    HomeCouponPanelState state;
    state.Rules = &rules;
    panel->Present(state);
    EXPECT_FALSE(panel->ConfirmMilestoneOverflow(nullptr, rules, _utc, [] {}));
    panel.reset();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
