// One input script run twice: queued through the headless driver (the input
// system's own queue calls) and pushed as SDL events through SDL's event queue
// and the desktop translator. The actions and frame events must agree frame by frame.

#include "engine/desktop/sdl_input.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input_action.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Both drivers turn positions around with this one size, so their pixels can be compared: mouse y
// 20 becomes 600 - 20 = 580, and a touch at (0.5, 0.25) becomes (400, 450).
constexpr int WindowWidth = 800;
constexpr int WindowHeight = 600;

struct Step {
    enum class Kind { Key, MouseDown, MouseUp, MouseMove, FingerDown, FingerMove, FingerUp, Text, EndFrame };
    explicit Step(Kind kind) : Type(kind) {}
    Kind Type;
    // The headless driver queues `KeyCode` while the SDL driver sends `Scancode`, so the two have
    // to name the same key or the runs drift apart.
    Key KeyCode = Key::None;
    SDL_Scancode Scancode = SDL_SCANCODE_UNKNOWN;
    bool Down = false;
    float X = 0;  // window pixels from the top-left (mouse) or 0..1 (touch)
    float Y = 0;
    // The headless driver marks a free slot with 0, so a finger in the script needs an id other
    // than 0.
    SDL_FingerID Finger = 0;
    std::string Text;
};

Step KeyStep(Key key, SDL_Scancode scancode, bool down) {
    Step step(Step::Kind::Key);
    step.KeyCode = key;
    step.Scancode = scancode;
    step.Down = down;
    return step;
}
Step At(Step::Kind kind, float x, float y, SDL_FingerID finger = 0) {
    Step step(kind);
    step.X = x;
    step.Y = y;
    step.Finger = finger;
    return step;
}
Step Typed(std::string text) {
    Step step(Step::Kind::Text);
    step.Text = std::move(text);
    return step;
}
Step EndFrame() { return Step(Step::Kind::EndFrame); }

const std::vector<Step>& Script() {
    // Eight EndFrame steps cut this into frames 0 to 7, and the test below checks some of them by
    // index, so a step added here can shift those numbers. Frame 3 presses Q before letting go of
    // Escape, which keeps one of the action's two keys down throughout.
    static const std::vector<Step> script = {
        KeyStep(Key::Escape, SDL_SCANCODE_ESCAPE, true),
        EndFrame(),
        EndFrame(),  // held
        KeyStep(Key::Escape, SDL_SCANCODE_ESCAPE, false),
        KeyStep(Key::Escape, SDL_SCANCODE_ESCAPE, true),
        EndFrame(),
        KeyStep(Key::Q, SDL_SCANCODE_Q, true),
        KeyStep(Key::Escape, SDL_SCANCODE_ESCAPE, false),
        EndFrame(),
        KeyStep(Key::Q, SDL_SCANCODE_Q, false),
        KeyStep(Key::W, SDL_SCANCODE_W, true),
        EndFrame(),
        At(Step::Kind::MouseMove, 10, 20),
        At(Step::Kind::MouseDown, 10, 20),
        At(Step::Kind::MouseUp, 30, 590),
        EndFrame(),
        At(Step::Kind::FingerDown, 0.5f, 0.25f, 11),
        At(Step::Kind::FingerDown, 0.1f, 0.9f, 12),
        At(Step::Kind::FingerMove, 0.6f, 0.25f, 11),
        At(Step::Kind::FingerUp, 0.6f, 0.25f, 11),
        EndFrame(),
        At(Step::Kind::FingerDown, 0.2f, 0.5f, 13),  // takes pointer 0 again
        Typed("房间"),
        EndFrame(),
    };
    return script;
}

struct FrameRecord {
    bool ClosePressed, CloseHeld, CloseReleased, WalkHeld;
    // A running total since the start of the script, not a count per frame, so a missed or extra
    // call shows in the later frames too.
    int Performed;
    std::vector<PointerInputEvent> Pointers;
    std::vector<std::string> Text;
    // Compares member by member and the vectors in order, so events that arrive in another order
    // within a frame also count as a difference.
    bool operator==(const FrameRecord&) const = default;
};

// Runs the script against a fresh input system; `feed` delivers one step.
std::vector<FrameRecord> RunScript(const std::function<void(const Step&, InputSystem&)>& feed) {
    InputSystem input([](std::exception_ptr) {});
    InputAction close(input, "CloseSettings");
    close.AddBinding(Key::Escape).AddBinding(Key::Q);
    InputAction walk(input, "Walk");
    walk.AddBinding(Key::W);
    close.Enable();
    walk.Enable();
    int performed = 0;
    auto subscription = close.Performed().Subscribe([&](InputAction&) { ++performed; });
    std::vector<FrameRecord> frames;
    for (const Step& step : Script()) {
        if (step.Type != Step::Kind::EndFrame) {
            feed(step, input);
            continue;
        }
        // What was fed since the previous EndFrame lands in this update. The states are read after
        // it, so a record describes the frame that the steps before it made.
        input.Update();
        frames.push_back({close.WasPressedThisFrame(), close.IsPressed(), close.WasReleasedThisFrame(),
                          walk.IsPressed(), performed, input.FramePointerEvents(), input.FrameText()});
    }
    return frames;
}

// The headless driver numbers the script's fingers itself: lowest free pointer id first.
void HeadlessDriver(const Step& step, InputSystem& input, std::vector<SDL_FingerID>& fingers) {
    const float h = static_cast<float>(WindowHeight);
    const float w = static_cast<float>(WindowWidth);
    // Finds a finger's pointer id, its index in `fingers`. A known finger keeps its slot; a new
    // one going down takes the lowest slot holding 0, else one added at the end. In the script, 11
    // and 12 give [11, 12], lifting 11 leaves [0, 12], and 13 then makes it [13, 12], so it is
    // pointer 0.
    auto pointerOf = [&](SDL_FingerID finger, bool down) {
        for (std::size_t i = 0; i < fingers.size(); ++i) {
            if (fingers[i] == finger) return static_cast<std::int32_t>(i);
        }
        if (down) {
            for (std::size_t i = 0; i < fingers.size(); ++i) {
                if (fingers[i] == 0) {
                    fingers[i] = finger;
                    return static_cast<std::int32_t>(i);
                }
            }
            fingers.push_back(finger);
            return static_cast<std::int32_t>(fingers.size() - 1);
        }
        return -1;
    };
    switch (step.Type) {
        case Step::Kind::Key:
            input.QueueKey(step.KeyCode, step.Down);
            break;
        case Step::Kind::MouseMove:
            input.QueuePointer({MousePointerId, PointerPhase::Move, PointerButton::Left, {step.X, h - step.Y}});
            break;
        case Step::Kind::MouseDown:
            input.QueuePointer({MousePointerId, PointerPhase::Down, PointerButton::Left, {step.X, h - step.Y}});
            break;
        case Step::Kind::MouseUp:
            // Mouse positions are already pixels, so y alone is turned around: the release at (30,
            // 590) is queued as (30, 10).
            input.QueuePointer({MousePointerId, PointerPhase::Up, PointerButton::Left, {step.X, h - step.Y}});
            break;
        case Step::Kind::FingerDown:
        case Step::Kind::FingerMove:
        case Step::Kind::FingerUp: {
            const std::int32_t id = pointerOf(step.Finger, step.Type == Step::Kind::FingerDown);
            const PointerPhase phase = step.Type == Step::Kind::FingerDown ? PointerPhase::Down
                                       : step.Type == Step::Kind::FingerUp ? PointerPhase::Up
                                                                           : PointerPhase::Move;
            input.QueuePointer({id, phase, PointerButton::Left, {step.X * w, (1.0f - step.Y) * h}});
            // Cleared once the event is queued, and set to 0 instead of erased, so the other
            // fingers keep their ids: 12 stays pointer 1 when 11 lifts. An up must follow its
            // finger's down, because the id is an index here.
            if (step.Type == Step::Kind::FingerUp) fingers[static_cast<std::size_t>(id)] = 0;
            break;
        }
        case Step::Kind::Text:
            input.QueueText(step.Text);
            break;
        case Step::Kind::EndFrame:
            break;
    }
}

class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(SdlEvents, InputThroughSdlEventsReachesTheActionsLikeTheHeadlessDriver) {
    // One translator serves the whole script, because the fingers' pointer ids have to last from
    // step to step and from frame to frame.
    SdlInputTranslator translator;
    auto sdl = [&](const Step& step, InputSystem& input) {
        SDL_Event event{};
        switch (step.Type) {
            case Step::Kind::Key:
                event.type = step.Down ? SDL_KEYDOWN : SDL_KEYUP;
                // The key symbol is left unset, so the key can be recognised by its physical
                // position alone.
                event.key.keysym.scancode = step.Scancode;
                break;
            case Step::Kind::MouseMove:
                event.type = SDL_MOUSEMOTION;
                event.motion.x = static_cast<Sint32>(step.X);
                event.motion.y = static_cast<Sint32>(step.Y);
                break;
            case Step::Kind::MouseDown:
            case Step::Kind::MouseUp:
                event.type = step.Type == Step::Kind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.button = SDL_BUTTON_LEFT;
                event.button.x = static_cast<Sint32>(step.X);
                event.button.y = static_cast<Sint32>(step.Y);
                break;
            case Step::Kind::FingerDown:
            case Step::Kind::FingerMove:
            case Step::Kind::FingerUp:
                event.type = step.Type == Step::Kind::FingerDown ? SDL_FINGERDOWN
                             : step.Type == Step::Kind::FingerUp ? SDL_FINGERUP
                                                                 : SDL_FINGERMOTION;
                event.tfinger.fingerId = step.Finger;
                event.tfinger.x = step.X;
                event.tfinger.y = step.Y;
                break;
            case Step::Kind::Text:
                event.type = SDL_TEXTINPUT;
                // The event holds a fixed-size buffer: longer text would be cut and still
                // terminated. The script's text takes six bytes in UTF-8 and fits.
                SDL_strlcpy(event.text.text, step.Text.c_str(), sizeof event.text.text);
                break;
            case Step::Kind::EndFrame:
                return;
        }
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. A failed assertion leaves this lambda, not the test.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event polled;
        // Empties the queue before the next step, so this one is translated before RunScript calls
        // Update. SDL may have queued events of its own, hence a loop whose results are not
        // checked.
        while (SDL_PollEvent(&polled) != 0) {
            translator.Translate(polled, input, WindowWidth, WindowHeight);
        }
    };
    std::vector<SDL_FingerID> fingers;
    const auto headless =
        RunScript([&](const Step& step, InputSystem& input) { HeadlessDriver(step, input, fingers); });
    const auto desktop = RunScript(sdl);
    // The headless run is checked by itself first, since two runs that are wrong in the same way
    // would still agree.
    ASSERT_EQ(headless.size(), 8u);
    EXPECT_TRUE(headless[0].ClosePressed);
    // Escape performs the action in frame 0 and, after a release and a new press, again in frame
    // 2; holding it through frame 1 adds nothing.
    EXPECT_EQ(headless[2].Performed, 2);
    EXPECT_EQ(headless[6].Pointers.size(), 4u);
    ASSERT_EQ(desktop.size(), headless.size());
    for (std::size_t i = 0; i < headless.size(); ++i) {
        EXPECT_EQ(desktop[i], headless[i]) << "frame " << i;
    }
}

TEST_F(SdlEvents, KeyRepeatsAndUnmappedKeysQueueNothing) {
    InputSystem input([](std::exception_ptr) {});
    SdlInputTranslator translator;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_F7;
    // True although nothing gets queued: the result says that this was an input event, not that it
    // had an effect.
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    event.key.keysym.scancode = SDL_SCANCODE_A;
    event.key.repeat = 1;
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    input.Update();
    EXPECT_TRUE(input.FrameKeyEvents().empty());
    // SDL's scancode for 0 comes after the one for 9, so the digits are not in numeric order and
    // both ends are worth checking.
    EXPECT_EQ(KeyFromScancode(SDL_SCANCODE_0), Key::Digit0);
    EXPECT_EQ(KeyFromScancode(SDL_SCANCODE_9), Key::Digit9);
    EXPECT_EQ(KeyFromScancode(SDL_SCANCODE_Z), Key::Z);
}

// The input method's text editing events become the composition; the committed text ends it.
TEST_F(SdlEvents, TextEditingIsTheCompositionUntilTheTextIsCommitted) {
    InputSystem input([](std::exception_ptr) {});
    SdlInputTranslator translator;
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    SDL_strlcpy(event.edit.text, "ni", sizeof event.edit.text);
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    input.Update();
    EXPECT_EQ(input.Composition(), "ni");
    EXPECT_TRUE(input.ComposingText());
    EXPECT_TRUE(input.FrameText().empty());
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, "你", sizeof event.text.text);
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    input.Update();
    EXPECT_EQ(input.Composition(), "");
    EXPECT_EQ(input.FrameText(), (std::vector<std::string>{"你"}));
    input.Update();
    // ComposingText outlasts the composition by one update: the commit came with the second
    // update, it is still true after the third and false after the fourth.
    EXPECT_TRUE(input.ComposingText()) << "the frame right after the composition ended";
    input.Update();
    EXPECT_FALSE(input.ComposingText());
}

TEST_F(SdlEvents, ControllerButtonsStickAndRelativeMouseMotion) {
    InputSystem input([](std::exception_ptr) {});
    SdlInputTranslator translator;
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    event.cbutton.button = SDL_CONTROLLER_BUTTON_GUIDE;  // unmapped
    EXPECT_TRUE(translator.Translate(event, input, WindowWidth, WindowHeight));
    event = {};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    event.caxis.value = -32768;  // fully up
    translator.Translate(event, input, WindowWidth, WindowHeight);
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 4;
    // SDL counts y downwards for the mouse and the stick, the engine upwards: 3 here is expected
    // as -3, and the axis value -32768 above as 1.
    event.motion.yrel = 3;
    translator.Translate(event, input, WindowWidth, WindowHeight);
    input.Update();
    EXPECT_TRUE(input.IsKeyDown(Key::GamepadSouth));
    EXPECT_EQ(input.FrameKeyEvents().size(), 1u);
    EXPECT_EQ(input.GamepadLeftStick(), Vec2(0.0f, 1.0f));
    EXPECT_EQ(input.MouseDelta(), Vec2(4.0f, -3.0f));

    struct Case {
        Vec2 Raw;
        Vec2 Expected;
    };
    // One case for each range: 0.1 lies under the dead zone, 0.525 gives (0.525 - 0.125) / 0.8 =
    // 0.5 with its sign kept, and 0.95 is past 0.925 and so counts as full.
    const Case cases[] = {{Vec2(0.1f, 0.0f), Vec2(0.0f)},
                          {Vec2(0.0f, -0.525f), Vec2(0.0f, -0.5f)},
                          {Vec2(0.95f, 0.0f), Vec2(1.0f, 0.0f)}};
    for (const auto& c : cases) {
        const Vec2 value = ApplyStickDeadZone(c.Raw);
        EXPECT_NEAR(value.x, c.Expected.x, 1e-5f);
        EXPECT_NEAR(value.y, c.Expected.y, 1e-5f);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
