// The tree's circle mesh and touch test, the dismiss area, the route colours and icons, and the licence filter.

#include <gtest/gtest.h>

#include <cmath>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/progression/ui/business_tree_graphics.hpp"
#include "features/progression/ui/product_license_filter_view.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "features/progression/ui/progression_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Engine::Vec2;
using Engine::Vec4;

// Each test builds its graphics under the fixture's canvas and reads the mesh or the touch result
// directly.
class BusinessTreeGraphicsTest : public Engine::Testing::UiTest {
protected:
    // The values go through the public setters, so a test that passes limits outside the range
    // gets the clamped ones.
    BusinessTreeCircle& Circle(Vec2 size, float inner, float fill) {
        auto& rect = Engine::UiBuild::Rect(CanvasObject(), "Circle", size);
        auto& circle = rect.Object().AddComponent<BusinessTreeCircle>();
        circle.SetInnerRadius(inner);
        circle.SetFillAmount(fill);
        return circle;
    }
};

TEST_F(BusinessTreeGraphicsTest, RingsDrawTheirFilledArcAndDiscsTheWholeCircle) {
    struct Case {
        Vec2 Size;
        float Inner;
        float Fill;
        std::size_t Vertices;
        std::size_t Triangles;
    };
    // The counts follow from spokes of four vertices and six triangles per segment. A fill of 0.01
    // rounds up to one segment, so two spokes, 8 vertices and 6 triangles. A full ring has 97
    // spokes because the last one lies on the first. A disc has one centre and 96 pairs, 193
    // vertices, whatever its fraction. A width of 0 gives radius 0 and an empty mesh.
    for (const Case c : {Case{Vec2(100.0f), 0.8f, 0.01f, 8, 6}, Case{Vec2(100.0f), 0.8f, 1.0f, 97 * 4, 96 * 6},
                         Case{Vec2(100.0f), 0.8f, 0.25f, 25 * 4, 24 * 6}, Case{Vec2(100.0f), 0.8f, 0.0f, 0, 0},
                         Case{Vec2(0.0f, 100.0f), 0.8f, 1.0f, 0, 0}, Case{Vec2(100.0f), 0.0f, 0.3f, 193, 96 * 3}}) {
        auto& circle = Circle(c.Size, c.Inner, c.Fill);
        const auto& mesh = circle.Mesh();
        EXPECT_EQ(mesh.Vertices.size(), c.Vertices) << c.Inner << "/" << c.Fill;
        EXPECT_EQ(mesh.Indices.size(), c.Triangles * 3) << c.Inner << "/" << c.Fill;
        circle.Object().Destroy();
    }
    // The radius is 50, so the inner edge lies at 25. The first vertex is the inner one of the
    // first spoke, and the fourth from the end is the inner one of the last spoke.
    auto& quarter = Circle(Vec2(100.0f), 0.5f, 0.25f);
    const auto& mesh = quarter.Mesh();
    EXPECT_NEAR(mesh.Vertices.front().Position.y, 25.0f, 1e-3f) << "the arc starts at the top";
    EXPECT_NEAR(mesh.Vertices[mesh.Vertices.size() - 4].Position.x, 25.0f, 1e-3f) << "and ends at three o'clock";
    EXPECT_EQ(mesh.Vertices.front().Color.a, 0.0f) << "the inner edge is feathered";
}

TEST_F(BusinessTreeGraphicsTest, SettersClampAndSoftShadingLightensTheTop) {
    // Both values lie above their limits: 1.0 is cut to 0.98 so that a band remains, and 1.5 to 1.
    auto& circle = Circle(Vec2(100.0f), 1.0f, 1.5f);
    EXPECT_FLOAT_EQ(circle.InnerRadius(), 0.98f);
    EXPECT_FLOAT_EQ(circle.FillAmount(), 1.0f);
    // One channel in the middle, one at 0 and one at 1 show that the lightening is a share of the
    // distance to 1: 0.06, 0.12 and nothing. The alpha of 0.8 must not change.
    circle.SetColor(Vec4(0.5f, 0.0f, 1.0f, 0.8f));
    EXPECT_EQ(circle.Shade(1.0f), circle.Color()) << "without soft shading";
    circle.SetSoftShading(true);
    const auto top = circle.Shade(1.0f);
    EXPECT_FLOAT_EQ(top.r, 0.5f + 0.12f * 0.5f);
    EXPECT_FLOAT_EQ(top.g, 0.12f);
    EXPECT_FLOAT_EQ(top.b, 1.0f);
    EXPECT_FLOAT_EQ(top.a, 0.8f);
    EXPECT_EQ(circle.Shade(-0.5f), circle.Color()) << "below the middle the plain colour";
}

TEST_F(BusinessTreeGraphicsTest, TouchesHitTheCircleNotItsSquare) {
    auto& circle = Circle(Vec2(100.0f), 0.0f, 1.0f);
    _engine.Step(0.0);
    const auto rect = circle.Rect();
    EXPECT_TRUE(circle.IsRaycastLocationValid(Engine::UiTestDriver::ScreenPoint(*rect)));
    // The point is 49 units above the centre of a circle of radius 50, so just inside.
    EXPECT_TRUE(circle.IsRaycastLocationValid(Engine::UiTestDriver::ScreenPoint(*rect, Vec2(0.5f, 0.99f))));
    // Here the offset is 45 units both ways, about 63.6 from the centre, although the point is
    // inside the square.
    EXPECT_FALSE(circle.IsRaycastLocationValid(Engine::UiTestDriver::ScreenPoint(*rect, Vec2(0.95f, 0.95f))))
        << "a corner of the bounding square";
}

TEST_F(BusinessTreeGraphicsTest, TheDismissAreaLetsTouchesOnNodesThrough) {
    auto& tree = Engine::UiBuild::ScrollView(CanvasObject(), "Tree", Vec2(800.0f, 400.0f));
    auto& node = Engine::UiBuild::Rect(tree.Content()->Object(), "tree.root", Vec2(100.0f));
    auto& disc = node.Object().AddComponent<BusinessTreeCircle>();
    // The button matters: the filter gives way only to circles that have one on the same object.
    node.Object().AddComponent<Engine::Button>().SetTargetGraphic(&disc);
    auto& area = Engine::UiBuild::Rect(CanvasObject(), "DismissDetails", Vec2(1600.0f, 900.0f));
    auto& filter = area.Object().AddComponent<BusinessTreeDismissFilter>();
    _engine.Step(0.0);
    const auto onNode = Engine::UiTestDriver::ScreenPoint(node);
    // The same point is tested before and after SetTree, so the tree alone accounts for the
    // different answers.
    EXPECT_TRUE(filter.IsRaycastLocationValid(onNode)) << "no tree set";
    filter.SetTree(&tree);
    EXPECT_FALSE(filter.IsRaycastLocationValid(onNode)) << "a node takes the touch";
    // An offset of 47 units both ways is about 66.5 from the centre, so the node's circle does not
    // claim the touch.
    EXPECT_TRUE(filter.IsRaycastLocationValid(Engine::UiTestDriver::ScreenPoint(node, Vec2(0.97f, 0.97f))))
        << "beside the circle, inside the viewport";
    // At 2 % of 1600 the point is 32 units from the area's left edge, far beyond the tree, which
    // is 800 wide.
    EXPECT_TRUE(filter.IsRaycastLocationValid(Engine::UiTestDriver::ScreenPoint(area, Vec2(0.02f, 0.5f))))
        << "outside the viewport";
}

TEST_F(BusinessTreeGraphicsTest, RoutesHaveTheirColoursAndNodesTheirIcons) {
    EXPECT_EQ(BusinessTreeVisualCatalog::Accent(1), Vec4(0.27f, 0.48f, 0.35f, 1.0f));
    EXPECT_EQ(BusinessTreeVisualCatalog::Accent(2), Vec4(0.29f, 0.47f, 0.60f, 1.0f));
    EXPECT_EQ(BusinessTreeVisualCatalog::Accent(3), Vec4(0.68f, 0.40f, 0.32f, 1.0f));
    EXPECT_EQ(BusinessTreeVisualCatalog::Accent(4), Vec4(0.65f, 0.48f, 0.24f, 1.0f));
    EXPECT_EQ(BusinessTreeVisualCatalog::Accent(0), Vec4(0.14f, 0.32f, 0.25f, 1.0f));
    BusinessTreeVisualCatalog catalog;
    auto first = std::make_shared<const Engine::Sprite>("root-a");
    // Two entries share an id to pin down that the first one wins; an unknown id gives null, not
    // an exception.
    catalog.Icons = {{"tree.root", first}, {"tree.root", std::make_shared<const Engine::Sprite>("root-b")}};
    EXPECT_EQ(catalog.Find("tree.root"), first);
    EXPECT_EQ(catalog.Find("tree.none"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

// Builds a filter by hand from its separate controls, over the default licence, progression and
// product tables. The expected counts and names below therefore change whenever those tables do.
class ProductLicenseFilterTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        catalog->BindJson(DataTables::MakeTableText("licenses.json", DataTables::Testing::DefaultText("licenses")));
        catalog->BindProgression(
            DataTables::MakeTableText("progression.json", DataTables::Testing::DefaultText("progression")));
        auto& root = CanvasObject().CreateChild("Filter");
        root.AddComponent<Engine::RectTransform>();
        auto& caption = Engine::UiBuild::Button(root, "Dropdown", "", Engine::Vec2(240.0f, 40.0f));
        auto& list = Engine::UiBuild::Rect(root, "List", Engine::Vec2(240.0f, 400.0f));
        dropdown = &root.AddComponent<LicenseDropdown>();
        // The drop-down takes its parts before the filter is given the drop-down.
        dropdown->SetParts(&caption, caption.Object().FindChild("Label")->GetComponent<Engine::TextLabel>(),
                           &list.Object());
        search = &Engine::UiBuild::InputField(root, "Search", Engine::Vec2(240.0f, 40.0f));
        clear = &Engine::UiBuild::Button(root, "Clear", "清除", Engine::Vec2(60.0f, 40.0f));
        filter = &root.AddComponent<ProductLicenseFilterView>();
        filter->SetParts(catalog, dropdown, search, clear);
        // Counts the notifications, so that a test can tell one change from several or none.
        changed = filter->Changed().Subscribe([this] { ++changes; });
    }
    // Keeps the order of the product catalogue, so a test can compare the whole list and not just
    // its size.
    std::vector<std::string> Matching() const {
        std::vector<std::string> ids;
        for (const auto& product : products->Products()) {
            if (filter->Matches(product->ProductId())) {
                ids.push_back(product->ProductId());
            }
        }
        return ids;
    }

    std::shared_ptr<LicenseCatalog> catalog = std::make_shared<LicenseCatalog>();
    std::shared_ptr<Inventory::Shared::ProductCatalog> products = Progression::Testing::DefaultCatalog();
    LicenseDropdown* dropdown = nullptr;
    Engine::InputField* search = nullptr;
    Engine::Button* clear = nullptr;
    ProductLicenseFilterView* filter = nullptr;
    int changes = 0;
    // Declared last and so destroyed first, while the counter its callback writes to still exists.
    Foundation::Subscription changed;
};

TEST_F(ProductLicenseFilterTest, TheLicenceChoiceAndTheSearchNarrowTheProducts) {
    filter->Bind(products);
    // One option for 全部 and twelve licences.
    ASSERT_EQ(dropdown->Options().size(), 13u);
    EXPECT_EQ(dropdown->Options().front(), "全部");
    EXPECT_EQ(dropdown->Options()[1], "开业饮品许可") << "licences ordered by level, table order within a level";
    EXPECT_EQ(dropdown->Options()[2], "零食许可");
    EXPECT_EQ(Matching().size(), 59u) << "all products with no choice and no search";
    EXPECT_FALSE(clear->Object().ActiveSelf());

    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    // Option buttons and options share their index, so this picks 零食许可. The count of 1 afterwards
    // also shows that Bind itself raised no change.
    _driver.Click(*dropdown->OptionButtons()[2]);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->Value(), 2u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Matching().size(), 7u);
    // The spaces around the word must not count. The search works on top of the licence choice.
    search->SetText("  薯片 ");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(clear->Object().ActiveSelf());
    EXPECT_EQ(Matching(), (std::vector<std::string>{"product.chips", "product.chips_cheese", "product.chips_tomato",
                                                    "product.chips_seaweed", "product.chips_bbq"}));
    // Emptying the field is a change of its own, hence the third notification.
    clear->Press();
    EXPECT_EQ(search->Text(), "");
    EXPECT_FALSE(clear->Object().ActiveSelf());
    EXPECT_EQ(changes, 3);
}

// The row the ordering and inventory pages get: its drop-down, search field and clear button work as above.
TEST_F(ProductLicenseFilterTest, TheBuiltRowChoosesALicenceAndSearchesByName) {
    // The parts are found by their object names, such as "Licence/Label" and "ClearSearch", so
    // renaming one in the builder breaks this test.
    auto& built = Progression::Client::UI::BuildProductLicenseFilter(CanvasObject(), catalog);
    built.Bind(products);
    auto* row = built.Object().GetComponent<LicenseDropdown>();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Options().size(), 13u);
    EXPECT_EQ(row->Options()[2], "零食许可");
    auto* caption = built.Object().FindChild("Licence/Label");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<Engine::TextLabel>()->Text(), "全部");
    auto* field = built.Object().FindChild("Search")->GetComponent<Engine::InputField>();
    auto* clearRow = built.Object().FindChild("ClearSearch");
    EXPECT_FALSE(clearRow->ActiveSelf()) << "nothing to clear";

    // The same collection as Matching(), but asking the built row and not the fixture's filter.
    const auto matching = [&] {
        std::vector<std::string> ids;
        for (const auto& product : products->Products()) {
            if (built.Matches(product->ProductId())) {
                ids.push_back(product->ProductId());
            }
        }
        return ids;
    };
    _driver.Click(*built.Object().FindChild("Licence")->GetComponent<Engine::Button>());
    ASSERT_TRUE(row->IsExpanded());
    _driver.Click(*row->OptionButtons()[2]);
    EXPECT_EQ(caption->GetComponent<Engine::TextLabel>()->Text(), "零食许可");
    EXPECT_EQ(matching().size(), 7u);
    field->SetText("薯片");
    EXPECT_TRUE(clearRow->ActiveSelf());
    EXPECT_EQ(matching().size(), 5u);
    _driver.Click(*clearRow->GetComponent<Engine::Button>());
    EXPECT_EQ(field->Text(), "");
    // Back to 7 and not 59: clearing the search leaves the licence choice in place.
    EXPECT_EQ(matching().size(), 7u);
}

TEST_F(ProductLicenseFilterTest, BindingRebuildsOnlyForAnotherCatalogue) {
    filter->Bind(products);
    // A choice other than the first makes a rebuild visible, since that would put the value back
    // to 0.
    dropdown->SetValue(3);
    filter->Bind(products);
    EXPECT_EQ(dropdown->Value(), 3u) << "the same catalogue keeps the choice";
    filter->Bind(Progression::Testing::DefaultCatalog());
    EXPECT_EQ(dropdown->Value(), 0u) << "another catalogue starts from 全部";
    // A blocked filter also blocks its controls: Show() leaves the list closed and the search
    // field takes no input.
    filter->SetInteractable(false);
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_FALSE(search->Interactable());

    // This view never gets SetParts. FAIL() returns from the test, so a Bind that does not throw
    // cannot pass.
    auto& bare = CanvasObject().CreateChild("Bare").AddComponent<ProductLicenseFilterView>();
    try {
        bare.Bind(products);
        FAIL() << "bound without its controls";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(std::string(error.what()), "Product license filter is not configured.");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Client
