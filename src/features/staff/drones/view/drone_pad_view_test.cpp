/*
 * Checks the pad view on a hand-built pad: the prompts and submission through the callbacks, then
 * a charge from landing to unbinding. The fixture's callbacks read its own fields, so a test
 * changes the pad's answers by assigning to them, while charging is driven by passing states
 * straight to Present. Engine steps advance the tweens by exact times.
 */
#include "features/staff/drones/view/drone_pad_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {
namespace {

using Shared::DronePhase;
using Shared::DroneState;

class DronePadViewTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& pad = _engine.CreateObject("drone.pad.1");
        preview = &pad.CreateChild("DockedPreview");
        contact = &pad.CreateChild("ChargeContact");
        view = &pad.AddComponent<DronePadView>();
        view->SetParts(preview, contact, nullptr);
        auto& lamp = pad.CreateChild("Indicator");
        indicator = &lamp.AddComponent<Engine::MeshRenderer>();
        indicator->SetSharedMaterial(
            std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Lamp"));
        chargeAudio = &pad.AddComponent<Engine::AudioSource>();
        chargeAudio->SetPlayOnAwake(false);
        // The contact light and ready clip are null, so Present also runs here with parts left
        // out.
        view->SetLamps({indicator, nullptr, chargeAudio, std::make_shared<Engine::AudioClip>("start", 1.0f), nullptr});
        DronePadView::Callbacks callbacks;
        callbacks.Available = [this] { return available; };
        // Counts the calls and reports success each time, so the count shows whether a refused
        // interaction still reached Submit.
        callbacks.Submit = [this] { return ++submits > 0; };
        callbacks.Unlocked = [this] { return unlocked; };
        callbacks.State = [this] { return std::optional(state); };
        view->BindRuntime(std::move(callbacks));
    }

    Engine::SceneObject* preview = nullptr;
    Engine::SceneObject* contact = nullptr;
    DronePadView* view = nullptr;
    Engine::MeshRenderer* indicator = nullptr;
    Engine::AudioSource* chargeAudio = nullptr;
    DroneState state;
    bool available = true;
    bool unlocked = false;
    int submits = 0;
};

// Nothing is presented in this test, so the texts come from the State callback and follow the
// field at once.
TEST_F(DronePadViewTest, ActivationThenOnAndOffByTheDronesState) {
    EXPECT_FALSE(preview->ActiveSelf());
    EXPECT_EQ(view->DisplayName(), "无人机 · 待激活");
    EXPECT_EQ(view->ActionText(), "广告券激活");
    EXPECT_EQ(view->ActionIconKey(), "drone");
    unlocked = true;
    EXPECT_EQ(view->ActionText(), "启动");
    EXPECT_EQ(view->ActionIconKey(), "play");
    state.Enabled = true;
    EXPECT_EQ(view->ActionText(), "暂停");
    EXPECT_EQ(view->ActionIconKey(), "pause");
    EXPECT_EQ(view->DisplayName(), "无人机 · 待机");
    EXPECT_TRUE(view->TryInteract(nullptr));
    available = false;
    EXPECT_FALSE(view->TryInteract(nullptr));
    // The second TryInteract stopped at Available, so Submit ran only for the first.
    EXPECT_EQ(submits, 1);
}

TEST_F(DronePadViewTest, ASettledChargingDroneRaisesTheContact) {
    DroneState charging;
    charging.Phase = DronePhase::Charging;
    charging.Enabled = true;
    charging.Battery = 0.5f;
    // Leaves the contact at the child's default height of 0, but counts as the first presentation;
    // without it the settled call below would play no start sound.
    view->Present(charging, false);  // still landing
    EXPECT_FALSE(view->Charging());
    EXPECT_FLOAT_EQ(contact->GetTransform().LocalPosition().y, 0.0f);
    view->Present(charging, true);
    EXPECT_TRUE(view->Charging());
    EXPECT_TRUE(view->ContactEngaged());
    EXPECT_FLOAT_EQ(view->ContactColour().A, 1.0f);
    _engine.Step(0.45);
    EXPECT_FLOAT_EQ(contact->GetTransform().LocalPosition().y, DronePadView::ContactRaisedY) << "risen in 0.45 s";
    _engine.Step(0.4);
    // Present has to run again because the pulse tween only changes a number; the colours are
    // worked out from it here. At 0.85 s the pulse is 0.05 s into its way back up, about 0.356,
    // giving an alpha near 0.614 against the expected 0.61.
    view->Present(charging, true);
    EXPECT_NEAR(view->ContactColour().A, 0.35f * 0.6f + 0.4f, 0.01f) << "pulsed down to 0.35 in 0.8 s";
    EXPECT_EQ(chargeAudio->IsPlaying(), true) << "the start sound";
    const auto tint = indicator->InstanceMaterial()->GetColor(Engine::Material::ColorProperty);
    ASSERT_TRUE(tint.has_value());
    EXPECT_NEAR(tint->g, view->IndicatorColour().G, 1e-5f) << "the lamp wears the indicator colour";
    view->Unbind();
    // Unbind sets the rest height directly, so no engine step is needed before this check.
    EXPECT_FLOAT_EQ(contact->GetTransform().LocalPosition().y, DronePadView::ContactRestY);
    EXPECT_FALSE(chargeAudio->IsPlaying());
    EXPECT_FALSE(view->CanInteract(nullptr));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::View
