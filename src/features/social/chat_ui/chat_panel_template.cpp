/*
 * Builds the chat panel's object tree and collects pointers to its working parts in a
 * ChatPanelParts, which goes to the view in one step at the end. The compact and expanded groups
 * share one corner, and the view later switches between them by activating one and deactivating
 * the other. Positions are measured from the parent's bottom-left corner unless a block sets other
 * anchors. Behaviour such as listeners, limits and visibility is left to ChatPanelView.
 */
#include "features/social/chat_ui/chat_panel_template.hpp"

#include <string>

#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/chat_ui/chat_bubble_icon.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

using Engine::Vec2;
using Engine::Vec4;

namespace {

// Used for both the compact group and the expanded panel, so the panel opens in the place of the
// button.
constexpr Vec2 Corner{24.0f, 24.0f};
constexpr float RowHeight = 34.0f;
constexpr Vec4 ButtonColor{0.24f, 0.45f, 0.72f, 1.0f};
constexpr Vec4 PanelColor{0.08f, 0.10f, 0.13f, 0.82f};
constexpr Vec4 TextColor{0.94f, 0.94f, 0.94f, 1.0f};

// A rectangle anchored and pivoted at the bottom-left corner of its parent.
Engine::RectTransform& AtBottomLeft(Engine::RectTransform& rect, Vec2 position) {
    rect.SetAnchors(Vec2(0.0f), Vec2(0.0f));
    rect.SetPivot(Vec2(0.0f));
    rect.SetAnchoredPosition(position);
    return rect;
}

Engine::Button& PanelButton(Engine::SceneObject& parent, std::string name, std::string_view label, Vec2 size,
                            Vec2 position) {
    // The label may be empty, as for the open button, which shows an icon instead.
    auto& button = Engine::UiBuild::Button(parent, std::move(name), label, size);
    AtBottomLeft(*button.Object().GetComponent<Engine::RectTransform>(), position);
    if (auto* image = button.Object().GetComponent<Engine::Image>()) {
        image->SetColor(ButtonColor);
    }
    return button;
}

// One preview row: its group, the name at the left, the text after it.
ChatPreviewRow PreviewRow(Engine::SceneObject& parent, std::size_t index) {
    auto& rect = Engine::UiBuild::Rect(parent, "Row " + std::to_string(index + 1), Vec2(ChatPanelSize.x, RowHeight));
    // Rows are placed from the top down: with three rows 38 apart, index 0 sits at 76, 1 at 38 and
    // 2 at 0. The index must stay below ChatPreviewRows, or the unsigned subtraction wraps round.
    AtBottomLeft(rect, Vec2(0.0f, static_cast<float>(ChatPreviewRows - 1 - index) * (RowHeight + 4.0f)));
    auto& back = rect.Object().AddComponent<Engine::Image>();
    back.SetColor(Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    // Without this the row's background would catch pointer input meant for what lies behind it.
    back.SetRaycastTarget(false);
    ChatPreviewRow row;
    row.Group = &rect.Object().AddComponent<Engine::CanvasGroup>();
    row.Name = &Engine::UiBuild::Label(rect.Object(), "Name", "", Vec2(0.0f, RowHeight));
    row.Label = &Engine::UiBuild::Label(rect.Object(), "Text", "", Vec2(ChatPanelSize.x - 140.0f, RowHeight));
    // Both labels are anchored at the row's left edge, 8 in and centred vertically.
    for (auto* label : {row.Name, row.Label}) {
        auto* labelRect = label->Rect();
        labelRect->SetAnchors(Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f));
        labelRect->SetPivot(Vec2(0.0f, 0.5f));
        labelRect->SetAnchoredPosition(Vec2(8.0f, 0.0f));
        label->SetFontSize(22.0f);
        label->SetColor(TextColor);
    }
    return row;
}

}  // namespace

void BuildChatPanel(Engine::SceneObject& root, ChatPanelView& view) {
    Ui::UiSceneBuilders::PrepareView(root, view);
    ChatPanelParts parts;

    // Compact: the open button with the icon and the unread dot, the preview rows above.
    auto& compact = AtBottomLeft(Engine::UiBuild::Rect(root, "Compact", Vec2(ChatPanelSize.x, 200.0f)), Corner);
    parts.Compact = &compact.Object();
    // This is the button that expands the panel. The icon inside it carries a second button, which
    // the view keeps non-interactable, and the icon takes no raycasts, so a press on it reaches
    // this one.
    auto& open = PanelButton(compact.Object(), "Open", "", Vec2(72.0f), Vec2(0.0f));
    parts.IdleActivate = &open;
    auto& iconRect = Engine::UiBuild::Rect(open.Object(), "Icon", Vec2(56.0f));
    auto& icon = iconRect.Object().AddComponent<ChatBubbleIcon>();
    icon.SetStrokeWidth(4.0f);
    icon.SetRaycastTarget(false);
    auto& activate = iconRect.Object().AddComponent<Engine::Button>();
    activate.SetTargetGraphic(&icon);
    parts.Activate = &activate;
    auto& dot = Engine::UiBuild::Image(open.Object(), "Unread", Vec2(18.0f), Vec2(32.0f, 32.0f));
    dot.SetColor(Vec4(0.92f, 0.26f, 0.22f, 1.0f));
    dot.SetRaycastTarget(false);
    parts.UnreadDot = &dot.Object();
    // The area begins at 84, leaving 12 above the 72-high button, and is 3 * 38 = 114 high. It
    // ends at 198, just inside the group's 200. The 3 stands for ChatPreviewRows, so the two
    // change together.
    auto& previewArea = AtBottomLeft(
        Engine::UiBuild::Rect(compact.Object(), "Previews", Vec2(ChatPanelSize.x, 3.0f * (RowHeight + 4.0f))),
        Vec2(0.0f, 84.0f));
    auto& previews = previewArea.Object().AddComponent<ChatPreviewLines>();
    std::vector<ChatPreviewRow> rows;
    for (std::size_t i = 0; i < ChatPreviewRows; ++i) {
        rows.push_back(PreviewRow(previewArea.Object(), i));
    }
    previews.SetRows(rows);
    parts.Previews = &previews;

    // Expanded: the panel.
    auto& panel = Engine::UiBuild::Image(root, "Expanded", ChatPanelSize);
    panel.SetColor(PanelColor);
    AtBottomLeft(*panel.Rect(), Corner);
    parts.Expanded = &panel.Object();
    parts.Relays.push_back(&panel.Object().AddComponent<ChatActivityRelay>());

    // The history spans 76 to 362 in height: 12 above the input, which ends at 64, and 6 below the
    // collapse button, which starts at 368.
    auto& scroll = Engine::UiBuild::Image(panel.Object(), "History", Vec2(ChatPanelSize.x - 24.0f, 286.0f));
    scroll.SetColor(Vec4(0.0f, 0.0f, 0.0f, 0.25f));
    AtBottomLeft(*scroll.Rect(), Vec2(12.0f, 76.0f));
    auto& scrollRect = scroll.Object().AddComponent<Engine::ScrollRect>();
    scrollRect.SetHorizontal(false);
    auto& content = scroll.Object().CreateChild("Content").AddComponent<Engine::RectTransform>();
    // Anchored and pivoted at the top, the content grows downwards and its anchored y is the
    // distance scrolled. ChatPanelView::Present relies on this when it moves the offset.
    content.SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
    content.SetPivot(Vec2(0.5f, 1.0f));
    content.SetSizeDelta(Vec2(0.0f));
    content.SetAnchoredPosition(Vec2(0.0f));
    scrollRect.SetContent(&content);
    auto& history = Engine::UiBuild::RichLabel(content.Object(), "Text", "", Vec2(0.0f));
    // The text fills the content, so resizing the content to the measured height is enough to lay
    // out the history.
    history.Rect()->Stretch();
    history.SetFontSize(ChatHistoryFontSize);
    history.SetColor(TextColor);
    parts.History = &history;
    parts.HistoryScroll = &scrollRect;
    // A second relay beside the panel's own, so activity on the history also counts as interaction
    // and holds off the idle collapse.
    parts.Relays.push_back(&scroll.Object().AddComponent<ChatActivityRelay>());

    // The input spans 12 to 422 and the send button 428 to 548, which leaves a margin of 12 at the
    // right of the 560-wide panel.
    auto& input = Engine::UiBuild::InputField(panel.Object(), "Input", Vec2(ChatPanelSize.x - 150.0f, 52.0f));
    AtBottomLeft(*input.Object().GetComponent<Engine::RectTransform>(), Vec2(12.0f, 12.0f));
    if (auto* text = input.TextComponent()) {
        text->SetColor(Vec4(0.1f, 0.1f, 0.1f, 1.0f));
        text->SetFontSize(22.0f);
    }
    parts.Input = &input;
    auto& send = PanelButton(panel.Object(), "Send", ChatPanelView::SendText, Vec2(120.0f, 52.0f),
                             Vec2(ChatPanelSize.x - 132.0f, 12.0f));
    parts.Send = &send;
    // SetSending switches this label between SendText and SendingText.
    parts.SendLabel = send.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    parts.Collapse = &PanelButton(panel.Object(), "Collapse", "收起", Vec2(80.0f, 44.0f),
                                  Vec2(ChatPanelSize.x - 92.0f, ChatPanelSize.y - 52.0f));
    // Centred at x = 210 and lying over the lower part of the history, 8 above its bottom edge.
    parts.JumpToLatest = &PanelButton(panel.Object(), "Latest", "最新消息", Vec2(140.0f, 40.0f),
                                      Vec2((ChatPanelSize.x - 140.0f) / 2.0f, 84.0f));

    // Placed on the root, not the panel, because the view deactivates the panel when it collapses.
    auto& keyboard = root.AddComponent<ChatKeyboardLayout>();
    keyboard.SetPanel(panel.Rect());
    parts.Keyboard = &keyboard;
    // Must be the last step: the view takes what parts holds now and would not see a part added
    // later.
    view.SetParts(std::move(parts));
}

std::shared_ptr<const Ui::UiViewTemplate> ChatPanelTemplate() {
    return Ui::UiViewTemplate::Create<ChatPanelView>("ChatPanel", Ui::UiLayer::Hud, BuildChatPanel);
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
