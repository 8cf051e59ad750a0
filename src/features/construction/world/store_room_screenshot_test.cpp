// A real frame of the generated store room with a few buildings and the ink outline, in a window: run under a
// virtual display (the construction_world.Screenshot test sets PWK_DISPLAY_TESTS); skipped in the headless run.

#include <gtest/gtest.h>

#include "engine/core/scene_manager.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/construction_world_presenter.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Shared::GridPoseDto;

class StoreRoomScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        OpenWindow(WindowOptions(960, 540), "the construction_world.Screenshot test", "StorePrototype");
    }
};

// Draws the same still scene twice, with and without the outline, and judges the pixels by counts
// rather than against a stored picture, so small rendering differences between machines do not
// fail it.
TEST_F(StoreRoomScreenshot, GeneratedRoomWithBuildingsAndInkOutlines) {
    auto& pipeline = _backend->Pipeline();
    // The cast holds because the feature added is the one made in this very call; the concrete
    // type is needed later to take its shader away.
    auto& outline = static_cast<Rendering::ComicOutlineFeature&>(
        pipeline.AddFeature(std::make_unique<Rendering::ComicOutlineFeature>(
            pipeline.Shaders().Find(Rendering::ComicOutlineFeature::ShaderName))));
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    const auto art = StoreRoomArt::Create();
    // Registered before the presenter is bound, so that the buildings' prefab paths are known to
    // the engine's assets.
    art.RegisterBuildableTemplates(*_engine, *catalog);
    const auto store = StoreRoomScene::Build(_engine->Scenes().ActiveScene(), art);
    auto replica = std::make_shared<Client::ConstructionReplica>();
    Shared::ConstructionSnapshotDto state;
    // One expansion is open, so the picture shows the base room and the first room behind it.
    state.Expansion = Shared::StoreExpansionProgress{1, 1, 1, false, std::nullopt};
    state.Revision = 1;
    // Poses count cells of half a metre: the checkout at 4, -12 belongs to x 2, z -6.
    state.Instances = {
        {"buildable.checkout", "buildable.checkout.basic", GridPoseDto("store.main", 4, -12, 0)},
        {"buildable.shelf.1", "buildable.shelf.ambient.aisle", GridPoseDto("store.main", -8, -2, 0)},
        {"buildable.shelf.2", "buildable.shelf.refrigerated.basic", GridPoseDto("store.main", 8, 0, 2)},
        {"buildable.plant", "buildable.decor.plant", GridPoseDto("store.main", -14, -16, 0)},
    };
    // The one snapshot of this test, applied before the presenters are made; they have to show the
    // room and the buildings from it.
    replica->ApplySnapshot(&state);
    StoreExpansionWorldPresenter expansions(catalog->ExpansionRules(), replica, *store.Buildings, art.ExpansionWall,
                                            store.Shell);
    ConstructionWorldPresenter presenter;
    ConstructionWorldPresenter::Bindings bindings;
    bindings.Parent = &store.Buildings->GetTransform();
    presenter.Bind(_engine->Scenes().ActiveScene(), replica, catalog.get(), bindings);
    // Construction mode's overhead look into the opened rooms.
    expansions.SetConstructionMode(true);

    auto& cameraObject = _engine->CreateObject("Overview Camera");
    // Pitched down by 55 degrees from 19 m up, the middle of the view meets the floor about 19 /
    // tan 55° = 13.3 m ahead, at z -3.7, close to the base room's middle at z -3.
    cameraObject.GetTransform().SetPosition({0.0F, 19.0F, -17.0F});
    cameraObject.GetTransform().SetLocalEulerAngles({55.0F, 0.0F, 0.0F});
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    auto& sun = _engine->CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    sun.AddComponent<Engine::DirectionalLight>();

    _engine->Step(1.0 / 60.0);
    // This only asks for a capture; the next Step draws the frame that is then read. The Step
    // before it lets the new objects go through one frame first.
    _backend->CaptureNextFrame();
    _engine->Step(1.0 / 60.0);
    const std::vector<std::uint8_t> pixels = _backend->CapturedFrame();
    ASSERT_FALSE(pixels.empty());
    SaveCaptured("store-room-screenshot.png");
    // A fatal failure inside a helper returns from the helper alone, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(_backend->Renderer().LastFrame().Passes, 1) << "the outline pass ran";
    EXPECT_GT(_backend->Renderer().LastFrame().Instances, 40) << "the room's parts, drawn in batches";

    // The room fills most of the frame, not the sky's clear colour.
    const auto luminance = [](const std::vector<std::uint8_t>& frame, std::size_t at) {
        // Weighted brightness from 0 to 1 of the pixel whose red byte is at the given index.
        return (0.2126F * frame[at] + 0.7152F * frame[at + 1] + 0.0722F * frame[at + 2]) / 255.0F;
    };
    int sky = 0;
    for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
        // The clear colour in bytes: 0.62, 0.72 and 0.82 times 255 give about 158, 184 and 209. Up
        // to 3 steps of difference per channel still count as sky.
        sky +=
            std::abs(pixels[at] - 158) < 4 && std::abs(pixels[at + 1] - 184) < 4 && std::abs(pixels[at + 2] - 209) < 4
                ? 1
                : 0;
    }
    const int total = _backend->Width() * _backend->Height();
    EXPECT_LT(sky, total / 2);
    // The ink outline darkens thin lines along the edges of the walls and buildings.
    const std::vector<std::uint8_t> outlined = pixels;
    // Kept so that the outline can be switched back on after the comparison frame.
    auto shader = outline.OutlineMaterial()->GetShader();
    // Without a shader the feature should leave the picture as it is; nothing else changes before
    // the next capture, so the difference between the frames is the outline's.
    outline.SetShader(nullptr);
    _backend->CaptureNextFrame();
    _engine->Step(1.0 / 60.0);
    const std::vector<std::uint8_t> plain = _backend->CapturedFrame();
    outline.SetShader(shader);
    // The loop indexes both frames by the size of one, so it must not run on unequal sizes.
    ASSERT_EQ(plain.size(), outlined.size());
    int darkened = 0;
    for (std::size_t at = 0; at + 3 < plain.size(); at += 4) {
        // Signed on purpose: pixels that became lighter do not count. 0.15 is about 38 of 255
        // brightness steps.
        darkened += luminance(plain, at) - luminance(outlined, at) > 0.15F ? 1 : 0;
    }
    EXPECT_GT(darkened, 1000);
    // At 960 x 540 this is 103680 pixels; an effect that darkened whole surfaces would pass the
    // lower bound but not this one.
    EXPECT_LT(darkened, total / 5) << "lines, not a tint";
    presenter.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::World
