/*
 * Builds the wardrobe panel's widget tree in code and hands it to the view that fills it.
 * BuildWardrobePanel creates the header, one card per catalog entry, the detail area with its
 * preview and career block, and the action button, and collects pointers to them in a
 * WardrobePanelParts. Small helpers make the labels, star rows and cards, and a grid component
 * places the cards that are active. Most labels start empty. The view is added and bound last,
 * once every part it receives exists.
 */
#include <algorithm>

#include "engine/core/scene_object.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/personal/ui/wardrobe_panel_view.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

using Engine::Vec2;
using Engine::Vec4;
using WardrobeColors::Hex;

constexpr Vec4 Ink{0.10f, 0.16f, 0.13f, 1.0f};
constexpr Vec4 Paper{0.95f, 0.96f, 0.93f, 1.0f};
constexpr int Columns = 4;
constexpr float Spacing = 10.0f;
constexpr float Padding = 10.0f;

// Lays the active cards out in reading order, Columns to a line; cells at least 200 high.
class WardrobeGrid final : public Engine::UiBehaviour {
public:
    // Places follow the child order of this object, not the catalog, and inactive children take no
    // place, so hidden cards leave no gaps. It can be run again at any time, as it sets each
    // active card's anchors, pivot, size and position anew.
    void ApplyLayout() {
        auto* rect = Object().GetComponent<Engine::RectTransform>();
        // Without a width there is nothing to divide, so the cards keep their old places until a
        // later call finds one.
        if (rect == nullptr || rect->Rect().Width <= 0.0f) return;
        // Two paddings and three gaps come off before dividing: 660 gives (660 - 20 - 30) / 4 =
        // 152.5. The lower bound of 1 keeps the width positive in a very narrow rect.
        const float width = std::max(1.0f, (rect->Rect().Width - 2.0f * Padding - Spacing * (Columns - 1)) / Columns);
        // A width of 152.5 gives a height of 244; below a width of 125 the minimum of 200 takes
        // over.
        const float height = std::max(200.0f, width * 1.6f);
        std::size_t placed = 0;
        for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
            auto& child = Object().Child(i);
            auto* childRect = child.GetComponent<Engine::RectTransform>();
            if (!child.ActiveSelf() || childRect == nullptr) continue;
            const auto column = static_cast<float>(placed % Columns);
            const auto line = static_cast<float>(placed / Columns);
            // Anchor and pivot both go to the top left corner, so positions count from there: x to
            // the right, and y negative going down.
            childRect->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
            childRect->SetPivot(Vec2(0.0f, 1.0f));
            childRect->SetSizeDelta(Vec2(width, height));
            childRect->SetAnchoredPosition(
                Vec2(Padding + column * (width + Spacing), -Padding - line * (height + Spacing)));
            ++placed;
        }
    }

protected:
    // The cell size derives from this rect's width, so a resize needs a new layout.
    void OnRectTransformDimensionsChange() override { ApplyLayout(); }
};

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize,
                        Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

std::vector<Engine::Image*> Stars(Engine::SceneObject& parent, std::string name, Vec2 position, float size) {
    auto& root = Engine::UiBuild::Rect(parent, std::move(name), Vec2(size * 3.5f, size), position);
    std::vector<Engine::Image*> stars;
    for (int i = 0; i < 3; ++i) {
        stars.push_back(&Engine::UiBuild::Image(root.Object(), "Star" + std::to_string(i), Vec2(size, size),
                                                Vec2((static_cast<float>(i) - 1.0f) * size * 1.2f, 0.0f)));
    }
    return stars;
}

WardrobeCardParts Card(Engine::SceneObject& content, const WardrobeVisualEntry& entry) {
    WardrobeCardParts card;
    // The object is named after the entry's id. The size given is only a start, as the grid
    // replaces it for active cards.
    card.Button = &Engine::UiBuild::Button(content, entry.Id, "", Vec2(150.0f, 240.0f));
    auto& object = card.Button->Object();
    // The button comes with a label of its own, which is switched off because the card has a
    // separate title.
    if (auto* label = object.FindChild("Label")) label->SetActive(false);
    card.Frame = object.GetComponent<Engine::Image>();
    card.Background = &Engine::UiBuild::Image(object, "Background", Vec2(138.0f, 228.0f));
    // Stretched over the whole card and 8 smaller each way, so it follows the size the grid sets
    // and leaves the frame visible as a border: a card of 152.5 by 244 gets 144.5 by 236.
    card.Background->Object().GetComponent<Engine::RectTransform>()->SetAnchors(Vec2(0.0f), Vec2(1.0f));
    card.Background->Object().GetComponent<Engine::RectTransform>()->SetSizeDelta(Vec2(-8.0f));
    // The background covers nearly the whole button and must not catch the clicks meant for it.
    card.Background->SetRaycastTarget(false);
    card.Selection = &Engine::UiBuild::Image(object, "Selection", Vec2(120.0f, 6.0f), Vec2(0.0f, -100.0f)).Object();
    card.Mystery = &Text(object, "Mystery", Vec2(120.0f, 80.0f), Vec2(0.0f, 20.0f), 56.0f).Object();
    card.Mystery->GetComponent<Engine::TextLabel>()->SetText("?");
    card.Title = &Text(object, "Title", Vec2(140.0f, 30.0f), Vec2(0.0f, -60.0f), 20.0f);
    card.Rarity = &Text(object, "Rarity", Vec2(80.0f, 24.0f), Vec2(0.0f, 90.0f), 16.0f);
    card.StatusBadge = &Engine::UiBuild::Image(object, "StatusBadge", Vec2(24.0f, 24.0f), Vec2(52.0f, 90.0f));
    card.Stars = Stars(object, "Stars", Vec2(0.0f, -85.0f), 14.0f);
    return card;
}

}  // namespace

// The model must not be null, since its catalog is read here. The returned view belongs to the
// panel's object under parent.
WardrobePanelView& BuildWardrobePanel(Engine::SceneObject& parent, std::shared_ptr<const WardrobePanelModel> model,
                                      std::shared_ptr<const Engine::Animation::AnimatorController> controller) {
    auto& background = Engine::UiBuild::Image(parent, "WardrobePanel", Vec2(1180.0f, 680.0f));
    background.SetColor(Paper);
    auto& root = background.Object();
    WardrobePanelParts parts;
    parts.Title = &Text(root, "Title", Vec2(400.0f, 48.0f), Vec2(-360.0f, 305.0f), 32.0f);
    parts.Collection = &Text(root, "Collection", Vec2(200.0f, 32.0f), Vec2(-100.0f, 305.0f), 20.0f);
    parts.OutfitValue = &Text(root, "OutfitValue", Vec2(200.0f, 32.0f), Vec2(120.0f, 305.0f), 20.0f);
    parts.HeadwearValue = &Text(root, "HeadwearValue", Vec2(200.0f, 32.0f), Vec2(330.0f, 305.0f), 20.0f);

    auto& grid = Engine::UiBuild::Rect(root, "Cards", Vec2(660.0f, 600.0f), Vec2(-250.0f, -25.0f));
    parts.Content = &grid.Object();
    parts.Empty = &Text(root, "Empty", Vec2(300.0f, 40.0f), Vec2(-250.0f, -25.0f), 24.0f);
    parts.Empty->SetText("暂无服装");
    // Each entry gets a card, including those that may stay hidden, so Cards[i] belongs to catalog
    // index i, just as in the presentation's own card list.
    for (const auto& entry : model->Catalog()) parts.Cards.push_back(Card(*parts.Content, entry));
    // Called once by hand after the cards exist, because the layout can only place children that
    // are already there.
    grid.Object().AddComponent<WardrobeGrid>().ApplyLayout();

    auto& detail = Engine::UiBuild::Image(root, "Detail", Vec2(480.0f, 600.0f), Vec2(330.0f, -25.0f));
    detail.SetColor(Hex(0xFFFFFF));
    auto& d = detail.Object();
    Engine::UiBuild::Image(d, "PreviewArea", Vec2(200.0f, 320.0f), Vec2(-120.0f, 120.0f)).SetColor(Hex(0xE0E8D4));
    auto& previewRect = Engine::UiBuild::Rect(d, "Preview", Vec2(160.0f, 320.0f), Vec2(-120.0f, 120.0f));
    auto& preview = previewRect.Object().AddComponent<Engine::RawImage>();
    parts.Preview = &preview.Object().AddComponent<WardrobePreview>();
    parts.PreviewController = std::move(controller);
    // Centred on the same spot as the preview image, as the mark for a concealed outfit, whose
    // preview has no model.
    parts.MysteryPreview = &Text(d, "MysteryPreview", Vec2(200.0f, 120.0f), Vec2(-120.0f, 120.0f), 96.0f).Object();
    parts.MysteryPreview->GetComponent<Engine::TextLabel>()->SetText("?");
    parts.State = &Text(d, "State", Vec2(220.0f, 32.0f), Vec2(115.0f, 250.0f), 20.0f);
    parts.QualityBadge = &Engine::UiBuild::Image(d, "Quality", Vec2(100.0f, 36.0f), Vec2(115.0f, 200.0f));
    parts.QualityLabel = &Text(parts.QualityBadge->Object(), "Label", Vec2(100.0f, 36.0f), Vec2(0.0f), 20.0f);
    parts.AbilityTitle = &Text(d, "AbilityTitle", Vec2(220.0f, 32.0f), Vec2(115.0f, 140.0f), 22.0f);
    parts.AbilityText = &Text(d, "AbilityText", Vec2(220.0f, 80.0f), Vec2(115.0f, 90.0f), 18.0f);

    // The block has a root of its own, so it can be shown or hidden as a whole, and its children
    // are positioned relative to it.
    auto& career = Engine::UiBuild::Rect(d, "Career", Vec2(460.0f, 200.0f), Vec2(0.0f, -120.0f));
    parts.CareerRoot = &career.Object();
    parts.TierStars = Stars(career.Object(), "TierStars", Vec2(-150.0f, 80.0f), 24.0f);
    parts.NextTitle = &Text(career.Object(), "NextTitle", Vec2(120.0f, 28.0f), Vec2(40.0f, 80.0f), 18.0f);
    parts.NextDescription = &Text(career.Object(), "NextDescription", Vec2(300.0f, 28.0f), Vec2(60.0f, 45.0f), 18.0f);
    parts.Progress = &Text(career.Object(), "Progress", Vec2(300.0f, 28.0f), Vec2(-60.0f, 5.0f), 18.0f);
    auto& bar = Engine::UiBuild::Image(career.Object(), "ProgressBar", Vec2(400.0f, 14.0f), Vec2(0.0f, -25.0f));
    bar.SetColor(Hex(0xDCE3D6));
    parts.ProgressFill = &Engine::UiBuild::Image(bar.Object(), "Fill", Vec2(400.0f, 14.0f));
    // A filled image keeps its rect and draws only a share of it, so a fill of 0.25 covers 100 of
    // the bar's 400 without any resizing.
    parts.ProgressFill->SetType(Engine::ImageType::Filled);
    parts.ProgressFill->SetColor(Hex(0x2D844C));
    parts.Train = &Engine::UiBuild::Button(career.Object(), "Train", "", Vec2(200.0f, 48.0f), Vec2(0.0f, -75.0f));
    parts.Train->TargetGraphic()->SetColor(Hex(0x2D844C));
    // Relies on the button builder naming its text child "Label"; the result is used without a
    // null check, here and for the action button.
    parts.TrainLabel = parts.Train->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    parts.TrainLabel->SetColor(Hex(0xFFFFFF));

    parts.Action = &Engine::UiBuild::Button(d, "Action", "", Vec2(260.0f, 56.0f), Vec2(0.0f, -260.0f));
    parts.Action->TargetGraphic()->SetColor(Hex(0x26674C));
    parts.ActionLabel = parts.Action->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    parts.ActionLabel->SetColor(Hex(0xFFFFFF));

    auto& view = root.AddComponent<WardrobePanelView>();
    // Both arguments are moved from, so neither the model nor the parts may be used past this
    // line.
    view.Bind(std::move(model), std::move(parts));
    return view;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
