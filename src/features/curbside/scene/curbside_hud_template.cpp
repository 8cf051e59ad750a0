/*
 * Builds the object tree of the order card and collects pointers to the pieces that change later.
 * The template's callback lays out a fixed top block and a details block with three rows, then
 * hands everything to the view in one SetParts call. Nearly all labels start empty, because
 * CurbsideHudView::Present fills in text, colours and sizes from the order state. Names and
 * offsets here must therefore fit the heights and parent lookups used there.
 */
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/curbside/scene/curbside_hud_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Engine::Vec2;
using Engine::Vec4;

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 at, float fontSize,
                        Vec4 color = CurbsideHudView::Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), "", size, at);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

Engine::Image& Box(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 at, Vec4 color) {
    auto& image = Engine::UiBuild::Image(parent, std::move(name), size, at);
    image.SetColor(color);
    // The boxes are display only and must not catch pointer input meant for what lies behind the
    // HUD.
    image.SetRaycastTarget(false);
    return image;
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> CurbsideHudTemplate() {
    return Ui::UiViewTemplate::Create<CurbsideHudView>(
        "CurbsideHud", Ui::UiLayer::Hud, [](Engine::SceneObject& root, CurbsideHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            // The view plays its own entrance by scaling the card when a new order appears.
            view.SetAnimateOpen(false);
            CurbsideHudParts parts;
            auto& markers = Engine::UiBuild::StretchedRect(root, "Markers");
            parts.MarkerLayer = &markers;
            // Only a recipe: no marker exists until something instantiates it. Each is a 40 by 40
            // amber image.
            parts.MarkerPrefab =
                std::make_shared<const Engine::ObjectTemplate>("CurbsideMarker", [](Engine::SceneObject& marker) {
                    marker.AddComponent<Engine::RectTransform>().SetSizeDelta(Vec2(40.0f));
                    marker.AddComponent<Engine::Image>().SetColor(Vec4(1.0f, 0.78f, 0.23f, 1.0f));
                });

            auto& card = Box(root, "Card", Vec2(420.0f, 158.0f), Vec2(0.0f), Vec4(0.97f, 0.97f, 0.94f, 0.96f));
            auto* cardRect = card.Rect();
            // Anchor and pivot both sit in the top right corner, so a taller card extends
            // downwards and scale tweens grow out of that corner.
            cardRect->SetAnchors(Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f));
            cardRect->SetPivot(Vec2(1.0f, 1.0f));
            cardRect->SetAnchoredPosition(CurbsideHudView::CardCorner);
            parts.Card = cardRect;
            auto& body = card.Object();
            // The top block stays in place as the card grows downwards.
            auto& top = Engine::UiBuild::Rect(body, "Top", Vec2(420.0f, 158.0f), Vec2(0.0f));
            top.SetAnchors(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));
            top.SetPivot(Vec2(0.5f, 1.0f));
            auto& header = top.Object();
            auto& badge = Box(header, "Badge", Vec2(110.0f, 34.0f), Vec2(-140.0f, 49.0f), CurbsideHudView::Green);
            parts.Badge = badge.Rect();
            auto& title = Text(badge.Object(), "Title", Vec2(110.0f, 34.0f), Vec2(0.0f), 18.0f, Vec4(1.0f));
            title.SetText("汽车订单");
            parts.Reward = &Text(header, "Reward", Vec2(120.0f, 34.0f), Vec2(150.0f, 49.0f), 22.0f,
                                 CurbsideHudView::Green);
            parts.Status = &Text(header, "Status", Vec2(380.0f, 32.0f), Vec2(0.0f, 9.0f), 20.0f);
            auto& timerBack = Box(header, "TimerBackground", Vec2(110.0f, 36.0f), Vec2(-140.0f, -35.0f),
                                  CurbsideHudView::CalmBackground);
            parts.TimerBackground = &timerBack;
            parts.Timer = &Text(timerBack.Object(), "Timer", Vec2(110.0f, 36.0f), Vec2(0.0f), 22.0f);
            auto& bar = Box(header, "Bar", Vec2(150.0f, 10.0f), Vec2(0.0f, -35.0f), Vec4(0.86f, 0.88f, 0.85f, 1.0f));
            auto& fill = Box(bar.Object(), "Fill", Vec2(0.0f), Vec2(0.0f), CurbsideHudView::Green);
            // Anchored across the whole bar with no size of its own, so the anchors alone set its
            // width. Present moves the right anchor: 0.25 covers the left quarter.
            fill.Rect()->SetAnchors(Vec2(0.0f), Vec2(1.0f));
            fill.Rect()->SetPivot(Vec2(0.0f, 0.5f));
            parts.TimeFill = &fill;
            parts.Progress = &Text(header, "Progress", Vec2(110.0f, 32.0f), Vec2(145.0f, -35.0f), 18.0f);

            auto& details = Engine::UiBuild::Rect(body, "Details", Vec2(400.0f, 150.0f), Vec2(0.0f));
            details.SetAnchors(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));
            details.SetPivot(Vec2(0.5f, 1.0f));
            // Starts 150 below the card's top and is 150 high, so it ends at 300. Present makes
            // the card 310 high for three lines, which leaves a margin of 10.
            details.SetAnchoredPosition(Vec2(0.0f, -150.0f));
            parts.Details = &details.Object();
            // Offsets are 50, 2 and -46: rows of 44 with a gap of 4. The three lists must be
            // filled in step, since Present pairs icon, name and count by index and takes the
            // number of rows from Lines.
            for (int i = 0; i < 3; ++i) {
                auto& row = Engine::UiBuild::Rect(details.Object(), "Row" + std::to_string(i), Vec2(400.0f, 44.0f),
                                                  Vec2(0.0f, 50.0f - 48.0f * static_cast<float>(i)));
                parts.Icons.push_back(&Box(row.Object(), "Icon", Vec2(36.0f), Vec2(-170.0f, 0.0f), Vec4(1.0f)));
                // Must stay a direct child of the row, because Present hides an unused row through
                // this label's parent.
                parts.Lines.push_back(&Text(row.Object(), "Name", Vec2(220.0f, 36.0f), Vec2(-20.0f, 0.0f), 18.0f));
                parts.Counts.push_back(&Text(row.Object(), "Count", Vec2(80.0f, 36.0f), Vec2(150.0f, 0.0f), 18.0f));
            }
            view.SetParts(std::move(parts));
        });
}

// Repeats the badge title and the status and progress wording of CurbsideHudView::Present, so a
// change of wording there needs the same change here. The list is built on the first call and
// shared afterwards.
const std::vector<std::string>& CurbsideHudTexts() {
    static const std::vector<std::string> texts = {
        "汽车订单", "前往汽车接单", "已集齐 · 返回汽车交货", "拣货中", " · 拣货中", "纸箱等待接手", "驶离后结算",
        "返回汽车交货后结算", "完成订单后结算", "已打烊 · 即将驶离", "汽车正在驶离", "驶离中", "件", "等待接单",
        "拣货员", "汽车订单完成", "汽车正在驶离，已装商品退回取货区", "接单", "交货", "装箱", "订单商品"};
    return texts;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
