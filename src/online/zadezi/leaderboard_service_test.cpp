/*
 * Loads and submits against a scripted kit and checks the page or text that comes back. The
 * fixture seeds one login, one score page and one own score. Its helpers start a call, drain the
 * pending work and read the finished task, so no test waits in real time. A kit failure during a
 * load is expected inside a task that still completes successfully, while a disposed service
 * cancels the load instead. The last test also uses a hung call to see who holds the service's
 * gate.
 */
#include "online/zadezi/leaderboard_service.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;

// Score and display follow from the rank: rank 2 gives score 20 and the text "20".
Kit::KitScore Score(std::int64_t rank, std::optional<std::string> name, std::string openId) {
    return Kit::KitScore{rank, rank * 10, std::to_string(rank * 10), Kit::KitScorePlayer{std::move(name), openId}};
}

class ZadEziLeaderboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both scopes are granted, so a friends load is not refused for want of user_friends.
        _world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile", "user_friends"}));
        Kit::KitScorePage page;
        // Four slots yield three rows, because the empty slot is dropped. A missing name and an
        // empty one are both covered, and "o1" is the logged-in player, so that row must be marked
        // as the own one.
        page.Scores = std::vector<std::optional<Kit::KitScore>>{Score(1, "Ann", "o9"), std::nullopt,
                                                                Score(2, std::nullopt, "o1"), Score(3, "", "o8")};
        page.NextPage = "next";
        _world.Kit.SetScorePage(page);
        _world.Kit.SetMyScore(Score(2, "Me", "o1"));
    }
    LeaderboardPage Load(bool friends, std::optional<std::string> next = std::nullopt) {
        auto task = _service.LoadAsync("best", friends, std::move(next), "week-1", {}, true);
        _world.Drain();
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        // An unfinished or failed load yields a blank page, so the test goes on to failed
        // expectations instead of reading a result that is not there.
        return task.IsCompletedSuccessfully() ? task.Result() : LeaderboardPage{};
    }
    std::string Submit(const std::string& owner) {
        auto task = _service.SubmitAsync(owner, "best", 12, "total", 340, {});
        _world.Drain();
        // An empty text means success, so a task that did not complete needs a text of its own.
        return task.IsCompletedSuccessfully() ? task.Result() : "failed";
    }

    // Declared before the service, which is built from the world's context and is destroyed first.
    Testing::KitWorld _world;
    ZadEziLeaderboardService _service{_world.Context, Testing::KitWorld::Options()};
};

TEST_F(ZadEziLeaderboardTest, PagesListRowsAndTheOwnRowOnTheFirstPageOnly) {
    const auto first = Load(false);
    ASSERT_EQ(first.Entries.size(), 3u);
    EXPECT_EQ(first.Entries[0].Name, "Ann");
    EXPECT_EQ(first.Entries[1].Name, "ZadEzi 玩家");
    EXPECT_TRUE(first.Entries[1].IsMe);
    EXPECT_EQ(first.Entries[2].Name, "ZadEzi 玩家");
    EXPECT_EQ(first.NextPage, "next");
    EXPECT_EQ(first.Period, "week-1");
    ASSERT_TRUE(first.Me.has_value());
    EXPECT_EQ(first.Me->Rank, 2);
    EXPECT_EQ(_world.Kit.LastCollection(), "public");

    // A page token makes this a later page: the own row is left out, and its absence is not
    // reported as a personal error either.
    const auto second = Load(true, "next");
    EXPECT_EQ(second.Entries.size(), 3u);
    EXPECT_FALSE(second.Me.has_value());
    EXPECT_FALSE(second.PersonalError.has_value());
    EXPECT_EQ(_world.Kit.LastCollection(), "friends");
}

TEST_F(ZadEziLeaderboardTest, FailuresAreReportedInsideThePage) {
    // Only the own score fails, so the rows stay and the failure goes to PersonalError. The
    // expired-login code also makes the session refuse that account, which is why the next load
    // logs in a second time.
    _world.Kit.FailNext(KitCall::LoadMyScore, ZadEziLeaderboardService::ExpiredLoginCode);
    const auto personal = Load(false);
    EXPECT_EQ(personal.Entries.size(), 3u);
    EXPECT_EQ(personal.PersonalError, "个人成绩暂时无法获取");
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 1);
    (void)Load(false);
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 2);  // the rejected login was asked again

    struct Case {
        std::function<void(Kit::Testing::ScriptedKit&)> Script;
        std::string Error;
    };
    const Case cases[] = {
        {[](auto& kit) { kit.FailNext(KitCall::LoadScores, 500101); },
         "ZadEzi 服务未获授权，请检查账号授权和游戏服务权限（500101）。"},
        {[](auto& kit) { kit.FailNext(KitCall::LoadScores, 42); }, "ZadEzi 请求失败，请重试（42）。"},
        {[](auto& kit) { kit.SetScorePage(std::nullopt); }, "榜单加载失败，请重试"},
        {[](auto& kit) { kit.SetInitializationOutcome(Kit::Testing::InitializationOutcome::Fail, 1001); },
         "ZadEzi 初始化失败（1001）。"},
        {[](auto& kit) { kit.SetLoginResult(MakeAccount("o1")); },
         "查看好友榜需要授权 ZadEzi 好友信息，请授权后重试。"},
    };
    for (const auto& c : cases) {
        // A world and service per case keep a scripted failure or a login from reaching the next
        // case.
        Testing::KitWorld world;
        // Set before the script runs, so that the last case can replace it with an account without
        // user_friends. EnsureAsync lets such a login pass, so the refusal of the friends board
        // comes after it.
        world.Kit.SetLoginResult(MakeAccount("o1", {"public_profile", "user_friends"}));
        c.Script(world.Kit);
        ZadEziLeaderboardService service(world.Context, Testing::KitWorld::Options());
        auto page = service.LoadAsync("best", true, std::nullopt, std::nullopt, {}, true);
        world.Drain();
        ASSERT_TRUE(page.IsCompletedSuccessfully()) << c.Error;
        EXPECT_EQ(page.Result().Error, c.Error);
    }
}

TEST_F(ZadEziLeaderboardTest, AKitThatNeverAnswersEndsThePageAfterTwentySeconds) {
    _world.Kit.HangNext(KitCall::LoadScores);
    auto page = _service.LoadAsync("best", false, std::nullopt, std::nullopt, {}, true);
    // Advancing by exactly the limit is enough to end the call. The service must then be free
    // again, or one silent kit call would block later loads.
    _world.Advance(ZadEziLeaderboardService::KitCallSeconds);
    ASSERT_TRUE(page.IsCompletedSuccessfully());
    EXPECT_EQ(page.Result().Error, "ZadEzi 连接超时，请重试。");
    EXPECT_FALSE(_service.IsBusy());
}

TEST_F(ZadEziLeaderboardTest, SubmissionsNeedTheOwnerAndBothConfirmations) {
    (void)Load(false);
    EXPECT_EQ(Submit("o1"), "");
    EXPECT_EQ(_world.Kit.LastSubmittedScores(),
              (std::vector<std::pair<std::string, std::int64_t>>{{"best", 12}, {"total", 340}}));
    EXPECT_EQ(Submit("o2"), "账号与店铺归属不一致，已暂停成绩上报。");
    // "total" is confirmed for o1 but "best" for o7, so one of the two boards lacks the owner's
    // confirmation and the whole submission counts as unconfirmed.
    _world.Kit.SetSubmitAnswer(std::vector<Kit::KitSubmittedScore>{{"total", "o1", "p", Score(1, "x", "o1"), ""},
                                                                   {"best", "o7", "p", Score(1, "x", "o7"), ""}});
    EXPECT_EQ(Submit("o1"), "排行榜未完整确认两张榜的成绩，将稍后重试。");

    // The hung load keeps the gate, and the submission below is answered at once instead of
    // queueing behind it.
    _world.Kit.HangNext(KitCall::LoadScores);
    auto loading = _service.LoadAsync("best", false, std::nullopt, std::nullopt, {}, true);
    _world.Drain();
    EXPECT_TRUE(_service.IsBusy());
    EXPECT_EQ(Submit("o1"), "排行榜繁忙。");
    // The load is let through first, so the busy text after Dispose comes from the disposal and
    // not from a held gate.
    _world.Kit.ReleaseHung(KitCall::LoadScores);
    _world.Drain();

    _service.Dispose();
    EXPECT_EQ(Submit("o1"), "排行榜繁忙。");
    auto canceled = _service.LoadAsync("best", false, std::nullopt, std::nullopt, {}, true);
    _world.Drain();
    EXPECT_TRUE(canceled.IsCanceled());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
