// The tutorial's focus frame over UI elements and its highlight of world objects, headless.

#include "features/progression/guidance/ui/tutorial_highlight.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "engine/render/mesh.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

using Engine::Vec2;

// Without the fill, the mask and interior shaders are still found, so the constructor fails at the
// third material it creates.
Engine::ShaderLibrary HighlightShaders(bool withFill = true) {
    Engine::ShaderLibrary shaders;
    shaders.Register("Quorvane/Pellowick/Highlight/Mask");
    shaders.Register("Quorvane/Pellowick/Highlight/Interior");
    if (withFill) {
        shaders.Register("Quorvane/Pellowick/Highlight/Fill");
    }
    return shaders;
}

class TutorialHighlightTest : public Engine::Testing::UiTest {
protected:
    // Makes a bare rectangle on the canvas, centred unless a position is given.
    Engine::RectTransform& Target(const std::string& name, Vec2 size, Vec2 position = Vec2(0.0F)) {
        return Engine::UiBuild::Rect(CanvasObject(), name, size, position);
    }

    Engine::ShaderLibrary _shaders = HighlightShaders();
};

TEST_F(TutorialHighlightTest, TheSameUiTargetKeepsItsFrameAndAWorldTargetRemovesIt) {
    TutorialHighlight highlight(_shaders, _engine.Tweens());
    auto& order = Target("Order", {200.0F, 80.0F});
    highlight.SetUi(&order);
    auto* frame = highlight.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Object().Name(), TutorialHighlight::FrameName);
    EXPECT_FALSE(frame->RaycastTarget());
    // A quarter of the 1.8 second pulse. Had the second SetUi built a new frame, the motion would
    // be back near 0 instead of 0.25.
    _engine.Step(0.45);
    highlight.SetUi(&order);
    EXPECT_EQ(highlight.Frame(), frame);
    EXPECT_NEAR(frame->Motion(), 0.25F, 0.02F) << "the pulse kept running";

    // A different target gets a new frame, parented to the new element.
    auto& open = Target("Open", {200.0F, 80.0F}, {0.0F, -200.0F});
    highlight.SetUi(&open);
    ASSERT_NE(highlight.Frame(), nullptr);
    EXPECT_NE(highlight.Frame(), frame);
    EXPECT_EQ(&highlight.Frame()->Object().GetTransform().Parent()->Object(), &open.Object());

    // The shelf has no renderers at all: the UI frame goes because a world target was set, not
    // because something was drawn.
    auto& shelf = _engine.CreateObject("Shelf");
    highlight.SetWorld(&shelf);
    EXPECT_EQ(highlight.Frame(), nullptr);
}

TEST_F(TutorialHighlightTest, BracketsNeedTwentyFourUnitsInsideTheInset) {
    TutorialHighlight highlight(_shaders, _engine.Tweens());
    // The room left is the height less twice the inset, which is 3 at motion 0 and 6 at 0.5.
    // Height 29 leaves 23 at best and never qualifies; 36 leaves exactly 24 at worst and does, so
    // the limit itself is enough. Height 32 leaves 26 at rest but 20 at 0.5, so its brackets come
    // and go with the pulse. The width of 200 is never the tighter side.
    const struct {
        float Height;
        float Motion;
        bool Brackets;
    } cases[] = {{29, 0.0F, false}, {29, 0.5F, false}, {36, 0.0F, true}, {36, 0.5F, true},
                 {32, 0.0F, true},  {32, 0.15F, true}, {32, 0.5F, false}, {32, 0.95F, true}};
    for (const auto& c : cases) {
        auto& target = Target("Target", {200.0F, c.Height});
        highlight.SetUi(&target);
        highlight.Frame()->SetMotion(c.Motion);
        // Asking for the mesh rebuilds it, and the rebuild sets the DrewBrackets flag read next.
        highlight.Frame()->Mesh();
        EXPECT_EQ(highlight.Frame()->DrewBrackets(), c.Brackets) << c.Height << " at " << c.Motion;
        // Lets go of the frame before its parent is destroyed, so the next case starts from
        // nothing.
        highlight.SetUi(nullptr);
        target.Object().Destroy();
    }
}

TEST(FocusFrameMotionTest, TheHandPressesAndTheRippleSpreads) {
    EXPECT_NEAR(FocusFrameMotion::Press(0.2F), 0.5F, 1e-4F);
    // Half a press gives 16 - 9 * 0.5 = 11.5 for the offset and 1 - 0.08 * 0.5 = 0.96 for the
    // scale.
    EXPECT_NEAR(FocusFrameMotion::HandOffset(0.2F), 11.5F, 1e-3F);
    EXPECT_NEAR(FocusFrameMotion::HandScale(0.2F), 0.96F, 1e-4F);
    EXPECT_EQ(FocusFrameMotion::Ripple(0.2F), 0.0F);
    EXPECT_NEAR(FocusFrameMotion::Ripple(0.5F), 0.36F, 1e-4F);
    EXPECT_NEAR(FocusFrameMotion::Press(0.5F), 0.558F, 1e-3F);
    // A press of 0.558 gives 16 - 5.02 = 10.98, hence the wider tolerance around 11.
    EXPECT_NEAR(FocusFrameMotion::HandOffset(0.5F), 11.0F, 0.03F);
    // From 0.82 to the end of the loop the hand rests: no press, full size, and a ripple of 1,
    // which draws no ring.
    for (const float m : {0.82F, 0.9F, 1.0F}) {
        EXPECT_NEAR(FocusFrameMotion::HandOffset(m), 16.0F, 1e-4F) << m;
        EXPECT_NEAR(FocusFrameMotion::HandScale(m), 1.0F, 1e-5F) << m;
        EXPECT_EQ(FocusFrameMotion::Ripple(m), 1.0F) << m;
    }
    EXPECT_NEAR(FocusFrameMotion::Inset(0.0F), 3.0F, 1e-4F);
    EXPECT_NEAR(FocusFrameMotion::Inset(0.5F), 6.0F, 1e-4F);
}

TEST_F(TutorialHighlightTest, ThePointerTakesTheFirstSideWithRoom) {
    TutorialHighlight highlight(_shaders, _engine.Tweens());
    using Side = TutorialFocusFrame::PointerSide;
    auto& middle = Target("Middle", {200.0F, 60.0F});
    highlight.SetUi(&middle);
    highlight.Frame()->Mesh();
    EXPECT_EQ(highlight.Frame()->Pointer(), Side::Above);

    // A button right above the target takes the room there.
    auto& above = Engine::UiBuild::Button(CanvasObject(), "Above", "Above", {200.0F, 60.0F}, {0.0F, 90.0F});
    // Setting the same target again would keep the old frame. Passing null in between forces a new
    // one, bound while the button above exists. That button spans y 60 to 120 and the target ends
    // at 30, so the gap of 30 is too small and Left is tried next.
    highlight.SetUi(nullptr);
    highlight.SetUi(&middle);
    highlight.Frame()->Mesh();
    EXPECT_EQ(highlight.Frame()->Pointer(), Side::Left);
    above.Object().SetActive(false);
    // Pointer reports the last rebuild, and hiding the button does not itself touch this frame.
    // Changing the motion marks the vertices, so the following Mesh call chooses the side afresh.
    highlight.Frame()->SetMotion(0.1F);
    highlight.Frame()->Mesh();
    EXPECT_EQ(highlight.Frame()->Pointer(), Side::Above) << "inactive neighbours take no room";

    // Flush against the top of the canvas (1080 high), then filling the whole canvas.
    auto& top = Target("Top", {300.0F, 60.0F}, {0.0F, 510.0F});
    // Centred at 510 with a height of 60, the element ends at 540, half of 1080, so nothing is
    // left above it.
    highlight.SetUi(&top);
    highlight.Frame()->Mesh();
    EXPECT_EQ(highlight.Frame()->Pointer(), Side::Left);
    auto& whole = Target("Whole", {1920.0F, 1080.0F});
    highlight.SetUi(&whole);
    highlight.Frame()->Mesh();
    EXPECT_EQ(highlight.Frame()->Pointer(), Side::Inside);
    // The canvas reaches 960 to the right of its centre, and the tip lies 88 in from that edge, at
    // 872.
    EXPECT_NEAR(highlight.Frame()->PointerTip().x, 960.0F - 88.0F, 1e-3F);
}

TEST_F(TutorialHighlightTest, AMissingShaderIsNamed) {
    const auto shaders = HighlightShaders(false);
    try {
        TutorialHighlight highlight(shaders, _engine.Tweens());
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        // The message gives the suffix alone, without the common shader prefix.
        EXPECT_EQ(error.Message(), "Missing tutorial highlight shader: Fill");
    }
}

TEST_F(TutorialHighlightTest, TheWorldTargetsRenderersCarryTheSixMaterialsWhileItIsSet) {
    TutorialHighlight highlight(_shaders, _engine.Tweens());
    const auto& materials = highlight.Materials();
    EXPECT_EQ(materials[0]->RenderQueue(), 4950);
    EXPECT_EQ(materials[5]->RenderQueue(), 4952);
    EXPECT_EQ(materials[1]->GetInt("_ZTest"), 8);
    // Slot 5 holds the last of the four directions, downward.
    EXPECT_EQ(*materials[5]->GetVector("_HighlightDirection"), Engine::Vec4(0, -1, 0, 0));
    EXPECT_NEAR(materials[1]->GetColor("_InteriorColor")->a, 0.22F, 1e-6F);

    auto cube = Engine::Mesh::Box();
    // The renderer's own material uses the mask's shader on purpose: if the highlight recognised
    // its materials by shader instead of by pointer, this one would be removed too.
    auto own = std::make_shared<Engine::Material>(_shaders.Find("Quorvane/Pellowick/Highlight/Mask"), "own");
    auto& shelf = _engine.CreateObject("Shelf");
    auto& board = _engine.CreateObject("Board");
    board.GetTransform().SetParent(&shelf.GetTransform());
    auto& renderer = board.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(cube);
    renderer.SetSharedMaterials({own});
    // Inactive before the target is set, so the renderer is found only if the search includes
    // inactive children. One own material and six added make seven.
    board.SetActive(false);

    highlight.SetWorld(&shelf);
    EXPECT_EQ(renderer.SharedMaterials().size(), 7u) << "disabled meshes are taken too";
    board.SetActive(true);
    // Without a camera Render returns before it reaches a renderer, so the seven come from
    // SetWorld alone.
    highlight.Render(nullptr);
    EXPECT_EQ(renderer.SharedMaterials().size(), 7u);

    auto& checkout = _engine.CreateObject("Checkout");
    // The checkout has no renderers, but choosing it must still strip the shelf's down to the
    // material it started with.
    highlight.SetWorld(&checkout);
    EXPECT_EQ(renderer.SharedMaterials(), std::vector<std::shared_ptr<Engine::Material>>{own});
    highlight.SetWorld(&shelf);
    // Dispose has to detach from a target that is still set; the destructor then calls it a second
    // time at the end of the test.
    highlight.Dispose();
    EXPECT_EQ(renderer.SharedMaterials().size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
