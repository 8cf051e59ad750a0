/*
 * Checks the turn control at two levels: the plain step arithmetic through a table of slides, and
 * the whole gesture through a control on a live button in a test scene. The fixture builds the
 * root, button, thumb and control, and records each turn and each change of holding in vectors
 * that the test compares. Pointer events are handed straight to the handlers, so a drag arrives
 * here without the OnBeginDrag that would normally come before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/construction/ui/construction_rotation_control.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

using Engine::Vec2;

// A slide's travels in turn from the held start, and the turns they ask, with the default 56 per step (hysteresis 8).
TEST(ConstructionRotationControlSteps, StepsAtTheirDistancesWithHysteresis) {
    // Travels are measured from the press, not from the previous travel, and the slot carries over
    // within a row. With 56 per step, slot 1 is entered at 56 and left only at 48 (56 - 8): 50
    // changes nothing, 48 steps back.
    const struct {
        const char* Case;
        std::vector<float> Travels;
        std::vector<std::int32_t> Turns;
    } cases[] = {
        {"one step right, no step back within the hysteresis", {56.0F, 50.0F}, {-1}},
        {"back past the hysteresis steps back", {56.0F, 48.0F}, {-1, 1}},
        {"a fast slide takes both steps at once and stops there", {200.0F}, {-1, -1}},
        {"left steps at -56 and -112", {-56.0F, -112.0F, -300.0F}, {1, 1}},
        {"back from the far left at -104 and -48", {-112.0F, -104.0F, -48.0F}, {1, 1, -1, -1}},
        {"short of a step nothing", {55.0F, -55.0F}, {}},
    };
    for (const auto& c : cases) {
        // Each row starts from the middle slot; a step is negated because a slide to the right
        // (+1) asks for the turn -1.
        std::int32_t slot = 0;
        std::vector<std::int32_t> turns;
        for (const float travel : c.Travels) {
            for (const std::int32_t step : ConstructionRotationControl::Steps(slot, travel, 56.0F)) {
                turns.push_back(-step);
            }
        }
        EXPECT_EQ(turns, c.Turns) << c.Case;
    }
}

class ConstructionRotationControlTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& root = _engine.Scenes().ActiveScene().CreateObject("Root");
        root.AddComponent<Engine::RectTransform>();
        button = &Engine::UiBuild::Button(root, "Slide", "", Vec2(140.0F, 40.0F));
        thumb = &Engine::UiBuild::Rect(button->Object(), "Thumb", Vec2(12.0F, 36.0F));
        control = &button->Object().AddComponent<ConstructionRotationControl>();
        // No compact or expanded visuals are given, so the width alone (140 collapsed, 240 held)
        // tells the two states apart here; the slide per step stays at its default of 56.
        control->SetSceneValues(button, thumb, nullptr, nullptr, 140.0F, 240.0F);
        steps = control->StepRequested().Subscribe([this](std::int32_t turn) { turns.push_back(turn); });
        holding = control->HoldingChanged().Subscribe([this](bool held) { holds.push_back(held); });
    }

    static Engine::PointerEventData Pointer(std::int32_t id, float x,
                                            Engine::PointerButton which = Engine::PointerButton::Left) {
        Engine::PointerEventData data;
        data.PointerId = id;
        data.Button = which;
        data.Position = Vec2(x, 100.0F);
        return data;
    }

    Engine::Button* button = nullptr;
    Engine::RectTransform* thumb = nullptr;
    ConstructionRotationControl* control = nullptr;
    std::vector<std::int32_t> turns;
    std::vector<bool> holds;
    // Declared after the vectors their handlers write to, so they are destroyed before them.
    Foundation::Subscription steps;
    Foundation::Subscription holding;
};

// Held by the mouse's primary button and slid: it widens, its thumb follows within two steps, a second pointer is
// ignored, and letting go collapses it again (the thumb back at the middle); a right press or a locked button does nothing.
TEST_F(ConstructionRotationControlTest, AHeldSlideTurnsAndLettingGoCollapses) {
    auto right = Pointer(1, 500.0F, Engine::PointerButton::Right);
    control->OnPointerDown(right);
    EXPECT_FALSE(control->IsHolding());

    auto press = Pointer(1, 500.0F);
    control->OnPointerDown(press);
    ASSERT_TRUE(control->IsHolding());
    EXPECT_EQ(button->Object().GetComponent<Engine::RectTransform>()->SizeDelta().x, 240.0F);
    auto other = Pointer(2, 900.0F);
    control->OnDrag(other);
    EXPECT_TRUE(turns.empty()) << "another pointer's drag";
    // A travel of 200 takes both steps at once; the thumb stops at 112, two steps of 56, instead
    // of following to 200.
    auto slide = Pointer(1, 700.0F);
    control->OnDrag(slide);
    EXPECT_EQ(turns, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(thumb->AnchoredPosition().x, 112.0F);
    control->OnEndDrag(slide);
    EXPECT_FALSE(control->IsHolding());
    EXPECT_EQ(thumb->AnchoredPosition().x, 0.0F);
    EXPECT_EQ(button->Object().GetComponent<Engine::RectTransform>()->SizeDelta().x, 140.0F);
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));

    button->SetInteractable(false);
    control->OnPointerDown(press);
    EXPECT_FALSE(control->IsHolding()) << "a locked button";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Ui
