/*
 * Runs the social service against the simulated kit, with the signed-in account and the kit's
 * replies set by each test. Show runs one card request to its end and returns the player text,
 * which the tests compare directly. They cover id validation, the account and membership checks,
 * polled relation results, the busy state after a timeout and the friends permission.
 */
#include "online/zadezi/player_social_service.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;

class ZadEziSocialTest : public ::testing::Test {
protected:
    void SetUp() override { _world.Kit.SetCurrentAccount(MakeAccount("owner", {"public_profile", "user_friends"})); }
    // A nullopt result means the card was opened. The task is expected to succeed even on refusal,
    // since refusals are returned as text; "failed" only keeps Result from being read on an
    // unfinished task.
    std::optional<std::string> Show(const std::string& target, bool stillMember = true) {
        auto task = _service.ShowProfileAsync("owner", target, [stillMember] { return stillMember; });
        _world.Drain();
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        return task.IsCompletedSuccessfully() ? task.Result() : std::optional<std::string>("failed");
    }
    Testing::KitWorld _world;
    ZadEziPlayerSocialService _service{_world.Context};
};

TEST_F(ZadEziSocialTest, OpenIdsAreCheckedByTable) {
    struct Case {
        std::string Id;
        bool Valid;
    };
    // The lengths 128 and 129 sit on either side of the limit, and the last refused entry is one
    // accented letter in two bytes.
    const Case cases[] = {
        {"", false},     {std::string(129, 'a'), false}, {"a b", false}, {"a.b", false}, {"\xC3\xA9", false},
        {"+/=_-", true}, {std::string(128, 'a'), true}};
    for (const auto& c : cases) EXPECT_EQ(ZadEziPlayerSocialService::IsValidOpenId(c.Id), c.Valid) << c.Id;
}

TEST_F(ZadEziSocialTest, ProfilesOpenForOtherMembersOfTheSameOwner) {
    EXPECT_EQ(Show("owner"), "该玩家的 ZadEzi 名片暂不可用。");
    // No account read has happened, which shows that the own card is refused before the kit is
    // asked.
    EXPECT_EQ(_world.Kit.Calls(KitCall::CurrentAccount), 0);
    EXPECT_EQ(Show("member", false), "该玩家已离开房间或资料已更新。");
    EXPECT_EQ(Show("member"), std::nullopt);
    EXPECT_EQ(_world.Kit.ShownProfiles(), std::vector<std::string>{"member"});

    _world.Kit.EmitRelationResult(700002);
    _world.Kit.EmitRelationResult(500);
    // Two closings before a poll: the first TakeClosed answers true and the second false.
    _world.Kit.EmitRelationResult(500);
    _world.Drain();
    EXPECT_EQ(_service.TakeError(), ZadEziPlayerSocialService::AuthorizationMessage);
    EXPECT_EQ(_service.TakeError(), std::nullopt);
    EXPECT_TRUE(_service.TakeClosed());
    EXPECT_FALSE(_service.TakeClosed());

    _world.Kit.SetCurrentAccount(MakeAccount("someone-else"));
    EXPECT_EQ(Show("member"), "登录账号已变化，请返回主页后重试。");
}

TEST_F(ZadEziSocialTest, ASlowKitKeepsTheServiceBusyUntilItAnswers) {
    _world.Kit.HangNext(KitCall::CurrentAccount);
    auto slow = _service.ShowProfileAsync("owner", "member", [] { return true; });
    _world.Drain();
    // Refused because the first operation is still running.
    EXPECT_EQ(Show("member"), "好友服务繁忙，请稍后重试。");
    _world.Advance(ZadEziPlayerSocialService::DefaultDeadlineSeconds);
    ASSERT_TRUE(slow.IsCompletedSuccessfully());
    EXPECT_EQ(slow.Result(), "好友服务响应超时，请稍后重试。");
    // The first operation has ended by timeout, yet its account call is still unanswered, so the
    // service stays busy until the release below.
    EXPECT_EQ(Show("member"), "好友服务繁忙，请稍后重试。");
    _world.Kit.ReleaseHung(KitCall::CurrentAccount);
    _world.Drain();
    EXPECT_EQ(Show("member"), std::nullopt);

    _service.Dispose();
    EXPECT_EQ(Show("member"), "好友服务已关闭。");
}

TEST_F(ZadEziSocialTest, FriendListsNeedTheFriendsPermission) {
    Kit::KitFriendPage page;
    page.Entries =
        std::vector<std::optional<Kit::KitFriendEntry>>{Kit::KitFriendEntry{1, "t", Kit::KitFriendUser{"f1"}}};
    _world.Kit.SetFriendPage("", page);
    auto loaded = _service.LoadFriendsAsync("owner");
    _world.Drain();
    ASSERT_TRUE(loaded.IsCompletedSuccessfully());
    EXPECT_EQ(loaded.Result().OpenIds, std::vector<std::string>{"f1"});

    // The same owner without the friends permission: the account check passes and the load stops
    // before asking for friends.
    _world.Kit.SetCurrentAccount(MakeAccount("owner"));
    auto refused = _service.LoadFriendsAsync("owner");
    _world.Drain();
    EXPECT_EQ(refused.Result().Error, ZadEziPlayerSocialService::AuthorizationMessage);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
