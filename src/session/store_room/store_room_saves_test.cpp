// A store that is left is in its file as it was last reported saved, and the same slot opened right after it finds
// exactly that: the last write ends before the device is gone, and a device opening a slot another device still
// holds waits for that device's write and takes the slot over. A coupon purchase is in the file at once, so a host
// killed right after it restores it, and a write that fails is shown with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::Room;

class StoreRoomSaves : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The host of a room over the test's folder; every write lingers a little once staged, so a store is left while
    // its last write is still on its way to the file.
    StoreRoomSettings Host(bool restore) const {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.SaveDirectory = directory;
        settings.RestoreCheckpoint = restore;
        settings.SaveProtection = Testing::TestSaveProtection();
        settings.StagedWritePauseSeconds = 0.05;
        return settings;
    }

    std::optional<Persistence::Documents::SaveDocument> Stored() const { return Stored(directory); }
    static std::optional<Persistence::Documents::SaveDocument> Stored(const std::filesystem::path& folder) {
        std::optional<Persistence::Documents::SaveDocument> document;
        const auto bytes = Persistence::Testing::ReadFile(folder / "store-1.save");
        EXPECT_TRUE(Persistence::Serialization::PersistenceJsonCodec(64, Testing::TestSaveProtection())
                        .TryDecode(bytes, document)
                        .Success);
        return document;
    }

    // The advert state the store's file in `folder` holds (none without the file or its advert section).
    static std::optional<Features::RewardedAds::Shared::RewardedAdSave> StoredAds(const std::filesystem::path& folder) {
        if (!std::filesystem::exists(folder / "store-1.save")) return std::nullopt;
        const auto document = Stored(folder);
        if (!document) return std::nullopt;
        for (const auto& section : document->Sections) {
            Features::RewardedAds::Shared::RewardedAdSave save;
            if (section.TypeId == StoreDay::StoreCheckpointSections::RewardedAds &&
                Networking::Protocol::Mapping::RecordJson::TryReadObject(section.Payload, save)) {
                return save;
            }
        }
        return std::nullopt;
    }

    static const Features::Personal::Shared::AdCouponProfile* FindProfile(
        const Features::RewardedAds::Shared::RewardedAdSave& save, const std::string& player) {
        const auto found = std::find_if(save.Profiles.begin(), save.Profiles.end(),
                                        [&](const auto& profile) { return profile.PlayerId == player; });
        return found != save.Profiles.end() ? &*found : nullptr;
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-saves-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(StoreRoomSaves, LeavingWaitsForTheLastWrite) {
    std::int64_t announced = 0;
    std::shared_ptr<const Persistence::Documents::SaveDocument> last;
    for (int visit = 0; visit < 4; ++visit) {
        Foundation::Subscription written;  // outlives the room: its leaving reports the last write
        {
            Room room(Host(visit > 0));
            auto& host = *room.Host;
            ASSERT_EQ(host.SavedCheckpointRevision(), announced) << "the slot opens at the last save reported";
            if (visit > 0) {
                ASSERT_TRUE(host.Restored().has_value());
                EXPECT_EQ(host.Restored()->Revision, announced);
            }
            written = host.Checkpoint()->CheckpointWritten().Subscribe(
                [&](const StoreDay::WrittenCheckpoint& checkpoint) {
                    announced = checkpoint.Revision;
                    last = checkpoint.Document;
                });
            ASSERT_TRUE(room.SaveCheckpoint()) << "visit " << visit;
            // Another write asked for and left while it is on its way to the file.
            Testing::PriceThePackagedProducts(host);
            host.Checkpoint()->RequestCheckpoint();
            ASSERT_TRUE(room.StepUntil([&] { return host.IsCheckpointWriting(); })) << "visit " << visit;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(std::filesystem::exists(directory / "store-1.tmp")) << "no write is left running";
        const auto stored = Stored();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Revision, announced) << "visit " << visit << ": the last write was reported";
        EXPECT_EQ(*stored, *last) << "visit " << visit << ": the file holds the save reported last";
    }
}

TEST_F(StoreRoomSaves, ASecondDeviceOfTheSlotTakesItOverOnceTheFirstsWriteIsInTheFile) {
    Room first(Host(false));
    ASSERT_TRUE(first.SaveCheckpoint());
    first.Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(first.StepUntil([&] { return first.Host->IsCheckpointWriting(); }));

    Room second(Host(true));
    EXPECT_FALSE(first.Host->IsCheckpointWriting()) << "the first device's write ended before the slot was read";
    ASSERT_TRUE(second.Host->Restored().has_value());
    EXPECT_EQ(second.Host->Restored()->Revision, first.Host->SavedCheckpointRevision());
    EXPECT_TRUE(first.Host->Checkpoint()->IsSavingDisabled()) << "the slot is the second device's now";
    first.Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(second.SaveCheckpoint());
    first.StepUntil([] { return false; }, 1.0);
    EXPECT_EQ(Stored()->Revision, second.Host->SavedCheckpointRevision()) << "the first device wrote nothing since";
}

// A coupon purchase is in the store's file at once, not at the next periodic checkpoint: the host watches two
// adverts through the advert process and redeems their coupons for customers in the open store, and the file holds
// the purchase with no leave and no further checkpoint; a host started over that file as it was (the first one
// killed there) has the purchase. A write that fails (the save folder gone, a file in its place) is logged with its
// reason and shown to the player; play goes on and the next checkpoint writes again.
TEST_F(StoreRoomSaves, AnAdvertChangeIsSavedAtOnceAndAFailedSaveIsShown) {
    namespace Ads = Features::RewardedAds::Shared;
    const auto killed = std::filesystem::path(directory.string() + "-killed");
    const auto adverts = std::filesystem::temp_directory_path() / ("pwk-saves-ads-" + Crypto::NewRandomHexId128());
    struct Cleanup {
        std::vector<std::filesystem::path> Paths;
        ~Cleanup() {
            std::error_code ignored;
            for (const auto& path : Paths) std::filesystem::remove_all(path, ignored);
        }
    } cleanup{{killed, adverts}};
    std::optional<Ads::RewardedAdSave> purchased;
    {
        auto settings = Host(false);
        settings.StagedWritePauseSeconds = 0.0;
        settings.Services.AdSandbox = PWK_AD_SANDBOX_EXECUTABLE;
        settings.Services.AdDirectory = adverts;
        // Nothing but the store's own requests saves during the test: no periodic checkpoint comes due.
        settings.CheckpointIntervalSeconds = 3600.0;
        Room room(std::move(settings));
        auto& host = *room.Host;
        Engine::EngineInstance engine{Engine::Testing::TestOptions()};
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), Testing::Packaged(),
                                         host.Construction().Replica());
        auto motion = MotionOf(*scene);
        motion.Surface = nullptr;
        motion.ScriptedPlayer = true;  // the device ticks its player's adverts and personal progress every frame
        host.BindScene(engine, engine.Scenes().ActiveScene(), motion);
        struct Shutdown {
            StoreRoomDevice& Device;
            ~Shutdown() { Device.Shutdown(); }
        } shutdown{host};
        // The advert process plays in real time: a frame of the engine and the room, then a little real time.
        const auto playUntil = [&](const std::function<bool()>& done, double seconds = 20.0) {
            return room.StepUntil(
                [&] {
                    engine.Step(Testing::FrameSeconds);
                    if (done()) return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return false;
                },
                seconds);
        };
        auto& ads = host.Store()->RewardedAds();
        std::vector<std::string> tips;
        const auto tipped = ads.Tipped().Subscribe([&](std::string_view text, Ui::UiTipKind) { tips.emplace_back(text); });
        const auto saw = [&](std::string_view text) { return std::count(tips.begin(), tips.end(), text); };
        auto& personal = host.Store()->PersonalProgress();
        ASSERT_TRUE(playUntil([&] { return personal.Imported() && !ads.CouponBusy(); }));
        ASSERT_TRUE(room.SaveCheckpoint());

        // The store opens, and its host watches two adverts for two coupons.
        Testing::PriceThePackagedProducts(host);
        playUntil([] { return false; }, 1.0);
        ASSERT_TRUE(host.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
        ASSERT_TRUE(playUntil([&] {
            return host.Store()->Replica()->Capture().Phase == Features::StoreDay::Shared::StoreDayPhase::Open;
        }));
        const auto balance = [&] {
            const auto profile = personal.LocalProgress();
            return profile && profile->Coupons ? profile->Coupons->Balance : -1;
        };
        const auto before = balance();
        ASSERT_GE(before, 0);
        for (int advert = 1; advert <= 2; ++advert) {
            ASSERT_TRUE(ads.EarnCoupon()) << ads.VideoUnavailableReason();
            ASSERT_TRUE(playUntil([&] { return saw(StoreDay::RewardedAdsWiring::CouponEarnedText) == advert; }))
                << "advert " << advert;
            ASSERT_TRUE(playUntil([&] { return !ads.CouponBusy(); }));
        }
        ASSERT_EQ(balance(), before + 2);

        // The coupons redeemed for customers, as the welfare panel redeems them.
        const auto* rules = ads.CouponRules().get();
        ASSERT_NE(rules, nullptr);
        Ads::RewardedAdRequest redeem;
        redeem.Action = Ads::RewardedAdAction::RedeemCoupons;
        redeem.Benefit = Ads::CouponBenefit::Customers;
        redeem.ExpectedCost = rules->Cost(Ads::CouponBenefit::Customers, 0);
        ASSERT_TRUE(ads.SubmitCoupon(redeem));
        ASSERT_TRUE(playUntil([&] { return saw(StoreDay::RewardedAdsWiring::RedeemedText) == 1 && !ads.CouponBusy(); }));
        purchased = ads.Authority()->CaptureSave();
        ASSERT_GT(purchased->CustomersUntilUtc, 0);
        ASSERT_TRUE(purchased->Purchases.empty()) << "the purchase is confirmed";
        const auto* buyer = FindProfile(*purchased, host.Store()->LocalPlayerId());
        ASSERT_NE(buyer, nullptr);
        EXPECT_EQ(buyer->Balance, before + 2 - redeem.ExpectedCost);

        // Well before any periodic checkpoint, with nobody leaving, the file holds the purchase.
        ASSERT_TRUE(playUntil(
            [&] {
                if (host.IsCheckpointWriting()) return false;
                const auto stored = StoredAds(directory);
                const auto* saved = stored ? FindProfile(*stored, buyer->PlayerId) : nullptr;
                return saved != nullptr && saved->Balance == buyer->Balance &&
                       stored->CustomersUntilUtc == purchased->CustomersUntilUtc && stored->Purchases.empty();
            },
            3.0));
        // The host is killed here: its folder as it is now is all a new host finds.
        std::filesystem::copy(directory, killed, std::filesystem::copy_options::recursive);
    }

    auto settings = Host(true);
    settings.SaveDirectory = killed;
    settings.StagedWritePauseSeconds = 0.0;
    Room room(std::move(settings));
    auto& host = *room.Host;
    ASSERT_TRUE(host.Restored().has_value());
    const auto restored = host.Store()->RewardedAds().Authority()->CaptureSave();
    EXPECT_EQ(restored.CustomersUntilUtc, purchased->CustomersUntilUtc) << "the customers bought are restored";
    const auto* buyer = FindProfile(restored, StoreRoomHostPlayerId);
    ASSERT_NE(buyer, nullptr);
    EXPECT_EQ(buyer->Balance, FindProfile(*purchased, StoreRoomHostPlayerId)->Balance) << "and the coupons paid";
    EXPECT_TRUE(restored.Purchases.empty());

    // The write runs on a worker thread, whose real time the frames' clock does not wait for.
    const auto within = [&](const std::function<bool()>& done) {
        return room.StepUntil(
            [&] {
                if (done()) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            },
            3.0);
    };
    const auto& request = host.Store()->RewardedAdsCheckpoint();
    ASSERT_TRUE(request) << "the host's composition hands the session its checkpoint request";
    std::filesystem::remove_all(killed);
    Persistence::Testing::WriteFile(killed, {'x'});
    ::testing::internal::CaptureStderr();
    request();
    const bool failed = within([&] { return !host.Store()->LastCheckpointFailure().empty(); });
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed) << log;
    const auto& shown = host.Store()->LastCheckpointFailure();
    EXPECT_EQ(shown.rfind(StoreDay::StoreDayRuntimeSession::CheckpointFailedTip, 0), 0U) << shown;
    EXPECT_GT(shown.size(), StoreDay::StoreDayRuntimeSession::CheckpointFailedTip.size()) << "with its reason";
    EXPECT_NE(log.find("[Store] Checkpoint failed: "), std::string::npos) << log;

    std::filesystem::remove(killed);
    std::filesystem::create_directories(killed);
    const auto failedAt = host.SavedCheckpointRevision();
    request();
    ASSERT_TRUE(within([&] { return host.SavedCheckpointRevision() > failedAt; }));
    EXPECT_EQ(Stored(killed)->Revision, host.SavedCheckpointRevision());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
