// An advert round in the running store over the rewarded-video driver and a scripted advert process: from the
// earn button to the coupon saved in the personal file, rounds that end without a reward, a result that arrives
// for a personal session that ended, and the host's watching notice as its guests see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "session/store_day/testing/recording_analytics_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/analytics_wiring.hpp"
#include "session/store_day/wiring/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Ads::Integration::IsolatedAdState;
using F = Ads::Shared::IsolatedAdFlags;
using Testing::StoreRoom;

// The advert process: a started advert until the test scripts its end.
struct ScriptedAdProcess final : Ads::Integration::IIsolatedAdProcessApi {
    // The tests end an advert by overwriting these flags, and the next ReadState hands the new
    // value on. The starting value holds neither Terminal nor Verified, so an advert left alone
    // keeps running.
    std::int32_t Flags = F::Started | F::Prepared | F::Loaded | F::Shown;
    std::int32_t Start(const Ads::Integration::MediationSettings&) override { return 7; }
    // The state echoes whichever token is asked for, so it belongs to the advert being polled
    // without this class tracking the 7 that Start gave out.
    std::optional<IsolatedAdState> ReadState(std::int32_t token) override {
        IsolatedAdState state;
        state.token = token;
        state.flags = Flags;
        state.childPid = 10;
        return state;
    }
    void Cancel(std::int32_t) override {}
    void Release(std::int32_t) override {}
    void Detach(std::int32_t) override {}
};

// The advert process's receipt store: the lines it holds and the tickets acknowledged.
struct Receipts final : Ads::Integration::IAdRewardReceiptSource {
    // Reading does not use a line up: it comes back on every read until its ticket is
    // acknowledged.
    std::vector<std::string> Lines;
    std::vector<std::string> Acked;
    std::vector<std::string> ReadRewardReceipts(std::int64_t) override { return Lines; }
    bool AckRewardReceipt(const std::string& ticket, const std::string&, const std::string&) override {
        Acked.push_back(ticket);
        // ReceiptLine puts the ticket first, so a prefix match finds the acknowledged receipt and
        // later reads no longer return it.
        std::erase_if(Lines, [&](const std::string& line) { return line.starts_with(ticket); });
        return true;
    }
};

// One device's tips in the order they were raised. Repeats are kept, so a test can count how often
// a text was shown as well as ask whether it was.
struct RoundTips {
    std::vector<std::string> All;
    bool Saw(std::string_view text) const { return std::find(All.begin(), All.end(), text) != All.end(); }
};

class AdRoundTest : public ::testing::Test {
protected:
    // Both devices get their personal directory, store key and advert driver before the host
    // starts and the guest joins. The last step waits until neither device is busy with coupons,
    // so a test may press the earn button straight away.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("pwk-ad-round-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        options.Rules.WardrobeRows = DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        for (auto* device : {&room->Host(), &room->Guest()}) {
            device->Store->PersonalProgress().ConfigurePersonalDirectory(root / device->Name, protection);
            device->Store->PersonalProgress().ConfigureCareerStoreKey(StoreKey);
            auto& ads = device->Store->RewardedAds();
            ads.ConfigureRewardedVideo(Video(device == &room->Host() ? hostAds : guestAds));
            // The device pointer is captured by value because the loop variable changes, and the
            // text is copied into a string since the view need not outlive the call.
            subscriptions.push_back(ads.Tipped().Subscribe([this, device](std::string_view text, Ui::UiTipKind) {
                (device == &room->Host() ? hostTips : guestTips).All.emplace_back(text);
            }));
        }
        room->StartHost();
        room->Join(room->Guest());
        ASSERT_TRUE(Step([&] { return Ads(room->Host()).CouponBusy() == false && !Ads(room->Guest()).CouponBusy(); }));
    }
    void TearDown() override {
        // The tip handlers go before the room whose stores raise the events, and the room goes
        // before the directory its devices save into. The error code keeps a failed removal from
        // throwing out of the teardown.
        subscriptions.clear();
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Builds the driver around the scripted process. The fixture keeps its own pointer to that
    // process, so flags changed later in a test reach the driver.
    std::shared_ptr<Ads::Integration::IRewardedVideo> Video(const std::shared_ptr<ScriptedAdProcess>& process) {
        Ads::Integration::RewardedVideoOptions options;
        options.Settings = Ads::Integration::MediationSettings{1, "Pellowick", "k", 7,
                                                               Ads::Integration::MediationPlacementKind::Test};
        options.Registration = {1, 100, 200};
        // The driver runs on the room's bench clock, so advert time moves with the stepped frames.
        // An empty room gives 0 instead of being dereferenced.
        options.MonotonicSeconds = [this] { return room ? room->Bench().Now() : 0.0; };
        options.Availability = [] { return std::optional<std::string>(); };
        options.ProcessApi = process;
        return std::make_shared<Ads::Integration::IsolatedMediationRewardedVideo>(std::move(options));
    }
    static RewardedAdsWiring& Ads(Testing::StoreDevice& device) { return device.Store->RewardedAds(); }
    // The balance the device holds in memory, or -1 when there is no profile or no coupon data,
    // which keeps a missing profile apart from a balance of 0.
    static std::int64_t Balance(Testing::StoreDevice& device) {
        const auto profile = device.Store->PersonalProgress().LocalProgress();
        return profile && profile->Coupons ? profile->Coupons->Balance : -1;
    }
    // Loads the personal file again instead of asking the live progress, so comparing it with
    // Balance shows whether a coupon was really saved.
    static std::int64_t SavedBalance(Testing::StoreDevice& device) {
        auto* store = device.Store->PersonalProgress().PersonalStore();
        const auto coupons = store != nullptr ? store->Load().Coupons : std::nullopt;
        return coupons ? coupons->Balance : -1;
    }
    // Steps the room with both devices' per-frame coupon and personal work.
    bool Step(const std::function<bool()>& condition, double seconds = 10.0) {
        // The per-frame work sits inside the condition, so both devices are ticked before each
        // check. A condition that is always false lets the whole time pass, which is how the tests
        // below wait to show that something does not happen.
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
        // A ticket alone is not enough: the coupon request must have settled too, so a test
        // scripts the advert's end only after the reservation is complete.
        return Step([&] { return Ads(device).VideoTicket().has_value() && !Ads(device).AppliedCouponRequest(); });
    }

    // A verified reward of this device's player that the advert process kept: role 0 alone, 1 host, 2 guest.
    static std::string ReceiptLine(Testing::StoreDevice& device, const std::string& ticket, int role) {
        // The account, store and player fields are taken from the device itself, so the receipt
        // matches it and the role is what differs between the cases. The personal store must
        // already be configured, as it is used here without a check.
        auto& personal = device.Store->PersonalProgress();
        using Receipt = Ads::Shared::AdRewardRecoveryReceipt;
        return ticket + "|" + Receipt::Hash(personal.PersonalStore()->AccountId()) + "|" + StoreKey + "|" +
               Receipt::Hash(device.Store->LocalPlayerId()) + "|" + std::string(32, 'e') + "|" +
               std::to_string(role) + "|3|200|" + std::to_string(personal.AdUtcNow() - 60'000) + "|176";
    }
    // The same key goes to both devices in SetUp and into each receipt line, so a receipt is never
    // foreign because of its store.
    static inline const std::string StoreKey = std::string(64, 'c');

    // A fresh GUID gives each test its own directory, and each device saves in a subfolder under
    // its name, so no balance carries over from another test.
    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    std::optional<StoreRoom> room;
    std::shared_ptr<ScriptedAdProcess> hostAds = std::make_shared<ScriptedAdProcess>();
    std::shared_ptr<ScriptedAdProcess> guestAds = std::make_shared<ScriptedAdProcess>();
    RoundTips hostTips, guestTips;
    std::vector<Foundation::Subscription> subscriptions;
};

// Closed, but not yet finished. Tests add Verified and Terminal for a rewarded advert, or Terminal
// alone for one that ended without a reward.
constexpr std::int32_t Watched = F::Started | F::Prepared | F::Loaded | F::Shown | F::Closed;

TEST_F(AdRoundTest, AVerifiedAdvertEndsInACouponSavedInThePersonalFile) {
    for (auto* device : {&room->Guest(), &room->Host()}) {
        SCOPED_TRACE(device->Name);
        auto& process = device == &room->Host() ? *hostAds : *guestAds;
        const auto& tips = device == &room->Host() ? hostTips : guestTips;
        const auto before = Balance(*device);
        // Balance gives -1 for missing coupon data, and without this check a change from -1 to 0
        // would pass below as one coupon earned.
        ASSERT_GE(before, 0);
        ASSERT_TRUE(Ads(*device).EarnCoupon());
        EXPECT_FALSE(Ads(*device).EarnCoupon()) << "one round at a time";
        ASSERT_TRUE(Watching(*device)) << "the replicated reservation starts the advert";
        EXPECT_TRUE(Ads(*device).CouponBusy());
        EXPECT_EQ(Ads(*device).CouponPendingLabel(), "等待广告结束…");
        EXPECT_EQ(Balance(*device), before) << "nothing is earned while the advert runs";

        process.Flags = Watched | F::Verified | F::Terminal;
        ASSERT_TRUE(Step([&] { return tips.Saw(RewardedAdsWiring::CouponEarnedText); }));
        EXPECT_EQ(Balance(*device), before + 1);
        EXPECT_EQ(SavedBalance(*device), before + 1) << "the coupon is shown only once the file holds it";
        EXPECT_TRUE(Step([&] { return !Ads(*device).CouponBusy(); }));
        EXPECT_FALSE(Ads(*device).VideoTicket());
        process.Flags = F::Started | F::Prepared | F::Loaded | F::Shown;
    }
    EXPECT_TRUE(hostTips.Saw(RewardedAdsWiring::HostWaitText)) << "the room's host is told its guests wait";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::HostWaitText));
}

TEST_F(AdRoundTest, ARoundIsReportedStepByStepUnderOneAttempt) {
    auto& guest = room->Guest();
    // The recorder is attached before the button is pressed, because the click is itself the first
    // expected stage.
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    guest.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    // The tip alone is not the end of the round; waiting for the busy state to clear as well lets
    // the claim finish before the events are read.
    ASSERT_TRUE(Step([&] { return guestTips.Saw(RewardedAdsWiring::CouponEarnedText) && !Ads(guest).CouponBusy(); }));

    std::vector<std::string> stages;
    // A set folds equal ids together, so a size of 1 means all the recorded stages share one
    // attempt.
    std::set<std::string> attempts;
    for (const auto* event : front->Named("ad_flow")) {
        stages.push_back(event->Get<std::string>("stage"));
        attempts.insert(event->Get<std::string>("ad_attempt_id"));
        EXPECT_EQ(event->Get<std::string>("source"), "welfare");
    }
    // The advert process's own stages come between the reservation and the result.
    EXPECT_EQ(stages, (std::vector<std::string>{"entry_clicked", "eligibility_passed", "reserve_submitted",
                                                "initialized", "loaded", "show_accepted", "reward_verified", "closed",
                                                "verified", "claim_submitted"}));
    EXPECT_EQ(attempts.size(), 1u) << "one attempt names every step";
    std::vector<std::string> actions;
    for (const auto* event : front->Named("coupon_action_requested")) {
        actions.push_back(event->Get<std::string>("action"));
    }
    // A round makes two coupon requests: the reservation before the advert and the claim after its
    // reward is verified.
    EXPECT_EQ(actions, (std::vector<std::string>{"Reserve", "Claim"}));
    const auto results = front->Named("ad_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->Get<std::string>("action"), "verified");
    EXPECT_EQ(front->Named("ad_requested").size(), 1u);
}

TEST_F(AdRoundTest, AnAdvertWithoutARewardIsCancelledAndEarnsNothing) {
    auto& guest = room->Guest();
    const auto before = Balance(guest);
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    // The id is kept now, while the device still holds the ticket, so its removal can be looked
    // for after the round.
    const auto ticket = Ads(guest).VideoTicket()->Id;
    guestAds->Flags = Watched | F::Terminal;  // closed before the reward
    // Looks in the guest's replicated state and not at its local ticket, so the wait ends only
    // when the cancellation has come back through replication.
    auto ticketGone = [&] {
        const auto state = Ads(guest).Replica()->Capture();
        return std::none_of(state.Tickets.begin(), state.Tickets.end(), [&](const auto& t) { return t.Id == ticket; });
    };
    ASSERT_TRUE(Step([&] { return ticketGone() && !Ads(guest).CouponBusy(); })) << "the ticket is cancelled";
    EXPECT_EQ(Balance(guest), before);
    EXPECT_FALSE(guestTips.All.empty()) << "the advert's own message is shown";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::CouponEarnedText));
}

TEST_F(AdRoundTest, AResultForAnEndedPersonalSessionIsDropped) {
    auto& guest = room->Guest();
    auto& personal = guest.Store->PersonalProgress();
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    guest.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    const auto before = Balance(guest);
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    // The player leaves the room while the advert is on screen: the personal session ends.
    ASSERT_NE(personal.PreservePersonalDeparture(), PersonalProgressWiring::DepartureSafety::Unsafe);
    // The departure is preserved first and the session closed after it, both while the advert is
    // still running, so the verified result scripted next belongs to a session that is gone.
    ASSERT_TRUE(personal.SessionClosed());
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    ASSERT_TRUE(Step([&] { return guestTips.Saw(RewardedAdsWiring::DroppedResultText); }));
    room->StepFor(2.0);
    EXPECT_EQ(Balance(guest), before) << "the reward of the ended session is not applied";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::CouponEarnedText));
    // The drop is reported under its own event in place of ad_result, so the round does not count
    // as a finished one.
    ASSERT_EQ(front->Named("ad_result_dropped_session_changed").size(), 1u);
    EXPECT_TRUE(front->Named("ad_result").empty());
}

TEST_F(AdRoundTest, ALostRewardIsClaimedOnlyByTheDeviceThatMayClaimIt) {
    // Only the host with a receipt earned as host recovers the coupon. A guest is refused even
    // when the receipt's role is its own, and a host is refused one earned as a guest.
    const struct {
        bool Host;
        int Role;
        bool Recovered;
    } cases[] = {{true, 1, true}, {true, 2, false}, {false, 2, false}, {false, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Host ? "host" : "guest") + " role " + std::to_string(c.Role));
        auto& device = c.Host ? room->Host() : room->Guest();
        const auto& tips = c.Host ? hostTips : guestTips;
        auto receipts = std::make_shared<Receipts>();
        auto ticket = Crypto::NewGuidHex();
        // The cast to unsigned char matters because tolower is undefined for negative values.
        std::transform(ticket.begin(), ticket.end(), ticket.begin(), [](unsigned char ch) { return std::tolower(ch); });
        receipts->Lines.push_back(ReceiptLine(device, ticket, c.Role));
        const auto before = Balance(device);
        Ads(device).ConfigureAdRewardReceipts(receipts);
        if (c.Recovered) {
            ASSERT_TRUE(Step([&] { return tips.Saw(RewardedAdsWiring::RecoveredText); }));
            EXPECT_EQ(SavedBalance(device), before + 1);
            EXPECT_EQ(receipts->Acked, std::vector<std::string>{ticket}) << "acknowledged once the file holds it";
        } else {
            // Nothing signals a refusal, so the full 7 seconds are run to leave time for repeated
            // reads.
            Step([] { return false; }, 7.0);
            EXPECT_EQ(Balance(device), before);
            EXPECT_TRUE(receipts->Acked.empty());
            EXPECT_EQ(std::count(tips.All.begin(), tips.All.end(), RewardedAdsWiring::GuestLateRewardText), 1)
                << "told once, though the receipt is read again";
        }
        // The source is detached and the tips emptied before the next case. The last two cases
        // both use the guest, so without this the second would count the late-reward text twice
        // and fail.
        Ads(device).ConfigureAdRewardReceipts(nullptr);
        hostTips.All.clear();
        guestTips.All.clear();
    }
}

TEST_F(AdRoundTest, TheHostsWatchingNoticePulsesFasterWhileItWatches) {
    std::vector<std::pair<double, std::string>> notices;
    // Declared after the list it fills, so the subscription is destroyed first and cannot write to
    // a dead vector.
    auto seen = room->Guest().Router().AuthorityEphemeralReceived().Subscribe(
        [&](const Networking::Protocol::EphemeralMessage& message) {
            if (message.StateTypeId == Ads::Shared::AdRoomNoticeState::StateType) {
                notices.emplace_back(room->Bench().Now(), message.Payload);
            }
        });
    auto pulses = [&](std::string_view payload, double from) {
        return std::count_if(notices.begin(), notices.end(),
                             [&](const auto& n) { return n.first >= from && n.second == payload; });
    };
    Step([] { return false; }, 6.0);
    EXPECT_GE(pulses("0", 0.0), 1);
    EXPECT_FALSE(Ads(room->Guest()).RoomHostWatching());

    ASSERT_TRUE(Ads(room->Host()).EarnCoupon());
    ASSERT_TRUE(Watching(room->Host()));
    // The 1 second limit is well below the 5 second idle interval, so a start that waited for the
    // next idle pulse would normally miss it.
    ASSERT_TRUE(Step([&] { return Ads(room->Guest()).RoomHostWatching(); }, 1.0)) << "at once when it starts";
    const double watching = room->Bench().Now();
    Step([] { return false; }, 4.0);
    // Four seconds at one pulse a second give about 4; the bounds of 3 and 5 allow for a pulse
    // falling on either edge of the window.
    const auto fast = pulses("1", watching);
    EXPECT_GE(fast, 3) << "about once a second while watching";
    EXPECT_LE(fast, 5);

    hostAds->Flags = Watched | F::Verified | F::Terminal;
    ASSERT_TRUE(Step([&] { return !Ads(room->Guest()).RoomHostWatching(); }, 2.0));
    const double idle = room->Bench().Now();
    Step([] { return false; }, 8.0);
    // Eight seconds at one pulse every 5 hold one or two: a first pulse 4 seconds in leaves no
    // room for another, while one at 1 second is followed by one at 6.
    const auto slow = pulses("0", idle);
    EXPECT_GE(slow, 1);
    EXPECT_LE(slow, 2) << "every 5 seconds when not watching";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
