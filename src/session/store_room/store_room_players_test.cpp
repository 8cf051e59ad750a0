// The players of a host and a guest device, each in an engine and store scene of its own over one bench: each
// draws the other where its poses put it, the host's reach checks read the pose the player root sends, the local
// player keeps to the walkable floor, and the box a player holds is in its own hand and in its figure's hands.

#include "session/store_room/store_room_players.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Player::Client::RemotePlayerPresenter;
using Testing::Packaged;

float FlatDistance(Vec3 a, Vec3 b) { return glm::distance(Vec3(a.x, 0.0f, a.z), Vec3(b.x, 0.0f, b.z)); }

// The figure `viewer` draws of `id`, or null.
RemotePlayerPresenter* FigureOf(const StoreRoomPlayers& viewer, const std::string& id) {
    RemotePlayerPresenter* figure = nullptr;
    return viewer.Root().TryGetRemotePlayer(id, figure) ? figure : nullptr;
}

bool Shows(const RemotePlayerPresenter* figure, const char* part) {
    const auto* held = figure != nullptr ? figure->Object().FindChild(part) : nullptr;
    return held != nullptr && held->ActiveSelf();
}

using Engine::Animation::HumanBone;

// Both hands of `body` within 2 cm of the grips of `prop` (each hand where its grip node is).
bool HandsOn(const RemotePlayerPresenter& body, const Engine::SceneObject& prop) {
    const auto* animator = body.BodyAnimator();
    bool on = animator != nullptr;
    for (const auto& [bone, grip] :
         {std::pair{HumanBone::LeftHand, "LeftGrip"}, std::pair{HumanBone::RightHand, "RightGrip"}}) {
        const auto* hand = animator != nullptr ? animator->GetBoneTransform(bone) : nullptr;
        const auto* target = prop.FindChild(grip);
        const float off = hand != nullptr && target != nullptr
                              ? glm::distance(hand->Position(), target->GetTransform().Position())
                              : 1e9f;
        EXPECT_LT(off, 0.02f) << grip;
        on = on && off < 0.02f;
    }
    return on;
}

// Both hands straight below their shoulders.
bool ArmsDown(const Engine::Animation::Animator& animator) {
    bool down = true;
    for (const auto& [shoulder, hand] : {std::pair{HumanBone::LeftUpperArm, HumanBone::LeftHand},
                                         std::pair{HumanBone::RightUpperArm, HumanBone::RightHand}}) {
        const Vec3 from = animator.GetBoneTransform(shoulder)->Position();
        const Vec3 to = animator.GetBoneTransform(hand)->Position();
        down = down && FlatDistance(from, to) < 0.01f && from.y - to.y > 0.55f;
    }
    return down;
}

class StoreRoomPlayersTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Packaged());
        room = std::make_unique<Testing::Room>(directory);
        guest = &room->Join();
        hostPlayers = std::make_unique<StoreRoomPlayers>(_engine, _engine.Scenes().ActiveScene(), *room->Host,
                                                         hostScene->PlayerSpawns[0]->GetTransform().Position(),
                                                         &hostScene->Navigation());
        guestPlayers = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                          guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                          &guestScene->Navigation());
        // Both stand in the store and each draws the other where its avatar is.
        ASSERT_TRUE(FramesUntil([&] {
            return Drawn(*hostPlayers, Testing::Guest, *guestPlayers) &&
                   Drawn(*guestPlayers, StoreRoomHostPlayerId, *hostPlayers);
        }));
        avatar = guestPlayers->LocalPlayer();
    }
    void TearDown() override {
        guestPlayers.reset();
        hostPlayers.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // A frame of both devices, their runtimes included (the players' module ticks each root).
    void Frame() { room->StepFrame(_engine, guestEngine); }
    // Frames of both devices until `done`.
    bool FramesUntil(const std::function<bool()>& done) { return room->StepEnginesUntil(_engine, guestEngine, done); }

    static bool Drawn(const StoreRoomPlayers& viewer, const std::string& id, const StoreRoomPlayers& other) {
        const auto* figure = FigureOf(viewer, id);
        const auto* local = other.LocalPlayer();
        return figure != nullptr && local != nullptr &&
               FlatDistance(figure->GetTransform().Position(), local->GetTransform().Position()) < 0.1f;
    }

    // The guest walks there by small steps on the floor, a frame each.
    void WalkTo(Vec3 to) {
        const Vec3 from = avatar->GetTransform().Position();
        for (int step = 1; step <= 240; ++step) {
            avatar->RestoreLocomotion(from + (Vec3(to.x, from.y, to.z) - from) * (static_cast<float>(step) / 240.0f));
            Frame();
        }
    }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-players-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::unique_ptr<StoreRoomPlayers> hostPlayers;
    std::unique_ptr<StoreRoomPlayers> guestPlayers;
    Features::Player::Client::LocalPlayerAvatar* avatar = nullptr;
};

TEST_F(StoreRoomPlayersTest, EachDeviceDrawsTheOtherWhereItsPosesPutItAndTheHostChecksReachFromThem) {
    EXPECT_EQ(hostPlayers->Root().RemotePlayerCount(), 1u) << "nobody is drawn twice, nor sees itself";
    EXPECT_EQ(guestPlayers->Root().RemotePlayerCount(), 1u);

    // The guest walks to the starter box: the host's figure follows and its reach checks read that pose.
    const Vec3 to{1.5f, 0.0f, 1.2f};
    WalkTo(to);
    const auto hostSees = [&] {
        Features::Player::Shared::PlayerPoseFrame pose;
        return Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(
                   *room->Host->Composition()->Router(), Testing::Guest, pose) &&
               FlatDistance({pose.PositionX, 0.0f, pose.PositionZ}, to) < 0.1f;
    };
    ASSERT_TRUE(FramesUntil([&] { return Drawn(*hostPlayers, Testing::Guest, *guestPlayers) && hostSees(); }));
    EXPECT_LT(FlatDistance(avatar->GetTransform().Position(), to), 0.1f);
}

TEST_F(StoreRoomPlayersTest, ASeatWhoseScriptedPlayerSendsThePoseDrawsTheOthersAndSendsNone) {
    const auto hostsPose = [&] {
        Features::Player::Shared::PlayerPoseFrame pose;
        EXPECT_TRUE(Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(
            *room->Host->Composition()->Router(), Testing::Guest, pose));
        return Vec3(pose.PositionX, 0.0f, pose.PositionZ);
    };
    const Vec3 sent = hostsPose();
    guestPlayers = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                      guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                      &guestScene->Navigation(), false);
    ASSERT_TRUE(FramesUntil([&] { return Drawn(*guestPlayers, StoreRoomHostPlayerId, *hostPlayers); }));
    avatar = guestPlayers->LocalPlayer();
    WalkTo({1.5f, 0.0f, 1.2f});
    EXPECT_GT(FlatDistance(avatar->GetTransform().Position(), sent), 3.0f);
    EXPECT_LT(FlatDistance(hostsPose(), sent), 0.01f) << "the host still has the last pose sent";
}

TEST_F(StoreRoomPlayersTest, ThePlayerKeepsToTheFloorAndHoldsWhatTheHostGaveItInItsHandAndOnItsFigure) {
    const Vec3 to{1.5f, 0.0f, 1.2f};
    WalkTo(to);
    // Into the counter: the step off the floor is refused, the player stays where it stood.
    const Vec3 counter = guestScene->Counter->GetTransform().Position();
    avatar->RestoreLocomotion({counter.x, avatar->GetTransform().Position().y, counter.z});
    Frame();
    EXPECT_LT(FlatDistance(avatar->GetTransform().Position(), to), 0.1f);

    // Picked up (the host's reach check reads the root's pose; the player's actions tick no pose of their own).
    StoreRoomPlayerActions actions(*guest, PlacesOf(*guestScene));
    actions.SetSendsPose(false);
    const std::string self = guest->Composition()->Router()->LocalPlayerId();
    guest->Inventory()->RefreshLocalPlayerId(self);
    ASSERT_TRUE(room->StepUntil([&] { return guest->Inventory()->Client()->IsReady(); }));
    double now = 0.0;
    actions.Tick(now, avatar->GetTransform().Position(), guestPlayers->LocalYaw());
    ASSERT_TRUE(guest->Inventory()->Client()->TryPickup(Crypto::NewRandomHexId128(), "box.starter.water"));
    auto* hand = guestPlayers->CarrySlot();
    ASSERT_NE(hand, nullptr);
    const auto settle = [&](const std::function<bool()>& done) {
        return FramesUntil([&] {
            actions.Tick(now += Testing::FrameSeconds, avatar->GetTransform().Position(), guestPlayers->LocalYaw());
            return done();
        });
    };
    const auto figureHolds = [&](const char* part) { return Shows(FigureOf(*hostPlayers, Testing::Guest), part); };
    ASSERT_TRUE(settle([&] { return figureHolds("HeldBox") && hand->HasHeldEntity(); }));
    // The guest's own hand holds the box the host gave it, in front of the player.
    const auto carry = guest->Inventory()->Replica()->GetCarry(self);
    const auto* held = hand->HeldEntity();
    EXPECT_EQ(held->EntityId(), carry.HeldEntityId);
    EXPECT_EQ(held->ContentId(), "product.water");
    EXPECT_EQ(held->Kind(), Features::Interaction::CarryableKind::ProductBox);
    EXPECT_TRUE(held->Object().ActiveInHierarchy());
    EXPECT_LT(FlatDistance(held->GetTransform().Position(), avatar->GetTransform().Position()), 0.6f);
    EXPECT_FALSE(Shows(FigureOf(*guestPlayers, StoreRoomHostPlayerId), "HeldBox")) << "the host holds nothing";
    EXPECT_FALSE(figureHolds("HeldTool"));
    // Hands on the box: the figure the host draws holds its carton by the sides, and so does the guest's own body.
    Frame();
    auto* figure = FigureOf(*hostPlayers, Testing::Guest);
    EXPECT_TRUE(HandsOn(*figure, *figure->Object().FindChild("HeldBox")));
    EXPECT_TRUE(HandsOn(*avatar->Body(), held->Object()));

    // Set down: the hand empties on the guest, the figure's hands on the host. The drop says where the guest's last
    // pose sent put it, which the host judges the drop from.
    std::optional<Features::Inventory::Shared::InventoryPositionDto> claimed;
    auto drops = guest->Composition()->Client()->CommandCompleted().Subscribe(
        [&](const Client::Entry::ClientCommandResultNotification& notice) {
            std::optional<Features::Inventory::Shared::DropInventoryRequestDto> drop;
            if (notice.Command.CommandTypeId == Features::Inventory::Shared::InventoryWireContract::DropCommandTypeId &&
                Networking::Protocol::Mapping::RecordJson::TryRead(notice.Command.Payload, drop) && drop) {
                claimed = drop->PlayerPosition;
            }
        });
    const Vec3 down = avatar->GetTransform().Position() + Vec3(0.0f, 0.2f, 1.0f);
    ASSERT_TRUE(guest->Inventory()->Client()->TryDrop(Crypto::NewRandomHexId128(), carry.HeldEntityId,
                                                      {down.x, down.y, down.z}, {}, false));
    ASSERT_TRUE(settle([&] { return !figureHolds("HeldBox") && !hand->HasHeldEntity(); }));
    ASSERT_TRUE(claimed.has_value());
    EXPECT_LT(FlatDistance({claimed->X, 0.0f, claimed->Z}, avatar->GetTransform().Position()), 0.1f);
    EXPECT_FALSE(held->Object().ActiveSelf());
    // Empty hands hang at the figure's sides again.
    Frame();
    for (const RemotePlayerPresenter* body : {static_cast<const RemotePlayerPresenter*>(figure),
                                              static_cast<const RemotePlayerPresenter*>(avatar->Body())}) {
        EXPECT_TRUE(ArmsDown(*body->BodyAnimator()));
    }

    // W walks the player ahead (+z) on the floor until the rear wall stops it.
    const Vec3 before = avatar->GetTransform().Position();
    guestEngine.Input().QueueKey(Engine::Key::W, true);
    for (int frame = 0; frame < 150; ++frame) {
        Frame();
    }
    guestEngine.Input().QueueKey(Engine::Key::W, false);
    Frame();
    const Vec3 after = avatar->GetTransform().Position();
    EXPECT_GT(after.z - before.z, 1.0f);
    EXPECT_LT(after.z, 3.55f) << "the rear wall's inner face";
    EXPECT_NEAR(after.x, before.x, 0.05f);
    EXPECT_NEAR(after.y, before.y, 0.2f) << "on the floor, not falling";
}

// Space jumps the player 0.55 m off the floor (the motor's height), and it lands where it stood; the application's
// pause holds the player.
TEST_F(StoreRoomPlayersTest, SpaceJumpsThePlayerAndTheApplicationsPauseHoldsIt) {
    for (int frame = 0; frame < 30; ++frame) Frame();
    const float floor = avatar->GetTransform().Position().y;
    guestEngine.Input().QueueKey(Engine::Key::Space, true);
    Frame();
    guestEngine.Input().QueueKey(Engine::Key::Space, false);
    float peak = floor;
    for (int frame = 0; frame < 90; ++frame) {
        Frame();
        peak = std::max(peak, avatar->GetTransform().Position().y);
    }
    EXPECT_NEAR(peak - floor, 0.55f, 0.08f);
    EXPECT_NEAR(avatar->GetTransform().Position().y, floor, 0.03f) << "landed";

    // The application's pause holds the player: no input is read until it resumes.
    guestEngine.App().NotifyPause(true);
    EXPECT_TRUE(guestPlayers->Root().IsInteractionInputBlocked());
    guestEngine.App().NotifyPause(false);
    EXPECT_FALSE(guestPlayers->Root().IsInteractionInputBlocked());
    // So does a minimised window, while its frames (and the room) go on; a pause ending while minimised keeps it.
    guestEngine.App().NotifyMinimized(true);
    EXPECT_TRUE(guestPlayers->Root().IsInteractionInputBlocked());
    guestEngine.App().NotifyPause(true);
    guestEngine.App().NotifyPause(false);
    EXPECT_TRUE(guestPlayers->Root().IsInteractionInputBlocked());
    EXPECT_TRUE(guestEngine.Step(Testing::FrameSeconds));
    guestEngine.App().NotifyMinimized(false);
    EXPECT_FALSE(guestPlayers->Root().IsInteractionInputBlocked());
}

// The scene's overview shows the store until the local player stands in it, and again once the players go.
TEST_F(StoreRoomPlayersTest, TheOverviewCameraGivesWayToThePlayersViewWhileThePlayerStands) {
    ASSERT_NE(guestScene->OverviewCamera, nullptr);
    EXPECT_FALSE(guestScene->OverviewCamera->Enabled());
    ASSERT_NE(guestPlayers->LocalCamera(), nullptr);
    EXPECT_EQ(Engine::FindMainCamera(guestEngine), guestPlayers->LocalCamera());
    guestPlayers.reset();
    EXPECT_TRUE(guestScene->OverviewCamera->Enabled());
    EXPECT_EQ(Engine::FindMainCamera(guestEngine), guestScene->OverviewCamera);
}

// The device's players' module holds the root: it attached it with the overview handed over, its runtime ticks it
// once a frame (the device's own frame does not tick it again), and the application's pause reaches it through the
// module; players made again on the device attach through the same module.
TEST_F(StoreRoomPlayersTest, TheDevicesPlayerModuleAttachesTicksAndPausesTheRoot) {
    auto* module = guest->PlayerModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->State(), Foundation::Lifecycle::RuntimeModuleState::Running);
    EXPECT_EQ(module->AttachedRoot(), &guestPlayers->Root());
    EXPECT_EQ(module->LocalPlayerId(), Testing::Guest);
    EXPECT_EQ(guestPlayers->Root().PoseBridge(), guest->PlayerPoses().get());
    EXPECT_FALSE(guestScene->OverviewCamera->Enabled());

    int ticks = 0;
    auto ticked = guestPlayers->Root().PresentationTicked().Subscribe([&](float) { ++ticks; });
    const auto ticksOver = [&](int frames) {
        ticks = 0;
        for (int frame = 0; frame < frames; ++frame) Frame();
        return ticks;
    };
    EXPECT_EQ(ticksOver(10), 10) << "once a frame";
    guestEngine.Step(Testing::FrameSeconds);
    EXPECT_EQ(ticks, 10) << "an engine frame without the runtime's tick leaves the root";

    // Paused or minimised: the module holds the root, which is ticked no more until the application resumes.
    for (const bool minimise : {false, true}) {
        SCOPED_TRACE(minimise ? "minimised" : "paused");
        minimise ? guestEngine.App().NotifyMinimized(true) : guestEngine.App().NotifyPause(true);
        EXPECT_TRUE(module->IsApplicationPaused());
        EXPECT_EQ(ticksOver(5), 0);
        minimise ? guestEngine.App().NotifyMinimized(false) : guestEngine.App().NotifyPause(false);
        EXPECT_FALSE(module->IsApplicationPaused());
        EXPECT_EQ(ticksOver(5), 5);
    }

    // The players go: the module lets their root go and the overview shows again. New players on the same device,
    // in a scene whose in-game UI is up, are attached by the same module with the UI bindings (a panel that blocks
    // gameplay input holds the player), their poses going out as before.
    ticked = {};
    guestPlayers.reset();
    EXPECT_EQ(module->AttachedRoot(), nullptr);
    EXPECT_TRUE(guestScene->OverviewCamera->Enabled());
    guestScene->UiRoot->Initialize({Ui::Testing::TestCatalog()});
    guestPlayers = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                      guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                      &guestScene->Navigation());
    ASSERT_TRUE(FramesUntil([&] { return module->AttachedRoot() == &guestPlayers->Root(); }));
    EXPECT_FALSE(guestScene->OverviewCamera->Enabled());
    EXPECT_FALSE(guestPlayers->Root().IsInteractionInputBlocked());
    guestScene->UiRoot->Show<Ui::Testing::PanelA>();
    EXPECT_TRUE(guestPlayers->Root().IsInteractionInputBlocked());
    guestScene->UiRoot->Close<Ui::Testing::PanelA>();
    EXPECT_FALSE(guestPlayers->Root().IsInteractionInputBlocked());
    avatar = guestPlayers->LocalPlayer();
    const Vec3 to{1.5f, 0.0f, 1.2f};
    WalkTo(to);
    EXPECT_TRUE(FramesUntil([&] { return Drawn(*hostPlayers, Testing::Guest, *guestPlayers); }));
}

TEST_F(StoreRoomPlayersTest, ThePlayerSeesThroughItsOwnEyesWithItsBodyInViewAndNeverIntoAWall) {
    auto* camera = guestPlayers->LocalCamera();
    ASSERT_NE(camera, nullptr);
    // Own body: the torso and legs drawn by the first-person camera, the head not.
    int bodyParts = 0;
    int headParts = 0;
    for (const auto* skin : avatar->Body()->Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        if (!skin->IsActiveAndEnabled() || skin->Shadows() == Engine::ShadowMode::ShadowsOnly) {
            continue;
        }
        const bool seen = (camera->CullingMask() & (1u << skin->Layer())) != 0;
        const bool head = skin->Object().Name().ends_with("_LocalHead");
        EXPECT_NE(seen, head) << skin->Object().Name();
        ++(head ? headParts : bodyParts);
    }
    EXPECT_EQ(bodyParts, 1);
    EXPECT_EQ(headParts, 1);

    // With its back to the rear wall, walking backwards into it: the view stays inside the room, at the head.
    WalkTo({1.5f, 0.0f, 1.2f});
    avatar->GetTransform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    avatar->RestoreLocomotion(avatar->GetTransform().Position());
    guestEngine.Input().QueueKey(Engine::Key::S, true);
    for (int frame = 0; frame < 150; ++frame) {
        Frame();
    }
    guestEngine.Input().QueueKey(Engine::Key::S, false);
    Frame();
    const Vec3 feet = avatar->GetTransform().Position();
    const Vec3 eye = camera->GetTransform().Position();
    EXPECT_GT(feet.z, 2.5f) << "walked back to the wall";
    EXPECT_LT(eye.z + camera->NearClip(), 3.55f) << "the rear wall's inner face";
    EXPECT_LT(FlatDistance(eye, feet), 0.3f) << "inside the capsule";
    EXPECT_NEAR(eye.y - feet.y, 1.65f, 0.01f) << "at eye height";
}

// The plate over another player's figure: its canvas and its label.
Engine::Canvas* PlateOf(const RemotePlayerPresenter* figure) {
    auto* plate = figure != nullptr ? figure->Object().FindChild(StoreRoomPlayers::NameplateName) : nullptr;
    return plate != nullptr ? plate->GetComponent<Engine::Canvas>() : nullptr;
}

std::string NameOn(const RemotePlayerPresenter* figure) {
    auto* plate = PlateOf(figure);
    auto* label = plate != nullptr ? plate->Object().GetComponentInChildren<Engine::TextLabel>(true) : nullptr;
    return label != nullptr ? label->Text() : std::string("(no plate)");
}

TEST_F(StoreRoomPlayersTest, EachFigureCarriesItsPlayersNameTurnedToTheViewerAndShownOnlyInFrontOfIt) {
    guestPlayers->SetLocalDisplayName("小林");
    ASSERT_TRUE(FramesUntil([&] { return NameOn(FigureOf(*hostPlayers, Testing::Guest)) == "小林"; }))
        << NameOn(FigureOf(*hostPlayers, Testing::Guest));
    ASSERT_TRUE(FramesUntil([&] { return NameOn(FigureOf(*guestPlayers, StoreRoomHostPlayerId)) != "(no plate)"; }));
    EXPECT_EQ(NameOn(FigureOf(*guestPlayers, StoreRoomHostPlayerId)), "玩家")
        << "without a name of its own a player shows 玩家, never its id";

    // The host turns to face the guest, then away from it.
    auto* host = hostPlayers->LocalPlayer();
    auto* plate = PlateOf(FigureOf(*hostPlayers, Testing::Guest));
    ASSERT_NE(plate, nullptr);
    const Vec3 offset = avatar->GetTransform().Position() - host->GetTransform().Position();
    ASSERT_LT(glm::length(offset), 25.0f);
    const float towards = glm::degrees(std::atan2(offset.x, offset.z));
    const auto face = [&](float yaw) {
        host->GetTransform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
        host->RestoreLocomotion(host->GetTransform().Position());
        for (int frame = 0; frame < 3; ++frame) {
            Frame();
        }
    };
    face(towards);
    EXPECT_TRUE(plate->Enabled()) << "in front of the host's view";
    const auto* view = host->ViewTransform();
    EXPECT_LT(glm::distance(plate->GetTransform().Forward(), view->Forward()), 1e-3f) << "turned to the view";
    face(towards + 180.0f);
    EXPECT_FALSE(plate->Enabled()) << "behind the host's view";
    EXPECT_EQ(avatar->Object().FindChild(StoreRoomPlayers::NameplateName), nullptr);
    EXPECT_EQ(PlateOf(avatar->Body()), nullptr) << "the local player's own figure has no plate";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
