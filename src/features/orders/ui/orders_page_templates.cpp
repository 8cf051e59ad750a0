/*
 * Builds the order page in code: a page with a product list, a details panel and a cart, plus
 * templates for the rows that the page creates later. Each builder makes its objects, collects
 * pointers to them in a parts struct, and hands that to the view component through `SetParts` as
 * its last step. The views hold the behaviour; what is set here is layout, colours and starting
 * visibility. A caller still has to bind the returned page to its services. Object names matter as
 * well, since controls are looked up by paths such as "Details/PlaceOrder".
 */
#include "features/orders/ui/orders_page_templates.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

// One small palette shared by the page and its templates, so a change here recolours all of them
// together.
const Vec4 Ink{0.13f, 0.2f, 0.18f, 1.0f};
const Vec4 Paper{0.97f, 0.97f, 0.94f, 1.0f};
const Vec4 Panel{0.9f, 0.93f, 0.89f, 1.0f};
const Vec4 Accent{0.16f, 0.39f, 0.29f, 1.0f};
const Vec4 White{1.0f, 1.0f, 1.0f, 1.0f};
// The product list's width, its cards' spacing and padding: three cards of about CardWidth to a row.
constexpr float ListWidth = 500.0f;
constexpr float CardSpacing = 6.0f;
// Four spacings are taken off: the padding on both sides and the two gaps between three cards.
// That gives (500 - 24) / 3, about 158.7.
constexpr float CardWidth = (ListWidth - 4.0f * CardSpacing) / 3.0f;

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                        float fontSize, Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, at);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

// The caption lives in a child named "Label", which is needed even when the text is empty, as for
// buttons whose caption the view fills in later.
Engine::Button& Button(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                       Vec4 fill, Vec4 ink, float fontSize = 20.0f) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), text, size, at);
    button.TargetGraphic()->SetColor(fill);
    auto* label = button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    label->SetColor(ink);
    label->SetFontSize(fontSize);
    return button;
}

Engine::Image& Box(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 at, Vec4 color) {
    auto& image = Engine::UiBuild::Image(parent, std::move(name), size, at);
    image.SetColor(color);
    // Pictures and panels take no pointer hits, so an icon lying over a row's select button does
    // not swallow the press.
    image.SetRaycastTarget(false);
    return image;
}

}  // namespace

// The lambda captures nothing and runs for each row that is made, so every row gets its own parts.
std::shared_ptr<const Engine::ObjectTemplate> OrderProductRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("OrderProductRow", [](Engine::SceneObject& root) {
        // A card of the grid's cell size (OrderCardGrid sets it); the parts sit about its middle.
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(Vec2(CardWidth, OrderCardGrid::CellHeight));
        OrderProductRowParts parts;
        // The select button covers the whole card and is created first, so that the icon, the
        // texts and the add button lie on top of it.
        parts.Select = &Button(root, "Select", "", Vec2(CardWidth, OrderCardGrid::CellHeight), Vec2(0.0f), White, Ink);
        auto* face = parts.Select->Object().GetComponent<Engine::RectTransform>();
        // Anchors on opposite corners with a zero size delta make the face follow the card when
        // the grid resizes it. The other parts keep fixed sizes and offsets from the middle.
        face->SetAnchors(Vec2(0.0f), Vec2(1.0f));
        face->SetSizeDelta(Vec2(0.0f));
        face->SetAnchoredPosition(Vec2(0.0f));
        parts.Icon = &Box(root, "Icon", Vec2(96.0f), Vec2(0.0f, 80.0f), White);
        auto& automatic = Box(root, "Automatic", Vec2(18.0f), Vec2(52.0f, 124.0f), Accent);
        // Hidden from the start; the view receives the whole object, so it can switch it on.
        automatic.Object().SetActive(false);
        parts.AutomaticIcon = &automatic.Object();
        parts.Name = &Text(root, "Name", "", Vec2(140.0f, 30.0f), Vec2(0.0f, 10.0f), 20.0f);
        parts.Pack = &Text(root, "Pack", "", Vec2(140.0f, 24.0f), Vec2(0.0f, -18.0f), 16.0f);
        auto& description = Engine::UiBuild::RichLabel(root, "Description", "", Vec2(140.0f, 52.0f), Vec2(0.0f, -62.0f));
        description.SetFontSize(18.0f);
        description.SetColor(Ink);
        description.SetStyleTags(true);  // the page's own price marks (struck, small, coloured)
        parts.Description = &description;
        // With a cell height of 300 the card reaches down to -150, and this button ends at -142,
        // which leaves 8 units of margin.
        parts.AddToCart = &Button(root, "Add", "+", Vec2(120.0f, 44.0f), Vec2(0.0f, -120.0f), Accent, White, 24.0f);
        root.AddComponent<OrderProductRowView>().SetParts(parts);
    });
}

std::shared_ptr<const Engine::ObjectTemplate> OrderCartRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("OrderCartRow", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(Vec2(320.0f, 70.0f));
        Box(root, "Background", Vec2(320.0f, 70.0f), Vec2(0.0f), Paper);
        OrderCartRowParts parts;
        parts.Icon = &Box(root, "Icon", Vec2(36.0f), Vec2(-136.0f, 0.0f), White);
        parts.Name = &Text(root, "Name", "", Vec2(120.0f, 28.0f), Vec2(-48.0f, 14.0f), 18.0f);
        parts.MarketPrice = &Text(root, "MarketPrice", "", Vec2(120.0f, 24.0f), Vec2(-48.0f, -16.0f), 14.0f);
        // Starts hidden because the note is shown only when the market total differs from the
        // ordinary one.
        parts.MarketPrice->Object().SetActive(false);
        parts.Minus = &Button(root, "Minus", "−", Vec2(32.0f, 32.0f), Vec2(38.0f, 0.0f), Panel, Ink);
        parts.Quantity = &Text(root, "Quantity", "", Vec2(50.0f, 28.0f), Vec2(82.0f, 0.0f), 16.0f);
        parts.Plus = &Button(root, "Plus", "+", Vec2(32.0f, 32.0f), Vec2(126.0f, 0.0f), Panel, Ink);
        parts.Remove = &Button(root, "Remove", "×", Vec2(24.0f, 24.0f), Vec2(150.0f, 22.0f), Panel, Ink, 16.0f);
        root.AddComponent<OrderCartRow>().SetParts(parts);
    });
}

// The options are 40 high to fit the details panel's strip of 44, which keeps a padding of 2 above
// and below.
std::shared_ptr<const Engine::ObjectTemplate> OrderShelfOptionTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("OrderShelfOption", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(Vec2(110.0f, 40.0f));
        Box(root, "Background", Vec2(110.0f, 40.0f), Vec2(0.0f), Paper);
        auto& icon = Box(root, "Icon", Vec2(28.0f), Vec2(-38.0f, 0.0f), White);
        auto& name = Text(root, "Name", "", Vec2(76.0f, 36.0f), Vec2(14.0f, 0.0f), 16.0f);
        root.AddComponent<OrderShelfOptionView>().SetParts(&icon, &name);
    });
}

// The filter may be null, and the page then works without one. If given, it is moved from wherever
// the caller created it to become a child of the page.
OrdersManagementPageView& BuildOrdersManagementPage(Engine::SceneObject& parent,
                                                   Licenses::Client::ProductLicenseFilter* licenseFilter) {
    auto& page = Engine::UiBuild::Image(parent, "OrdersPage", Vec2(1200.0f, 660.0f));
    page.SetColor(Panel);
    auto& root = page.Object();
    OrdersManagementPageParts parts;
    parts.LicenseFilter = licenseFilter;
    parts.BalanceText = &Text(root, "Balance", "", Vec2(360.0f, 36.0f), Vec2(-400.0f, 300.0f), 22.0f);
    parts.SummaryText = &Text(root, "Summary", "", Vec2(700.0f, 36.0f), Vec2(200.0f, 300.0f), 18.0f);

    auto& list = Engine::UiBuild::ScrollView(root, "ProductList", Vec2(ListWidth, 560.0f), Vec2(-330.0f, -30.0f));
    list.Object().GetComponent<Engine::Image>()->SetColor(Paper);
    // The products as cards in a three-column grid, which sizes its content for the scroll view.
    auto& cards = list.Content()->Object();
    // The scroll view's content comes with its own vertical layout. It is switched off so that it
    // does not compete with the card grid over positions and sizes.
    cards.GetComponent<Engine::VerticalLayoutGroup>()->SetEnabled(false);
    cards.AddComponent<OrderCardGrid>().SetGrid({CardSpacing, CardSpacing, CardSpacing, CardSpacing}, CardSpacing);
    parts.ProductList = &list;
    // Rows have to be created under the object that carries the grid, or they would not be laid
    // out as cards.
    parts.RowParent = &list.Content()->Object();
    parts.RowTemplate = OrderProductRowTemplate();

    auto& details = Box(root, "Details", Vec2(330.0f, 560.0f), Vec2(95.0f, -30.0f), Paper);
    auto& detailsObject = details.Object();
    parts.ProductIcon = &Box(detailsObject, "ProductIcon", Vec2(64.0f), Vec2(-120.0f, 230.0f), White);
    parts.ProductName = &Text(detailsObject, "ProductName", "", Vec2(220.0f, 40.0f), Vec2(40.0f, 230.0f), 24.0f);
    auto& properties = Engine::UiBuild::RichLabel(detailsObject, "Properties", "", Vec2(310.0f, 200.0f),
                                                  Vec2(0.0f, 80.0f));
    properties.SetFontSize(18.0f);
    properties.SetColor(Ink);
    properties.SetStyleTags(true);  // the page's own market and lock notes
    parts.PropertiesText = &properties;
    auto& shelves = Engine::UiBuild::Rect(detailsObject, "ShelfOptions", Vec2(310.0f, 44.0f), Vec2(0.0f, -60.0f));
    auto& shelfLayout = shelves.Object().AddComponent<Engine::HorizontalLayoutGroup>();
    shelfLayout.SetSpacing(6.0f);
    shelfLayout.SetPadding({4.0f, 4.0f, 2.0f, 2.0f});
    // The strip starts empty: the view fills it from the option template for the selected product.
    parts.ShelfOptions = &shelves.Object();
    parts.ShelfOptionTemplate = OrderShelfOptionTemplate();
    parts.Decrease = &Button(detailsObject, "Decrease", "−", Vec2(48.0f, 48.0f), Vec2(-110.0f, -140.0f), Panel, Ink,
                             26.0f);
    parts.QuantityText = &Text(detailsObject, "Quantity", "", Vec2(160.0f, 40.0f), Vec2(0.0f, -140.0f), 20.0f);
    parts.Increase = &Button(detailsObject, "Increase", "+", Vec2(48.0f, 48.0f), Vec2(110.0f, -140.0f), Panel, Ink,
                             26.0f);
    parts.PlaceOrder =
        &Button(detailsObject, "PlaceOrder", "", Vec2(290.0f, 56.0f), Vec2(0.0f, -220.0f), Accent, White, 20.0f);
    // The cost has no label of its own. It is written into the order button's caption, so the text
    // and the price appear together on the button.
    parts.CostText = parts.PlaceOrder->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();

    auto& cart = Box(root, "Cart", Vec2(340.0f, 560.0f), Vec2(420.0f, -30.0f), Paper);
    auto& cartObject = cart.Object();
    parts.CartPanel = &cartObject;
    // This title is the one cart label not kept in the parts, because its text never changes.
    Text(cartObject, "Title", "购物车", Vec2(200.0f, 36.0f), Vec2(0.0f, 250.0f), 22.0f);
    auto& content = Engine::UiBuild::Rect(cartObject, "Content", Vec2(320.0f, 300.0f), Vec2(0.0f, 70.0f));
    auto& cartLayout = content.Object().AddComponent<Engine::VerticalLayoutGroup>();
    cartLayout.SetSpacing(4.0f);
    parts.CartContent = &content.Object();
    parts.CartTemplate = OrderCartRowTemplate();
    auto& empty = Text(cartObject, "Empty", "还没有商品", Vec2(240.0f, 36.0f), Vec2(0.0f, 130.0f), 18.0f);
    // Passed as an object rather than a label: the view has only to show or hide it, and the text
    // is fixed here.
    parts.CartEmpty = &empty.Object();
    parts.CartTotal = &Text(cartObject, "Total", "", Vec2(300.0f, 56.0f), Vec2(0.0f, -120.0f), 18.0f);
    parts.TipLabel = &Text(cartObject, "TipLabel", "", Vec2(140.0f, 36.0f), Vec2(-70.0f, -180.0f), 18.0f);
    auto& express = Button(cartObject, "Express", "", Vec2(90.0f, 40.0f), Vec2(90.0f, -180.0f), Panel, Ink);
    // The switch sits on the same object as its button and takes its presses from it, so
    // `SetButton` has to be called before it can react.
    parts.Express = &express.Object().AddComponent<UiSwitch>();
    parts.Express->SetButton(&express);
    // The cast is unchecked and relies on the button's target graphic being an `Image`. The
    // button's own background thus serves as the track.
    parts.ExpressTrack = static_cast<Engine::Image*>(express.TargetGraphic());
    // The knob is a child of the button, so its anchors refer to the track's edges: the view moves
    // it from side to side by changing them.
    auto& knob = Box(express.Object(), "Knob", Vec2(32.0f), Vec2(0.0f), White);
    parts.ExpressKnob = knob.Rect();
    parts.Checkout =
        &Button(cartObject, "Checkout", "", Vec2(300.0f, 56.0f), Vec2(0.0f, -240.0f), Accent, White, 20.0f);
    parts.CheckoutLabel = parts.Checkout->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();

    // The licence drop-down and search in the row above the product list, drawn over the page (its options open
    // over the list).
    if (licenseFilter != nullptr) {
        // This has to come after the panels are built: as the last child the filter lies over
        // them.
        licenseFilter->Object().GetTransform().SetParent(&root.GetTransform(), false);
        if (auto* row = licenseFilter->Object().GetComponent<Engine::RectTransform>()) {
            // The list's top edge is at -30 + 280 = 250 and the balance line ends at 282, so a
            // centre of 266 puts the filter midway between them.
            row->SetAnchoredPosition(Vec2(-330.0f, 266.0f));
        }
    }

    // The view is added last, when all the pointers in `parts` have been filled in.
    auto& view = root.AddComponent<OrdersManagementPageView>();
    view.SetParts(parts);
    return view;
}

// Lists the pieces of text the page itself can draw, so that their glyphs can be prepared
// beforehand; whole lines are not needed. A new label on the page belongs here too, whereas
// product and shelf names come from the caller. The list is built on the first call, and the
// reference stays valid for the rest of the program.
const std::vector<std::string>& OrdersPageTexts() {
    static const std::vector<std::string> texts = {
        "可用资金 ¥", "包装规格", "件 / 箱", "单件进价", "市场参考价", "日常箱价", "实付", "供应商大促", "供货紧张",
        "本日采购价", "未解锁", "箱", "件", "没有匹配商品", "加入购物车", "购物车是空的", "商品", "小费", "加急",
        "结算", "结算中…", "连接中，请稍后重试", "金币不足", "订货失败：", "件/箱", "采购", "优惠", "涨价",
        "购物车", "还没有商品", "−", "×", "·", "待送达"};
    return texts;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
