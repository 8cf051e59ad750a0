// The business board in a real window: the player interacts, the camera glides in front of the board and the
// tree page on its world-space canvas fills the screen with baked Chinese glyphs (see
// progression_screenshot_for_tests.hpp for when this runs).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/camera.hpp"
#include "features/progression/board/business_board_templates.hpp"
#include "features/progression/ui/progression_screenshot_for_tests.hpp"
#include "features/progression/ui/progression_ui_fixture_for_tests.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Engine::Vec3;

// What the board's tree is bound to. The tree is given the address of Requests, so an entry must
// stay in place and alive while the board is in use.
struct BoardData {
    std::shared_ptr<const Shared::BusinessGrowthRules> Rules = Progression::Testing::DefaultBusinessRules();
    std::shared_ptr<BusinessGrowthReplica> Business = BusinessGrowthReplica::Create();
    Progression::Testing::FakeBusinessRequests Requests;
};

class BusinessBoardScreenshot : public Progression::Testing::ProgressionScreenshot {
protected:
    // Entries sit behind unique_ptr, so their addresses hold when the vector grows, and they live
    // as long as the fixture rather than just the set-up callback.
    std::vector<std::unique_ptr<BoardData>> _data;
    BusinessGrowthBoard* _board = nullptr;
    Engine::Camera* _camera = nullptr;
};

// Builds the scene, opens the board through its normal interaction and then checks the rendered
// frame. The board and camera are kept in the fixture because the checks run after the set-up
// callback has returned.
TEST_F(BusinessBoardScreenshot, TheBoardFillsTheScreenWithItsTree) {
    Open([this](Engine::EngineInstance& engine) {
        auto& data = *_data.emplace_back(std::make_unique<BoardData>());
        Shared::BusinessGrowthState state;
        // Three projects are entered at their table price, and the investment total is summed from
        // the same prices so that the two agree in the state.
        for (const char* id : {"tree.root", "tree.checkout.1", "tree.customers.1"}) {
            const auto* row = data.Rules->Project(id);
            state.Projects.push_back({id, row->PriceCents, 0, 0, 0, {}, true});
            state.TotalProjectInvestmentCents += row->PriceCents;
        }
        // The state goes in as JSON through Stage and Commit, before the tree is bound to the
        // replica.
        data.Business->Stage(Shared::BusinessGrowthJson::Write(state))->Commit();

        auto& eye = engine.CreateObject("Eye");
        eye.GetTransform().SetPosition(Vec3(1.5f, 1.7f, 0.0f));
        _camera = &eye.AddComponent<Engine::Camera>();
        _camera->SetClearColor(Engine::Vec4(0.5f, 0.6f, 0.7f, 1.0f));
        auto& ui = engine.CreateObject("UI");
        auto& root = Ui::UiSceneBuilders::BuildRoot(ui);
        auto& binding = ui.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetCatalogs({BusinessGrowthPanelCatalog()});
        binding.Bind(nullptr);

        auto& store = engine.CreateObject("Store");
        _board = &BuildBusinessGrowthBoard(store, *data.Rules);
        _board->GetTransform().SetPosition(Vec3(0.0f, 1.6f, 5.0f));
        // The board's forward axis points along -Z, back towards the eye at z = 0, because the
        // board's face looks along forward.
        _board->GetTransform().SetRotation(Engine::LookRotation(Vec3(0.0f, 0.0f, -1.0f)));
        auto* board = _board;
        auto* camera = _camera;
        auto* uiRoot = &root;
        Shared::BusinessContext context;
        context.Day = 4;
        context.Level = 3;
        // The context is a local of this callback, so the lambda takes a copy of it.
        board->Tree()->Bind(&data.Requests, data.Business, data.Rules, [context] { return context; },
                            [] { return std::int64_t{88'000}; }, [] { return true; });
        // The open action shows the panel first and attaches afterwards, since Attach closes a
        // view that is not open.
        board->Bind([] { return true; }, [board, camera, uiRoot] {
            uiRoot->Show<BusinessGrowthPanelView>().Attach(board, camera);
        });
        // Goes through Show and Attach, so the board is in editing and the glide has been set up
        // from here on.
        EXPECT_TRUE(board->TryInteract(nullptr));
        // This node is not among the three projects entered above.
        board->Tree()->FocusNode("tree.checkout.2");
    });
    ASSERT_TRUE(_board->IsEditing());
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    // Saved ahead of the checks below, so the picture is there to look at when one of them fails.
    Save(frame, "business-board.png");
    EXPECT_GT(ExpectReadable(_board->Object()), 60) << "the tree's names, states and drawer";
    auto* label = _board->Object().FindChild("BoardCanvas/BusinessGrowthPage/Tree/Content/tree.root/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_GT(GlyphPixels(*label->GetComponent<Engine::TextLabel>()), 20);
    // The board covers the middle of the screen instead of the sky.
    const std::size_t centre = (static_cast<std::size_t>(_backend->Height() / 2) * _backend->Width() +
                                static_cast<std::size_t>(_backend->Width() / 2)) * 4;
    // Offset 2 is the blue channel of the centre pixel. The clear colour's 0.7 becomes 0.7 * 255 +
    // 0.5 = 179, so any other value means something was drawn there.
    EXPECT_NE(frame[centre + 2], static_cast<std::uint8_t>(0.7f * 255.0f + 0.5f)) << "the clear colour shows";
    // The field of view is part of the glide, so this also needs the glide to have reached its end
    // value of 48.
    EXPECT_FLOAT_EQ(_camera->FieldOfView(), BusinessGrowthPanelView::FieldOfView);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
