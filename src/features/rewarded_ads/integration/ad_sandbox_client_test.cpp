// The game's bridge against the real ad sandbox process: scripted rounds, receipts on disk, a sandbox killed
// mid-video, and a receipt claimed after the game restarts.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdFeedbackText;
using Shared::AdRewardRecoveryReceipt;
using Shared::IsolatedAdFlags;

// The context built in the fixture and the later matches and acknowledgements have to use this
// same key. One test passes a different 64-character key to see the acknowledgement refused.
const std::string StoreKey(64, 'c');
const std::string Session(32, 'd');

// GoogleTest builds the fixture anew for each test, so each test gets its own directory and with
// it its own socket and receipt files. Clients are locals of the test body, so they are destroyed
// before TearDown deletes the directory.
struct SandboxFixture : ::testing::Test {
    std::string Directory;
    // The space id 7 is what the first test expects to read back from the parsed receipt.
    MediationSettings Settings{1, "Pellowick", "k", 7, MediationPlacementKind::Test};

    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal. The sandbox socket lives in this directory and Unix socket paths are
        // limited to about a hundred bytes, so the prefix has to stay short.
        char pattern[] = "/tmp/pwk-ad-sandbox-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Directory); }

    // Clients made within one test share the directory, which is how a second client finds a
    // receipt left by the first.
    std::unique_ptr<AdSandboxClient> Client(const std::string& scenario, std::int64_t videoMs = 200) {
        return std::make_unique<AdSandboxClient>(PWK_AD_SANDBOX_EXECUTABLE, Directory, scenario, videoMs);
    }

    // Reads the round until it is terminal (at most 5 s); its last state.
    static IsolatedAdState Play(AdSandboxClient& client, std::int32_t token) {
        std::optional<IsolatedAdState> state;
        for (int i = 0; i < 250; ++i) {
            state = client.ReadState(token);
            if (state && state->Has(IsolatedAdFlags::Terminal)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Only the presence of a state is checked here. A round still running after the last try
        // returns its latest state, so the caller's own checks on flags or error have to catch it.
        EXPECT_TRUE(state);
        return state.value_or(IsolatedAdState{});
    }

    // Tests the condition at once and then every 20 ms, up to 250 times. The condition may have
    // side effects: the late-reward test refills its list on each try, so the list ends up holding
    // what the successful try read.
    static bool Eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 250; ++i) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ties the ticket to one player, the literal "account" and StoreKey. A receipt made from it is
    // later matched against the same three values, so changing one here means changing it there.
    static std::string Context(const std::string& ticket, const std::string& player) {
        Shared::RewardedAdTicket t{Session, ticket, "req", player, Shared::RewardedAdPlacement::Coupon, 1, 0};
        return AdRewardRecoveryReceipt::Context(&t, "account", StoreKey, Session, 0).value();
    }
};

TEST_F(SandboxFixture, AVerifiedVideoLeavesAReceiptUntilAcknowledged) {
    auto client = Client("verify");
    const std::string ticket(32, 'a');
    // Set before Start, because the context travels with the request that Start makes.
    client->ReceiptContext = Context(ticket, "alice");
    const auto token = client->Start(Settings);
    ASSERT_GT(token, 0);
    const auto state = Play(*client, token);
    EXPECT_TRUE(state.Has(IsolatedAdFlags::Verified));
    EXPECT_EQ(state.childPid, client->ChildPid());
    // threadsChild defaults to -1, so a positive value shows that the field was really filled in.
    EXPECT_GT(state.threadsChild, 0);
    const auto lines = client->ReadRewardReceipts(AdRewardRecoveryReceipt::RetentionMs);
    ASSERT_EQ(lines.size(), 1u);
    const auto receipt = AdRewardRecoveryReceipt::Parse(lines[0]);
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->Matches("account", StoreKey, "alice"));
    EXPECT_EQ(receipt->Space, 7);
    // The refused acknowledgement must also leave the receipt in place, or the correct one that
    // follows would have nothing to acknowledge.
    EXPECT_FALSE(client->AckRewardReceipt(ticket, receipt->AccountHash, std::string(64, 'e')));
    EXPECT_TRUE(client->AckRewardReceipt(ticket, receipt->AccountHash, StoreKey));
    EXPECT_TRUE(client->ReadRewardReceipts(AdRewardRecoveryReceipt::RetentionMs).empty());
}

TEST_F(SandboxFixture, ScriptedFailuresSelectTheirTexts) {
    const struct {
        const char* scenario;
        const char* key;
    } cases[] = {{"reject", AdFeedbackText::RewardRejected},
                 {"load_failure", AdFeedbackText::Unavailable},
                 {"init_timeout", AdFeedbackText::TimedOut},
                 {"show_failure", AdFeedbackText::Unavailable}};
    auto client = Client("verify");
    for (const auto& c : cases) {
        // Scenario is a public field read for a later Start, so one client can play all four cases
        // in turn.
        client->Scenario = c.scenario;
        const auto state = Play(*client, client->Start(Settings));
        EXPECT_FALSE(state.Has(IsolatedAdFlags::Verified)) << c.scenario;
        EXPECT_EQ(FailureFeedbackKey(static_cast<Shared::IsolatedAdError>(state.error), state.failReason, false, false),
                  c.key)
            << c.scenario;
    }
    EXPECT_TRUE(client->ReadRewardReceipts(AdRewardRecoveryReceipt::RetentionMs).empty());
}

TEST_F(SandboxFixture, ASandboxKilledMidVideoReadsAsInterruptedAndIsRespawned) {
    // The 2000 ms video leaves time for the kill, sent right after Start, to land before the round
    // can finish.
    auto client = Client("verify", 2000);
    const auto token = client->Start(Settings);
    ASSERT_GT(token, 0);
    const auto first = client->ChildPid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const auto state = Play(*client, token);
    // The killed process can no longer report anything, so this error comes from the client's own
    // handling of the lost request.
    EXPECT_EQ(static_cast<Shared::IsolatedAdError>(state.error), Shared::IsolatedAdError::BinderDied);
    const auto key = FailureFeedbackKey(Shared::IsolatedAdError::BinderDied, state.failReason, false, false);
    EXPECT_EQ(AdFeedbackText::Get(key), "广告中断，请重试");
    client->Release(token);

    client->VideoMs = 100;
    const auto again = client->Start(Settings);
    ASSERT_GT(again, 0);
    // A different pid shows that the second Start spawned a new process.
    EXPECT_NE(client->ChildPid(), first);
    EXPECT_TRUE(Play(*client, again).Has(IsolatedAdFlags::Verified));
}

TEST_F(SandboxFixture, ASandboxThatExitsMidShowIsInterruptedToo) {
    auto client = Client("exit_mid_show");
    const auto state = Play(*client, client->Start(Settings));
    EXPECT_EQ(FailureFeedbackKey(static_cast<Shared::IsolatedAdError>(state.error), state.failReason, false, false),
              AdFeedbackText::Interrupted);
}

TEST_F(SandboxFixture, AReceiptLeftBeforeARestartIsClaimedOnTheNextStart) {
    const std::string ticket = "0123456789abcdef0123456789abcdef";
    {
        // The inner scope destroys this client before the next one is made, so only the files in
        // Directory can carry the receipt across.
        auto game = Client("verify");
        game->ReceiptContext = Context(ticket, "alice");
        ASSERT_TRUE(Play(*game, game->Start(Settings)).Has(IsolatedAdFlags::Verified));
    }  // the game goes away before it claims

    auto next = Client("verify");
    const auto lines = next->ReadRewardReceipts(AdRewardRecoveryReceipt::RetentionMs);
    ASSERT_EQ(lines.size(), 1u);
    const auto receipt = AdRewardRecoveryReceipt::Parse(lines[0]).value();

    Testing::AdHost host;
    // The host clock is set from the receipt and not from the wall clock, so the claim always
    // comes 1000 after the receipt was written, however slowly the test runs.
    host.Now = receipt.At + 1000;
    host.EnableCoupons({Testing::Profile("alice")});
    // Stands in for the recovery check: it yields the receipt's expiry when account, store key,
    // player and ticket all agree, and 0 when one of them differs.
    host.Authority.ResolveVerifiedRecovery = [&](const std::string& player, const std::string& id) {
        return receipt.Matches("account", StoreKey, player) && receipt.Ticket == id ? receipt.Expires() : 0;
    };
    auto claim = Testing::AdHost::Request(Shared::RewardedAdAction::Claim, Shared::RewardedAdPlacement::Coupon, "c");
    // The claim has to name the session and ticket of the round played before the restart, not
    // those of a new one.
    claim.SessionId = Session;
    claim.TicketId = receipt.Ticket;
    ASSERT_TRUE(host.Run("alice", claim).Accepted());
    EXPECT_EQ(host.Balance("alice"), 1);
    // Acknowledged only after the claim was accepted. In the reverse order a failed claim would
    // leave no receipt to try again with.
    EXPECT_TRUE(next->AckRewardReceipt(receipt.Ticket, receipt.AccountHash, receipt.StoreKey));
    EXPECT_EQ(AdFeedbackText::Get(AdFeedbackText::RewardRecovered), "已补发上次广告奖励");
}

TEST_F(SandboxFixture, ALateRewardArrivesAsALateReceipt) {
    auto client = Client("late_reward", 150);
    const std::string ticket(32, 'b');
    client->ReceiptContext = Context(ticket, "alice");
    // The round itself ends without a reward; the receipt turns up only afterwards, hence the
    // separate polling below.
    const auto state = Play(*client, client->Start(Settings));
    EXPECT_EQ(static_cast<Shared::IsolatedAdError>(state.error), Shared::IsolatedAdError::ReceiptMissing);
    std::vector<std::string> lines;
    ASSERT_TRUE(Eventually([&] {
        lines = client->ReadRewardReceipts(AdRewardRecoveryReceipt::RetentionMs);
        return !lines.empty();
    }));
    const auto receipt = AdRewardRecoveryReceipt::Parse(lines[0]);
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->Late);
    EXPECT_GE(receipt->LateDelayMs, 100);
}

TEST_F(SandboxFixture, GapEventsWaitInTheSandboxUntilThePumpAcknowledgesThem) {
    auto client = Client("load_failure");
    Play(*client, client->Start(Settings));
    ASSERT_TRUE(client->ReadGapBatch());
    EXPECT_EQ(client->ReadGapBatch()->batchId, client->ReadGapBatch()->batchId);  // offered again until acknowledged

    std::vector<std::string> submitted;
    bool accept = false;
    // The pump's source keeps a reference to the client, and the callback refers to submitted and
    // accept. All three are declared before the pump and so outlive it.
    AdGapTelemetryPump pump(
        std::make_unique<AdSandboxGapSource>(*client),
        [&](const std::string& name, const std::string& id, std::int64_t, const Shared::AnalyticsFields&) {
            if (accept) submitted.push_back(name + " " + id);
            return accept;
        },
        [] { return 0.0; }, [] { return std::int64_t{1}; });
    pump.PollNow();
    EXPECT_TRUE(client->ReadGapBatch());  // the journal refused: still there
    accept = true;
    pump.PollNow();
    // The refused poll recorded nothing, since submitted grows only while accept is true. The
    // single entry therefore comes from the second poll, after which the batch is gone.
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], "ad_prepare_no_native_snapshot ad-gap:child:child-1:0");
    EXPECT_FALSE(client->ReadGapBatch());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
