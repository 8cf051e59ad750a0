// The licence page and the business tree page in a real window: every shown label is drawn with baked Chinese
// glyphs, on screen (see progression_screenshot_for_tests.hpp for when these run).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "features/progression/ui/progression_screenshot_for_tests.hpp"
#include "features/progression/ui/progression_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {
namespace {

// What one built scene binds its page to; kept for the life of the test.
struct PageData {
    std::shared_ptr<const Licenses::Shared::LicenseRules> LicenseRules = DefaultLicenseRules();
    std::shared_ptr<const BusinessGrowth::Shared::BusinessGrowthRules> BusinessRules = DefaultBusinessRules();
    std::shared_ptr<Inventory::Shared::ProductCatalog> Catalog = DefaultCatalog();
    // Create takes LicenseRules, so this member has to stay below it: members are initialised in
    // the order of their declaration.
    std::shared_ptr<Licenses::Client::LicenseReplica> Licenses = Licenses::Client::LicenseReplica::Create(LicenseRules);
    std::shared_ptr<BusinessGrowth::Client::BusinessGrowthReplica> Business =
        BusinessGrowth::Client::BusinessGrowthReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Economy = EconomyWith(100'000);
    FakeLicensePurchases Purchases;
    FakeBusinessRequests Requests;
};

// Each test builds its page inside the callback given to Open and leaves the page's root in _page.
// Once Frame has returned a picture, the test checks both that picture and the live labels under
// _page.
class ProgressionPageScreenshot : public ProgressionScreenshot {
protected:
    Engine::SceneObject& ScreenCanvas(Engine::EngineInstance& engine) {
        auto& object = engine.CreateObject("UI");
        Engine::UiBuild::Canvas(object);
        return object;
    }
    // The pages are given plain pointers to Purchases and Requests inside this object. Allocating
    // each PageData on its own keeps those addresses valid when the vector grows and after the
    // callback has returned.
    PageData& NewData() { return *_data.emplace_back(std::make_unique<PageData>()); }

    std::vector<std::unique_ptr<PageData>> _data;
    Engine::SceneObject* _page = nullptr;
};

TEST_F(ProgressionPageScreenshot, TheLicencePageShowsItsChineseTexts) {
    Open([this](Engine::EngineInstance& engine) {
        auto& data = NewData();
        auto state = data.LicenseRules->NewStore();
        state.Level = 3;
        // The experience is exactly what the rules require for level 3, so level and experience
        // agree in the staged state.
        state.Experience = data.LicenseRules->Progression().RequiredExperience(3);
        state.Owned = {"license.starter", "license.snacks"};
        // The state is written as JSON and committed before Bind, so the page is bound to a
        // replica that already holds level 3 and two licences.
        data.Licenses->Stage(Licenses::Shared::LicenseJson::Write(state))->Commit();
        auto& page = Progression::Client::UI::BuildLicenseManagementPage(ScreenCanvas(engine));
        page.Bind(data.LicenseRules, data.Catalog, data.Licenses, &data.Purchases, data.Economy);
        page.Select(2);  // the bakery licence
        _page = &page.Object();
    });
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "license-page.png");
    // The lower bound catches a nearly empty page, where the few labels left could all be readable
    // and the test would prove little.
    EXPECT_GT(ExpectReadable(*_page), 60) << "the page shows Chinese texts";
    auto* title = _page->FindChild("Detail/Title")->GetComponent<Engine::TextLabel>();
    EXPECT_EQ(title->Text(), "烘焙许可");
    EXPECT_GT(GlyphPixels(*title), 20) << "the title is glyphs, not fallback boxes";
}

TEST_F(ProgressionPageScreenshot, TheBusinessPageShowsItsTreeAndDrawer) {
    Open([this](Engine::EngineInstance& engine) {
        auto& data = NewData();
        BusinessGrowth::Shared::BusinessGrowthState state;
        for (const char* id : {"tree.root", "tree.customers.1", "tree.storage.1", "tree.checkout.1"}) {
            const auto* row = data.BusinessRules->Project(id);
            state.Projects.push_back({id, row->PriceCents, 0, 0, 0, {}, true});
            // The same price goes into the row and into the total, so the total stays equal to the
            // sum over the rows. The row added after the loop carries 0 there and leaves the total
            // alone.
            state.TotalProjectInvestmentCents += row->PriceCents;
        }
        state.Projects.push_back({"tree.checkout.2", 0, 24, 0, 6, {}, false});
        data.Business->Stage(BusinessGrowth::Shared::BusinessGrowthJson::Write(state))->Commit();
        auto& page = Progression::Client::UI::BuildBusinessGrowthPage(ScreenCanvas(engine), *data.BusinessRules);
        BusinessGrowth::Shared::BusinessContext context;
        context.Day = 5;
        context.Level = 6;
        // The context is captured by value because the local variable ends with this callback,
        // while the page may call the function later.
        page.Bind(&data.Requests, data.Business, data.BusinessRules, [context] { return context; },
                  [] { return std::int64_t{1'234'567}; }, [] { return true; });
        page.FocusNode("tree.storage.2");
        _page = &page.Object();
    });
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "business-page.png");
    EXPECT_GT(ExpectReadable(*_page), 80) << "node names, states and the drawer's details";
    auto* label = _page->FindChild("Tree/Content/tree.root/Label")->GetComponent<Engine::TextLabel>();
    EXPECT_EQ(label->Text(), "经营起步");
    EXPECT_GT(GlyphPixels(*label), 20);
    auto* accept = _page->FindChild("Drawer/Accept/Label")->GetComponent<Engine::TextLabel>();
    // The context stands at level 6 and the focused node asks for level 8, so the button names the
    // level that is missing.
    EXPECT_EQ(accept->Text(), "店铺 Lv.8 解锁");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Progression::Testing
