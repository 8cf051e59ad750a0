/*
 * Builds the licence page, the business tree page and the licence filter row as object trees in
 * code, with fixed sizes and positions measured mostly from the parent's centre. Each builder
 * creates the children first, collects pointers to them, and adds the view component last so that
 * SetParts receives finished parts. Tree nodes and links are not among those parts: their object
 * names and nesting are the handle left for reaching them, so renaming a child can break a lookup.
 * The builders bind no page data; the caller does that on the returned view.
 */
#include "features/progression/ui/progression_page_templates.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/progression/ui/business_tree_graphics.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

// Two palettes share these colours: Ink on Paper and Card for the licence page, Chalk on Board for
// the business tree.
constexpr Vec4 Ink{0.10f, 0.16f, 0.13f, 1.0f};
constexpr Vec4 Paper{0.95f, 0.96f, 0.93f, 1.0f};
constexpr Vec4 Card{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 Board{0.07f, 0.12f, 0.10f, 1.0f};
constexpr Vec4 Chalk{0.91f, 0.93f, 0.88f, 1.0f};
constexpr Vec4 Accent{0.21f, 0.37f, 0.28f, 1.0f};

// NodeSize is both the diameter of a node and the amount cut from each link, so the two change
// together. With columns 180 apart, neighbours in one row have 180 - 84 = 96 units between their
// rims.
constexpr float NodeSize = 84.0f;
constexpr float ColumnWidth = 180.0f;

Engine::TextLabel& InkLabel(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size,
                            Vec2 position, float fontSize = 24.0f, Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, position);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

// The text starts empty for the view to fill. Raycasts are off so that the label does not take
// clicks meant for the button behind it.
Engine::RichTextLabel& InkRich(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position,
                               float fontSize = 24.0f, Vec4 color = Ink) {
    auto& label = Engine::UiBuild::RichLabel(parent, std::move(name), "", size, position);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    label.SetRaycastTarget(false);
    return label;
}

// Builds the standard button and then recolours its graphic and its "Label" child where they
// exist. Callers that change the caption later fetch that same child by name.
Engine::Button& PlainButton(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size,
                            Vec2 position, Vec4 background, Vec4 textColor) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), text, size, position);
    if (auto* graphic = button.TargetGraphic()) {
        graphic->SetColor(background);
    }
    if (auto* label = button.Object().FindChild("Label")) {
        label->GetComponent<Engine::TextLabel>()->SetColor(textColor);
    }
    return button;
}

// A scroll view whose content carries no layout group: anchored at the top (vertical) or the left (horizontal).
Engine::ScrollRect& BareScroll(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, bool horizontal,
                               Vec4 color) {
    auto& viewport = Engine::UiBuild::Image(parent, std::move(name), size, position);
    viewport.SetColor(color);
    auto& scroll = viewport.Object().AddComponent<Engine::ScrollRect>();
    auto& content = viewport.Object().CreateChild("Content").AddComponent<Engine::RectTransform>();
    if (horizontal) {
        // Anchored to the left edge and stretched over the viewport's height: the x of the size
        // delta is then the content's real width, and a y of 0 means as tall as the viewport. The
        // vertical case mirrors this with the top edge.
        content.SetAnchors(Vec2(0.0f, 0.0f), Vec2(0.0f, 1.0f));
        content.SetPivot(Vec2(0.0f, 0.5f));
    } else {
        content.SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
        content.SetPivot(Vec2(0.5f, 1.0f));
    }
    // The content has no length along the scroll axis yet. The tree page sets its width from the
    // node places, and the licence page puts a grid component on it.
    content.SetSizeDelta(Vec2(0.0f));
    content.SetAnchoredPosition(Vec2(0.0f));
    scroll.SetContent(&content);
    scroll.SetHorizontal(horizontal);
    scroll.SetVertical(!horizontal);
    return scroll;
}

// Decoration laid over or around a node, with size as the outer diameter. Raycasts are off so that
// a click passes through to the node's own disc, which carries the button.
BusinessGrowth::Client::BusinessTreeCircle& Circle(Engine::SceneObject& parent, std::string name, float size,
                                                   float innerRadius, Vec4 color) {
    auto& rect = Engine::UiBuild::Rect(parent, std::move(name), Vec2(size));
    auto& circle = rect.Object().AddComponent<BusinessGrowth::Client::BusinessTreeCircle>();
    circle.SetInnerRadius(innerRadius);
    circle.SetSoftShading(true);
    circle.SetColor(color);
    circle.SetRaycastTarget(false);
    return circle;
}

// Where each node of the tree stands: routes in rows, tiers in columns, side nodes after the fourth tier.
std::map<std::string, Vec2> NodePlaces(const BusinessGrowth::Shared::BusinessGrowthRules& rules, float& width) {
    static constexpr float RouteRows[] = {0.0f, 225.0f, 75.0f, -225.0f, -75.0f};  // routes 0 to 4
    std::map<std::string, Vec2> places;
    // Counts the side nodes placed so far on each route; a route's first lookup creates its
    // counter at 0.
    std::map<std::int32_t, int> sides;
    width = 0.0f;
    for (const auto& row : rules.Data().Projects) {
        // Keeps the index inside RouteRows: a route of 7 is drawn in the row of route 4.
        const auto route = std::clamp(row.Route, 0, 4);
        int column = row.Tier;
        if (row.Route == 0) {
            column = 0;
        } else if (row.Tier == 0) {
            // Side nodes take columns 5, 6 and so on in the order of the data, so reordering the
            // rows moves them. The first one on a route stands at x = 80 + 180 * 5 = 980, the
            // second at 1160.
            column = 5 + sides[route]++;
        }
        const Vec2 place(80.0f + ColumnWidth * static_cast<float>(column), RouteRows[route]);
        places.emplace(row.Id, place);
        // The width reaches 110 past the rightmost node centre. A node's label is 170 wide, so
        // half of it takes 85 and 25 remain as margin. Without projects the width stays 0 and the
        // caller's minimum applies.
        width = std::max(width, place.x + 110.0f);
    }
    return places;
}

}  // namespace

// Registers this object with the label by plain pointer, and remembers the label so that OnDestroy
// can take the registration back.
void EmphasisMarkupFilter::Attach(Engine::RichTextLabel& label) {
    _label = &label;
    label.SetTextPreprocessor(this);
}

// Drops size, bold and colour tags and copies the rest byte by byte, so the words between the tags
// survive and other tags, such as italics, pass through. Working on bytes is fine for UTF-8, where
// an angle bracket never occurs inside a longer character.
std::string EmphasisMarkupFilter::PreprocessText(std::string_view text) {
    static constexpr std::string_view Tags[] = {"<size=", "</size>", "<b>", "</b>", "<color=", "</color>"};
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        bool skipped = false;
        if (text[at] == '<') {
            for (const auto tag : Tags) {
                // Size and colour openers are matched up to the equals sign because a value
                // follows. The bold tag is matched with its closing bracket, so a longer tag that
                // merely starts with b is kept. The comparison is case-sensitive.
                if (text.substr(at).starts_with(tag)) {
                    const auto end = text.find('>', at);
                    // A tag that is never closed is not skipped: its opening bracket is copied as
                    // ordinary text and the scan moves on by one character, so no text is lost and
                    // the loop still advances.
                    if (end != std::string_view::npos) {
                        at = end + 1;
                        skipped = true;
                    }
                    // No text can start with two of these tags, so the search ends here. A tag
                    // directly behind this one is handled by the next round of the outer loop.
                    break;
                }
            }
        }
        if (!skipped) {
            out += text[at++];
        }
    }
    return out;
}

void EmphasisMarkupFilter::OnDestroy() {
    // The label may already be gone, or may have been given another preprocessor since. It is
    // cleared only while it still points here, so the label keeps no pointer to a destroyed filter
    // and a successor stays in place.
    if (auto* label = _label.Get(); label != nullptr && label->TextPreprocessor() == this) {
        label->SetTextPreprocessor(nullptr);
    }
}

std::shared_ptr<const Engine::ObjectTemplate> LicenseRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("LicenseRow", [](Engine::SceneObject& root) {
        auto& rect = root.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(Vec2(540.0f, 72.0f));
        auto& background = root.AddComponent<Engine::Image>();
        background.SetColor(Card);
        auto& button = root.AddComponent<Engine::Button>();
        // The whole 540 by 72 background is the button's graphic. The selection bar, the icon and
        // the rich labels let raycasts through to it.
        button.SetTargetGraphic(&background);
        Licenses::Client::LicenseRowParts parts;
        parts.Select = &button;
        // A bar along the left edge: centred at -262 and 8 wide it covers -266 to -258, just
        // inside the row's edge at -270.
        auto& selection = Engine::UiBuild::Image(root, "Selection", Vec2(8.0f, 60.0f), Vec2(-262.0f, 0.0f));
        selection.SetColor(Accent);
        selection.SetRaycastTarget(false);
        parts.Selection = &selection.Object();
        parts.Icon = &Engine::UiBuild::Image(root, "Icon", Vec2(48.0f), Vec2(-225.0f, 0.0f));
        parts.Icon->SetRaycastTarget(false);
        parts.Name = &InkLabel(root, "Name", "", Vec2(250.0f, 32.0f), Vec2(-60.0f, 15.0f), 24.0f);
        parts.Meta = &InkRich(root, "Meta", Vec2(250.0f, 28.0f), Vec2(-60.0f, -17.0f), 18.0f);
        parts.Price = &InkRich(root, "Price", Vec2(150.0f, 32.0f), Vec2(175.0f, 15.0f), 22.0f);
        parts.State = &InkLabel(root, "State", "", Vec2(150.0f, 28.0f), Vec2(175.0f, -17.0f), 18.0f);
        root.AddComponent<Licenses::Client::LicenseRowView>().SetParts(parts);
    });
}

std::shared_ptr<const Engine::ObjectTemplate> LicenseProductCardTemplate() {
    // Unlike the licence row, the card has no button; it just shows a product.
    return std::make_shared<const Engine::ObjectTemplate>("LicenseProductCard", [](Engine::SceneObject& root) {
        auto& rect = root.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(Vec2(250.0f, 96.0f));
        root.AddComponent<Engine::Image>().SetColor(Card);
        Licenses::Client::LicenseProductParts parts;
        parts.Icon = &Engine::UiBuild::Image(root, "Icon", Vec2(56.0f), Vec2(-85.0f, 0.0f));
        parts.Icon->SetRaycastTarget(false);
        parts.Name = &InkLabel(root, "Name", "", Vec2(150.0f, 34.0f), Vec2(35.0f, 16.0f), 22.0f);
        parts.Storage = &InkLabel(root, "Storage", "", Vec2(150.0f, 28.0f), Vec2(35.0f, -18.0f), 18.0f);
        root.AddComponent<Licenses::Client::LicenseProductView>().SetParts(parts);
    });
}

Licenses::Client::ProductLicenseFilterView& BuildProductLicenseFilter(
    Engine::SceneObject& parent, std::shared_ptr<Licenses::Client::LicenseCatalog> catalog, float width) {
    constexpr float Height = 28.0f;
    constexpr float Gap = 8.0f;
    constexpr float ClearWidth = 60.0f;
    // The clear button and two gaps come off first, then the drop-down takes half of the rest, up
    // to 220. A width of 400 gives 162 to both drop-down and search field; a width of 600 gives
    // 220 and 304.
    const float dropdownWidth = std::min(220.0f, (width - ClearWidth - 2.0f * Gap) / 2.0f);
    const float searchWidth = width - dropdownWidth - ClearWidth - 2.0f * Gap;
    auto& row = Engine::UiBuild::Rect(parent, "LicenseFilter", Vec2(width, Height));
    auto& object = row.Object();
    // Positions count from the row's centre, so each x is a left edge plus half a width. At width
    // 600 the drop-down covers -300 to -80, the search field -72 to 232 and the clear button 240
    // to 300.
    const float left = -width / 2.0f;
    const float dropdownX = left + dropdownWidth / 2.0f;
    auto& caption = PlainButton(object, "Licence", "", Vec2(dropdownWidth, Height), Vec2(dropdownX, 0.0f), Card, Ink);
    // The options open downwards from the caption's lower edge, over what lies below the row.
    auto& list = Engine::UiBuild::Rect(object, "List", Vec2(dropdownWidth, 0.0f), Vec2(dropdownX, -Height / 2.0f));
    // The drop-down and the filter view both sit on the row object itself, with caption, list,
    // search field and clear button as its children.
    auto& dropdown = object.AddComponent<Licenses::Client::LicenseDropdown>();
    dropdown.SetParts(&caption, caption.Object().FindChild("Label")->GetComponent<Engine::TextLabel>(),
                      &list.Object());
    auto& search = Engine::UiBuild::InputField(
        object, "Search", Vec2(searchWidth, Height), Vec2(left + dropdownWidth + Gap + searchWidth / 2.0f, 0.0f));
    if (auto* placeholder = search.Placeholder()) {
        placeholder->SetText("搜索商品");
    }
    auto& clear = PlainButton(object, "ClearSearch", "清除", Vec2(ClearWidth, Height),
                              Vec2(width / 2.0f - ClearWidth / 2.0f, 0.0f), Accent, Card);
    auto& filter = object.AddComponent<Licenses::Client::ProductLicenseFilterView>();
    // The filter now has its controls and the licence catalogue, but no products: the caller still
    // has to call Bind with the product catalogue.
    filter.SetParts(std::move(catalog), &dropdown, &search, &clear);
    return filter;
}

Licenses::Client::LicenseManagementPage& BuildLicenseManagementPage(Engine::SceneObject& parent) {
    auto& root = Engine::UiBuild::Image(parent, "LicensePage", Vec2(1180.0f, 700.0f));
    root.SetColor(Paper);
    auto& page = root.Object();
    Licenses::Client::LicenseManagementPageParts parts;
    parts.Summary = &InkLabel(page, "Summary", "", Vec2(560.0f, 40.0f), Vec2(-300.0f, 315.0f), 24.0f);
    // The list covers x from -580 to -20 and the detail card 5 to 575, which leaves 25 between
    // them on a page 1180 wide.
    parts.List = &Engine::UiBuild::ScrollView(page, "LicenseList", Vec2(560.0f, 580.0f), Vec2(-300.0f, -25.0f));
    if (auto* viewport = parts.List->Object().GetComponent<Engine::Image>()) {
        viewport->SetColor(Paper);
    }
    parts.RowTemplate = LicenseRowTemplate();
    // Centred on the list and created after it, so it is drawn over the list area.
    parts.EmptyList = &InkLabel(page, "EmptyList", "暂无商品许可", Vec2(400.0f, 40.0f), Vec2(-300.0f, -25.0f));

    auto& detail = Engine::UiBuild::Image(page, "Detail", Vec2(570.0f, 640.0f), Vec2(290.0f, -20.0f));
    detail.SetColor(Card);
    auto& detailRoot = detail.Object();
    parts.DetailRoot = &detailRoot;
    parts.Title = &InkLabel(detailRoot, "Title", "", Vec2(530.0f, 48.0f), Vec2(0.0f, 280.0f), 30.0f);
    parts.Details = &InkLabel(detailRoot, "Details", "", Vec2(530.0f, 34.0f), Vec2(0.0f, 235.0f), 20.0f);
    parts.Price = &InkRich(detailRoot, "Price", Vec2(250.0f, 40.0f), Vec2(-135.0f, 190.0f), 26.0f);
    parts.RequiredLevel = &InkRich(detailRoot, "RequiredLevel", Vec2(250.0f, 40.0f), Vec2(135.0f, 190.0f), 22.0f);
    parts.ProductScroll = &BareScroll(detailRoot, "Products", Vec2(530.0f, 330.0f), Vec2(0.0f, -5.0f), false, Paper);
    // The bare scroll content has no layout group, so this grid component is put there to arrange
    // the product cards.
    auto& grid = parts.ProductScroll->Content()->Object().AddComponent<Licenses::Client::LicenseProductGrid>();
    parts.ProductContent = &grid;
    parts.ProductTemplate = LicenseProductCardTemplate();
    parts.Status = &InkLabel(detailRoot, "Status", "", Vec2(530.0f, 32.0f), Vec2(0.0f, -200.0f), 20.0f);
    parts.Purchase = &PlainButton(detailRoot, "Purchase", "", Vec2(260.0f, 56.0f), Vec2(0.0f, -260.0f), Accent, Chalk);
    // The caption is empty for now; the label is handed over so that the view can write the text.
    parts.PurchaseLabel = parts.Purchase->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();

    auto& view = page.AddComponent<Licenses::Client::LicenseManagementPage>();
    view.SetParts(parts);
    return view;
}

BusinessGrowth::Client::BusinessGrowthPage& BuildBusinessGrowthPage(
    Engine::SceneObject& parent, const BusinessGrowth::Shared::BusinessGrowthRules& rules) {
    using BusinessGrowth::Client::BusinessTreeCircle;
    auto& background = Engine::UiBuild::Image(parent, "BusinessGrowthPage", Vec2(1240.0f, 720.0f));
    background.SetColor(Board);
    auto& page = background.Object();
    BusinessGrowth::Client::BusinessGrowthPageParts parts;
    parts.Balance = &InkRich(page, "Balance", Vec2(380.0f, 40.0f), Vec2(-410.0f, 325.0f), 24.0f, Chalk);
    parts.Progress = &InkLabel(page, "Progress", "", Vec2(200.0f, 40.0f), Vec2(0.0f, 325.0f), 24.0f, Chalk);
    parts.Status = &InkLabel(page, "Status", "", Vec2(300.0f, 40.0f), Vec2(430.0f, 325.0f), 22.0f, Chalk);

    auto& tree = BareScroll(page, "Tree", Vec2(1240.0f, 620.0f), Vec2(0.0f, -40.0f), true, Board);
    parts.List = &tree;
    auto& content = tree.Content()->Object();
    float width = 0.0f;
    const auto places = NodePlaces(rules, width);
    // The content is at least as wide as the 1240 viewport, so a small tree still fills it.
    // NodePlaces has to run first because it supplies the width.
    tree.Content()->SetSizeDelta(Vec2(std::max(width, 1240.0f), 0.0f));
    for (const auto& row : rules.Data().Projects) {  // links first: drawn behind the nodes
        const auto parentPlace = places.find(row.ParentId);
        // A row whose parent id names no project, such as a root, gets no link. All places are
        // known before this loop, so a parent may come later in the data than its child.
        if (parentPlace == places.end()) {
            continue;
        }
        const Vec2 from = parentPlace->second;
        const Vec2 to = places.at(row.Id);
        const Vec2 middle = (from + to) * 0.5f;
        // The link runs from rim to rim: the distance between the centres less half a node at
        // either end. From (80, 0) to (260, 225) that is about 288 - 84 = 204. The minimum of 1
        // below keeps the image from getting a zero or negative width when nodes touch or overlap.
        const float length = glm::length(to - from) - NodeSize;
        auto& edge = Engine::UiBuild::Image(content, "Edge." + row.Id, Vec2(std::max(1.0f, length), 6.0f), middle);
        edge.SetColor(Vec4(0.25f, 0.32f, 0.28f, 1.0f));
        edge.SetRaycastTarget(false);
        auto* edgeRect = edge.Rect();
        // Places count x from the content's left edge and y from its middle, so the anchor moves
        // there and the position is set again relative to it.
        edgeRect->SetAnchors(Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f));
        edgeRect->SetAnchoredPosition(middle);
        // The bar turns about its middle, which is the midpoint of the link. atan2 also gets links
        // right that run downwards or back to the left; the example above comes to about 51
        // degrees.
        edge.Object().GetTransform().SetLocalEulerAngles(
            Engine::Vec3(0.0f, 0.0f, glm::degrees(std::atan2(to.y - from.y, to.x - from.x))));
        // As a child of the link it shares the link's place and rotation, so it needs no anchor or
        // angle of its own.
        auto& fill = Engine::UiBuild::Image(edge.Object(), "Fill", Vec2(std::max(1.0f, length), 6.0f));
        fill.SetColor(Vec4(0.86f, 0.70f, 0.35f, 1.0f));
        fill.SetRaycastTarget(false);
    }
    for (const auto& row : rules.Data().Projects) {
        // The object is named after the project id, so a node is found by a path such as
        // Tree/Content/tree.root.
        auto& rect = Engine::UiBuild::Rect(content, row.Id, Vec2(NodeSize));
        rect.SetAnchors(Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f));
        rect.SetAnchoredPosition(places.at(row.Id));
        auto& node = rect.Object();
        auto& disc = node.AddComponent<BusinessTreeCircle>();
        disc.SetSoftShading(true);
        auto& button = node.AddComponent<Engine::Button>();
        button.SetTargetGraphic(&disc);
        // The dark surface is 16 smaller than the disc, so 8 units of the disc stay visible around
        // it as a coloured rim.
        Circle(node, "Surface", NodeSize - 16.0f, 0.0f, Vec4(0.04f, 0.05f, 0.045f, 1.0f));
        Engine::UiBuild::Image(node, "Icon", Vec2(38.0f)).SetRaycastTarget(false);
        auto& focus = Circle(node, "Focus", NodeSize + 18.0f, 0.88f, Vec4(0.96f, 0.86f, 0.55f, 1.0f));
        // The focus ring, the check mark and the progress ring start hidden, so a new node shows
        // none of these states until something switches them on.
        focus.Object().SetActive(false);
        auto& check = Engine::UiBuild::Image(node, "Check", Vec2(22.0f), Vec2(32.0f, 32.0f));
        check.SetColor(Vec4(0.45f, 0.78f, 0.52f, 1.0f));
        check.SetRaycastTarget(false);
        check.Object().SetActive(false);
        // The ring sits in a holder of its own, so hiding the holder hides it while the ring stays
        // a separate child named "Fill".
        auto& progress = Engine::UiBuild::Rect(node, "Progress", Vec2(NodeSize));
        Circle(progress.Object(), "Fill", NodeSize - 4.0f, 0.86f, Vec4(0.94f, 0.78f, 0.44f, 1.0f));
        progress.Object().SetActive(false);
        // The disc ends 42 below the centre; the name covers -43 to -69 and the state line follows
        // beneath it.
        InkLabel(node, "Label", row.DisplayName, Vec2(170.0f, 26.0f), Vec2(0.0f, -56.0f), 18.0f, Chalk);
        InkRich(node, "State", Vec2(170.0f, 22.0f), Vec2(0.0f, -78.0f), 15.0f, Chalk);
    }

    // This layer covers the whole page. It is created after the tree and before the drawer, so it
    // lies over the tree but under the drawer; moving it below the drawer's code would put it on
    // top of the drawer's buttons.
    auto& dismiss = Engine::UiBuild::Rect(page, "DismissDetails", Vec2(1240.0f, 720.0f));
    auto& filter = dismiss.Object().AddComponent<BusinessGrowth::Client::BusinessTreeDismissFilter>();
    filter.SetTree(&tree);
    auto& dismissButton = dismiss.Object().AddComponent<Engine::Button>();
    dismissButton.SetTargetGraphic(&filter);
    parts.DismissDetails = &dismissButton;

    auto& drawer = Engine::UiBuild::Image(page, "Drawer", Vec2(400.0f, 600.0f));
    drawer.SetColor(Vec4(0.12f, 0.18f, 0.15f, 1.0f));
    parts.Drawer = drawer.Rect();
    // Flush with the page's right edge; it slides in from 32 units to the right.
    parts.Drawer->SetAnchors(Vec2(1.0f, 0.5f), Vec2(1.0f, 0.5f));
    // With pivot and anchor both on the right edge, an x of 0 means flush with the page, and
    // sliding the drawer changes nothing but x.
    parts.Drawer->SetPivot(Vec2(1.0f, 0.5f));
    parts.Drawer->SetAnchoredPosition(Vec2(0.0f));
    auto& hero = Circle(drawer.Object(), "Hero", 110.0f, 0.0f, Vec4(0.2f, 0.3f, 0.25f, 1.0f));
    hero.Rect()->SetAnchoredPosition(Vec2(0.0f, 215.0f));
    Engine::UiBuild::Image(hero.Object(), "Icon", Vec2(56.0f)).SetRaycastTarget(false);
    parts.DetailsScroll = &Engine::UiBuild::ScrollView(drawer.Object(), "DetailsScroll", Vec2(360.0f, 300.0f),
                                                       Vec2(0.0f, 0.0f));
    if (auto* viewport = parts.DetailsScroll->Object().GetComponent<Engine::Image>()) {
        viewport->SetColor(Vec4(0.12f, 0.18f, 0.15f, 1.0f));
    }
    parts.Details =
        &InkRich(parts.DetailsScroll->Content()->Object(), "Details", Vec2(360.0f, 300.0f), Vec2(0.0f), 19.0f, Chalk);
    // Attached once the label exists, and kept on the drawer object, so the filter goes away
    // together with the drawer.
    drawer.Object().AddComponent<EmphasisMarkupFilter>().Attach(*parts.Details);
    parts.Accept = &PlainButton(drawer.Object(), "Accept", "", Vec2(260.0f, 56.0f), Vec2(0.0f, -230.0f),
                                Vec4(0.86f, 0.70f, 0.35f, 1.0f), Ink);
    parts.AcceptLabel = parts.Accept->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    parts.CloseDrawer = &PlainButton(drawer.Object(), "CloseDrawer", "关闭", Vec2(80.0f, 40.0f), Vec2(140.0f, 265.0f),
                                     Vec4(0.2f, 0.28f, 0.24f, 1.0f), Chalk);
    // The drawer and the click layer start hidden together, since a visible layer would cover the
    // tree while no details are open.
    drawer.Object().SetActive(false);
    dismiss.Object().SetActive(false);

    auto& view = page.AddComponent<BusinessGrowth::Client::BusinessGrowthPage>();
    view.SetParts(parts);
    return view;
}

}  // namespace Quorvane::Pellowick::Features::Progression::Client::UI
