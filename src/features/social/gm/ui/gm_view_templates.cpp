/*
 * Builds the object trees of the GM panel, its action rows and group headers, and the launcher
 * button, and gathers the view templates into one catalogue. Each builder creates its widgets and
 * then hands their pointers to the view through SetParts or SetOpenButton. The row and header
 * templates travel inside the panel's parts, so the view can create instances as the registry
 * changes. Object names are a contract: the tests find widgets by paths such as
 * "Card/Confirmation/Value", and a header's text sits in a child named "Label".
 */
#include "features/social/gm/ui/gm_view_templates.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/pressure/ui/network_pressure_view_template.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;
namespace UiBuild = Engine::UiBuild;

// Rows and headers share a width of 820, which leaves 20 units spare in the 840-wide list.
// Widening either means widening the list too.
constexpr Vec2 RowSize{820.0f, 92.0f};
constexpr Vec2 HeaderSize{820.0f, 60.0f};
const Vec4 Card = Engine::Rgba8(246, 247, 249);
const Vec4 Ink = Engine::Rgba8(30, 36, 44);
const Vec4 Muted = Engine::Rgba8(96, 104, 114);
const Vec4 Accent = Engine::Rgba8(62, 115, 184);

// Tints the button's image if it has one and returns the same button, so the call can wrap a
// builder expression.
Engine::Button& Colored(Engine::Button& button, Vec4 color) {
    if (auto* image = button.Object().GetComponent<Engine::Image>()) {
        image->SetColor(color);
    }
    return button;
}

// A row: a button over the whole row, the caption above the description, a hidden category label.
std::shared_ptr<const Engine::ObjectTemplate> RowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("GmActionRow", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(RowSize);
        auto& row = root.AddComponent<GmActionRowView>();
        GmActionRowView::Parts parts;
        // The button has no caption of its own; the row's text lives in the separate labels below,
        // which Bind fills.
        parts.Button = &Colored(UiBuild::Button(root, "Button", "", RowSize), Engine::Rgba8(228, 233, 240));
        parts.Category = &UiBuild::Label(root, "Category", "", Vec2(160.0f, 30.0f), Vec2(-320.0f, 28.0f));
        // Offsets are from the row's centre. The caption covers -2 to 38 and the description -39
        // to -5, so they do not overlap and both stay within the 46 units either side of a 92-high
        // row.
        parts.Label = &UiBuild::Label(root, "Label", "", Vec2(780.0f, 40.0f), Vec2(0.0f, 18.0f));
        parts.Label->SetFontSize(26.0f);
        parts.Label->SetColor(Ink);
        parts.Description = &UiBuild::Label(root, "Description", "", Vec2(780.0f, 34.0f), Vec2(0.0f, -22.0f));
        parts.Description->SetFontSize(18.0f);
        parts.Description->SetColor(Muted);
        row.SetParts(parts);
    });
}

std::shared_ptr<const Engine::ObjectTemplate> HeaderTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("GmCategory", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(HeaderSize);
        auto& background = root.AddComponent<Engine::Image>();
        background.SetColor(Accent);
        // This button is put on the root by hand, so it has to be told which image is its graphic.
        root.AddComponent<Engine::Button>().SetTargetGraphic(&background);
        auto& label = UiBuild::Label(root, "Label", "", HeaderSize);
        label.Rect()->Stretch();
        label.SetFontSize(26.0f);
    });
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> GmPanelTemplate() {
    return Ui::UiViewTemplate::Create<GmPanelView>(
        "GmPanel", Ui::UiLayer::Panel, [](Engine::SceneObject& root, GmPanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetBlocksGameplayInput(true);
            GmPanelView::Parts parts;
            // The backdrop hangs on the root and not on the card, so it covers the whole view
            // however far the card is scaled down. Alpha 140 of 255 leaves the game visible behind
            // it.
            auto& backdrop = UiBuild::StretchedRect(root, "Backdrop").Object().AddComponent<Engine::Image>();
            backdrop.SetColor(Engine::Rgba8(0, 0, 0, 140));
            // Laid out for a 1080-unit-high screen and scaled to fit smaller ones.
            auto& card = UiBuild::Image(root, "Card", Vec2(900.0f, 980.0f));
            card.SetColor(Card);
            auto& fit = root.AddComponent<Ui::UiFixedSizeFit>();
            fit.SetContent(card.Rect());
            // Fitted once right away, so the card has its scale before it is first shown.
            fit.Fit();
            // Everything below is a child of the card and scales with it. Positions are offsets
            // from the card's centre, whose edges lie at 450 across and 490 up and down.
            Engine::SceneObject& body = card.Object();
            auto& title = UiBuild::Label(body, "Title", "GM 工具", Vec2(400.0f, 56.0f), Vec2(-200.0f, 440.0f));
            title.SetFontSize(34.0f);
            title.SetColor(Ink);
            parts.Dismiss = &Colored(UiBuild::Button(body, "Dismiss", "关闭", Vec2(160.0f, 64.0f), Vec2(340.0f, 440.0f)),
                                     Engine::Rgba8(120, 128, 140));
            parts.Status = &UiBuild::Label(body, "Status", "", Vec2(820.0f, 40.0f), Vec2(0.0f, 380.0f));
            parts.Status->SetColor(Accent);
            // The vertical bands leave little room: the status covers 360 to 400, this list -200
            // to 360 and the confirmation area -465 to -215, with the card ending at -490. Making
            // one taller means moving its neighbours.
            auto& scroll = UiBuild::ScrollView(body, "Actions", Vec2(840.0f, 560.0f), Vec2(0.0f, 80.0f));
            if (auto* viewport = scroll.Object().GetComponent<Engine::Image>()) {
                viewport->SetColor(Engine::Rgba8(236, 239, 243));
            }
            parts.Rows = scroll.Object().FindChild("Content");
            // The content's layout group stacks the headers and rows, so their templates set a
            // size but no position. The group must exist, as it is used unchecked.
            parts.Rows->GetComponent<Engine::VerticalLayoutGroup>()->SetSpacing(8.0f);
            parts.RowTemplate = RowTemplate();
            parts.CategoryTemplate = HeaderTemplate();

            auto& confirmation = UiBuild::Image(body, "Confirmation", Vec2(840.0f, 250.0f), Vec2(0.0f, -340.0f));
            confirmation.SetColor(Engine::Rgba8(222, 230, 242));
            Engine::SceneObject& group = confirmation.Object();
            // The view hides the prompt, field and buttons together through this one object. The
            // value field can also be hidden alone, for an action that only asks for a yes.
            parts.ConfirmationGroup = &group;
            parts.ConfirmationText = &UiBuild::Label(group, "Prompt", "", Vec2(800.0f, 70.0f), Vec2(0.0f, 80.0f));
            parts.ConfirmationText->SetColor(Ink);
            parts.ValueInput = &UiBuild::InputField(group, "Value", Vec2(600.0f, 64.0f), Vec2(0.0f, 4.0f));
            if (auto* text = parts.ValueInput->TextComponent()) {
                text->SetColor(Ink);
            }
            // Confirm covers 20 to 220 and Cancel -220 to -20, a gap of 40 between them.
            parts.Confirm = &Colored(UiBuild::Button(group, "Confirm", "确认", Vec2(200.0f, 64.0f), Vec2(120.0f, -80.0f)),
                                     Accent);
            parts.Cancel = &Colored(UiBuild::Button(group, "Cancel", "取消", Vec2(200.0f, 64.0f), Vec2(-120.0f, -80.0f)),
                                    Engine::Rgba8(120, 128, 140));
            // Comes last because it moves the parts away; a pointer filled in after this would not
            // reach the view.
            view.SetParts(std::move(parts));
        });
}

// The launcher sits on the Hud layer, the panel on the Panel layer. It only raises a request when
// clicked; opening the panel is left to whoever subscribes.
std::shared_ptr<const Ui::UiViewTemplate> GmLauncherTemplate() {
    return Ui::UiViewTemplate::Create<GmLauncherView>(
        "GmLauncher", Ui::UiLayer::Hud, [](Engine::SceneObject& root, GmLauncherView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& open = Colored(UiBuild::Button(root, "Open", "GM", Vec2(96.0f)), Engine::Rgba8(186, 72, 60));
            auto* rect = open.Object().GetComponent<Engine::RectTransform>();
            // At the bottom left beside the chat's button, clear of the HUD's status panel above it.
            rect->SetAnchors(Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f));
            // With both anchors on the bottom left corner, this offset stays the same at any
            // screen size.
            rect->SetAnchoredPosition(Vec2(168.0f, 72.0f));
            view.SetOpenButton(&open);
        });
}

// Each call builds a new catalogue with new templates. A root must be initialized with one before
// Show can create these views, as the tests do.
std::shared_ptr<const Ui::UiViewCatalog> GmCatalog() {
    return std::make_shared<const Ui::UiViewCatalog>(
        "GM", std::vector<Ui::UiViewCatalog::Entry>{
                  {GmPanelTemplate()}, {GmLauncherTemplate()}, {Pressure::UI::NetworkPressureViewTemplate()}});
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
