// The licence authority over a real command processor and economy: purchases, progress, save and restore.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/errors.hpp"
#include "features/progression/shared/money_text.hpp"
#include "features/progression/testing/progression_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Progression::Testing::EventPayload;
using Progression::Testing::EventTypes;
using Shared::LicenseSnapshot;
using Shared::LicenseWire;

// Builds one licence table row. PriceCents is in cents, so 1550 stands for 15.50 yuan, and a price
// of 0 makes the licence free.
DataTables::ProductLicenseData Row(std::string id, std::vector<std::string> products, std::int64_t price,
                                   std::int32_t level, bool owned = false) {
    DataTables::ProductLicenseData row;
    row.LicenseId = std::move(id);
    // Reads row.LicenseId rather than id, because id was moved from on the line before.
    row.DisplayName = row.LicenseId;
    row.ProductIds = std::move(products);
    row.PriceCents = price;
    row.RequiredLevel = level;
    row.InitiallyOwned = owned;
    return row;
}

// 12 experience per paying customer and a daily bonus of 50; a free, a priced and a level-3 licence.
std::shared_ptr<const Shared::LicenseRules> SmallRules() {
    // Small round figures keep the expected totals easy to trace: ten customers give 120
    // experience, and a service score of 99 gives 50 × 99 / 100 = 49.5, cut down to 49.
    auto progression = Progression::Testing::DefaultProgression();
    progression.ExperiencePerCompletedCustomer = 12;
    progression.DailyServiceBonusExperience = 50;
    return std::make_shared<const Shared::LicenseRules>(
        std::vector<DataTables::ProductLicenseData>{
            Row("license.starter", {"product.cola", "product.water"}, 0, 1, true),
            Row("license.free", {"product.chips"}, 0, 1), Row("license.bread", {"product.bread"}, 1550, 1),
            Row("license.dairy", {"product.milk", "product.yogurt"}, 900, 3)},
        progression,
        std::vector<std::string>{"product.cola", "product.water", "product.chips", "product.bread", "product.milk",
                                 "product.yogurt"});
}

// GoogleTest builds a new fixture for each test, so purchases and restored state never leak from
// one test into another.
class LicenseAuthorityTest : public ::testing::Test {
protected:
    // Makes a save from the room's present state with only the day and the carried remainder
    // changed. With the day already set, the first report for that day is not also a change of
    // day.
    Shared::LicenseStoreSave TrackedDay(std::int32_t day, std::int32_t remainder = 0) const {
        auto state = room.Licenses.Capture();
        state.DayNumber = day;
        state.ExperiencePercentRemainder = remainder;
        return Shared::LicenseStoreSave::From(state);
    }

    // The opening cash is in cents, enough for every priced licence in the rules.
    Progression::Testing::ProgressionAuthorities room{100'000, SmallRules()};
};

// The guest lacks the management right, as the refusal of license.bread to the same player shows,
// so this also proves that a price of 0 skips that check.
TEST_F(LicenseAuthorityTest, AFreeLicencePublishesOnlyItsOwnEvent) {
    const auto bought = room.BuyLicense("guest", "buy-1", "license.free");
    ASSERT_TRUE(bought.Accepted()) << bought.Result.Reason;
    ASSERT_EQ(bought.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(bought.Commits.front()), std::vector<std::uint16_t>{LicenseWire::Event});
    LicenseSnapshot published;
    // The event must decode to the same value as the authority's own state, which shows that it
    // carries the whole snapshot and not just the licence added.
    ASSERT_TRUE(Shared::LicenseJson::TryReadObject(EventPayload(bought.Commits.front(), LicenseWire::Event), published));
    EXPECT_EQ(published, room.Licenses.Capture());
    EXPECT_EQ(published.Revision, 1u);
    EXPECT_EQ(published.Owned, (std::vector<std::string>{"license.starter", "license.free"}));
    EXPECT_EQ(room.Cash(), 100'000);

    // A new request id makes this a second purchase and not a resend of buy-1, so the outcome
    // rests on the licence being owned already.
    const auto again = room.BuyLicense("guest", "buy-2", "license.free");
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty()) << "an owned licence is accepted without a commit";
}

TEST_F(LicenseAuthorityTest, APricedLicenceCommitsTheDebitAndTheLicenceTogether) {
    std::vector<std::string> notices;
    // Returning nullopt leaves the plan unchanged, so the event list checked below is still just
    // the debit and the licence.
    room.Licenses.SetOperationNotice(
        [&](const AuthorityCommandPlan&, std::string_view actor, std::string_view text) -> std::optional<AuthorityCommandPlan> {
            notices.push_back(std::string(actor) + ": " + std::string(text));
            return std::nullopt;
        });
    const auto bought = room.BuyLicense("host", "buy-bread", "license.bread");
    ASSERT_TRUE(bought.Accepted()) << bought.Result.Reason;
    ASSERT_EQ(bought.Commits.size(), 1u);
    // The comparison covers order as well as content: the debit comes before the licence. Both sit
    // in one commit, so neither can be applied without the other.
    EXPECT_EQ(EventTypes(bought.Commits.front()),
              (std::vector<std::uint16_t>{Economy::Shared::EconomyWireContract::CommitEventTypeId, LicenseWire::Event}));
    std::optional<Economy::Shared::EconomyCommitDto> debit;
    ASSERT_TRUE(Economy::Shared::EconomyJson::TryRead(
        EventPayload(bought.Commits.front(), Economy::Shared::EconomyWireContract::CommitEventTypeId), debit));
    EXPECT_EQ(debit->Reason, Economy::Shared::EconomyTransactionReason::LicenseInvestment);
    // The purchase's request id becomes the economy's transaction id, which ties the debit to the
    // request that caused it.
    EXPECT_EQ(debit->TransactionId, "buy-bread");
    EXPECT_EQ(debit->Delta, -1550);
    EXPECT_EQ(room.Cash(), 100'000 - 1550);
    EXPECT_TRUE(room.Licenses.CanOrder("product.bread"));
    // Exactly one notice is expected. The amount uses the short form, so 1550 cents reads 15.5 and
    // not 15.50.
    EXPECT_EQ(notices, std::vector<std::string>{"host: 购买了商品许可，花费 ¥15.5"});
}

TEST_F(LicenseAuthorityTest, RefusalsCarryTheirTexts) {
    struct Case {
        const char* Player;
        std::string Payload;
        AuthorityCommandRejection Code;
        std::string Reason;
    };
    auto request = [](const std::string& id, const std::string& license) {
        return Shared::LicenseJson::Write(Shared::BuyLicenseRequest{id, license});
    };
    // Text that is not JSON and JSON that holds no request get different reasons. In the other
    // rows a single condition fails: the host has the right but not level 3 for license.dairy,
    // while the guest meets the level for license.bread but lacks the right.
    const std::vector<Case> cases = {
        {"host", "{not json", AuthorityCommandRejection::InvalidPayload, "无效的商品许可数据"},
        {"host", "null", AuthorityCommandRejection::InvalidPayload, "无效的商品许可请求"},
        {"host", request("buy-1", "license.none"), AuthorityCommandRejection::InvalidPayload, "无效的商品许可请求"},
        {"host", request("bad\"id", "license.bread"), AuthorityCommandRejection::InvalidPayload, "无效的商品许可请求"},
        {"host", request("buy-2", "license.dairy"), AuthorityCommandRejection::InvalidPayload, "需要店铺等级 3"},
        {"guest", request("buy-3", "license.bread"), AuthorityCommandRejection::InvalidPayload, "需要经营管理权限"},
    };
    // All cases share one room, so a purchase accepted by mistake would also show up in the cash
    // check after the loop.
    for (const auto& c : cases) {
        const auto outcome = room.Send(c.Player, LicenseWire::Command, LicenseWire::Schema, c.Payload);
        EXPECT_FALSE(outcome.Accepted()) << c.Payload;
        EXPECT_EQ(outcome.Rejection(), c.Code) << c.Payload;
        EXPECT_EQ(outcome.Result.Reason, c.Reason) << c.Payload;
        EXPECT_TRUE(outcome.Commits.empty()) << c.Payload;
    }
    EXPECT_EQ(room.Cash(), 100'000) << "a refused purchase spends nothing";

    // The payload is well formed, so the refusal comes from the command type itself and not from
    // its content.
    const auto levelCommand = room.Send("host", LicenseWire::SetLevelCommand, LicenseWire::SetLevelSchema,
                                        Shared::LicenseJson::Write(Shared::SetStoreLevelRequest{"level-1", 9}));
    EXPECT_EQ(levelCommand.Rejection(), AuthorityCommandRejection::UnknownCommandType);
}

TEST_F(LicenseAuthorityTest, APoorStoreGetsTheEconomysRefusal) {
    // The fixture's room can afford the licence, so this test needs its own: 1000 cents against a
    // price of 1550. The economy's code, Conflict, and its English text must arrive unchanged.
    Progression::Testing::ProgressionAuthorities poor{1000, SmallRules()};
    const auto outcome = poor.BuyLicense("host", "buy-1", "license.bread");
    EXPECT_FALSE(outcome.Accepted());
    EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(outcome.Result.Reason, "Economy balance is insufficient.");
    EXPECT_FALSE(poor.Licenses.CanOrder("product.bread"));
}

TEST_F(LicenseAuthorityTest, AFullOwnedListTakesNoFurtherLicence) {
    auto state = room.Licenses.Capture();
    // Adds 63 entries to the starter licence of a new store, which makes 64, the full capacity.
    // The ids are not in the rules, yet they survive the restore and still take up room.
    for (int i = 1; i < 64; ++i) {
        state.Owned.push_back("license.retired." + std::to_string(i));
    }
    room.Licenses.RestoreBeforeActivation(Shared::LicenseStoreSave::From(state));
    const auto outcome = room.BuyLicense("host", "buy-1", "license.free");
    EXPECT_EQ(outcome.Result.Reason, "商品许可容量已满");
}

TEST_F(LicenseAuthorityTest, PaidCustomersBecomeExperienceWithTheCarriedRemainder) {
    room.Licenses.RestoreBeforeActivation(TrackedDay(1, 40));
    // Three customers at 12 give the base of 36, and 150 percent means 50 percent extra. The
    // scaled 1840 divided by 100 gives 18, with 40 left to carry. Without the carried 40 the extra
    // would still be 18, so only the remainder check below proves the carry.
    const auto outcome = room.Commit(room.Licenses.PlanObserveProgressPercent(1, 3, false, 0, 150));
    ASSERT_EQ(outcome.Commits.size(), 1u);
    const auto state = room.Licenses.Capture();
    EXPECT_EQ(state.Experience, 54) << "base 36, scaled 36 × 50 + 40 = 1840, extra 18";
    EXPECT_EQ(state.ExperiencePercentRemainder, 40);
    EXPECT_EQ(state.DailyBaseExperience, 36);
    EXPECT_EQ(state.DailyExtraExperience, 18);
    EXPECT_EQ(state.CreditedCustomerCount, 3);
}

TEST_F(LicenseAuthorityTest, ProgressReportsAreCreditedOncePerDay) {
    room.Licenses.RestoreBeforeActivation(TrackedDay(8));
    auto& licenses = room.Licenses;
    // Customer counts are running totals for the day, not additions. Ten customers at 100 percent
    // give 120 experience and no extra.
    ASSERT_EQ(room.Commit(licenses.PlanObserveProgressPercent(8, 10, false, 0, 100)).Commits.size(), 1u);
    EXPECT_EQ(licenses.Experience(), 120);

    struct Case {
        const char* Name;
        std::int32_t Day;
        std::int32_t Customers;
        bool Completed;
        std::int32_t Score;
        std::int32_t Percent;
        std::string Refusal;  // "" for accepted without change
    };
    // An older day is ignored even with a higher count, while a lower count on the current day is
    // refused. The percent and score rows report 11 customers, one more than credited, so they
    // cannot pass as reports without change; 99, 201 and 101 lie just outside the allowed ranges.
    const std::vector<Case> unchanged = {
        {"a past day", 7, 50, false, 0, 100, ""},
        {"the same count again", 8, 10, false, 0, 100, ""},
        {"fewer customers", 8, 9, false, 0, 100, "成交顾客统计不能回退"},
        {"an experience percent below 100", 8, 11, false, 0, 99, "无效的经验百分比"},
        {"an experience percent above 200", 8, 11, false, 0, 201, "无效的经验百分比"},
        {"a score above 100", 8, 11, true, 101, 100, "无效的营业成长统计"},
        {"day 0", 0, 1, false, 0, 100, "无效的营业成长统计"},
    };
    // These plans are inspected but not committed. An accepted plan without change has an empty
    // detail, so the same comparison serves both outcomes.
    for (const auto& c : unchanged) {
        const auto plan = licenses.PlanObserveProgressPercent(c.Day, c.Customers, c.Completed, c.Score, c.Percent);
        EXPECT_EQ(plan.Accepted(), c.Refusal.empty()) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Refusal) << c.Name;
        EXPECT_TRUE(plan.Events().empty()) << c.Name;
    }

    // The customer count is unchanged, so the settlement adds only the service bonus and brings
    // the total to 120 + 49 = 169.
    ASSERT_EQ(room.Commit(licenses.PlanObserveProgressPercent(8, 10, true, 99, 100)).Commits.size(), 1u);
    EXPECT_EQ(licenses.Capture().DailyBonusExperience, 49) << "the service bonus at score 99";
    // Once the day is settled, a higher count is refused, while a repeated settlement is accepted
    // without events, so the bonus cannot be paid twice.
    EXPECT_EQ(licenses.PlanObserveProgressPercent(8, 11, true, 99, 100).Detail(), "已结算营业日不能追加成交");
    EXPECT_TRUE(licenses.PlanObserveProgressPercent(8, 10, true, 99, 100).Events().empty())
        << "the same count after the settlement changes nothing";

    // The change of day alone is worth a commit, even with no customers. The total experience and
    // the marker of the last day with a bonus survive the reset.
    const auto nextDay = room.Commit(licenses.PlanObserveProgressPercent(9, 0, false, 0, 100));
    ASSERT_EQ(nextDay.Commits.size(), 1u) << "a new day resets the daily fields";
    const auto state = licenses.Capture();
    EXPECT_EQ(state.DayNumber, 9);
    EXPECT_EQ(state.DailyBaseExperience, 0);
    EXPECT_EQ(state.DailyBonusExperience, 0);
    EXPECT_EQ(state.LastBonusDayNumber, 8);
    EXPECT_EQ(state.Experience, 169);
}

TEST_F(LicenseAuthorityTest, LevelsRiseWithExperienceAndNeverFall) {
    const auto& curve = room.Licenses.Rules().Progression();
    auto save = TrackedDay(1);
    save.Level = 4;  // more than its experience reaches
    room.Licenses.RestoreBeforeActivation(save);
    EXPECT_EQ(room.Licenses.Level(), 4) << "a restored level never drops";
    // Integer division rounds down, so one more customer is added to reach the threshold: for a
    // requirement of 100, 100 / 12 + 1 = 9 customers give 108. The overshoot is at most 12.
    const auto customers = static_cast<std::int32_t>(curve.RequiredExperience(5) / 12 + 1);
    room.Commit(room.Licenses.PlanObserveProgressPercent(1, customers, false, 0, 100));
    EXPECT_EQ(room.Licenses.Level(), 5);
    // The next level's figure is the total experience that level requires, not the amount still
    // missing.
    EXPECT_EQ(room.Licenses.NextLevelExperience(), curve.RequiredExperience(6));
    EXPECT_EQ(room.Licenses.EmployeeSlotsPerRole(), curve.EmployeeSlotsPerRole(5));
}

TEST_F(LicenseAuthorityTest, TheSaveRoundTripsAndRestoresOnlyBeforeTheFirstCommit) {
    // This commit gives the save something to carry and also moves the room past revision 0, which
    // the refused restore further down relies on.
    room.BuyLicense("host", "buy-1", "license.bread");
    // The registry is local and is destroyed before the fixture's room, which keeps the rule that
    // the authority must outlive it.
    Persistence::Sections::SaveSectionRegistry registry;
    room.Licenses.RegisterSave(registry);
    const auto payload = room.Licenses.CaptureSavePayload();
    // Searching back from position 0 can match only at the start, so this pins the first fields
    // and their order in the saved text. DayNumber is 0 because no day has been reported yet.
    EXPECT_EQ(payload.rfind("{\"ProgressTrackingInitialized\":true,\"DayNumber\":0,", 0), 0u) << payload;

    Progression::Testing::ProgressionAuthorities restored{100'000, SmallRules()};
    Shared::LicenseStoreSave save;
    ASSERT_TRUE(LicenseAuthorityRuntime::TryReadSave(payload, save));
    restored.Licenses.RestoreBeforeActivation(save);
    auto expected = room.Licenses.Capture();
    // Two of these products are not in the small rules at all, yet the restore adds them, sorted
    // by id, to a store that owns the starter licence.
    expected.LegacyProducts = {"product.apple_juice", "product.cola", "product.juice", "product.water"};
    EXPECT_EQ(restored.Licenses.Capture(), expected) << "the older starter licence's products stay orderable";

    EXPECT_THROW(room.Licenses.RestoreBeforeActivation(save), Foundation::InvalidOperationError)
        << "License restoration requires an inactive, unused authority.";
    EXPECT_FALSE(LicenseAuthorityRuntime::TryReadSave("null", save));
    auto broken = save;
    // A level of 0 is a matter for ValidateSavedState, which raises, whereas TryReadSave reports
    // unreadable text by returning false.
    broken.Level = 0;
    EXPECT_THROW(LicenseAuthorityRuntime::ValidateSavedState(broken), Foundation::ArgumentError);
}

TEST_F(LicenseAuthorityTest, AStoreFromBeforeLicencesKeepsItsSixProducts) {
    room.Licenses.MigratePreLicenseStore();
    auto state = room.Licenses.Capture();
    EXPECT_FALSE(state.ProgressTrackingInitialized);
    EXPECT_EQ(state.LegacyProducts, (std::vector<std::string>{"product.cola", "product.water", "product.milk",
                                                              "product.yogurt", "product.chips", "product.bread"}));
    // license.dairy is granted although it needs level 3 and has a price: the migration looks only
    // at the products. The order is that of the rules.
    EXPECT_EQ(state.Owned, (std::vector<std::string>{"license.starter", "license.free", "license.bread",
                                                     "license.dairy"}))
        << "every licence made only of those products";
    // After a migration, progress is refused until a baseline is set, so customers counted before
    // the save cannot be credited again.
    EXPECT_EQ(room.Licenses.PlanObserveProgressPercent(1, 1, false, 0, 100).Detail(), "旧存档成长数据尚未迁移");

    // Two paid customers on day 0 contradict an unopened store. The failed call leaves the store
    // untracked, so the valid baseline below can still be set.
    EXPECT_THROW(room.Licenses.RestoreProgressBaselineBeforeActivation(0, 2, false),
                 Foundation::ArgumentOutOfRangeError);
    // A completed day also marks its bonus as paid, hence LastBonusDayNumber 5.
    room.Licenses.RestoreProgressBaselineBeforeActivation(5, 7, true);
    state = room.Licenses.Capture();
    EXPECT_TRUE(state.ProgressTrackingInitialized);
    EXPECT_EQ(state.DayNumber, 5);
    EXPECT_EQ(state.CreditedCustomerCount, 7);
    EXPECT_EQ(state.LastBonusDayNumber, 5);
    // A second baseline is ignored without an error, so it cannot overwrite the markers of a store
    // already tracked.
    room.Licenses.RestoreProgressBaselineBeforeActivation(6, 1, false);
    EXPECT_EQ(room.Licenses.Capture().DayNumber, 5) << "a tracked store keeps its markers";
}

TEST(MoneyTextTest, YuanAreWrittenAsTheTextsShowThem) {
    // Each row holds cents, the short form and the grouped form. The short form drops trailing
    // zeros (1500 becomes 15) but keeps an inner one (1505 becomes 15.05) and has no thousands
    // separators; the grouped form always shows two decimals. The sign stays in front in both.
    const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases = {
        {1500, "15", "15.00"},       {1550, "15.5", "15.50"},     {1505, "15.05", "15.05"},
        {0, "0", "0.00"},            {123456, "1234.56", "1,234.56"}, {-250, "-2.5", "-2.50"},
        {100000000, "1000000", "1,000,000.00"},
    };
    for (const auto& [cents, plain, grouped] : cases) {
        EXPECT_EQ(Shared::FormatYuan(cents), plain) << cents;
        EXPECT_EQ(Shared::FormatYuanGrouped(cents), grouped) << cents;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Server
