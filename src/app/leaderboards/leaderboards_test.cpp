/*
 * Checks the season's rules and the timing of submissions without a network or real waiting. The
 * configuration tests call the rules directly with moments on either side of each limit. The
 * submission tests share a fixture with a hand-set clock, a fixed random value and a fake service,
 * and step time by setting the clock to NextAttempt and ticking again. Outcomes are read from the
 * fake's list of sent scores, the receipts, the next attempt time and the diagnostics lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/leaderboards/leaderboard_configuration.hpp"
#include "app/leaderboards/leaderboard_submission.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {
namespace {

using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Config = BetaLeaderboardConfiguration;

// One second into the season, so the opening time does not stand in the way unless a test picks an
// earlier moment.
constexpr std::int64_t Opened = Config::ReleaseOpensAtUnixMilliseconds + 1000;

Config Season() { return Config(std::string(Config::CurrentPeriod), "daily-1", "total-1", Config::ReleaseOpensAtUnixMilliseconds); }

// The default creation time is the cut-off itself, the earliest one that still takes part.
Slots::StoreSlotSelection Store(std::string saveId = "shop-1",
                                std::int64_t created = Config::EligibleStoresCreatedAtUnixMilliseconds) {
    Slots::StoreSlotSelection store;
    store.Owner = "owner";
    store.SaveId = std::move(saveId);
    store.CreatedAtUnixMilliseconds = created;
    return store;
}

// Records submissions; each completes when the test says, or at once.
class FakeBoards final : public IGameLeaderboardService {
public:
    struct Sent {
        std::int64_t Daily;
        std::int64_t Total;
    };
    // Never busy, so whether Tick sends depends on the schedule, the receipts and its own pending
    // task.
    bool IsBusy() const override { return false; }
    Task<LeaderboardPage> LoadAsync(std::string, bool, std::optional<std::string>, std::optional<std::string>,
                                    Foundation::Threading::CancellationToken, bool) override {
        return Foundation::Threading::FromResult(LeaderboardPage{});
    }
    Task<std::string> SubmitAsync(std::string, std::string, std::int64_t daily, std::string, std::int64_t total,
                                  Foundation::Threading::CancellationToken) override {
        sent.push_back({daily, total});
        if (hold) {
            // A fresh source for each held submission, since a source can be completed only once.
            // SetResult on `held` therefore ends the latest one.
            held = TaskCompletionSource<std::string>();
            return held.GetTask();
        }
        return Foundation::Threading::FromResult(std::string(answer));
    }
    void Dispose() noexcept override {}

    std::vector<Sent> sent;
    std::string answer;  // empty: confirmed
    bool hold = false;
    TaskCompletionSource<std::string> held;
};

// Each refused row breaks one rule: equal ids, a space before or after an id, an empty id, an id
// of the earlier season, another period.
TEST(LeaderboardConfiguration, OnlyThisSeasonsTwoNewBoardsAreAvailable) {
    const struct {
        const char* period;
        const char* daily;
        const char* total;
        bool available;
    } cases[] = {{"release20261106", "daily-1", "total-1", true},
                 {"release20261106", "same", "same", false},
                 {"release20261106", " daily-1", "total-1", false},
                 {"release20261106", "daily-1", "total-1 ", false},
                 {"release20261106", "", "total-1", false},
                 {"release20261106", "beta_total_revenue", "total-1", false},
                 {"beta20261020", "daily-1", "total-1", false}};
    for (const auto& c : cases) {
        const Config configuration(c.period, c.daily, c.total, Config::ReleaseOpensAtUnixMilliseconds);
        EXPECT_EQ(configuration.IsAvailable(), c.available) << c.daily << "/" << c.total;
        if (!c.available) {
            // This loader would give a page without the error, so finding the message shows that
            // the refusal came first.
            auto page = configuration.LoadAsync(true, [](const std::string&) {
                return Foundation::Threading::FromResult(LeaderboardPage{});
            });
            ASSERT_TRUE(page.IsCompleted());
            EXPECT_EQ(page.Result().Error, std::optional<std::string>("排行榜暂未开放。"));
        }
    }
    EXPECT_FALSE(Config().IsAvailable());  // the defaults name no boards
}

TEST(LeaderboardConfiguration, StoresFromTheCutOffTakePartAndTheNoticeSaysWhy) {
    const auto season = Season();
    const auto eligible = Store();
    // One millisecond before the cut-off, the nearest creation time that is refused.
    const auto old = Store("shop-1", Config::EligibleStoresCreatedAtUnixMilliseconds - 1);
    EXPECT_TRUE(season.CanSubmit(&eligible, "owner", Opened));
    EXPECT_FALSE(season.CanSubmit(&old, "owner", Opened));
    EXPECT_FALSE(season.CanSubmit(&eligible, "someone else", Opened));
    EXPECT_FALSE(season.CanSubmit(&eligible, "owner", Config::ReleaseOpensAtUnixMilliseconds - 1));
    EXPECT_EQ(season.Notice(&old, Opened), "仅11月4日09:00起新建的存档参与本榜");
    EXPECT_EQ(season.Notice(&eligible, Opened), "");
    // Midnight UTC on 6 November reads as 08:00 in UTC+8. Without a store only the opening line
    // appears.
    EXPECT_EQ(season.Notice(nullptr, Config::ReleaseOpensAtUnixMilliseconds - 1), "11月6日08:00开始计榜");
    // Created after the moment asked about, which itself lies before the opening, so both lines
    // apply and are joined by a line break.
    const auto future = Store("shop-1", Opened + 5000);
    EXPECT_EQ(season.Notice(&future, Config::ReleaseOpensAtUnixMilliseconds - 1),
              "11月6日08:00开始计榜\n存档创建时间晚于当前时间，暂不参与本榜");
    // An unavailable season gives no text, although this store would otherwise get the old-store
    // line.
    EXPECT_EQ(Config().Notice(&old, Opened), "");
}

// Holds what Tick needs for a store that qualifies: a ready host, last day 3 and the matching
// owner. With the clock at 100 s and random fixed at 0.5, each delay is the middle of its range
// and can be compared exactly.
class LeaderboardSubmissionTest : public ::testing::Test {
protected:
    void Tick(const Slots::StoreSlotSelection& store, std::int64_t bestCents, std::int64_t totalCents,
              bool network = true) {
        submission.Tick(&season, &store, "owner", true, network, &boards, 3, bestCents, totalCents);
    }

    Config season = Season();
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>(100.0);
    std::vector<std::string> lines;
    FakeBoards boards;
    // Declared last because it uses the clock and writes to `lines`; members are destroyed in
    // reverse order, so it also goes first.
    LeaderboardSubmission submission{[] { return Opened; }, [this](const std::string& line) { lines.push_back(line); },
                                     clock, [] { return 0.5; }};
};

TEST_F(LeaderboardSubmissionTest, ScoresGoInWholeYuanOnceAndOnlyWhenTheyGrow) {
    const auto store = Store();
    // The first tick only schedules the attempt; nothing can be sent before 220 s.
    Tick(store, 150, 1999);
    EXPECT_DOUBLE_EQ(submission.NextAttempt(), 100.0 + 120.0);  // 60 + 120 × 0.5
    EXPECT_TRUE(boards.sent.empty());
    // Exactly the due time, which already counts as due.
    clock->Set(220.0);
    Tick(store, 150, 1999);
    ASSERT_EQ(boards.sent.size(), 1U);
    EXPECT_EQ(boards.sent[0].Daily, 1);
    EXPECT_EQ(boards.sent[0].Total, 19);
    // The fake's answer is ready at once, so the submission has finished, diagnostics included, by
    // the time Tick returns.
    EXPECT_EQ(lines, std::vector<std::string>{"result=success failures=0 retrySeconds=750"});
    EXPECT_DOUBLE_EQ(submission.NextAttempt(), 220.0 + 750.0);  // even a success waits 600 to 900 s
    clock->Set(2000.0);
    // The attempt has been due since 970 s, but the receipt for 1 and 19 yuan covers these scores.
    Tick(store, 199, 1999);  // still 1 and 19 yuan
    EXPECT_EQ(boards.sent.size(), 1U);
    // One more cent makes 20 yuan. The tick before left the attempt due, so this goes out without
    // moving the clock.
    Tick(store, 199, 2000);
    ASSERT_EQ(boards.sent.size(), 2U);
    EXPECT_EQ(boards.sent[1].Total, 20);
}

TEST_F(LeaderboardSubmissionTest, FailuresLengthenTheDelayAndComingBackOnlineBringsADueAttemptCloser) {
    const auto store = Store();
    boards.answer = "排行榜暂时不可用";
    const double expected[] = {750.0, 1500.0, 3000.0, 3000.0, 3000.0};  // failures 1, 2, 3, 3 (capped), 3
    // Schedules the first attempt, so the loop can start from a NextAttempt that is a number.
    Tick(store, 100, 100);
    for (const double delay : expected) {
        // Jumps straight to the due time, so each turn makes one attempt, which fails and sets the
        // next delay.
        clock->Set(submission.NextAttempt());
        Tick(store, 100, 100);
        EXPECT_DOUBLE_EQ(submission.NextAttempt(), clock->ElapsedSeconds() + delay);
    }
    EXPECT_EQ(submission.Failures(), 3);
    EXPECT_EQ(lines.back(), "result=failed failures=3 retrySeconds=3000");

    clock->Set(submission.NextAttempt() + 1.0);  // due, but offline
    const auto sent = boards.sent.size();
    // The offline tick leaves the overdue time as it is and sends nothing; it only lets the next
    // tick count as a recovery.
    Tick(store, 100, 100, false);
    EXPECT_EQ(boards.sent.size(), sent);
    // The recovery moves the attempt ahead of the clock, so this tick sends nothing either.
    Tick(store, 100, 100, true);  // back online: 30 + 60 × 0.5 s later
    EXPECT_DOUBLE_EQ(submission.NextAttempt(), clock->ElapsedSeconds() + 60.0);
    EXPECT_EQ(boards.sent.size(), sent);
}

TEST_F(LeaderboardSubmissionTest, TheThirtyThirdStorePushesOutTheLeastRecentlyUsedReceipt) {
    // Runs 33 times, one more than the receipts kept. A new store does not restart the schedule,
    // so after the first turn the opening tick only changes the key, and the second one sends.
    for (int i = 0; i <= 32; ++i) {
        const auto store = Store("shop-" + std::to_string(i));
        Tick(store, 100, 100);
        clock->Set(submission.NextAttempt());
        Tick(store, 100, 100);
    }
    ASSERT_EQ(submission.Receipts().size(), LeaderboardSubmission::MaxReceipts);
    // shop-0 was the oldest and has been dropped when shop-32 was confirmed.
    EXPECT_EQ(submission.Receipts().front().For.SaveId, "shop-1");
    EXPECT_EQ(submission.Receipts().back().For.SaveId, "shop-32");
}

TEST_F(LeaderboardSubmissionTest, AnEndAfterDisposalOrAStoreChangeTouchesNothing) {
    const auto store = Store();
    boards.hold = true;
    Tick(store, 100, 100);
    clock->Set(submission.NextAttempt());
    Tick(store, 100, 100);
    ASSERT_EQ(boards.sent.size(), 1U);
    // 970 s: the delay Tick set when the submission started at 220 s, as the held one has not
    // ended yet.
    const double next = submission.NextAttempt();
    Tick(Store("shop-2"), 100, 100);  // another store: the first key's submission is cancelled
    // A confirmation that comes too late. It must give shop-1 no receipt and leave the time at 970
    // s, but it does complete the pending task, without which shop-2 could not send.
    boards.held.SetResult(std::string());
    EXPECT_TRUE(submission.Receipts().empty());
    EXPECT_DOUBLE_EQ(submission.NextAttempt(), next);

    clock->Set(next);
    Tick(Store("shop-2"), 100, 100);
    ASSERT_EQ(boards.sent.size(), 2U);
    submission.Dispose();
    // Confirmed after disposal this time, so the shared state must stay as Dispose left it.
    boards.held.SetResult(std::string());
    EXPECT_TRUE(submission.Receipts().empty());
    EXPECT_EQ(submission.Failures(), 0);
    // Neither of the two submissions reported anything, since both ended before the diagnostics
    // step.
    EXPECT_TRUE(lines.empty());
}

TEST(LeaderboardSubmissionArguments, TheClockOfTheWorldIsRequired) {
    // nullptr becomes an empty std::function, which the constructor refuses.
    EXPECT_THROW(LeaderboardSubmission(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Leaderboards
