/*
 * Builds the catalog panel and the HUD's build button as view templates and keeps the catalog's
 * cards in step with the model. A template's callback creates the objects and hands them over
 * through SetParts or SetBuildButton; from then on Render refills the same fixed set of cards.
 * Cards are tied to products only by position: _shown lists the ids in card order, Render rewrites
 * it and the click handlers read it. The views just raise events; what a press leads to is up to
 * their subscribers.
 */
#include "features/construction/ui/construction_views.hpp"

#include "engine/ui/rect_transform.hpp"
#include "features/construction/ui/construction_view_parts.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

using Engine::Vec2;
using Parts::Box;
using Parts::Green;
using Parts::InkButton;
using Parts::Paper;
using Parts::Text;

}  // namespace

void ConstructionCatalogView::SetParts(std::vector<ConstructionCatalogCard> cards, Engine::TextLabel* groundPreview,
                                       Engine::Button* exit) {
    _cards = std::move(cards);
    _groundPreview = groundPreview;
    // Ends the handlers of the previous parts, so a second call does not leave old buttons
    // reporting.
    _clicks.clear();
    for (std::size_t i = 0; i < _cards.size(); ++i) {
        if (_cards[i].Button) {
            // Captures the card's index, not an id, since a later Render may give the card another
            // product; the id is looked up at the tap. The range check covers a card that has no
            // product at present.
            _clicks.push_back(_cards[i].Button->OnClick().Subscribe([this, i] {
                if (i < _shown.size()) {
                    _selected.Raise(_shown[i]);
                }
            }));
        }
    }
    if (exit) {
        _clicks.push_back(exit->OnClick().Subscribe([this] { _exit.Raise(); }));
    }
}

void ConstructionCatalogView::Render(const Mode::ConstructionCatalogModel& model, bool groundPreviewVisible) {
    _shown.clear();
    std::size_t card = 0;
    for (const Mode::ConstructionCatalogEntry* entry : model.Ordered()) {
        // A hidden entry uses up no card, and entries past the last card are not shown. With
        // entries A, B (hidden) and C, card 0 shows A, card 1 shows C and _shown holds those two
        // ids.
        if (!entry->Visible || card >= _cards.size()) {
            continue;
        }
        auto& parts = _cards[card++];
        parts.Name->SetText(entry->Name);
        parts.Size->SetText(entry->SizeText);
        parts.Price->SetText(entry->PriceText);
        parts.Button->SetInteractable(entry->Interactable);
        parts.Button->Object().SetActive(true);
        _shown.push_back(entry->Definition->DefinitionId());
    }
    // The index still stands at the number of cards filled, so the rest, perhaps in use since an
    // earlier render, are switched off.
    for (; card < _cards.size(); ++card) {
        _cards[card].Button->Object().SetActive(false);
    }
    if (_groundPreview) {
        _groundPreview->SetText(groundPreviewVisible ? "地面预览：开" : "地面预览：关");
    }
}

void ConstructionHudView::SetBuildButton(Engine::Button* button) {
    // Assigning replaces the former subscription; with a null button an empty one takes its place
    // and the view reports no press.
    _click = button ? button->OnClick().Subscribe([this] { _build.Raise(); }) : Foundation::Subscription();
}

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionCatalogTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<ConstructionCatalogView>(
        "ConstructionCatalog", Pellowick::Ui::UiLayer::Panel,
        [](Engine::SceneObject& root, ConstructionCatalogView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& panel = Box(root, "CatalogPanel", Vec2(460.0f, 640.0f), Vec2(0.0f), Paper);
            auto* rect = panel.Rect();
            // Hangs the panel from the left edge at mid height, 24 units in. The offset is set
            // last, since anchors and pivot decide what it is measured from.
            rect->SetAnchors(Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f));
            rect->SetPivot(Vec2(0.0f, 0.5f));
            rect->SetAnchoredPosition(Vec2(24.0f, 0.0f));
            auto& body = panel.Object();
            Text(body, "Title", "建造", Vec2(200.0f, 40.0f), Vec2(-110.0f, 290.0f), 28.0f, Green);
            Text(body, "BuildingsTab", "建筑", Vec2(90.0f, 32.0f), Vec2(-150.0f, 245.0f), 20.0f);
            Text(body, "DecorationTab", "装饰", Vec2(90.0f, 32.0f), Vec2(-60.0f, 245.0f), 20.0f);
            auto& ground =
                Text(body, "GroundPreview", "地面预览：开", Vec2(160.0f, 32.0f), Vec2(120.0f, 245.0f), 18.0f);
            auto& exit = InkButton(body, "Exit", "退出建造", Vec2(120.0f, 40.0f), Vec2(150.0f, 290.0f));
            std::vector<ConstructionCatalogCard> cards;
            for (std::size_t i = 0; i < ConstructionCatalogView::CardCount; ++i) {
                // Two columns filled row by row, i / 2 being whole-number division: i = 3 gives x
                // = 108 and y = 170 - 130 * 1 = 40. Cards of 200 by 120 leave gaps of 16 between
                // columns and 10 between rows.
                const float x = i % 2 == 0 ? -108.0f : 108.0f;
                const float y = 170.0f - 130.0f * static_cast<float>(i / 2);
                auto& button = Engine::UiBuild::Button(body, "BuildableEntry" + std::to_string(i), "",
                                                       Vec2(200.0f, 120.0f), Vec2(x, y));
                auto& cardObject = button.Object();
                ConstructionCatalogCard card;
                card.Button = &button;
                card.Name = &Text(cardObject, "Name", "", Vec2(190.0f, 30.0f), Vec2(0.0f, 34.0f), 18.0f);
                card.Size = &Text(cardObject, "Size", "", Vec2(190.0f, 26.0f), Vec2(0.0f, 2.0f), 15.0f);
                card.Price = &Text(cardObject, "Price", "", Vec2(190.0f, 28.0f), Vec2(0.0f, -32.0f), 18.0f, Green);
                cards.push_back(card);
            }
            view.SetParts(std::move(cards), &ground, &exit);
        });
}

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionHudTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<ConstructionHudView>(
        "ConstructionHud", Pellowick::Ui::UiLayer::Hud, [](Engine::SceneObject& root, ConstructionHudView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& button = InkButton(root, "Build", "建造模式", Vec2(160.0f, 56.0f), Vec2(0.0f));
            auto* rect = button.Object().GetComponent<Engine::RectTransform>();
            // Bottom right corner: with the pivot there too, -24 and 24 move the button inwards
            // from both edges.
            rect->SetAnchors(Vec2(1.0f, 0.0f), Vec2(1.0f, 0.0f));
            rect->SetPivot(Vec2(1.0f, 0.0f));
            rect->SetAnchoredPosition(Vec2(-24.0f, 24.0f));
            view.SetBuildButton(&button);
        });
}

// Built on the first call and shared by later ones. The fixed labels set above are repeated here
// by hand, so changing one there does not change this list; some entries are pieces of text, such
// as "×" or the digits, not whole labels.
const std::vector<std::string>& ConstructionViewTexts() {
    static const std::vector<std::string> texts = {"建造",
                                                   "建筑",
                                                   "装饰",
                                                   "地面预览：开",
                                                   "地面预览：关",
                                                   "退出建造",
                                                   "建造模式",
                                                   "米",
                                                   "×",
                                                   "¥",
                                                   "室外 · 最多",
                                                   "个",
                                                   "免费放置",
                                                   "第二架无人机",
                                                   "货架",
                                                   "收银",
                                                   "设备",
                                                   "0123456789.",
                                                   "需要房主开启管理权限",
                                                   "滑动转向",
                                                   "左右滑动转向"};
    return texts;
}

}  // namespace Quorvane::Pellowick::Construction::Ui
