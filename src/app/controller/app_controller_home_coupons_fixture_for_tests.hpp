#pragma once

// The home coupons' test fixture: a signed-in controller over a real personal progress file, with a scripted
// home video, advert receipts, welfare panel and lobby view, and the clocks in the test's hands.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller::Testing {

namespace HomeFs = std::filesystem;
namespace Ads = Features::RewardedAds;
namespace Personal = Features::Personal;

// One advert round at a time; the test ends it.
struct HomeVideoScript {
    // Handed out by UnavailableReason alone; Show does not look at it, so the caller has to ask
    // before it shows.
    std::string Unavailable;
    std::vector<Ads::Shared::RewardedAdTicket> Shown;
    // Doubles as the busy flag: a round is running exactly while this callback is set.
    Ads::Integration::IRewardedVideo::Finished Running;
    // Running is emptied before the callback is called, so the callback already sees Busy() as
    // false and may start the next round. Needs a running round, as there is no callback to call
    // otherwise.
    void End(bool verified, const std::string& message = {}) { std::exchange(Running, nullptr)(verified, message); }
};

// The controller owns the video, but its whole state lives in the shared script, which the fixture
// can still read once the video is gone.
class HomeScriptedVideo final : public Ads::Integration::IRewardedVideo {
public:
    explicit HomeScriptedVideo(std::shared_ptr<HomeVideoScript> script) : _script(std::move(script)) {}
    bool Busy() const override { return static_cast<bool>(_script->Running); }
    bool IsPresenting() const override { return Busy(); }
    std::string UnavailableReason() const override { return _script->Unavailable; }
    // A refused call leaves no trace, so Shown lists accepted rounds only. The attempt observer
    // and the diagnostic are ignored.
    bool Show(const Ads::Shared::RewardedAdTicket& ticket, Finished finished, ObserveAttempt, Diagnostic) override {
        if (Busy()) return false;
        _script->Shown.push_back(ticket);
        _script->Running = std::move(finished);
        return true;
    }
    void Tick() override {}

private:
    std::shared_ptr<HomeVideoScript> _script;
};

// The advert process's receipt files: lines offered until acknowledged.
class HomeScriptedReceipts final : public Ads::Integration::IAdRewardReceiptSource {
public:
    // Offered again on each read, whatever the argument, until an acknowledgement removes them.
    std::vector<std::string> Lines;
    std::vector<std::string> Acknowledged;
    std::vector<std::string> ReadRewardReceipts(std::int64_t) override { return Lines; }
    // Ticket, account hash and store key must all match for a line to go; a line that does not
    // parse stays. The ticket is noted even when nothing was removed: acknowledging one matching
    // line twice returns true (1 line to 0), then false (0 to 0), and leaves two entries in
    // Acknowledged.
    bool AckRewardReceipt(const std::string& ticket, const std::string& accountHash,
                          const std::string& storeKey) override {
        const auto before = Lines.size();
        std::erase_if(Lines, [&](const std::string& line) {
            const auto receipt = Ads::Shared::AdRewardRecoveryReceipt::Parse(line);
            return receipt && receipt->Ticket == ticket && receipt->AccountHash == accountHash &&
                   receipt->StoreKey == storeKey;
        });
        Acknowledged.push_back(ticket);
        return Lines.size() < before;
    }
};

class HomeScriptedPanel final : public IHomeCouponPanel {
public:
    // ShowWelfare sets this again, so the one panel object can be closed and reopened within a
    // test.
    bool Open = true;
    bool PurchasesShown = true;
    std::vector<HomeCouponPanelState> Presented;
    bool IsOpen() const override { return Open; }
    void Close() override { Open = false; }
    void SetStorePurchasesVisible(bool visible) override { PurchasesShown = visible; }
    void Present(const HomeCouponPanelState& state) override { Presented.push_back(state); }
    // Declines and drops the callback, so an overflow is never confirmed through this panel.
    bool ConfirmMilestoneOverflow(const Ads::Shared::AdCouponProfile*, const Ads::Shared::AdCouponRules&, std::int64_t,
                                  std::function<void()>) override {
        return false;
    }
};

// The lobby view's coupon counter and tips.
class HomeCouponView final : public IZadEziLobbyView {
public:
    // The counter fields keep the latest presentation only, while Tips gathers each error text in
    // order.
    std::string Balance;
    bool Earning = false, Milestone = false;
    std::vector<std::string> Tips;
    void ShowLanding(const std::string&) override {}
    void SetBusy(bool, const std::string&) override {}
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    void SetSignInState(bool, bool) override {}
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    void ShowTransientError(const std::string& text) override { Tips.push_back(text); }
    void PresentCoupons(const std::string& balance, bool earning, bool milestone) override {
        Balance = balance;
        Earning = earning;
        Milestone = milestone;
    }
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

// Two items owned by default and one, outfit-chef, that is not, which leaves the second milestone
// something to grant. Each call builds a new but equal set, so the store, the lobby coupons and
// the panel agree on the ids.
inline std::shared_ptr<const Personal::Shared::WardrobeRules> HomeWardrobe() {
    auto row = [](std::string id, std::int32_t category, bool owned, std::int32_t rarity) {
        DataTables::WardrobeItemData item;
        item.Id = std::move(id);
        item.Category = category;
        item.Available = true;
        item.DefaultOwned = owned;
        item.Rarity = rarity;
        return item;
    };
    return std::make_shared<const Personal::Shared::WardrobeRules>(std::vector<DataTables::WardrobeItemData>{
        row(Personal::Shared::DefaultOutfit, 0, true, 0), row(Personal::Shared::NoHeadwear, 2, true, 0),
        row("outfit-chef", 1, false, 3)});
}

inline DataTables::StoreBalanceData HomeBalance() {
    DataTables::StoreBalanceData balance;
    balance.RewardedAds = Ads::Testing::AdRulesData();
    balance.AdCoupons = Ads::Testing::CouponData();
    // The overrides have to follow the CouponData assignment, which would replace them. The limit
    // of 2 equals the second milestone's count, so both milestones can be reached within it.
    balance.AdCoupons.DailyVideoLimit = 2;
    balance.AdCoupons.MilestoneRewards = {{"milestone-1", 1, "看满1次", 2, "", 0},
                                          {"milestone-2", 2, "看满2次", 1, "outfit-chef", 4}};
    return balance;
}

class HomeCouponsTest : public Engine::Testing::EngineTest {
protected:
    Persistence::Testing::ScratchDirectory _scratch;
    // Made once per fixture: stores opened later in the same test need the same keys to read the
    // file.
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _protection =
        Persistence::Testing::RandomProtection();
    std::shared_ptr<AccountPlatform> _platform = std::make_shared<AccountPlatform>();
    std::shared_ptr<AccountLogout> _logout = std::make_shared<AccountLogout>();
    std::shared_ptr<HomeCouponView> _view = std::make_shared<HomeCouponView>();
    std::shared_ptr<HomeVideoScript> _video = std::make_shared<HomeVideoScript>();
    std::shared_ptr<HomeScriptedReceipts> _receipts = std::make_shared<HomeScriptedReceipts>();
    std::shared_ptr<HomeScriptedPanel> _panel = std::make_shared<HomeScriptedPanel>();
    // Filled when the controller asks for its home video; empty until then.
    ZadEziHomeCouponServices::ReceiptContext _context;
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    Pellowick::Runtime::GameRuntimeBehaviour* _bridge = nullptr;
    // Initialised from _scratch, which therefore has to stay declared above it.
    HomeFs::path _directory = _scratch.Path();
    std::shared_ptr<Personal::Storage::PersonalProgressStore> _store;
    // Real time and UTC move apart: Ticks advances _now alone, so the date changes only when a
    // test changes _utc.
    double _now = 0.0;
    std::int64_t _utc = Ads::Testing::Noon;
    bool _gameplay = false;
    // Changes the services before the controller takes them.
    std::function<void(ZadEziHomeCouponServices&)> _adjust;

    void SetUp() override {
        EngineTest::SetUp();
        _bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        _store = OpenStore();
    }
    // Looks the bridge up afresh instead of using _bridge, so one that is already gone is skipped.
    void TearDown() override {
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
    }

    // Each call gives a separate store object over the same folder, owner, player and keys.
    std::shared_ptr<Personal::Storage::PersonalProgressStore> OpenStore() {
        auto rules = std::make_shared<DataTables::CareerProgressRuleData>();
        rules->TierExperienceThresholds = {100, 300, 600};
        rules->DailyLaborExperienceLimit = 120;
        rules->CouponDailyExchangeLimit = 3;
        return std::make_shared<Personal::Storage::PersonalProgressStore>(_directory, "open-1", HomeWardrobe(),
                                                                         rules, nullptr, "player-1", _protection);
    }

    // A signed-in controller with the home coupon services.
    std::unique_ptr<ZadEziApplicationController> SignedIn() {
        Services::GameOnlineServicesParts parts;
        parts.Platform = _platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        parts.Account = _logout;
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = _bridge;
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.RealTime = [this] { return _now; };
        auto controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        controller->Start();
        auto store = _store;
        // Set before Login, which creates the account through it. The store is captured by value,
        // so giving _store another object later does not change the controller's.
        controller->Operations().CreatePersonalAccount = [store](const Runtime::ZadEziLobbySnapshot&) {
            auto service = std::make_shared<Personal::Sync::PersonalProgressService>(store, nullptr, [] { return 0.0; });
            return std::make_shared<ZadEziPersonalProgressAccount>(service);
        };
        ZadEziHomeCouponServices services;
        services.CreateLobbyCoupons = [this](Personal::Storage::PersonalProgressStore& personal) {
            return std::make_unique<LobbyCouponRewards>(personal, HomeBalance(), HomeWardrobe(), [this] { return _utc; });
        };
        services.LobbyWardrobeRules = [] { return HomeWardrobe(); };
        services.OutfitThumbnail = [](const std::string& outfit) { return "thumb:" + outfit; };
        services.CreateHomeVideo = [this](ZadEziHomeCouponServices::ReceiptContext context) {
            _context = std::move(context);
            return std::make_unique<HomeScriptedVideo>(_video);
        };
        services.Receipts = _receipts;
        services.ShowWelfare = [this] {
            _panel->Open = true;
            return _panel;
        };
        services.GameplayActive = [this] { return _gameplay; };
        services.UtcNow = [this] { return _utc; };
        // Runs after the defaults are filled in, so a test can replace any of them.
        if (_adjust) _adjust(services);
        // Comes before Login, so the services are in place when the account becomes ready.
        controller->HomeCoupons().Configure(std::move(services));
        controller->Login();
        StepFrames(3);
        // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value; a failed
        // sign-in still hands the controller back.
        EXPECT_TRUE(controller->AccountReady());
        return controller;
    }
    // The coupon ticks of `seconds` of unscaled time, 0.5 s apart.
    void Ticks(ZadEziApplicationController& controller, double seconds) {
        // Runs in whole steps and may pass the end: from 0, 1.2 seconds gives ticks at 0.5, 1.0
        // and 1.5 and leaves _now at 1.5. No engine frames are stepped.
        for (double end = _now + seconds; _now < end;) {
            _now += 0.5;
            controller.HomeCoupons().TickLobbyCoupons();
        }
    }
    Ads::Shared::AdCouponProfile Stored() {
        const auto profile = OpenStore()->Load();  // what is on disk
        // A file without coupons reads as a new profile, so the two cases look alike to the test.
        return profile.Coupons.value_or(Ads::Shared::AdCouponProfile::New("player-1"));
    }
    // A receipt line the advert process writes for a round that it verified.
    static std::string ReceiptLine(const std::string& context, std::int64_t at) {
        // For context "c" and time 1000 this gives "c|880001|1000|176".
        return context + "|880001|" + std::to_string(at) + "|176";
    }
    // Saves the change as the direct successor of the stored profile, for example revision 4 to 5.
    // The revision is set after the change, so the callback cannot disturb it, and the lineage is
    // advanced from the profile as it was before.
    void Seed(const std::function<void(Personal::Shared::PersonalProgressProfile&)>& change) {
        const auto before = _store->Load();
        auto next = before;
        change(next);
        next.SetRevision(before.Revision + 1);
        Personal::Shared::PersonalProgressLineage::Advance(next, before);
        _store->Save(next);
    }
    // Opens the panel and plays one advert to its verified end.
    std::string WatchVerified(ZadEziApplicationController& controller) {
        _view->Events().CouponsRequested.Raise();
        _panel->EarnRequested.Raise();
        // Shown gathers over the whole test, so this helper fits only the first advert.
        EXPECT_EQ(_video->Shown.size(), 1u);
        EXPECT_TRUE(controller.LobbyAdBusy());
        // Runs the controller's callback before returning, so its direct effects can be checked at
        // once.
        _video->End(true);
        return _video->Shown.back().Id;
    }
};


}  // namespace Quorvane::Pellowick::App::Controller::Testing
