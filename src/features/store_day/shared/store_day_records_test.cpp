/*
 * Exercises the store day records in two ways: through their JSON form and through their
 * validation and computed amounts. FullReport and FullSnapshot build populated, consistent
 * records, which RoundTrip and MemberNames send through ToStoreDayJson and back. The validation
 * tests take a valid value, break it in one respect and compare the exception type or its exact
 * message, so a changed message text fails here too. The tests share no mutable state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "features/store_day/shared/store_day_json.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {
namespace {

// Used to put a sum exactly on, or one step past, the 64-bit limit.
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// Encodes and decodes a record; the caller compares the result with the original, so T needs
// equality and a default constructor.
template <class T>
T RoundTrip(const T& record) {
    std::optional<T> decoded;
    std::string error;
    // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that returns
    // a value; the decoder's error text is printed on failure.
    EXPECT_EQ(TryDecodeStoreDayJson(ToStoreDayJson(record), decoded, &error), StoreDayDecodeStatus::Decoded) << error;
    // After a failed decode this hands back a default record instead of reading an empty optional,
    // so the caller's comparison runs normally.
    return decoded.value_or(T{});
}

// The member names of the record's JSON object, in written order.
template <class T>
std::vector<std::string> MemberNames(const T& record) {
    std::vector<std::string> names;
    auto read = Json::Read(ToStoreDayJson(record));
    EXPECT_TRUE(read.Ok());
    for (const auto& member : read.Root->Members()) {
        names.push_back(member.Name);
    }
    return names;
}

// A report that passes Validate with both HasDetails and ProductSalesComplete set, the strictest
// combination. The amounts depend on each other, so changing one usually means changing its
// partners; SettlementValidation also relies on these exact numbers for its boundary cases.
StoreDaySettlementDto FullReport() {
    StoreDaySettlementDto s;
    s.DayNumber = 3;
    s.HasDetails = true;
    s.ProductSalesComplete = true;
    // The same product may appear twice because the car flag is part of a row's key. The rows add
    // up to 800 + 200 = 1000 revenue and 300 + 75 = 375 cost.
    s.Products = std::vector<std::optional<ProductDaySales>>{ProductDaySales{"apple", false, 4, 800, 300},
                                                             ProductDaySales{"apple", true, 1, 200, 75}};
    s.EnteredCustomers = 12;
    s.CarOrders = 1;
    // Retail and car revenue must add up to the total while HasDetails is set: 800 + 250 = 1050.
    s.RetailRevenueCents = 800;
    s.CarRevenueCents = 250;
    // The rows' 1000 plus this 50 gives the 1050 revenue, the exact match that complete product
    // sales require.
    s.CarServiceCents = 50;
    s.PurchaseCents = 1000;
    s.DeliveryCents = 100;
    s.RevenueCents = 1050;
    s.TipRevenueCents = 30;
    // Equals the cost of the two rows, 300 + 75; a complete report accepts no difference.
    s.SoldCostCents = 375;
    s.ChangeLossCents = 2;
    s.StockLossCents = 5;
    s.RentCents = 100;
    s.ElectricityCents = 20;
    s.WagesCents = 40;
    s.LoanPaymentCents = 0;
    // Negative on purpose of coverage: Validate puts no bound on the balance, and the sign has to
    // survive the JSON round trip.
    s.ClosingBalanceCents = -15;
    s.PaidCustomers = 9;
    s.EvaluatedCustomers = 8;
    s.ServiceScore = 87;
    s.ReputationScore = 55;
    s.BaseExperience = 40;
    s.BonusExperience = 4;
    s.ExtraExperience = 1;
    // Exactly six entries are required; the distinct values would expose a change of order in the
    // round trip.
    s.InvestmentCents = std::vector<std::int64_t>{1, 2, 3, 4, 5, 6};
    s.CouponSavingCents = 7;
    s.PermanentSavingCents = 8;
    s.SoldPermanentSavingCents = 9;
    s.SoldCouponSavingCents = 10;
    s.ProjectId = "project.fresh";
    s.ProjectProgress = 3;
    s.Honor = 11;
    // Validate accepts only a fixed set of reason strings, and both of these belong to it.
    s.WaitReasons = std::vector<std::optional<std::string>>{"cash", "project_task"};
    s.Level = 4;
    return s;
}

// Fills the optional parts as well, so that Charges and LastSettlement are written and MemberNames
// sees their names. The non-default values make a member lost in encoding or decoding show up as
// an inequality.
StoreDaySnapshotDto FullSnapshot() {
    StoreDaySnapshotDto s;
    s.NextDayVoters = {"a", "b"};
    s.NextDayCountdownMilliseconds = 9000;
    s.NextDayVotes = {"b"};
    s.DevelopmentEndRequested = true;
    s.AdmissionsPaused = true;
    s.PausedArrivalLosses = 2;
    s.OnboardingSuppressedArrivalLosses = 3;
    s.Revenue = StoreRevenueRecord{5000, 3000, 2, true};
    s.Charges = StoreDayChargesDto{1, 2, 3};
    s.LastSettlement = FullReport();
    s.StateRevision = 8;
    s.DayNumber = 3;
    s.Phase = StoreDayPhase::Completed;
    s.ElapsedMilliseconds = 123456;
    s.StoreScalePercent = 150;
    s.OpeningPlayerCount = 4;
    // A negative value, so the round trip also covers a signed percentage.
    s.VariationPercent = -9;
    s.PlannedArrivals = 30;
    s.ProcessedArrivals = 29;
    // The counts agree with each other: 25 entered + 1 + 3 lost = 29 processed, and 25 entered = 0
    // active + 25 departed.
    s.EnteredCustomers = 25;
    s.ActiveLimitLosses = 1;
    s.NoDemandCandidateLosses = 3;
    s.ActiveCustomers = 0;
    s.DepartedCustomers = 25;
    return s;
}

// Compares small records as whole strings and large ones by member name, so both the spelling and
// the order of the names are fixed. Renaming a C++ field is harmless here; renaming or moving a
// JSON member is not.
TEST(StoreDayRecordsTest, RecordsRoundTripUnderTheirJsonNames) {
    EXPECT_EQ(ToStoreDayJson(OpenStoreDayRequestDto{"r1", 7}), R"({"requestId":"r1","expectedRevision":7})");
    // The largest unsigned 32-bit revision has to appear as a positive number, not wrapped to -1.
    EXPECT_EQ(ToStoreDayJson(CloseStoreDayRequestDto{"r2", 4294967295u}),
              R"({"requestId":"r2","expectedRevision":4294967295})");
    EXPECT_EQ(ToStoreDayJson(StoreDayChargesDto{1, 2, 3}), R"({"rent":1,"electricity":2,"wages":3})");
    // Product rows use short names, unlike the other records.
    EXPECT_EQ(ToStoreDayJson(ProductDaySales{"p.1", true, 2, 30, 10}), R"({"p":"p.1","car":true,"n":2,"r":30,"c":10})");
    EXPECT_EQ(ToStoreDayJson(StoreRevenueRecord{10, 6, 2, true}),
              R"({"total":10,"best":6,"day":2,"partialHistory":true})");

    // Vector equality compares position by position, so a new member has to be added here at the
    // place where it is written.
    EXPECT_EQ(MemberNames(FullReport()),
              (std::vector<std::string>{
                  "day", "details", "complete", "products", "entered", "cars", "retail", "carRevenue", "carService",
                  "purchases", "delivery", "revenue", "eventTips", "soldCost", "changeLoss", "stockLoss", "rent",
                  "electricity", "wages", "loanPayment", "balance", "paidCustomers", "evaluatedCustomers",
                  "serviceScore", "reputation", "baseXp", "bonusXp", "extraXp", "investments", "couponSaving",
                  "permanentSaving", "soldPermanentSaving", "soldCouponSaving", "projectId", "projectProgress", "honor",
                  "waitReasons", "level"}));
    EXPECT_EQ(MemberNames(FullSnapshot()),
              (std::vector<std::string>{"nextDayVoters", "nextDayCountdownMilliseconds", "nextDayVotes",
                                        "developmentEndRequested", "admissionsPaused", "pausedArrivalLosses",
                                        "onboardingSuppressedArrivalLosses", "revenue", "charges", "settlement",
                                        "stateRevision", "dayNumber", "phase", "elapsedMs", "storeScalePercent",
                                        "openingPlayerCount", "variationPercent", "plannedArrivals",
                                        "processedArrivals", "enteredCustomers", "activeLimitLosses",
                                        "noDemandLosses", "activeCustomers", "departedCustomers"}));

    // The name lists above say nothing about values; these comparisons cover them, including the
    // report nested in the snapshot.
    EXPECT_EQ(RoundTrip(FullReport()), FullReport());
    EXPECT_EQ(RoundTrip(FullSnapshot()), FullSnapshot());
    const StoreDayOpenedCommitDto opened{"req", "p1", FullSnapshot()};
    EXPECT_EQ(RoundTrip(opened), opened);
    EXPECT_EQ(MemberNames(opened), (std::vector<std::string>{"requestId", "actorPlayerId", "state"}));
    const StoreDayClosedCommitDto closed{"day-phase-3-8", "system.store-day", FullSnapshot()};
    EXPECT_EQ(RoundTrip(closed), closed);
    EXPECT_EQ(RoundTrip(StoreRevenueRecord{10, 6, 2, true}), (StoreRevenueRecord{10, 6, 2, true}));
    EXPECT_EQ(RoundTrip(ProductDaySales{"p.1", true, 2, 30, 10}), (ProductDaySales{"p.1", true, 2, 30, 10}));
}

// Separates members that may be absent, which fall back to defaults, from those whose absence
// makes the decode Invalid.
TEST(StoreDayRecordsTest, MissingOptionalMembersKeepDefaultsAndRequiredOnesFail) {
    std::optional<StoreDaySnapshotDto> snapshot;
    const std::string minimal =
        R"({"stateRevision":1,"dayNumber":1,"phase":1,"elapsedMs":0,"storeScalePercent":100,"openingPlayerCount":1,)"
        R"("variationPercent":0,"plannedArrivals":0,"processedArrivals":0,"enteredCustomers":0,)"
        R"("activeLimitLosses":0,"noDemandLosses":0,"activeCustomers":0,"departedCustomers":0})";
    // Fatal on failure, since the next checks read through the optional.
    ASSERT_EQ(TryDecodeStoreDayJson(minimal, snapshot), StoreDayDecodeStatus::Decoded);
    // Absent charges stay empty, whereas absent revenue becomes a default record, so readers must
    // test only the former for presence.
    EXPECT_FALSE(snapshot->Charges.has_value());
    EXPECT_EQ(snapshot->Revenue, StoreRevenueRecord{});

    std::string withoutPhase = minimal;
    // The erased text is 10 characters long including its trailing comma, which leaves well-formed
    // JSON; the decode then fails for the missing member and not for broken syntax.
    withoutPhase.erase(withoutPhase.find(R"("phase":1,)"), 10);
    EXPECT_EQ(TryDecodeStoreDayJson(withoutPhase, snapshot), StoreDayDecodeStatus::Invalid);

    std::optional<StoreDaySettlementDto> report;
    // The day alone is enough to decode a settlement report.
    ASSERT_EQ(TryDecodeStoreDayJson(R"({"day":2})", report), StoreDayDecodeStatus::Decoded);
    EXPECT_EQ(report->InvestmentCents, std::vector<std::int64_t>(6, 0));
    EXPECT_EQ(report->Level, 1);
    // Validate rejects absent products, investments, project id or wait reasons, so this also
    // shows that the defaults are present values and not empty optionals.
    EXPECT_NO_THROW(report->Validate());

    std::optional<OpenStoreDayRequestDto> request;
    EXPECT_EQ(TryDecodeStoreDayJson(R"({"requestId":"r"})", request), StoreDayDecodeStatus::Invalid);
    // A top-level null has its own status; a null inside an object, as in the next check, is
    // Invalid.
    EXPECT_EQ(TryDecodeStoreDayJson("null", request), StoreDayDecodeStatus::Null);
    EXPECT_EQ(TryDecodeStoreDayJson(R"({"requestId":null,"expectedRevision":0})", request),
              StoreDayDecodeStatus::Invalid);
    // A revision is unsigned, so a negative number must be refused instead of wrapping round.
    EXPECT_EQ(TryDecodeStoreDayJson(R"({"requestId":"r","expectedRevision":-1})", request),
              StoreDayDecodeStatus::Invalid);
    std::optional<StoreDayOpenedCommitDto> commit;
    EXPECT_EQ(TryDecodeStoreDayJson(R"({"requestId":"r","actorPlayerId":"p","state":null})", commit),
              StoreDayDecodeStatus::Invalid);
}

// Covers both checks of StoreDayWireContract at their limits: 128 and 129 bytes, and phase numbers
// 3 and 4.
TEST(StoreDayRecordsTest, RequestIdAndPhaseChecks) {
    EXPECT_TRUE(StoreDayWireContract::IsValidRequestId(std::string(128, 'a')));
    EXPECT_FALSE(StoreDayWireContract::IsValidRequestId(std::string(129, 'a')));
    std::string chinese;
    for (int i = 0; i < 43; ++i) {
        chinese += "店";  // 3 bytes each: 129 bytes, 43 text units
    }
    // Shows that the limit counts bytes: a limit of 128 text units would accept these 43
    // characters.
    EXPECT_FALSE(StoreDayWireContract::IsValidRequestId(chinese));
    EXPECT_FALSE(StoreDayWireContract::IsValidRequestId(""));
    EXPECT_FALSE(StoreDayWireContract::IsValidRequestId(" \t"));
    // The byte 0xFF cannot occur in UTF-8, so this is refused for its encoding although it is
    // short and not blank.
    EXPECT_FALSE(StoreDayWireContract::IsValidRequestId("\xff"));
    // Phases 0 to 3 are defined and 4 is the first number past them. The enum has a fixed
    // underlying type, so casting 4 to it is well defined.
    for (int phase = 0; phase <= 4; ++phase) {
        EXPECT_EQ(StoreDayWireContract::IsValidPhase(static_cast<StoreDayPhase>(phase)), phase < 4);
    }
}

// Validate and TotalCents handle an excessive sum separately: the first raises
// InvalidOperationError, the second OverflowError.
TEST(StoreDayRecordsTest, ChargesValidationAndTotal) {
    EXPECT_EQ((StoreDayChargesDto{1, 2, 3}.TotalCents()), 6);
    // Adds up to exactly the 64-bit maximum, which is still accepted.
    EXPECT_NO_THROW((StoreDayChargesDto{Max64 - 2, 1, 1}.Validate()));
    // One negative amount in each position, then a sum one above the maximum whose parts are valid
    // on their own.
    for (const auto& bad : {StoreDayChargesDto{-1, 0, 0}, StoreDayChargesDto{0, -1, 0}, StoreDayChargesDto{0, 0, -1},
                            StoreDayChargesDto{Max64, 1, 0}}) {
        try {
            bad.Validate();
            // Reached only when Validate returns without raising, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE();
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Invalid daily operating charges.");
        }
    }
    EXPECT_THROW((StoreDayChargesDto{Max64, 1, 0}.TotalCents()), Foundation::OverflowError);
}

// Checks the list rules (presence, size, duplicates) and the rules for a single row, all of which
// raise the same error.
TEST(StoreDayRecordsTest, ProductRowsValidation) {
    using Rows = ProductDaySales::Rows;
    // Ids p0, p1 and so on are distinct, so the row count is the only thing that varies.
    auto rows = [](std::size_t count) {
        std::vector<std::optional<ProductDaySales>> list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(ProductDaySales{"p" + std::to_string(i), false, 1, 1, 1});
        }
        return Rows(list);
    };
    // 512 rows is the largest accepted list; 513 is the first of the bad cases.
    EXPECT_NO_THROW(ProductDaySales::Validate(rows(512)));
    // Not a duplicate, because one row is a car sale and the other is not.
    EXPECT_NO_THROW(ProductDaySales::Validate(Rows(std::vector<std::optional<ProductDaySales>>{
        ProductDaySales{"apple", false, 1, 1, 1}, ProductDaySales{"apple", true, 1, 1, 1}})));

    // Each list breaks one rule. In the duplicate case the quantities differ, which shows that
    // only the id and the car flag identify a row. Failures print the zero-based index, so
    // inserting a case shifts the numbers after it.
    const std::vector<Rows> bad{
        rows(513),
        std::nullopt,
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{"apple", false, 1, 1, 1},
                                                         ProductDaySales{"apple", false, 2, 1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{std::nullopt}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{" ", false, 1, 1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{std::string(129, 'x'), false, 1, 1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{"a\x01", false, 1, 1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{"a", false, 0, 1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{"a", false, 1, -1, 1}}),
        Rows(std::vector<std::optional<ProductDaySales>>{ProductDaySales{"a", false, 1, 1, -1}}),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        try {
            ProductDaySales::Validate(bad[i]);
            ADD_FAILURE() << "case " << i;
        } catch (const Foundation::ArgumentError& error) {
            // The error is built with a parameter name as well, but the text must be the bare
            // message.
            EXPECT_STREQ(error.what(), "Invalid product day sales.") << "case " << i;
        }
    }
    EXPECT_EQ((ProductDaySales{"a", false, 1, 10, 4}.GrossProfitCents()), 6);
    // Subtracting 1 from the smallest 64-bit value has no result in range, so the call must raise
    // instead of wrapping.
    EXPECT_THROW((ProductDaySales{"a", false, 1, std::numeric_limits<std::int64_t>::min(), 1}.GrossProfitCents()),
                 Foundation::OverflowError);
}

// Table-driven: every case starts from a valid FullReport and names the message it expects. There
// are different messages for the detail checks and the later report checks, so the table also
// depends on the order in which Validate runs them.
TEST(StoreDayRecordsTest, SettlementValidation) {
    EXPECT_NO_THROW(FullReport().Validate());
    const std::string details = "Invalid settlement details.";
    const std::string invalid = "Daily settlement report is invalid.";
    struct Case {
        const char* Name;
        // Edits the report in place before it is validated.
        std::function<void(StoreDaySettlementDto&)> Change;
        std::string Message;  // empty: passes
    };
    const std::vector<Case> cases{
        {"no details, split differs",
         [](auto& s) {
             // Without details the split is not compared, so 1 + 250 against a revenue of 1050
             // passes; the next case makes the same change with details on and fails.
             s.HasDetails = false;
             s.RetailRevenueCents = 1;
         },
         ""},
        {"details, split differs", [](auto& s) { s.RetailRevenueCents = 1; }, details},
        {"incomplete rows below revenue",
         [](auto& s) {
             // Incomplete rows may fall short of revenue: 1000 + 50 = 1050 against 1150. Retail
             // rises by the same 100 to keep the split equal, 900 + 250 = 1150.
             s.ProductSalesComplete = false;
             s.RevenueCents += 100;
             s.RetailRevenueCents += 100;
         },
         ""},
        {"complete rows below revenue",
         [](auto& s) {
             // The same amounts with complete sales must fail, as 1050 is not 1150.
             s.RevenueCents += 100;
             s.RetailRevenueCents += 100;
         },
         details},
        {"rows above revenue", [](auto& s) { s.CarServiceCents = 51; }, details},
        {"rows above sold cost", [](auto& s) { s.SoldCostCents = 374; }, details},
        {"negative purchases", [](auto& s) { s.PurchaseCents = -1; }, details},
        {"negative tips", [](auto& s) { s.TipRevenueCents = -1; }, invalid},
        {"revenue and tips overflow",
         [](auto& s) {
             // Both flags are cleared so that the earlier detail checks pass and the 30 cents of
             // tips on top of the maximum revenue are what fails.
             s.ProductSalesComplete = false;
             s.HasDetails = false;
             s.RevenueCents = Max64;
         },
         invalid},
        {"day 0", [](auto& s) { s.DayNumber = 0; }, invalid},
        {"negative loan", [](auto& s) { s.LoanPaymentCents = -1; }, invalid},
        {"score 101", [](auto& s) { s.ServiceScore = 101; }, invalid},
        {"level 0", [](auto& s) { s.Level = 0; }, invalid},
        {"five investments", [](auto& s) { s.InvestmentCents = std::vector<std::int64_t>(5, 0); }, invalid},
        {"seven investments", [](auto& s) { s.InvestmentCents = std::vector<std::int64_t>(7, 0); }, invalid},
        {"no investments", [](auto& s) { s.InvestmentCents.reset(); }, invalid},
        {"negative saving", [](auto& s) { s.SoldCouponSavingCents = -1; }, invalid},
        {"no project id", [](auto& s) { s.ProjectId.reset(); }, invalid},
        {"long project id", [](auto& s) { s.ProjectId = std::string(129, 'p'); }, invalid},
        {"cash then missing reason",
         [](auto& s) { s.WaitReasons = std::vector<std::optional<std::string>>{"cash", std::nullopt}; }, invalid},
        {"unknown reason",
         [](auto& s) { s.WaitReasons = std::vector<std::optional<std::string>>{"weather"}; }, invalid},
        {"five reasons",
         [](auto& s) { s.WaitReasons = std::vector<std::optional<std::string>>(5, std::string("cash")); }, invalid},
        {"operating loss below the 64-bit range",
         [](auto& s) {
             // The rows, car service and flags are cleared because they would fail the detail
             // checks against zero revenue first. What remains is a loss of more than twice the
             // 64-bit maximum.
             s.Products = std::vector<std::optional<ProductDaySales>>{};
             s.ProductSalesComplete = false;
             s.HasDetails = false;
             s.RevenueCents = 0;
             s.CarServiceCents = 0;
             s.TipRevenueCents = 0;
             s.SoldCostCents = Max64;
             s.ChangeLossCents = Max64;
         },
         invalid},
        {"missing row", [](auto& s) { s.Products->push_back(std::nullopt); }, "Invalid product day sales."},
    };
    for (const auto& c : cases) {
        // Adds the case name to any failure reported inside the loop body.
        SCOPED_TRACE(c.Name);
        // A fresh report for each case keeps one change from leaking into the next.
        auto report = FullReport();
        c.Change(report);
        try {
            report.Validate();
            // Reached when nothing was raised, which is right only for a case without a message.
            EXPECT_EQ(c.Message, "");
        } catch (const Foundation::Error& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
    // Comes to 538. Purchases (1000) and delivery (100) are set in the report but do not lower the
    // operating profit.
    EXPECT_EQ(FullReport().OperatingProfitCents(), 1050 + 30 - 375 - 2 - 5 - 100 - 20 - 40);
}

// Covers the record's own rules, adding a settlement, and rebuilding a record from a single older
// report.
TEST(StoreDayRecordsTest, RevenueHistory) {
    // Day 0 stands for no settled day yet and is valid only with a zero total.
    EXPECT_NO_THROW((StoreRevenueRecord{0, 0, 0, false}.Validate()));
    // In order: revenue without a day, a negative total, a best day above the total, a negative
    // best day and a negative last day.
    for (const auto& bad : {StoreRevenueRecord{5, 0, 0, false}, StoreRevenueRecord{-1, 0, 1, false},
                            StoreRevenueRecord{5, 6, 1, false}, StoreRevenueRecord{5, -1, 1, false},
                            StoreRevenueRecord{0, 0, -1, false}}) {
        EXPECT_THROW(bad.Validate(), Foundation::InvalidOperationError);
    }

    auto report = FullReport();
    const auto once = StoreRevenueRecord{}.WithSettlement(report);
    EXPECT_EQ(once, (StoreRevenueRecord{1050, 1050, 3, false}));
    EXPECT_EQ(once.WithSettlement(report), once);  // each day counts once

    StoreDaySettlementDto empty;
    // A day without sales still advances LastDay, while total and best day stay at 1050.
    empty.DayNumber = 4;
    EXPECT_EQ(once.WithSettlement(empty), (StoreRevenueRecord{1050, 1050, 4, false}));
    // The record is valid and day 3 is later than its day 1, so the addition is reached and
    // overflows.
    EXPECT_THROW((StoreRevenueRecord{Max64, 1, 1, false}.WithSettlement(report)), Foundation::OverflowError);

    // With no report, history is partial as soon as the current day is above 0.
    EXPECT_FALSE(StoreRevenueRecord::FromLegacy(std::nullopt, 0).PartialHistory);
    EXPECT_TRUE(StoreRevenueRecord::FromLegacy(std::nullopt, 3).PartialHistory);
    auto dayOne = FullReport();
    dayOne.DayNumber = 1;
    // On day 1 the report covers the whole history, so nothing is missing.
    EXPECT_EQ(StoreRevenueRecord::FromLegacy(dayOne, 1), (StoreRevenueRecord{1050, 1050, 1, false}));
    // On day 4 the single report can supply only day 3, so the totals hold that day alone and the
    // record is marked partial.
    EXPECT_EQ(StoreRevenueRecord::FromLegacy(report, 4), (StoreRevenueRecord{1050, 1050, 3, true}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
