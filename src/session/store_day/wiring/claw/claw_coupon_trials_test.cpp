// The employee trial the coupon hints offer: which restocking work counts as waiting, the client's quote against
// the host's, and a prompt redemption that never sends a stale quote or one the player has not earned.

#include <gtest/gtest.h>

#include <filesystem>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/rewarded_ads/cashier_trial_quotes.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Employees::Shared::EmployeeRole;
using Features::Inventory::Shared::InventorySnapshotDto;

// The first case meets every condition, and each of the others spoils one, so a failure names the
// condition that was lost.
TEST(CouponTrialWork, ARestockerHasWorkOnlyForAStoredBoxWhoseProductALaneLacks) {
    // Builds a store with one box and one lane of capacity 10; a quantity of 10 therefore means a
    // full lane.
    const auto inventory = [](std::string boxSlot, std::int32_t units, std::string laneProduct, std::int32_t quantity) {
        InventorySnapshotDto snapshot;
        snapshot.Boxes.push_back({});
        snapshot.Boxes.back().BoxEntityId = "box.1";
        snapshot.Boxes.back().ProductId = "milk";
        snapshot.Boxes.back().BoxStorageSlotId = std::move(boxSlot);
        snapshot.Boxes.back().RemainingQuantity = units;
        snapshot.Shelves.push_back({});
        snapshot.Shelves.back().Lanes.push_back({"lane.1", std::move(laneProduct), quantity, 10, 1});
        return snapshot;
    };
    const struct {
        const char* Name;
        InventorySnapshotDto Inventory;
        bool Work;
    } cases[] = {
        {"stored box, lane short", inventory("rack.1", 4, "milk", 3), true},
        {"box on the floor", inventory("", 4, "milk", 3), false},
        {"empty box", inventory("rack.1", 0, "milk", 3), false},
        {"lane full", inventory("rack.1", 4, "milk", 10), false},
        {"lane of another product", inventory("rack.1", 4, "bread", 3), false},
        {"unlabelled lane", inventory("rack.1", 4, "", 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClawCouponWiring::RestockWorkWaiting(c.Inventory), c.Work) << c.Name;
    }
}

// Runs a host and one joined guest in a single room, with real employee, licence and progression
// tables, so a test can compare the guest's quotes with the host's answers. Each test gets its own
// room and its own folder for personal saves.
class CouponTrialRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps tests that run at the same time out of each other's saves.
        root = std::filesystem::temp_directory_path() / ("pwk-trials-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        const auto& catalog = DataTables::Testing::DefaultCatalog();
        options.Rules.WardrobeRows = catalog.Load<DataTables::WardrobeItemData>("wardrobe");
        options.Rules.EmployeeRules = catalog.Load<DataTables::EmployeeRuleData>("employees");
        options.Rules.LicenceRules = Features::Progression::Testing::DefaultLicenseRows();
        options.Rules.Progression = Features::Progression::Testing::DefaultProgression();
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        // Quotes depend on replicas and on the imported profile, so no test body starts before
        // both have arrived.
        ASSERT_TRUE(Step([&] { return Guest().Store->PersonalProgress().Imported() && room->Settled(); }));
    }
    void TearDown() override {
        // The room goes first, so that nothing still uses the folder when it is deleted. The error
        // code keeps a failed deletion from throwing out of the teardown.
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    Testing::StoreDevice& Guest() { return room->Guest(); }
    ClawCouponWiring& Trials() { return Guest().Store->ClawCoupons(); }
    // Ticks the personal, advert and coupon wiring of both devices by hand before each check of
    // the condition. Returns whether the condition held within the given number of seconds.
    bool Step(const std::function<bool()>& condition, double seconds = 10.0) {
        return room->StepUntil([&] {
            const double now = room->Bench().Now();
            for (auto* device : {&room->Host(), &room->Guest()}) {
                device->Store->PersonalProgress().Tick(now);
                device->Store->RewardedAds().TickPresentation(Testing::StoreRoom::FrameSeconds);
                device->Store->ClawCoupons().TickPresentation(Testing::StoreRoom::FrameSeconds);
            }
            return condition();
        }, seconds);
    }

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    // Declared last and therefore destroyed first, before the protection and the path it was built
    // with.
    std::optional<Testing::StoreRoom> room;
};

// Follows a trial from quote to redemption on the guest: the same answer as the host for every
// role, then a stale quote, then one the balance cannot cover. Neither of the last two may leave a
// request in flight.
TEST_F(CouponTrialRoomTest, TheGuestQuotesAsTheHostChecksAndNeverSendsAStaleOrUnpaidTrial) {
    ASSERT_TRUE(Guest().Store->RewardedAds().CouponRules());
    auto* employees = room->Host().Store->Employees().Authority();
    ASSERT_NE(employees, nullptr);
    for (const auto role : ClawCouponWiring::TrialRoles) {
        SCOPED_TRACE(static_cast<int>(role));
        const auto host = employees->QuoteEmployeeTrial(role);
        const auto guest = Trials().QuoteClientEmployeeTrial(role);
        EXPECT_EQ(guest.BlockReason, host.BlockReason);
        EXPECT_EQ(guest.Available(), host.Available());
        // Matching is checked only for available quotes; for blocked ones the equal reason and
        // availability above are enough.
        if (host.Available()) {
            EXPECT_TRUE(guest.Matches(&host)) << "the host accepts what the guest quotes";
        }
    }

    std::vector<std::string> warnings;
    // The handler writes into warnings by reference; the subscription is declared after the vector
    // and so ends before it.
    auto warned = Trials().Warned().Subscribe([&](std::string_view text) { warnings.emplace_back(text); });
    auto quote = Trials().QuoteClientEmployeeTrial(EmployeeRole::Restocker);
    ASSERT_TRUE(quote.Available()) << quote.BlockReason;
    // One coupon more than the real cost is enough to make the quote differ from a fresh one.
    auto stale = quote;
    stale.Cost += 1;
    Trials().RedeemPromptEmployeeTrial(stale);
    EXPECT_EQ(warnings, std::vector<std::string>{std::string(ClawCouponWiring::TrialChangedText)});
    // A fresh quote the balance does not cover opens the panel on the trial instead of asking the host.
    Trials().RedeemPromptEmployeeTrial(quote);
    EXPECT_FALSE(Guest().Store->RewardedAds().CouponRequestInFlight());
    auto& panel = Guest().Store->WelfarePanel();
    // The panel must hold the very terms of the prompt, so that the player continues with the same
    // offer.
    ASSERT_TRUE(panel.TrialDialogQuote().has_value());
    EXPECT_TRUE(panel.TrialDialogQuote()->Matches(&quote));
    EXPECT_EQ(panel.Selection(), Features::RewardedAds::Shared::CouponBenefit::EmployeeTrial);
    // Closing the dialog has to drop the quote, or a later redemption could still act on it.
    panel.CouponDialogClosed();
    EXPECT_FALSE(panel.TrialDialogQuote().has_value());
    // The dialog of a trial whose quote changed meanwhile is not confirmed.
    std::vector<std::string> panelWarnings;
    auto panelWarned = panel.Warned().Subscribe([&](std::string_view text) { panelWarnings.emplace_back(text); });
    // The panel accepts the stale quote when it is chosen; the comparison comes at redemption,
    // which warns once and sends nothing.
    panel.ChooseEmployeeTrial(stale);
    panel.RedeemSelectedCoupon();
    EXPECT_EQ(panelWarnings, std::vector<std::string>{"试用信息已更新，请返回重新选择"});
    EXPECT_FALSE(Guest().Store->RewardedAds().CouponRequestInFlight());

    // Nobody served a checkout by hand: the prompt is neither counted towards nor marked shown.
    EXPECT_FALSE(Trials().TryMarkTrialHintShown());
    // The condition is never true, so this simply lets five seconds of frames pass.
    Step([] { return false; }, 5.0);
    // Exactly zero, since no frame counted as normal business without a checkout served by hand.
    EXPECT_EQ(Trials().PromptDelay().Seconds, 0.0);
    EXPECT_EQ(Trials().OpenTrialPrompt(), nullptr);
}

// Compares the guest's cashier quote with the host's field by field, then follows its description
// into the welfare panel.
TEST_F(CouponTrialRoomTest, TheGuestsCashierTrialQuoteIsTheHostsAndTheDialogDescribesIt) {
    auto* employees = room->Host().Store->Employees().Authority();
    ASSERT_NE(employees, nullptr);
    const auto host = employees->QuoteCashierTrial();
    const auto guest = Trials().QuoteClientCashierTrial();
    ASSERT_TRUE(guest.has_value());
    EXPECT_EQ(guest->BlockReason, host.BlockReason);
    EXPECT_EQ(guest->Mode, host.Mode);
    EXPECT_EQ(guest->TrialLevel, host.TrialLevel);
    // Same is false for unavailable quotes even when they are equal, so it has to agree with the
    // host's availability.
    EXPECT_TRUE(CashierTrialQuotes::Same(guest, host) == host.Available());

    // The panel's dialog shows the quote's description; the list entry stays disabled.
    auto& panel = Guest().Store->WelfarePanel();
    const auto described = Trials().CashierTrialDescription(guest);
    // The syncing text stands for a missing quote; seeing it here would mean the quote never
    // reached the description.
    EXPECT_NE(described, CashierTrialQuotes::SyncingText);
    panel.OpenCouponWelfare();
    panel.ChooseCouponBenefit(Features::RewardedAds::Shared::CouponBenefit::CashierTrial);
    if (const auto& dialog = panel.LastDialog()) {
        // Only the beginning is compared, because the note may carry more text after the
        // description.
        EXPECT_EQ(dialog->Note.substr(0, described.size()), described);
    }
}

// Checks the text for each kind of quote. A missing quote gives the syncing text, a blocked one
// its reason, a hire only the level, and an overlay the employee with the old and new levels.
TEST(CashierTrialDescription, FollowsTheQuotesModeAndTheTargetEmployee) {
    using Quote = CashierTrialQuotes::Quote;
    using Features::Employees::Shared::EmployeeTrialMode;
    Quote hire{EmployeeTrialMode::Hire, "", 0, 3, ""};
    Quote overlay{EmployeeTrialMode::Overlay, "employee.7", 1, 3, ""};
    // No employee in the list has this id, so the description falls back to the id itself, with
    // its angle brackets replaced as in a name.
    Quote unknown{EmployeeTrialMode::Overlay, "employee<9>", 2, 4, ""};
    Quote blocked = Features::Employees::Shared::EmployeeTrialRules::Blocked("已有试用员工");
    Features::Employees::Shared::EmployeeState named;
    named.Id = "employee.7";
    named.Role = EmployeeRole::Cashier;
    // Angle brackets in a player's chosen name must not reach the text as markup; the loop below
    // builds the expected form with look-alike characters.
    named.CustomName = "A<b>";
    const std::vector<Features::Employees::Shared::EmployeeState> staff{named};
    const auto shownName = Features::Employees::Shared::EmployeeIdentityRules::Name(named);
    std::string escaped;
    for (const char c : shownName) {
        escaped += c == '<' ? std::string("\u2039") : c == '>' ? std::string("\u203A") : std::string(1, c);
    }
    struct Case {
        const char* Name;
        std::optional<Quote> Given;
        std::string Text;
    };
    const Case cases[] = {
        {"no quote", std::nullopt, "正在同步试用信息"},
        {"blocked", blocked, "已有试用员工"},
        {"hire", hire, "Lv.3 收银员 · 10 分钟"},
        {"overlay", overlay, escaped + " · Lv.1 → Lv.3\n临时代班 10 分钟"},
        {"overlay of an employee not replicated", unknown, "employee\u2039" "9\u203A · Lv.2 → Lv.4\n临时代班 10 分钟"},
    };
    for (const auto& c : cases) {
        // 659 seconds are 10 minutes and 59 seconds, and the text says 10: started minutes are not
        // rounded up.
        EXPECT_EQ(CashierTrialQuotes::Description(c.Given, staff, 600 + 59), c.Text) << c.Name;
    }
    EXPECT_TRUE(CashierTrialQuotes::Same(overlay, overlay));
    EXPECT_FALSE(CashierTrialQuotes::Same(overlay, unknown));
    EXPECT_FALSE(CashierTrialQuotes::Same(blocked, blocked)) << "an unavailable quote offers nothing";
    EXPECT_FALSE(CashierTrialQuotes::Same(std::nullopt, hire));
}

// Asks for icons before and after the scene has employee art, then removes one icon to see the
// fallback.
TEST_F(CouponTrialRoomTest, ThePromptShowsTheRoleIconOfTheScenesEmployeeCatalog) {
    namespace Scene = Features::Employees::Client::Scene;
    auto& host = room->Host();  // the device with a bound scene
    auto& trials = host.Store->ClawCoupons();
    for (const auto role : ClawCouponWiring::TrialRoles) {
        EXPECT_EQ(trials.TrialRoleIcon(role), nullptr) << "the scene brings no employee art";
    }
    auto& employees = host.Engine->Scenes().ActiveScene().CreateObject("[Employees]");
    const auto catalog = Scene::EmployeeArt::CreateCatalog(std::make_shared<Engine::Shader>("Pellowick/Lit"));
    // The scene shares this catalog object with the test, so the erase further down is visible to
    // the next lookup.
    employees.AddComponent<Scene::EmployeeSceneRoot>().Catalog = catalog;
    for (const auto role : ClawCouponWiring::TrialRoles) {
        SCOPED_TRACE(static_cast<int>(role));
        const auto icon = trials.TrialRoleIcon(role);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon, catalog->Icons.at(role));
    }
    catalog->Icons.erase(EmployeeRole::Security);
    EXPECT_EQ(trials.TrialRoleIcon(EmployeeRole::Security), catalog->Icons.at(EmployeeRole::Restocker))
        << "a role without its own icon shows the restocker's";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
