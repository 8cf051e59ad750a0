/*
 * Follows the invitation service from preparation to disposal against a scripted kit. The tests
 * start a preparation, drain the world or move its clock to settle it, and then read the outcome
 * from IsReady, Failure and the text that Invite returns. Received invitations are emitted by the
 * kit and taken back out through TryTake.
 */
#include "online/zadezi/invitation_service.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::InitializationOutcome;
using Kit::Testing::KitCall;

class ZadEziInvitationTest : public ::testing::Test {
protected:
    // The world must be declared before the service: the service is built from its context and,
    // being destroyed first, can still remove its callbacks from the kit.
    Testing::KitWorld _world;
    ZadEziInvitationService _service{_world.Context};
};

TEST_F(ZadEziInvitationTest, PreparedInvitationsOpenTheTeamInvitationForValidRooms) {
    auto preparing = _service.InitializeAsync(Testing::KitWorld::Options());
    // The kit's helper thread may finish its start-up at once; while it has not, an invitation waits.
    if (const auto early = _service.Invite("room-1"); !early.empty()) {
        EXPECT_EQ(early, "邀请服务正在准备，请稍后重试。");
    }
    EXPECT_EQ(_service.InitializeAsync(Testing::KitWorld::Options()).Status(), preparing.Status());
    _world.Drain();
    ASSERT_TRUE(_service.IsReady());
    (void)_service.InitializeAsync(Testing::KitWorld::Options());
    // Three calls to InitializeAsync have led to a single initialisation of the kit.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Initialize), 1);

    const auto before = _world.Kit.TeamInvites().size();
    // An empty id, one of 129 characters and one with a space are invalid; the unchanged count
    // below shows that they are refused before the kit is asked.
    for (const std::string& bad : {std::string(), std::string(129, 'r'), std::string("room 1")}) {
        EXPECT_EQ(_service.Invite(bad), "当前房间不可邀请。") << bad;
    }
    EXPECT_EQ(_world.Kit.TeamInvites().size(), before);
    EXPECT_EQ(_service.Invite("room-1"), "");
    ASSERT_EQ(_world.Kit.TeamInvites().size(), before + 1);
    EXPECT_EQ(_world.Kit.TeamInvites().back(), "room-1");
    _world.Kit.FailNext(KitCall::TeamInvite, 8);
    EXPECT_EQ(_service.Invite("room-1"), "打开邀请失败（8）。");
}

TEST_F(ZadEziInvitationTest, ReceivedTeamInvitationsKeepTheLatestValidRoom) {
    (void)_service.InitializeAsync(Testing::KitWorld::Options());
    _world.Drain();
    _world.Kit.EmitTeamInvite("room-a");
    _world.Kit.EmitTeamInvite("room-b");
    // The space makes this id invalid, so it does not displace room-b, which had itself replaced
    // room-a.
    _world.Kit.EmitTeamInvite("room c");
    _world.Drain();
    std::string room;
    ASSERT_TRUE(_service.TryTake(room));
    EXPECT_EQ(room, "room-b");
    // Taking the room emptied the slot.
    EXPECT_FALSE(_service.TryTake(room));
}

TEST_F(ZadEziInvitationTest, AFailedPreparationGivesItsTextAndIsRetried) {
    // Initialize itself fails here, so the context does not count the kit as initialised and the
    // next attempt calls it again.
    _world.Kit.FailNext(KitCall::Initialize, 77);
    (void)_service.InitializeAsync(Testing::KitWorld::Options());
    _world.Drain();
    EXPECT_EQ(_service.Invite("room-1"), "邀请服务暂不可用（77），可复制房间码邀请。");

    _world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
    (void)_service.InitializeAsync(Testing::KitWorld::Options());
    // This second attempt ends by timeout, which has no kit code, so the text carries no number.
    _world.Advance(ZadEziKitContext::InitializationSeconds);
    EXPECT_EQ(_service.Invite("room-1"), "邀请服务暂不可用，可复制房间码邀请。");

    _world.Kit.SetInitializationOutcome(InitializationOutcome::Succeed);
    (void)_service.InitializeAsync(Testing::KitWorld::Options());
    // The third attempt only waits again, because the second one already got through Initialize.
    _world.Drain();
    EXPECT_TRUE(_service.IsReady());
}

TEST_F(ZadEziInvitationTest, DisposalDuringPreparationEndsItQuietly) {
    _world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
    auto preparing = _service.InitializeAsync(Testing::KitWorld::Options());
    _world.Drain();
    _service.Dispose();
    _world.Drain();
    // Disposal ends the wait, and the preparation then returns normally instead of passing on the
    // wait's error or storing a failure text.
    EXPECT_TRUE(preparing.IsCompletedSuccessfully());
    EXPECT_FALSE(_service.Failure().has_value());
    EXPECT_FALSE(_service.IsReady());
    EXPECT_EQ(_service.Invite("room-1"), "邀请服务已关闭。");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
