/*
 * Runs a LocalPlayerAvatar with a real motor, body and camera against a bridge that records the
 * poses it receives, and checks what is sent, when and in which order. SetUp names the head layer
 * and builds a floor, an avatar and a body that can be split; Start then initialises the avatar
 * and binds the body, which already sends one pose while the bridge is ready. Later counts and
 * sequence numbers include that first pose. The first-person split is observed from outside,
 * through the camera's culling mask and the names of the part nodes under the body's model.
 */
#include "features/player/avatar/local_player_avatar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Shared::PlayerPoseFrame;

class LocalPlayerAvatarTest : public Engine::Testing::EngineTest {
protected:
    Testing::AvatarRig _rig;
    Testing::PlayerBody _body;
    Testing::RecordingPoseBridge _bridge;

    void SetUp() override {
        EngineTest::SetUp();
        _engine.Layers().SetLayerName(Testing::HeadLayer, std::string(LocalBodyVisibility::HeadLayerName));
        Testing::BuildFloor(_engine);
        _rig = Testing::BuildAvatar(_engine);
        _body = Testing::BuildSplittableBody(_engine);
    }

    LocalPlayerAvatar& Avatar() { return *_rig.Avatar; }

    // Initialize comes before BindBody because the split needs the view camera that Initialize
    // finds.
    void Start(Vec3 position = Vec3(0.0f), float yaw = 0.0f) {
        Avatar().Initialize(&_bridge, position, Engine::Euler(0.0f, yaw, 0.0f));
        Avatar().BindBody(_body.Presenter, "player.1");
    }

    // The head counts as hidden when the camera's mask leaves out the head layer's bit. The mask
    // says nothing about whether the mesh was split, so tests that care also look for the part
    // nodes.
    bool HeadHidden() const { return (_rig.Camera->CullingMask() & Testing::HeadBit) == 0; }
};

TEST_F(LocalPlayerAvatarTest, InitializeNeedsABridgeAndAMotor) {
    try {
        Avatar().Initialize(nullptr, Vec3(0.0f), Engine::IdentityRotation());
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "bridge");
    }
    // This object has no motor component, so the lookup comes back empty and the error is raised
    // before the bridge is used.
    auto& lone = _engine.CreateObject("Lone").AddComponent<LocalPlayerAvatar>();
    try {
        lone.Initialize(&_bridge, Vec3(0.0f), Engine::IdentityRotation());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "LocalPlayerAvatar requires a FirstPersonMotor.");
    }
    EXPECT_EQ(lone.InputSource(), nullptr);
    EXPECT_TRUE(_bridge.Poses.empty());
}

TEST_F(LocalPlayerAvatarTest, InitializeSubmitsTheFirstPoseAtOnce) {
    // A yaw of 270 is sent folded as -90. No body is bound yet, so there is no hold socket and the
    // carry angles stay at 0.
    Avatar().Initialize(&_bridge, {1.0f, 0.0f, 2.0f}, Engine::Euler(0.0f, 270.0f, 0.0f));
    ASSERT_EQ(_bridge.Poses.size(), 1u);
    EXPECT_EQ(_bridge.Poses[0], PlayerPoseFrame(1, 1.0f, 0.0f, 2.0f, -90.0f, 0.0f, 0.0));
    EXPECT_EQ(Avatar().ViewTransform(), &_rig.View->GetTransform());
    EXPECT_EQ(Avatar().InputSource(), _rig.Input);
}

TEST_F(LocalPlayerAvatarTest, ABridgeThatIsNotReadyReceivesNothingAndSequencesStartWhenItIs) {
    _bridge.Ready = false;
    Start();
    // The clock runs although nothing can be sent, but no sequence number is taken. That is why
    // the first pose to get through has number 1 and a sample time of 0.5 + 0.5 = 1.0 s.
    Avatar().Tick(0.5f, true);
    EXPECT_TRUE(_bridge.Poses.empty());
    _bridge.Ready = true;
    Avatar().Tick(0.5f, true);
    ASSERT_EQ(_bridge.Poses.size(), 1u);
    EXPECT_EQ(_bridge.Poses[0].Sequence, 1u);
    EXPECT_DOUBLE_EQ(_bridge.Poses[0].SampleTimeSeconds, 1.0);
}

TEST_F(LocalPlayerAvatarTest, PosesLeaveAtTheConfiguredRateOnePerFrameAtMost) {
    Start();
    // At 16 poses per second one is due every 1/16 s, which is every fourth tick of 1/64 s. Both
    // values are exact in binary, so the accumulator gathers no rounding error and the count can
    // be compared exactly.
    Avatar().ConfigurePoseSendRate(16.0f);
    for (int i = 0; i < 64; ++i) {
        Avatar().Tick(1.0f / 64.0f, true);
    }
    ASSERT_EQ(_bridge.Poses.size(), 17u);  // the first pose of Initialize and 16 in one second
    for (std::size_t i = 0; i < _bridge.Poses.size(); ++i) {
        EXPECT_EQ(_bridge.Poses[i].Sequence, i + 1);
    }
    EXPECT_DOUBLE_EQ(_bridge.Poses.back().SampleTimeSeconds, 1.0);

    Avatar().Tick(2.0f, true);  // a long frame: one pose, not 32
    EXPECT_EQ(_bridge.Poses.size(), 18u);
}

TEST_F(LocalPlayerAvatarTest, BadDeltasSkipTheWholeTick) {
    Start();
    // A rejected step must touch neither the clock nor the accumulator. A single NaN added to
    // either would stay there and spoil the later sends.
    for (const float dt : {-0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Avatar().Tick(dt, true);
    }
    EXPECT_EQ(Avatar().Schedule().SampleTimeSeconds(), 0.0);
    EXPECT_EQ(Avatar().Schedule().Accumulator(), 0.0f);
    Avatar().Tick(0.0f, true);  // zero is a frame: the body ticks standing
    EXPECT_EQ(_body.Presenter->PresentationVelocity(), Vec3(0.0f));
}

TEST_F(LocalPlayerAvatarTest, AFrameMovesThenRaisesInputThenAnimatesTheBodyThenSends) {
    Start({0.0f, 0.05f, 0.0f});
    for (int i = 0; i < 3; ++i) {
        Avatar().Tick(0.05f, true);  // settle on the floor
    }
    const std::size_t posesBefore = _bridge.Poses.size();
    // At one pose per second, a tick of 1 s sends one pose whatever was left in the accumulator.
    // The measured tick below, also 1 s long, then sends exactly one as well.
    Avatar().ConfigurePoseSendRate(1.0f);
    Avatar().Tick(1.0f, true);  // empty the accumulator's remainder into one pose
    ASSERT_EQ(_bridge.Poses.size(), posesBefore + 1);

    std::vector<std::string> order;
    const Vec3 start = _rig.Root->GetTransform().Position();
    Vec3 seenAtInput(0.0f);
    Vec3 velocityAtSend(0.0f);
    auto subscription = Avatar().InputSampled().Subscribe([&](const PlayerInputFrame& frame) {
        order.push_back("input");
        seenAtInput = _rig.Root->GetTransform().Position();
        EXPECT_EQ(frame.Move, Vec2(0.0f, 0.5f));
        // The presenter still holds the velocity of the tick before, when the avatar stood still.
        EXPECT_EQ(_body.Presenter->PresentationVelocity(), Vec3(0.0f));  // the body comes after
    });
    // The body's velocity is read at the moment of sending. Finding 1.6 m/s there shows that the
    // body was animated before the pose left, a step that the order list does not record.
    _bridge.OnSubmit = [&](const PlayerPoseFrame&) {
        order.push_back("pose");
        velocityAtSend = _body.Presenter->PresentationVelocity();
    };
    _rig.Input->SetMobileMove({0.0f, 0.5f});  // 1.6 m/s forward (+z)
    Avatar().Tick(1.0f, true);

    EXPECT_EQ(order, (std::vector<std::string>{"input", "pose"}));
    EXPECT_NEAR(seenAtInput.z - start.z, 1.6f, 1e-3f);
    EXPECT_NEAR(velocityAtSend.z, 1.6f, 1e-3f);
    // The pose holds the position after the move, the same one the input listener saw.
    EXPECT_NEAR(_bridge.Poses.back().PositionZ, seenAtInput.z, 1e-5f);
}

TEST_F(LocalPlayerAvatarTest, WithoutInputProcessingTheMotorIsNotTickedButPosesStillLeave) {
    // Starting 3 m above the floor makes an unwanted motor tick show up as a fall.
    Start({0.0f, 3.0f, 0.0f});
    int sampled = 0;
    auto subscription = Avatar().InputSampled().Subscribe([&](const PlayerInputFrame&) { ++sampled; });
    Avatar().Tick(0.5f, false);
    EXPECT_EQ(sampled, 0);
    EXPECT_EQ(_rig.Root->GetTransform().Position(), Vec3(0.0f, 3.0f, 0.0f));  // no gravity either
    // One pose came from Initialize and one from the tick of 0.5 s, so sending does not depend on
    // input being processed.
    EXPECT_EQ(_bridge.Poses.size(), 2u);

    Avatar().SetPaused(true);  // paused: the motor reports an empty frame, still raised
    EXPECT_FALSE(_rig.Input->IsGameplayInputEnabled());
    Avatar().Tick(0.5f, true);
    EXPECT_EQ(sampled, 1);
    EXPECT_EQ(_rig.Root->GetTransform().Position(), Vec3(0.0f, 3.0f, 0.0f));
    Avatar().SetPaused(false);
    EXPECT_TRUE(_rig.Input->IsGameplayInputEnabled());
}

// What leaves an avatar standing, walking, warped and standing again on a floor that a keeper holds it to (as the
// store's walkable mesh does), over uneven frames, with its resting on or off; and how many ticks it rested.
struct IdleRun {
    std::vector<PlayerPoseFrame> Poses;
    int RestingTicks = 0;
};

// Plays one fixed script in an engine of its own, so that two runs differ in nothing but the
// resting setting and their poses can be compared directly.
IdleRun RunIdleAvatar(bool restsWhenIdle) {
    auto engine = Engine::Testing::StartedEngine(!restsWhenIdle);
    Testing::BuildFloor(*engine);
    auto rig = Testing::BuildAvatar(*engine);
    Testing::RecordingPoseBridge bridge;
    rig.Avatar->Initialize(&bridge, {0.0f, 0.05f, 0.0f}, Engine::IdentityRotation());
    rig.Motor->SetRestsWhenIdle(restsWhenIdle);
    // The listener runs after the motor's move and before the pose is sent, so the recorded poses
    // hold the corrected height.
    auto keeper = rig.Avatar->InputSampled().Subscribe([&rig](const PlayerInputFrame&) {
        const Vec3 at = rig.Root->GetTransform().Position();
        // Heights below 2 cm are snapped to the floor at 0. An avatar already at exactly 0 is left
        // alone, as a warp on each frame would keep disturbing one that is at rest.
        if (at.y < 0.02f && at.y != 0.0f) {
            rig.Avatar->RestoreLocomotion({at.x, 0.0f, at.z});
        }
    });
    IdleRun run;
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // The steps cycle through 1/58 to 1/62 s and start over with each call, so they are
            // uneven within a run yet identical between the two runs.
            rig.Avatar->Tick(1.0f / static_cast<float>(58 + i % 5), true);
            run.RestingTicks += rig.Motor->IsResting() ? 1 : 0;
        }
    };
    frames(40);
    rig.Input->SetMobileMove({0.0f, 0.5f});
    frames(20);
    rig.Input->SetMobileMove({0.0f, 0.0f});
    frames(30);
    rig.Avatar->RestoreLocomotion({1.0f, 0.3f, 2.0f});  // dropped above the floor: it falls, then rests
    frames(60);
    run.Poses = bridge.Poses;
    return run;
}

TEST_F(LocalPlayerAvatarTest, AnIdlePlayerAtRestIsLeftWhereItStandsAndSendsTheSamePoses) {
    const IdleRun moved = RunIdleAvatar(false);
    const IdleRun rested = RunIdleAvatar(true);
    EXPECT_EQ(moved.RestingTicks, 0);
    // 130 of the 150 frames have no move input. Falling and settling take some of those, so the
    // bound is set well below that number.
    EXPECT_GT(rested.RestingTicks, 60);  // most of the standing ticks, none while walking or falling
    ASSERT_GT(moved.Poses.size(), 30u);
    EXPECT_GT(moved.Poses.back().PositionZ, 2.0f - 1e-3f);  // the warp and the walk happened
    // The comparison is exact, sequence numbers and sample times included: resting may save work
    // but must not change what other devices receive.
    EXPECT_EQ(rested.Poses, moved.Poses);
}

TEST_F(LocalPlayerAvatarTest, PoseCarriesTheOverrideClampedPitchAndCarryAngles) {
    FirstPersonMotorTuning tuning;
    // The motor's own limit is raised above 89, so the sent pitch of exactly 89 can only come from
    // the clamp in the avatar.
    tuning.PitchLimit = 89.9f;
    _rig.Motor->SetTuning(tuning);
    Start({0.0f, 0.0f, 0.0f}, 30.0f);
    _rig.Input->AddMobileLookDelta({0.0f, -10000.0f});  // look all the way down
    Avatar().SetReplicatedPositionOverride([] { return Vec3(7.0f, 8.0f, 9.0f); });
    Engine::SceneObject* socket = Avatar().ViewHoldSocket();
    ASSERT_NE(socket, nullptr);
    // Angles above 180 have to arrive folded: 330 as -30 and 200 as -160, while 10 stays as it is.
    socket->GetTransform().SetLocalEulerAngles({330.0f, 200.0f, 10.0f});
    Avatar().Tick(0.5f, true);

    const PlayerPoseFrame& pose = _bridge.Poses.back();
    EXPECT_EQ(pose.Sequence, 2u);
    EXPECT_EQ(Vec3(pose.PositionX, pose.PositionY, pose.PositionZ), Vec3(7.0f, 8.0f, 9.0f));
    EXPECT_NEAR(pose.Yaw, 30.0f, 1e-3f);
    EXPECT_GT(_rig.Motor->Pitch(), 89.0f);
    EXPECT_EQ(pose.Pitch, 89.0f);
    EXPECT_NEAR(pose.CarryPitch, -30.0f, 1e-3f);
    EXPECT_NEAR(pose.CarryYaw, -160.0f, 1e-3f);
    EXPECT_NEAR(pose.CarryRoll, 10.0f, 1e-3f);
    EXPECT_DOUBLE_EQ(pose.SampleTimeSeconds, 0.5);
    EXPECT_TRUE(pose.IsFinite());

    // Under external pose control, or with the socket inactive, the hands send no angles.
    _body.Presenter->SetExternalPoseControl(true);
    Avatar().Tick(0.5f, true);
    EXPECT_EQ(_bridge.Poses.back().CarryPitch, 0.0f);
    EXPECT_EQ(_bridge.Poses.back().CarryYaw, 0.0f);
    // Pose control is handed back first, so the inactive socket is the one remaining reason for
    // sending zeros.
    _body.Presenter->SetExternalPoseControl(false);
    socket->SetActive(false);
    Avatar().Tick(0.5f, true);
    EXPECT_EQ(_bridge.Poses.back().CarryYaw, 0.0f);
    // An empty function counts as no override, and poses go back to the avatar's own position.
    Avatar().SetReplicatedPositionOverride(nullptr);
    Avatar().Tick(0.5f, true);
    EXPECT_NE(_bridge.Poses.back().PositionX, 7.0f);
}

TEST_F(LocalPlayerAvatarTest, BindBodyAttachesTheBodyAndSplitsItForTheFirstPersonCamera) {
    // The body starts well away from the avatar, so the local position of 0 checked below has to
    // come from the binding.
    _body.Root->GetTransform().SetPosition({4.0f, 4.0f, 4.0f});
    Start({1.0f, 0.0f, 1.0f}, 90.0f);
    EXPECT_EQ(&_body.Root->GetTransform().Parent()->Object(), _rig.Root);
    EXPECT_EQ(_body.Root->GetTransform().LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(Avatar().Body(), _body.Presenter);
    EXPECT_EQ(_body.Presenter->PlayerId(), "player.1");
    EXPECT_EQ(Avatar().ViewHoldSocket(), _body.Presenter->CarryActionSocket());
    ASSERT_NE(Avatar().BodyVisibility(), nullptr);
    EXPECT_TRUE(HeadHidden());
    EXPECT_NE(_body.Model->FindChild("Skin/Outfit_LocalHead"), nullptr);

    Avatar().SetFirstPersonBody(false);
    EXPECT_FALSE(HeadHidden());
    Avatar().SetFirstPersonBody(true);
    EXPECT_TRUE(HeadHidden());
}

TEST_F(LocalPlayerAvatarTest, ABodyBoundAgainIsSplitOnceWithItsSourceLeftForTheShadow) {
    Start();
    // Binding the same body again must undo the first split before making the second.
    Avatar().BindBody(_body.Presenter, "player.1");
    const auto* skin = _body.Model->FindChild("Skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetComponent<Engine::SkinnedMeshRenderer>()->Shadows(), Engine::ShadowMode::ShadowsOnly)
        << "the source draws nothing, so the head stays out of the first-person view";
    EXPECT_NE(skin->FindChild("Outfit_LocalHead"), nullptr);
    // The doubled suffix is the name a part would get if the head made by the first split were
    // itself taken as a source.
    EXPECT_EQ(skin->FindChild("Outfit_LocalHead/Outfit_LocalHead_LocalHead"), nullptr) << "no part split again";
    EXPECT_TRUE(HeadHidden());
}

TEST_F(LocalPlayerAvatarTest, AFailedOutfitSwapStillLeavesAWorkingSplit) {
    Start();
    Avatar().SetFirstPersonBody(false);
    Engine::SceneObject& outfit = _engine.CreateObject("Outfit");
    for (const char* name : {"A", "B"}) {  // two renderers for a one-renderer rig
        outfit.CreateChild(name).AddComponent<Engine::SkinnedMeshRenderer>().SetSharedMesh(
            Testing::TwoTriangleSkin(name));
    }
    try {
        Avatar().ReplaceOutfit(outfit);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Outfit renderer layout does not match player rig.");
    }
    // The split that remains is a new one, built on the old outfit, since the head part still
    // carries the old mesh's name.
    ASSERT_NE(Avatar().BodyVisibility(), nullptr);
    EXPECT_FALSE(Avatar().BodyVisibility()->IsDisposed());
    EXPECT_NE(_body.Model->FindChild("Skin/Outfit_LocalHead"), nullptr);
    EXPECT_FALSE(HeadHidden());  // the stored choice is applied to the new split
    Avatar().SetFirstPersonBody(true);
    EXPECT_TRUE(HeadHidden());
}

TEST_F(LocalPlayerAvatarTest, ASuccessfulOutfitSwapSplitsTheNewMesh) {
    Start();
    Engine::SceneObject& outfit = _engine.CreateObject("Outfit");
    Engine::SceneObject& hips = outfit.CreateChild("Hips");
    Engine::SceneObject& head = hips.CreateChild("Head");
    // One skinned renderer matches the layout of the rig, so this swap goes through.
    auto& skin = outfit.CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
    skin.SetSharedMesh(Testing::TwoTriangleSkin("Jacket"));
    skin.SetBones({&hips.GetTransform(), &head.GetTransform()});
    Avatar().ReplaceOutfit(outfit);
    // Part nodes are named after the mesh they were cut from, so Jacket in the name shows that the
    // new mesh was split, and the part from the old one has to be gone.
    EXPECT_NE(_body.Model->FindChild("Skin/Jacket_LocalHead"), nullptr);
    EXPECT_EQ(_body.Model->FindChild("Skin/Outfit_LocalHead"), nullptr);
    EXPECT_TRUE(HeadHidden());
}

TEST_F(LocalPlayerAvatarTest, ShutdownStopsPosesAndGivesTheCameraBack) {
    Start();
    Avatar().Shutdown();
    EXPECT_FALSE(Avatar().IsInitialized());
    EXPECT_EQ(Avatar().BodyVisibility(), nullptr);
    EXPECT_FALSE(HeadHidden());
    EXPECT_FALSE(_rig.Motor->IsInitialized());
    EXPECT_FALSE(_rig.Input->IsGameplayInputEnabled());
    const std::size_t poses = _bridge.Poses.size();
    // A tick of 1 s would be long enough to send at the default rate, so the unchanged count shows
    // that the avatar ignores ticks after Shutdown.
    Avatar().Tick(1.0f, true);
    EXPECT_EQ(_bridge.Poses.size(), poses);
}

TEST_F(LocalPlayerAvatarTest, DestroyingTheAvatarDisposesTheSplit) {
    Start();
    EXPECT_TRUE(HeadHidden());
    Engine::Camera* camera = _rig.Camera;
    Engine::SceneObject& other = _engine.CreateObject("OtherView");
    other.AddComponent<Engine::Camera>();
    _rig.View->GetTransform().SetParent(&other.GetTransform());  // keep the camera alive past the avatar
    _rig.Root->DestroyImmediate();
    // The camera now lives under another object, and the head layer must be back in its mask even
    // though Shutdown was not called.
    EXPECT_NE(camera->CullingMask() & Testing::HeadBit, 0u);
}

TEST_F(LocalPlayerAvatarTest, PassesCarryingBonusesAndWarpsToTheMotor) {
    Start();
    Avatar().SetCarrying(true);
    // While carrying, the carry bonus counts, so the multiplier is 1 + 20 / 100 = 1.2 and not the
    // 1.05 of the move bonus.
    Avatar().SetWardrobeBonuses(5.0f, 20.0f);
    EXPECT_TRUE(_rig.Motor->IsCarrying());
    EXPECT_FLOAT_EQ(_rig.Motor->WardrobeSpeedMultiplier(), 1.2f);
    EXPECT_THROW(Avatar().SetWardrobeBonuses(-1.0f, 0.0f), Foundation::ArgumentOutOfRangeError);
    Avatar().RestoreLocomotion({3.0f, 0.0f, -3.0f});
    EXPECT_EQ(_rig.Root->GetTransform().Position(), Vec3(3.0f, 0.0f, -3.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
