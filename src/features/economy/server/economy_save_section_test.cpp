/*
 * Tests reading the economy save section and the restore built on it. The fixture feeds
 * handwritten payloads to TryRestore and compares the exact messages. The later tests drive a
 * whole authority: they capture a played state, read it back, merge it with default prices and
 * restore it, and they check that refused restores leave the state alone.
 */
#include "features/economy/server/economy_save_section.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "core/foundation/errors.hpp"
#include "content/persistence/sections/save_section_registry.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
namespace {

using Persistence::Documents::SaveKind;
using Persistence::Documents::SaveSection;
using Persistence::Serialization::PersistenceJsonCodec;
using Shared::EconomyCurrencyId;
using Shared::EconomyStoreSaveDto;
using Shared::EconomyTransactionReason;
using Testing::EconomyRoom;
using Testing::EconomyState;

// JSON members joined into payloads by the tests. The negative Primary amount is deliberate: an
// overdrawn store must still load.
const std::string Balances = R"("balances":[{"currency":1,"amount":-250},{"currency":2,"amount":40}])";
const std::string Prices = R"("prices":[{"productId":"cola","unitPriceCents":350,"revision":2}])";

// Keeps the outputs of the last Restore call in state and error, so a test can inspect them after
// the call.
class EconomySaveSectionTest : public ::testing::Test {
protected:
    bool Restore(std::uint16_t schema, std::string payload, std::uint16_t type = 100) {
        const SaveSection section{type, schema, std::move(payload)};
        // Both outputs are given leftover values first, so the tests also prove that a failure
        // clears the state and that a success clears the error.
        state = EconomyStoreSaveDto{};
        error = "unset";
        return EconomySaveSection::TryRestore(&section, &codec, state, error);
    }

    void ExpectFailure(std::uint16_t schema, std::string payload, const std::string& message,
                       std::uint16_t type = 100) {
        EXPECT_FALSE(Restore(schema, payload, type)) << payload;
        EXPECT_FALSE(state) << payload;
        EXPECT_EQ(error, message) << payload;
    }

    PersistenceJsonCodec codec;
    std::optional<EconomyStoreSaveDto> state;
    std::string error;
};

TEST_F(EconomySaveSectionTest, HeaderAndCodecFailures) {
    // Calls TryRestore directly because the Restore helper can't pass a null section.
    EXPECT_FALSE(EconomySaveSection::TryRestore(nullptr, &codec, state, error));
    EXPECT_EQ(error, "Economy save section is missing.");
    const std::string valid = "{\"stateRevision\":1," + Balances + "," + Prices + "}";
    // The payload is valid in these three cases, so the header alone causes the refusal. Schemas 1
    // and 5 lie just outside the accepted range of 2 to 4.
    ExpectFailure(4, valid, "Economy save section type is invalid.", 101);
    ExpectFailure(1, valid, "Economy save section schema is unsupported.");
    ExpectFailure(5, valid, "Economy save section schema is unsupported.");
    const SaveSection section{100, 4, valid};
    // The header has to be valid here, since a bad one would return false before the codec is
    // looked at.
    EXPECT_THROW(EconomySaveSection::TryRestore(&section, nullptr, state, error), Foundation::ArgumentNullError);

    ExpectFailure(4, "  ", "Section payload is empty.");
    ExpectFailure(4, "null", "Section payload produced a null value.");
    EXPECT_FALSE(Restore(4, "{\"stateRevision\":1," + Balances + "}"));  // no prices
    EXPECT_FALSE(state);
    // The wording comes from the codec, so the test only requires that the missing member is
    // named.
    EXPECT_NE(error.find("prices"), std::string::npos) << error;
    EXPECT_FALSE(Restore(4, "{\"stateRevision\":1," + Balances + "," + Prices));  // truncated
    EXPECT_FALSE(state);
    EXPECT_FALSE(error.empty());
}

// Payloads with several faults show which check speaks first. Receipts and loan are written ahead
// of balances and prices in the JSON, so the message follows the order of the checks and not that
// of the members.
TEST_F(EconomySaveSectionTest, StateChecksRunInOrderBalancesPricesReceiptsLoan) {
    const std::string badBalances = R"("balances":[{"currency":1,"amount":0}])";
    const std::string badPrices = R"("prices":[{"productId":"cola","unitPriceCents":9,"revision":0}])";
    // One character short of the 64 that the accepted gift ids in these tests have.
    const std::string shortReceipt = "\"giftReceipts\":[\"" + std::string(63, 'a') + "\"]";
    const std::string badLoan =
        R"("loan":{"offerId":"o","remainingRepaymentCents":0,"dailyRepaymentCents":1,"lastPaymentDay":0})";
    std::string manyReceipts = "\"giftReceipts\":[";
    // 257 distinct receipts, one above the limit of 256, so that the count is at fault and not a
    // duplicate.
    for (int i = 0; i < 257; ++i) {
        // 64 hexadecimal digits plus the terminating zero.
        char digits[65];
        std::snprintf(digits, sizeof digits, "%064x", i);
        manyReceipts += (i ? ",\"" : "\"") + std::string(digits) + "\"";
    }
    manyReceipts += "]";

    // The first case breaks all four rules and reports the balances. Later ones repair balances,
    // then prices, then receipts, until only the loan is left to complain about.
    const std::pair<std::string, std::string> cases[] = {
        {shortReceipt + "," + badLoan + ",\"stateRevision\":0," + badBalances + "," + badPrices,
         "Economy state must contain exactly two balances."},
        {R"("balances":[{"currency":1,"amount":0},{"currency":1,"amount":0},{"currency":2,"amount":0}],)" + Prices,
         "Economy state must contain exactly two balances."},
        {shortReceipt + "," + badLoan + ",\"stateRevision\":0," + Balances + "," + badPrices,
         "Economy state contains an invalid product price."},
        {shortReceipt + "," + badLoan + ",\"stateRevision\":0," + Balances + "," + Prices,
         "Invalid store gift receipts."},
        {manyReceipts + ",\"stateRevision\":0," + Balances + "," + Prices, "Invalid store gift receipts."},
        {"\"giftReceipts\":null,\"stateRevision\":0," + Balances + "," + Prices, "Invalid store gift receipts."},
        {badLoan + ",\"stateRevision\":0," + Balances + "," + Prices, "Invalid saved loan."},
    };
    for (const auto& [members, message] : cases) {
        std::string payload = "{" + members + "}";
        // The second case has no stateRevision of its own. It is added so that decoding succeeds
        // and the balance check is what fails.
        if (payload.find("stateRevision") == std::string::npos) {
            payload = "{\"stateRevision\":0," + members + "}";
        }
        ExpectFailure(4, payload, message);
    }
}

TEST_F(EconomySaveSectionTest, SchemasTwoToFourAndTheirLoans) {
    const std::string loan =
        R"("loan":{"offerId":"offer.7","remainingRepaymentCents":900,"dailyRepaymentCents":90,"lastPaymentDay":4})";
    // Schema 2 may spell out a null loan and a loan revision of 0, as these say the same as
    // leaving them out.
    ASSERT_TRUE(Restore(2, "{\"loan\":null,\"loanRevision\":0,\"stateRevision\":5," + Balances + "," + Prices + "}"))
        << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(state->StateRevision, 5u);
    EXPECT_EQ(state->Balances[0].Amount, -250);
    // The payload has no giftReceipts member, which reads as an empty list, whereas an explicit
    // null is refused in the test above.
    ASSERT_TRUE(state->GiftReceipts);
    EXPECT_TRUE(state->GiftReceipts->empty());

    // The two cases separate the halves of the rule: a loan revision without a loan, then a loan
    // without a revision.
    ExpectFailure(2, "{\"loanRevision\":3,\"stateRevision\":5," + Balances + "," + Prices + "}",
                  "Legacy economy saves cannot contain loan state.");
    ExpectFailure(2, "{" + loan + ",\"stateRevision\":5," + Balances + "," + Prices + "}",
                  "Legacy economy saves cannot contain loan state.");

    // From schema 3 on the loan is returned as read; the reader itself does not forgive it.
    for (std::uint16_t schema : {3, 4}) {
        ASSERT_TRUE(
            Restore(schema, "{" + loan + ",\"loanRevision\":8,\"stateRevision\":5," + Balances + "," + Prices + "}"))
            << error;
        ASSERT_TRUE(state->Loan);
        EXPECT_EQ(state->Loan->OfferId, "offer.7");
    }
    // Imported, the loan is forgiven and its revision kept.
    EconomyAuthorityRuntime economy(*state);
    EXPECT_EQ(economy.LoanRevision(), 8u);
    EXPECT_NE(economy.CaptureSavePayload().find(R"("loanRevision":8,"loan":null,)"), std::string::npos);
}

// Plays a short session, saves it and restores it into a fresh room, then compares the payloads as
// text, so that member order and sorting count as well.
TEST(EconomySaveRoundTrip, CapturedStateRestoresExactly) {
    EconomyRoom played(EconomyState(5000, 0, {{"cola", 350, 0}, {"Tea", 500, 0}, {"apple", 120, 1}}));
    // Grants 300 for any gift id, so the two gifts below raise Primary from 5000 to 5600 and the
    // state revision to 2.
    played.Authority.SetResolveGiftCash([](std::string_view, std::string_view) { return std::int64_t{300}; });
    ASSERT_TRUE(played.Send(224, "\"" + std::string(64, 'C') + "\"").Accepted());
    ASSERT_TRUE(played.Send(224, "\"" + std::string(64, '0') + "\"").Accepted());
    ASSERT_TRUE(played.Send(220, Shared::EconomyJson::Write(Shared::SetProductPriceRequestDto{"r1", "cola", 399, 0}))
                    .Accepted());
    // The first call fetches the commit action and the second runs it, outside the command
    // processor. 5600 - 9000 gives -3400 at state revision 3.
    played.Authority.PlanOperatingSettlement("day.1.settlement", 9000, 1).Commit()();

    Persistence::Sections::SaveSectionRegistry registry;
    played.Authority.RegisterSave(registry);
    registry.Freeze();
    const auto document = registry.Capture({SaveKind::Store, "slot-1", "player-1", 1, 0});
    ASSERT_EQ(document.Sections.size(), 1u);
    const SaveSection& section = document.Sections[0];
    EXPECT_EQ(section.TypeId, 100);
    EXPECT_EQ(section.SchemaVersion, 4);
    // The receipt of C digits stays ahead of the one of zeros, which shows order of arrival and
    // not sorting. Prices are sorted by byte value, so Tea comes before apple. The price change
    // raised cola's revision to 1 but not the state revision.
    EXPECT_EQ(section.Payload,  // receipts oldest first
              "{\"giftReceipts\":[\"" + std::string(64, 'C') + "\",\"" + std::string(64, '0') +
                  R"("],"loanRevision":0,"loan":null,"stateRevision":3,"balances":[{"currency":1,"amount":-3400},)"
                  R"({"currency":2,"amount":0}],"prices":[{"productId":"Tea","unitPriceCents":500,"revision":0},)"
                  R"({"productId":"apple","unitPriceCents":120,"revision":1},)"
                  R"({"productId":"cola","unitPriceCents":399,"revision":1}]})");

    PersistenceJsonCodec codec;
    std::optional<EconomyStoreSaveDto> restored;
    std::string error;
    ASSERT_TRUE(EconomySaveSection::TryRestore(&section, &codec, restored, error)) << error;

    // The fresh room knows the same products at their defaults, so the matching payloads below
    // prove that saved prices and revisions replace them.
    EconomyRoom fresh(EconomyState(0, 0, {{"cola", 350, 0}, {"Tea", 500, 0}, {"apple", 120, 0}}));
    fresh.Authority.RestoreBeforeActivation(*restored);
    EXPECT_EQ(fresh.Authority.CaptureSavePayload(), section.Payload);
    EXPECT_EQ(fresh.Authority.CapturePayload(), played.Authority.CapturePayload());
    EXPECT_TRUE(fresh.Authority.HasGiftReceipt(std::string(64, 'C')));
}

// Covers the three situations of a merge: cola is in both and keeps 399 at revision 4, new is only
// in the baseline and joins at 120, retired is only in the save and stays.
TEST(EconomySaveMerge, IntroducedProductsJoinAtTheirDefaultsAndSavedPricesWin) {
    const auto save = EconomyState(10, 0, {{"cola", 399, 4}, {"retired", 200, 1}}, 2);
    const auto baseline = EconomyState(0, 0, {{"cola", 350, 0}, {"new", 120, 0}});
    const auto merged = EconomyAuthorityRuntime::IncludeIntroducedProductPrices(save, baseline);
    EXPECT_EQ(merged.Prices,
              (std::vector<Shared::ProductPriceDto>{{"cola", 399, 4}, {"new", 120, 0}, {"retired", 200, 1}}));
    EXPECT_EQ(merged.StateRevision, 2u);
    EXPECT_EQ(merged.Balances[0].Amount, 10);

    // A Secondary balance of -1 is invalid, although Primary may be negative.
    EXPECT_THROW((void)EconomyAuthorityRuntime::IncludeIntroducedProductPrices(EconomyState(0, -1), baseline),
                 Foundation::ArgumentError);
    // Uses try and catch instead of EXPECT_THROW in order to compare the message. The save is
    // valid here, so the error can only come from the baseline.
    try {
        (void)EconomyAuthorityRuntime::IncludeIntroducedProductPrices(save, EconomyState(0, 0, {{"x y", 100, 0}}));
        ADD_FAILURE() << "baseline prices are checked";
    } catch (const Foundation::ArgumentError& failure) {
        EXPECT_EQ(failure.Message(), "Economy state contains an invalid product price.");
    }
}

TEST(EconomyRestore, OnlyAnInactiveUnusedAuthorityIsRestoredAndABadSaveChangesNothing) {
    const auto save = EconomyState(777, 0, {{"cola", 450, 3}}, 6);
    const std::string wrongMoment = "Economy restore requires an inactive, unused authority.";

    // Never registered, so it has no server whose state could be examined, and the restore must
    // refuse.
    EconomyAuthorityRuntime unregistered;
    try {
        unregistered.RestoreBeforeActivation(save);
        ADD_FAILURE() << "unregistered";
    } catch (const Foundation::InvalidOperationError& failure) {
        EXPECT_EQ(failure.Message(), wrongMoment);
    }

    EconomyRoom used(EconomyState(0, 0, {{"cola", 350, 0}}));
    // One accepted command is enough to make the authority count as used.
    ASSERT_TRUE(
        used.Send(220, Shared::EconomyJson::Write(Shared::SetProductPriceRequestDto{"r", "cola", 360, 0})).Accepted());
    EXPECT_THROW(used.Authority.RestoreBeforeActivation(save), Foundation::InvalidOperationError);

    EconomyRoom active;
    ASSERT_TRUE(active.Server.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(active.Server.StartAsync({}).IsCompletedSuccessfully());
    // No command has been sent here; the active session is the reason for the refusal.
    active.Server.ActivateSession();
    EXPECT_THROW(active.Authority.RestoreBeforeActivation(save), Foundation::InvalidOperationError);

    EconomyRoom room(EconomyState(5, 0, {{"cola", 350, 0}, {"tea", 500, 0}}));
    const std::string before = room.Authority.CaptureSavePayload();
    auto damaged = save;
    // A third balance makes the save invalid. Comparing the payloads before and after shows that
    // the failed import changed nothing.
    damaged.Balances.push_back({EconomyCurrencyId::Primary, 1});
    EXPECT_THROW(room.Authority.RestoreBeforeActivation(damaged), Foundation::ArgumentError);
    EXPECT_EQ(room.Authority.CaptureSavePayload(), before);

    auto withLoan = save;
    withLoan.Loan = Shared::EconomyLoanStateDto{"offer", 10, 1, 0};
    withLoan.LoanRevision = 2;
    // The same room is used again: a failed restore does not prevent a later valid one. The loan
    // is dropped, its revision 2 is kept, and tea, which the save lacks, survives from the room's
    // own prices.
    room.Authority.RestoreBeforeActivation(withLoan);
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 777);
    EXPECT_EQ(room.Authority.StateRevision(), 6u);
    EXPECT_EQ(room.Authority.LoanRevision(), 2u);
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 450, 3}));
    EXPECT_EQ(room.Authority.TryGetProductPrice("tea"), (Shared::ProductPriceDto{"tea", 500, 0}));  // kept
    EXPECT_NE(room.Authority.CapturePayload().find(R"("loan":null)"), std::string::npos);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Server
