// The window as a first-person game uses it, in a real window (skipped without a display; the CTest entry
// engine_desktop.Screenshot runs it under xvfb-run): a mesh without a material is drawn, repeated boxes are drawn
// together each where and in the colour it is, and the mouse looks only while it is captured.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

class DesktopWindow : public Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        OpenWindow(WindowOptions(640, 360), "the engine_desktop.Screenshot test");
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        _scene = BuildPreviewScene(*_engine, *_backend, {});
        _scene.Panel->SetActive(false);  // it stands in front of the box here
    }

    void TearDown() override {
        if (_backend != nullptr) {
            _backend->SetMouseCaptured(false);
        }
    }

    // The mouse moved by (dx, dy) window pixels (y down), as SDL reports it; one frame.
    Vec2 MoveMouse(int dx, int dy) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(_backend->Window());
        event.motion.x = 320 + dx;
        event.motion.y = 180 + dy;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        _engine->Step(1.0 / 60.0);
        return _engine->Input().MouseDelta();
    }

    PreviewScene _scene;
};

TEST_F(DesktopWindow, AMeshWithoutAMaterialIsDrawnInTheDefaultOne) {
    auto* renderer = _scene.Box->GetComponent<MeshRenderer>();
    const auto centre = _scene.MainCamera->WorldToScreenPoint(_scene.Box->GetTransform().Position(),
                                                              _backend->Width(), _backend->Height());
    ASSERT_TRUE(centre);
    const int x = static_cast<int>(centre->x);
    const int y = _backend->Height() - 1 - static_cast<int>(centre->y);
    renderer->SetEnabled(false);
    const auto absent = Frame();
    renderer->SetEnabled(true);
    renderer->SetSharedMaterials({});
    const auto bare = Frame();
    Save(bare, "desktop-default-material.png");
    const auto* without = Pixel(absent, x, y);
    const auto* drawn = Pixel(bare, x, y);
    const int change =
        std::abs(drawn[0] - without[0]) + std::abs(drawn[1] - without[1]) + std::abs(drawn[2] - without[2]);
    EXPECT_GT(change, 30) << "the box is not drawn without its material";
    // Lit grey: the channels stay together.
    EXPECT_LE(std::abs(drawn[0] - drawn[1]) + std::abs(drawn[1] - drawn[2]), 30);
    // A slot left empty draws too.
    renderer->SetSharedMaterials({nullptr});
    const auto slotted = Frame();
    EXPECT_EQ(Pixel(slotted, x, y)[0], drawn[0]);
}

TEST_F(DesktopWindow, RepeatedBoxesDrawInOneBatchEachWhereAndInTheColourItIs) {
    _scene.Box->SetActive(false);
    Frame();
    const auto before = _backend->Renderer().LastFrame();
    auto lit = _backend->Pipeline().Shaders().Find("Pellowick/Lit");
    SceneObject& row = _engine->CreateObject("Row");
    const Vec4 colours[3] = {{0.9f, 0.1f, 0.1f, 1.0f}, {0.1f, 0.9f, 0.1f, 1.0f}, {0.1f, 0.1f, 0.9f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        AddBoxPart(row, "Part", {static_cast<float>(i - 1) * 1.4f, 0.5f, 0.0f}, Vec3(0.8f),
                   FlatMaterial(lit, "Flat", colours[i]), false);
    }
    AddBoxPart(row, "Behind", {0.0f, 1.0f, -8.0f}, Vec3(1.0f), FlatMaterial(lit, "Flat", colours[0]), false);
    const auto frame = Frame();
    Save(frame, "desktop-box-row.png");
    const auto& drawn = _backend->Renderer().LastFrame();
    EXPECT_EQ(drawn.DrawCalls, before.DrawCalls + 1) << "three boxes, one draw";
    EXPECT_EQ(drawn.Instances, before.Instances + 3);
    EXPECT_EQ(drawn.Culled, before.Culled + 1) << "the box behind the camera";
    for (int i = 0; i < 3; ++i) {
        const auto at = _scene.MainCamera->WorldToScreenPoint({static_cast<float>(i - 1) * 1.4f, 0.5f, 0.0f},
                                                              _backend->Width(), _backend->Height());
        ASSERT_TRUE(at);
        const auto* pixel = Pixel(frame, static_cast<int>(at->x), _backend->Height() - 1 - static_cast<int>(at->y));
        EXPECT_GT(pixel[i], pixel[(i + 1) % 3] + 40) << "box " << i << " in its own colour";
        EXPECT_GT(pixel[i], pixel[(i + 2) % 3] + 40) << "box " << i << " in its own colour";
    }
}

TEST_F(DesktopWindow, TheMouseLooksOnlyWhileCaptured) {
    // Released (the default): the cursor points; its motion turns nothing.
    EXPECT_FALSE(_backend->MouseCaptured());
    EXPECT_EQ(MoveMouse(5, 3), Vec2(0.0f));
    bool pointed = false;
    for (const auto& event : _engine->Input().FramePointerEvents()) {
        pointed = pointed || (event.PointerId == MousePointerId && event.Phase == PointerPhase::Move);
    }
    EXPECT_TRUE(pointed) << "the cursor's moves still reach the UI";

    // Captured: relative mouse mode, and the motion is the look (y up).
    ASSERT_TRUE(_backend->SetMouseCaptured(true)) << SDL_GetError();
    EXPECT_TRUE(_backend->MouseCaptured());
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    EXPECT_EQ(MoveMouse(5, 3), Vec2(5.0f, -3.0f));

    // Released again: the cursor shows and stops looking.
    EXPECT_TRUE(_backend->SetMouseCaptured(false));
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(MoveMouse(-4, 2), Vec2(0.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
