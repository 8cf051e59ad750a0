/*
 * Feeds a FirstPersonMotor scripted mobile input and chosen time steps, then checks position,
 * angles and velocity against worked numbers. SetUp builds a fresh rig of motor, input source,
 * controller and view; a typical test calls Initialize, sets input, ticks and reads the state
 * back. The expected numbers rest on the default tuning, such as 5.2 m/s at full deflection and a
 * gravity of 24 m/s², so changing those defaults means working them out again. Tests that need
 * ground build the floor themselves and call Land before they jump.
 */
#include "features/player/avatar/first_person_motor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Engine::Physics::CollisionFlags;

constexpr float Dt = 0.1f;

class FirstPersonMotorTest : public Engine::Testing::EngineTest {
protected:
    Testing::AvatarRig _rig;

    void SetUp() override {
        EngineTest::SetUp();
        _rig = Testing::BuildAvatar(_engine, false);
    }

    FirstPersonMotor& Motor() { return *_rig.Motor; }
    Vec3 Position() const { return _rig.Root->GetTransform().Position(); }

    // Horizontal speed of one tick in the air (nothing to collide with).
    float SpeedOf(Vec2 move) {
        _rig.Input->SetMobileMove(move);
        const Vec3 before = Position();
        Motor().Tick(Dt);
        const Vec3 step = Position() - before;
        // Height is left out because the falling speed grows from call to call and would swamp the
        // walking speed. A horizontal step of 0.16 m over 0.1 s reads as 1.6 m/s.
        return std::hypot(step.x, step.z) / Dt;
    }

    // Ticks until the controller reports the floor.
    void Land() {
        // 40 ticks of 0.1 s allow 4 s of falling, so a floor that is not there ends in the failed
        // assertion instead of an endless loop.
        for (int i = 0; i < 40 && !_rig.Controller->IsGrounded(); ++i) {
            Motor().Tick(Dt);
        }
        ASSERT_TRUE(_rig.Controller->IsGrounded());
    }
};

TEST_F(FirstPersonMotorTest, NormalizeAngleFoldsIntoPlusMinus180) {
    // The range is half open: -180 belongs to it and +180 does not, so 180 and 540 both fold to
    // -180. Inputs several turns out fold as well: -725 + 720 gives -5.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},      {190.0f, -170.0f},  {-190.0f, 170.0f},
                                             {180.0f, -180.0f}, {-180.0f, -180.0f}, {540.0f, -180.0f},
                                             {359.0f, -1.0f},   {-725.0f, -5.0f}};
    for (const auto& [in, out] : cases) {
        EXPECT_NEAR(FirstPersonMotor::NormalizeAngle(in), out, 1e-4f) << in;
    }
}

TEST_F(FirstPersonMotorTest, ReferencesAreCheckedControllerFirst) {
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const Foundation::InvalidOperationError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    auto& bare = _engine.CreateObject("Bare");
    auto& motor = bare.AddComponent<FirstPersonMotor>();
    EXPECT_EQ(message([&] { motor.Tick(Dt); }), "FirstPersonMotor must be initialized before ticking.");
    bare.AddComponent<InputSystemPlayerInputSource>();
    EXPECT_EQ(message([&] { motor.Initialize(Vec3(0.0f), Engine::IdentityRotation()); }),
              "FirstPersonMotor requires a CharacterController.");

    auto& noInput = _engine.CreateObject("NoInput");
    noInput.AddComponent<Engine::Physics::CharacterController>();
    // Input and camera are both missing here, and the input is the one named. The same motor is
    // tried again after each addition, so a failed Initialize must not stop it from finding
    // references added later.
    auto& motor2 = noInput.AddComponent<FirstPersonMotor>();
    EXPECT_EQ(message([&] { motor2.Initialize(Vec3(0.0f), Engine::IdentityRotation()); }),
              "FirstPersonMotor requires an InputSystemPlayerInputSource.");
    noInput.AddComponent<InputSystemPlayerInputSource>();
    EXPECT_EQ(message([&] { motor2.Initialize(Vec3(0.0f), Engine::IdentityRotation()); }),
              "FirstPersonMotor requires a camera pivot.");
    // An inactive camera below still counts as the pivot.
    noInput.CreateChild("Eye").AddComponent<Engine::Camera>().Object().SetActive(false);
    EXPECT_EQ(message([&] { motor2.Initialize(Vec3(0.0f), Engine::IdentityRotation()); }), "no error");
}

TEST_F(FirstPersonMotorTest, InitializePlacesAtTheSpawnYawAndEnablesInput) {
    // The spawn yaw is stored folded: 200 - 360 = -160.
    Motor().Initialize({1.0f, 2.0f, 3.0f}, Engine::Euler(30.0f, 200.0f, 0.0f));
    EXPECT_EQ(Position(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(Motor().Yaw(), -160.0f, 1e-3f);
    EXPECT_NEAR(Motor().Pitch(), 0.0f, 1e-4f);
    EXPECT_NEAR(_rig.Root->GetTransform().EulerAngles().x, 0.0f, 1e-3f);  // only the yaw is kept
    EXPECT_EQ(Motor().CameraPivot(), _rig.View);
    EXPECT_TRUE(_rig.Input->IsGameplayInputEnabled());
}

struct SpeedCase {
    const char* Name;
    Vec2 Move;
    bool Carrying;
    float MoveBonus;
    float CarryBonus;
    float Expected;  // m/s
};

TEST_F(FirstPersonMotorTest, SpeedBlendsFromWalkToFastWithCarryingAndWardrobeBonuses) {
    const SpeedCase cases[] = {
        {"half deflection walks proportionally", {0.5f, 0.0f}, false, 0.0f, 0.0f, 1.6f},
        {"at the threshold still walk speed", {0.0f, 0.9f}, false, 0.0f, 0.0f, 2.88f},
        {"half way into the blend", {0.0f, 0.95f}, false, 0.0f, 0.0f, 3.99f},
        {"full deflection", {0.0f, 1.0f}, false, 0.0f, 0.0f, 5.2f},
        {"longer input is clamped to length 1", {0.0f, -3.0f}, false, 0.0f, 0.0f, 5.2f},
        {"carrying", {1.0f, 0.0f}, true, 0.0f, 0.0f, 4.42f},
        {"carrying with a carry bonus", {1.0f, 0.0f}, true, 50.0f, 10.0f, 4.862f},
        {"a move bonus when not carrying", {1.0f, 0.0f}, false, 10.0f, 50.0f, 5.72f},
    };
    Motor().Initialize(Vec3(0.0f), Engine::IdentityRotation());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Motor().SetCarrying(c.Carrying);
        Motor().SetWardrobeBonuses(c.MoveBonus, c.CarryBonus);
        EXPECT_NEAR(SpeedOf(c.Move), c.Expected, 1e-3f);
    }
}

TEST_F(FirstPersonMotorTest, MovesAlongTheYawedAxes) {
    // One tick at full deflection covers 5.2 * 0.1 = 0.52 m. The first tick leaves z at 0, so the
    // second can check its sideways step as an absolute position.
    Motor().Initialize(Vec3(0.0f), Engine::Euler(0.0f, 90.0f, 0.0f));
    _rig.Input->SetMobileMove({0.0f, 1.0f});  // forward is world +x at yaw 90
    Motor().Tick(Dt);
    EXPECT_NEAR(Position().x, 0.52f, 1e-4f);
    EXPECT_NEAR(Position().z, 0.0f, 1e-4f);
    _rig.Input->SetMobileMove({1.0f, 0.0f});  // right is world -z
    Motor().Tick(Dt);
    EXPECT_NEAR(Position().z, -0.52f, 1e-4f);
}

TEST_F(FirstPersonMotorTest, LookTurnsYawAndClampsPitch) {
    // The yaw of 350 is held as -10, and 100 units of look at 0.12 degrees each carry it across
    // zero to 2. Looking down is a positive pitch, so the negative y delta gives +12.
    Motor().Initialize(Vec3(0.0f), Engine::Euler(0.0f, 350.0f, 0.0f));
    _rig.Input->AddMobileLookDelta({100.0f, -100.0f});  // 12 degrees right and down
    Motor().Tick(Dt);
    EXPECT_NEAR(Motor().Yaw(), 2.0f, 1e-3f);
    EXPECT_NEAR(Motor().Pitch(), 12.0f, 1e-3f);
    EXPECT_NEAR(_rig.View->GetTransform().LocalEulerAngles().x, 12.0f, 1e-3f);

    // 5000 units are 600 degrees, far past the limit, so the pitch stops at 80. The 1200 degrees
    // back up then stop at the opposite limit.
    _rig.Input->AddMobileLookDelta({0.0f, -5000.0f});
    Motor().Tick(Dt);
    EXPECT_NEAR(Motor().Pitch(), 80.0f, 1e-3f);
    _rig.Input->AddMobileLookDelta({0.0f, 10000.0f});
    Motor().Tick(Dt);
    EXPECT_NEAR(Motor().Pitch(), -80.0f, 1e-3f);
}

TEST_F(FirstPersonMotorTest, GravityAccumulatesInTheAir) {
    // A tick moves by the velocity it starts with plus half a step of gravity. The first falls 0.5
    // * 24 * 0.01 = 0.12 m; the second starts at -2.4 m/s and falls 0.24 + 0.12 = 0.36 m.
    Motor().Initialize({0.0f, 10.0f, 0.0f}, Engine::IdentityRotation());
    Motor().Tick(Dt);
    EXPECT_NEAR(Position().y, 10.0f - 0.12f, 1e-4f);  // -1/2 g dt^2
    EXPECT_NEAR(Motor().VerticalVelocity(), -2.4f, 1e-4f);
    _rig.Input->PressMobileJump();  // not grounded: no jump
    Motor().Tick(Dt);
    EXPECT_NEAR(Position().y, 10.0f - 0.12f - 0.36f, 1e-4f);
    EXPECT_NEAR(Motor().VerticalVelocity(), -4.8f, 1e-4f);
}

TEST_F(FirstPersonMotorTest, GroundedJumpRisesAtTheJumpVelocityAndLandingPressesDown) {
    Testing::BuildFloor(_engine);
    Motor().Initialize({0.0f, 0.5f, 0.0f}, Engine::IdentityRotation());
    Land();
    // Landing replaces the speed gathered in the fall with the grounded constant, so none of the
    // fall's speed remains.
    EXPECT_FLOAT_EQ(Motor().VerticalVelocity(), FirstPersonMotor::GroundedVerticalVelocity);

    const float y0 = Position().y;
    _rig.Input->PressMobileJump();
    // The climb lasts about 5.14 / 24 = 0.21 s, so steps of 0.1 s would sample it too coarsely to
    // find the top.
    const float dt = 0.02f;
    Motor().Tick(dt);
    // The start speed follows from v² = 2gh with g = 24 and a jump height of 0.55 m.
    const float jump = std::sqrt(2.0f * 24.0f * 0.55f);  // about 5.14 m/s
    EXPECT_NEAR(Position().y - y0, jump * dt - 0.5f * 24.0f * dt * dt, 1e-4f);
    EXPECT_NEAR(Motor().VerticalVelocity(), jump - 24.0f * dt, 1e-4f);

    float top = Position().y;
    // The whole hop takes about 0.43 s, some 22 ticks, well within the 100 allowed. The height is
    // sampled at tick ends, which can miss the true top, hence the wider tolerance below.
    for (int i = 0; i < 100 && !_rig.Controller->IsGrounded(); ++i) {
        Motor().Tick(dt);
        top = std::max(top, Position().y);
    }
    EXPECT_NEAR(top - y0, 0.55f, 0.06f);
    EXPECT_TRUE(_rig.Controller->IsGrounded());
    EXPECT_FLOAT_EQ(Motor().VerticalVelocity(), FirstPersonMotor::GroundedVerticalVelocity);
}

TEST_F(FirstPersonMotorTest, ACeilingEndsTheRiseAtOnce) {
    Testing::BuildFloor(_engine);
    Engine::SceneObject& ceiling = _engine.CreateObject("Ceiling");
    ceiling.GetTransform().SetPosition({0.0f, 2.5f, 0.0f});  // underside at 2.0, 0.2 m above the head
    ceiling.AddComponent<Engine::Physics::BoxCollider>(Vec3(4.0f, 1.0f, 4.0f));
    Motor().Initialize({0.0f, 0.1f, 0.0f}, Engine::IdentityRotation());
    Land();

    // A free jump would rise 0.55 m but the gap is 0.2 m, so the head must meet the ceiling while
    // still moving up.
    _rig.Input->PressMobileJump();
    bool hit = false;
    for (int i = 0; i < 20 && !hit; ++i) {
        Motor().Tick(0.02f);
        hit = Engine::Physics::HasFlag(_rig.Controller->Flags(), CollisionFlags::Above);
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(Motor().VerticalVelocity(), 0.0f);
    Motor().Tick(0.02f);
    EXPECT_LT(Motor().VerticalVelocity(), 0.0f);
}

TEST_F(FirstPersonMotorTest, PausedAndZeroDeltaReadNothing) {
    Motor().Initialize({0.0f, 10.0f, 0.0f}, Engine::IdentityRotation());
    _rig.Input->SetMobileMove({1.0f, 0.0f});
    _rig.Input->AddMobileLookDelta({50.0f, 0.0f});
    // Zero, negative and NaN steps must leave the avatar hanging in the air, where a real step
    // would make it fall.
    EXPECT_EQ(Motor().Tick(0.0f), PlayerInputFrame::Empty());
    EXPECT_EQ(Motor().Tick(-1.0f), PlayerInputFrame::Empty());
    EXPECT_EQ(Motor().Tick(std::numeric_limits<float>::quiet_NaN()), PlayerInputFrame::Empty());
    EXPECT_EQ(Position(), Vec3(0.0f, 10.0f, 0.0f));

    EXPECT_EQ(Motor().Tick(Dt).Look, Vec2(50.0f, 0.0f));  // kept until a real tick reads it
    // The tick above left a falling speed of -2.4 m/s, so the zero checked next comes from
    // pausing.
    Motor().SetPaused(true);
    EXPECT_EQ(Motor().VerticalVelocity(), 0.0f);
    EXPECT_FALSE(_rig.Input->IsGameplayInputEnabled());
    const Vec3 paused = Position();
    EXPECT_EQ(Motor().Tick(Dt), PlayerInputFrame::Empty());
    EXPECT_EQ(Position(), paused);

    Motor().SetPaused(false);
    EXPECT_TRUE(_rig.Input->IsGameplayInputEnabled());
    _rig.Input->SetMobileMove({1.0f, 0.0f});  // disabling cleared the on-screen input
    const PlayerInputFrame frame = Motor().Tick(Dt);
    EXPECT_EQ(frame.Move, Vec2(1.0f, 0.0f));
}

TEST_F(FirstPersonMotorTest, WardrobeBonusesMustBeFiniteAndNonNegative) {
    // These valid values come first because the multipliers at the end must still reflect them,
    // which shows that a rejected call stores neither of its values.
    Motor().SetWardrobeBonuses(20.0f, 10.0f);
    const float bad[][2] = {{-1.0f, 0.0f},
                            {0.0f, -0.5f},
                            {std::numeric_limits<float>::infinity(), 0.0f},
                            {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& values : bad) {
        try {
            Motor().SetWardrobeBonuses(values[0], values[1]);
            ADD_FAILURE() << values[0] << " " << values[1];
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_STREQ(error.what(), "Wardrobe bonuses must be finite and nonnegative.");
            // One name stands for both values: movePercent is reported even when the carry value
            // is the bad one.
            EXPECT_EQ(error.ParamName(), "movePercent");
        }
    }
    EXPECT_FLOAT_EQ(Motor().WardrobeSpeedMultiplier(), 1.2f);
    Motor().SetCarrying(true);
    EXPECT_FLOAT_EQ(Motor().WardrobeSpeedMultiplier(), 1.1f);
}

TEST_F(FirstPersonMotorTest, WarpKeepsTheControllerEnabledStateAndStopsFalling) {
    Motor().Initialize({0.0f, 10.0f, 0.0f}, Engine::Euler(0.0f, 45.0f, 0.0f));
    Motor().Tick(Dt);
    for (const bool enabled : {true, false}) {
        // A warp must move the avatar whether the controller is on or off, and must leave it in
        // the state it had.
        _rig.Controller->SetEnabled(enabled);
        Motor().Warp({5.0f, 1.0f, -2.0f});
        EXPECT_EQ(_rig.Controller->Enabled(), enabled);
        EXPECT_EQ(Position(), Vec3(5.0f, 1.0f, -2.0f));
        EXPECT_EQ(Motor().VerticalVelocity(), 0.0f);
        EXPECT_NEAR(Motor().Yaw(), 45.0f, 1e-3f);
    }
}

TEST_F(FirstPersonMotorTest, ShutdownStopsAndDisposesTheInput) {
    Motor().Initialize(Vec3(0.0f), Engine::IdentityRotation());
    Motor().SetWardrobeBonuses(10.0f, 10.0f);
    Motor().Shutdown();
    EXPECT_FALSE(Motor().IsInitialized());
    EXPECT_TRUE(Motor().IsPaused());
    EXPECT_FLOAT_EQ(Motor().WardrobeSpeedMultiplier(), 1.0f);
    EXPECT_FALSE(_rig.Input->IsGameplayInputEnabled());
    EXPECT_EQ(_rig.Input->Gameplay(), nullptr);
    // After Shutdown the motor counts as uninitialised, so a tick throws as it does before the
    // first Initialize.
    EXPECT_THROW(Motor().Tick(Dt), Foundation::InvalidOperationError);
    // Unpausing a shut-down motor leaves gameplay input off.
    Motor().SetPaused(false);
    EXPECT_FALSE(_rig.Input->IsGameplayInputEnabled());
}

TEST_F(FirstPersonMotorTest, TuningRejectsNonFiniteAndNegativeValues) {
    // The other fields keep their defaults, so Gravity alone causes the rejection. The last
    // comparison shows that neither attempt replaced the stored tuning.
    FirstPersonMotorTuning tuning;
    tuning.Gravity = -1.0f;
    EXPECT_THROW(Motor().SetTuning(tuning), Foundation::ArgumentOutOfRangeError);
    tuning.Gravity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(Motor().SetTuning(tuning), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(Motor().Tuning(), FirstPersonMotorTuning{});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
