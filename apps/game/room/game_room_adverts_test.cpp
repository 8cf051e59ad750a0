// Rewarded videos in a room's store as the lobby composes it: a guest of an in-process room, signed in with the
// account's personal progress, watches an advert through the advert process beside the game (pellowick-ad-sandbox,
// in the build tree), drawn over the window while it plays, and the coupon lands in the account's file; the
// reward's receipt is acknowledged once the file holds the claim, so no receipt of it is left for the recovery to
// pay a second time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "room/game_room_composition_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_room/store_room_services.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Personal::Sync::PersonalProgressService;
using Session::StoreDay::RewardedAdsWiring;

class GameRoomAdvertsTest : public RoomTesting::RoomGuestTest {
protected:
    // Steps the room and the engine with real time passing (the advert process plays in real time), until
    // `condition` holds or `seconds` of real time went by.
    bool RealTimeUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            room->Bench.Step();
            _engine.Step(Session::StoreRoom::Testing::FrameSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static std::int64_t Coupons(Features::Personal::Storage::PersonalProgressStore& store) {
        const auto coupons = store.Load().Coupons;
        return coupons ? coupons->Balance : 0;
    }
};

TEST_F(GameRoomAdvertsTest, AGuestWatchesARewardedVideoAndTheCouponIsInTheAccountsFile) {
    ASSERT_FALSE(Session::StoreRoom::AdSandboxBesideExecutable().empty())
        << "pellowick-ad-sandbox is built beside the game's folder";
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    auto* sandbox = composition->Device()->Services().AdProcess();
    ASSERT_NE(sandbox, nullptr) << "the room's store plays adverts through the advert process";

    auto file = composition->CreatePersonalStore(directory / "account" / "PersonalProgress", "open-guest",
                                                 Session::StoreRoom::Testing::Guest);
    ASSERT_NE(file, nullptr);
    const auto account = std::make_shared<PersonalProgressService>(std::move(file), nullptr);
    auto prepared = account->PrepareAsync();
    ASSERT_TRUE(Until([&] { return prepared.IsCompleted(); }));
    ASSERT_TRUE(account->Ready());
    composition->BindPersonalStore(account);
    auto loading = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return loading.IsCompleted(); }));
    ASSERT_TRUE(loading.IsCompletedSuccessfully());
    account->SetInRoom(true);
    auto* store = composition->Device()->Store();
    auto& personal = store->PersonalProgress();
    ASSERT_TRUE(Until([&] { return personal.Imported() && personal.SavedRevision().has_value(); }));

    auto& ads = store->RewardedAds();
    std::vector<std::string> tips;
    const auto tipped = ads.Tipped().Subscribe(
        [&tips](std::string_view text, Ui::UiTipKind) { tips.emplace_back(text); });
    EXPECT_EQ(ads.VideoUnavailableReason(), "") << "an advert can be shown";
    const auto before = Coupons(account->Store());
    ASSERT_TRUE(RealTimeUntil([&] { return !ads.CouponBusy(); }));
    ASSERT_TRUE(ads.EarnCoupon());
    ASSERT_TRUE(RealTimeUntil([&] { return ads.VideoTicket().has_value(); })) << "the reservation starts the advert";
    const std::string ticket = ads.VideoTicket()->Id;
    const auto earned = [&] {
        return std::find(tips.begin(), tips.end(), RewardedAdsWiring::CouponEarnedText) != tips.end();
    };
    // The advert process's video covers the window, counting down, before anything is paid.
    auto* overlay = composition->Ui() != nullptr ? composition->Ui()->AdvertOverlay() : nullptr;
    ASSERT_NE(overlay, nullptr) << "the window's store draws the advert";
    ASSERT_TRUE(RealTimeUntil([&] { return overlay->IsOpen() || earned(); })) << "the advert shows";
    EXPECT_FALSE(earned()) << "the coupon came before the advert was seen";
    EXPECT_EQ(Coupons(account->Store()), before);
    EXPECT_TRUE(overlay->Parts().Countdown->Text().starts_with("广告剩余 ")) << overlay->Parts().Countdown->Text();
    ASSERT_TRUE(RealTimeUntil([&] { return earned() && !ads.CouponBusy(); })) << "tips: " << tips.size();
    EXPECT_EQ(Coupons(account->Store()), before + 1) << "the coupon is in the account's file";
    EXPECT_FALSE(overlay->IsOpen()) << "the advert is put away once it ended";

    // The reward's receipt goes once the file holds the claim: nothing of it is left to recover.
    const auto receipts = [&] {
        const auto lines = sandbox->ReadRewardReceipts(604'800'000);
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(ticket); });
    };
    EXPECT_TRUE(RealTimeUntil([&] { return receipts() == 0; }, 10.0)) << "the receipt was acknowledged";
    account->SetInRoom(false);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
