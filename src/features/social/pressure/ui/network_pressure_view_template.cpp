/*
 * Builds the monitor's widgets in code and gives them to the view. The template stores a function
 * that receives a fresh root object and its view, creates the card and its children, and collects
 * pointers to them in one Parts value. Line, AtTop and Dark return the widget they were given or
 * made, so the calls nest. Labels start without text and bars start empty, because the view writes
 * the readings later.
 */
#include "features/social/pressure/ui/network_pressure_view_template.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {
namespace {

using Engine::Vec2;
namespace UiBuild = Engine::UiBuild;

// Anchors the rectangle at its parent's top edge, `top` units down from it.
template <class T>
T& AtTop(T& widget, float x, float top) {
    // The horizontal anchor is the parent's middle, so x is an offset from the centre. Offsets
    // grow upwards, hence the minus: a top of 16 becomes a y of -16, and the pivot on the widget's
    // own top edge lets its height extend down from there.
    auto* rect = widget.Object().template GetComponent<Engine::RectTransform>();
    rect->SetAnchors(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));
    rect->SetPivot(Vec2(0.5f, 1.0f));
    rect->SetAnchoredPosition(Vec2(x, -top));
    return widget;
}

// Makes a pale, empty label centred in the parent. The returned reference lets a caller override
// one setting afterwards, as is done for the Connection label's place and the Footer's colour.
Engine::TextLabel& Line(Engine::SceneObject& parent, std::string name, float top, float height, float size,
                        float width = 640.0f) {
    auto& label = AtTop(UiBuild::Label(parent, std::move(name), "", Vec2(width, height)), 0.0f, top);
    label.SetFontSize(size);
    label.SetColor(Engine::Vec4(0.9f, 0.94f, 0.96f, 1.0f));
    return label;
}

// A button without an image on its own object keeps its look and is still returned.
Engine::Button& Dark(Engine::Button& button) {
    if (auto* image = button.Object().GetComponent<Engine::Image>()) {
        image->SetColor(Engine::Rgba8(52, 74, 82));
    }
    return button;
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> NetworkPressureViewTemplate() {
    return Ui::UiViewTemplate::Create<NetworkPressureView>(
        "NetworkPressure", Ui::UiLayer::Hud, [](Engine::SceneObject& root, NetworkPressureView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            root.AddComponent<NetworkPressureFit>();
            NetworkPressureView::Parts parts;
            auto& card = UiBuild::Image(root, "Card",
                                        Vec2(NetworkPressureView::CardWidth, NetworkPressureView::ExpandedHeight));
            card.SetColor(Engine::Rgba8(16, 26, 30, 225));
            auto* cardRect = card.Rect();
            cardRect->SetAnchors(Vec2(1.0f), Vec2(1.0f));
            // With anchor and pivot both at the top right corner, a change of the card's height
            // moves only its bottom edge, which compact mode relies on.
            cardRect->SetPivot(Vec2(1.0f));
            // Below the HUD's button column at the top right, so none of its buttons is covered.
            cardRect->SetAnchoredPosition(Vec2(-24.0f, -NetworkPressureView::TopClearance));
            parts.Card = cardRect;
            Engine::SceneObject& body = card.Object();

            parts.Connection = &Line(body, "Connection", 16.0f, 36.0f, 22.0f, 320.0f);
            // Line centred the label; this moves it left to share a row with the buttons. At 320
            // wide it spans -310 to 10, and the first button, 96 wide around 80, begins at 32.
            AtTop(*parts.Connection, -150.0f, 16.0f);
            parts.Compact = &Dark(AtTop(UiBuild::Button(body, "Compact", "收起", Vec2(96.0f, 40.0f)), 80.0f, 14.0f));
            parts.Copy = &Dark(AtTop(UiBuild::Button(body, "Copy", "复制", Vec2(96.0f, 40.0f)), 185.0f, 14.0f));
            parts.Close = &Dark(AtTop(UiBuild::Button(body, "Close", "关闭", Vec2(96.0f, 40.0f)), 290.0f, 14.0f));
            parts.Status = &Line(body, "Status", 58.0f, 40.0f, 26.0f);
            parts.Rates = &Line(body, "Rates", 102.0f, 70.0f, 20.0f);

            // Everything that compact mode hides hangs under this one object. It starts 185 down,
            // below the Rates label, which ends at 102 + 70 = 172.
            auto& expanded = AtTop(UiBuild::Rect(body, "Expanded", Vec2(NetworkPressureView::CardWidth, 680.0f)),
                                   0.0f, 185.0f);
            Engine::SceneObject& more = expanded.Object();
            parts.GraphLabel = &Line(more, "Graph Label", 0.0f, 56.0f, 18.0f);
            auto& graphBack = AtTop(UiBuild::Image(more, "Graph Back", Vec2(640.0f, 220.0f)), 0.0f, 62.0f);
            graphBack.SetColor(Engine::Rgba8(8, 14, 16, 255));
            // The graph is a child of its dark backing and stretches with it, so resizing the
            // backing is enough to resize both.
            auto& graphRect = UiBuild::StretchedRect(graphBack.Object(), "Graph");
            parts.Graph = &graphRect.Object().AddComponent<NetworkPressureGraph>();
            parts.Graph->SetRaycastTarget(false);
            for (std::size_t i = 0; i < 4; ++i) {
                // Rows are 52 apart: row 0 starts at 300 and row 3 at 456. The last track then
                // runs from 488 to 498, clear of the Details label at 512.
                const float top = 300.0f + 52.0f * static_cast<float>(i);
                parts.Queues[i] = &Line(more, "Queue " + std::to_string(i), top, 30.0f, 18.0f);
                auto& track = AtTop(UiBuild::Image(more, "Queue Track " + std::to_string(i), Vec2(640.0f, 10.0f)),
                                    0.0f, top + 32.0f);
                track.SetColor(Engine::Rgba8(40, 52, 56, 255));
                auto& bar = UiBuild::Image(track.Object(), "Bar", Vec2(640.0f, 10.0f));
                // The bar keeps the full 640 width of its track and shows its level through the
                // fill amount, from 0 to 1, so no layout changes when a queue grows.
                bar.SetType(Engine::ImageType::Filled);
                bar.SetFillAmount(0.0f);
                bar.SetColor(Engine::Rgba8(90, 200, 160, 255));
                parts.QueueBars[i] = &bar;
            }
            parts.Details = &Line(more, "Details", 512.0f, 80.0f, 16.0f);
            parts.Footer = &Line(more, "Footer", 600.0f, 60.0f, 15.0f);
            parts.Footer->SetColor(Engine::Vec4(0.6f, 0.68f, 0.7f, 1.0f));
            parts.Expanded = &more;
            // Comes last, once every pointer above has been assigned.
            view.SetParts(parts);
        });
}

}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
