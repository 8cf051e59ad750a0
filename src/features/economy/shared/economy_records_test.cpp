/*
 * Pins down the economy's value checks, loan helpers and JSON mappings through exact texts and
 * boundary values. Records go through EconomyJson in both directions against literal JSON, so
 * renaming, reordering or retyping a member fails here. ReadOrFail and ExpectRoundTrip serve the
 * cases that must succeed, while Reads gives a plain yes or no for those expected to fail. The
 * tests share no state and can run in any order.
 */
#include "features/economy/shared/economy_records.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {
namespace {

using C = EconomyWireContract;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read
// the default record is returned, so the test runs on and reports its other mismatches as well.
template <class T>
T ReadOrFail(const std::string& text) {
    std::optional<T> record;
    std::string error;
    EXPECT_TRUE(EconomyJson::TryRead(text, record, &error)) << text << ": " << error;
    EXPECT_TRUE(record) << text;
    return record.value_or(T{});
}

// Both directions are compared with the same literal rather than with each other. A name
// misspelled alike for reading and writing would survive a plain write-then-read, but not this.
template <class T>
void ExpectRoundTrip(const T& record, const std::string& expected) {
    EXPECT_EQ(EconomyJson::Write(record), expected);
    EXPECT_EQ(ReadOrFail<T>(expected), record) << expected;
}

// Each limit is tested on both sides: 9 and 1000000 cents fall just outside the price range, 10
// and 999999 are its ends.
TEST(EconomyWireContract, ChecksMatchTheirBoundaries) {
    EXPECT_FALSE(C::IsValidUnitPrice(9));
    EXPECT_TRUE(C::IsValidUnitPrice(10));
    EXPECT_TRUE(C::IsValidUnitPrice(999999));
    EXPECT_FALSE(C::IsValidUnitPrice(1000000));

    // The same amount of -1 is fine for Primary and refused for Secondary, so the sign rule
    // depends on the currency.
    EXPECT_TRUE(C::IsValidBalance(EconomyCurrencyId::Primary, -1));
    EXPECT_FALSE(C::IsValidBalance(EconomyCurrencyId::Secondary, -1));
    EXPECT_TRUE(C::IsValidBalance(EconomyCurrencyId::Secondary, 0));
    // An amount of 0 would suit either currency, so this refusal can only come from the undefined
    // currency number 3.
    EXPECT_FALSE(C::IsValidBalance(static_cast<EconomyCurrencyId>(3), 0));
    EXPECT_FALSE(C::IsValidCurrency(static_cast<EconomyCurrencyId>(0)));

    EXPECT_FALSE(C::IsValidReason(static_cast<EconomyTransactionReason>(0)));
    EXPECT_TRUE(C::IsValidReason(EconomyTransactionReason::SaleRevenue));
    EXPECT_TRUE(C::IsValidReason(EconomyTransactionReason::GiftReward));
    // 24 is one past GiftReward, the last reason. Adding a reason means moving this bound, the
    // loop below and the range in IsValidReason together.
    EXPECT_FALSE(C::IsValidReason(static_cast<EconomyTransactionReason>(24)));

    // Runs from one below the first reason to one above the last, so undefined numbers must also
    // answer false. The expected set is Rent (5), Electricity (6) and OperatingCosts (12).
    for (int reason = 0; reason <= 24; ++reason) {
        const bool mandatory = reason == 5 || reason == 6 || reason == 12;
        EXPECT_EQ(C::IsOperatingExpense(static_cast<EconomyTransactionReason>(reason)), mandatory) << reason;
    }
}

TEST(EconomyWireContract, TransactionAndProductIdsAreBoundedInUtf8Bytes) {
    EXPECT_TRUE(C::IsValidTransactionId(std::string(128, 'a')));
    EXPECT_FALSE(C::IsValidTransactionId(std::string(129, 'a')));
    // The character takes 3 bytes in UTF-8, so 43 of them make 129 bytes: far below 128
    // characters, yet one byte over the limit.
    std::string chinese;
    for (int i = 0; i < 43; ++i) {
        chinese += "货";
    }
    EXPECT_FALSE(C::IsValidTransactionId(chinese));  // 129 bytes
    // 126 is 42 whole characters of 3 bytes. Cutting to 128 instead would split a character and
    // fail as malformed UTF-8, not because of the length.
    chinese.resize(126);
    EXPECT_TRUE(C::IsValidTransactionId(chinese));
    EXPECT_TRUE(C::IsValidProductId(chinese));

    // The last entry is the ideographic space, so blank means Unicode white space and not just the
    // ASCII kind.
    const char* blanks[] = {"", " ", "\t\n", "\u3000"};
    for (const char* blank : blanks) {
        EXPECT_FALSE(C::IsValidTransactionId(blank)) << blank;
        EXPECT_FALSE(C::IsValidProductId(blank)) << blank;
    }
    EXPECT_FALSE(C::IsValidTransactionId("ab\xff"));  // not UTF-8
    EXPECT_FALSE(C::IsValidProductId(std::string(129, 'p')));

    // Each text breaks only the stricter product id rule, hence the opposite answers below. The
    // no-break space counts as white space, and U+007F and U+0085 as control characters. The \x7f
    // entry ends there because a following b would be read as one more hex digit.
    const char* notProductIds[] = {"a b", "a\tb", "a\"b", "a\\b", "a\u00a0b", "a\x7f", "a\u0085b"};
    for (const char* text : notProductIds) {
        EXPECT_FALSE(C::IsValidProductId(text)) << text;
        EXPECT_TRUE(C::IsValidTransactionId(text)) << text;
    }
    EXPECT_TRUE(C::IsValidProductId("product.cola-330ml"));
}

TEST(EconomyLoanState, CopyValidityAndSameness) {
    // The refused variants below each change one member of this loan, so each failure points to a
    // single rule.
    const EconomyLoanStateDto loan{"offer.a", 500, 50, 3};
    EXPECT_TRUE(EconomyLoanStateDto::IsValid(std::nullopt));
    EXPECT_TRUE(EconomyLoanStateDto::IsValid(loan));
    // The space makes the offer id invalid, as it would a product id.
    EXPECT_FALSE(EconomyLoanStateDto::IsValid(EconomyLoanStateDto{"offer a", 500, 50, 3}));
    EXPECT_FALSE(EconomyLoanStateDto::IsValid(EconomyLoanStateDto{"offer.a", 0, 50, 3}));
    EXPECT_FALSE(EconomyLoanStateDto::IsValid(EconomyLoanStateDto{"offer.a", 500, 0, 3}));
    EXPECT_FALSE(EconomyLoanStateDto::IsValid(EconomyLoanStateDto{"offer.a", 500, 50, -1}));
    // Day 0 is the lowest allowed, next to the refused -1 above.
    EXPECT_TRUE(EconomyLoanStateDto::IsValid(EconomyLoanStateDto{"offer.a", 500, 50, 0}));

    EXPECT_EQ(EconomyLoanStateDto::Copy(loan), loan);
    EXPECT_FALSE(EconomyLoanStateDto::Copy(std::nullopt));
    EXPECT_TRUE(EconomyLoanStateDto::Same(std::nullopt, std::nullopt));
    EXPECT_FALSE(EconomyLoanStateDto::Same(loan, std::nullopt));
    // Tested in both orders, since a comparison that looks at only one side for none could pass
    // the line above.
    EXPECT_FALSE(EconomyLoanStateDto::Same(std::nullopt, loan));
    EXPECT_TRUE(EconomyLoanStateDto::Same(loan, EconomyLoanStateDto{"offer.a", 500, 50, 3}));
    // Differs only in the case of the first letter, which an ordinal comparison must notice.
    EXPECT_FALSE(EconomyLoanStateDto::Same(loan, EconomyLoanStateDto{"Offer.a", 500, 50, 3}));
    EXPECT_FALSE(EconomyLoanStateDto::Same(loan, EconomyLoanStateDto{"offer.a", 500, 50, 4}));
}

TEST(EconomyRecords, RoundTripWithTheirNamesInOrder) {
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    // The lowest 64-bit value has no positive counterpart, so a reader that parses the digits as a
    // signed number and then negates them would overflow.
    ExpectRoundTrip(EconomyBalanceDto{EconomyCurrencyId::Secondary, min64},
                    R"({"currency":2,"amount":-9223372036854775808})");
    // The highest unsigned 32-bit revision, which a signed 32-bit member could not hold.
    ExpectRoundTrip(ProductPriceDto{"p.cola", 350, 4294967295u},
                    R"({"productId":"p.cola","unitPriceCents":350,"revision":4294967295})");
    // A missing loan is written as an explicit null and not left out.
    ExpectRoundTrip(
        EconomySnapshotDto{
            3, std::nullopt, 9, {{EconomyCurrencyId::Primary, -5}, {EconomyCurrencyId::Secondary, 0}}, {{"a", 10, 0}}},
        R"({"loanRevision":3,"loan":null,"stateRevision":9,"balances":[{"currency":1,"amount":-5},)"
        R"({"currency":2,"amount":0}],"prices":[{"productId":"a","unitPriceCents":10,"revision":0}]})");
    EconomyStoreSaveDto save;
    save.GiftReceipts = std::vector<std::string>{std::string(64, 'a')};
    save.LoanRevision = 2;
    // 1, 2 and 3 differ on purpose: two swapped loan members would change the text.
    save.Loan = EconomyLoanStateDto{"o", 1, 2, 3};
    save.StateRevision = 7;
    save.Balances = {{EconomyCurrencyId::Primary, 100}, {EconomyCurrencyId::Secondary, 1}};
    // Prices was never filled and must still appear, as an empty array.
    ExpectRoundTrip(save, R"({"giftReceipts":[")" + std::string(64, 'a') +
                              R"("],"loanRevision":2,"loan":{"offerId":"o","remainingRepaymentCents":1,)"
                              R"("dailyRepaymentCents":2,"lastPaymentDay":3},"stateRevision":7,"balances":[)"
                              R"({"currency":1,"amount":100},{"currency":2,"amount":1}],"prices":[]})");
    ExpectRoundTrip(SetProductPriceRequestDto{"r1", "p", 99, 1},
                    R"({"requestId":"r1","productId":"p","unitPriceCents":99,"expectedRevision":1})");
    ExpectRoundTrip(ProductPriceCommitDto{"r1", "玩家", "p", 10, 99, 2},
                    R"({"requestId":"r1","actorPlayerId":"玩家","productId":"p","previousUnitPriceCents":10,)"
                    R"("unitPriceCents":99,"revision":2})");
    // Enums travel as numbers, here 2 for Debit and 12 for OperatingCosts. The empty actor id is
    // written although it is optional, and the amounts agree: 10 - 30 = -20.
    ExpectRoundTrip(EconomyCommitDto{"t", EconomyTransactionKind::Debit, EconomyTransactionReason::OperatingCosts, "",
                                     EconomyCurrencyId::Primary, -30, 10, -20, 5},
                    R"({"transactionId":"t","kind":2,"reason":12,"actorPlayerId":"","currency":1,"delta":-30,)"
                    R"("previousAmount":10,"currentAmount":-20,"stateRevision":5})");
    ExpectRoundTrip(EconomyLoanOfferDto{"o", 1000, 1100, 100},
                    R"({"offerId":"o","principalCents":1000,"totalRepaymentCents":1100,"dailyRepaymentCents":100})");
    ExpectRoundTrip(EconomyLoanRequestDto{"r", "", 0}, R"({"requestId":"r","offerId":"","expectedRevision":0})");
    ExpectRoundTrip(EconomyLoanCommitDto{1, std::nullopt, EconomyLoanStateDto{"o", 1, 1, 0}},
                    R"({"revision":1,"previousLoan":null,"loan":{"offerId":"o","remainingRepaymentCents":1,)"
                    R"("dailyRepaymentCents":1,"lastPaymentDay":0}})");
    // This record's member names start with a capital, unlike those of the other records.
    ExpectRoundTrip(GrantCurrencyRequestDto{"g", EconomyCurrencyId::Primary, 5},
                    R"({"RequestId":"g","Currency":1,"Amount":5})");
}

// Success alone is not enough: the text null reads successfully but yields no record, so the
// record is tested too.
template <class T>
bool Reads(const std::string& text) {
    std::optional<T> record;
    return EconomyJson::TryRead(text, record) && record;
}

TEST(EconomyRecords, RequiredMembersMustBePresentAndNotNull) {
    // Holds the required members except stateRevision and ends in a comma, so each case can append
    // its own last member.
    const std::string commit =
        R"("transactionId":"t","kind":1,"reason":1,"currency":1,"delta":1,"previousAmount":0,"currentAmount":1,)";
    EXPECT_TRUE(Reads<EconomyCommitDto>("{" + commit + R"("stateRevision":1})"));
    // The actor id is absent from the text and must read as the empty default.
    EXPECT_EQ(ReadOrFail<EconomyCommitDto>("{" + commit + R"("stateRevision":1})").ActorPlayerId, "");
    // Only currency is left out here; the enum's default of Primary must not stand in for it.
    EXPECT_FALSE(Reads<EconomyCommitDto>(
        R"({"transactionId":"t","kind":1,"reason":1,"delta":1,"previousAmount":0,"currentAmount":1,)"
        R"("stateRevision":1})"));
    EXPECT_FALSE(Reads<EconomyCommitDto>("{" + commit + R"("stateRevision":null})"));
    EXPECT_FALSE(Reads<EconomyCommitDto>(R"({"transactionId":null,"kind":1,"reason":1,"currency":1,"delta":1,)"
                                         R"("previousAmount":0,"currentAmount":1,"stateRevision":1})"));

    // One required member at a time left out, or set to null.
    const std::pair<std::string, std::string> requests[] = {
        {"requestId", R"("r")"}, {"productId", R"("p")"}, {"unitPriceCents", "10"}, {"expectedRevision", "0"}};
    // Each pass spoils one member in two ways. With skip 0, one text starts at productId and the
    // other begins with "requestId":null.
    for (std::size_t skip = 0; skip < std::size(requests); ++skip) {
        std::string without = "{";
        std::string nulled = "{";
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            const auto& [name, value] = requests[i];
            const std::string sep = i == 0 ? "" : ",";
            nulled += sep + "\"" + name + "\":" + (i == skip ? "null" : value);
            if (i != skip) {
                // The comma depends on what has been written so far, not on i: when member 0 is
                // skipped, member 1 comes first and must not have one.
                without += (without.size() > 1 ? "," : "") + ("\"" + name + "\":" + value);
            }
        }
        EXPECT_FALSE(Reads<SetProductPriceRequestDto>(without + "}")) << without;
        EXPECT_FALSE(Reads<SetProductPriceRequestDto>(nulled + "}")) << nulled;
    }

    // A null list is not taken for an empty one.
    EXPECT_FALSE(Reads<EconomySnapshotDto>(R"({"loanRevision":0,"stateRevision":0,"balances":null,"prices":[]})"));
    EXPECT_FALSE(Reads<EconomySnapshotDto>(R"({"loanRevision":0,"stateRevision":0,"balances":[]})"));
    // The balance inside the list lacks its amount, which fails the whole snapshot: required
    // members count at every depth.
    EXPECT_FALSE(
        Reads<EconomySnapshotDto>(R"({"loanRevision":0,"stateRevision":0,"balances":[{"currency":1}],"prices":[]})"));
    EXPECT_FALSE(Reads<EconomySnapshotDto>(R"({"loanRevision":0,"stateRevision":0,"balances":[],)"
                                           R"("prices":[{"productId":null,"unitPriceCents":10,"revision":0}]})"));
    // The loan may be absent as a whole, but once present it needs all its own members.
    EXPECT_FALSE(Reads<EconomyStoreSaveDto>(R"({"stateRevision":0,"balances":[],"prices":[],"loan":{"offerId":"o"}})"));
    // Names are matched by case, so the lower-case forms count as missing.
    EXPECT_FALSE(Reads<GrantCurrencyRequestDto>(R"({"requestId":"g","currency":1,"amount":5})"));
    EXPECT_FALSE(Reads<EconomyLoanRequestDto>("{}"));
    EXPECT_TRUE(Reads<EconomyLoanRequestDto>(R"({"requestId":"r","expectedRevision":0})"));
}

TEST(EconomyRecords, MalformedTextIsRefusedAndNullReadsAsNoRecord) {
    // Starts with a record in place, so the test shows that reading null clears it.
    std::optional<EconomyBalanceDto> record = EconomyBalanceDto{};
    EXPECT_TRUE(EconomyJson::TryRead("null", record));
    EXPECT_FALSE(record);
    // Besides broken or wrongly shaped text, this covers a fraction for an integer, 65536 as one
    // above the 16-bit maximum, an amount one above the signed 64-bit maximum, and a repeated
    // member name.
    const char* malformed[] = {"",
                               "{",
                               "[]",
                               "5",
                               R"({"currency":1,"amount":1.5})",
                               R"({"currency":65536,"amount":0})",
                               R"({"currency":1,"amount":9223372036854775808})",
                               R"({"currency":1,"currency":1,"amount":0})"};
    for (const char* text : malformed) {
        // Filled again for each text, since a failed read must clear the old record and not merely
        // leave an empty one empty.
        record = EconomyBalanceDto{};
        std::string error;
        EXPECT_FALSE(EconomyJson::TryRead(text, record, &error)) << text;
        EXPECT_FALSE(record) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(EconomyRecords, StoreSaveOptionalMembersTakeDefaultsAndNullReceiptsStayNull) {
    // Without giftReceipts the list is present but empty, while the explicit null below gives no
    // list at all. The two must stay distinct because the state checks refuse the latter.
    const auto save = ReadOrFail<EconomyStoreSaveDto>(R"({"stateRevision":4,"balances":[],"prices":[]})");
    ASSERT_TRUE(save.GiftReceipts);
    EXPECT_TRUE(save.GiftReceipts->empty());
    EXPECT_FALSE(save.Loan);
    EXPECT_EQ(save.LoanRevision, 0u);
    EXPECT_EQ(save.StateRevision, 4u);

    const auto nulls = ReadOrFail<EconomyStoreSaveDto>(
        R"({"giftReceipts":null,"loan":null,"stateRevision":0,"balances":[],"prices":[]})");
    EXPECT_FALSE(nulls.GiftReceipts);

    EconomySnapshotDto snapshot;
    EXPECT_NE(EconomyJson::Write(snapshot).find(R"("loan":null)"), std::string::npos);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Shared
