// One touch and mouse script for construction mode run twice: queued through the headless driver (the input
// system's own queue calls) and pushed as SDL events through SDL's queue and the desktop translator. A tap
// selects, a drag pans, a pinch zooms within 8..28 m, and both runs leave the mode in the same state frame by
// frame.

#include "features/construction/scene/construction_frame_input.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/desktop/sdl_input.hpp"
#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Scene {
namespace {

using Mode::ConstructionModeState;
using Shared::GridPoseDto;

// Both runs use this size, so script fractions become the same pixels: 0.05 of the width is 96 px
// and 0.002 is 3.84 px.
constexpr int Width = 1920;
constexpr int Height = 1080;

// One script entry in units that neither run uses directly: each feed turns the fractions into its
// own pixels or SDL fields. Fields that a kind does not need keep their defaults.
struct Step {
    enum class Kind { Key, FingerDown, FingerMove, FingerUp, MouseDown, MouseMove, MouseUp, EndFrame } Type;
    float X = 0;  // 0..1 from the left
    float Y = 0;  // 0..1 from the top
    SDL_FingerID Finger = 0;
    bool Down = false;
};

// These helpers fill Step by position (kind, x, y, finger, down), so reordering its fields would
// change what they build.
Step Key(bool down) { return {Step::Kind::Key, 0, 0, 0, down}; }
Step Finger(Step::Kind kind, SDL_FingerID finger, float x, float y) { return {kind, x, y, finger, false}; }
Step Mouse(Step::Kind kind, float x, float y) { return {kind, x, y, 0, false}; }
Step End() { return {Step::Kind::EndFrame}; }

// The EndFrame entries decide the frame numbers the test checks: 0 and 1 are the key, 2 to 4 the
// one-finger drag, 5 to 7 the pinch, 8 to 10 the mouse, 11 and 12 the tap. Inserting an End shifts
// every index after it.
const std::vector<Step>& Script() {
    using K = Step::Kind;
    // Built once and shared, so both runs read the very same steps. The pinch goes from 0.10 to
    // 0.70 of the width, 192 px to 1344 px apart, and the tap moves only 3.84 px between down and
    // up.
    static const std::vector<Step> script = {
        Key(true), End(), Key(false), End(),
        // A one-finger drag of 96 px pans.
        Finger(K::FingerDown, 11, 0.5f, 0.5f), End(), Finger(K::FingerMove, 11, 0.55f, 0.5f), End(),
        Finger(K::FingerUp, 11, 0.55f, 0.5f), End(),
        // Two fingers spread 1,150 px: the zoom stops at the lowest height.
        Finger(K::FingerDown, 21, 0.45f, 0.5f), Finger(K::FingerDown, 22, 0.55f, 0.5f), End(),
        Finger(K::FingerMove, 21, 0.15f, 0.5f), Finger(K::FingerMove, 22, 0.85f, 0.5f), End(),
        Finger(K::FingerUp, 21, 0.15f, 0.5f), Finger(K::FingerUp, 22, 0.85f, 0.5f), End(),
        // A mouse drag pans back.
        Mouse(K::MouseMove, 0.5f, 0.5f), Mouse(K::MouseDown, 0.5f, 0.5f), End(), Mouse(K::MouseMove, 0.45f, 0.5f),
        End(), Mouse(K::MouseUp, 0.45f, 0.5f), End(),
        // A tap within the threshold selects the building under it.
        Finger(K::FingerDown, 31, 0.5f, 0.5f), End(), Finger(K::FingerUp, 31, 0.502f, 0.5f), End(),
    };
    return script;
}

// What the two runs are compared by after each tick. The defaulted comparison is exact for the
// floats too, so the runs may not differ even by rounding.
struct Frame {
    ConstructionModeState State;
    float X, Y, Z;
    std::optional<std::string> Moving;
    bool operator==(const Frame&) const = default;
};

// Plays the script against a fresh replica, scene, mode, input system and reader, so nothing
// carries over from one run to the next except what the feed itself captures. The feed only queues
// input; the frame is advanced here, the same way for both runs.
std::vector<Frame> RunScript(const std::function<void(const Step&, Engine::InputSystem&)>& feed) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    Client::ConstructionReplica replica;
    Shared::ConstructionSnapshotDto snapshot;
    snapshot.Expansion = Shared::StoreExpansionProgress{};
    snapshot.Revision = 1;
    snapshot.Instances = {{"shelf.a", "buildable.shelf.ambient.basic", GridPoseDto("store.main", 0, 0, 0)}};
    replica.ApplySnapshot(&snapshot);
    Mode::Testing::RecordingScene scene;
    scene.Player = Mode::WorldPoint{0.0f, 0.0f, -2.0f};
    // Set for the whole run, so a drag or pinch mistaken for a tap would have a building to select
    // and would show up in the recorded state.
    scene.BuildingUnderPointer = "shelf.a";
    Mode::Testing::ScriptedGateway gateway;
    Mode::ConstructionModeController mode(&scene, catalog.get(), &replica, &gateway, nullptr, nullptr);
    Engine::InputSystem input([](std::exception_ptr) {});
    // One reader for all frames, because it must remember which fingers are down between one Read
    // and the next.
    ConstructionFrameInputReader reader;
    std::vector<Frame> frames;
    for (const Step& step : Script()) {
        // Steps pile up in the input system until an EndFrame. That is how both fingers of the
        // pinch land in one frame, and why the feed never receives an EndFrame.
        if (step.Type != Step::Kind::EndFrame) {
            feed(step, input);
            continue;
        }
        // Update has to come before Read, which sees the events of the frame just begun; the state
        // is recorded after the tick, so each entry shows the effect of its own frame's input.
        input.Update();
        mode.Tick(0.016f, reader.Read(input, Width, Height));
        const auto at = mode.Camera().Position();
        frames.push_back({mode.State(), at.X, at.Y, at.Z, mode.MovingInstanceId()});
    }
    return frames;
}

class ConstructionFrameInputTest : public ::testing::Test {
protected:
    // SDL_PushEvent and SDL_PollEvent need the events subsystem. A failed assertion here keeps the
    // test body from running.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(ConstructionFrameInputTest, TheSameScriptThroughTheHeadlessDriverAndThroughSdlEventsAgrees) {
    // Slot i holds the finger that owns pointer i, and 0 marks a free slot, so script finger ids
    // must not be 0. It lives outside the feed because a finger keeps its slot over several steps.
    std::vector<SDL_FingerID> fingers;
    const auto headless = RunScript([&](const Step& step, Engine::InputSystem& input) {
        // The script measures Y from the top, while the engine's pointer positions count from the
        // bottom, hence the flip: Y = 0.25 would become 0.75 * 1080 = 810.
        const Engine::Vec2 at(step.X * Width, (1.0f - step.Y) * Height);
        // Gives a known finger its slot, a new one the lowest free slot, or a new slot at the end.
        // In the script 11 gets 0, then 21 and 22 get 0 and 1, and 31 gets 0 again.
        const auto pointer = [&](SDL_FingerID finger) {
            for (std::size_t i = 0; i < fingers.size(); ++i) {
                if (fingers[i] == finger) return static_cast<std::int32_t>(i);
            }
            for (std::size_t i = 0; i < fingers.size(); ++i) {
                if (fingers[i] == 0) {
                    fingers[i] = finger;
                    return static_cast<std::int32_t>(i);
                }
            }
            fingers.push_back(finger);
            return static_cast<std::int32_t>(fingers.size() - 1);
        };
        using K = Step::Kind;
        using Engine::PointerPhase;
        const auto queue = [&](std::int32_t id, PointerPhase phase) {
            input.QueuePointer({id, phase, Engine::PointerButton::Left, at});
        };
        switch (step.Type) {
            case K::Key: input.QueueKey(Engine::Key::B, step.Down); break;
            case K::FingerDown: queue(pointer(step.Finger), PointerPhase::Down); break;
            case K::FingerMove: queue(pointer(step.Finger), PointerPhase::Move); break;
            case K::FingerUp: {
                const std::int32_t id = pointer(step.Finger);
                queue(id, PointerPhase::Up);
                // Freed only after the Up is queued under the same id. Left occupied, the slot
                // would push the next finger to a higher pointer number.
                fingers[static_cast<std::size_t>(id)] = 0;
                break;
            }
            case K::MouseDown: queue(Engine::MousePointerId, PointerPhase::Down); break;
            case K::MouseMove: queue(Engine::MousePointerId, PointerPhase::Move); break;
            case K::MouseUp: queue(Engine::MousePointerId, PointerPhase::Up); break;
            case K::EndFrame: break;
        }
    });

    // One translator for the whole run, as it sees a finger's down, move and up in separate calls.
    Engine::Desktop::SdlInputTranslator translator;
    const auto desktop = RunScript([&](const Step& step, Engine::InputSystem& input) {
        SDL_Event event{};
        using K = Step::Kind;
        switch (step.Type) {
            case K::Key:
                event.type = step.Down ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.keysym.scancode = SDL_SCANCODE_B;
                break;
            case K::FingerDown:
            case K::FingerMove:
            case K::FingerUp:
                event.type = step.Type == K::FingerDown ? SDL_FINGERDOWN
                             : step.Type == K::FingerUp ? SDL_FINGERUP
                                                        : SDL_FINGERMOTION;
                event.tfinger.fingerId = step.Finger;
                // SDL gives touch positions as fractions of the window but mouse positions in
                // pixels, so only the mouse cases multiply by the size.
                event.tfinger.x = step.X;
                event.tfinger.y = step.Y;
                break;
            case K::MouseMove:
                event.type = SDL_MOUSEMOTION;
                // The casts lose nothing for this script: 0.5 gives 960 and 540, and 0.45 gives
                // 864. A fraction that falls between pixels would be cut here but not in the
                // headless run, and the exact comparison would fail.
                event.motion.x = static_cast<Sint32>(step.X * Width);
                event.motion.y = static_cast<Sint32>(step.Y * Height);
                break;
            case K::MouseDown:
            case K::MouseUp:
                event.type = step.Type == K::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.button = SDL_BUTTON_LEFT;
                event.button.x = static_cast<Sint32>(step.X * Width);
                event.button.y = static_cast<Sint32>(step.Y * Height);
                break;
            case K::EndFrame:
                return;
        }
        // 1 means the event was queued; 0 means a filter dropped it and a negative value is an
        // error. A failure leaves only this lambda, not the test.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event polled;
        // Drains the queue after each step, so events reach the input system in script order and
        // before the next EndFrame.
        while (SDL_PollEvent(&polled) != 0) {
            translator.Translate(polled, input, Width, Height);
        }
    });

    // Stops the test before the fixed indices below could read past the end.
    ASSERT_EQ(headless.size(), 13u);
    EXPECT_EQ(headless[0].State, ConstructionModeState::CatalogOpen);
    EXPECT_FLOAT_EQ(headless[1].Y, 18.0f);
    EXPECT_LT(headless[4].X, headless[1].X) << "a drag to the right pans the camera west";
    EXPECT_FLOAT_EQ(headless[7].Y, 8.0f) << "the pinch stops at the lowest height";
    EXPECT_GT(headless[10].X, headless[7].X) << "the mouse drag pans back";
    // Covers the finger drag and the pinch as well, since a selection by any of them would have
    // changed the state by now.
    EXPECT_EQ(headless[10].State, ConstructionModeState::CatalogOpen) << "a drag selects nothing";
    EXPECT_EQ(headless[12].State, ConstructionModeState::PreviewMove) << "the tap selects";
    EXPECT_EQ(headless[12].Moving, "shelf.a");
    ASSERT_EQ(desktop.size(), headless.size());
    for (std::size_t i = 0; i < headless.size(); ++i) {
        // The headless run was checked against expected values above, so equality carries those
        // checks over to the SDL run.
        EXPECT_EQ(desktop[i], headless[i]) << "frame " << i;
    }
}

// Feeds the input system directly, so it needs no SDL fixture.
TEST(ConstructionFrameInputReaderTest, FingersHeldWithoutEventsStayStationaryAndKeysCountOnlyWhenPressed) {
    Engine::InputSystem input([](std::exception_ptr) {});
    ConstructionFrameInputReader reader;
    input.QueuePointer({0, Engine::PointerPhase::Down, Engine::PointerButton::Left, {100, 100}});
    input.QueuePointer({0, Engine::PointerPhase::Move, Engine::PointerButton::Left, {120, 100}});
    input.QueueKey(Engine::Key::E, true);
    input.Update();
    // The limit of 110 lies between the two queued positions: OverUi comes out true only if the
    // check is given the latest one, 120, and not the press at 100.
    auto frame = reader.Read(input, Width, Height, [](Mode::ScreenPoint p) { return p.X > 110; });
    ASSERT_EQ(frame.Touches.size(), 1u);
    EXPECT_EQ(frame.Touches[0].Phase, Mode::TouchPhase::Began) << "down and move in one frame is a press";
    EXPECT_FLOAT_EQ(frame.Touches[0].Position.X, 120.0f);
    EXPECT_TRUE(frame.Touches[0].OverUi);
    EXPECT_TRUE(frame.TurnClockwise);
    EXPECT_FALSE(frame.MouseState.has_value()) << "no mouse until it reports";

    input.QueueKey(Engine::Key::E, false);
    input.Update();
    // No pointer event was queued for this frame, so the touch can only come from the fingers the
    // reader remembers.
    frame = reader.Read(input, Width, Height);
    ASSERT_EQ(frame.Touches.size(), 1u);
    EXPECT_EQ(frame.Touches[0].Phase, Mode::TouchPhase::Stationary);
    EXPECT_FALSE(frame.TurnClockwise);

    input.QueuePointer({0, Engine::PointerPhase::Up, Engine::PointerButton::Left, {120, 100}});
    input.Update();
    frame = reader.Read(input, Width, Height);
    ASSERT_EQ(frame.Touches.size(), 1u);
    EXPECT_EQ(frame.Touches[0].Phase, Mode::TouchPhase::Ended);
    input.Update();
    // Ended is reported for one frame only; after that the finger is forgotten instead of turning
    // stationary.
    EXPECT_TRUE(reader.Read(input, Width, Height).Touches.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Scene
