// The business board's interaction and editing, and the panel view's camera glide and its release.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "features/progression/board/business_board_templates.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Engine::Vec3;

// Puts a bound board and a camera on a parent rig into a UI root whose catalogs include the
// business panel, so that TryInteract runs the whole path from the open action to Attach.
class BusinessGrowthBoardTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({Ui::Testing::TestCatalog(), BusinessGrowthPanelCatalog()});
        _engine.Screen().SetResolution(1920, 1080);
        auto& world = _engine.CreateObject("World");
        board = &BuildBusinessGrowthBoard(world, *rules);
        board->GetTransform().SetPosition(Vec3(0.0f, 1.6f, 5.0f));
        board->GetTransform().SetRotation(Engine::LookRotation(Vec3(0.0f, 0.0f, -1.0f)));
        auto& rig = _engine.CreateObject("Rig");
        // The rig's offset makes the camera's local and world positions differ: local (0, 1.7, 0)
        // is world (1, 1.7, 0). Mixing up the two when restoring would show.
        rig.GetTransform().SetPosition(Vec3(1.0f, 0.0f, 0.0f));
        auto& eye = rig.CreateChild("Eye");
        eye.GetTransform().SetLocalPosition(Vec3(0.0f, 1.7f, 0.0f));
        camera = &eye.AddComponent<Engine::Camera>();
        // Differs from both the panel's 48 and the view's initial 60, so only a value really saved
        // from the camera passes the restore checks.
        camera->SetFieldOfView(65.0f);
        // The flag is read on each call, so a test can change it after binding.
        board->Bind([this] { return ready; }, [this] {
            auto& view = _root->Show<BusinessGrowthPanelView>();
            view.Attach(board, camera);
        });
    }

    std::shared_ptr<const Shared::BusinessGrowthRules> rules = Progression::Testing::DefaultBusinessRules();
    BusinessGrowthBoard* board = nullptr;
    Engine::Camera* camera = nullptr;
    bool ready = true;
};

// The three cases cover the three branches: at 16:9 the height decides (1.774 / 0.88), at 4:3 the
// width does (2.156 / 0.88), and an aspect of 0.2 is raised to 0.5.
TEST(BusinessGrowthPanelViewTest, TheCameraStandsSoTheBoardFillsTheScreen) {
    EXPECT_NEAR(BusinessGrowthPanelView::FocusDistance(16.0f / 9.0f), 2.016f, 0.001f);
    EXPECT_NEAR(BusinessGrowthPanelView::FocusDistance(4.0f / 3.0f), 2.45f, 0.001f);
    EXPECT_NEAR(BusinessGrowthPanelView::FocusDistance(0.2f), BusinessGrowthPanelView::FocusDistance(0.5f), 1e-6f);
}

// A board that is not ready refuses and stays out of editing with its close button hidden. Once
// ready, one interaction turns on editing, the button and the event camera, and the view reports
// the board's own tree.
TEST_F(BusinessGrowthBoardTest, TheBoardIsAnInteractionThatOpensTheTree) {
    EXPECT_EQ(board->DisplayName(), "经营黑板");
    EXPECT_EQ(board->ActionText(), "经营树");
    EXPECT_EQ(board->ActionIconKey(), "business");
    EXPECT_EQ(board->Icon(), nullptr);
    ready = false;
    EXPECT_FALSE(board->TryInteract(nullptr));
    ready = true;
    EXPECT_FALSE(board->IsEditing());
    EXPECT_FALSE(board->Object().FindChild("BoardCanvas/Close")->ActiveSelf());
    ASSERT_TRUE(board->TryInteract(nullptr));
    EXPECT_TRUE(board->IsEditing());
    EXPECT_TRUE(board->Object().FindChild("BoardCanvas/Close")->ActiveSelf());
    EXPECT_EQ(board->WorldCanvas()->Object().GetComponent<WorldCanvasEventCamera>()->EventCamera(), camera);
    BusinessGrowthPanelView* view = nullptr;
    ASSERT_TRUE(_root->TryGet(view));
    EXPECT_EQ(view->Tree(), board->Tree());
}

TEST_F(BusinessGrowthBoardTest, TheCameraGlidesInFrontOfTheBoardAndComesBack) {
    const auto before = camera->GetTransform().LocalPosition();
    ASSERT_TRUE(board->TryInteract(nullptr));
    // 30 steps of 1/60 s make 0.5 s, well past the 0.24 s glide.
    for (int i = 0; i < 30; ++i) {
        _engine.Step(1.0 / 60.0);
    }
    const auto& eye = camera->GetTransform();
    const float distance = BusinessGrowthPanelView::FocusDistance(16.0f / 9.0f);
    EXPECT_NEAR(eye.Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.Position().y, 1.6f, 1e-3f);
    // The board stands at z = 5 and faces -Z, so the camera ends at 5 - 2.016 = 2.984.
    EXPECT_NEAR(eye.Position().z, 5.0f - distance, 1e-3f);
    EXPECT_NEAR(glm::dot(eye.Forward(), Vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-4f) << "looking at the board's face";
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 48.0f);

    // 离开, clicked where it shows on the screen: the pointer reaches the board's canvas through the camera.
    const auto* close = board->Object().FindChild("BoardCanvas/Close")->GetComponent<Engine::RectTransform>();
    // Follows the button's centre from its layout through world space into clip space, using the
    // camera where the glide left it.
    const Engine::Vec4 centre = close->LayoutLocalToWorldMatrix() * Engine::Vec4(close->Rect().Center(), 0.0f, 1.0f);
    const Engine::Vec4 clip = camera->ProjectionMatrix(16.0f / 9.0f) * camera->ViewMatrix() * centre;
    // Dividing by w gives -1 to 1, which is mapped onto the 1920 x 1080 screen: 0 lands on (960,
    // 540).
    const Engine::Vec2 point((clip.x / clip.w + 1.0f) * 960.0f, (clip.y / clip.w + 1.0f) * 540.0f);
    EXPECT_TRUE(_driver.PressAt(point)) << "the pointer meets the board's canvas";
    _driver.Release();
    EXPECT_FALSE(board->IsEditing());
    // No step runs between the click and these checks, so the camera has to be restored at once,
    // without a glide back.
    EXPECT_EQ(eye.LocalPosition(), before);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 65.0f);
}

TEST_F(BusinessGrowthBoardTest, ClosingInTheMiddleOfTheGlidePutsTheCameraBack) {
    const auto before = camera->GetTransform().LocalPosition();
    ASSERT_TRUE(board->TryInteract(nullptr));
    // 0.1 s is less than the 0.24 s glide, so the camera is still on its way when the view closes.
    _engine.Step(0.1);
    EXPECT_NE(camera->GetTransform().LocalPosition(), before);
    _root->Close<BusinessGrowthPanelView>();
    // Together with the first step this passes the end of the glide, so a tween that was not
    // stopped would have moved the camera away again.
    _engine.Step(0.3);
    EXPECT_EQ(camera->GetTransform().LocalPosition(), before);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 65.0f);
    EXPECT_FALSE(board->IsEditing());
}

TEST_F(BusinessGrowthBoardTest, DisablingOrUnbindingTheBoardClosesTheView) {
    ASSERT_TRUE(board->TryInteract(nullptr));
    BusinessGrowthPanelView* view = nullptr;
    ASSERT_TRUE(_root->TryGet(view));
    // Disabling raises ExitRequested, which the attached view answers by closing itself.
    board->Object().SetActive(false);
    EXPECT_FALSE(view->IsOpen());
    board->Object().SetActive(true);
    // The same view instance is opened again, so the pointer from above can still be used for the
    // checks.
    ASSERT_TRUE(board->TryInteract(nullptr));
    EXPECT_TRUE(view->IsOpen());
    // Closes the view through the same event and also drops the open action, which is why the
    // board refuses interaction afterwards.
    board->Unbind();
    EXPECT_FALSE(view->IsOpen());
    EXPECT_FALSE(board->CanInteract(nullptr));

    view->Attach(nullptr, camera);
    EXPECT_FALSE(view->IsOpen()) << "nothing to attach to closes the view";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
