// Recovering advert rewards: claims from the receipts of this account, store and player, acknowledged only once
// the personal file holds the claim; and a game killed after verification whose next start claims the receipt.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "features/rewarded_ads/client/personal_ad_coupon_store.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"
#include "features/rewarded_ads/integration/ad_reward_recovery.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

// Has to stand outside the namespaces: inside one it would declare another variable than the C
// library's.
extern char** environ;

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdRewardRecoveryReceipt;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;

const std::string StoreKey(64, 'c');
const std::string Session(32, 'd');
constexpr std::int64_t At = 1'780'000'000'000;

// The account is "alice" in every line, so a line for player "bob" differs from a matching one by
// the player alone. If no context can be built, value() throws and the test fails.
std::string Line(const std::string& ticket, const std::string& player, const std::string& store = StoreKey,
                 std::int64_t at = At) {
    Shared::RewardedAdTicket t{Session, ticket, "req", player, RewardedAdPlacement::Coupon, 1, 0};
    return AdRewardRecoveryReceipt::Context(&t, "alice", store, Session, 0).value() + "|7|" + std::to_string(at) +
           "|176";
}

// A source whose answers the test sets. Reading ignores the age limit, and an acknowledgement
// leaves Lines as it is, so a later scan reads acknowledged tickets again.
struct ScriptedReceipts final : IAdRewardReceiptSource {
    std::vector<std::string> Lines;
    bool AckWorks = true;
    std::vector<std::string> Acked;

    std::vector<std::string> ReadRewardReceipts(std::int64_t) override { return Lines; }
    bool AckRewardReceipt(const std::string& ticket, const std::string&, const std::string&) override {
        // A failed acknowledgement leaves no trace in Acked, which lets the test tell the failed
        // try at 0.3 from the one that works at 0.4.
        if (AckWorks) Acked.push_back(ticket);
        return AckWorks;
    }
};

TEST(AdRewardRecovery, ClaimsTheMatchingReceiptsAndAcknowledgesOnlyWhatTheFileHolds) {
    const std::string mine(32, 'a'), saved(32, 'b'), refused(32, 'e');
    ScriptedReceipts source;
    // The first three lines match. The other four must not be claimed: another player, another
    // store, a time stamp of 1000 against a clock at At, and text that is no receipt.
    source.Lines = {Line(mine, "alice"), Line(saved, "alice"), Line(refused, "alice"), Line(std::string(32, '1'), "bob"),
                    Line(std::string(32, '2'), "alice", std::string(64, 'f')),
                    Line(std::string(32, '3'), "alice", StoreKey, 1000), "not a receipt"};
    std::vector<std::string> claims, texts;
    std::set<std::string> file{saved};  // claimed by a game that died before it acknowledged
    // The hooks stand in the order Claim, ClaimSaved, Notify. They hold references to the locals
    // above, which therefore have to outlive the recovery.
    AdRewardRecovery recovery(source, "alice", StoreKey, "alice",
                              {[&](const AdRewardRecoveryReceipt& r) { claims.push_back(r.Ticket); },
                               [&](const std::string& ticket) { return file.contains(ticket); },
                               [&](const std::string& text) { texts.push_back(text); }});

    recovery.Tick(0.0, false, At);  // the personal session is not up yet: nothing
    EXPECT_TRUE(claims.empty());
    recovery.Tick(0.1, true, At);
    // The open map is sorted by ticket, so the "a" ticket is claimed before the "e" ticket, while
    // the "b" ticket is found saved and skips the claim.
    EXPECT_EQ(claims, (std::vector<std::string>{mine, refused}));
    EXPECT_EQ(source.Acked, (std::vector<std::string>{saved}));  // no second claim for it
    ASSERT_EQ(texts, (std::vector<std::string>{"已补发上次广告奖励"}));

    // This takes the "e" ticket out of the open map, so only the "a" ticket is left for the next
    // ticks.
    recovery.ClaimRefused(refused);
    recovery.Tick(0.2, true, At);
    EXPECT_EQ(claims.size(), 2u);  // a claim in flight is not sent twice

    file.insert(mine);
    source.AckWorks = false;  // the advert process is away
    recovery.Tick(0.3, true, At);
    // The claim is saved but its acknowledgement failed, so the entry stays open and no text is
    // shown yet.
    EXPECT_EQ(recovery.OpenCount(), 1u);
    source.AckWorks = true;
    recovery.Tick(0.4, true, At);
    EXPECT_EQ(source.Acked, (std::vector<std::string>{saved, mine}));
    EXPECT_EQ(recovery.RecoveredCount(), 2);
    // The two tickets were recovered in different ticks, so each brought a text of its own.
    EXPECT_EQ(texts.size(), 2u);

    recovery.Tick(6.0, true, At);  // the next poll finds only the refused one, left alone
    // A ticket that is read again with its claim in the file goes straight to acknowledgement, so
    // nothing is added to the claims.
    EXPECT_EQ(claims.size(), 2u);
    EXPECT_EQ(recovery.OpenCount(), 0u);
}

TEST(AdRewardRecovery, AnUnsavedClaimIsSentAgainAtTheNextScan) {
    ScriptedReceipts source;
    source.Lines = {Line(std::string(32, 'a'), "alice")};
    int claims = 0;
    AdRewardRecovery recovery(source, "alice", StoreKey, "alice",
                              {[&](const AdRewardRecoveryReceipt&) { ++claims; }, [](const std::string&) { return false; }, {}});
    recovery.Tick(0.0, true, At);
    // No scan is due at 1.0, so the Sent mark set at 0.0 holds the claim back; the scan at 5.5
    // clears it and the count goes from 1 to 2.
    recovery.Tick(1.0, true, At);
    EXPECT_EQ(claims, 1);
    recovery.Tick(5.5, true, At);
    EXPECT_EQ(claims, 2);
}

// True when the process is gone (or only a zombie left to its new parent).
bool Gone(pid_t pid) {
    // The line has the form "42 (name) S 1 ...". The name may hold brackets itself, hence the
    // search for the last one; the state letter stands two characters after it. A process that no
    // longer exists has no such file, and the text stays empty.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// A game start that recovers through the sandbox: the host authority resolving receipts from the sandbox, the
// player's personal coupon file as the verified file, and the recovery flow between them.
struct RecoveringGame {
    // Members are built in the order of their declaration, so Rules is ready when File takes it,
    // although this list does not name it.
    RecoveringGame(AdSandboxClient& sandbox, const std::string& directory)
        : Sandbox(sandbox), Directory(directory + "/personal"), File(Directory, "alice", Rules) {
        std::filesystem::create_directories(Directory);
        Host.Now = Testing::Noon;
        Host.EnableCoupons({Testing::Profile("alice")});
        // Answers the host's question about a recovery claim with the expiry of the matching
        // receipt, or 0 when there is none. The receipts are read anew for each question, so one
        // that was acknowledged in the meantime no longer counts.
        Host.Authority.ResolveVerifiedRecovery = [this](const std::string& player, const std::string& id) -> std::int64_t {
            for (const auto& r : AdRewardReceipts::Parse(Sandbox.ReadRewardReceipts(AdRewardReceipts::MaximumAgeMs))) {
                if (r.Matches("alice", StoreKey, player) && r.Ticket == id) return r.Expires();
            }
            return 0;
        };
    }

    AdSandboxClient& Sandbox;
    std::string Directory;
    std::shared_ptr<const Shared::AdCouponRules> Rules =
        std::make_shared<Shared::AdCouponRules>(Testing::CouponData(), std::nullopt);
    Testing::AdHost Host;
    RewardedAds::Client::PersonalAdCouponStore File;
    std::vector<std::string> Texts;
    // The hooks capture this, so a RecoveringGame has to stay at its address; copying or moving it
    // would leave them pointing at the old object.
    AdRewardRecovery Recovery{
        Sandbox, "alice", StoreKey, "alice",
        {[this](const AdRewardRecoveryReceipt& r) {
             auto claim = Testing::AdHost::Request(RewardedAdAction::Claim, RewardedAdPlacement::Coupon, "recover-" + r.Ticket);
             claim.SessionId = r.Session;
             claim.TicketId = r.Ticket;
             // The file is written only when the host accepts, and within this call, so the next
             // tick can already find the claim saved.
             if (Host.Run("alice", claim).Accepted()) File.Save(*Host.Authority.Profile("alice"));
         },
         [this](const std::string& id) {
             // A new store loads the file from disk, so the answer rests on what was written and
             // not on the File member.
             const auto saved = RewardedAds::Client::PersonalAdCouponStore(Directory, "alice", Rules).Load();
             return std::any_of(saved.RewardClaims.begin(), saved.RewardClaims.end(),
                                [&](const std::string& entry) { return entry.rfind(id + ":", 0) == 0; });
         },
         [this](const std::string& text) { Texts.push_back(text); }}};
};

TEST(AdRewardRecovery, AGameKilledAfterVerificationHasItsRewardClaimedOnTheNextStart) {
    // mkdtemp writes the final name over the six X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/pwk-ad-recovery-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string ticket = "0123456789abcdef0123456789abcdef";
    const auto marker = directory + "/verified";
    Shared::RewardedAdTicket t{Session, ticket, "req", "alice", RewardedAdPlacement::Coupon, 1, 0};
    auto context = AdRewardRecoveryReceipt::Context(&t, "alice", StoreKey, Session, 0).value();

    std::vector<std::string> args{PWK_AD_RECOVERY_GAME, PWK_AD_SANDBOX_EXECUTABLE, directory, context, marker};
    // The pointers lead into the strings of args, which must not change before the spawn.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t game = 0;
    ASSERT_EQ(::posix_spawn(&game, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // At most 500 waits of 20 ms, about 10 seconds, for the game to write its marker.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the game never saw its advert verified";
    pid_t sandbox = 0;
    std::ifstream(marker) >> sandbox;
    // SIGKILL cannot be caught, so the game runs no destructor and cannot stop its sandbox itself.
    ASSERT_EQ(::kill(game, SIGKILL), 0);
    ASSERT_EQ(::waitpid(game, nullptr, 0), game);
    // The sandbox is no child of this test, so waitpid cannot wait for it; its end is polled for,
    // up to about 3 seconds.
    for (int i = 0; i < 150 && !Gone(sandbox); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Gone(sandbox)) << "the sandbox outlived its game";

    // The next start: a new sandbox over the same receipts, the host, and the player's personal file.
    AdSandboxClient client(PWK_AD_SANDBOX_EXECUTABLE, directory);
    RecoveringGame next(client, directory);
    // The claim hook saves the file during this tick, but the saved check ran before it, so the
    // text can only come with the second tick.
    next.Recovery.Tick(0.0, true, next.Host.Now);  // claims
    EXPECT_TRUE(next.Texts.empty());
    next.Recovery.Tick(0.1, true, next.Host.Now);  // finds the claim in the file and acknowledges

    EXPECT_EQ(next.Texts, (std::vector<std::string>{"已补发上次广告奖励"}));
    // A balance of 1 with the host and in the file shows that the reward was given exactly once.
    EXPECT_EQ(next.Host.Balance("alice"), 1);
    EXPECT_EQ(next.File.Load().Balance, 1);
    EXPECT_TRUE(client.ReadRewardReceipts(AdRewardReceipts::MaximumAgeMs).empty());  // acknowledged
    std::filesystem::remove_all(directory);
}

TEST(AdRewardRecovery, ALateRewardIsClaimedOnceItsReceiptArrives) {
    char pattern[] = "/tmp/pwk-ad-late-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string ticket(32, 'b');
    AdSandboxClient sandbox(PWK_AD_SANDBOX_EXECUTABLE, directory, "late_reward", 150);
    RecoveringGame game(sandbox, directory);
    game.Recovery.Tick(0.0, true, game.Host.Now);  // the start-up scan finds nothing

    Shared::RewardedAdTicket t{Session, ticket, "req", "alice", RewardedAdPlacement::Coupon, 1, 0};
    // Has to be set before Start, which copies it into the request.
    sandbox.ReceiptContext = AdRewardRecoveryReceipt::Context(&t, "alice", StoreKey, Session, 0).value();
    const auto token = sandbox.Start({1, "Pellowick", "k", 7, MediationPlacementKind::Test});
    std::optional<IsolatedAdState> state;
    // Up to 100 waits of 20 ms, about 2 seconds; a read without a state leaves the optional empty
    // and the loop goes on.
    for (int i = 0; i < 100 && !(state && state->Has(Shared::IsolatedAdFlags::Terminal)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = sandbox.ReadState(token);
    }
    ASSERT_TRUE(state);
    EXPECT_EQ(FailureFeedbackKey(static_cast<Shared::IsolatedAdError>(state->error), state->failReason, false, false),
              Shared::AdFeedbackText::ReceiptMissing);  // the round itself ends unrewarded
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the verification arrives late

    double now = 0.0;
    // Each round moves on by one poll interval: its first tick can scan and claim, and the second,
    // 0.1 seconds later, finds the claim saved and acknowledges it. The loop stops at the first
    // text.
    for (int i = 0; i < 3 && game.Texts.empty(); ++i) {
        now += Shared::AdRewardRecoveryScanGate::PollSeconds;
        game.Recovery.Tick(now, true, game.Host.Now);
        game.Recovery.Tick(now + 0.1, true, game.Host.Now);
    }
    EXPECT_EQ(game.Texts, (std::vector<std::string>{"已补发上次广告奖励"}));
    EXPECT_EQ(game.Host.Balance("alice"), 1);
    EXPECT_TRUE(sandbox.ReadRewardReceipts(AdRewardReceipts::MaximumAgeMs).empty());
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
