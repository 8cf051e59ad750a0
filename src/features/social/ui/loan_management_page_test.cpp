/*
 * Runs the loan page against an actual client entry, registry, economy replica and runtime, with
 * the fixture playing the host. Mirror replaces the replicated state by a snapshot, CommitLoan
 * applies a single loan event, Sent collects the outgoing commands and Answer returns a result for
 * one of them. The entry is ticked only inside Sent and Answer, so a test decides the exact order
 * of press, foreign commit, answer and own commit.
 */
#include "features/social/ui/loan_management_page.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/protocol/wire_codec.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/social/ui/store_management_page_templates.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {
namespace {

using Economy::Shared::EconomyCurrencyId;
using Economy::Shared::EconomyLoanCommitDto;
using Economy::Shared::EconomyLoanOfferDto;
using Economy::Shared::EconomyLoanStateDto;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultStatus;
namespace EconomyJson = Economy::Shared::EconomyJson;

// Amounts are in cents: principal, total repayment and daily maximum. The first offer therefore
// shows as ¥1000.00, ¥1200.00 and ¥100.00.
const std::vector<EconomyLoanOfferDto> Offers{{"loan.small", 100'000, 120'000, 10'000},
                                              {"loan.large", 500'000, 650'000, 40'000}};
// 80,000 cents remain, shown as ¥800.00; the refusal test sets its cash one cent below this.
const EconomyLoanStateDto Outstanding{"loan.small", 80'000, 10'000, 2};

class LoanPageTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The replica joins the registry before registrations are frozen, and the entry is
        // initialised and started only after that.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        runtime.SetLocalPlayerId("guest1");
        page = &BuildLoanManagementPage(CanvasObject());
        // Records text and kind as one string, so a single comparison covers both. Every kind
        // other than Error is written as a warning.
        page->BindTypedTips([this](std::string_view message, Ui::UiTipKind kind) {
            Tips.push_back(std::string(message) + (kind == Ui::UiTipKind::Error ? " (error)" : " (warning)"));
            return true;
        });
    }

    // A snapshot with this cash and loan; the loan revision `loanRevision`.
    void Mirror(std::int64_t cash, std::optional<EconomyLoanStateDto> loan, std::uint32_t loanRevision = 0) {
        // A snapshot carries balances, loan and loan revision together, so a table case starts
        // from the values given here and not from what the case before left behind.
        Economy::Shared::EconomySnapshotDto snapshot;
        snapshot.Balances = {{EconomyCurrencyId::Primary, cash}, {EconomyCurrencyId::Secondary, 0}};
        snapshot.LoanRevision = loanRevision;
        snapshot.Loan = std::move(loan);
        auto stage = replica->Stage(EconomyJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
    }

    void MakeReady() {
        // Binds the authority once only. The fixture has no way back to not ready, so a case that
        // needs an unready client must run before the first call.
        if (!runtime.IsReady()) {
            entry->BindAuthority("host", "session.1", 1, 0, true);
        }
    }

    // A loan commit of the host applied here (from any player's command).
    void CommitLoan(std::uint32_t revision, std::optional<EconomyLoanStateDto> loan) {
        EconomyLoanCommitDto commit;
        commit.Revision = revision;
        // Taken from the replica at this moment, so the commit continues from the loan that is
        // mirrored now.
        commit.PreviousLoan = replica->CaptureLoan();
        commit.Loan = std::move(loan);
        // Goes through the registry, not straight to the replica, so the page learns of the change
        // by its own subscriptions.
        auto transaction = registry->BeginTransaction();
        transaction->Apply(Networking::Protocol::DomainEventRecord{
            Economy::Shared::EconomyWireContract::LoanCommitEventTypeId,
            Economy::Shared::EconomyWireContract::SchemaVersion, EconomyJson::Write(commit)});
        transaction->Commit();
        transaction->Dispose();
    }

    std::vector<CommandMessage> Sent() {
        // The intent phase has to run before the queue is read. The loop then empties it, so a
        // later call returns only commands sent since.
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<CommandMessage> sent;
        CommandMessage message;
        while (entry->TryDequeueCommand(message)) {
            sent.push_back(message);
        }
        return sent;
    }

    void Answer(const CommandMessage& command, CommandResultStatus status, std::string reason,
                std::int64_t resultingRevision) {
        Networking::Protocol::CommandResultMessage result;
        // Instance id and sequence are copied from the command so that the result can be paired
        // with it.
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        result.Reason = std::move(reason);
        result.ResultingRevision = resultingRevision;
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(entry->TryEnqueueCommandResult("host", result, 0));
        // The result is only queued until this tick, which delivers it to the page's completion
        // handler.
        entry->Tick(RuntimePhase::ClientApplyEarly, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    }

    std::string Text(std::string_view name) const {
        return page->Object().FindChild(name)->GetComponent<Engine::TextLabel>()->Text();
    }
    Engine::Button& ButtonNamed(std::string_view name) const {
        return *page->Object().FindChild(name)->GetComponent<Engine::Button>();
    }

    // Declaration order matters from here on: members are constructed from top to bottom, the
    // entry takes the registry, and the runtime takes the entry and the replica.
    std::shared_ptr<Pellowick::Client::Replication::ClientReplicaRegistry> registry =
        std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
            std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<Economy::Client::EconomyReplica> replica = Economy::Client::EconomyReplica::Create();
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> entry =
        std::make_shared<Pellowick::Client::Entry::ClientEntry>("client.1", registry, registry, "catalog");
    Economy::Client::EconomyClientRuntime runtime{entry, replica};
    LoanManagementPage* page = nullptr;
    std::vector<std::string> Tips;
};

TEST_F(LoanPageTest, MoneyIsWholeCentsWithTwoDecimals) {
    // The lowest 64-bit value has magnitude 9223372036854775808, which splits into
    // 92233720368547758 and 8, hence the ending .08. The -5 case checks that the sign survives a
    // whole part of 0.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {1500, "¥15.00"},
        {5, "¥0.05"},
        {0, "¥0.00"},
        {-250, "¥-2.50"},
        {-5, "¥-0.05"},
        {-100'000, "¥-1000.00"},
        {std::numeric_limits<std::int64_t>::min(), "¥-92233720368547758.08"}};
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(LoanManagementPage::Money(cents), text) << cents;
    }
}

TEST_F(LoanPageTest, RowsDetailsAndTintsFollowTheOffersAndTheLoan) {
    Mirror(-2'500, std::nullopt);
    MakeReady();
    // With neither offers nor a loan, both buttons are off, while the balance is still drawn:
    // -2,500 cents reads ¥-25.00.
    page->Bind(&runtime, {});
    EXPECT_EQ(Text("Details"), "当前没有可借贷款。");
    EXPECT_FALSE(ButtonNamed("Borrow").Interactable());
    EXPECT_FALSE(ButtonNamed("Repay").Interactable());
    EXPECT_EQ(Text("Balance"), "店铺余额  ¥-25.00");

    page->Bind(&runtime, Offers);
    // These pointers hold only until the next Bind or Unbind, which destroys the rows.
    const auto rows = page->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->Object().GetComponentInChildren<Engine::TextLabel>()->Text(), "借入 ¥5000.00\n共还 ¥6500.00");
    EXPECT_EQ(Text("Details"),
              "借入资金  ¥1000.00\n\n固定总还款  ¥1200.00\n每日最多还  ¥100.00\n\n日终自动还款，可扣至负余额");
    // The click must move both the details and the tint: offer 1 has a principal of 500,000 cents,
    // shown as ¥5000.00.
    ASSERT_TRUE(_driver.Click(*rows[1]));
    EXPECT_EQ(page->SelectedOffer(), 1);
    EXPECT_NE(Text("Details").find("¥5000.00"), std::string::npos);
    EXPECT_EQ(rows[1]->Colors().NormalColor, LoanManagementPage::SelectedRowColor);
    EXPECT_EQ(rows[1]->Colors().SelectedColor, LoanManagementPage::SelectedRowColor);
    EXPECT_EQ(rows[0]->Colors().NormalColor, Engine::Vec4(1.0f));
    EXPECT_EQ(rows[0]->Colors().PressedColor, Engine::ColorBlock{}.PressedColor) << "other states stay";
    EXPECT_TRUE(ButtonNamed("Borrow").Interactable());
    EXPECT_FALSE(ButtonNamed("Repay").Interactable());

    // No redraw is requested here; the page follows the commit by itself and switches from the
    // offer's details to the loan's.
    CommitLoan(1, Outstanding);
    EXPECT_EQ(Text("Details"), "当前贷款\n\n剩余应还  ¥800.00\n每日最多还  ¥100.00\n\n日终自动还款");
    EXPECT_TRUE(ButtonNamed("Repay").Interactable());

    // Binding again leaves one row per offer and one handler per button.
    page->Bind(&runtime, Offers);
    ASSERT_EQ(page->Rows().size(), 2u);
    // Unbinding removes the rows and turns the buttons off even though offers and a loan were
    // there a moment ago.
    page->Unbind();
    EXPECT_FALSE(ButtonNamed("Borrow").Interactable());
    EXPECT_TRUE(page->Rows().empty());
}

TEST_F(LoanPageTest, LocalRefusalsAreWarningsAndSendNothing) {
    struct RefusalCase {
        const char* Name;
        std::int64_t Cash;
        std::optional<EconomyLoanStateDto> Loan;
        bool Ready;
        bool Right;
        const char* Button;
        const char* Tip;  // empty: silent
    };
    // Each of the first four rows fails one check of Submit and passes those before it, so its tip
    // identifies that check. The right is refused with plenty of cash and no loan, for example, so
    // nothing else could have stopped the press.
    const std::vector<RefusalCase> cases{
        // in this order: the first case runs before the client is ready
        {"not connected", 1'000'000, std::nullopt, false, true, "Borrow", "连接中，请稍后重试 (warning)"},
        {"no right", 1'000'000, std::nullopt, true, false, "Borrow", "需要房主开启管理权限 (warning)"},
        {"borrow over a loan", 1'000'000, Outstanding, true, true, "Borrow", "请先还清当前贷款 (warning)"},
        {"repay short of cash", 79'999, Outstanding, true, true, "Repay", "金币不足 (warning)"},
        {"repay without a loan", 1'000'000, std::nullopt, true, true, "Repay", ""},  // the button is off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Mirror(c.Cash, c.Loan);
        if (c.Ready) {
            MakeReady();
        }
        ASSERT_EQ(runtime.IsReady(), c.Ready);
        // Binding anew in every case installs that case's right and gives the page fresh rows and
        // no pending request.
        page->Bind(&runtime, Offers, [&] { return c.Right; });
        Tips.clear();
        ButtonNamed(c.Button).Press();
        EXPECT_EQ(Tips, c.Tip[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.Tip});
        // A local refusal must come before the request id is made, so nothing is pending and no
        // command leaves.
        EXPECT_FALSE(page->PendingRequestId());
        EXPECT_TRUE(Sent().empty());
    }
}

// The mend: the pending state belongs to the page's own request. A foreign loan change (another player's
// command, committed while ours is unanswered) never releases it; a refusal releases it at once with the host's
// reason; an acceptance releases it once the loan revision it leaves has been applied here.
TEST_F(LoanPageTest, PendingFollowsItsOwnRequestOnly) {
    struct PendingCase {
        const char* Name;
        bool Borrow;
        CommandResultStatus Status;
        const char* Reason;
        bool PendingAfterAnswer;
        std::vector<std::string> Tips;
    };
    // The flag after the reason tells whether the request still waits once answered: acceptance
    // and duplicate do, a rejection does not. A rejection without a reason must fall back to the
    // page's own text.
    const std::vector<PendingCase> cases{
        {"accepted borrow", true, CommandResultStatus::Accepted, "", true, {}},
        {"duplicate borrow", true, CommandResultStatus::Duplicate, "", true, {}},
        {"refused repay", false, CommandResultStatus::Rejected, "贷款状态已变化", false, {"贷款状态已变化 (error)"}},
        {"refused without a reason", true, CommandResultStatus::Rejected, "", false, {"操作未完成，请重试 (error)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The button under test must be usable, so a repay case starts with a loan and a borrow
        // case without one. Revision 4 leaves room for the foreign commit 5 and the own commit 6.
        Mirror(1'000'000, c.Borrow ? std::nullopt : std::optional(Outstanding), 4);
        MakeReady();
        page->Bind(&runtime, Offers);
        Tips.clear();
        ButtonNamed(c.Borrow ? "Borrow" : "Repay").Press();
        ASSERT_TRUE(page->PendingRequestId());
        EXPECT_EQ(Text("Status"), "确认中…");
        EXPECT_FALSE(ButtonNamed("Borrow").Interactable());
        ButtonNamed(c.Borrow ? "Borrow" : "Repay").Press();  // a second press sends nothing
        // Collected after both presses, so a size of 1 shows that the second was dropped.
        auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        std::optional<Economy::Shared::EconomyLoanRequestDto> request;
        ASSERT_TRUE(EconomyJson::TryRead(sent[0].Payload, request));
        // The command must carry the very id the page holds, as that is what the answer is matched
        // by.
        EXPECT_EQ(request->RequestId, *page->PendingRequestId());

        // Another player's loan change lands first.
        CommitLoan(5, c.Borrow ? std::optional(Outstanding) : std::nullopt);
        // The replica is now at revision 5, but no answer has set an accepted revision, so Refresh
        // has nothing to compare with and keeps waiting.
        EXPECT_TRUE(page->PendingRequestId()) << "a foreign loan change is not our answer";
        EXPECT_EQ(Text("Status"), "确认中…");

        // An acceptance names revision 6 while the replica is at 5, so the page waits on. For a
        // rejection the revision plays no part and the release is immediate.
        Answer(sent[0], c.Status, c.Reason, 6);
        EXPECT_EQ(page->PendingRequestId().has_value(), c.PendingAfterAnswer);
        EXPECT_EQ(Tips, c.Tips);
        if (c.PendingAfterAnswer) {
            // Our own commit (revision 6) releases it once applied.
            CommitLoan(6, c.Borrow ? std::nullopt : std::optional(Outstanding));
            // The release looks only at the revision, 6 against 6; which loan the commit carries
            // does not matter.
            EXPECT_FALSE(page->PendingRequestId());
        }
        // Reached on both paths, released by the commit or by the rejection, and both must leave
        // the page ready for another request.
        EXPECT_EQ(Text("Status"), "");
        EXPECT_TRUE(ButtonNamed("Borrow").Interactable());
    }
}

TEST_F(LoanPageTest, AnUnansweredRequestTimesOutWithATip) {
    Mirror(1'000'000, std::nullopt);
    MakeReady();
    page->Bind(&runtime, Offers);
    ButtonNamed("Borrow").Press();
    // Confirms that the command did leave, so the timeout below comes from the missing answer and
    // not from a failed send.
    ASSERT_EQ(Sent().size(), 1u);
    // 14.9 seconds stay under the limit of 15; the next step brings the sum to 15.1 and releases
    // the request. Time passes only through these calls.
    page->Advance(14.9);
    EXPECT_TRUE(page->PendingRequestId());
    EXPECT_TRUE(Tips.empty());
    page->Advance(0.2);
    EXPECT_FALSE(page->PendingRequestId());
    EXPECT_EQ(Tips, (std::vector<std::string>{"暂未收到确认，请稍后查看贷款状态 (warning)"}));
    EXPECT_EQ(Text("Status"), "");
    // After the timeout the page takes a new request, although the fate of the first is still
    // unknown to it.
    EXPECT_TRUE(ButtonNamed("Borrow").Interactable());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
