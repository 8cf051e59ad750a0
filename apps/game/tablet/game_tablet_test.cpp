// The window's management tablet over a guest device of a host and guest on the in-process bench: the HUD's 经营
// button opens it with the mouse freed, every app shows its page (staff, licences and growth live over the store's
// runtimes, automatic purchasing over its replica, the preview page tells what the first app is for), the
// construction app calls the window's entry, Escape and the close button close it; a box of cola ordered on the
// orders page reaches the host and stands on the delivery stack after the next delivery. The tutorial points into
// the open tablet at what it asks for: the construction or orders app on the desktop, the orders page's and the
// business tree page's own targets on their pages.

#include "tablet/game_tablet.hpp"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"
#include "features/progression/ui/business_growth_page.hpp"
#include "features/progression/ui/license_management_page.hpp"
#include "features/progression/ui/product_license_filter_view.hpp"
#include "features/staff/ui/employee_staff_page.hpp"
#include "features/social/ui/edit_store_page.hpp"
#include "features/social/ui/loan_management_page.hpp"
#include "features/social/ui/management_preview_page.hpp"
#include "hud/game_hud.hpp"
#include "platform/game_pointer.hpp"
#include "store/game_tutorial.hpp"
#include "tablet/game_tablet_pages.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;
using Tablet::ManagementPanelView;

class GameTabletTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        room = std::make_unique<Testing::Room>(directory);
        guest = &room->Join();
        room->GrantSelling();
        root = &Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
        root->Initialize(GameHud::Catalogs());
        const auto mayManage = [this] { return guest->Store()->CanLocalSellBuildings(); };
        hud = std::make_unique<GameHud>(*root, GameHud::Sources{guest->Store()->Client(),
                                                                guest->Economy()->Replica(),
                                                                guest->Store()->CustomerReplica(),
                                                                Testing::Packaged().Products,
                                                                60,
                                                                guest->Inventory()->Replica(),
                                                                Testing::Guest,
                                                                mayManage,
                                                                {}});
        tablet = std::make_unique<GameTablet>(_engine, *root, GameTablet::Sources{guest, mayManage});
        tablet->Attach(hud->View());
        tablet->SetConstructionEntry([this] { ++constructionEntries; });
        // The window's pointer, as the store makes it: the UI has the mouse while a view blocks gameplay.
        pointer = std::make_unique<GamePointer>(
            _engine, root->Object(), [this] { return root->IsGameplayInputBlocked(); }, nullptr);
        ASSERT_TRUE(room->StepUntil([this] { return Frame() && guest->Store()->CanLocalSellBuildings(); }));
        Frame();
    }

    void TearDown() override {
        pointer.reset();
        tablet.reset();
        hud.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // One frame of the window: the HUD's tick and the engine's frame (the tablet follows it).
    bool Frame() {
        hud->Tick(Testing::FrameSeconds);
        _engine.Step(Testing::FrameSeconds);
        return guest->Store()->Client()->IsReady();
    }

    Engine::Button& Button(const char* path) const {
        auto* object = tablet->Panel()->Object().FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<Engine::Button>();
    }

    // Frees the mouse as a player does (Escape) and clicks the HUD's 经营 button.
    void OpenFromTheHud() {
        _driver.TapKey(Engine::Key::Escape);
        auto* target = hud->View().ManagementGuidanceTarget();
        ASSERT_NE(target, nullptr);
        _driver.Click(*target->Object().GetComponent<Engine::Button>(), Engine::MousePointerId);
        ASSERT_TRUE(tablet->IsOpen());
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-tablet-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    Ui::InGameUiRoot* root = nullptr;
    std::unique_ptr<GameHud> hud;
    std::unique_ptr<GameTablet> tablet;
    std::unique_ptr<GamePointer> pointer;
    int constructionEntries = 0;
    Engine::UiTestDriver _driver{_engine};
};

TEST_F(GameTabletTest, TheHudButtonOpensEveryPageWithTheMouseFreedAndEscapeOrCloseEndsIt) {
    ASSERT_TRUE(pointer->Captured());
    OpenFromTheHud();
    _driver.Frame();
    EXPECT_FALSE(pointer->Captured()) << "the tablet has the mouse";
    auto& panel = *tablet->Panel();
    ASSERT_EQ(panel.AppCount(), 13);
    ASSERT_EQ(panel.DesktopPageCount(), 2);
    // The desktop's status bar tells the local time ("HH:mm") and the battery.
    auto* clock = panel.Object().FindChild("Tablet/Desktop/StatusBar/Time");
    ASSERT_NE(clock, nullptr);
    const std::string time = clock->GetComponent<Engine::TextLabel>()->Text();
    EXPECT_TRUE(time.size() == 5 && time[2] == ':') << time;
    EXPECT_FALSE(panel.Object().FindChild("Tablet/Desktop/StatusBar/Battery")->GetComponent<Engine::TextLabel>()
                     ->Text()
                     .empty());

    struct Case {
        std::int32_t App;
        std::string_view Title;
        // What the page shows once open (empty: nothing more to check than the page itself).
        std::function<void()> Shows;
    };
    const std::vector<Case> cases{
        {0, GameTablet::OrdersTitle,
         [&] { EXPECT_FALSE(panel.GetPage<Features::Orders::Client::UI::OrdersManagementPageView>().Rows().empty()); }},
        {1, GameTablet::InventoryTitle,
         [&] {
             auto& inventory = panel.GetPage<Features::Inventory::Client::UI::InventoryManagementPageView>();
             EXPECT_GT(inventory.ListedCount(), 0) << "the mirrored products are listed";
             // Automatic purchasing over the store's replica: locked in a new store, its unlock entry offered.
             auto* entry = inventory.Object().FindChild("AutoPurchase/LockedEntry");
             ASSERT_NE(entry, nullptr);
             EXPECT_TRUE(entry->ActiveInHierarchy());
             EXPECT_TRUE(entry->GetComponent<Engine::Button>()->IsInteractable());
             EXPECT_EQ(entry->FindChild("Label")->GetComponent<Engine::TextLabel>()->Text(), "解锁自动采购");
             // The automatic purchase panel stands beside the list, over none of its numbers, both in the app area.
             const auto box = [](const Engine::SceneObject* object) {
                 std::array<float, 4> b{1e9F, 1e9F, -1e9F, -1e9F};  // left, bottom, right, top
                 for (const auto& corner : object->GetComponent<Engine::RectTransform>()->WorldCorners()) {
                     b = {std::min(b[0], corner.x), std::min(b[1], corner.y), std::max(b[2], corner.x),
                          std::max(b[3], corner.y)};
                 }
                 return b;
             };
             const auto meet = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
                 return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
             };
             const auto inside = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
                 return a[0] >= b[0] - 0.5F && a[1] >= b[1] - 0.5F && a[2] <= b[2] + 0.5F && a[3] <= b[3] + 0.5F;
             };
             const auto automatic = box(inventory.Object().FindChild("AutoPurchase"));
             const auto area = box(panel.Object().FindChild("Tablet/App Area"));
             EXPECT_FALSE(meet(automatic, box(inventory.Object().FindChild("ProductList"))));
             EXPECT_TRUE(inside(automatic, area));
             EXPECT_TRUE(inside(box(inventory.Object().FindChild("ProductList")), area));
             auto* content = inventory.Object().FindChild("ProductList")->FindChild("Content");
             ASSERT_NE(content, nullptr);
             int numbers = 0;
             for (auto* label : content->GetComponentsInChildren<Engine::TextLabel>(false)) {
                 if (label->Object().Name() == "Shelf" || label->Object().Name() == "Boxes" ||
                     label->Object().Name() == "Status") {
                     ++numbers;
                     EXPECT_FALSE(meet(box(&label->Object()), automatic)) << label->Text();
                 }
             }
             EXPECT_GT(numbers, 0);
         }},
        {2, GameTablet::StoreTitle,
         [&] {
             const auto text = [&](const char* name) {
                 return panel.Object()
                     .FindChild(std::string("Tablet/App Area/Store Page/") + name)
                     ->GetComponent<Engine::TextLabel>()
                     ->Text();
             };
             EXPECT_EQ(text("State"), "第 1 天 · 准备营业 · 今日尚未结算");
             EXPECT_EQ(text("Balance"), "资金 ¥5,000.00");
             EXPECT_EQ(text("Report.Revenue"), "—");
         }},
        {3, GameTablet::EditStoreTitle,
         [&] {
             EXPECT_EQ(panel.Object()
                           .FindChild("Tablet/App Area/Edit Store Page/Save/Label")
                           ->GetComponent<Engine::TextLabel>()
                           ->Text(),
                       "保存")
                 << "ready, and the guest may manage";
         }},
        {4, GameTablet::LoansTitle,
         [&] {
             auto& loans = panel.GetPage<Features::StoreManagement::Client::UI::LoanManagementPage>();
             EXPECT_TRUE(loans.IsBound());
             EXPECT_FALSE(loans.Rows().empty()) << "the store's loan offers";
         }},
        {6, GameTablet::StaffTitle,
         [&] {
             // Every role's card; a new store (level 1) may hire no cashier yet (level 3).
             const auto& cards = panel.GetPage<Features::Employees::Client::UI::EmployeeStaffPage>().Parts().Cards;
             ASSERT_EQ(cards.size(), 5u);
             const auto cashier = std::find_if(cards.begin(), cards.end(), [](const auto& card) {
                 return card.Role == Features::Employees::Shared::EmployeeRole::Cashier;
             });
             ASSERT_NE(cashier, cards.end());
             EXPECT_FALSE(cashier->Hire->IsInteractable());
         }},
        {7, GameTablet::LicencesTitle,
         [&] {
             // One row per licence of the table; the starter licence owned, the snacks one for sale.
             const auto rows = panel.GetPage<Features::Licenses::Client::LicenseManagementPage>().Rows();
             ASSERT_EQ(rows.size(), guest->Store()->Licences()->Rules()->Entries().size());
             EXPECT_NE(rows[0]->StateText(), rows[1]->StateText());
         }},
        {8, GameTablet::GrowthTitle,
         [&] {
             auto* area = panel.Object().FindChild("Tablet/App Area");
             EXPECT_EQ(area->GetComponentInChildren<GameUnavailablePage>(), nullptr);
             EXPECT_NO_THROW(panel.GetPage<Features::BusinessGrowth::Client::BusinessGrowthPage>());
         }},
        {9, GameTablet::ExpansionTitle,
         [&] {
             // The expansion page shows, its purchase button with it (the window's construction presents it).
             auto& expansion = panel.GetPage<Construction::Ui::StoreExpansionPageView>();
             EXPECT_TRUE(expansion.IsActiveAndEnabled());
             ASSERT_NE(expansion.PurchaseButton(), nullptr);
             EXPECT_TRUE(expansion.PurchaseButton()->Object().ActiveInHierarchy());
         }},
        {12, GameTablet::PreviewTitle,
         [&] {
             // The first entry chosen as the page first shows: the orders app, named and explained.
             auto& preview = panel.GetPage<Features::StoreManagement::Client::UI::ManagementPreviewPageView>();
             EXPECT_EQ(preview.Selected(), 0);
             const auto text = [&](const char* name) {
                 return preview.Object().FindChild(name)->GetComponent<Engine::TextLabel>()->Text();
             };
             EXPECT_EQ(text("Detail Title"), GameTablet::OrdersTitle);
             EXPECT_FALSE(text("Detail Description").empty());
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.Title));
        // From the desktop, on the desktop page the app's icon is on (the second one by its arrow).
        _driver.Click(Button("Tablet/Dock/Dock Home"));
        if (test.App >= Tablet::ManagementAppsPerDesktopPage) {
            _driver.Click(Button("Tablet/Desktop/Navigation/Next"));
            EXPECT_EQ(panel.DesktopPageIndex(), 1);
        }
        const auto page = "Tablet/Desktop/Desktop Page " +
                          std::to_string(test.App / Tablet::ManagementAppsPerDesktopPage + 1) + "/App " +
                          std::to_string(test.App);
        _driver.Click(Button(page.c_str()));
        for (int frame = 0; frame < 31; ++frame) {
            _driver.Frame();  // the store page is drawn every half second
        }
        EXPECT_EQ(panel.ActivePageIndex(), test.App);
        EXPECT_EQ(panel.Object().FindChild("Tablet/App Header/Title")->GetComponent<Engine::TextLabel>()->Text(),
                  test.Title);
        test.Shows();
    }

    // Escape closes the tablet and the mouse goes back to the world (that Escape frees nothing).
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(tablet->IsOpen());
    _driver.Frame();
    EXPECT_TRUE(pointer->Captured());
    EXPECT_FALSE(root->IsGameplayInputBlocked());

    // The construction app closes the tablet and enters the window's construction mode; the close button closes.
    OpenFromTheHud();
    _driver.Click(Button("Tablet/Desktop/Desktop Page 1/App 5"));
    EXPECT_EQ(constructionEntries, 1);
    EXPECT_FALSE(tablet->IsOpen());
    _driver.Frame();  // back to the world
    // The wardrobe and leaderboard apps are actions the store scene answers: each closes the tablet too.
    for (const char* action : {"wardrobe", "leaderboard"}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(tablet->Open());
        std::vector<std::string> raised;
        const auto actions = panel.ActionRequested().Subscribe(
            [&raised](std::string_view requested) { raised.emplace_back(requested); });
        ASSERT_NE(panel.ActionGuidanceTarget(action), nullptr);
        panel.ShowPage(action == std::string_view("wardrobe") ? 10 : 11);
        EXPECT_EQ(raised, std::vector<std::string>{action});
        EXPECT_FALSE(tablet->IsOpen());
        _driver.Frame();
    }
    EXPECT_EQ(constructionEntries, 1) << "no construction entry for the other actions";
    OpenFromTheHud();
    EXPECT_TRUE(panel.IsDesktopVisible()) << "it opens on its desktop";
    _driver.Click(Button("Tablet/Dock/Close"));
    EXPECT_FALSE(tablet->IsOpen());
}

// The ordering and inventory pages carry the licence drop-down and search over their product lists: choosing a
// licence keeps that licence's products, the search keeps those named so, and clearing it brings them back.
TEST_F(GameTabletTest, TheOrdersAndInventoryPagesNarrowTheirProductsByLicenceAndName) {
    OpenFromTheHud();
    auto& panel = *tablet->Panel();
    struct Case {
        const char* App;
        std::function<Engine::SceneObject&()> Page;
        std::function<std::int32_t()> Listed;
    };
    const auto orders = [&]() -> auto& {
        return panel.GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    };
    const auto inventory = [&]() -> auto& {
        return panel.GetPage<Features::Inventory::Client::UI::InventoryManagementPageView>();
    };
    const std::vector<Case> cases{
        {"Tablet/Desktop/Desktop Page 1/App 0", [&]() -> auto& { return orders().Object(); },
         [&] {
             std::int32_t shown = 0;
             for (const auto& row : orders().Rows()) {
                 shown += row && row->Object().ActiveSelf() ? 1 : 0;
             }
             return shown;
         }},
        {"Tablet/Desktop/Desktop Page 1/App 1", [&]() -> auto& { return inventory().Object(); },
         [&] { return inventory().ListedCount(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.App);
        _driver.Click(Button(c.App));
        _driver.Frame();
        auto* filter = c.Page().FindChild("LicenseFilter");
        ASSERT_NE(filter, nullptr) << "the page has its licence row";
        auto* caption = filter->FindChild("Licence/Label")->GetComponent<Engine::TextLabel>();
        EXPECT_EQ(caption->Text(), "全部");
        const auto all = c.Listed();
        ASSERT_GT(all, 0);
        _driver.Click(*filter->FindChild("Licence")->GetComponent<Engine::Button>());
        auto* dropdown = filter->GetComponent<Features::Licenses::Client::LicenseDropdown>();
        ASSERT_TRUE(dropdown->IsExpanded());
        ASSERT_GT(dropdown->OptionButtons().size(), 2u);
        _driver.Click(*dropdown->OptionButtons()[2]);
        _driver.Frame();
        EXPECT_EQ(caption->Text(), dropdown->Options()[2]);
        const auto licensed = c.Listed();
        EXPECT_GT(licensed, 0);
        EXPECT_LT(licensed, all) << "only the chosen licence's products";
        auto* search = filter->FindChild("Search")->GetComponent<Engine::InputField>();
        search->SetText("不存在的商品");
        _driver.Frame();
        EXPECT_EQ(c.Listed(), 0) << "no product has that name";
        _driver.Click(*filter->FindChild("ClearSearch")->GetComponent<Engine::Button>());
        _driver.Frame();
        EXPECT_EQ(c.Listed(), licensed);
        dropdown->SetValue(0);
        _driver.Frame();
        EXPECT_EQ(c.Listed(), all);
        _driver.Click(Button("Tablet/Dock/Dock Home"));
        _driver.Frame();
    }
}

TEST_F(GameTabletTest, APlayerWithoutTheRightGetsNoTablet) {
    auto& other = Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("Other UI"));
    other.Initialize({});
    GameTablet refused(_engine, other, GameTablet::Sources{guest, [] { return false; }});
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(refused.Panel(), nullptr);
    EXPECT_FALSE(other.IsGameplayInputBlocked());
}

// The coupon benefits the tablet sells lead to the coupon panel: the automatic purchase unlock offer's button and
// the picker's hire (coupon recruitment); the staff page's trials ask the coupon trials' quotes and the clock is the
// coupons' server time.
TEST_F(GameTabletTest, TheAutoPurchaseUnlockAndThePickersHireOpenTheCouponPanel) {
    auto& services = guest->Store()->Services();
    const auto original = services.OpenCouponWelfare;
    ASSERT_TRUE(original) << "the store's coupon panel wiring fills the slot";
    int opened = 0;
    services.OpenCouponWelfare = [&opened] { ++opened; };
    OpenFromTheHud();
    auto& panel = *tablet->Panel();
    _driver.Click(Button("Tablet/Desktop/Desktop Page 1/App 1"));
    _driver.Frame();
    auto& inventory = panel.GetPage<Features::Inventory::Client::UI::InventoryManagementPageView>();
    auto* entry = inventory.Object().FindChild("AutoPurchase/LockedEntry");
    ASSERT_NE(entry, nullptr);
    _driver.Click(*entry->GetComponent<Engine::Button>());
    auto* unlock = inventory.Object().FindChild("AutoPurchase/UnlockRoot/Unlock");
    ASSERT_NE(unlock, nullptr);
    ASSERT_TRUE(unlock->ActiveInHierarchy()) << "the entry opens the unlock offer";
    _driver.Click(*unlock->GetComponent<Engine::Button>());
    EXPECT_EQ(opened, 1) << "the offer's button opens the coupon panel";

    _driver.Click(Button("Tablet/Dock/Dock Home"));
    _driver.Click(Button("Tablet/Desktop/Desktop Page 1/App 6"));
    _driver.Frame();
    auto& staff = panel.GetPage<Features::Employees::Client::UI::EmployeeStaffPage>();
    const auto& cards = staff.Parts().Cards;
    const auto picker = std::find_if(cards.begin(), cards.end(), [](const auto& card) {
        return card.Role == Features::Employees::Shared::EmployeeRole::Picker;
    });
    ASSERT_NE(picker, cards.end());
    ASSERT_TRUE(picker->Hire->IsInteractable()) << "coupon recruitment is bound";
    _driver.Click(*picker->Hire);
    EXPECT_EQ(opened, 2) << "the picker is recruited through the coupon panel";
    // Roles the store level still locks offer their coupon trial at the coupon trials' quote; a click on it opens
    // the panel on that trial's dialog.
    const auto quotes = services.FreshEmployeeTrialQuote;
    const auto choose = services.ChooseCouponTrial;
    const auto busy = services.CouponBusy;
    services.CouponBusy = [] { return false; };  // the bench's coupons are not what is tested here
    std::vector<Features::Employees::Shared::EmployeeCouponTrialQuote> chosen;
    services.FreshEmployeeTrialQuote = [](Features::Employees::Shared::EmployeeRole role) {
        return Features::Employees::Shared::EmployeeCouponTrialQuote{role, 1, 2, 600, {}};
    };
    services.ChooseCouponTrial = [&chosen](const Features::Employees::Shared::EmployeeCouponTrialQuote& quote) {
        chosen.push_back(quote);
    };
    staff.Refresh();
    const auto cashier = std::find_if(cards.begin(), cards.end(), [](const auto& card) {
        return card.Role == Features::Employees::Shared::EmployeeRole::Cashier;
    });
    ASSERT_NE(cashier, cards.end());
    ASSERT_NE(cashier->Trial, nullptr);
    ASSERT_TRUE(cashier->Trial->Object().ActiveInHierarchy()) << "the cashier needs level 3";
    ASSERT_TRUE(cashier->Trial->IsInteractable()) << "quoted and available";
    _driver.Click(*cashier->Trial);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].Role, Features::Employees::Shared::EmployeeRole::Cashier);
    services.FreshEmployeeTrialQuote = quotes;
    // Busy coupons: the trial waits, and asking for it says so.
    services.CouponBusy = [] { return true; };
    staff.Refresh();
    EXPECT_FALSE(cashier->Trial->IsInteractable());
    services.CouponBusy = busy;
    services.ChooseCouponTrial = choose;
    services.OpenCouponWelfare = original;
}

// The guided first unlock: while the tree asks for its root and has not unlocked it, the tablet opens the growth
// page's drawer on the root node; otherwise the drawer stays closed.
TEST_F(GameTabletTest, TheGrowthPageOpensOnTheRootWhileTheGuidedFirstUnlockWaits) {
    auto* growth = guest->Store()->BusinessGrowth();
    ASSERT_NE(growth, nullptr);
    ASSERT_TRUE(growth->Replica()->IsReady());
    const auto apply = [&](bool required, bool unlocked) {
        auto next = growth->Replica()->Capture();
        next.Revision += 1;
        next.RootTutorialRequired = required;
        if (unlocked) {
            const auto* row = growth->BusinessRules()->Project("tree.root");
            ASSERT_NE(row, nullptr);
            next.Projects.push_back({"tree.root", row->PriceCents, 0, 0, 0, {}, true});
            next.TotalProjectInvestmentCents += row->PriceCents;
        }
        growth->Replica()->Apply(Features::BusinessGrowth::Shared::BusinessGrowthJson::Write(next));
    };
    struct Case {
        const char* Name;
        bool Required;
        bool Unlocked;
        bool Focused;
    };
    const std::vector<Case> cases{
        {"not asked for", false, false, false},
        {"asked for", true, false, true},
        {"asked for and unlocked", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        apply(c.Required, c.Unlocked);
        OpenFromTheHud();
        _driver.Click(Button("Tablet/Dock/Dock Home"));
        if (tablet->Panel()->DesktopPageIndex() == 0) {
            _driver.Click(Button("Tablet/Desktop/Navigation/Next"));
        }
        _driver.Click(Button("Tablet/Desktop/Desktop Page 2/App 8"));
        auto& page = tablet->Panel()->GetPage<Features::BusinessGrowth::Client::BusinessGrowthPage>();
        EXPECT_EQ(page.DrawerOpen(), c.Focused);
        if (c.Focused) {
            EXPECT_EQ(page.Selected(), "tree.root");
        }
        _driver.TapKey(Engine::Key::Escape);
        ASSERT_FALSE(tablet->IsOpen());
        _driver.Frame();
    }
}

TEST_F(GameTabletTest, TheTutorialPointsIntoTheOpenTabletAtWhatItAsksFor) {
    OpenFromTheHud();
    auto& panel = *tablet->Panel();
    using Features::BusinessGrowth::Client::BusinessGrowthPage;
    using Features::Orders::Client::UI::OrdersManagementPageView;
    const auto rect = [](const Engine::Component* part) -> Engine::RectTransform* {
        return part != nullptr ? part->Object().GetComponent<Engine::RectTransform>() : nullptr;
    };
    struct Case {
        const char* Name;
        std::function<void()> Show;
        // What the tutorial points at there for building, ordering and the tree's first agreement.
        std::function<Engine::RectTransform*()> Build;
        std::function<Engine::RectTransform*()> Order;
        std::function<Engine::RectTransform*()> Tree;
    };
    const auto none = []() -> Engine::RectTransform* { return nullptr; };
    const std::vector<Case> cases{
        {"the desktop", [&] { panel.ShowDesktop(); },
         [&] { return rect(panel.ActionGuidanceTarget(GameTablet::ConstructionAction)); },
         [&] { return rect(panel.PageGuidanceTarget<OrdersManagementPageView>()); }, none},
        {"the orders page", [&] { panel.ShowPage<OrdersManagementPageView>(); }, none,
         [&] { return panel.GetPage<OrdersManagementPageView>().GuidanceTarget(); }, none},
        {"the business tree's page", [&] { panel.ShowPage<BusinessGrowthPage>(); }, none, none,
         [&] { return panel.GetPage<BusinessGrowthPage>().GuidanceTarget(); }},
        {"the loan page", [&] { panel.ShowPage<Features::StoreManagement::Client::UI::LoanManagementPage>(); }, none,
         none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Show();
        _driver.Frame();
        EXPECT_EQ(GameTutorial::TabletGuidance(panel, true), c.Build());
        EXPECT_EQ(GameTutorial::TabletGuidance(panel, false), c.Order());
        EXPECT_EQ(GameTutorial::TreeGuidance(root, &panel), c.Tree());
        for (auto* target : {c.Build(), c.Order(), c.Tree()}) {
            EXPECT_TRUE(target == nullptr || target->Object().ActiveInHierarchy()) << "it shows";
        }
    }
    // The targets compared above are there to point at.
    panel.ShowDesktop();
    EXPECT_NE(GameTutorial::TabletGuidance(panel, true), nullptr);
    EXPECT_NE(GameTutorial::TabletGuidance(panel, false), nullptr);
    panel.ShowPage<OrdersManagementPageView>();
    EXPECT_NE(GameTutorial::TabletGuidance(panel, false), nullptr);
    panel.ShowPage<BusinessGrowthPage>();
    EXPECT_NE(GameTutorial::TreeGuidance(root, &panel), nullptr);
}

// A change of the business tree redraws the orders page at the tree's price: the procurement node's discount shows
// on the add button at once, as the host will charge it.
TEST_F(GameTabletTest, TheOrdersPageRedrawsAtTheTreesPriceWhenTheTreeChanges) {
    OpenFromTheHud();
    auto& orders = tablet->Panel()->GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    const auto addText = [&] {
        for (auto* label : orders.Object().GetComponentsInChildren<Engine::TextLabel>(true)) {
            if (label->Text().starts_with("加入购物车")) {
                return label->Text();
            }
        }
        return std::string();
    };
    const std::string before = addText();
    ASSERT_FALSE(before.empty());
    auto* growth = guest->Store()->BusinessGrowth();
    ASSERT_NE(growth, nullptr);
    ASSERT_TRUE(growth->Replica()->IsReady());
    ASSERT_TRUE(growth->BusinessRules() && growth->BusinessRules()->Enabled());
    // The host's commit of the first procurement node, as this device's mirror receives it.
    auto next = growth->Replica()->Capture();
    next.Revision += 1;
    for (const char* id : {"tree.root", "tree.procurement.1"}) {
        const auto* row = growth->BusinessRules()->Project(id);
        ASSERT_NE(row, nullptr) << id;
        next.Projects.push_back({id, row->PriceCents, 0, 0, 0, {}, true});
        next.TotalProjectInvestmentCents += row->PriceCents;
    }
    growth->Replica()->Apply(Features::BusinessGrowth::Shared::BusinessGrowthJson::Write(next));
    ASSERT_LT(growth->ClientPurchaseQuote(10'000), 10'000) << "the node discounts purchases";
    EXPECT_NE(addText(), before) << "redrawn at the discounted price";
}

TEST_F(GameTabletTest, AColaOrderedOnTheOrdersPageReachesTheHostAndArrivesWithTheNextDelivery) {
    OpenFromTheHud();
    auto& orders = tablet->Panel()->GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(orders.Rows().size()); ++row) {
        orders.Select(row);
        if (orders.SelectedProductId() == "product.cola") {
            break;
        }
    }
    ASSERT_EQ(orders.SelectedProductId(), "product.cola");
    // The store's licences decide what may be ordered: the starter drinks may, the unbought snacks are locked.
    int seen = 0;
    for (std::size_t row = 0; row < orders.Rows().size(); ++row) {
        orders.Select(static_cast<std::int32_t>(row));
        const auto id = orders.SelectedProductId().value_or(std::string());
        if (id == "product.cola" || id == "product.chips") {
            EXPECT_EQ(orders.Rows()[row].Get()->Locked(), id == "product.chips") << id;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2) << "both products are listed";
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(orders.Rows().size()); ++row) {
        orders.Select(row);
        if (orders.SelectedProductId() == "product.cola") {
            break;
        }
    }
    // The shelves the cola fits on, by the names the construction sells them under.
    const auto shelves = orders.ShelfOptionViews();
    EXPECT_FALSE(shelves.empty()) << "the cola fits on a shelf the construction sells";
    orders.AddSelectedToCart();
    const auto settled = [&] { return Frame() && !orders.PendingRequest(); };
    ASSERT_TRUE(room->StepUntil([&] { return settled() && !guest->Store()->Orders()->Capture().Cart.Lines.empty(); }));
    orders.CheckoutCart();
    auto* authority = room->Host->Store()->OrdersAuthority();
    ASSERT_TRUE(room->StepUntil([&] { return settled() && !authority->Orders().empty(); }));
    const auto order = authority->Orders().front();
    EXPECT_EQ(order.ProductId, "product.cola");
    EXPECT_EQ(order.ActorPlayerId, Testing::Guest);
    EXPECT_LT(
        room->Host->Store()->EconomyAuthority()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary),
        500000)
        << "paid on the host";

    // The day runs on the host (bound to a scene without the store's: its deliveries stack in the default area);
    // the next delivery brings the box to the delivery stack, on the guest's mirror too.
    room->Host->BindScene(_engine, _engine.Scenes().ActiveScene());
    Testing::PriceThePackagedProducts(*room->Host);
    ASSERT_TRUE(room->Host->Store()->Client()->TryOpenStoreDay(Crypto::NewGuidHex()));
    Features::Inventory::Shared::ProductBoxStateDto arrived;
    ASSERT_TRUE(room->StepUntil(
        [&] {
            Frame();
            for (const auto& box : guest->Inventory()->Replica()->Capture().Boxes) {
                if (box.ProductId == "product.cola" && box.BoxEntityId.starts_with(order.OrderId)) {
                    arrived = box;
                    return true;
                }
            }
            return false;
        },
        90.0));
    ASSERT_GE(arrived.DeliveryColumn, 1) << "on the delivery stack";
    EXPECT_EQ(arrived.RemainingQuantity, arrived.Capacity) << "a full box";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
