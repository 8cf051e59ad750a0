#pragma once

// Feeds the chat panel from the chat replica and sends its lines through the client entry (command 640), on
// every device. Each Tick presents the history when the replica's version moved, floats other players' new
// lines as previews while the panel is collapsed, counts them as unread until the latest line is in view, and
// gives the panel the sending state.
//
// One line at a time, keyed by its own request id: a Rejected answer releases it with the host's reason as an
// error tip and keeps the draft; an Accepted or Duplicate answer releases it and clears the draft; a
// resynchronisation that drops the command, or no answer within ConfirmationTimeoutSeconds, releases it with a
// warning tip and keeps the draft. Text the rules refuse, a line within SendIntervalSeconds of the last one sent
// (the host's own pace), or a client that is not ready, gets a warning and sends nothing. Nothing raises after construction. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/social/chat_ui/chat_panel_view.hpp"
#include "features/social/client/chat_replica.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

class ChatPanelPresenter final {
public:
    using TipSink = std::function<bool(std::string_view message, Ui::UiTipKind kind)>;

    static constexpr double ConfirmationTimeoutSeconds = 15.0;
    static constexpr std::string_view NotConnectedText = "连接中，请稍后重试";
    static constexpr std::string_view InvalidText = "消息为空或超过80个字";
    static constexpr std::string_view NotSentText = "消息未发送，请重试";
    static constexpr std::string_view TimedOutText = "暂未收到确认，请稍后重试";
    static constexpr std::string_view TooFastText = "发送太快，请稍后再试";

    // ArgumentNullError "replica" or "client". `tips` (none: the view's ShowTip) shows refusals; `newRequestId`
    // (none: a random GUID) names each line sent.
    ChatPanelPresenter(ChatPanelView& view, std::shared_ptr<ChatReplica> replica,
                       std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client, std::string localPlayerId,
                       TipSink tips = {}, std::function<std::string()> newRequestId = {});
    ChatPanelPresenter(const ChatPanelPresenter&) = delete;
    ChatPanelPresenter& operator=(const ChatPanelPresenter&) = delete;

    // Once per rendered frame, with the real time in seconds since start-up.
    void Tick(double now);

    const std::optional<std::string>& PendingRequestId() const noexcept { return _pending; }
    bool IsReady() const noexcept;

private:
    void Send(const std::string& text);
    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void Release();
    void Tip(std::string_view message, Ui::UiTipKind kind);
    void Present();

    Engine::ObjectRef<ChatPanelView> _view;  // a destroyed view leaves the presenter inert
    std::shared_ptr<ChatReplica> _replica;
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::string _localPlayerId;
    TipSink _tips;
    std::function<std::string()> _newRequestId;
    std::optional<std::uint32_t> _presentedVersion;
    std::int64_t _lastSequence = 0;
    std::int32_t _unread = 0;
    std::optional<std::string> _pending;
    double _sentAt = 0.0;
    std::optional<double> _nextSend;  // the earliest time of the next line; none before the first is sent
    double _now = 0.0;
    Foundation::Subscription _sendRequested;
    Foundation::Subscription _answers;
    Foundation::Subscription _cleared;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
