// The rewarded-ad authority's host work in a running room: the maintenance plan that aborts a claw attempt the claw
// authority lost (one at a time), and the employees' coupon benefits planned by the employee authority.

#include <gtest/gtest.h>

#include <filesystem>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using Testing::StoreRoom;

class RewardedAdsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("pwk-ads-host-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        const auto& catalog = DataTables::Testing::DefaultCatalog();
        options.Rules.WardrobeRows = catalog.Load<DataTables::WardrobeItemData>("wardrobe");
        options.Rules.EmployeeRules = catalog.Load<DataTables::EmployeeRuleData>("employees");
        options.Rules.LicenceRules = Features::Progression::Testing::DefaultLicenseRows();
        options.Rules.Progression = Features::Progression::Testing::DefaultProgression();
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        options.StoreKey = std::string(64, 'a');
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        ASSERT_TRUE(Step([&] {
            return room->Host().Store->PersonalProgress().Imported() &&
                   room->Guest().Store->PersonalProgress().Imported();
        }));
    }
    void TearDown() override {
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    RewardedAdsWiring& Host() { return room->Host().Store->RewardedAds(); }
    // Steps the room with both devices' personal work; the host's advert frame only when asked.
    bool Step(const std::function<bool()>& condition, bool hostFrames = false, double seconds = 10.0) {
        return room->StepUntil([&] {
            const double now = room->Bench().Now();
            room->Host().Store->PersonalProgress().Tick(now);
            room->Guest().Store->PersonalProgress().Tick(now);
            if (hostFrames) {
                Host().TickPresentation(StoreRoom::FrameSeconds);
            }
            return condition();
        }, seconds);
    }

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    std::optional<StoreRoom> room;
};

TEST_F(RewardedAdsHostTest, AClawAttemptTheMachinesNoLongerKnowIsAbortedByOneMaintenancePlan) {
    auto* authority = Host().Authority();
    ASSERT_NE(authority, nullptr);
    const auto guest = room->Guest().Store->LocalPlayerId();
    const auto attempt = Crypto::NewGuidHex();
    auto& commands = room->Host().Server().Commands();
    // An attempt begun on the coupon side whose machine the claw authority never heard of (a lost machine).
    commands.EnqueueSystemPlan("test-claw-begin",
                               authority->PlanClawBegin(guest, attempt, authority->ClawOpportunityToken(guest)));
    ASSERT_TRUE(Step([&] { return authority->Profile(guest)->ClawAttemptId == attempt && room->Settled(); }));

    Host().TickAuthorityMaintenance();
    EXPECT_TRUE(Host().MaintenancePending());
    EXPECT_EQ(commands.QueuedSystemPlanCount(), 1);
    Host().TickAuthorityMaintenance();
    EXPECT_EQ(commands.QueuedSystemPlanCount(), 1) << "one maintenance plan waits at a time";

    ASSERT_TRUE(Step([&] { return authority->Profile(guest)->ClawAttemptId.empty(); }, true));
    EXPECT_EQ(authority->Profile(guest)->LastClawEvent, "claw_attempt_aborted");
    ASSERT_TRUE(Step([&] { return room->Settled(); }, true));
    EXPECT_FALSE(Host().MaintenancePending()) << "the commit freed the next maintenance step";
    const auto guestProfile = room->Guest().Store->RewardedAds().Replica()->Capture();
    const auto replicated = std::find_if(guestProfile.Profiles.begin(), guestProfile.Profiles.end(),
                                         [&](const auto& profile) { return profile.PlayerId == guest; });
    ASSERT_NE(replicated, guestProfile.Profiles.end());
    EXPECT_TRUE(replicated->ClawAttemptId.empty()) << "the guest sees its attempt closed";
}

TEST_F(RewardedAdsHostTest, EmployeeCouponBenefitsArePlannedByTheEmployees) {
    auto* authority = Host().Authority();
    auto* employees = room->Host().Store->Employees().Authority();
    ASSERT_NE(authority, nullptr);
    ASSERT_NE(employees, nullptr);
    ASSERT_TRUE(authority->EmployeeTrialCost && authority->EmployeeTrialBenefit && authority->CashierTrialBenefit);
    ASSERT_TRUE(employees->CashierTrialActive && employees->CashierTrialUtcNow);
    EXPECT_FALSE(employees->CashierTrialActive()) << "no store trial runs";

    // Each role's trial costs its row's coupons; a role without a row has no trial.
    for (const auto& row : *room->Host().Store->Rules().EmployeeRules) {
        Ads::Shared::RewardedAdRequest request;
        request.TrialRole = row.Role;
        EXPECT_EQ(authority->EmployeeTrialCost(request), row.TrialCouponCost) << row.DefinitionId;
    }
    Ads::Shared::RewardedAdRequest unknown;
    unknown.TrialRole = 42;
    EXPECT_EQ(authority->EmployeeTrialCost(unknown), 0);

    // A level-1 store may try a restocker; the employee authority plans the trial with the request's expectations
    // (this scene has no staff entrance, so it answers that it cannot place one now).
    const auto quote = employees->QuoteEmployeeTrial(Features::Employees::Shared::EmployeeRole::Restocker);
    ASSERT_TRUE(quote.BlockReason.empty()) << quote.BlockReason;
    Ads::Shared::RewardedAdRequest trial;
    trial.Benefit = CouponBenefit::EmployeeTrial;
    trial.TrialRole = static_cast<std::int32_t>(quote.Role);
    trial.ExpectedTrialBusinessDay = quote.BusinessDay;
    trial.ExpectedCost = quote.Cost;
    trial.ExpectedTrialSeconds = quote.Seconds;
    const auto now = room->Host().Store->PersonalProgress().AdUtcNow();
    const auto direct = employees->PlanEmployeeTrial(quote.Role, quote.BusinessDay, quote.Cost, quote.Seconds, now);
    const auto planned = authority->EmployeeTrialBenefit("guest1", trial, now);
    EXPECT_EQ(planned.Accepted(), direct.Accepted());
    EXPECT_EQ(planned.Detail(), direct.Detail());

    // The picker is hired by the employees, not refused as a benefit the store does not run.
    const auto picker = Host().PlanCouponBenefit("guest1", CouponBenefit::Picker);
    ASSERT_TRUE(picker.has_value());
    EXPECT_NE(picker->Detail(), RewardedAdsWiring::UnavailableText);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
