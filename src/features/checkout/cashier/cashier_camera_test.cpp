/*
 * Drives a CashierCamera through a small engine scene and checks the pose, field of view and look
 * offset it leaves on the player's camera. The fixture builds the player, camera, owner and stand
 * point, and a test fills in the setup before Enter, because the camera works from its own copy.
 * Moves finish at once unless a test sets a duration and steps frames. Drags go through queued
 * pointer events, an engine step and then TickLook. The plain look arithmetic is checked without a
 * scene.
 */
#include "features/checkout/cashier/cashier_camera.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/probe_components_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/checkout/cashier/cashier_look.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/replication/player_root_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Quat;
using Engine::Vec2;
using Engine::Vec3;

// A quaternion and its negation are the same rotation, hence the absolute value. The threshold
// lets through a difference of about 1.6 degrees, since 2 * acos(0.9999) is roughly 0.028 radians.
bool SameRotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// Stands in for replication so a local player can be set up alone: it reports ready, drops
// submitted poses and never raises its two events.
class NullBridge final : public Player::Shared::IPlayerPoseReplicationBridge {
public:
    Foundation::Event<const Player::Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override { return _remote; }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return _removed; }
    bool IsReady() const override { return true; }
    void SubmitLocalPose(const Player::Shared::PlayerPoseFrame&) override {}

private:
    Foundation::Event<const Player::Shared::RemotePlayerPoseFrame&> _remote;
    Foundation::Event<const std::string&> _removed;
};

class CashierCameraTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = &Player::Replication::Testing::CreatePlayerRoot(_engine);
        root->Initialize("player-a", &bridge, Vec3(0.0f, 0.0f, -2.0f), Engine::IdentityRotation());
        player = root->LocalPlayer();
        // A fatal assertion leaves SetUp here, so the lines below never dereference a null player.
        ASSERT_NE(player, nullptr);
        camera = player->Object().GetComponentInChildren<Engine::Camera>(true);
        // Differs from the default scanning field of view of 60, so a test can tell whether
        // entering changed it.
        camera->SetFieldOfView(70.0f);
        owner = &_engine.CreateObject("Station").AddComponent<Engine::Testing::Marker>("station");
        stand = &_engine.CreateObject("Stand").GetTransform();
        stand->SetPosition(Vec3(0.0f, 0.0f, -0.8f));
        setup.StandPoint = stand;
        // Zero makes moves complete inside the call that starts them, so a test needs no frame
        // steps unless it sets its own duration.
        setup.FocusDuration = 0.0f;
    }
    Engine::Transform& Pose(Vec3 position, Vec3 euler) {
        auto& pose = _engine.CreateObject("Pose").GetTransform();
        pose.SetPosition(position);
        pose.SetEulerAngles(euler);
        return pose;
    }
    // Runs the entry in its required order: settings first, then Begin to keep the player's view,
    // then Arrive to replace it. The returned reference is valid until the next Enter, which
    // destroys this camera.
    CashierCamera& Enter() {
        _cashier = std::make_unique<CashierCamera>(*owner);
        _cashier->Setup(setup);
        _cashier->Begin(*player);
        _cashier->Arrive();
        return *_cashier;
    }
    Engine::Transform& Pivot() const { return camera->GetTransform(); }

    NullBridge bridge;
    Player::Client::PlayerFeatureRoot* root = nullptr;
    Player::Client::LocalPlayerAvatar* player = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::Component* owner = nullptr;
    Engine::Transform* stand = nullptr;
    CashierCameraSetup setup;
    std::unique_ptr<CashierCamera> _cashier;
};

TEST(CashierLookTest, AnglesAndLimits) {
    // The normalized range is -180 up to but not including 180, so 180 itself becomes -180. -540
    // lies a full turn and more outside it and also ends at -180.
    const std::vector<std::pair<float, float>> angles = {{0.0f, 0.0f}, {180.0f, -180.0f}, {-180.0f, -180.0f},
                                                         {190.0f, -170.0f}, {359.0f, -1.0f}, {-540.0f, -180.0f}};
    for (const auto& [angle, normalized] : angles) {
        EXPECT_NEAR(CashierLook::NormalizeAngle(angle), normalized, 1e-4f) << angle;
    }
    // The pitch delta is subtracted, so -100 pushes the pitch up to its limit of 20 while yaw
    // stops at 35. Below, 30 - 80 gives -50, which is held at -35.
    EXPECT_EQ(CashierLook::ApplyDelta(Vec2(0.0f), 100.0f, -100.0f), Vec2(35.0f, 20.0f));
    EXPECT_EQ(CashierLook::ApplyDelta(Vec2(30.0f, 0.0f), -80.0f, 30.0f), Vec2(-35.0f, -20.0f));
    EXPECT_EQ(CashierLook::ClampFieldOfView(20.0f), 25.0f);
    EXPECT_EQ(CashierLook::ClampFieldOfView(100.0f), 90.0f);
}

TEST_F(CashierCameraTest, WithoutAPoseOrAFocusTheCameraKeepsItsPlaceAndPitchesDown) {
    const Vec3 local = Pivot().LocalPosition();
    Enter();
    // Compared in local space because arriving moves the player, and the camera's world position
    // with it.
    EXPECT_EQ(Pivot().LocalPosition(), local);
    EXPECT_TRUE(SameRotation(Pivot().LocalRotation(), Engine::Euler(20.0f, 0.0f, 0.0f)));
    EXPECT_LT(glm::distance(player->GetTransform().Position(), stand->Position()), 1e-4f);
    EXPECT_EQ(camera->FieldOfView(), 60.0f);
}

TEST_F(CashierCameraTest, FieldsOfViewAreClampedInCashierModeAndRestoredExactly) {
    setup.ScanFieldOfView = 20.0f;
    setup.ScanPose = &Pose(Vec3(0.0f, 1.6f, -0.7f), Vec3(40.0f, 0.0f, 0.0f));
    camera->SetFieldOfView(100.0f);
    auto& cashier = Enter();
    EXPECT_EQ(camera->FieldOfView(), 25.0f);
    // The pose is given in world space while the camera hangs under the player at the stand point,
    // so the conversion needs a tolerance.
    EXPECT_LT(glm::distance(Pivot().Position(), setup.ScanPose->Position()), 1e-4f);
    EXPECT_TRUE(SameRotation(Pivot().Rotation(), setup.ScanPose->Rotation()));
    cashier.End();
    // 100 lies above the cashier limit of 90, so this passes only if the exit puts the kept value
    // back without clamping it.
    EXPECT_EQ(camera->FieldOfView(), 100.0f);
    EXPECT_FALSE(cashier.IsActive());
}

TEST_F(CashierCameraTest, MovesWithoutDurationAreInstantAndATargetAtTheCameraCompletesAtOnce) {
    setup.CardPose = &Pose(Vec3(0.5f, 1.4f, -0.6f), Vec3(50.0f, 0.0f, 0.0f));
    setup.CardFieldOfView = 50.0f;
    auto& cashier = Enter();
    int done = 0;
    cashier.FocusCard([&done] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_LT(glm::distance(Pivot().Position(), setup.CardPose->Position()), 1e-4f);
    EXPECT_EQ(camera->FieldOfView(), 50.0f);

    // A target at the camera's own position gives no direction to turn to. The move must still
    // call done, or a caller waiting for it would hang, and the rotation must stay as it was.
    setup.CashFocusTarget = &Pose(Pivot().Position(), Vec3(0.0f));
    // The camera holds the settings by value, so the new target counts only after another Setup.
    cashier.Setup(setup);
    const Quat before = Pivot().Rotation();
    cashier.FocusCash([&done] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(SameRotation(Pivot().Rotation(), before));
}

TEST_F(CashierCameraTest, APaymentModeReturnsToTheLookThePlayerHadBefore) {
    setup.FocusDuration = 0.35f;
    setup.CashFocusTarget = &Pose(Vec3(-0.5f, 0.8f, -0.3f), Vec3(0.0f));
    auto& cashier = Enter();
    cashier.ApplyLookDelta(10.0f, 5.0f);
    const Vec2 look = cashier.LookOffset();
    // A positive pitch delta gives a negative offset, which is upwards.
    EXPECT_EQ(look, Vec2(10.0f, -5.0f));
    // Must come before the move, as this is the look that RestorePaymentLook returns to.
    cashier.SavePaymentLook();
    bool arrived = false;
    cashier.FocusCash([&arrived] { arrived = true; });
    EXPECT_TRUE(cashier.IsMoving());
    // 30 frames of 1/60 second make 0.5 seconds, enough for the 0.35 second move to end.
    StepFrames(30, 1.0 / 60.0);
    EXPECT_TRUE(arrived);
    cashier.RestorePaymentLook();
    StepFrames(30, 1.0 / 60.0);
    EXPECT_FALSE(cashier.IsMoving());
    EXPECT_EQ(cashier.LookOffset(), look);
    EXPECT_TRUE(SameRotation(Pivot().LocalRotation(),
                             CashierLook::LookRotationWithOffset(cashier.ScanCameraRotation(), look)));
    // A new customer: straight ahead again.
    cashier.FaceStraight();
    StepFrames(30, 1.0 / 60.0);
    EXPECT_TRUE(SameRotation(Pivot().LocalRotation(), cashier.ScanCameraRotation()));
}

TEST_F(CashierCameraTest, ADragTurnsTheCameraOnlyWhereNothingIsClickable) {
    auto& cashier = Enter();
    cashier.EnsurePhysicsRaycaster();
    auto& events = _engine.CreateObject("Events");
    Engine::UiBuild::EventSystem(events);
    auto& input = _engine.Input();
    const auto pointer = [&](int id, Engine::PointerPhase phase, Engine::PointerButton button, Vec2 at) {
        // One event per step keeps press, move and release in separate frames. TickLook follows
        // the step so that it sees the pointers as that frame's events left them.
        input.QueuePointer({id, phase, button, at});
        _engine.Step(1.0 / 60.0);
        cashier.TickLook(true, nullptr);
    };
    // A right-mouse drag anywhere turns the camera: 100 px right is 12 degrees.
    pointer(Engine::MousePointerId, Engine::PointerPhase::Down, Engine::PointerButton::Right, Vec2(100.0f, 100.0f));
    pointer(Engine::MousePointerId, Engine::PointerPhase::Move, Engine::PointerButton::Right, Vec2(200.0f, 100.0f));
    EXPECT_NEAR(cashier.LookOffset().x, 12.0f, 1e-3f);
    pointer(Engine::MousePointerId, Engine::PointerPhase::Up, Engine::PointerButton::Right, Vec2(200.0f, 100.0f));

    // A touch on a clickable object in front of the camera does not start a look.
    auto& product = _engine.CreateObject("Product");
    // Placed along the camera's current forward, already turned by the drag above, so that the
    // screen centre falls on it.
    product.GetTransform().SetPosition(Pivot().Position() + Pivot().Forward() * 1.5f);
    product.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.5f));
    struct Clickable final : Engine::Component, Engine::IPointerClickHandler {
        void OnPointerClick(Engine::PointerEventData&) override {}
    };
    product.AddComponent<Clickable>();
    const Vec2 centre(static_cast<float>(_engine.Screen().Width()) * 0.5f,
                      static_cast<float>(_engine.Screen().Height()) * 0.5f);
    const Vec2 before = cashier.LookOffset();
    pointer(0, Engine::PointerPhase::Down, Engine::PointerButton::Left, centre);
    pointer(0, Engine::PointerPhase::Move, Engine::PointerButton::Left, centre + Vec2(200.0f, 0.0f));
    EXPECT_EQ(cashier.LookOffset(), before);
    pointer(0, Engine::PointerPhase::Up, Engine::PointerButton::Left, centre + Vec2(200.0f, 0.0f));

    product.Destroy();
    // Runs a frame without advancing time, between removing the product and the next touch at the
    // same spot.
    _engine.Step(0.0);
    pointer(1, Engine::PointerPhase::Down, Engine::PointerButton::Left, centre);
    pointer(1, Engine::PointerPhase::Move, Engine::PointerButton::Left, centre + Vec2(0.0f, 100.0f));
    EXPECT_GT(cashier.LookOffset().y, before.y - 100.0f);
    EXPECT_LT(cashier.LookOffset().y, before.y);  // dragging up looks up
    // Yaw and pitch stop at their limits.
    cashier.ApplyLookDelta(500.0f, 500.0f);
    EXPECT_EQ(cashier.LookOffset(), Vec2(35.0f, -20.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
