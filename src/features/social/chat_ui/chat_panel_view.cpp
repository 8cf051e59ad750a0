/*
 * Holds what the player sees of the chat: it switches between a compact and an expanded state,
 * keeps the draft, lays out the history and raises the send request. It sends nothing itself; its
 * owner listens to that request and answers through SetSending, ClearDraft, Present and SetUnread.
 * SetParts must come before OnInitialized, which attaches the listeners. After that Tick, once a
 * frame, supplies the time that previews and the idle collapse work from. Parts are looked up
 * through Get at each use, and a missing one is skipped.
 */
#include "features/social/chat_ui/chat_panel_view.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/soft_keyboard.hpp"
#include "engine/ui/text_metrics.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

namespace Text = Foundation::Text;

namespace {

// Counts characters, not bytes, because the colour spans are measured in characters: 我： is 6 bytes
// in UTF-8 but counts 2. A byte that does not decode counts as one and is stepped over, otherwise
// the loop would never end.
std::int32_t Characters(std::string_view text) {
    std::int32_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t before = offset;
        if (!Text::DecodeNext(text, offset)) {
            offset = before + 1;
        }
        ++count;
    }
    return count;
}

// Called every frame through RefreshHints, so it leaves an object alone when its state would not
// change. Null is ignored.
void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active) {
        object->SetActive(active);
    }
}

}  // namespace

// The relay list is replaced, not extended. Parts given after OnInitialized would get no
// listeners.
void ChatPanelView::SetParts(ChatPanelParts parts) {
    _compact = parts.Compact;
    _expandedGroup = parts.Expanded;
    _activate = parts.Activate;
    _idleActivate = parts.IdleActivate;
    _collapse = parts.Collapse;
    _jumpToLatest = parts.JumpToLatest;
    _unreadDot = parts.UnreadDot;
    _keyboard = parts.Keyboard;
    _previews = parts.Previews;
    _relays.clear();
    for (auto* relay : parts.Relays) {
        _relays.emplace_back(relay);
    }
    _input = parts.Input;
    _send = parts.Send;
    _sendLabel = parts.SendLabel;
    _history = parts.History;
    _historyScroll = parts.HistoryScroll;
}

std::size_t ChatPanelView::PreviewCount() const noexcept {
    const auto* previews = _previews.Get();
    return previews != nullptr ? previews->VisibleCount() : 0;
}

const std::string& ChatPanelView::Draft() const {
    // Returned by reference when there is no input, so it has to outlive the call.
    static const std::string empty;
    const auto* input = _input.Get();
    return input != nullptr ? input->Text() : empty;
}

bool ChatPanelView::InputFocused() const {
    const auto* input = _input.Get();
    return input != nullptr && input->IsFocused();
}

// A visible soft keyboard counts as typing even when the input has no focus.
bool ChatPanelView::IsTyping() const {
    return _expanded && (InputFocused() || GetEngine().Ui().SoftKeyboard().State().IsVisible());
}

// Pressing the send button can take the focus from the input before Submit runs, so the previous
// frame still counts: typing last seen in frame 99 is accepted in frame 100 and no longer in 101.
bool ChatPanelView::WasTypingThisFrame() const {
    return IsTyping() || (_expanded && GetEngine().Time().FrameCount() - _inputFocusedFrame < 2);
}

bool ChatPanelView::IsAtLatest() const {
    const auto* scroll = _historyScroll.Get();
    // With nothing to scroll, the latest line counts as in view.
    if (scroll == nullptr || scroll->Content() == nullptr || scroll->Viewport() == nullptr) {
        return true;
    }
    const float content = scroll->Content()->Rect().Height;
    const float viewport = scroll->Viewport()->Rect().Height;
    // Position 0 is the bottom. Content up to 2 units taller than the viewport counts as fitting,
    // so 288 in a viewport of 286 is at the latest.
    return content <= viewport + 2.0f || scroll->VerticalNormalizedPosition() <= 0.001f;
}

// IsAtLatest alone can be true while the panel is collapsed or hidden, so a line counts as seen
// just when the panel is open, expanded and active as well.
bool ChatPanelView::HasVisibleLatest() const {
    return IsOpen() && _expanded && Object().ActiveInHierarchy() && IsAtLatest();
}

void ChatPanelView::OnInitialized() {
    if (auto* input = _input.Get()) {
        input->SetCharacterLimit(InputCharacters);
        input->SetLineType(Engine::InputLineType::SingleLine);
        input->SetContentType(Engine::InputContentType::Standard);
        _listeners.push_back(
            input->OnValueChanged().Subscribe([this](const std::string& value) { InputChanged(value); }));
        _listeners.push_back(input->OnEndEdit().Subscribe([this](const std::string&) { EditEnded(); }));
        _listeners.push_back(input->OnSubmit().Subscribe([this](const std::string&) { Submit(); }));
    }
    if (auto* history = _history.Get()) {
        history->SetRichText(false);  // player text is never markup
        history->SetAlignment(Engine::TextAlignment::TopLeft);
        history->SetRaycastTarget(false);
    }
    BindButton(_send.Get(), [this] { Submit(); });
    BindButton(_idleActivate.Get(), [this] { Expand(); });
    BindButton(_jumpToLatest.Get(), [this] { JumpToLatest(); });
    BindButton(_collapse.Get(), [this] { Collapse(); });
    if (auto* scroll = _historyScroll.Get()) {
        _listeners.push_back(scroll->OnValueChanged().Subscribe([this](Engine::Vec2) { RefreshHints(); }));
    }
    for (const auto& relay : _relays) {
        if (auto* alive = relay.Get()) {
            _listeners.push_back(alive->Interacted().Subscribe([this] { RecordInteraction(); }));
        }
    }
    // Comes last, so the first state is set with the listeners in place.
    SetExpanded(false);
}

void ChatPanelView::OnDestroyed() {
    // The listeners capture this, so they must go before the view does. The event is replaced by
    // one without subscribers and not reset to null, so that a late Submit still has an event to
    // raise.
    _listeners.clear();
    _sendRequested = std::make_unique<Foundation::Event<const std::string&>>();
}

void ChatPanelView::SetExpanded(bool expanded) {
    // Set before StopTyping, so a Submit triggered while the input is being deactivated finds the
    // panel collapsed and sends nothing.
    _expanded = expanded;
    if (!expanded) {
        StopTyping();
    }
    SetActive(_expandedGroup.Get(), expanded);
    SetActive(_compact.Get(), !expanded);
    if (auto* previews = _previews.Get()) {
        previews->Tick(_now);
    }
    RefreshHints();
}

void ChatPanelView::Expand() {
    if (!IsOpen()) {
        return;
    }
    SetExpanded(true);
    // Restarts the idle time; with an old interaction time the next Tick could collapse the panel
    // at once.
    RecordInteraction();
    JumpToLatest();
}

void ChatPanelView::Collapse() { SetExpanded(false); }

void ChatPanelView::JumpToLatest() {
    RecordInteraction();
    // The content height must be current before the scroll position is set, since that position is
    // relative to the height.
    LayOutHistory();
    if (auto* scroll = _historyScroll.Get()) {
        scroll->StopMovement();
        scroll->SetVerticalNormalizedPosition(0.0f);
    }
    RefreshHints();
}

void ChatPanelView::RefreshHints() {
    SetActive(_idleActivate.Get() != nullptr ? &_idleActivate.Get()->Object() : nullptr, true);
    if (auto* activate = _activate.Get()) {
        // The icon's button is kept off and out of raycasts, so that the button around it, bound
        // to Expand, receives the press.
        activate->SetInteractable(false);
        if (auto* graphic = activate->TargetGraphic()) {
            graphic->SetRaycastTarget(false);
        }
    }
    SetActive(_unreadDot.Get(), _unread > 0);
    if (auto* jump = _jumpToLatest.Get()) {
        // Offered just when there is something unread below the part in view.
        SetActive(&jump->Object(), _expanded && _unread >= 1 && !IsAtLatest());
    }
}

void ChatPanelView::RecordInteraction() { _lastInteraction = _now; }

void ChatPanelView::InputChanged(const std::string& value) {
    const auto status = GetEngine().Ui().SoftKeyboard().State().Status;
    // A cancelled keyboard can change the text after the focus has gone, which would look like the
    // player's own edit. ClearDraft sets _settingText so that its emptying is not undone here.
    const bool justCanceled = status == Engine::SoftKeyboardStatus::Canceled && !InputFocused();
    if (justCanceled && !_settingText) {
        // The keyboard's cancel emptied or reverted the input: the draft comes back, whenever that happens.
        if (auto* input = _input.Get()) {
            input->SetTextWithoutNotify(_draftBeforeCancel);
        }
        RefreshSendButton();
        return;
    }
    // Remembers the last accepted text, which is what a cancel restores.
    _draftBeforeCancel = value;
    if (!_settingText) {
        RecordInteraction();
    }
    RefreshSendButton();
}

void ChatPanelView::EditEnded() {
    const auto status = GetEngine().Ui().SoftKeyboard().State().Status;
    if (status == Engine::SoftKeyboardStatus::Canceled) {
        if (auto* input = _input.Get()) {
            input->SetTextWithoutNotify(_draftBeforeCancel);  // a cancel keeps the draft
        }
        RefreshSendButton();
    }
    RecordInteraction();
    // The keyboard's Done key sends the line, while other endings just leave the draft.
    if (status == Engine::SoftKeyboardStatus::Done) {
        Submit();
    }
}

void ChatPanelView::RefreshSendButton() {
    if (auto* send = _send.Get()) {
        send->SetInteractable(_available && !_pending && !Text::IsNullOrWhiteSpace(Draft()));
    }
}

void ChatPanelView::Submit() {
    RecordInteraction();
    // Repeats the button's conditions because Submit also comes from the input and the keyboard,
    // which the disabled button does not hold back.
    if (!_expanded || !_available || _pending || Text::IsNullOrWhiteSpace(Draft())) {
        return;
    }
    _resumeInput = WasTypingThisFrame();
    // A copy, because a handler may call ClearDraft during Raise and change the input's text.
    const std::string text = Draft();
    _sendRequested->Raise(text);
    // ClearDraft resets the flag after focusing the input, so a handler that cleared the draft is
    // not followed by a second focus here.
    if (_resumeInput) {
        FocusInput();  // unless a handler cleared the draft meanwhile (and focused it there)
    }
}

void ChatPanelView::FocusInput() {
    auto* input = _input.Get();
    if (!_expanded || input == nullptr || !input->IsInteractable()) {
        return;
    }
    RecordInteraction();
    if (auto* system = GetEngine().Ui().CurrentEventSystem()) {
        system->SetSelected(&input->Object());
    }
    input->ActivateInputField();
}

void ChatPanelView::StopTyping() {
    _wasInputFocused = false;
    _resumeInput = false;
    // Far enough back that WasTypingThisFrame is false even in frame 0, where the difference is
    // 10.
    _inputFocusedFrame = -10;
    if (auto* input = _input.Get()) {
        input->DeactivateInputField();
        // The selection is dropped just when it is this input, so another selected object keeps
        // it.
        if (auto* system = GetEngine().Ui().CurrentEventSystem();
            system != nullptr && system->CurrentSelected() == &input->Object()) {
            system->SetSelected(nullptr);
        }
    }
    RecordInteraction();
    if (auto* keyboard = _keyboard.Get()) {
        keyboard->Restore();
    }
}

void ChatPanelView::SetSending(bool available, bool pending) {
    _available = available;
    _pending = pending;
    if (auto* input = _input.Get()) {
        // The draft cannot be edited while its line is pending, so a refusal gives back the same
        // text.
        input->SetReadOnly(pending);
    }
    if (auto* label = _sendLabel.Get()) {
        label->SetText(pending ? SendingText : SendText);
    }
    RefreshSendButton();
}

void ChatPanelView::ClearDraft() {
    // Marks the change as the view's own, so InputChanged neither treats it as a keyboard cancel
    // nor counts it as player activity.
    _settingText = true;
    if (auto* input = _input.Get()) {
        input->SetText("");
    }
    _draftBeforeCancel.clear();
    _settingText = false;
    // Gives the focus back if the player was typing when the line was submitted, even though the
    // answer came later.
    if (_resumeInput && _expanded) {
        FocusInput();
    }
    _resumeInput = false;
}

void ChatPanelView::Tick(double now) {
    _now = now;
    if (auto* previews = _previews.Get()) {
        previews->Tick(now);
    }
    const bool typing = IsTyping();
    if (typing) {
        _inputFocusedFrame = GetEngine().Time().FrameCount();
        // Typing keeps moving the idle time forward, and the branch below does so once more in the
        // frame after typing stops. The idle period thus starts at the end of typing.
        _lastInteraction = now;
    } else if (_wasInputFocused) {
        _lastInteraction = now;
    }
    _wasInputFocused = typing;
    if (!typing && _expanded && now - _lastInteraction >= static_cast<double>(_idleSeconds)) {
        Collapse();
    }
    if (auto* keyboard = _keyboard.Get()) {
        // Asked again instead of reusing typing, because the collapse above may have ended it.
        keyboard->Tick(_expanded && IsTyping());
    }
    RefreshHints();
}

// Joins the messages with line breaks and, when spans is given, records where each name lies so it
// can be coloured without markup. For 小熊：今天的牛奶卖完了 followed by an own line, the first span is 0
// with length 3; the line holds 11 characters and the break one, so the second span starts at 12
// with length 2. An empty localPlayerId matches nobody.
std::string ChatPanelView::BuildText(const std::vector<Shared::ChatMessage>& messages, std::string_view localPlayerId,
                                     std::vector<Engine::TextColorSpan>* spans) {
    std::string text;
    std::int32_t at = 0;
    for (const auto& message : messages) {
        if (!text.empty()) {
            text += '\n';
            ++at;
        }
        const std::string_view name = !localPlayerId.empty() && message.PlayerId == localPlayerId
                                          ? OwnName
                                          : std::string_view(message.DisplayName);
        const std::int32_t nameLength = Characters(name) + Characters(NameSeparator);
        if (spans != nullptr) {
            spans->push_back({at, nameLength, _nameColors.Get(message.PlayerId)});
        }
        text.append(name).append(NameSeparator).append(message.Text);
        at += nameLength + Characters(message.Text);
    }
    return text;
}

float ChatPanelView::MeasureHistory(const std::string& text) const {
    const auto* history = _history.Get();
    const auto* scroll = _historyScroll.Get();
    if (history == nullptr || text.empty()) {
        return 0.0f;
    }
    const auto* viewport = scroll != nullptr ? scroll->Viewport() : nullptr;
    // Measured at the viewport's width, where the lines wrap; the label's own width is used
    // without a viewport.
    const float width = viewport != nullptr ? viewport->Rect().Width : history->Rect()->Rect().Width;
    return Engine::MeasureText(GetEngine().Ui().Metrics(), text, history->FontSize(), width).Height;
}

void ChatPanelView::LayOutHistory() {
    auto* history = _history.Get();
    auto* scroll = _historyScroll.Get();
    if (history == nullptr || scroll == nullptr || scroll->Content() == nullptr) {
        return;
    }
    auto* content = scroll->Content();
    // Reads the label's current text, so it must run after SetText. The width is kept.
    content->SetSizeDelta(Engine::Vec2(content->SizeDelta().x, MeasureHistory(history->Text())));
}

void ChatPanelView::Present(std::vector<Shared::ChatMessage> messages, std::string_view localPlayerId) {
    auto* history = _history.Get();
    auto* scroll = _historyScroll.Get();
    // Taken before the text changes, since new lines make the content taller and the old bottom
    // would no longer count as the latest. An empty history starts at the latest.
    const bool wasAtLatest = IsAtLatest() || history == nullptr || history->Text().empty();
    float offset = scroll != nullptr && scroll->Content() != nullptr ? scroll->Content()->AnchoredPosition().y : 0.0f;
    if (!wasAtLatest && !_messages.empty() && !messages.empty()) {
        // Lines that dropped off the top: the rest moves up by their height, so the view follows it.
        std::vector<Shared::ChatMessage> dropped;
        for (const auto& old : _messages) {
            if (old.Sequence < messages.front().Sequence) {
                dropped.push_back(old);
            }
        }
        offset = std::max(0.0f, offset - MeasureHistory(BuildText(dropped, localPlayerId, nullptr)));
    }
    _messages = std::move(messages);
    std::vector<Engine::TextColorSpan> spans;
    const std::string text = BuildText(_messages, localPlayerId, &spans);
    if (history != nullptr) {
        history->SetText(text);
        history->SetColorSpans(std::move(spans));
    }
    LayOutHistory();
    // While collapsed the position is left alone, because Expand jumps to the latest line anyway.
    if (_expanded && scroll != nullptr && scroll->Content() != nullptr) {
        scroll->StopMovement();
        if (wasAtLatest) {
            scroll->SetVerticalNormalizedPosition(0.0f);
        } else {
            auto* content = scroll->Content();
            content->SetAnchoredPosition(Engine::Vec2(content->AnchoredPosition().x, offset));
        }
    }
    RefreshHints();
}

void ChatPanelView::PushPreview(const Shared::ChatMessage& message, double now) {
    if (auto* previews = _previews.Get()) {
        // The colour is looked up by player id, as in the history, so a sender looks the same in
        // both places.
        previews->Push(message, now, _nameColors.Get(message.PlayerId));
    }
    RefreshHints();
}

void ChatPanelView::ClearPreview() {
    if (auto* previews = _previews.Get()) {
        previews->Clear();
    }
    RefreshHints();
}

void ChatPanelView::SetUnread(std::int32_t count) {
    // A negative count is stored as 0 and hides the dot.
    _unread = std::max(count, 0);
    RefreshHints();
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
