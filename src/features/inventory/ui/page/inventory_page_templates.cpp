/*
 * Creates the scene objects of the inventory page and of a product row in code and hands pointers
 * to their parts to the view components. The row is a template whose function fills a root object
 * it is given, so the page can make rows from it as needed; the page is built directly under the
 * parent. Both build the children first and call SetParts last, when the parts it receives exist.
 * Child names matter as well, because tests look objects up by path.
 */
#include "features/inventory/ui/page/inventory_page_templates.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/inventory/ui/hud/inventory_ui_presenter.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

namespace {

using Engine::Vec2;

}  // namespace

std::shared_ptr<const Engine::ObjectTemplate> InventoryOverviewRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("InventoryOverviewRow", [](Engine::SceneObject& root) {
        auto& rect = root.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(Vec2(900.0f, 56.0f));
        // As wide and high as the row, and created before the icon and texts so that it lies
        // behind them as the background.
        auto& select = Engine::UiBuild::Button(root, "Select", "", Vec2(900.0f, 56.0f));
        InventoryOverviewRowParts parts;
        parts.SelectButton = &select;
        parts.Icon = &Engine::UiBuild::Image(root, "Icon", Vec2(44.0f), Vec2(-420.0f, 0.0f));
        // The icon lies on top of the button, so it must let pointer hits through for a click on
        // it to select the row.
        parts.Icon->SetRaycastTarget(false);
        auto& automatic = Engine::UiBuild::Image(root, "AutomaticIcon", Vec2(24.0f), Vec2(-380.0f, 14.0f));
        automatic.SetRaycastTarget(false);
        // The object is stored, not the image, because the row shows and hides it with SetActive.
        parts.AutomaticIcon = &automatic.Object();
        parts.Name = &Engine::UiBuild::Label(root, "Name", "", Vec2(260.0f, 44.0f), Vec2(-220.0f, 0.0f));
        parts.Shelf = &Engine::UiBuild::Label(root, "Shelf", "", Vec2(140.0f, 44.0f), Vec2(20.0f, 0.0f));
        parts.Boxes = &Engine::UiBuild::Label(root, "Boxes", "", Vec2(140.0f, 44.0f), Vec2(180.0f, 0.0f));
        parts.Status = &Engine::UiBuild::Label(root, "Status", "", Vec2(160.0f, 44.0f), Vec2(360.0f, 0.0f));
        root.AddComponent<InventoryOverviewRow>().SetParts(parts);
    });
}

InventoryManagementPageView& BuildInventoryManagementPage(Engine::SceneObject& parent,
                                                          Licenses::Client::ProductLicenseFilter* licenseFilter) {
    auto& rect = Engine::UiBuild::Rect(parent, "InventoryPage", Vec2(1000.0f, 760.0f));
    auto& root = rect.Object();
    InventoryManagementPageParts parts;
    parts.Summary = &Engine::UiBuild::Label(root, "Summary", "", Vec2(960.0f, 36.0f), Vec2(0.0f, 350.0f));
    parts.ShelfTotal = &Engine::UiBuild::Label(root, "ShelfTotal", "", Vec2(200.0f, 40.0f), Vec2(-300.0f, 300.0f));
    parts.BoxTotal = &Engine::UiBuild::Label(root, "BoxTotal", "", Vec2(200.0f, 40.0f), Vec2(0.0f, 300.0f));
    parts.AttentionTotal =
        &Engine::UiBuild::Label(root, "AttentionTotal", "", Vec2(200.0f, 40.0f), Vec2(300.0f, 300.0f));

    // The stock alert line, left of the needs-stock switch.
    auto& alert = Engine::UiBuild::Rect(root, "StockAlert", Vec2(760.0f, 36.0f), Vec2(-90.0f, 262.0f));
    auto& alertText = Engine::UiBuild::Label(alert.Object(), "Message", "", Vec2(760.0f, 36.0f));
    alertText.SetRaycastTarget(false);
    // No entry in `parts` points to this view: the feed finds it by searching the page's children
    // for the component.
    alert.Object().AddComponent<StockAlertView>().SetMessageText(&alertText);

    auto& toggle = Engine::UiBuild::Button(root, "NeedsStockSwitch", "", Vec2(80.0f, 36.0f), Vec2(420.0f, 262.0f));
    auto& needsStock = toggle.Object().AddComponent<NeedsStockSwitch>();
    needsStock.SetButton(&toggle);
    auto& knob = Engine::UiBuild::Image(toggle.Object(), "Knob", Vec2(30.0f));
    // The knob covers part of the switch, and a click on it has to reach the button underneath.
    knob.SetRaycastTarget(false);
    parts.NeedsStock = &needsStock;
    parts.SwitchKnob = knob.Rect();
    parts.LicenseFilter = licenseFilter;

    // With the licence drop-down and search the list gives its top to their row.
    const float listHeight = licenseFilter != nullptr ? 520.0f : 560.0f;
    // Height and centre change together so that the bottom edge stays put: -70 - 260 and -50 - 280
    // are both -330. Only the top moves, from 230 down to 190, which frees the strip for the
    // filter row at 216.
    const float listY = licenseFilter != nullptr ? -70.0f : -50.0f;
    auto& list = Engine::UiBuild::ScrollView(root, "ProductList", Vec2(960.0f, listHeight), Vec2(0.0f, listY));
    parts.ProductList = &list;
    // Rows go under the scroll view's content object, the one that moves when the list is
    // scrolled.
    parts.RowParent = list.Object().FindChild("Content");
    auto& empty =
        Engine::UiBuild::Label(root, "EmptyList", "没有需要显示的商品", Vec2(600.0f, 40.0f), Vec2(0.0f, -50.0f));
    // Passed as an object because the message is shown or hidden as a whole; its text is fixed
    // here.
    parts.EmptyListText = &empty.Object();
    parts.RowTemplate = InventoryOverviewRowTemplate();

    // The licence drop-down and search in their row above the list, drawn over the page (its options open over
    // the list).
    if (licenseFilter != nullptr) {
        // Moved in after the list has been created, which makes it a later sibling and so puts it
        // on top.
        licenseFilter->Object().GetTransform().SetParent(&root.GetTransform(), false);
        if (auto* row = licenseFilter->Object().GetComponent<Engine::RectTransform>()) {
            // Lines the left edge of the row up with that of the 960 wide list, at -480. A row 400
            // wide gets its centre at -480 + 200 = -280.
            row->SetAnchoredPosition(Vec2(-480.0f + row->SizeDelta().x / 2.0f, 216.0f));
        }
    }

    auto& page = root.AddComponent<InventoryManagementPageView>();
    page.SetParts(parts);
    return page;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
