/*
 * Builds a two-device room whose adverts are scripted, so a test decides how each advert ends and
 * then steps the room until the effects show. SetUp connects a rewarded-video driver to each
 * device before the host starts and the guest joins, and finishes once neither side is busy with
 * coupons. Step drives everything afterwards: in each frame it ticks personal progress and then
 * advert presentation on both devices before it asks the condition. Tests steer a round through
 * the process flags and read the outcome from the recorded tips, the live balance and the balance
 * loaded from the personal store.
 */
#pragma once

// The room an advert round test plays in: a host and a guest, each with a personal folder, a rewarded-video driver
// over a scripted advert process (connected to the store as the application connects it), a log and the tips each
// device shows; and a receipt store the test fills.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "engine/core/log.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::AdRoundTesting {


namespace Ads = Features::RewardedAds;
using Ads::Integration::IsolatedAdState;
using F = Ads::Shared::IsolatedAdFlags;
using Testing::StoreRoom;

// The advert process: a started advert until the test scripts its end.
struct ScriptedAdProcess final : Ads::Integration::IIsolatedAdProcessApi {
    // ReadState reports these flags unchanged on every call. Nothing here advances or resets them,
    // so an ended round stays ended until the test writes the running value back.
    std::int32_t Flags = F::Started | F::Prepared | F::Loaded | F::Shown;
    std::int32_t Start(const Ads::Integration::MediationSettings&) override { return 7; }
    std::optional<IsolatedAdState> ReadState(std::int32_t token) override {
        // The token is echoed rather than compared with the 7 from Start, so the state always
        // matches the token it was asked for.
        IsolatedAdState state;
        state.token = token;
        state.flags = Flags;
        state.childPid = 10;
        return state;
    }
    // Cancel, Release and Detach leave Flags alone; a cancelled advert still reads as running
    // unless the test says otherwise.
    void Cancel(std::int32_t) override {}
    void Release(std::int32_t) override {}
    void Detach(std::int32_t) override {}
};

// The advert process's receipt store: the lines it holds and the tickets acknowledged.
struct Receipts final : Ads::Integration::IAdRewardReceiptSource {
    std::vector<std::string> Lines;
    std::vector<std::string> Acked;
    // The same lines come back on every read until they are acknowledged, which lets a test see
    // how repeated reads of one receipt are handled.
    std::vector<std::string> ReadRewardReceipts(std::int64_t) override { return Lines; }
    // Matching by prefix works because ReceiptLine puts the ticket first. A second acknowledgement
    // of the same ticket removes nothing but is still recorded in Acked.
    bool AckRewardReceipt(const std::string& ticket, const std::string&, const std::string&) override {
        Acked.push_back(ticket);
        std::erase_if(Lines, [&](const std::string& line) { return line.starts_with(ticket); });
        return true;
    }
};

struct RoundTips {
    std::vector<std::string> All;
    // Compares whole tips, not parts of them, so a tip with extra text around the wanted one does
    // not count.
    bool Saw(std::string_view text) const { return std::find(All.begin(), All.end(), text) != All.end(); }
};

class AdRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh folder name per test keeps saved balances of one test out of the next.
        root = std::filesystem::temp_directory_path() / ("pwk-ad-round-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        options.Rules.WardrobeRows = DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        options.StoreKey = StoreKey;
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        for (auto* device : {&room->Host(), &room->Guest()}) {
            auto& ads = device->Store->RewardedAds();
            // The driver is in place before StartHost and Join, so no part of the session runs
            // without it.
            ads.ConfigureRewardedVideo(Video(ads, device == &room->Host() ? hostAds : guestAds));
            device->Store->SetLogger(logger);
            // The device pointer is captured by value because the loop variable changes; the
            // stored subscription keeps the callback connected until TearDown.
            subscriptions.push_back(ads.Tipped().Subscribe([this, device](std::string_view text, Ui::UiTipKind) {
                (device == &room->Host() ? hostTips : guestTips).All.emplace_back(text);
            }));
        }
        room->StartHost();
        room->Join(room->Guest());
        ASSERT_TRUE(Step([&] { return Ads(room->Host()).CouponBusy() == false && !Ads(room->Guest()).CouponBusy(); }));
    }
    void TearDown() override {
        // The tip callbacks go first, then the room, and the folder last, so the room is gone
        // before the files it used are deleted. The error code overload keeps a failed removal
        // from throwing.
        subscriptions.clear();
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::shared_ptr<Ads::Integration::IRewardedVideo> Video(RewardedAdsWiring& ads,
                                                            const std::shared_ptr<ScriptedAdProcess>& process) {
        Ads::Integration::RewardedVideoOptions options;
        // Adds the store's round, gap and receipt callbacks. It has to happen before the options
        // are moved into the driver below.
        ads.ConnectRewardedVideo(options);
        options.Settings = Ads::Integration::MediationSettings{1, "Pellowick", "k", 7,
                                                               Ads::Integration::MediationPlacementKind::Test};
        options.Registration = {1, 100, 200};
        // Uses the room's own clock, so advert timing follows the stepped time and not the wall
        // clock.
        options.MonotonicSeconds = [this] { return room ? room->Bench().Now() : 0.0; };
        options.Availability = [] { return std::optional<std::string>(); };
        // The driver shares this object with the fixture, so a change to Flags is seen at the
        // driver's next ReadState.
        options.ProcessApi = process;
        return std::make_shared<Ads::Integration::IsolatedMediationRewardedVideo>(std::move(options));
    }
    static RewardedAdsWiring& Ads(Testing::StoreDevice& device) { return device.Store->RewardedAds(); }
    // Returns -1 when there is no profile or no coupon record, which keeps a missing balance apart
    // from a balance of 0.
    static std::int64_t Balance(Testing::StoreDevice& device) {
        const auto profile = device.Store->PersonalProgress().LocalProgress();
        return profile && profile->Coupons ? profile->Coupons->Balance : -1;
    }
    static std::int64_t SavedBalance(Testing::StoreDevice& device) {
        // Loads from the personal store instead of asking the running profile, so it shows what
        // was saved; -1 again means that nothing was there to read.
        auto* store = device.Store->PersonalProgress().PersonalStore();
        const auto coupons = store != nullptr ? store->Load().Coupons : std::nullopt;
        return coupons ? coupons->Balance : -1;
    }
    // Steps the room with both devices' per-frame coupon and personal work.
    bool Step(const std::function<bool()>& condition, double seconds = 10.0) {
        return room->StepUntil([&] {
            const double now = room->Bench().Now();
            for (auto* device : {&room->Host(), &room->Guest()}) {
                device->Store->PersonalProgress().Tick(now);
                Ads(*device).TickPresentation(StoreRoom::FrameSeconds);
            }
            return condition();
        }, seconds);
    }
    bool Watching(Testing::StoreDevice& device) {
        // A ticket alone is not enough: the applied coupon request must also be cleared before the
        // test scripts the advert's end.
        return Step([&] { return Ads(device).VideoTicket().has_value() && !Ads(device).AppliedCouponRequest(); });
    }

    // A verified reward of this device's player that the advert process kept: role 0 alone, 1 host, 2 guest.
    static std::string ReceiptLine(Testing::StoreDevice& device, const std::string& ticket, int role) {
        // The fields are joined by bars with the ticket first. Account and player appear only as
        // hashes, and the time lies 60'000 before the device's own advert clock.
        auto& personal = device.Store->PersonalProgress();
        using Receipt = Ads::Shared::AdRewardRecoveryReceipt;
        return ticket + "|" + Receipt::Hash(personal.PersonalStore()->AccountId()) + "|" + StoreKey + "|" +
               Receipt::Hash(device.Store->LocalPlayerId()) + "|" + std::string(32, 'e') + "|" +
               std::to_string(role) + "|3|200|" + std::to_string(personal.AdUtcNow() - 60'000) + "|176";
    }
    // Goes both into the room options and into ReceiptLine, so a built receipt names the store
    // that the room is playing.
    static inline const std::string StoreKey = std::string(64, 'c');

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    // Optional because the options are only ready in SetUp, and so that TearDown can destroy the
    // room before it removes the folder.
    std::optional<StoreRoom> room;
    std::shared_ptr<ScriptedAdProcess> hostAds = std::make_shared<ScriptedAdProcess>();
    std::shared_ptr<ScriptedAdProcess> guestAds = std::make_shared<ScriptedAdProcess>();
    RoundTips hostTips, guestTips;
    std::vector<Foundation::Subscription> subscriptions;
    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    std::shared_ptr<Engine::Logger> logger = std::make_shared<Engine::Logger>(log);
};

// Neither Verified nor Terminal is included: a test adds Terminal to end the round and Verified as
// well to end it with a reward.
constexpr std::int32_t Watched = F::Started | F::Prepared | F::Loaded | F::Shown | F::Closed;

}  // namespace Quorvane::Pellowick::Session::StoreDay::AdRoundTesting
