#include "engine/ui/event_system.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/input/input_action.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "engine/ui/world_canvas_events.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

// Journals the pointer events of its object as "<name>.<event>".
class PointerJournal : public Component,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerExitHandler,
                       public IPointerEnterHandler {
public:
    PointerJournal(std::vector<std::string>& journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    void OnPointerDown(PointerEventData& data) override { Log("down", data); }
    void OnPointerUp(PointerEventData& data) override { Log("up", data); }
    void OnPointerEnter(PointerEventData& data) override { Log("enter", data); }
    void OnPointerExit(PointerEventData& data) override { Log("exit", data); }

private:
    void Log(const char* what, const PointerEventData& data) {
        _journal.push_back(_name + "." + what + (data.PointerId != 0 ? "#" + std::to_string(data.PointerId) : ""));
    }
    std::vector<std::string>& _journal;
    std::string _name;
};

class EventSystemTest : public Testing::UiTest {
protected:
    Button& MakeButton(const std::string& name, Vec2 position, int* clicks) {
        auto& button = UiBuild::Button(CanvasObject(), name, name, Vec2(200.0f, 80.0f), position);
        _subscriptions.push_back(button.OnClick().Subscribe([clicks] { ++*clicks; }));
        return button;
    }
    std::vector<Foundation::Subscription> _subscriptions;
};

// A board in the world, 2.56 m wide, 2 m in front of a camera looking at it: a click on its button reaches it only
// through the canvas's camera, and a screen-space image over the same point takes it first.
TEST_F(EventSystemTest, AWorldSpaceCanvasTakesClicksThroughItsCameraUnderTheScreenCanvases) {
    // The canvas under a placed object, as a scene puts a board on a wall.
    SceneObject& wall = _engine.CreateObject("Wall");
    wall.GetTransform().SetPosition(Vec3(0.3f, 1.5f, 5.0f));
    SceneObject& board = wall.CreateChild("Board");
    auto& canvas = UiBuild::Canvas(board);
    canvas.SetRenderMode(CanvasRenderMode::WorldSpace);
    auto* boardRect = board.GetComponent<RectTransform>();
    boardRect->SetAnchors(Vec2(0.5f), Vec2(0.5f));
    boardRect->SetSizeDelta(Vec2(1280.0f, 790.0f));
    boardRect->SetAnchoredPosition3D(Vec3(0.0f));
    board.GetTransform().SetLocalScale(Vec3(1.0f / 500.0f));
    int clicks = 0;
    auto& button = UiBuild::Button(board, "Open", "Open", Vec2(200.0f, 80.0f), Vec2(150.0f, -100.0f));
    _subscriptions.push_back(button.OnClick().Subscribe([&clicks] { ++clicks; }));

    const float width = static_cast<float>(_engine.Screen().Width());
    const float height = static_cast<float>(_engine.Screen().Height());
    const auto viewProjection = [](float aspect) {
        return glm::perspective(glm::radians(48.0f), aspect, 0.1f, 100.0f) *
               glm::lookAt(Vec3(0.0f, 1.5f, 3.0f), Vec3(0.0f, 1.5f, 5.0f), Vec3(0.0f, 1.0f, 0.0f));
    };
    // Where the button's centre shows on the screen.
    const auto* rect = button.Object().GetComponent<RectTransform>();
    const Vec4 centre = rect->LayoutLocalToWorldMatrix() * Vec4(rect->Rect().Center(), 0.0f, 1.0f);
    const Vec4 clip = viewProjection(width / height) * centre;
    const Vec2 point((clip.x / clip.w + 1.0f) * 0.5f * width, (clip.y / clip.w + 1.0f) * 0.5f * height);
    ASSERT_GT(point.x, 0.0f) << centre.x << ", " << centre.y << ", " << centre.z;
    ASSERT_LT(point.x, width) << centre.x << ", " << centre.y << ", " << centre.z;

    struct Case {
        const char* Name;
        bool Camera;
        Vec2 At;
        int Clicks;
    };
    auto& events = board.AddComponent<WorldCanvasEvents>();
    const std::vector<Case> cases{
        {"no camera: the canvas takes no events", false, point, 0},
        {"through the camera, on the button", true, point, 1},
        {"through the camera, beside the button", true, point + Vec2(0.2f * width, 0.0f), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        events.SetCamera(c.Camera ? WorldCanvasEvents::ViewProjection(viewProjection) : nullptr);
        _driver.PressAt(c.At);
        _driver.Release();
        EXPECT_EQ(clicks, c.Clicks);
    }

    // A screen-space canvas lies over every world-space one.
    auto& cover = UiBuild::Image(CanvasObject(), "cover", Vec2(4000.0f, 4000.0f));
    _driver.PressAt(point);
    _driver.Release();
    EXPECT_EQ(clicks, 1) << "the screen's image took the click";
    cover.Object().SetActive(false);
    _driver.PressAt(point);
    _driver.Release();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, ClicksReachTheFrontMostUsableButtonOnly) {
    int backClicks = 0;
    int frontClicks = 0;
    Button& back = MakeButton("back", Vec2(0.0f), &backClicks);
    Button& front = MakeButton("front", Vec2(150.0f, 0.0f), &frontClicks);  // covers back's right quarter, drawn later

    EXPECT_TRUE(_driver.Click(back));  // back's centre is outside front
    EXPECT_FALSE(_driver.IsFrontMost(back, UiTestDriver::ScreenPoint(back, Vec2(0.9f, 0.5f))));
    _driver.Click(front);
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(frontClicks, 1);

    front.SetInteractable(false);  // still takes the pointer, but does nothing
    _driver.Click(front);
    EXPECT_EQ(frontClicks, 1);

    auto& group = front.Object().AddComponent<CanvasGroup>();
    group.SetBlocksRaycasts(false);  // now the pointer goes through to the button behind
    front.SetInteractable(true);
    EXPECT_TRUE(_driver.IsFrontMost(back, UiTestDriver::ScreenPoint(back, Vec2(0.9f, 0.5f))));
    group.SetBlocksRaycasts(true);
    group.SetInteractable(false);
    _driver.Click(front);
    EXPECT_EQ(frontClicks, 1);

    // A later root canvas draws in front, whatever the hierarchy order.
    SceneObject& overlayObject = _engine.CreateObject("Overlay");
    UiBuild::Canvas(overlayObject, 10);
    auto& cover = UiBuild::Image(overlayObject, "cover", Vec2(1920.0f, 1080.0f));
    EXPECT_FALSE(_driver.Click(back));
    EXPECT_EQ(backClicks, 1);
    cover.Object().SetActive(false);
    EXPECT_TRUE(_driver.Click(back));
    EXPECT_EQ(backClicks, 2);
}

TEST_F(EventSystemTest, PressesFollowTheirPointerThroughExitAndRelease) {
    int clicks = 0;
    Button& button = MakeButton("button", Vec2(0.0f), &clicks);
    button.Object().AddComponent<PointerJournal>(_journal, "b");

    _driver.Press(button, 0);
    _driver.Press(button, 1);  // a second finger on the same button
    _driver.MoveTo(Vec2(10.0f), 0);
    _driver.Release(0);  // released outside: no click
    _driver.Release(1);  // released over it: click
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(_journal, (std::vector<std::string>{"b.enter", "b.down", "b.enter#1", "b.down#1", "b.exit", "b.up",
                                                  "b.up#1", "b.exit#1"}));

    // Pressing on one button and releasing on another clicks neither.
    int otherClicks = 0;
    Button& other = MakeButton("other", Vec2(400.0f, 0.0f), &otherClicks);
    _driver.Press(button);
    _driver.MoveTo(other);
    _driver.Release();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(EventSystemTest, SlidersFollowPressAndDragWhenUsable) {
    auto& slider = UiBuild::Slider(CanvasObject(), "slider", Vec2(400.0f, 40.0f));
    std::vector<float> values;
    auto subscription = slider.OnValueChanged().Subscribe([&](float value) { values.push_back(value); });

    EXPECT_TRUE(_driver.Drag(slider, Vec2(0.1f, 0.5f), Vec2(0.4f, 0.5f)));
    EXPECT_FLOAT_EQ(slider.Value(), 0.4f);
    EXPECT_FLOAT_EQ(values.front(), 0.1f);  // the press already sets the value
    EXPECT_FLOAT_EQ(slider.FillRect()->AnchorMax().x, 0.4f);
    EXPECT_FLOAT_EQ(slider.HandleRect()->AnchorMin().x, 0.4f);

    slider.SetValueWithoutNotify(0.9f);
    const auto count = values.size();
    slider.SetInteractable(false);
    _driver.Drag(slider, Vec2(0.5f), Vec2(0.2f, 0.5f));
    EXPECT_FLOAT_EQ(slider.Value(), 0.9f);
    EXPECT_EQ(values.size(), count);

    slider.SetInteractable(true);
    slider.SetRange(0.0f, 10.0f);
    slider.SetWholeNumbers(true);
    _driver.Press(slider, 0, Vec2(0.46f, 0.5f));
    _driver.Release();
    EXPECT_EQ(slider.Value(), 5.0f);
}

TEST_F(EventSystemTest, TypedTextGoesToTheFocusedFieldWithinItsLimit) {
    auto& field = UiBuild::InputField(CanvasObject(), "code", Vec2(300.0f, 60.0f));
    field.SetCharacterLimit(6);
    std::vector<std::string> ended;
    auto subscription = field.OnEndEdit().Subscribe([&](const std::string& text) { ended.push_back(text); });

    _engine.Input().QueueText("ignored");  // not focused yet
    _driver.Frame();
    EXPECT_TRUE(_driver.Type(field, "AB\n礼物码\xF0\x9F\x8E\x81!"));
    EXPECT_EQ(field.Text(), "AB礼物码");  // the control character is dropped, the emoji does not fit
    _driver.TapKey(Key::Backspace);
    EXPECT_EQ(field.Text(), "AB礼物");
    EXPECT_EQ(field.TextComponent()->Text(), "AB礼物");
    _driver.TapKey(Key::Enter);
    EXPECT_EQ(ended, (std::vector<std::string>{"AB礼物"}));
    _engine.Input().QueueText("X");
    _driver.Frame();
    EXPECT_EQ(field.Text(), "AB礼物");

    // Submitting a selected button clicks it.
    int clicks = 0;
    Button& button = MakeButton("ok", Vec2(0.0f, 200.0f), &clicks);
    _driver.Submit(button);
    EXPECT_EQ(clicks, 1);
}

// A player typing into a focused field: every key pressed there is the field's, none the game's (no action fires,
// the game's key list stays empty), however the key is bound; Escape and Enter, which end the edit, still reach
// the game, a key held from before is let go everywhere, and once the edit ends the same keys play again.
TEST_F(EventSystemTest, KeysPressedIntoAFocusedFieldReachOnlyTheField) {
    auto& field = UiBuild::InputField(CanvasObject(), "chat", Vec2(300.0f, 60.0f));
    InputAction build(_engine.Input(), "build");
    build.AddBinding(Key::B).Enable();
    InputAction walk(_engine.Input(), "walk");
    walk.AddBinding(Key::W).Enable();
    const auto gameKeys = [&] {
        std::vector<Key> keys;
        for (const auto& key : _engine.Input().FrameKeyEvents()) keys.push_back(key.Key);
        return keys;
    };
    _engine.Input().QueueKey(Key::W, true);  // walking as the field is clicked
    _driver.Frame();
    ASSERT_TRUE(walk.IsPressed());
    ASSERT_TRUE(_driver.Click(field));
    _driver.Frame();
    ASSERT_TRUE(field.IsFocused());
    ASSERT_TRUE(_engine.Input().TextEntry());

    struct Typed {
        const char* Name;
        Key Pressed;
        const char* Text;  // what the keyboard types with it
    };
    const std::vector<Typed> keys = {{"a bound letter", Key::B, "b"}, {"an unbound one", Key::A, "a"},
                                     {"a space", Key::Space, " "}, {"Backspace", Key::Backspace, ""}};
    for (const auto& typed : keys) {
        _engine.Input().QueueKey(typed.Pressed, true);
        if (*typed.Text != '\0') _engine.Input().QueueText(typed.Text);
        _driver.Frame();
        EXPECT_FALSE(build.WasPressedThisFrame() || build.IsPressed()) << typed.Name;
        EXPECT_TRUE(gameKeys().empty()) << typed.Name;
        EXPECT_FALSE(_engine.Input().IsKeyDown(typed.Pressed)) << typed.Name;
        _engine.Input().QueueKey(typed.Pressed, false);
        _driver.Frame();
        EXPECT_TRUE(gameKeys().empty()) << typed.Name;
    }
    EXPECT_EQ(field.Text(), "ba");
    EXPECT_TRUE(field.IsFocused());
    // The key held from before is let go, for the game too.
    _engine.Input().QueueKey(Key::W, false);
    _driver.Frame();
    EXPECT_FALSE(walk.IsPressed());
    EXPECT_EQ(gameKeys(), std::vector<Key>{Key::W});
    // Escape reaches the game while the field is focused.
    _engine.Input().QueueKey(Key::Escape, true);
    _driver.Frame();
    EXPECT_EQ(gameKeys(), std::vector<Key>{Key::Escape});
    _engine.Input().QueueKey(Key::Escape, false);

    // Enter ends the edit: from the next frame the keys are the game's again.
    _driver.TapKey(Key::Enter);
    EXPECT_FALSE(field.IsFocused());
    _driver.Frame();
    EXPECT_FALSE(_engine.Input().TextEntry());
    _engine.Input().QueueKey(Key::B, true);
    _driver.Frame();
    EXPECT_TRUE(build.WasPressedThisFrame());
    EXPECT_EQ(gameKeys(), std::vector<Key>{Key::B});
    EXPECT_EQ(field.Text(), "ba");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
