/*
 * Tests the hold-to-confirm world button, the overlay that owns one such button and the prompt
 * presenter, all inside a test engine. SetUp gives each test a camera and a shelf anchor five
 * units in front of it, and BuildButton assembles the object tree that the button looks up by
 * name. A button has to be initialized, then shown on a target, before holds count. Time moves in
 * two ways: Tick passes hold seconds straight to the button, while StepFrames runs engine frames,
 * on which the card's scale and deferred destruction depend. Requests raised by buttons from
 * MakeButton collect in one list on the fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/screen_info.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/world_button/interaction_prompt.hpp"
#include "features/interaction/world_button/interaction_world_button.hpp"
#include "features/interaction/world_button/interaction_world_overlay.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Mode = InteractionWorldButtonRenderMode;

// The button template; `skip` names a part to leave out.
void BuildButton(Engine::SceneObject& root, Mode mode = Mode::WorldOccluded, std::string_view skip = {}) {
    // The root scale of 0.01 turns layout units into world units, so the 200 by 70 card below
    // covers 2.0 by 0.7 in the world.
    root.AddComponent<Engine::RectTransform>().SetSizeDelta(Vec2(2.0f, 0.7f));
    root.GetTransform().SetLocalScale(Vec3(0.01f));
    if (skip != "Canvas") {
        root.AddComponent<Engine::Canvas>();
    }
    if (skip != "CanvasGroup") {
        root.AddComponent<Engine::CanvasGroup>();
    }
    // The object names from here down matter: the helpers and tests find parts by paths such as
    // "ActionCard/HoldProgress/Fill", so a renamed part breaks those lookups.
    auto& card = Engine::UiBuild::Rect(root, "ActionCard", Vec2(200.0f, 70.0f));
    auto& cardObject = card.Object();
    if (skip != "Icon") {
        Engine::UiBuild::Image(cardObject, "Icon", Vec2(40.0f));
    }
    auto& block = Engine::UiBuild::Rect(cardObject, "TextBlock", Vec2(150.0f, 60.0f)).Object();
    Engine::UiBuild::Label(block, "TargetLabel", "", Vec2(150.0f, 30.0f));
    Engine::UiBuild::Label(block, "ActionLabel", "", Vec2(150.0f, 30.0f));
    auto& progress = Engine::UiBuild::Rect(cardObject, "HoldProgress", Vec2(200.0f, 6.0f)).Object();
    if (skip != "Fill") {
        Engine::UiBuild::Image(progress, "Fill", Vec2(200.0f, 6.0f));
    }
    // The button component goes on last, when its parts are in place, and it gets its settings
    // before any caller runs Initialize.
    InteractionWorldButton::Settings settings;
    settings.RenderMode = mode;
    root.AddComponent<InteractionWorldButton>().SetSettings(settings);
}

// Fixture shared by the tests below. The subscription is declared after the list its handler
// appends to, so it is destroyed first. There is one subscription slot, so a second MakeButton
// call in a test replaces the handle of the first.
class WorldButtonTest : public Engine::Testing::EngineTest {
protected:
    Engine::Camera* _camera = nullptr;
    Engine::SceneObject* _anchor = nullptr;
    std::vector<std::string> _requests;
    Foundation::Subscription _requested;

    // The base SetUp must come first because the lines after it use the engine. The 1920 by 1080
    // resolution is the one the projection test passes to WorldToScreenPoint, so the two have to
    // change together.
    void SetUp() override {
        EngineTest::SetUp();
        _engine.Screen().SetResolution(1920, 1080);
        _camera = &_engine.CreateObject("Camera").AddComponent<Engine::Camera>();
        _anchor = &_engine.CreateObject("Shelf");
        _anchor->GetTransform().SetPosition(Vec3(1.0f, 0.0f, 5.0f));
    }

    // Returns a button that is initialized but not yet shown; a test calls ShowOn or Show before
    // holding it.
    InteractionWorldButton& MakeButton(Mode mode = Mode::WorldOccluded) {
        auto& root = _engine.CreateObject("Button");
        BuildButton(root, mode);
        auto& button = *root.GetComponent<InteractionWorldButton>();
        button.Initialize(_camera);
        _requested =
            button.InteractionRequested().Subscribe([this](const std::string& id) { _requests.push_back(id); });
        return button;
    }

    // Uses the fixed id "shelf.1", which the request checks compare against, and passes no icon,
    // which leaves the icon image disabled.
    void ShowOn(InteractionWorldButton& button, float holdDuration = 1.0f) {
        button.Show("shelf.1", &_anchor->GetTransform(), "货架", "补货", nullptr, holdDuration);
    }

    // Hold progress is drawn by moving the right anchor of the fill, so the x of AnchorMax is the
    // completed fraction: 0.4 after 0.4 seconds of a one second hold.
    static float FillFraction(const InteractionWorldButton& button) {
        return button.Object()
            .FindChild("ActionCard/HoldProgress/Fill")
            ->GetComponent<Engine::RectTransform>()
            ->AnchorMax()
            .x;
    }
    static Vec3 CardScale(const InteractionWorldButton& button) {
        return button.Object().FindChild("ActionCard")->GetTransform().LocalScale();
    }
    // Reads the group on the root, which is how a hidden card shows up in these tests: the objects
    // stay in place and the alpha drops to 0.
    static float Alpha(const InteractionWorldButton& button) {
        return button.Object().GetComponent<Engine::CanvasGroup>()->Alpha();
    }
};

// Each pass leaves out exactly one part, so the part named in the message can be told from the
// case alone.
TEST_F(WorldButtonTest, InitializeNamesTheFirstMissingPart) {
    for (const auto& [skip, named] : std::vector<std::pair<std::string, std::string>>{
             {"Canvas", "Canvas"}, {"CanvasGroup", "CanvasGroup"}, {"Icon", "Icon"}, {"Fill", "Fill"}}) {
        auto& root = _engine.CreateObject("Broken " + skip);
        BuildButton(root, Mode::WorldOccluded, skip);
        // The exception is caught by hand because its message is checked as well as its type.
        // ADD_FAILURE records the problem without leaving the loop, so the remaining cases still
        // run.
        try {
            root.GetComponent<InteractionWorldButton>()->Initialize(_camera);
            ADD_FAILURE() << "accepted a template without " << skip;
        } catch (const Foundation::InvalidOperationError& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix check.
            EXPECT_EQ(message.rfind("InteractionWorldButton requires", 0), 0u) << message;
            EXPECT_NE(message.find(named), std::string::npos) << message;
        }
    }
}

TEST_F(WorldButtonTest, ShowChecksItsArgumentsAndFillsTheCard) {
    auto& root = _engine.CreateObject("Button");
    BuildButton(root);
    auto& button = *root.GetComponent<InteractionWorldButton>();
    try {
        ShowOn(button);
        ADD_FAILURE() << "shown before Initialize";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Initialize the world interaction button before showing it.");
    }
    button.Initialize(_camera);
    // Initialize alone shows nothing; the button stays hidden with alpha 0 until a Show succeeds.
    EXPECT_FALSE(button.IsVisible());
    EXPECT_EQ(Alpha(button), 0.0f);

    auto* anchor = &_anchor->GetTransform();
    struct Case {
        const char* Id;
        Engine::Transform* Anchor;
        const char* Name;
        const char* Action;
        const char* Param;
    };
    // Each row spoils one argument and keeps the others valid. The blank and tab rows show that
    // whitespace counts as missing, not just an empty string.
    for (const Case& bad : {Case{" ", anchor, "n", "a", "targetId"}, Case{"id", nullptr, "n", "a", "anchor"},
                            Case{"id", anchor, "", "a", "targetName"}, Case{"id", anchor, "n", "\t", "action"}}) {
        try {
            button.Show(bad.Id, bad.Anchor, bad.Name, bad.Action, nullptr, 1.0f);
            ADD_FAILURE() << "accepted a bad " << bad.Param;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), bad.Param);
        }
    }
    // The refused calls must leave no trace: the button is still hidden after all four.
    EXPECT_FALSE(button.IsVisible());

    auto icon = std::make_shared<Engine::Sprite>("icon.restock");
    button.Show("shelf.1", anchor, "货架", "补货", icon, 0.0f);
    EXPECT_TRUE(button.IsVisible());
    EXPECT_EQ(button.TargetId(), "shelf.1");
    EXPECT_EQ(root.FindChild("ActionCard/TextBlock/TargetLabel")->GetComponent<Engine::TextLabel>()->Text(), "货架");
    EXPECT_EQ(root.FindChild("ActionCard/TextBlock/ActionLabel")->GetComponent<Engine::TextLabel>()->Text(), "补货");
    EXPECT_TRUE(root.FindChild("ActionCard/Icon")->GetComponent<Engine::Image>()->Enabled());
    EXPECT_EQ(Alpha(button), 1.0f);

    // Zero and negative durations fall back to 0.75 seconds, 0.05 is raised to the 0.1 minimum,
    // and 2.0 passes through. The button is already visible here, so this also covers calling Show
    // again without Hide.
    for (const auto& [given, used] :
         std::vector<std::pair<float, float>>{{0.0f, 0.75f}, {-1.0f, 0.75f}, {0.05f, 0.1f}, {2.0f, 2.0f}}) {
        button.Show("shelf.1", anchor, "货架", "补货", nullptr, given);
        EXPECT_FLOAT_EQ(button.HoldDuration(), used) << given;
    }
    EXPECT_FALSE(root.FindChild("ActionCard/Icon")->GetComponent<Engine::Image>()->Enabled()) << "no icon";

    button.Hide();
    EXPECT_FALSE(button.IsVisible());
    EXPECT_EQ(button.TargetId(), "");
    EXPECT_EQ(Alpha(button), 0.0f);
}

// Follows one showing through an abandoned hold, a completed hold and attempts after completion,
// then starts a second showing.
TEST_F(WorldButtonTest, HoldingToTheEndRequestsOnceAndReleasingEarlyResets) {
    auto& button = MakeButton();
    ShowOn(button, 1.0f);
    // The resting scale is read before any press, because the held scale is checked as a multiple
    // of it.
    const Vec3 rest = CardScale(button);
    Engine::PointerEventData pointer;

    button.OnPointerDown(pointer);
    button.Tick(0.4f);
    EXPECT_NEAR(FillFraction(button), 0.4f, 1e-5f);
    StepFrames(3);
    EXPECT_NEAR(CardScale(button).x, rest.x * 1.06f, 1e-5f) << "held scale, on unscaled time";
    // Moving the pointer off the card ends the hold just as a release would: progress drops to
    // zero at once, while the scale needs a few frames to settle back.
    button.OnPointerExit(pointer);
    EXPECT_EQ(FillFraction(button), 0.0f);
    EXPECT_FALSE(button.IsHolding());
    StepFrames(3);
    EXPECT_NEAR(CardScale(button).x, rest.x, 1e-5f);

    // Two ticks of 0.6 add up to 1.2 against a duration of 1.0. The fill stops at 1 and the
    // request is raised once, on the tick that crosses the end.
    button.OnPointerDown(pointer);
    button.Tick(0.6f);
    button.Tick(0.6f);
    EXPECT_EQ(_requests, (std::vector<std::string>{"shelf.1"}));
    EXPECT_TRUE(button.IsCompleted());
    EXPECT_EQ(FillFraction(button), 1.0f);
    button.OnPointerUp(pointer);
    button.OnPointerDown(pointer);
    button.SetExternalHold(true);
    button.Tick(5.0f);
    EXPECT_EQ(_requests.size(), 1u) << "a completed showing ignores further holds";

    // Showing the button again clears the completed state. The single tick of exactly 1.0 shows
    // that reaching the duration is enough; it need not be exceeded.
    ShowOn(button, 1.0f);
    EXPECT_FALSE(button.IsCompleted());
    button.BeginHold(InteractionWorldButton::HoldSource::External);
    button.Tick(1.0f);
    EXPECT_EQ(_requests.size(), 2u) << "a new showing can be held again";
}

// A hold remembers which source began it, and the end of the other source is ignored. This is
// checked in both directions.
TEST_F(WorldButtonTest, PointerAndExternalHoldsCancelOnlyThemselves) {
    auto& button = MakeButton();
    ShowOn(button, 1.0f);
    Engine::PointerEventData pointer;

    button.SetExternalHold(true);
    button.Tick(0.3f);
    button.OnPointerUp(pointer);
    EXPECT_TRUE(button.IsHolding()) << "a pointer release leaves an external hold";
    button.SetExternalHold(false);
    EXPECT_FALSE(button.IsHolding());

    button.OnPointerDown(pointer);
    button.SetExternalHold(false);
    EXPECT_TRUE(button.IsHolding()) << "an external release leaves a pointer hold";
    // The elapsed time is 0.2 and not 0.5: the 0.3 gathered by the external hold was dropped when
    // that hold ended, so a new hold starts from zero.
    button.Tick(0.2f);
    EXPECT_NEAR(button.HoldElapsed(), 0.2f, 1e-6f);
}

// Separates two kinds of hiding. An anchor that cannot be projected hides the card but keeps the
// showing alive, while a destroyed anchor ends the showing.
TEST_F(WorldButtonTest, TheCardHidesBehindTheCameraAndTheButtonHidesWhenTheAnchorGoes) {
    auto& button = MakeButton();
    ShowOn(button);
    EXPECT_TRUE(button.IsCardVisible());

    // The point (anchor + 0.55 up) slightly behind the camera plane.
    _anchor->GetTransform().SetPosition(Vec3(1.0f, 0.0f, 0.005f));
    // The card is placed again during Tick, so moving the anchor has no visible effect until the
    // next one.
    button.Tick(0.1f);
    EXPECT_TRUE(button.IsVisible());
    EXPECT_FALSE(button.IsCardVisible());
    EXPECT_EQ(Alpha(button), 0.0f);
    button.SetExternalHold(true);
    button.Tick(0.5f);
    EXPECT_EQ(button.HoldElapsed(), 0.0f) << "no progress while the card cannot be placed";

    // Bringing the anchor back in view restores the card on the next tick, with no second Show.
    _anchor->GetTransform().SetPosition(Vec3(1.0f, 0.0f, 5.0f));
    button.Tick(0.1f);
    EXPECT_TRUE(button.IsCardVisible());

    // The anchor pointer must not be used after this line. The button notices the loss on its next
    // tick, hides and forgets its target id.
    _anchor->DestroyImmediate();
    button.Tick(0.1f);
    EXPECT_FALSE(button.IsVisible());
    EXPECT_EQ(button.TargetId(), "");
}

TEST_F(WorldButtonTest, WorldModeFacesTheCameraAndOverlayModeFollowsTheProjection) {
    auto& world = MakeButton(Mode::WorldOccluded);
    ShowOn(world);
    const auto& transform = world.GetTransform();
    // The anchor at (1, 0, 5) plus the 0.55 upward offset. With the camera at the origin, the
    // normalized point is also the viewing direction, so a dot product of 1 means the button's
    // forward axis points away from the camera, along the line of sight.
    const Vec3 point(1.0f, 0.55f, 5.0f);
    const Vec3 position = transform.Position();
    EXPECT_NEAR(glm::distance(position, point), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(transform.Forward(), glm::normalize(point)), 1.0f, 1e-4f);
    EXPECT_EQ(world.Object().GetComponent<Engine::Canvas>()->SortingOrder(), 30);
    EXPECT_EQ(world.Object().GetComponent<Engine::Canvas>()->RenderMode(), Engine::CanvasRenderMode::WorldSpace);

    auto& overlay = MakeButton(Mode::ScreenOverlay);
    ShowOn(overlay);
    auto& canvas = *overlay.Object().GetComponent<Engine::Canvas>();
    EXPECT_EQ(canvas.SortingOrder(), 110);
    EXPECT_EQ(canvas.RenderMode(), Engine::CanvasRenderMode::ScreenSpaceOverlay);
    // Overlay mode replaces the template's 0.01 scale with 1 and resizes the card from 200 by 70
    // to 280 by 96, since its units are now screen pixels.
    EXPECT_EQ(overlay.GetTransform().LocalScale(), Vec3(1.0f));
    auto& card = *overlay.Object().FindChild("ActionCard")->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(card.Rect().Size(), Vec2(280.0f, 96.0f));
    const auto expected = _camera->WorldToScreenPoint(point, 1920.0f, 1080.0f);
    ASSERT_TRUE(expected.has_value());
    // Corners 0 and 2 lie diagonally opposite, so their average is the card's centre, which must
    // land on the projected screen point.
    const auto corners = card.WorldCorners();
    const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(centre.x, expected->x, 0.01f);
    EXPECT_NEAR(centre.y, expected->y, 0.01f);
}

TEST_F(WorldButtonTest, APointerPressOnTheCardHoldsUntilReleased) {
    // Pointer input needs an event system in the scene; the other tests call the pointer handlers
    // directly and do without one.
    Engine::UiBuild::EventSystem(_engine.CreateObject("[UiInput]"));
    Engine::UiTestDriver driver(_engine);
    auto& button = MakeButton(Mode::ScreenOverlay);
    // A sprite is passed here because a null icon would disable the image that the driver is about
    // to press.
    button.Show("shelf.1", &_anchor->GetTransform(), "货架", "补货", std::make_shared<Engine::Sprite>("icon"), 1.0f);
    const auto& icon = *button.Object().FindChild("ActionCard/Icon")->GetComponent<Engine::Image>();
    // The press lands on a child image, yet the button component on the root starts the hold, so
    // this covers the route from child to root as well.
    ASSERT_TRUE(driver.Press(icon));
    EXPECT_TRUE(button.IsHolding());
    button.Tick(0.5f);
    driver.Release();
    EXPECT_FALSE(button.IsHolding());
    EXPECT_EQ(button.HoldElapsed(), 0.0f);
    EXPECT_TRUE(_requests.empty());
}

// A null camera is legal at Initialize. The button then uses the main camera, and when no enabled
// camera exists it stays shown with its card hidden.
TEST_F(WorldButtonTest, WithoutACameraTheButtonUsesTheMainCameraOrHidesTheCard) {
    auto& root = _engine.CreateObject("Button");
    BuildButton(root);
    auto& button = *root.GetComponent<InteractionWorldButton>();
    button.Initialize(nullptr);
    ShowOn(button);
    EXPECT_EQ(button.CurrentCamera(), _camera);
    EXPECT_TRUE(button.IsCardVisible());

    // Shutdown allows a second Initialize on the same component, here after the one camera has
    // been disabled.
    button.Shutdown();
    EXPECT_FALSE(button.IsInitialized());
    _camera->SetEnabled(false);
    button.Initialize(nullptr);
    ShowOn(button);
    EXPECT_TRUE(button.IsVisible());
    EXPECT_FALSE(button.IsCardVisible());
}

// Covers the overlay's life in order: a template first, then Initialize, Show and Shutdown, with
// the refusals for steps taken too early or too late.
TEST_F(WorldButtonTest, TheOverlayOwnsOneButtonAndForwardsToIt) {
    auto& overlay = _engine.CreateObject("Overlay").AddComponent<InteractionWorldOverlay>();
    EXPECT_THROW(overlay.Initialize(_camera), Foundation::InvalidOperationError);
    EXPECT_THROW(overlay.SetButtonTemplate(nullptr), Foundation::ArgumentNullError);
    try {
        overlay.Show("shelf.1", &_anchor->GetTransform(), "货架", "补货", nullptr, 1.0f);
        ADD_FAILURE() << "shown before Initialize";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Initialize the world interaction overlay before showing it.");
    }

    // The template is a callback that builds into the root it is given, so the overlay creates its
    // own button instead of taking one over.
    overlay.SetButtonTemplate(std::make_shared<Engine::ObjectTemplate>(
        "ButtonTemplate", [](Engine::SceneObject& root) { BuildButton(root); }));
    overlay.Initialize(_camera);
    ASSERT_NE(overlay.Button(), nullptr);
    EXPECT_EQ(overlay.Button()->Object().Name(), "InteractionWorldButton");
    EXPECT_EQ(overlay.Button()->Object().Parent(), &overlay.Object());
    // Once the overlay has made its button, the template can no longer be replaced.
    EXPECT_THROW(overlay.SetButtonTemplate(std::make_shared<Engine::ObjectTemplate>(
                     "Other", [](Engine::SceneObject& root) { BuildButton(root); })),
                 Foundation::InvalidOperationError);

    // The handler is attached to the overlay's own event, not the button's, so a recorded id
    // proves that the overlay passes the request on.
    std::vector<std::string> requests;
    auto subscription =
        overlay.InteractionRequested().Subscribe([&](const std::string& id) { requests.push_back(id); });
    overlay.Show("shelf.1", &_anchor->GetTransform(), "货架", "补货", nullptr, 0.5f);
    EXPECT_TRUE(overlay.IsVisible());
    overlay.SetExternalHold(true);
    overlay.Tick(0.5f);
    EXPECT_EQ(requests, (std::vector<std::string>{"shelf.1"}));
    overlay.Hide();
    EXPECT_FALSE(overlay.IsVisible());

    // The reference is taken before Shutdown because overlay.Button() is null afterwards; it lets
    // the test ask whether the object still exists without touching it.
    Engine::ObjectRef<Engine::SceneObject> button(&overlay.Button()->Object());
    overlay.Shutdown();
    EXPECT_FALSE(overlay.IsInitialized());
    StepFrames(1);
    EXPECT_FALSE(button.IsAlive()) << "destroyed at the end of the frame while playing";
    EXPECT_EQ(overlay.Button(), nullptr);
}

TEST_F(WorldButtonTest, ThePromptPresenterWritesBothLines) {
    EXPECT_THROW(InteractionPromptPresenter(nullptr), Foundation::ArgumentNullError);
    auto& object = _engine.CreateObject("Prompt");
    auto& target = Engine::UiBuild::Label(object, "Target", "old", Vec2(100.0f, 20.0f));
    auto& view = object.AddComponent<InteractionPromptView>();
    // The second text is left null, so Present has to cope with a view that has just the target
    // line.
    view.SetTexts(&target, nullptr);
    InteractionPromptPresenter presenter(&view);
    presenter.Present("收银台", "结账");
    EXPECT_EQ(target.Text(), "收银台");
    // An empty target overwrites the earlier text; the old line must not linger.
    presenter.Present({}, "结账");
    EXPECT_EQ(target.Text(), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
