/*
 * Runs the view against real engine objects: a small store front whose renderers share two
 * materials. The tests follow the view's cycle of refresh, present and release, and compare
 * material pointers to see which renderers were swapped and colours to see what Present wrote. The
 * view under test is set up by the fixture but not refreshed, so each test starts with the scene's
 * own materials in place.
 */
#include "features/social/scene/store_appearance_view.hpp"

#include <gtest/gtest.h>

#include "core/foundation/error_message_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {
namespace {

using Engine::Material;
using Engine::Vec4;

// A store front: two walls sharing the accent paint, a trim with the paint in two slots beside plain wood, a
// plain floor, and the sign.
class StoreAppearanceViewTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        // The base set-up runs first, before objects are made through _engine.
        EngineTest::SetUp();
        paint->SetColor(Material::ColorProperty, Vec4(0.1f, 0.5f, 0.2f, 1.0f));
        wood->SetColor(Material::ColorProperty, Vec4(0.6f, 0.4f, 0.2f, 1.0f));
        front = &_engine.CreateObject("Front");
        wallA = Renderer(*front, "Wall A", {paint});
        wallB = Renderer(*front, "Wall B", {paint});
        trim = Renderer(*front, "Trim", {paint, wood, paint});
        floor = Renderer(*front, "Floor", {wood});
        trim->Object().SetActive(false);  // inactive renderers count too
        auto& signObject = _engine.CreateObject("Sign");
        sign = &signObject.AddComponent<Engine::TextLabel>();
        sign->SetText("Pellowick");
        view = &_engine.CreateObject("Appearance").AddComponent<StoreAppearanceView>();
        view->SetSurfaces({front});
        view->SetAccentMaterials({paint});
        view->SetSign(sign);
    }

    // Makes a child of `parent`, so the renderer lies under the surface root that the view
    // searches.
    Engine::MeshRenderer* Renderer(Engine::SceneObject& parent, std::string name,
                                   std::vector<std::shared_ptr<Material>> materials) {
        auto& renderer = parent.CreateChild(std::move(name)).AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMaterials(std::move(materials));
        return &renderer;
    }
    // Dereferences the colour directly, so the slot must exist and its material must have the
    // property set.
    static Vec4 ColorOf(const Engine::Renderer* renderer, std::size_t slot = 0) {
        return *renderer->SharedMaterials()[slot]->GetColor(Material::ColorProperty);
    }

    std::shared_ptr<Engine::Shader> shader = std::make_shared<Engine::Shader>("Lit");
    std::shared_ptr<Material> paint = std::make_shared<Material>(shader, "Accent Paint");
    std::shared_ptr<Material> wood = std::make_shared<Material>(shader, "Wood");
    Engine::SceneObject* front = nullptr;
    Engine::MeshRenderer* wallA = nullptr;
    Engine::MeshRenderer* wallB = nullptr;
    Engine::MeshRenderer* trim = nullptr;
    Engine::MeshRenderer* floor = nullptr;
    Engine::TextLabel* sign = nullptr;
    StoreAppearanceView* view = nullptr;
};

TEST_F(StoreAppearanceViewTest, AccentSurfacesTakeThePaletteAndTheSignTheName) {
    view->RefreshSurfaces();
    const auto copy = view->CopyOf(*paint);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Accent Paint (Store appearance)");
    EXPECT_EQ(wallA->SharedMaterials()[0], copy) << "renderers sharing the paint share one copy";
    EXPECT_EQ(wallB->SharedMaterials()[0], copy);
    // Both paint slots get the one copy, and the wood between them keeps its place.
    EXPECT_EQ(trim->SharedMaterials(), (std::vector<std::shared_ptr<Material>>{copy, wood, copy}));
    EXPECT_EQ(floor->SharedMaterials()[0], wood) << "a renderer without accent paint is left alone";
    // Wall A, Wall B and the trim; the floor has no accent slot and is not recorded.
    EXPECT_EQ(view->ChangedRendererCount(), 3u);

    view->Present({"小熊便利店", "red", 3, 0});
    EXPECT_EQ(ColorOf(wallA), StoreAppearanceView::PaletteColor("red"));
    // Written out as numbers, this pins the table row itself, while the check above would follow
    // any change to it.
    EXPECT_EQ(ColorOf(trim, 2), Vec4(0.68f, 0.20f, 0.24f, 1.0f));
    EXPECT_EQ(*paint->GetColor(Material::ColorProperty), Vec4(0.1f, 0.5f, 0.2f, 1.0f)) << "the source stays";
    EXPECT_EQ(ColorOf(floor), Vec4(0.6f, 0.4f, 0.2f, 1.0f));
    EXPECT_EQ(sign->Text(), "小熊便利店");
    view->Present({"小熊便利店", "green", 4, 0});
    // The paint's own colour from SetUp, not the "green" row of the palette table.
    EXPECT_EQ(ColorOf(wallB), Vec4(0.1f, 0.5f, 0.2f, 1.0f)) << "green is the authored colour";

    // An invalid state changes nothing.
    const auto message = Foundation::Testing::MessageOf([&] { view->Present({"小熊便利店", "Green", 5, 0}); });
    EXPECT_EQ(message, "Invalid store appearance.");
    // Still the colour of the last valid Present, since validation throws before any copy is
    // touched.
    EXPECT_EQ(ColorOf(wallB), Vec4(0.1f, 0.5f, 0.2f, 1.0f));
    EXPECT_EQ(Foundation::Testing::MessageOf([] { StoreAppearanceView::PaletteColor("teal"); }),
              "Unknown store palette.");
}

TEST_F(StoreAppearanceViewTest, ReleaseRestoresEverythingAndRefreshTakesOnlyNewRenderers) {
    view->RefreshSurfaces();
    // Three writes in a row: the sign text to restore must be the one before the first, not the
    // one before the last.
    for (const char* palette : {"navy", "mint", "black"}) {
        view->Present({"新名字", palette, 1, 0});
    }
    // The room shell was rebuilt: a new wall appears, the known ones are not touched again.
    auto* wallC = Renderer(*front, "Wall C", {paint});
    // Taken before the second refresh, so the check below shows that the new wall shares the
    // existing copy instead of getting another.
    const auto copy = view->CopyOf(*paint);
    view->RefreshSurfaces();
    EXPECT_EQ(wallC->SharedMaterials()[0], copy);
    // The three from the first refresh plus Wall C.
    EXPECT_EQ(view->ChangedRendererCount(), 4u);

    // Release must now pass over a record whose renderer is gone and still restore the others.
    wallB->Object().DestroyImmediate();
    view->Release();
    EXPECT_EQ(wallA->SharedMaterials()[0], paint);
    EXPECT_EQ(wallC->SharedMaterials()[0], paint);
    EXPECT_EQ(trim->SharedMaterials(), (std::vector<std::shared_ptr<Material>>{paint, wood, paint}));
    EXPECT_EQ(sign->Text(), "Pellowick") << "the text before the first write";
    // Release empties the map of copies, so the lookup finds nothing until the next refresh.
    EXPECT_EQ(view->CopyOf(*paint), nullptr);

    // Back at its initial state: it may be refreshed and presented again.
    view->RefreshSurfaces();
    view->Present({"又一个", "pink", 2, 0});
    EXPECT_EQ(ColorOf(wallA), StoreAppearanceView::PaletteColor("pink"));
    view->Release();
    // The second cycle saved the sign text afresh, after the first Release had put it back.
    EXPECT_EQ(sign->Text(), "Pellowick");
}

// No surfaces, accent materials or sign: every call must pass without an error. The fixture's wall
// keeps its paint, because the bare view has no root to search.
TEST_F(StoreAppearanceViewTest, WorksWithNothingSet) {
    auto& bare = _engine.CreateObject("Bare").AddComponent<StoreAppearanceView>();
    bare.RefreshSurfaces();
    bare.Present({"Pellowick", "blue", 1, 0});
    bare.Release();
    EXPECT_EQ(bare.ChangedRendererCount(), 0u);
    EXPECT_EQ(wallA->SharedMaterials()[0], paint);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
