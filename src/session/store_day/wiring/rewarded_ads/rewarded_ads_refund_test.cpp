// Coupons of a two-step purchase whose benefit the host refuses go back to the buyer through the host's advert
// maintenance: once, into the buyer's personal file, and not again after the store's advert save is restored.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "session/store_day/testing/personal_file_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using Ads::Shared::RewardedAdAction;
using Features::StoreDay::Shared::StoreDayPhase;
using Testing::StoreRoom;

constexpr std::int64_t StartingCoupons = 10;

class RewardedAdsRefundTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("pwk-ads-refund-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        options.Rules.WardrobeRows = DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        // The guest arrives with coupons in its personal file.
        Testing::GivePersonalFile(room->Guest(), root, "guest1", protection, StartingCoupons);
        room->StartHost();
        room->Join(room->Guest());
        ASSERT_TRUE(Step([&] { return room->Guest().Store->PersonalProgress().Imported() && !Guest().CouponBusy(); }));
    }
    void TearDown() override {
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    RewardedAdsWiring& Host() { return room->Host().Store->RewardedAds(); }
    RewardedAdsWiring& Guest() { return room->Guest().Store->RewardedAds(); }
    std::int64_t SavedGuestBalance() {
        auto* store = room->Guest().Store->PersonalProgress().PersonalStore();
        const auto coupons = store != nullptr ? store->Load().Coupons : std::nullopt;
        return coupons ? coupons->Balance : -1;
    }
    // Steps the room with both devices' per-frame personal and advert work, as the running store does; without the
    // guest's advert work its saved purchase waits unconfirmed.
    bool Step(const std::function<bool()>& condition, bool guestAdverts = true, double seconds = 10.0) {
        return room->StepUntil([&] {
            const double now = room->Bench().Now();
            for (auto* device : {&room->Host(), &room->Guest()}) {
                device->Store->PersonalProgress().Tick(now);
                if (device == &room->Host() || guestAdverts) {
                    device->Store->RewardedAds().TickPresentation(StoreRoom::FrameSeconds);
                }
            }
            return condition();
        }, seconds);
    }

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    std::optional<StoreRoom> room;
};

TEST_F(RewardedAdsRefundTest, CouponsOfAPurchaseWhoseBenefitIsRefusedArePaidBackOnce) {
    auto* authority = Host().Authority();
    ASSERT_NE(authority, nullptr);
    // Promoted customers are bought while the store is open; the store closes before the saved debit is confirmed,
    // so the confirmation is refused and the purchase ends without its benefit.
    room->PriceAndOpen(room->Guest());
    ASSERT_TRUE(Step([&] { return room->Guest().Store->Replica()->Phase() == StoreDayPhase::Open; }, true, 30.0));
    const auto cost = Host().CouponRules()->Cost(CouponBenefit::Customers, authority->DroneLevel());
    ASSERT_GE(cost, 1);
    ASSERT_LE(cost, StartingCoupons);
    Ads::Shared::RewardedAdRequest redeem;
    redeem.Action = RewardedAdAction::RedeemCoupons;
    redeem.Benefit = CouponBenefit::Customers;
    redeem.ExpectedCost = cost;
    std::vector<std::string> warnings;
    auto warned = Guest().Warned().Subscribe([&](std::string_view text) { warnings.emplace_back(text); });
    ASSERT_TRUE(Guest().SubmitCoupon(redeem));
    ASSERT_TRUE(Step([&] { return authority->PendingPurchaseCount() == 1 && SavedGuestBalance() == StartingCoupons - cost; },
                     false))
        << "the debit is saved first; balance " << SavedGuestBalance() << ", warned "
        << (warnings.empty() ? std::string() : warnings.back());
    ASSERT_TRUE(room->Guest().Store->Client()->TryCloseStoreDay(StoreRoom::NewRequestId()));
    ASSERT_TRUE(Step([&] {
        const auto day = room->Host().Store->StoreDayAuthority()->CaptureSnapshot();
        return day.AdmissionsPaused || day.Phase != StoreDayPhase::Open;
    }, false));

    ASSERT_TRUE(Step([&] {
        return authority->PendingPurchaseCount() == 0 && authority->OwedRefundCount() == 0 &&
               SavedGuestBalance() == StartingCoupons && !Guest().CouponBusy() && room->Settled();
    })) << "owed " << authority->OwedRefundCount() << ", saved balance " << SavedGuestBalance();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), RewardedAdsWiring::OpenFirstText), warnings.end())
        << "the buyer is told why";
    EXPECT_EQ(authority->Profile("guest1")->Balance, StartingCoupons);

    // The store's advert save, read back as a restarted host reads it, owes nothing more.
    namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
    std::optional<Ads::Shared::RewardedAdSave> save;
    ASSERT_TRUE(RecordJson::TryRead(RecordJson::Write(authority->CaptureSave()), save));
    EXPECT_TRUE(save->Refunds.empty());
    authority->RestoreBeforeActivation(save, false);
    EXPECT_EQ(authority->OwedRefundCount(), 0u);
    Step([] { return false; }, true, 2.0);
    EXPECT_EQ(authority->Profile("guest1")->Balance, StartingCoupons);
    EXPECT_EQ(SavedGuestBalance(), StartingCoupons) << "paid back once";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
