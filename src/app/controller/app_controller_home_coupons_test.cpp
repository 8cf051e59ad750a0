// The home screen's advert coupons through the controller, over a real personal progress file: a verified video
// claimed once and its receipt acknowledged, a late reward recovered by a new controller after a restart, the
// milestones (with an outfit already owned), a failed save keeping the balance and the ticket, and signing out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/app_controller_home_coupons_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

namespace fs = std::filesystem;
using namespace Testing;
using Ads::Shared::AdRewardRecoveryReceipt;

TEST_F(HomeCouponsTest, AVerifiedVideoIsClaimedOnceAndItsReceiptAcknowledged) {
    auto controller = SignedIn();
    Ticks(*controller, 0.5);
    EXPECT_EQ(_view->Balance, "0");
    EXPECT_TRUE(_view->Earning);

    const auto ticket = WatchVerified(*controller);
    EXPECT_FALSE(_panel->PurchasesShown);
    EXPECT_EQ(controller->HomeCoupons().VerifiedTicket(), ticket);
    ASSERT_FALSE(_panel->Presented.empty());
    EXPECT_EQ(_panel->Presented.back().PendingText, ZadEziHomeCoupons::SavingText);
    EXPECT_EQ(_panel->Presented.back().RewardIcons, (std::vector<std::string>{"", "thumb:outfit-chef"}));
    EXPECT_EQ(_panel->Presented.back().RewardRarities, (std::vector<std::int32_t>{0, 3}));
    EXPECT_FALSE(_view->Earning);

    // The advert process wrote its receipt from the context the video handed it.
    const auto context = _context(_video->Shown.back());
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(*context, AdRewardRecoveryReceipt::Context(&_video->Shown.back(), "open-1", LobbyCouponRewards::Scope(),
                                                         controller->HomeCoupons().AdSession(), 0));
    _receipts->Lines = {ReceiptLine(*context, _utc)};

    Ticks(*controller, 0.5);
    EXPECT_EQ(Stored().Balance, 1);
    EXPECT_EQ(Stored().Watched, 1);
    EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziHomeCoupons::CouponArrivedTip}));
    EXPECT_EQ(_view->Balance, "1");
    EXPECT_TRUE(_view->Milestone);  // milestone-1 needs one video
    EXPECT_FALSE(controller->LobbyAdBusy());
    EXPECT_EQ(_receipts->Acknowledged, (std::vector<std::string>{ticket}));
    EXPECT_TRUE(_receipts->Lines.empty());

    // The advert process offers the same receipt again: acknowledged, no second coupon, no second tip.
    _receipts->Lines = {ReceiptLine(*context, _utc)};
    Ticks(*controller, 5.5);
    EXPECT_EQ(Stored().Balance, 1);
    EXPECT_EQ(_view->Tips.size(), 1u);
    EXPECT_EQ(_receipts->Acknowledged.size(), 2u);

    // A refused or unavailable advert starts nothing.
    _video->Unavailable = "网络不可用";
    _panel->EarnRequested.Raise();
    EXPECT_EQ(_video->Shown.size(), 1u);
    EXPECT_EQ(_view->Tips.back(), "网络不可用");
}

TEST_F(HomeCouponsTest, ALateRewardIsRecoveredAfterARestartAndOnlyThisAccountsHomeReceiptsCount) {
    std::string line, ticket;
    {
        auto first = SignedIn();
        Ticks(*first, 0.5);
        _view->Events().CouponsRequested.Raise();
        _panel->EarnRequested.Raise();
        ASSERT_EQ(_video->Shown.size(), 1u);
        ticket = _video->Shown.back().Id;
        line = ReceiptLine(*_context(_video->Shown.back()), _utc);
        // The game ends while the advert plays; the advert process still verifies it and keeps the receipt.
    }
    _video = std::make_shared<HomeVideoScript>();
    const auto other = [&](std::size_t field, const std::string& value) {
        std::vector<std::string> parts;
        for (std::size_t start = 0, bar = 0; bar != std::string::npos; start = bar + 1) {
            bar = line.find('|', start);
            parts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        }
        parts[field] = value;
        std::string joined;
        for (const auto& part : parts) joined += (joined.empty() ? "" : "|") + part;
        return joined;
    };
    _receipts->Lines = {other(1, AdRewardRecoveryReceipt::Hash("open-2")),           // another account
                        other(2, AdRewardRecoveryReceipt::Hash("another-store")),    // a store's receipt
                        other(5, "1"),                                               // a room host's
                        other(8, std::to_string(_utc - 604'800'000)),                // expired
                        line};
    _store = OpenStore();
    auto second = SignedIn();
    Ticks(*second, 0.5);
    EXPECT_EQ(Stored().Balance, 1);
    ASSERT_EQ(Stored().RewardClaims.size(), 1u);
    EXPECT_EQ(Stored().RewardClaims[0].substr(0, 32), ticket);
    EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziHomeCoupons::CouponArrivedTip}));
    EXPECT_EQ(_receipts->Acknowledged, (std::vector<std::string>{ticket}));
    // Those of another account or store stay for their owners (the acknowledgement names account and store).
    EXPECT_EQ(_receipts->Lines.size(), 2u);
    Ticks(*second, 6.0);
    EXPECT_EQ(Stored().Balance, 1);
}

TEST_F(HomeCouponsTest, MilestonesPayOnceAndAnOwnedOutfitPaysItsDuplicateCoupons) {
    struct Case {
        const char* Name;
        bool Owned;
        std::int64_t Balance;  // after milestone-2 (1 coupon, 4 more for a duplicate outfit)
    };
    for (const auto& c : {Case{"owned", true, 5}, Case{"new", false, 1}}) {
        SCOPED_TRACE(c.Name);
        _directory = _scratch.Path() / c.Name;
        fs::create_directories(_directory);
        _store = OpenStore();
        _view->Tips.clear();
        Seed([&](Personal::Shared::PersonalProgressProfile& profile) {
            auto coupons = Ads::Shared::AdCouponProfile::New("player-1");
            coupons.Watched = 2;
            profile.Coupons = coupons;
            auto wardrobe = HomeWardrobe()->NewProfile("player-1");
            if (c.Owned) wardrobe.Owned.push_back("outfit-chef");
            profile.Wardrobe = wardrobe;
        });
        auto controller = SignedIn();
        _view->Events().CouponsRequested.Raise();
        EXPECT_TRUE(_view->Milestone);
        _panel->MilestoneRequested.Raise(1);
        EXPECT_EQ(Stored().Balance, c.Balance);
        const auto wardrobe = OpenStore()->Load().Wardrobe;
        ASSERT_TRUE(wardrobe.has_value());
        EXPECT_EQ(std::count(wardrobe->Owned.begin(), wardrobe->Owned.end(), "outfit-chef"), 1);
        EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziHomeCoupons::MilestoneClaimedTip}));

        // Claimed already: only the save is verified. An index outside the list does nothing.
        _panel->MilestoneRequested.Raise(1);
        _panel->MilestoneRequested.Raise(7);
        EXPECT_EQ(Stored().Balance, c.Balance);
        _panel->MilestoneRequested.Raise(0);
        EXPECT_EQ(Stored().Balance, c.Balance + 2);
        EXPECT_EQ(Stored().ClaimedMilestoneIds, (std::vector<std::string>{"milestone-2", "milestone-1"}));
        EXPECT_FALSE(_view->Milestone);
    }
}

TEST_F(HomeCouponsTest, AFailedSaveKeepsTheBalanceAndTheTicketUntilALaterTickSavesIt) {
    auto controller = SignedIn();
    const auto ticket = WatchVerified(*controller);
    const fs::path blocker = _store->PrimaryPath().string() + ".tmp";
    fs::create_directories(blocker);  // the temporary file cannot be written

    Ticks(*controller, 0.5);
    EXPECT_EQ(Stored().Balance, 0);
    EXPECT_EQ(controller->HomeCoupons().VerifiedTicket(), ticket);
    EXPECT_EQ(_view->Tips.back(), ZadEziHomeCoupons::UnsavedTip);
    EXPECT_TRUE(std::any_of(_journal.begin(), _journal.end(),
                            [](const std::string& line) { return line.rfind("[LobbyCoupons] ", 0) == 0; }));
    // The next attempt waits 3 seconds.
    fs::remove_all(blocker);
    Ticks(*controller, 2.5);
    EXPECT_EQ(Stored().Balance, 0);
    Ticks(*controller, 1.0);
    EXPECT_EQ(Stored().Balance, 1);
    EXPECT_FALSE(controller->HomeCoupons().VerifiedTicket().has_value());
    EXPECT_EQ(_view->Tips.back(), ZadEziHomeCoupons::CouponArrivedTip);

    // A personal operation still awaiting confirmation stops every coupon change until it is settled.
    const auto sequence = _store->Load().OperationSequence + 1;
    ASSERT_TRUE(_store->StageOperation(
        {711, std::string(32, 'e'), "{\"OutfitId\":\"outfit-chef\"}", std::string(64, 'a'), sequence}));
    Ticks(*controller, 0.5);
    EXPECT_EQ(_view->Balance, ZadEziHomeCoupons::NoBalanceText);
    EXPECT_FALSE(_view->Earning);
    _panel->EarnRequested.Raise();
    EXPECT_EQ(_video->Shown.size(), 1u);
    try {
        controller->HomeCoupons().Coupons()->Reserve();
        ADD_FAILURE() << "reserved beside a pending operation";
    } catch (const Foundation::InvalidOperationError& refused) {
        EXPECT_STREQ(refused.what(), LobbyCouponRewards::PendingOperationText);
    }
    ASSERT_TRUE(_store->ClearPendingOperation(sequence));
    Ticks(*controller, 0.5);
    EXPECT_EQ(_view->Balance, "1");
}

TEST_F(HomeCouponsTest, LeavingTheLobbyKeepsAPlayingAdvertAndSigningOutEndsTheCoupons) {
    auto controller = SignedIn();
    _view->Events().CouponsRequested.Raise();
    _panel->EarnRequested.Raise();
    ASSERT_TRUE(_video->Running);

    // The lobby goes while the advert plays: the panel closes, the coupons wait for the advert's end.
    _gameplay = true;
    Ticks(*controller, 0.5);
    EXPECT_FALSE(_panel->Open);
    ASSERT_NE(controller->HomeCoupons().Coupons(), nullptr);
    EXPECT_EQ(_view->Balance, ZadEziHomeCoupons::NoBalanceText);
    _video->End(true);
    _gameplay = false;
    Ticks(*controller, 0.5);
    EXPECT_EQ(Stored().Balance, 1);

    ASSERT_TRUE(controller->LogoutAsync().IsCompletedSuccessfully());
    EXPECT_EQ(controller->HomeCoupons().Coupons(), nullptr);
    Ticks(*controller, 0.5);
    EXPECT_EQ(_view->Balance, ZadEziHomeCoupons::NoBalanceText);
    EXPECT_FALSE(_view->Earning);
    _panel->Open = false;
    _panel->Presented.clear();
    _view->Events().CouponsRequested.Raise();
    _panel->EarnRequested.Raise();
    EXPECT_TRUE(_panel->Presented.empty());
    EXPECT_EQ(_video->Shown.size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
