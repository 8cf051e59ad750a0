// The outfit preview's stage: built once per set of arguments, gone on release, turned by dragging.

#include "features/personal/ui/wardrobe_preview.hpp"

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/personal/ui/wardrobe_preview_foot_plant.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

class WardrobePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        _engine.Scenes().Register("Main", [](Engine::Scene) {});
        _engine.Start("Main");
        auto& canvas = _engine.CreateObject("UI");
        Engine::UiBuild::Canvas(canvas);
        // The texture sizes expected below follow from this 200 x 400 rect: 400 x 800 for the full
        // body is twice each side, and the upper body's width of 600 is three times 200.
        auto& rect = Engine::UiBuild::Rect(canvas, "Preview", Engine::Vec2(200.0f, 400.0f));
        _image = &rect.Object().AddComponent<Engine::RawImage>();
        _preview = &_image->Object().AddComponent<WardrobePreview>();
    }

    // Counts stages by name among the scene's roots rather than asking the preview, so a stage the
    // preview has let go of but not destroyed is still counted.
    std::size_t Stages() {
        std::size_t count = 0;
        for (auto* root : _engine.Scenes().ActiveScene().RootObjects())
            count += root->Name() == "WardrobePreviewStage" ? 1 : 0;
        return count;
    }

    Engine::EngineInstance _engine{Engine::Testing::TestOptions()};
    Engine::RawImage* _image = nullptr;
    WardrobePreview* _preview = nullptr;
    // One template shared by the calls of a test, so repeated calls pass the very same pointer.
    std::shared_ptr<const Engine::ObjectTemplate> _chef = std::make_shared<Engine::ObjectTemplate>(
        "outfit-chef",
        [](Engine::SceneObject& root) { root.CreateChild("Body").AddComponent<Engine::MeshRenderer>(); });
};

TEST_F(WardrobePreviewTest, TheSameArgumentsKeepTheStage) {
    _preview->ShowModel(_chef, nullptr, false);
    ASSERT_TRUE(_preview->HasStage());
    const auto texture = _preview->Texture();
    EXPECT_EQ(texture->Width(), 400);
    EXPECT_EQ(texture->Height(), 800);
    // The mask has just the stage layer's bit, so the stage camera draws nothing of the rest of
    // the scene.
    EXPECT_EQ(_preview->StageCamera()->CullingMask(), 1u << WardrobePreview::StageLayer);
    EXPECT_EQ(_preview->Model()->Layer(), WardrobePreview::StageLayer);
    const auto* body = _preview->Model()->Child(0).GetComponent<Engine::MeshRenderer>();
    EXPECT_EQ(body->Layer(), WardrobePreview::StageLayer);  // what the stage camera's mask is matched against
    EXPECT_EQ(body->Shadows(), Engine::ShadowMode::Off);
    _preview->ShowModel(_chef, nullptr, false);
    // This compares pointers: a rebuilt stage with a texture of equal size would fail here.
    EXPECT_EQ(_preview->Texture(), texture);
    EXPECT_EQ(_image->Texture(), texture);  // the image shows what the stage camera draws

    _preview->ShowModel(_chef, nullptr, true);  // upper body: a new stage
    EXPECT_EQ(_preview->Texture()->Width(), 600);
    // The replaced stage is counted only after a step, which gives its destruction time to finish;
    // a count of 1 shows that the old one went and the new one stayed.
    _engine.Step(0.01);
    EXPECT_EQ(Stages(), 1u);
}

TEST_F(WardrobePreviewTest, NoModelOrDisablingLeavesNoStage) {
    _preview->ShowModel(_chef, nullptr, false);
    // A null template releases the stage at once as far as HasStage tells, and the image is both
    // disabled and emptied so that it keeps no stale texture.
    _preview->ShowModel(nullptr, nullptr, false);
    EXPECT_FALSE(_preview->HasStage());
    EXPECT_FALSE(_image->Enabled());
    EXPECT_FALSE(_image->Texture());
    _engine.Step(0.01);
    EXPECT_EQ(Stages(), 0u);

    // Showing a model again first proves that the preview still works after a release, and gives
    // the disabling below a stage to remove.
    _preview->ShowModel(_chef, nullptr, false);
    _preview->SetEnabled(false);
    EXPECT_FALSE(_preview->HasStage());
    _engine.Step(0.01);
    EXPECT_EQ(Stages(), 0u);
}

TEST_F(WardrobePreviewTest, OnlyTheFullBodyPoseIsPlantedOnItsFeet) {
    const auto rigged = std::make_shared<Engine::ObjectTemplate>(
        "outfit-chef", [](Engine::SceneObject& root) { root.AddComponent<Engine::Animation::Animator>(); });
    const auto controller = std::make_shared<Engine::Animation::AnimatorController>("Idle");
    // The same preview goes from full body to upper body, so the second round also shows that the
    // planted model of the first is not reused.
    for (const bool upperBody : {false, true}) {
        _preview->ShowModel(rigged, controller, upperBody);
        EXPECT_EQ(_preview->Model()->GetComponent<WardrobePreviewFootPlant>() != nullptr, !upperBody) << upperBody;
    }
}

TEST_F(WardrobePreviewTest, DraggingTurnsTheModel) {
    _preview->ShowModel(_chef, nullptr, false);
    EXPECT_FLOAT_EQ(_preview->Yaw(), -12.0f);
    Engine::PointerEventData drag;
    drag.Delta = Engine::Vec2(100.0f, 30.0f);
    _preview->OnDrag(drag);
    // Dragging 100 to the right takes 35 degrees off the yaw (0.35 per unit): -12 - 35 = -47. The
    // vertical 30 adds nothing.
    EXPECT_FLOAT_EQ(_preview->Yaw(), -47.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Client
