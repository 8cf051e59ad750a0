/*
 * Drives a toggle and an input field with simulated input on a live canvas, checking that the
 * checkmark, the value and the change notices stay in step and that the placeholder follows the
 * text.
 */
#include "engine/ui/toggle.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/input_field.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using ToggleTest = Testing::UiTest;

TEST_F(ToggleTest, ClickFlipsAndNotifiesOnlyWhileUsable) {
    auto& toggle = UiBuild::Toggle(CanvasObject(), "only-free", "只看可加入", Vec2(300.0f, 60.0f));
    auto* mark = toggle.Checkmark();
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->Enabled());
    std::vector<bool> changes;
    auto changed = toggle.OnValueChanged().Subscribe([&](bool on) { changes.push_back(on); });

    ASSERT_TRUE(_driver.Click(toggle));
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(mark->Enabled());
    toggle.SetInteractable(false);
    // The press and release are still queued and a frame still runs, so only the toggle itself can
    // refuse the flip.
    _driver.Click(toggle);
    EXPECT_TRUE(toggle.IsOn()) << "a disabled toggle does not flip";
    toggle.SetInteractable(true);
    _driver.Submit(toggle);
    EXPECT_FALSE(toggle.IsOn());

    toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark->Enabled());
    toggle.SetIsOn(true);  // unchanged: no notification
    toggle.SetIsOn(false);
    // One true from the click, one false from the submit and one false from SetIsOn(false); the
    // silent set and the click while disabled leave no entry.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, false}));
}

TEST_F(ToggleTest, PlaceholderShowsOnlyWhileTheFieldIsEmpty) {
    auto& field = UiBuild::InputField(CanvasObject(), "code", Vec2(300.0f, 60.0f));
    auto* placeholder = field.Placeholder();
    ASSERT_NE(placeholder, nullptr);
    placeholder->SetText("输入房间码");
    EXPECT_TRUE(placeholder->Enabled());
    ASSERT_TRUE(_driver.Type(field, "R1"));
    EXPECT_FALSE(placeholder->Enabled());
    field.SetTextWithoutNotify("");
    EXPECT_TRUE(placeholder->Enabled());
    field.SetText("abc");
    // A limit of 0 must not cut the text to nothing: all three characters stay.
    field.SetCharacterLimit(0);
    EXPECT_FALSE(placeholder->Enabled());
    EXPECT_EQ(field.TextComponent()->Text(), "abc");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
