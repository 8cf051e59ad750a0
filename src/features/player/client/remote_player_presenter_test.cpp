/*
 * Drives the presenter through its public calls on a complete test body and reads the results back
 * from transforms, the animator, the nameplate and the label. Time passes only through the deltas
 * given to the ticks, so the runs do not depend on a real clock. The base fixture adds a nameplate
 * but leaves the choice of remote or local mode to each test. The outfit fixture builds on it,
 * adds a skinned renderer and starts in local mode.
 */
#include "features/player/client/remote_player_presenter.hpp"

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/client/player_body_for_tests.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec3;
using Shared::PlayerPoseFrame;

// The nameplate and label pointers refer to parts created under the body's root.
class RemotePlayerPresenterTest : public Engine::Testing::EngineTest {
protected:
    Testing::PlayerBody _body;
    Engine::Canvas* _nameplate = nullptr;
    Engine::TextLabel* _label = nullptr;

    // Stops short of initializing the presenter, because the tests need different modes and first
    // poses.
    void SetUp() override {
        EngineTest::SetUp();
        _body = Testing::BuildPlayerBody(_engine);
        auto& plate = _body.Root->CreateChild("Nameplate");
        _nameplate = &Engine::UiBuild::Canvas(plate);
        _nameplate->SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
        // The nameplate test's distances are measured from this height, not from the feet.
        plate.GetTransform().SetLocalPosition({0.0f, 2.1f, 0.0f});
        _label = &Engine::UiBuild::Label(plate, "Name", "", {200.0f, 40.0f});
        _body.Presenter->SetNameplate(_nameplate);
        _body.Presenter->SetNameLabel(_label);
    }

    RemotePlayerPresenter& Presenter() { return *_body.Presenter; }
};

TEST_F(RemotePlayerPresenterTest, InitializeChecksItsArguments) {
    try {
        // The ID is a single space, so this covers blank as well as empty IDs.
        Presenter().Initialize(" ", PlayerPoseFrame{});
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "A remote presenter requires a player ID.");
        EXPECT_EQ(error.ParamName(), "playerId");
    }
    try {
        // The ID is valid here and only x is infinite, so the error has to come from the pose
        // check.
        Presenter().Initialize("player.2", PlayerPoseFrame(1, std::numeric_limits<float>::infinity(), 0, 0, 0, 0));
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "The initial remote pose must be finite.");
        EXPECT_EQ(error.ParamName(), "initialPose");
    }
}

TEST_F(RemotePlayerPresenterTest, InitializePlacesTheBodyAndBuildsTheCarryPivot) {
    // The values read back below are position (3, 0, 4), yaw 90, look pitch 20 and a carry
    // rotation of 10 degrees about x.
    Presenter().Initialize("player.2", PlayerPoseFrame(1, 3.0f, 0.0f, 4.0f, 90.0f, 20.0f, 1.0, 10.0f, 0.0f, 0.0f));
    EXPECT_EQ(Presenter().PlayerId(), "player.2");
    EXPECT_EQ(Presenter().DisplayName(), "玩家");
    EXPECT_EQ(_label->Text(), "玩家");
    EXPECT_FALSE(_nameplate->Enabled());
    EXPECT_EQ(_body.Root->GetTransform().Position(), Vec3(3.0f, 0.0f, 4.0f));
    EXPECT_NEAR(_body.Root->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(_body.LookPivot->GetTransform().LocalEulerAngles().x, 20.0f, 1e-3f);

    Engine::SceneObject* action = Presenter().CarryActionSocket();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Name(), "CarryAction");
    EXPECT_EQ(action->Parent()->Name(), "CarryLookPivot");
    EXPECT_EQ(action->Parent()->GetTransform().LocalPosition(), Vec3(0.0f, 1.2f, 0.0f));
    // The socket now hangs below the action node, so props attached to it follow both the view
    // pitch and the carry rotation.
    EXPECT_EQ(_body.CarrySocket->Parent(), action);
    EXPECT_NEAR(action->GetTransform().LocalEulerAngles().x, 10.0f, 1e-3f);
    EXPECT_EQ(Presenter().CarryIk(), _body.Ik);
    EXPECT_EQ(Presenter().BodyAnimator(), _body.BodyAnimator);
}

TEST_F(RemotePlayerPresenterTest, TickMovesTheBodyAndAnimatesIt) {
    Presenter().Initialize("player.2", PlayerPoseFrame(1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0));
    std::uint32_t sequence = 1;
    // Two seconds at 60 frames per second with a pose on every fourth frame: 30 poses are pushed,
    // the last with sequence 31 at z = 6 and time 2.
    for (int frame = 1; frame <= 120; ++frame) {
        if (frame % 4 == 0) {
            ++sequence;
            // Walking forward (+z) at 3 m/s, sampled at 15 Hz.
            ASSERT_TRUE(Presenter().PushPose(PlayerPoseFrame(sequence, 0.0f, 0.0f, 0.2f * (sequence - 1), 0.0f, 0.0f,
                                                             (sequence - 1) / 15.0)));
        }
        Presenter().Tick(1.0 / 60.0);
    }
    // The body trails the newest pose. A delay of 0.15 s at 3 m/s is 0.45 m, which puts it near z
    // = 5.5, so 4 leaves a wide margin.
    EXPECT_GT(_body.Root->GetTransform().Position().z, 4.0f);
    EXPECT_NEAR(Presenter().PresentationVelocity().z, 3.0f, 0.2f);
    EXPECT_TRUE(_body.BodyAnimator->GetBool(CharacterAnimationPresenter::IsMovingId()));
    EXPECT_GT(_body.BodyAnimator->GetFloat(CharacterAnimationPresenter::MoveYId()), 0.4f);
    // Far fewer than the 30 poses pushed, so the ones already played must have been dropped.
    EXPECT_LE(Presenter().BufferedPoseCount(), 4u);
    EXPECT_DOUBLE_EQ(Presenter().InterpolationDelay(), 0.15);
}

TEST_F(RemotePlayerPresenterTest, TeleportStandsTheAnimationStill) {
    Presenter().Initialize("player.2", PlayerPoseFrame(1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0));
    Presenter().Tick(1.0 / 60.0);
    // A move of 20 m within 0.05 s is far beyond walking and has to count as a teleport.
    ASSERT_TRUE(Presenter().PushPose(PlayerPoseFrame(2, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f, 0.05)));
    Presenter().Tick(1.0 / 60.0);
    // The body is at the new place after a single tick, with no delay and no sliding in between.
    EXPECT_EQ(_body.Root->GetTransform().Position(), Vec3(0.0f, 0.0f, 20.0f));
    EXPECT_EQ(Presenter().PresentationVelocity(), Vec3(0.0f));
    // The jump must not show up as a burst of running.
    EXPECT_EQ(_body.Animation->SmoothedSpeed(), 0.0f);
}

TEST_F(RemotePlayerPresenterTest, HeldPropsFollowTheViewPitchAtSixtyFivePercent) {
    Presenter().InitializeLocal("player.local");
    struct Case {
        float pitch;
        float carried;
    };
    // 60 is clamped to 45 and times 0.65 gives 29.25; -50 is clamped to -35 and gives -22.75; 20
    // is within the limits and gives 13.
    for (const Case c : {Case{60.0f, 29.25f}, Case{-50.0f, -22.75f}, Case{20.0f, 13.0f}}) {
        Presenter().TickLocal(0.016f, Vec3(0.0f), c.pitch);
        const Engine::Quat pivot = Presenter().CarryLookPivot()->GetTransform().LocalRotation();
        // Compares whole rotations instead of Euler angles, where -22.75 could just as well read
        // back as 337.25.
        EXPECT_NEAR(Engine::Angle(pivot, Engine::AngleAxis(c.carried, Engine::RightAxis())), 0.0f, 0.05f) << c.pitch;
    }
}

TEST_F(RemotePlayerPresenterTest, LocalModeHidesTheNameplateAndAnimatesOffScreen) {
    Presenter().InitializeLocal("player.local");
    // Looks at the object rather than the canvas, since local mode switches off the whole plate.
    EXPECT_FALSE(_nameplate->Object().ActiveSelf());
    EXPECT_EQ(_body.BodyAnimator->CullingMode(), Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
    // The body is not turned, so a velocity along z is pure forward motion.
    Presenter().TickLocal(0.1f, Vec3(0.0f, 0.0f, 5.2f), 0.0f);
    EXPECT_NEAR(_body.BodyAnimator->Speed(), 1.35f, 1e-5f);
}

TEST_F(RemotePlayerPresenterTest, DisplayNameIsNormalisedAndTheLabelShortened) {
    Presenter().Initialize("player.2", PlayerPoseFrame{});
    struct Case {
        std::string given;
        std::string shown;
        std::string label;
    };
    // The limit counts text elements: 12 letters stay whole and 13 are cut. The emoji takes two
    // UTF-16 units but counts once, so with 11 letters it fits and with 12 it is cut after the l.
    // A zero-width space normalises to nothing and gives the fallback.
    const Case cases[] = {
        {"  Ann  ", "Ann", "Ann"},
        {"abcdefghijklm", "abcdefghijklm", "abcdefghijkl…"},
        {"abcdefghijkl", "abcdefghijkl", "abcdefghijkl"},
        {"\U0001F600bcdefghijkl", "\U0001F600bcdefghijkl", "\U0001F600bcdefghijkl"},
        {"\U0001F600bcdefghijklm", "\U0001F600bcdefghijklm", "\U0001F600bcdefghijkl…"},
        {"\u200B", "玩家", "玩家"},
    };
    for (const auto& c : cases) {
        Presenter().SetDisplayName(c.given);
        // The full normalised name is kept even where the label shows a shortened one.
        EXPECT_EQ(Presenter().DisplayName(), c.shown) << c.given;
        EXPECT_EQ(_label->Text(), c.label) << c.given;
    }
    Presenter().SetDisplayName(std::nullopt);
    EXPECT_EQ(Presenter().DisplayName(), "玩家");
}

TEST_F(RemotePlayerPresenterTest, NameplateShowsWithinRangeInFrontOfTheView) {
    Presenter().Initialize("player.2", PlayerPoseFrame{});
    auto& camera = _engine.CreateObject("Camera");
    struct Case {
        Vec3 viewPosition;
        float viewYaw;
        bool visible;
    };
    // The plate is at (0, 2.1, 0). From z = -10 it is about 10 m away, ahead at yaw 0 and behind
    // at yaw 180. From z = -30 it is ahead but past the default range of 25 m.
    const Case cases[] = {
        {{0.0f, 2.0f, -10.0f}, 0.0f, true},
        {{0.0f, 2.0f, -10.0f}, 180.0f, false},
        {{0.0f, 2.0f, -30.0f}, 0.0f, false},
    };
    for (const auto& c : cases) {
        camera.GetTransform().SetPositionAndRotation(c.viewPosition, Engine::AngleAxis(c.viewYaw, Engine::UpAxis()));
        Presenter().TickNameplate(&camera.GetTransform());
        EXPECT_EQ(_nameplate->Enabled(), c.visible) << c.viewPosition.z << " " << c.viewYaw;
        // A hidden plate is not turned, so its rotation is only checked when it shows.
        if (c.visible) {
            EXPECT_NEAR(Engine::Angle(_nameplate->GetTransform().Rotation(), camera.GetTransform().Rotation()), 0.0f,
                        0.05f);
        }
    }
    // A null view has to be accepted and counts as nothing to show the plate to.
    Presenter().TickNameplate(nullptr);
    EXPECT_FALSE(_nameplate->Enabled());
}

TEST_F(RemotePlayerPresenterTest, AnchorPinsTheBodyAndClearingItRestartsPlayback) {
    Presenter().Initialize("player.2", PlayerPoseFrame(1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0));
    auto& seat = _engine.CreateObject("OperatorSeat");
    seat.GetTransform().SetPositionAndRotation({2.0f, 0.0f, 2.0f}, Engine::AngleAxis(45.0f, Engine::UpAxis()));
    // Never set as the anchor; it stands in for a caller that does not hold the body.
    auto& stranger = _engine.CreateObject("Other");
    Presenter().SetInteractionAnchor(&seat);
    // No tick has run yet, so setting the anchor must have moved the body by itself.
    EXPECT_EQ(_body.Root->GetTransform().Position(), Vec3(2.0f, 0.0f, 2.0f));
    // Poses are still accepted while anchored, but the next tick must leave the body on the seat.
    ASSERT_TRUE(Presenter().PushPose(PlayerPoseFrame(2, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05)));
    Presenter().Tick(0.05);
    EXPECT_EQ(_body.Root->GetTransform().Position(), Vec3(2.0f, 0.0f, 2.0f));

    // Clearing with a different object must leave the seat in place.
    Presenter().ClearInteractionAnchor(&stranger);
    EXPECT_EQ(Presenter().InteractionAnchor(), &seat);
    Presenter().ClearInteractionAnchor(&seat);
    EXPECT_EQ(Presenter().InteractionAnchor(), nullptr);
    // Two poses had arrived, and the restart keeps only the newest.
    EXPECT_EQ(Presenter().BufferedPoseCount(), 1u);
    Presenter().Tick(1.0 / 60.0);
    // The newest pose is at (0.1, 0, 0), about 2.76 m from the seat. Staying within 0.7 m after
    // one frame shows that the body eases away from the seat instead of snapping to the pose.
    EXPECT_LT(glm::distance(_body.Root->GetTransform().Position(), Vec3(2.0f, 0.0f, 2.0f)), 0.7f) << "no jump";
}

TEST_F(RemotePlayerPresenterTest, ExternalPoseControlFreezesTheBody) {
    Presenter().Initialize("player.2", PlayerPoseFrame(1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0));
    Presenter().SetExternalPoseControl(true);
    // External control does not stop poses from being buffered, only from being shown.
    ASSERT_TRUE(Presenter().PushPose(PlayerPoseFrame(2, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1)));
    // Plays the part of the outside code that moves the body while it has control.
    _body.Root->GetTransform().SetPosition({0.0f, 0.0f, -1.0f});
    // Ten ticks make half a second, well past the pose at 0.1 s, so playback would have had time
    // to move the body towards x = 1.
    for (int i = 0; i < 10; ++i) {
        Presenter().Tick(0.05);
    }
    EXPECT_EQ(_body.Root->GetTransform().Position(), Vec3(0.0f, 0.0f, -1.0f));
    Presenter().SetExternalPoseControl(false);
    // Releasing control restarts playback, which drops the first of the two poses.
    EXPECT_EQ(Presenter().BufferedPoseCount(), 1u);
}

TEST_F(RemotePlayerPresenterTest, ApplyAnimationStateKeepsOnlyValidStates) {
    Shared::CharacterAnimationState carrying;
    carrying.IsCarrying = true;
    EXPECT_TRUE(Presenter().ApplyAnimationState(carrying));
    EXPECT_TRUE(Presenter().AnimationState().IsCarrying);
    Shared::CharacterAnimationState broken;
    // A negative start tick is enough to make the state invalid.
    broken.ActionStartTick = -5;
    EXPECT_FALSE(Presenter().ApplyAnimationState(broken));
    // The rejected state has IsCarrying unset, so a true value here shows that the earlier state
    // was kept.
    EXPECT_TRUE(Presenter().AnimationState().IsCarrying);
}

// Gives the model one skinned renderer with a known mesh and no bones, so both a swap and an
// unwanted change are easy to see.
class OutfitTest : public RemotePlayerPresenterTest {
protected:
    std::shared_ptr<Engine::Mesh> _oldMesh = std::make_shared<Engine::Mesh>("old");
    Engine::SkinnedMeshRenderer* _bodyRenderer = nullptr;

    void SetUp() override {
        RemotePlayerPresenterTest::SetUp();
        auto& skin = _body.Model->CreateChild("Skin");
        _bodyRenderer = &skin.AddComponent<Engine::SkinnedMeshRenderer>();
        _bodyRenderer->SetSharedMesh(_oldMesh);
        // ReplaceOutfit reaches the rig through the animation presenter, so the body has to be
        // prepared first.
        Presenter().InitializeLocal("player.local");
    }

    // An outfit whose renderers use bones named like the rig's (or `boneName`).
    Engine::SceneObject& MakeOutfit(int renderers, const std::string& boneName = "RightHand") {
        auto& outfit = _engine.CreateObject("Outfit");
        // These are the outfit's own nodes and not the rig's, so they can only be matched by name.
        auto& bone = outfit.CreateChild(boneName);
        auto& upper = outfit.CreateChild("LeftUpperArm");
        for (int i = 0; i < renderers; ++i) {
            auto& part = outfit.CreateChild("Part" + std::to_string(i));
            auto& renderer = part.AddComponent<Engine::SkinnedMeshRenderer>();
            renderer.SetSharedMesh(std::make_shared<Engine::Mesh>("new" + std::to_string(i)));
            // The same two bones in the same order for each part; the matching test relies on this
            // order.
            renderer.SetBones({&bone.GetTransform(), &upper.GetTransform()});
        }
        // The outfit is inactive when handed over, so the swap has to find its renderers in an
        // inactive hierarchy.
        outfit.SetActive(false);
        return outfit;
    }
};

TEST_F(OutfitTest, MatchingOutfitTakesMeshesAndRigBones) {
    Engine::SceneObject& outfit = MakeOutfit(1);
    Presenter().ReplaceOutfit(outfit);
    EXPECT_EQ(_bodyRenderer->SharedMesh()->Name(), "new0");
    const auto bones = _bodyRenderer->Bones();
    ASSERT_EQ(bones.size(), 2u);
    // Expects the rig's own transforms, at the same index as the outfit's bones of that name.
    EXPECT_EQ(bones[0], _body.BodyAnimator->GetBoneTransform(Engine::Animation::HumanBone::RightHand));
    EXPECT_EQ(bones[1], _body.BodyAnimator->GetBoneTransform(Engine::Animation::HumanBone::LeftUpperArm));
}

TEST_F(OutfitTest, MismatchedOutfitFailsAndChangesNothing) {
    struct Case {
        int renderers;
        std::string bone;
        const char* message;
    };
    // The body has one renderer, so 0 and 2 fail on the count. One renderer with a "Tail" bone
    // passes the count and then fails because the rig has no node of that name.
    const Case cases[] = {
        {0, "RightHand", "Outfit renderer layout does not match player rig."},
        {2, "RightHand", "Outfit renderer layout does not match player rig."},
        {1, "Tail", "Outfit bone mapping is incomplete."},
    };
    // The same body goes through all the cases, so a change left behind by one would also show in
    // the next.
    for (const auto& c : cases) {
        Engine::SceneObject& outfit = MakeOutfit(c.renderers, c.bone);
        try {
            Presenter().ReplaceOutfit(outfit);
            FAIL() << c.message;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(_bodyRenderer->SharedMesh(), _oldMesh);
        // The renderer started without bones, so none may have been written, not even
        // LeftUpperArm, which does exist in the rig.
        EXPECT_EQ(_bodyRenderer->BoneCount(), 0u);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
