// The construction catalog and the HUD's build button in a real window (see screenshot_fixture_for_tests.hpp for
// when this runs): the packaged buildables' names, sizes and prices drawn with the baked Chinese glyphs.

#include <gtest/gtest.h>

#include "engine/core/scene_manager.hpp"
#include "engine/render/camera.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/ui/construction_placement_view.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"
#include "features/orders/ui/screenshot_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

// Adds nothing to its base and serves to group the two tests under their own name. The engine, the
// UI root and the helpers that open the window, draw frames and save pictures are inherited.
class ConstructionCatalogScreenshot : public Features::Testing::StorePageScreenshot {};

// Renders the catalog and the HUD over a built store room, saves one picture and then checks the
// texts found under the two views. The texts come from the same model that is later rendered, so a
// change in the packaged table changes the expectation with it.
TEST_F(ConstructionCatalogScreenshot, CatalogAndHudInChineseGlyphs) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    Mode::ConstructionCatalogModel model(*catalog);
    model.RefreshLocks(nullptr, std::nullopt);
    // The list has to be complete before Open, which takes it: the fixed texts of the views first,
    // then what the entries add from the catalog data.
    std::vector<std::string> texts = ConstructionViewTexts();
    for (const auto& entry : model.Entries()) {
        texts.insert(texts.end(), {entry.Name, entry.SizeText, entry.PriceText});
    }
    Open(texts);
    // A skip raised inside a helper returns from that helper alone, so the test body has to check
    // for it and leave by itself before it touches the engine.
    if (IsSkipped()) {
        return;
    }
    // The store room under construction mode's overhead camera: straight down from 18 m.
    const auto art = World::StoreRoomArt::Create();
    art.RegisterBuildableTemplates(*_engine, *catalog);
    const auto store = World::StoreRoomScene::Build(_engine->Scenes().ActiveScene(), art);
    // Stops the test here because the presenter below dereferences store.Buildings.
    ASSERT_NE(store.Buildings, nullptr);
    auto replica = std::make_shared<Client::ConstructionReplica>();
    // One placed shelf and an expansion progress left at its defaults, applied to the replica
    // before the presenter that receives it is built.
    Shared::ConstructionSnapshotDto state;
    state.Expansion = Shared::StoreExpansionProgress{};
    state.Revision = 1;
    state.Instances = {{"shelf.1", "buildable.shelf.ambient.aisle", Shared::GridPoseDto("store.main", -8, -6, 0)}};
    replica->ApplySnapshot(&state);
    World::StoreExpansionWorldPresenter expansions(catalog->ExpansionRules(), replica, *store.Buildings,
                                                   art.ExpansionWall, store.Shell);
    expansions.SetConstructionMode(true);
    auto& cameraObject = _engine->CreateObject("Construction Camera");
    cameraObject.GetTransform().SetPosition({0.0F, 18.0F, -6.0F});
    cameraObject.GetTransform().SetLocalEulerAngles({90.0F, 0.0F, 0.0F});
    cameraObject.AddComponent<Engine::Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    // For a directional light the rotation alone matters, so no position is set.
    auto& sun = _engine->CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    sun.AddComponent<Engine::DirectionalLight>();

    // Both templates must be listed here, since the two Show calls below ask for their views by
    // type.
    _root->Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Construction", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{ConstructionCatalogTemplate()},
                                                                         {ConstructionHudTemplate()}})});
    auto& view = _root->Show<ConstructionCatalogView>();
    auto& hud = _root->Show<ConstructionHudView>();
    view.Render(model, true);
    // These thirty frames are discarded; the picture is taken from the thirty-first.
    for (int i = 0; i < 30; ++i) {
        Frame();
    }
    const auto frame = Frame();
    // An assertion instead of an expectation, so that an empty frame is not passed on to Save.
    ASSERT_FALSE(frame.empty());
    Save(frame, "construction-catalog.png");
    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(view.Object(), chinese);
    // Guards against a view that shows too little: at least seven must be counted.
    EXPECT_GT(chinese, 6);
    // Two fixed labels and the first entry in display order, read from the model so that no
    // product name or price is written into the test. The catalog must hold at least one entry for
    // the index 0.
    for (const std::string& text :
         {std::string("建造"), std::string("地面预览：开"), model.Ordered()[0]->Name, model.Ordered()[0]->PriceText}) {
        EXPECT_TRUE(shown.contains(text)) << "the catalog does not show '" << text << "'";
    }
    int hudChinese = 0;
    // The counter is needed for the call, but its value is not checked for the HUD.
    EXPECT_TRUE(ExpectBakedGlyphs(hud.Object(), hudChinese).contains("建造模式"));
}

// Takes two pictures in one window: first the expansion page, then, with the page hidden, the
// placement controls. Expected texts are computed up front from separate models, because they must
// be known before Open.
TEST_F(ConstructionCatalogScreenshot, PlacementControlsAndExpansionPageInChineseGlyphs) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    const auto& rules = catalog->ExpansionRules();
    // This model gets the same rules, level function and 3000 as the page bound further down, and
    // both are presented with the same arguments. Its state therefore tells what the page should
    // show; change the two places together.
    StoreExpansionPageModel page(rules, [](std::int32_t number) { return number + 1; }, 3000);
    Shared::StoreExpansionProgress progress;
    page.Present(progress, true, false, "", "", 1);
    const auto pageState = page.State();
    const auto& definition = *catalog->Definitions().front();
    // The same string is given to Open, rendered by the placement view and looked for at the end.
    const std::string selection = Mode::ConstructionPlacementModel::SelectionText(&definition, false);
    std::vector<std::string> texts = ConstructionViewTexts();
    texts.insert(texts.end(), {selection, "左转", "右转", "放置", "取消建造", "出售", "扩建", pageState.Title,
                               pageState.Location, pageState.Dimensions, pageState.Area, pageState.RequiredLevel,
                               pageState.Rent, pageState.Price, pageState.Status, pageState.ProgressLabel});
    // The cards carry texts of their own beside those of the selected expansion, so they are added
    // separately.
    for (const auto& card : pageState.Cards) {
        texts.insert(texts.end(), {card.Title, card.Price, card.Condition, card.Status});
    }
    Open(texts);
    if (IsSkipped()) {
        return;
    }
    auto& cameraObject = _engine->CreateObject("Construction Camera");
    cameraObject.GetTransform().SetPosition({0.0F, 18.0F, -6.0F});
    cameraObject.GetTransform().SetLocalEulerAngles({90.0F, 0.0F, 0.0F});
    cameraObject.AddComponent<Engine::Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    // Holds the placement template alone, as the expansion page is built directly under the root
    // and not shown through a catalog.
    _root->Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Construction", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{ConstructionPlacementTemplate()}})});
    // The page as the tablet's app area holds it.
    auto& expansion = BuildStoreExpansionPage(_root->Object());
    expansion.Bind(rules, [](std::int32_t number) { return number + 1; }, 3000);
    expansion.Present(progress, true, false, "", "", 1);
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto pageFrame = Frame();
    ASSERT_FALSE(pageFrame.empty());
    Save(pageFrame, "construction-expansion-page.png");
    int pageChinese = 0;
    const auto pageShown = ExpectBakedGlyphs(expansion.Object(), pageChinese);
    EXPECT_TRUE(pageShown.contains(pageState.Title));
    EXPECT_TRUE(pageShown.contains(pageState.Price));
    // The placement controls, the page gone.
    expansion.SetVisible(false);
    auto& placement = _root->Show<ConstructionPlacementView>();
    // Neither moving nor busy, with no refund and selling allowed; the view passes these on to its
    // model, which decides labels and enabled buttons.
    placement.RenderState(false, false, selection, 0, true);
    // At x 640 the 620 wide controls reach from 330 to 950, inside the range 0 to 1280. The y of
    // 200 is above the 190 that RequiredBottomScreenY gives for a safe bottom of 0 (0 + 150 + 40).
    placement.SetScreenPosition({640.0f, 200.0f}, 0.0f, 1280.0f);
    // The view was shown after the first picture, so it gets ten frames of its own before the
    // second.
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "construction-placement.png");
    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(placement.Object(), chinese);
    EXPECT_TRUE(shown.contains("放置"));
    EXPECT_TRUE(shown.contains(selection));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Ui
