/*
 * Tests the server side that owns the economy, by sending commands into a test room and reading
 * back the outcome, the committed events and the resulting state. A player command is either
 * refused with a rejection kind and a reason, or accepted; an accepted one normally yields a
 * commit. Work started by the server itself is first planned against the current state, then
 * queued and committed on a tick. A plan can be outdated by the time it runs, and several tests
 * look at that gap. The last part checks the snapshot section that clients receive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/economy/server/economy_authority_registrations.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Shared::EconomyCurrencyId;
using Shared::EconomyTransactionReason;
using Testing::CommandOutcome;
using Testing::EconomyRoom;
using Testing::EconomyState;

// Command type ids as plain numbers, the way they travel in a command. If a handler were
// registered under another id, the tests that use it would get an unknown command here.
constexpr std::uint16_t SetPrice = 220;
constexpr std::uint16_t Borrow = 221;
constexpr std::uint16_t Repay = 222;
constexpr std::uint16_t Grant = 223;
constexpr std::uint16_t Gift = 224;

// A refusal must also publish no commit. The reason doubles as failure text, which tells the cases
// of a loop apart.
void ExpectRefused(const CommandOutcome& outcome, AuthorityCommandRejection rejection, const std::string& reason) {
    EXPECT_FALSE(outcome.Accepted()) << reason;
    EXPECT_EQ(outcome.Rejection(), rejection) << reason;
    EXPECT_EQ(outcome.Result.Reason, reason);
    EXPECT_TRUE(outcome.Commits.empty()) << reason;
}

// The expected revision is the one that the sender last saw for this product; the request is
// refused when the product has moved on since.
std::string PriceRequest(const std::string& product, std::int32_t cents, std::uint32_t expected,
                         const std::string& requestId = "0123456789abcdef0123456789abcdef") {
    return Shared::EconomyJson::Write(Shared::SetProductPriceRequestDto{requestId, product, cents, expected});
}

// A gift id is 64 hexadecimal digits. The parentheses matter: with braces the string would be
// built from two characters and not from 64 copies of one.
std::string GiftId(char digit = 'a') { return std::string(64, digit); }
// Adds the quotes without escaping anything, which is enough for the letters and digits used here.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class EconomyCommands : public ::testing::Test {
protected:
    // Primary 1000, secondary 0 and balance revision 3. Cola has never been repriced (revision 0),
    // while tea is already at revision 2; the revisions expected in the tests follow from these
    // numbers.
    EconomyRoom room{EconomyState(1000, 0, {{"cola", 350, 0}, {"tea", 500, 2}}, 3)};
};

TEST_F(EconomyCommands, PriceAtRevisionZeroMayBeConfirmedThenMustChange) {
    // Sends the price that cola already has. At revision 0 this is accepted and raises the
    // revision to 1, and from then on an equal price counts as unchanged.
    const auto confirmed = room.Send(SetPrice, PriceRequest("cola", 350, 0));
    ASSERT_TRUE(confirmed.Accepted()) << confirmed.Result.Reason;
    ASSERT_EQ(confirmed.Commits.size(), 1u);
    ASSERT_EQ(confirmed.Commits[0].Events.size(), 1u);
    const auto& event = *confirmed.Commits[0].Events[0];
    EXPECT_EQ(event.TypeId, 312);
    EXPECT_EQ(event.SchemaVersion, 11);
    // The payload is compared as text, so the names and the order of its members are fixed by this
    // check as well as the values.
    EXPECT_EQ(event.Payload, R"({"requestId":"0123456789abcdef0123456789abcdef","actorPlayerId":"p1",)"
                             R"("productId":"cola","previousUnitPriceCents":350,"unitPriceCents":350,"revision":1})");
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 350, 1}));
    EXPECT_EQ(room.Authority.StateRevision(), 3u);  // prices leave the balance revision alone

    ExpectRefused(room.Send(SetPrice, PriceRequest("cola", 350, 1)), AuthorityCommandRejection::Conflict,
                  "Product price is unchanged.");
    // Cola is at revision 1 after the confirmation, so a request that still expects 0 was made
    // from an outdated view and loses.
    ExpectRefused(room.Send(SetPrice, PriceRequest("cola", 400, 0)), AuthorityCommandRejection::Conflict,
                  "Product price revision changed.");
    ASSERT_TRUE(room.Send(SetPrice, PriceRequest("cola", 400, 1)).Accepted());
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 400, 2}));
    EXPECT_EQ(room.Authority.TryGetProductPrice("tea"), (Shared::ProductPriceDto{"tea", 500, 2}));
}

TEST_F(EconomyCommands, PriceRequestsThatAreMalformedOrInvalidAreRefused) {
    // Two stages answer differently. Unreadable text, a missing member or a null member gets the
    // JSON message, while a readable request with bad values, or a bare null, is called invalid.
    // Product ids are case sensitive, so Cola does not exist beside cola.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Product price request JSON is invalid."},
        {"{", "Product price request JSON is invalid."},
        {R"({"requestId":"r","productId":"cola","unitPriceCents":400})", "Product price request JSON is invalid."},
        {R"({"requestId":null,"productId":"cola","unitPriceCents":400,"expectedRevision":0})",
         "Product price request JSON is invalid."},
        {"null", "Product price request is invalid."},
        {PriceRequest("cola", 9, 0), "Product price request is invalid."},
        {PriceRequest("cola", 1000000, 0), "Product price request is invalid."},
        {PriceRequest("co la", 400, 0), "Product price request is invalid."},
        {PriceRequest("cola", 400, 0, " "), "Product price request is invalid."},
        {PriceRequest("coffee", 400, 0), "Product price does not exist."},
        {PriceRequest("Cola", 400, 0), "Product price does not exist."},
    };
    for (const auto& [payload, reason] : cases) {
        ExpectRefused(room.Send(SetPrice, payload), AuthorityCommandRejection::InvalidPayload, reason);
    }
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 350, 0}));
    // No refused request advances the command revision.
    EXPECT_EQ(room.Server.Commands().Revision(), 0);
}

TEST(EconomyCommandsEdges, ExhaustedPriceRevisionIsRefused) {
    // With the revision at the 32-bit maximum, one more change would wrap to 0, and the product
    // would look as if its price had never been set.
    EconomyRoom room(EconomyState(0, 0, {{"cola", 350, std::numeric_limits<std::uint32_t>::max()}}));
    ExpectRefused(room.Send(SetPrice, PriceRequest("cola", 360, std::numeric_limits<std::uint32_t>::max())),
                  AuthorityCommandRejection::Conflict, "Product price revision is exhausted.");
}

TEST_F(EconomyCommands, LoansAreRetired) {
    const std::string request = R"({"requestId":"r","offerId":"offer.1","expectedRevision":0})";
    ExpectRefused(room.Send(Borrow, request), AuthorityCommandRejection::Conflict, "贷款功能已移除");
    // The payload is still read before the answer is given: a readable request, even null, learns
    // that loans are gone, while unreadable JSON is reported as such.
    ExpectRefused(room.Send(Repay, request), AuthorityCommandRejection::Conflict, "贷款功能已移除，原有债务已免除");
    ExpectRefused(room.Send(Repay, "null"), AuthorityCommandRejection::Conflict, "贷款功能已移除，原有债务已免除");
    ExpectRefused(room.Send(Borrow, "{}"), AuthorityCommandRejection::InvalidPayload, "Invalid loan request JSON.");
    ExpectRefused(room.Send(Repay, "[1"), AuthorityCommandRejection::InvalidPayload, "Invalid loan request JSON.");

    // The last argument sets the schema version. With 10 the command is turned away, although the
    // same price request would otherwise be acceptable.
    EXPECT_EQ(room.Send(SetPrice, PriceRequest("cola", 400, 0), 10).Rejection(),
              AuthorityCommandRejection::UnsupportedSchema);
}

// The game-master panel's money grant has no handler: whatever its payload or schema, the command processor
// refuses it as an unknown command type and no balance moves.
TEST_F(EconomyCommands, MoneyGrantIsAnUnknownCommandType) {
    const struct {
        const char* Name;
        std::string Payload;
        std::uint16_t Schema;
    } cases[] = {
        {"grant as the panel sends it", R"({"RequestId":"g1","Currency":1,"Amount":250})", 1},
        {"secondary grant", R"({"RequestId":"g2","Currency":2,"Amount":7})", 1},
        {"economy schema", R"({"RequestId":"g3","Currency":1,"Amount":250})", 11},
        {"not JSON", "{", 1},
    };
    for (const auto& c : cases) {
        ExpectRefused(room.Send(Grant, c.Payload, c.Schema), AuthorityCommandRejection::UnknownCommandType,
                      "Unknown command type.");
        EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 1000) << c.Name;
        EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Secondary), 0) << c.Name;
    }
    // The factory throws for this id, so no handler for it can be made by accident. The cast to
    // void states that the result is dropped on purpose.
    EXPECT_THROW((void)MakeEconomyCommandHandler(room.Authority, Grant), Foundation::ArgumentOutOfRangeError);
}

TEST_F(EconomyCommands, GiftCashIsCreditedOncePerStoreForTheTrustedSender) {
    // Until a resolver is set, no gift can be looked up, and the answer is the same as for an
    // unknown gift.
    ExpectRefused(room.Send(Gift, Quoted(GiftId())), AuthorityCommandRejection::PermissionDenied,
                  "礼包尚未绑定当前店铺");

    std::vector<std::pair<std::string, std::string>> asked;
    // The list of calls is captured by reference, so the commands must be sent while this test
    // body is still running.
    room.Authority.SetResolveGiftCash([&](std::string_view actor, std::string_view id) -> std::optional<std::int64_t> {
        asked.emplace_back(actor, id);
        // An amount of zero and no amount at all both lead to the same refusal, so a gift without
        // value leaves no receipt.
        if (id == GiftId('b')) {
            return 0;
        }
        if (id == GiftId('c')) {
            return std::nullopt;
        }
        return 8800;
    });
    ExpectRefused(room.Send(Gift, Quoted(GiftId('b'))), AuthorityCommandRejection::PermissionDenied,
                  "礼包尚未绑定当前店铺");
    ExpectRefused(room.Send(Gift, Quoted(GiftId('c'))), AuthorityCommandRejection::PermissionDenied,
                  "礼包尚未绑定当前店铺");

    const auto first = room.Send(Gift, Quoted(GiftId('D')));
    ASSERT_TRUE(first.Accepted()) << first.Result.Reason;
    ASSERT_EQ(first.Commits.size(), 1u);
    // The transaction id is derived from the gift id. The amounts follow the start state: 1000 +
    // 8800 = 9800, and balance revision 3 becomes 4. The upper-case id is kept as it was sent.
    EXPECT_EQ(first.Commits[0].Events[0]->Payload,
              R"({"transactionId":"gift:)" + GiftId('D') +
                  R"(","kind":1,"reason":23,"actorPlayerId":"p1","currency":1,"delta":8800,"previousAmount":1000,)"
                  R"("currentAmount":9800,"stateRevision":4})");
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 9800);
    EXPECT_TRUE(room.Authority.HasGiftReceipt(GiftId('D')));
    EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>{"p1", GiftId('D')}));

    // A repeat is accepted but commits nothing, so a client that sends the request twice sees
    // success and is paid once.
    const auto again = room.Send(Gift, Quoted(GiftId('D')));
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 9800);
    EXPECT_EQ(room.Authority.GiftReceiptCount(), 1u);
}

TEST_F(EconomyCommands, GiftCashPayloadsThatAreNotAGiftIdAreRefused) {
    // This resolver would pay 100 for anything, so the refusals below must come from the check of
    // the payload itself.
    room.Authority.SetResolveGiftCash([](std::string_view, std::string_view) { return std::int64_t{100}; });
    // Anything other than a JSON string or null is a bad request. A string of the wrong length,
    // one with a character outside the hexadecimal digits, or null is a bad credential.
    const std::pair<std::string, std::string> cases[] = {
        {"", "礼包请求无效"},
        {GiftId(), "礼包请求无效"},  // not a JSON string
        {"{}", "礼包请求无效"},
        {"7", "礼包请求无效"},
        {Quoted(std::string(63, 'a')), "礼包凭据无效"},
        {Quoted(std::string(65, 'a')), "礼包凭据无效"},
        {Quoted(std::string(63, 'a') + "g"), "礼包凭据无效"},
        {"null", "礼包凭据无效"},
    };
    for (const auto& [payload, reason] : cases) {
        ExpectRefused(room.Send(Gift, payload), AuthorityCommandRejection::InvalidPayload, reason);
    }
    EXPECT_EQ(room.Authority.GiftReceiptCount(), 0u);
}

std::string NumberedGiftId(int number) {
    // 64 digits and the terminating zero. Padding with zeros keeps each id at full length; number
    // 255 becomes 62 zeros followed by ff.
    char digits[65];
    std::snprintf(digits, sizeof digits, "%064x", number);
    return digits;
}

TEST(EconomyCommandsEdges, AFullGiftReceiptListRollsOverKeepingTheRecentReceipts) {
    auto state = EconomyState(1000);
    // The receipt list is optional in the state, so it needs a value before anything can be added.
    state.GiftReceipts = std::vector<std::string>{};
    for (int i = 0; i < 256; ++i) {
        state.GiftReceipts->push_back(NumberedGiftId(i));  // oldest first
    }
    EconomyRoom full(state);
    full.Authority.SetResolveGiftCash([](std::string_view, std::string_view) { return std::int64_t{10}; });

    // The list already holds 256 receipts, so this one takes the place of the oldest, number 0,
    // and the count stays at 256.
    const auto credited = full.Send(Gift, Quoted(GiftId('e')));
    ASSERT_TRUE(credited.Accepted()) << credited.Result.Reason;
    ASSERT_EQ(credited.Commits.size(), 1u);
    EXPECT_EQ(full.Authority.GetBalance(EconomyCurrencyId::Primary), 1010);
    EXPECT_EQ(full.Authority.GiftReceiptCount(), 256u);
    EXPECT_FALSE(full.Authority.HasGiftReceipt(NumberedGiftId(0)));  // the oldest is forgotten
    EXPECT_TRUE(full.Authority.HasGiftReceipt(NumberedGiftId(1)));
    EXPECT_TRUE(full.Authority.HasGiftReceipt(GiftId('e')));

    // Recent repeats are still recognised: accepted, nothing credited.
    for (const auto& repeat : {GiftId('e'), NumberedGiftId(255), NumberedGiftId(1)}) {
        const auto again = full.Send(Gift, Quoted(repeat));
        EXPECT_TRUE(again.Accepted());
        EXPECT_TRUE(again.Commits.empty());
    }
    EXPECT_EQ(full.Authority.GetBalance(EconomyCurrencyId::Primary), 1010);

    // The save keeps the age order, so a restored store forgets the same receipt next.
    const auto saved = full.Authority.CaptureSave().GiftReceipts.value();
    ASSERT_EQ(saved.size(), 256u);
    // Number 1 was repeated just above and is still the oldest: a repeat is recognised but does
    // not move the receipt to the recent end.
    EXPECT_EQ(saved.front(), NumberedGiftId(1));
    EXPECT_EQ(saved.back(), GiftId('e'));
    EconomyRoom restored(full.Authority.CaptureSave());
    // The restored room is a new one, so the resolver has to be set again; the saved state does
    // not carry it.
    restored.Authority.SetResolveGiftCash([](std::string_view, std::string_view) { return std::int64_t{10}; });
    ASSERT_EQ(restored.Send(Gift, Quoted(GiftId('f'))).Commits.size(), 1u);
    EXPECT_FALSE(restored.Authority.HasGiftReceipt(NumberedGiftId(1)));
    EXPECT_TRUE(restored.Authority.HasGiftReceipt(NumberedGiftId(2)));
}

TEST(EconomyCommandsEdges, GiftCashRefusesAnOverflowingCredit) {
    EconomyRoom rich(EconomyState(std::numeric_limits<std::int64_t>::max() - 50));
    // The balance is 50 below the maximum, so a gift of 51 is the smallest that no longer fits.
    rich.Authority.SetResolveGiftCash([](std::string_view, std::string_view) { return std::int64_t{51}; });
    ExpectRefused(rich.Send(Gift, Quoted(GiftId())), AuthorityCommandRejection::Conflict,
                  "Economy balance would overflow.");
    // No receipt may remain from the refused credit. Otherwise a later attempt would pass as a
    // repeat and pay nothing.
    EXPECT_FALSE(rich.Authority.HasGiftReceipt(GiftId()));
}

TEST_F(EconomyCommands, PricesAreSetOnlyByPlayersTheHostAllows) {
    std::vector<std::string> asked;
    bool allow = false;
    // The flag is captured by reference, so changing it later alters the answer of the same
    // callback.
    room.Authority.SetCanSetProductPrice([&](std::string_view player) {
        asked.emplace_back(player);
        return allow;
    });
    ExpectRefused(room.Send(SetPrice, PriceRequest("cola", 400, 0)), AuthorityCommandRejection::PermissionDenied,
                  "需要经营管理权限");
    // The host is asked once, about the player who sent the command.
    EXPECT_EQ(asked, std::vector<std::string>{"p1"});
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 350, 0}));
    allow = true;
    EXPECT_TRUE(room.Send(SetPrice, PriceRequest("cola", 400, 0)).Accepted());
    EXPECT_EQ(room.Authority.TryGetProductPrice("cola"), (Shared::ProductPriceDto{"cola", 400, 1}));
}

TEST_F(EconomyCommands, APricePlanMadeBeforeAnotherPriceCommitIsRefusedAsStale) {
    const Pellowick::Server::Commands::AuthorityCommandContext context{{"p1", "client-1", 1}, 0, 0, 0, 0.0};
    // Planning directly, without sending, allows two plans to be made before either is committed.
    // Both expect tea at revision 2, and both are accepted at this point.
    const auto first = room.Authority.PlanSetProductPrice(context, PriceRequest("tea", 480, 2, "req-1"));
    const auto later = room.Authority.PlanSetProductPrice(context, PriceRequest("tea", 520, 2, "req-2"));
    ASSERT_TRUE(first.Accepted());
    ASSERT_TRUE(later.Accepted());
    // The first pair of parentheses fetches the commit action and the second one runs it.
    first.Commit()();
    // The action checks again that the state it was planned on still holds. Tea is at revision 3
    // by now, so the price of 520 is not written over 480.
    EXPECT_THROW(later.Commit()(), Pellowick::Server::Commands::AuthorityStalePlanError);
    EXPECT_EQ(room.Authority.TryGetProductPrice("tea"), (Shared::ProductPriceDto{"tea", 480, 3}));
}

TEST_F(EconomyCommands, TwoQueuedCreditsFromOneBalanceCommitOnlyTheFirst) {
    auto& commands = room.Server.Commands();
    // Both credits are planned from balance 1000 at revision 3. Plans are not recalculated in the
    // queue, so the second is outdated as soon as the first commits.
    commands.EnqueueSystemPlan("system.curbside.sale",
                               room.Authority.PlanCredit("curbside.1.sale", EconomyCurrencyId::Primary, 300,
                                                         EconomyTransactionReason::SaleRevenue, ""));
    commands.EnqueueSystemPlan("system.begging.income",
                               room.Authority.PlanCredit("begging.1", EconomyCurrencyId::Primary, 50,
                                                         EconomyTransactionReason::BeggingIncome, ""));
    // One tick takes both plans off the queue. The result is 1300, neither 1350 nor 1050, and the
    // stale plan is dropped without putting the command processor into its faulted state.
    const auto tick = room.Tick();
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 1300);
    EXPECT_EQ(room.Authority.StateRevision(), 4u);
    ASSERT_EQ(tick.Commits.size(), 1u);
    // For a system plan, the name it was queued under appears as the cause of the commit.
    EXPECT_EQ(tick.Commits[0].CauseClientInstanceId, "system.curbside.sale");
    EXPECT_FALSE(commands.IsFaulted());
    EXPECT_EQ(commands.QueuedSystemPlanCount(), 0);

    // The refused credit, planned again from the committed balance, goes through.
    commands.EnqueueSystemPlan("system.begging.income",
                               room.Authority.PlanCredit("begging.1", EconomyCurrencyId::Primary, 50,
                                                         EconomyTransactionReason::BeggingIncome, ""));
    EXPECT_EQ(room.Tick().Commits.size(), 1u);
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), 1350);
}

TEST_F(EconomyCommands, PlansOfOtherFeaturesCommitAsSystemPlans) {
    room.Server.Commands().EnqueueSystemPlan("system.store-day.settlement",
                                             room.Authority.PlanOperatingSettlement("day.1.settlement", 1500, 1));
    // The settlement of 1500 exceeds the 1000 available and still goes through, leaving -500.
    const auto tick = room.Tick();
    ASSERT_EQ(tick.Commits.size(), 1u);
    EXPECT_EQ(tick.Commits[0].CauseClientInstanceId, "system.store-day.settlement");
    EXPECT_EQ(tick.Commits[0].Events[0]->TypeId, 311);
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Primary), -500);
    EXPECT_EQ(room.Authority.StateRevision(), 4u);
    // Commands count their own revision: it is 1 after this single commit, while the balance
    // revision went from 3 to 4.
    EXPECT_EQ(room.Server.Commands().Revision(), 1);
}

TEST_F(EconomyCommands, SnapshotSectionCarriesTheCommittedState) {
    // Changes a price first, so that a section still showing the starting state would fail the
    // text comparison below.
    ASSERT_TRUE(room.Send(SetPrice, PriceRequest("tea", 480, 2)).Accepted());
    room.Server.Snapshots().FreezeRegistrations();
    const auto document = room.Server.Snapshots().Capture("session-1", 1, room.Server.Commands().Revision(), 0, "", "");
    ASSERT_EQ(document.Sections.size(), 1u);
    const auto& section = *document.Sections[0];
    EXPECT_EQ(section.TypeId, 411);
    EXPECT_EQ(section.SchemaVersion, 11);
    EXPECT_EQ(section.Payload, room.Authority.CapturePayload());
    // Tea appears with 480 at revision 3, while the state revision is still 3 from the start,
    // because price changes do not touch it. The prices keep the order of the initial state.
    EXPECT_EQ(section.Payload,
              R"({"loanRevision":0,"loan":null,"stateRevision":3,"balances":[{"currency":1,"amount":1000},)"
              R"({"currency":2,"amount":0}],"prices":[{"productId":"cola","unitPriceCents":350,"revision":0},)"
              R"({"productId":"tea","unitPriceCents":480,"revision":3}]})");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Server
