/*
 * Builds the automatic purchasing panel as a tree of UI objects and collects pointers to its parts
 * in one structure, which it hands to the view component added to the panel's root. The helpers at
 * the top give labels, buttons, switches, fields and popups a common look. Nothing here reacts to
 * input: texts that change start empty, popups start hidden, and the view fills and connects them
 * once its Bind is called.
 */
#include "features/orders/ui/auto_purchase_page_template.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

const Vec4 Ink{0.13f, 0.2f, 0.18f, 1.0f};
const Vec4 Paper{0.97f, 0.97f, 0.94f, 1.0f};

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                        float fontSize = 18.0f) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, at);
    label.SetFontSize(fontSize);
    label.SetColor(Ink);
    return label;
}

// Recolours what UiBuild::Button made, and relies on the button having a child named "Label" that
// carries the text.
Engine::Button& Button(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), text, size, at);
    button.TargetGraphic()->SetColor(Vec4(0.9f, 0.93f, 0.89f, 1.0f));
    button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>()->SetColor(Ink);
    return button;
}

// A switch is a button with an empty caption plus a UiSwitch on the same object. The knob comes
// back through the reference parameter because the view moves it itself when it draws the on or
// off position.
UiSwitch& Switch(Engine::SceneObject& parent, std::string name, Vec2 at, Engine::RectTransform*& knob) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), "", Vec2(72.0f, 36.0f), at);
    auto& toggle = button.Object().AddComponent<UiSwitch>();
    toggle.SetButton(&button);
    auto& handle = Engine::UiBuild::Image(button.Object(), "Knob", Vec2(28.0f));
    // The knob lies on the button, so it must let clicks through or the part it covers would not
    // toggle.
    handle.SetRaycastTarget(false);
    knob = handle.Rect();
    return toggle;
}

Engine::InputField& Field(Engine::SceneObject& parent, std::string name, Vec2 at) {
    auto& field = Engine::UiBuild::InputField(parent, std::move(name), Vec2(110.0f, 36.0f), at);
    field.TextComponent()->SetColor(Ink);
    field.TextComponent()->SetFontSize(18.0f);
    return field;
}

// Popups are created inactive and filled by the caller afterwards; the view shows and hides them
// as a whole through the returned object.
Engine::SceneObject& Popup(Engine::SceneObject& parent, std::string name) {
    auto& image = Engine::UiBuild::Image(parent, std::move(name), Vec2(440.0f, 420.0f));
    image.SetColor(Paper);
    image.Object().SetActive(false);
    return image.Object();
}

}  // namespace

AutoPurchasePageView& BuildAutoPurchasePage(Engine::SceneObject& parent,
                                            Inventory::Client::UI::InventoryManagementPageView* inventoryPage) {
    auto& panel = Engine::UiBuild::Image(parent, "AutoPurchase", Vec2(460.0f, 600.0f), Vec2(250.0f, -40.0f));
    panel.SetColor(Paper);
    // The background is decoration and takes no clicks of its own.
    panel.SetRaycastTarget(false);
    auto& root = panel.Object();
    AutoPurchasePageParts p;
    p.InventoryPage = inventoryPage;
    // Shares the top row, y = 260, with the master label, store switch, settings and help buttons.
    // The view shows either this entry or that group, depending on whether the feature is
    // unlocked, so they do not overlap.
    p.LockedEntry = &Button(root, "LockedEntry", "解锁自动采购", Vec2(260.0f, 48.0f), Vec2(0.0f, 260.0f));
    auto& unlock = Popup(root, "UnlockRoot");
    p.UnlockRoot = &unlock;
    // Left empty; the view writes the required level and coupon cost into it on each refresh.
    p.UnlockLabel = &Text(unlock, "UnlockLabel", "", Vec2(300.0f, 36.0f), Vec2(0.0f, 60.0f));
    p.Unlock = &Button(unlock, "Unlock", "前往福利中心", Vec2(220.0f, 48.0f), Vec2(0.0f, -20.0f));
    p.CloseUnlock = &Button(unlock, "CloseUnlock", "×", Vec2(40.0f, 40.0f), Vec2(190.0f, 180.0f));

    // Kept as an object and not as a label, since the view shows or hides it but leaves its text
    // alone.
    p.MasterLabel = &Text(root, "MasterLabel", "自动采购", Vec2(160.0f, 36.0f), Vec2(-130.0f, 260.0f), 20.0f).Object();
    p.StoreToggle = &Switch(root, "StoreToggle", Vec2(20.0f, 260.0f), p.StoreKnob);
    p.SettingsButton = &Button(root, "SettingsButton", "设置", Vec2(70.0f, 36.0f), Vec2(110.0f, 260.0f));
    p.HelpButton = &Button(root, "HelpButton", "?", Vec2(36.0f, 36.0f), Vec2(190.0f, 260.0f));
    p.Status = &Text(root, "Status", "", Vec2(420.0f, 30.0f), Vec2(0.0f, 220.0f));
    p.Statistics = &Text(root, "Statistics", "", Vec2(420.0f, 30.0f), Vec2(0.0f, 190.0f));

    auto& rules = Engine::UiBuild::Rect(root, "RulesRoot", Vec2(440.0f, 440.0f), Vec2(0.0f, -60.0f));
    // Two nested roots of equal size, because they are hidden for different reasons: the outer one
    // follows the unlock state, the inner one also needs a stock row for the selected product.
    p.RulesRoot = &rules.Object();
    auto& detail = Engine::UiBuild::Rect(rules.Object(), "DetailRoot", Vec2(440.0f, 440.0f), Vec2(0.0f));
    p.DetailRoot = &detail.Object();
    auto& d = detail.Object();
    auto& icon = Engine::UiBuild::Image(d, "ProductIcon", Vec2(48.0f), Vec2(-180.0f, 190.0f));
    icon.SetRaycastTarget(false);
    p.ProductIcon = &icon;
    p.ProductName = &Text(d, "ProductName", "", Vec2(200.0f, 36.0f), Vec2(-40.0f, 190.0f), 20.0f);
    p.ProductToggle = &Switch(d, "ProductToggle", Vec2(150.0f, 190.0f), p.ProductKnob);
    p.StockBreakdown = &Text(d, "StockBreakdown", "", Vec2(200.0f, 90.0f), Vec2(-100.0f, 110.0f));
    p.ShelfStockValue = &Text(d, "ShelfStockValue", "", Vec2(80.0f, 30.0f), Vec2(110.0f, 140.0f));
    p.BoxStockValue = &Text(d, "BoxStockValue", "", Vec2(80.0f, 30.0f), Vec2(110.0f, 110.0f));
    p.IncomingStockValue = &Text(d, "IncomingStockValue", "", Vec2(80.0f, 30.0f), Vec2(110.0f, 80.0f));
    p.Stock = &Text(d, "Stock", "", Vec2(300.0f, 30.0f), Vec2(0.0f, 40.0f));
    // The captions here and below are fixed, so no pointer to them is kept in the parts.
    Text(d, "LowerLabel", "补货下限", Vec2(100.0f, 36.0f), Vec2(-160.0f, -10.0f));
    p.LowerMinus = &Button(d, "LowerMinus", "−", Vec2(36.0f, 36.0f), Vec2(-80.0f, -10.0f));
    p.Lower = &Field(d, "Lower", Vec2(0.0f, -10.0f));
    p.LowerPlus = &Button(d, "LowerPlus", "+", Vec2(36.0f, 36.0f), Vec2(80.0f, -10.0f));
    Text(d, "TargetLabel", "补货目标", Vec2(100.0f, 36.0f), Vec2(-160.0f, -60.0f));
    p.TargetMinus = &Button(d, "TargetMinus", "−", Vec2(36.0f, 36.0f), Vec2(-80.0f, -60.0f));
    p.Target = &Field(d, "Target", Vec2(0.0f, -60.0f));
    p.TargetPlus = &Button(d, "TargetPlus", "+", Vec2(36.0f, 36.0f), Vec2(80.0f, -60.0f));
    // Sits halfway between the two rows, at y = -35 between -10 and -60, because it resets both
    // bounds.
    p.ResetProduct = &Button(d, "ResetProduct", "恢复默认", Vec2(120.0f, 36.0f), Vec2(160.0f, -35.0f));
    p.Preview = &Text(d, "Preview", "", Vec2(420.0f, 30.0f), Vec2(0.0f, -120.0f));
    // Belongs to the panel's root and not to the detail, so messages about store settings stay
    // visible when no product is selected.
    p.Feedback = &Text(root, "Feedback", "", Vec2(420.0f, 30.0f), Vec2(0.0f, -270.0f));

    auto& settings = Popup(root, "SettingsRoot");
    p.SettingsRoot = &settings;
    Text(settings, "ReserveLabel", "保留资金", Vec2(120.0f, 36.0f), Vec2(-120.0f, 40.0f));
    p.ReserveMinus = &Button(settings, "ReserveMinus", "−", Vec2(36.0f, 36.0f), Vec2(-40.0f, 40.0f));
    // The view recognises the reserve field by this pointer: stepping it uses yuan limits, while
    // the other two fields use unit limits.
    p.Reserve = &Field(settings, "Reserve", Vec2(40.0f, 40.0f));
    p.ReservePlus = &Button(settings, "ReservePlus", "+", Vec2(36.0f, 36.0f), Vec2(120.0f, 40.0f));
    p.CloseSettings = &Button(settings, "CloseSettings", "×", Vec2(40.0f, 40.0f), Vec2(190.0f, 180.0f));

    auto& help = Popup(root, "HelpRoot");
    p.HelpRoot = &help;
    // Smaller type than the default 18, as the help text is several paragraphs long.
    p.HelpText = &Text(help, "HelpText", "", Vec2(420.0f, 380.0f), Vec2(0.0f, -10.0f), 14.0f);
    p.CloseHelp = &Button(help, "CloseHelp", "×", Vec2(40.0f, 40.0f), Vec2(190.0f, 180.0f));

    // The parts are passed on after all of them have been created, and before the caller can call
    // Bind, which connects handlers to the parts it finds at that moment.
    auto& view = root.AddComponent<AutoPurchasePageView>();
    view.SetParts(p);
    return view;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
