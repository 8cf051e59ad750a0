#pragma once

// The on-screen chat of a store room. Compact, it shows the unread dot, the button that opens it and the newest
// lines floating as previews; expanded, the history, a one-line input, the send, collapse and jump-to-latest
// buttons. It collapses by itself after IdleSeconds without interaction (never while the player types), on
// every open and close, and by the collapse button; while the player types it keeps above the soft keyboard.
//
// The view talks to no network: its presenter (or the session) feeds it the chat history, previews, the unread
// count and the sending state, handles SendRequested, and ticks it once per rendered frame with the real time
// in seconds since start-up. The history is plain text: names and lines are never read as markup, the sender
// colours are spans over the names. The input's submit key sends, like the send button.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/chat_ui/chat_keyboard_layout.hpp"
#include "features/social/chat_ui/chat_name_colors.hpp"
#include "features/social/chat_ui/chat_preview_lines.hpp"
#include "features/social/shared/chat_rules.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

// Raises Interacted when a pointer goes down on or drags over its object (an area of the panel that counts as
// interaction).
class ChatActivityRelay final : public Engine::Component,
                                public Engine::IPointerDownHandler,
                                public Engine::IDragHandler {
public:
    Foundation::Event<>& Interacted() noexcept { return _interacted; }
    void OnPointerDown(Engine::PointerEventData&) override { _interacted.Raise(); }
    void OnDrag(Engine::PointerEventData&) override { _interacted.Raise(); }

private:
    Foundation::Event<> _interacted;
};

struct ChatPanelParts {
    Engine::SceneObject* Compact = nullptr;
    Engine::SceneObject* Expanded = nullptr;
    Engine::Button* Activate = nullptr;      // the compact state's icon, never pressed itself
    Engine::Button* IdleActivate = nullptr;  // opens the panel
    Engine::Button* Collapse = nullptr;
    Engine::Button* JumpToLatest = nullptr;
    Engine::SceneObject* UnreadDot = nullptr;
    ChatKeyboardLayout* Keyboard = nullptr;
    ChatPreviewLines* Previews = nullptr;
    std::vector<ChatActivityRelay*> Relays;
    Engine::InputField* Input = nullptr;
    Engine::Button* Send = nullptr;
    Engine::TextLabel* SendLabel = nullptr;
    Engine::RichTextLabel* History = nullptr;  // stretched over the scroll view's content
    Engine::ScrollRect* HistoryScroll = nullptr;
};

class ChatPanelView final : public Ui::UiView {
public:
    static constexpr std::int32_t InputCharacters = 160;  // UTF-16 units
    static constexpr std::string_view SendText = "发送";
    static constexpr std::string_view SendingText = "发送中";
    static constexpr std::string_view OwnName = "我";
    static constexpr std::string_view NameSeparator = "：";

    ChatPanelView() = default;

    // Template
    void SetParts(ChatPanelParts parts);
    float IdleSeconds() const noexcept { return _idleSeconds; }
    void SetIdleSeconds(float seconds) noexcept { _idleSeconds = seconds > 0.0f ? seconds : 0.0f; }

    // The panel stays visible while a full-screen view is shown.
    bool AllowDuringFullScreen() const override { return true; }

    bool IsExpanded() const noexcept { return _expanded; }
    std::int32_t UnreadCount() const noexcept { return _unread; }
    std::size_t PreviewCount() const noexcept;
    const std::string& Draft() const;
    bool InputFocused() const;
    // Expanded, and the input has focus or its soft keyboard is up.
    bool IsTyping() const;
    // Typing, or expanded and fewer than 2 frames since the player was last seen typing.
    bool WasTypingThisFrame() const;
    // The newest line is in view: the history fits (within 2 units) or is scrolled to the bottom.
    bool IsAtLatest() const;
    // Open, expanded, active and at the latest line.
    bool HasVisibleLatest() const;
    bool IsAvailable() const noexcept { return _available; }
    bool IsPending() const noexcept { return _pending; }
    const std::vector<Shared::ChatMessage>& Messages() const noexcept { return _messages; }
    ChatNameColors& NameColors() noexcept { return _nameColors; }

    // Once per rendered frame.
    void Tick(double now);
    // Rebuilds the history from `messages` (oldest first); lines of `localPlayerId` are named "我". A player
    // reading older lines keeps them in place while lines drop off the top.
    void Present(std::vector<Shared::ChatMessage> messages, std::string_view localPlayerId);
    void PushPreview(const Shared::ChatMessage& message, double now);
    void ClearPreview();
    void SetUnread(std::int32_t count);
    // Sending is possible at all (`available`) and a sent line waits for its answer (`pending`): the input is
    // read-only while pending, the send button reads "发送中" and is off.
    void SetSending(bool available, bool pending);
    // Empties the input (after a line was accepted); gives it focus again when the player was typing.
    void ClearDraft();
    void Expand();
    void Collapse();
    void JumpToLatest();
    void FocusInput();
    // Sends the input's text when expanded, available, not pending and not blank.
    void Submit();
    void StopTyping();
    void RecordInteraction();

    // Raised with the input's text when the player sends.
    Foundation::Event<const std::string&>& SendRequested() noexcept { return *_sendRequested; }

protected:
    void OnInitialized() override;
    void OnOpened() override { SetExpanded(false); }
    void OnClosing() override { SetExpanded(false); }
    void OnDestroyed() override;

private:
    void SetExpanded(bool expanded);
    void RefreshHints();
    void RefreshSendButton();
    void InputChanged(const std::string& value);
    void EditEnded();
    // The history's text for `messages`, with the name spans when asked.
    std::string BuildText(const std::vector<Shared::ChatMessage>& messages, std::string_view localPlayerId,
                          std::vector<Engine::TextColorSpan>* spans);
    float MeasureHistory(const std::string& text) const;
    void LayOutHistory();

    Engine::ObjectRef<Engine::SceneObject> _compact;
    Engine::ObjectRef<Engine::SceneObject> _expandedGroup;
    Engine::ObjectRef<Engine::Button> _activate;
    Engine::ObjectRef<Engine::Button> _idleActivate;
    Engine::ObjectRef<Engine::Button> _collapse;
    Engine::ObjectRef<Engine::Button> _jumpToLatest;
    Engine::ObjectRef<Engine::SceneObject> _unreadDot;
    Engine::ObjectRef<ChatKeyboardLayout> _keyboard;
    Engine::ObjectRef<ChatPreviewLines> _previews;
    std::vector<Engine::ObjectRef<ChatActivityRelay>> _relays;
    Engine::ObjectRef<Engine::InputField> _input;
    Engine::ObjectRef<Engine::Button> _send;
    Engine::ObjectRef<Engine::TextLabel> _sendLabel;
    Engine::ObjectRef<Engine::RichTextLabel> _history;
    Engine::ObjectRef<Engine::ScrollRect> _historyScroll;

    bool _expanded = false;
    std::int32_t _unread = 0;
    float _idleSeconds = 5.0f;
    bool _available = false;
    bool _pending = false;
    bool _settingText = false;
    bool _wasInputFocused = false;
    bool _resumeInput = false;
    std::vector<Shared::ChatMessage> _messages;
    std::int64_t _inputFocusedFrame = -10;
    std::string _draftBeforeCancel;
    double _lastInteraction = 0.0;
    double _now = 0.0;  // the time of the last Tick, for interactions between ticks
    ChatNameColors _nameColors;
    std::vector<Foundation::Subscription> _listeners;
    std::unique_ptr<Foundation::Event<const std::string&>> _sendRequested =
        std::make_unique<Foundation::Event<const std::string&>>();
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
