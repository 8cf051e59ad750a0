// Combat in the running store: a guest knocked down while seated at a begging stall leaves the claw machine and
// the seat first and has its held entity hidden until it stands up, when every renderer of it gets its earlier
// flag back; another player knocked down is seen falling, lying and getting up on the host's screen; the road's
// hits go to the combat authority, and the positions the host knows. The guest's own view lies with its head
// while it is down.

#include "session/store_day/wiring/combat/combat_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/events/scene/combat_knockdown_clips.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/player/client/player_body_for_tests.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "session/store_day/testing/begging_stall_room_for_tests.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Combat::Shared::KnockdownPhase;
using Features::Customers::Client::IsRenderingForcedOff;
using Features::Customers::Client::SetRenderingForcedOff;
using Testing::BeggingStallRoom;

class CombatWiringTest : public ::testing::Test {
protected:
    // The guest's scene gains a local player, a hand holding a broom of two renderers (the second forced off
    // already) and the stalls' views, and is bound again.
    void GiveTheGuestABody() {
        auto& device = stalls.room->Guest();
        auto& engine = *device.Engine;
        player = &Features::Player::Replication::Testing::CreatePlayerRoot(engine);
        player->Initialize("guest1", &bridge, BeggingStallRoom::FirstAt, Engine::IdentityRotation());
        auto& hand = engine.CreateObject("Hand");
        auto& socket = hand.CreateChild("Socket");
        auto& slot = hand.AddComponent<Features::Interaction::PlayerCarrySlot>();
        slot.BindViewHoldSocket(&socket.GetTransform());
        auto& broom = engine.CreateObject("Broom");
        auto& entity = broom.AddComponent<Features::Interaction::CarryableEntity>();
        entity.ConfigureIdentity("broom-1", Features::Interaction::CarryableKind::Tool, "tool.broom");
        shown = &broom.CreateChild("Head").AddComponent<Engine::MeshRenderer>();
        hidden = &broom.CreateChild("Tag").AddComponent<Engine::MeshRenderer>();
        SetRenderingForcedOff(*hidden, true);
        ASSERT_TRUE(slot.ApplyAuthoritativeCarry(&entity));
        device.Store->BindScene(engine, engine.Scenes().ActiveScene());
        BeggingStallRoom::RegisterStalls(device);
    }
    std::optional<Features::Combat::Shared::KnockdownState> GuestState() {
        return stalls.room->Guest().Store->Combat().Replica()->Find(false, "guest1");
    }
    void Present() {
        auto& store = *stalls.room->Guest().Store;
        store.Combat().TickCombat(0.1);
        store.Begging().TickBeggingPresentation(0.1);
    }

    Features::Player::Client::Testing::RecordingPoseBridge bridge;  // outlives the root in the guest's scene
    BeggingStallRoom stalls;
    Features::Player::Client::PlayerFeatureRoot* player = nullptr;
    Engine::MeshRenderer* shown = nullptr;
    Engine::MeshRenderer* hidden = nullptr;
};

TEST_F(CombatWiringTest, AKnockDownLeavesTheClawAndTheBeggingSeatAndHidesTheHeldBroomUntilStandingUp) {
    GiveTheGuestABody();
    auto& room = *stalls.room;
    auto& combat = room.Guest().Store->Combat();
    int clawLeft = 0;
    room.Guest().Store->Services().LeaveClawMachine = [&] { ++clawLeft; };
    stalls.Open();
    stalls.Occupy();
    Present();
    ASSERT_TRUE(stalls.Guest().IsSeated());
    ASSERT_TRUE(player->IsSeated());
    const auto seatedAt = player->LocalPlayer()->GetTransform().Position();

    // The host knows where the guest stands and knocks it down where it is.
    auto* authority = room.Host().Store->Combat().Authority();
    ASSERT_NE(authority, nullptr);
    ASSERT_TRUE(room.Host().Store->Combat().TryPosition(false, "guest1").has_value());
    auto hit = authority->PlanEnvironmentalPlayerHit("guest1");
    ASSERT_TRUE(hit.Accepted()) << hit.Detail();
    room.Host().Server().Commands().EnqueueSystemPlan("test-hit", std::move(hit));
    ASSERT_TRUE(room.StepUntil([&] { return GuestState() && GuestState()->Phase == KnockdownPhase::Down; }, 10.0));

    Present();
    EXPECT_EQ(clawLeft, 1);
    EXPECT_FALSE(stalls.Guest().IsSeated());
    EXPECT_TRUE(player->IsKnockedDown());
    EXPECT_FALSE(player->IsSeated());
    EXPECT_EQ(player->LocalPlayer()->GetTransform().Position(), seatedAt) << "the body falls where it sat";
    EXPECT_TRUE(IsRenderingForcedOff(*shown));
    EXPECT_TRUE(IsRenderingForcedOff(*hidden));
    EXPECT_FALSE(combat.CanAttack(false, "host"));
    Present();
    EXPECT_EQ(clawLeft, 1) << "once per knock-down";

    ASSERT_TRUE(room.StepUntil([&] { return !GuestState() || GuestState()->Phase == KnockdownPhase::Standing; },
                               20.0));
    Present();
    EXPECT_FALSE(player->IsKnockedDown());
    EXPECT_FALSE(IsRenderingForcedOff(*shown));
    EXPECT_TRUE(IsRenderingForcedOff(*hidden)) << "its earlier flag";
    EXPECT_FALSE(room.Host().Server().Commands().IsFaulted());
}

// The host's screen shows the guest's knock-down on the guest's body: its presenter gives the pose up to the
// knock-down (the carry socket off, the swing collider off) while it lies, and takes it back once it stands.
TEST_F(CombatWiringTest, TheHostSeesTheGuestFallLieAndGetUp) {
    auto& host = stalls.room->Host();
    auto& engine = *host.Engine;
    auto& settings = engine.CreateObject("[Combat]").AddComponent<Features::Combat::Scene::CombatSceneSettings>();
    settings.Falling = Features::Combat::Scene::CombatKnockdownClips::Fall();
    settings.GettingUp = Features::Combat::Scene::CombatKnockdownClips::GetUp();
    settings.HitAudio = Features::Combat::Scene::CombatKnockdownClips::HitVoices();
    auto& root = Features::Player::Replication::Testing::CreatePlayerRoot(engine);
    root.Initialize(Testing::HostId, &bridge, {0.0f, 0.0f, 0.0f}, Engine::IdentityRotation());
    auto body = Features::Player::Client::Testing::BuildPlayerBody(engine, "Guest body");
    body.Root->GetTransform().SetParent(&root.GetTransform(), false);
    auto& hips = body.Model->CreateChild("Hips");
    hips.GetTransform().SetLocalPosition({0.0f, 0.95f, 0.0f});
    auto& head = hips.CreateChild("Head");
    head.GetTransform().SetLocalPosition({0.0f, 0.7f, 0.0f});
    body.BodyAnimator->SetBoneTransform(Engine::Animation::HumanBone::Hips, &hips);
    body.BodyAnimator->SetBoneTransform(Engine::Animation::HumanBone::Head, &head);
    body.Presenter->Initialize("guest1", Features::Player::Shared::PlayerPoseFrame{});
    host.Store->BindScene(engine, engine.Scenes().ActiveScene());
    BeggingStallRoom::RegisterStalls(host);
    auto& combat = host.Store->Combat();
    ASSERT_TRUE(combat.HasAttackTarget("p:guest1"));
    auto* collider = body.Root->GetComponentInChildren<Engine::Physics::CapsuleCollider>(true);
    ASSERT_NE(collider, nullptr);
    const auto state = [&] { return combat.Replica()->Find(false, "guest1"); };

    // The guest's mirrored outfit gives the times shown on its body.
    std::vector<std::pair<std::string, std::int32_t>> asked;
    host.Store->Services().ShownRecoveryMilliseconds = [&](std::string_view whose, std::int32_t milliseconds) {
        asked.emplace_back(std::string(whose), milliseconds);
        return milliseconds;
    };
    stalls.StandAt(BeggingStallRoom::FirstAt);
    auto hit = combat.Authority()->PlanEnvironmentalPlayerHit("guest1");
    ASSERT_TRUE(hit.Accepted()) << hit.Detail();
    host.Server().Commands().EnqueueSystemPlan("test-hit", std::move(hit));
    ASSERT_TRUE(stalls.room->StepUntil([&] { return state() && state()->Phase == KnockdownPhase::Down; }, 10.0));
    combat.TickCombat(0.1);
    combat.TickCombat(0.8);
    const auto* knockdown = combat.KnockdownOf("p:guest1");
    ASSERT_NE(knockdown, nullptr);
    EXPECT_TRUE(knockdown->Active());
    EXPECT_TRUE(body.Presenter->ExternalPoseControl());
    EXPECT_FALSE(body.CarrySocket->ActiveSelf());
    EXPECT_FALSE(collider->Enabled()) << "nobody swings at a body on the ground";
    EXPECT_LT(hips.GetTransform().LocalPosition().y, 0.5f) << "the body lies on the ground";
    EXPECT_EQ(body.Root->GetTransform().Position(), BeggingStallRoom::FirstAt) << "where the host has it";
    const auto down = host.Store->StoreBalance().Combat.DownMilliseconds;
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<std::string, std::int32_t>("guest1", down)), asked.end())
        << "the down time shown is the guest's outfit's";

    ASSERT_TRUE(stalls.room->StepUntil([&] { return !state() || state()->Phase == KnockdownPhase::Standing; }, 20.0));
    combat.TickCombat(0.1);
    EXPECT_FALSE(knockdown->Active());
    EXPECT_FALSE(body.Presenter->ExternalPoseControl());
    EXPECT_TRUE(body.CarrySocket->ActiveSelf());
    EXPECT_TRUE(collider->Enabled());
    EXPECT_NEAR(hips.GetTransform().LocalPosition().y, 0.95f, 1e-4f) << "standing as before";
    EXPECT_FALSE(host.Server().Commands().IsFaulted());
}

// The guest's own body falls with the scene's clips, and its first-person view goes down with the head and
// looks out of its eyes while it lies; once it stands the view is where it stood, as it was.
TEST_F(CombatWiringTest, TheGuestsViewFollowsItsHeadWhileDownAndReturnsWhenItStands) {
    auto& guest = stalls.room->Guest();
    auto& settings =
        guest.Engine->CreateObject("[Combat]").AddComponent<Features::Combat::Scene::CombatSceneSettings>();
    settings.Falling = Features::Combat::Scene::CombatKnockdownClips::Fall();
    settings.GettingUp = Features::Combat::Scene::CombatKnockdownClips::GetUp();
    GiveTheGuestABody();
    auto& combat = guest.Store->Combat();
    auto* avatar = player->LocalPlayer();
    ASSERT_NE(avatar, nullptr);
    auto* view = avatar->ViewTransform();
    ASSERT_NE(view, nullptr);
    Present();
    const auto standingLocal = view->LocalPosition();
    const auto standingRotation = view->LocalRotation();
    const float standingHeight = view->Position().y - avatar->GetTransform().Position().y;
    ASSERT_GT(standingHeight, 1.5f);

    stalls.StandAt(BeggingStallRoom::FirstAt);
    auto hit = stalls.room->Host().Store->Combat().Authority()->PlanEnvironmentalPlayerHit("guest1");
    ASSERT_TRUE(hit.Accepted()) << hit.Detail();
    stalls.room->Host().Server().Commands().EnqueueSystemPlan("test-hit", std::move(hit));
    ASSERT_TRUE(stalls.room->StepUntil([&] { return GuestState() && GuestState()->Phase == KnockdownPhase::Down; },
                                       10.0));
    for (int frame = 0; frame < 10; ++frame) {
        Present();
    }
    const auto* knockdown = combat.KnockdownOf("p:guest1");
    ASSERT_NE(knockdown, nullptr) << "the own body is knocked down like any other";
    ASSERT_TRUE(knockdown->Active());
    EXPECT_TRUE(player->IsKnockedDown());
    EXPECT_TRUE(avatar->Body()->ExternalPoseControl()) << "the fall poses the body, not the walk";
    EXPECT_LT(view->Position().y - avatar->GetTransform().Position().y, 0.6f) << "the view lies with the head";
    EXPECT_LT(glm::length(view->Position() - knockdown->EyePosition()), 1e-3f) << "at the head's eye";
    EXPECT_LT(Engine::Angle(view->Rotation(), knockdown->EyeRotation()), 30.0f) << "looking out of its eyes";

    ASSERT_TRUE(stalls.room->StepUntil([&] { return !GuestState() || GuestState()->Phase == KnockdownPhase::Standing; },
                                       20.0));
    Present();
    EXPECT_FALSE(knockdown->Active());
    EXPECT_FALSE(player->IsKnockedDown());
    EXPECT_FALSE(avatar->Body()->ExternalPoseControl());
    EXPECT_EQ(view->LocalPosition(), standingLocal);
    EXPECT_EQ(view->LocalRotation(), standingRotation);
    EXPECT_NEAR(view->Position().y - avatar->GetTransform().Position().y, standingHeight, 1e-4f);
    EXPECT_FALSE(stalls.room->Host().Server().Commands().IsFaulted());
}

TEST_F(CombatWiringTest, TheRoadPlansItsHitsWithCombatAndFindsPlayersByTheirLastPose) {
    auto& room = *stalls.room;
    auto& host = *room.Host().Store;
    EXPECT_FALSE(host.Combat().TryPosition(false, "guest1").has_value()) << "no pose yet";
    EXPECT_FALSE(host.Combat().TryPosition(true, "pedestrian.nobody").has_value());
    EXPECT_FALSE(host.Combat().TryPosition(true, "customer-nobody").has_value());
    stalls.StandAt(BeggingStallRoom::FirstAt);
    const auto at = host.Combat().TryPosition(false, "guest1");
    ASSERT_TRUE(at.has_value());
    const auto stall = BeggingStallRoom::FirstAt;
    EXPECT_EQ(*at, (CombatWiring::Position{stall.x, stall.y, stall.z}));
    // Each new sample is read: a step aside moves the guest, however often the same sample was asked for before.
    EXPECT_EQ(host.Combat().TryPosition(false, "guest1"), at);
    stalls.StandAt({stall.x + 0.5f, stall.y, stall.z});
    EXPECT_EQ(host.Combat().TryPosition(false, "guest1"), (CombatWiring::Position{stall.x + 0.5f, stall.y, stall.z}));
    stalls.StandAt(BeggingStallRoom::FirstAt);
    EXPECT_EQ(host.Combat().TryPosition(false, "guest1"), at);

    // A car running into the guest is planned by the combat authority and knocks the guest down.
    auto& road = host.Traffic();
    const RoadActor guest{"guest1", false, {(*at)[0], (*at)[1], (*at)[2]}};
    ASSERT_TRUE(road.SubmitRoadHit(guest, 1.0f, 0.0f, 8.0f, 1000));
    ASSERT_TRUE(room.StepUntil([&] { return GuestState() && GuestState()->Phase == KnockdownPhase::Down; }, 10.0));
    EXPECT_FALSE(road.SubmitRoadHit(guest, 1.0f, 0.0f, 8.0f, 1050)) << "a body already down is not hit again";
    EXPECT_FALSE(room.Host().Server().Commands().IsFaulted());
}

// The other features reach the host's fights, stalls and street only through the store's services, which hold them
// while the store runs and let go of them at Dispose, so that no feature asks a disposed authority.
TEST_F(CombatWiringTest, TheStoresServicesHoldTheHostsFightsStallsAndStreetUntilDisposed) {
    auto& room = *stalls.room;
    auto& host = *room.Host().Store;
    auto& guest = *room.Guest().Store;
    auto& services = host.Services();
    ASSERT_NE(services.Fights, nullptr);
    EXPECT_EQ(services.Fights, host.Combat().Authority());
    EXPECT_EQ(services.Stalls, host.Begging().Authority());
    EXPECT_EQ(services.Pedestrians, host.Street().Authority());
    EXPECT_EQ(guest.Services().Fights, nullptr) << "a guest has no authority";
    EXPECT_EQ(guest.Services().StreetReplica, guest.Street().Replica().get());

    stalls.StandAt(BeggingStallRoom::FirstAt);
    EXPECT_EQ(services.PositionOf(false, "guest1"), host.Combat().TryPosition(false, "guest1"));
    EXPECT_FALSE(services.KnockedDown("guest1"));
    auto hit = services.Fights->PlanEnvironmentalPlayerHit("guest1");
    ASSERT_TRUE(hit.Accepted()) << hit.Detail();
    room.Host().Server().Commands().EnqueueSystemPlan("test-hit", std::move(hit));
    ASSERT_TRUE(room.StepUntil([&] { return services.KnockedDown("guest1"); }, 10.0));

    host.Dispose();
    EXPECT_EQ(services.Fights, nullptr);
    EXPECT_EQ(services.Stalls, nullptr);
    EXPECT_EQ(services.Pedestrians, nullptr);
    EXPECT_FALSE(services.KnockedDown("guest1")) << "a disposed store answers as one without combat";
    EXPECT_FALSE(services.AtBeggingStall("guest1"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
