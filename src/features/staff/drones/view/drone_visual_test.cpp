/*
 * Drives a DroneVisual in the engine test fixture by handing it DroneState values and reading back
 * its transforms, audio sources and lamp colours. Two clocks are at work: the dt given to Present
 * moves the model, while eased values such as the cargo drop and the rotor ramp advance with
 * _engine.Step. A test therefore presents a state first and steps the engine before it checks an
 * eased value. Tests edit one state object between calls, because much of the behaviour depends on
 * what changed since the previous Present. The last test takes its drone and pad from DroneArt
 * instead of the hand-built hierarchy.
 */
#include "features/staff/drones/view/drone_visual.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/staff/drones/view/drone_art.hpp"
#include "features/staff/drones/view/drone_pad_view.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {
namespace {

using Shared::DronePhase;
using Shared::DroneState;

// Builds a small drone by hand: two rotors and one lamp under the body, with separate sources for
// motor and effects. The raw pointers only observe objects created through _engine, so the fixture
// frees none of them.
class DroneVisualTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& drone = _engine.CreateObject("Drone");
        body = &drone.CreateChild("Body");
        cargo = &drone.CreateChild("Cargo");
        for (int i = 0; i < 2; ++i) {
            rotors.push_back(&body->CreateChild("Rotor"));
        }
        auto& lamp = body->CreateChild("Lamp");
        lamp0 = &lamp.AddComponent<Engine::MeshRenderer>();
        // Tinting works on the renderer's own copy of its material, so the lamp needs a shared one
        // to copy from.
        lamp0->SetSharedMaterial(std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Lamp"));
        motor = &drone.AddComponent<Engine::AudioSource>();
        // With play-on-awake off, IsPlaying can turn true only because the visual started the
        // source.
        motor->SetPlayOnAwake(false);
        // The clip lasts 1.0 s; looping keeps the motor sounding for a flight of any length.
        motor->SetLoop(true);
        motor->SetClip(std::make_shared<Engine::AudioClip>("motor", 1.0));
        effect = &drone.AddComponent<Engine::AudioSource>();
        effect->SetPlayOnAwake(false);
        visual = &drone.AddComponent<DroneVisual>();
        DroneVisual::Parts parts;
        parts.Body = body;
        parts.CargoAnchor = cargo;
        parts.Rotors = rotors;
        parts.Motor = motor;
        parts.Effect = effect;
        // PlaceSound stays null, so the test that reaches the Place phase also runs without a clip
        // for it.
        parts.GripSound = std::make_shared<Engine::AudioClip>("grip", 0.5);
        // Only the lowest lamp has a renderer. The null entries make each Present in these tests
        // cope with missing lamps, while Lamps() still reports three colours.
        parts.BatteryLamps = {lamp0, nullptr, nullptr};
        visual->SetParts(parts);
    }
    Engine::SceneObject* body = nullptr;
    Engine::SceneObject* cargo = nullptr;
    std::vector<Engine::SceneObject*> rotors;
    Engine::MeshRenderer* lamp0 = nullptr;
    Engine::AudioSource* motor = nullptr;
    Engine::AudioSource* effect = nullptr;
    DroneVisual* visual = nullptr;
};

TEST_F(DroneVisualTest, TheModelFollowsAtItsSpeedAndSetsTheBoxIntoTheSlot) {
    DroneState state;
    state.PadId = "pad.1";
    // The first ready call gives the visual a position, which the next call needs as its starting
    // point.
    visual->Present(state, 1.0f, 400, true, 0.016f, 5.0f, 30.0f);
    EXPECT_TRUE(visual->Positioned());
    EXPECT_FALSE(visual->Flying());  // docked on its home

    state.Phase = DronePhase::ToRack;
    state.Carrying = true;
    state.BoxId = "box.1";
    state.Position = {10.0f, 0.0f, 0.0f};
    // state.Speed is left at its default, so correctionSpeed sets the pace as the lower limit: the
    // model covers 0.5 m of the 10 m and does not jump to the target.
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 30.0f);
    EXPECT_NEAR(visual->GetTransform().Position().x, 0.5f, 1e-4);  // 5 m/s × 0.1 s
    EXPECT_TRUE(visual->Flying());
    EXPECT_TRUE(cargo->ActiveSelf());
    EXPECT_NEAR(cargo->GetTransform().LocalPosition().y, -1.0f, 1e-5);

    state.Phase = DronePhase::Place;
    // This is where the model already is, so the body stays put and a change in the cargo's world
    // height comes from the easing alone.
    state.Position = {0.5f, 0.0f, 0.0f};
    state.BoxDestination = {0.5f, -2.0f, 0.0f};
    state.Remaining = 200;  // half placed: eased from the hanging point into the slot over the 0.2 s left
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 30.0f);
    // Present starts the easing but the engine has not stepped yet, so the box still hangs 1 m
    // below. The slot is at -2, so half of the 0.2 s gives -1.5.
    EXPECT_NEAR(cargo->GetTransform().Position().y, -1.0f, 1e-4);
    _engine.Step(0.1);
    EXPECT_NEAR(cargo->GetTransform().Position().y, -1.5f, 1e-3);
    _engine.Step(0.1);
    EXPECT_NEAR(cargo->GetTransform().Position().y, -2.0f, 1e-4);

    // The state is unchanged here; ready being false is enough to drop the position.
    visual->Present(state, 1.0f, 400, false, 0.1f, 5.0f, 30.0f);
    EXPECT_FALSE(visual->Positioned());
}

TEST_F(DroneVisualTest, ReachingAFullBatteryFlashesTheLamps) {
    DroneState state;
    state.Phase = DronePhase::Charging;
    state.Battery = 0.99f;
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 0.0f);
    const auto before = visual->Lamps()[0];
    state.Battery = 1.0f;
    // The flash needs two calls, since it answers the rise from 0.99 to 1.0. No engine step
    // follows, so the colour is read before the flash can fade.
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 0.0f);
    EXPECT_NE(visual->Lamps()[0], before);
    EXPECT_NEAR(visual->Lamps()[0].R, 0.2f, 1e-4);  // full flash
}

TEST_F(DroneVisualTest, FlyingSpinsTheRotorsTiltsTheBodyAndPlaysTheGrip) {
    DroneState state;
    state.PadId = "pad.1";
    state.Battery = 0.5f;
    visual->Present(state, 1.0f, 400, true, 0.016f, 5.0f, 0.0f);
    EXPECT_FALSE(motor->IsPlaying());
    const auto lampColour = lamp0->InstanceMaterial()->GetColor("_EmissionColor");
    ASSERT_TRUE(lampColour.has_value());
    // Ties the material to the reported colour: the emission must be the Lamps() green scaled by
    // 0.35.
    EXPECT_NEAR(lampColour->g, visual->Lamps()[0].G * 0.35f, 1e-5f);

    state.Revision = 2;
    state.Phase = DronePhase::ToRack;
    state.Carrying = true;
    state.Speed = 2.0f;
    state.Position = {4.0f, 0.0f, 0.0f};
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 0.0f);
    EXPECT_TRUE(visual->Flying());
    EXPECT_TRUE(visual->Tilted());
    EXPECT_TRUE(motor->IsPlaying());
    EXPECT_TRUE(effect->IsPlaying()) << "the grip sound on the carrying revision";
    // Exactly the spin-up time, so power and motor volume are at their full values, and the tilt
    // has finished as well.
    _engine.Step(0.35);
    EXPECT_FLOAT_EQ(visual->RotorPower(), 1.0f);
    EXPECT_NEAR(motor->Volume(), 0.12f, 1e-5f);
    EXPECT_NEAR(Engine::EulerAngles(body->GetTransform().LocalRotation()).x, 5.0f, 0.01f);
    const auto before = rotors[0]->GetTransform().LocalRotation();
    _engine.Step(0.03);
    EXPECT_NE(rotors[0]->GetTransform().LocalRotation(), before) << "spinning";

    // Back on the pad: the rotors run down over 0.65 s and stop with the motor.
    state.Phase = DronePhase::Docked;
    state.Speed = 0.0f;
    state.Position = {0.0f, 0.0f, 0.0f};
    // Each call may cover 20 × 0.25 = 5 m and the model is only about 0.5 m from home, so the
    // first call snaps it there and the later ones present a drone that has arrived.
    for (int i = 0; i < 3; ++i) {
        visual->Present(state, 1.0f, 400, true, 0.25f, 20.0f, 0.0f);
    }
    EXPECT_FALSE(visual->Flying());
    EXPECT_FALSE(visual->Tilted());
    // The loop above never stepped the engine, so the whole 0.65 s run-down has to fit into this
    // step.
    _engine.Step(0.7);
    EXPECT_EQ(visual->RotorPower(), 0.0f);
    EXPECT_FALSE(motor->IsPlaying());
}

TEST_F(DroneVisualTest, OurDroneAndPadAreWiredToTheirParts) {
    const auto shader = std::make_shared<Engine::Shader>("Lit");
    auto& pad =
        _engine.Instantiate(*DroneArt::CreatePad(shader), Engine::Vec3(3.0f, 0.0f, 0.0f), Engine::IdentityRotation());
    auto* padView = pad.GetComponent<DronePadView>();
    ASSERT_NE(padView, nullptr);
    ASSERT_NE(padView->Home(), nullptr);
    auto& drone = _engine.Instantiate(*DroneArt::CreateDrone(shader), _engine.Scenes().ActiveScene());
    auto* model = drone.GetComponent<DroneVisual>();
    ASSERT_NE(model, nullptr);
    DroneState state;
    state.Phase = DronePhase::ToBox;
    state.Speed = 1.0f;
    state.Position = {3.0f, 1.5f, 0.0f};
    model->Present(state, 1.0f, 400, true, 0.1f, 2.0f, 0.0f);
    _engine.Step(0.4);
    EXPECT_FLOAT_EQ(model->RotorPower(), 1.0f);
    // Relies on GetComponent returning the motor and not another source on the drone, so the order
    // in which DroneArt adds sources can matter.
    EXPECT_TRUE(drone.GetComponent<Engine::AudioSource>()->IsPlaying()) << "the motor";
    // The lamp is found by path, so renaming either object in DroneArt breaks this check. It asks
    // only that an emission colour was set, not which one.
    EXPECT_NE(drone.FindChild("Body/BatteryLamp0")
                  ->GetComponent<Engine::MeshRenderer>()
                  ->InstanceMaterial()
                  ->GetColor("_EmissionColor"),
              std::nullopt);
    // The charge contact rises once the drone has settled on the home point to charge.
    state.Phase = DronePhase::Charging;
    padView->Present(state, true);
    _engine.Step(0.5);
    EXPECT_NEAR(pad.FindChild("ChargeContact")->GetTransform().LocalPosition().y, DronePadView::ContactRaisedY, 1e-5f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::View
