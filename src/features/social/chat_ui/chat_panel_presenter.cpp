/*
 * Links the chat panel with the replicated history and the client's command channel. A line typed
 * in the view goes out as a command under a fresh request id, and one such line may be pending at
 * a time. It is settled by its answer, by its appearance in the history, by a timeout or by the
 * client dropping its pending commands, whichever comes first. Tick supplies the clock that
 * sending and previews use, and presents the history when its version changes.
 */
#include "features/social/chat_ui/chat_panel_presenter.hpp"

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

using Networking::Protocol::CommandResultStatus;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

ChatPanelPresenter::ChatPanelPresenter(ChatPanelView& view, std::shared_ptr<ChatReplica> replica,
                                       std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                                       std::string localPlayerId, TipSink tips,
                                       std::function<std::string()> newRequestId)
    : _view(&view),
      _replica(std::move(replica)),
      _client(std::move(client)),
      _localPlayerId(std::move(localPlayerId)),
      _tips(std::move(tips)),
      _newRequestId(std::move(newRequestId)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_newRequestId) {
        _newRequestId = [] { return Crypto::NewGuidHex(); };
    }
    _sendRequested = view.SendRequested().Subscribe([this](const std::string& text) { Send(text); });
    _answers = _client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            Completed(notification);
        });
    // Dropped commands will bring no answer, so the line is released at once instead of waiting
    // for the timeout.
    _cleared = _client->PendingCommandsCleared().Subscribe([this] {
        if (_pending) {
            Release();
            Tip(NotSentText, Ui::UiTipKind::Warning);
        }
    });
}

bool ChatPanelPresenter::IsReady() const noexcept {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

void ChatPanelPresenter::Tick(double now) {
    // Stored even without a view, since Send has no clock of its own.
    _now = now;
    ChatPanelView* view = _view.Get();
    if (view == nullptr) {
        return;
    }
    // The draft is kept so the player can try again; an answer arriving later no longer matches a
    // pending id and is ignored.
    if (_pending && now - _sentAt >= ConfirmationTimeoutSeconds) {
        Release();
        Tip(TimedOutText, Ui::UiTipKind::Warning);
    }
    if (!_presentedVersion || *_presentedVersion != _replica->Version()) {
        Present();
    }
    // Asked after Present, so lines it has just counted are cleared when the newest one is in
    // view.
    if (view->HasVisibleLatest()) {
        _unread = 0;
    }
    view->SetUnread(_unread);
    view->SetSending(IsReady(), _pending.has_value());
    view->Tick(now);
}

void ChatPanelPresenter::Present() {
    ChatPanelView* view = _view.Get();
    if (view == nullptr) {
        return;
    }
    _presentedVersion = _replica->Version();
    auto history = _replica->Capture();
    for (const auto& line : history) {
        // Capture returns lines already handled too; the sequence number keeps them from being
        // previewed or counted twice.
        if (line.Sequence <= _lastSequence) {
            continue;
        }
        _lastSequence = line.Sequence;
        if (line.PlayerId == _localPlayerId) {
            // The history may bring the line before its answer does: it was accepted.
            if (_pending && line.RequestId == *_pending) {
                Release();
                view->ClearDraft();
            }
            // The player's own lines are neither previewed nor counted as unread.
            continue;
        }
        if (!view->IsExpanded()) {
            view->PushPreview(line, _now);
        }
        if (!view->HasVisibleLatest()) {
            ++_unread;
        }
    }
    view->Present(std::move(history), _localPlayerId);
}

void ChatPanelPresenter::Send(const std::string& text) {
    if (_pending) {
        return;
    }
    if (!Shared::ChatRules::TryText(text)) {
        Tip(InvalidText, Ui::UiTipKind::Warning);
        return;
    }
    if (_nextSend && _now < *_nextSend) {
        // The host refuses a line this soon; say so here and send nothing.
        Tip(TooFastText, Ui::UiTipKind::Warning);
        return;
    }
    const std::string requestId = _newRequestId();
    const bool sent = IsReady() && _client->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
                                       Shared::ChatRules::Command, Shared::ChatRules::Schema,
                                       RecordJson::Write(Shared::ChatRequest{requestId, text})});
    // Nothing has been recorded yet, so a failed submission neither blocks the next attempt nor
    // starts the send interval.
    if (!sent) {
        Tip(NotConnectedText, Ui::UiTipKind::Warning);
        return;
    }
    _pending = requestId;
    _sentAt = _now;
    // Counted from the submission, not the answer, so a quickly confirmed line does not shorten
    // the wait.
    _nextSend = _now + Shared::ChatRules::SendIntervalSeconds;
    if (auto* view = _view.Get()) {
        view->SetSending(IsReady(), true);
    }
}

void ChatPanelPresenter::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    if (!_pending || notification.Command.CommandTypeId != Shared::ChatRules::Command) {
        return;
    }
    std::optional<Shared::ChatRequest> request;
    // The id is read back from the command's own payload, so the answer to an earlier, timed-out
    // line cannot settle the current one.
    if (!RecordJson::TryRead(notification.Command.Payload, request) || !request || request->RequestId != *_pending) {
        return;
    }
    // Once released, the same line arriving through the history finds nothing pending and does not
    // clear a newly typed draft.
    Release();
    if (notification.Result.Status == CommandResultStatus::Rejected) {
        Tip(notification.Result.Reason.empty() ? NotSentText : std::string_view(notification.Result.Reason),
            Ui::UiTipKind::Error);
    } else if (auto* view = _view.Get()) {
        view->ClearDraft();
    }
}

// Leaves the draft alone; callers clear it only when the line was accepted.
void ChatPanelPresenter::Release() {
    _pending.reset();
    if (auto* view = _view.Get()) {
        view->SetSending(IsReady(), false);
    }
}

void ChatPanelPresenter::Tip(std::string_view message, Ui::UiTipKind kind) {
    // The sink takes precedence over the view; with neither, the message is dropped.
    if (_tips) {
        _tips(message, kind);
    } else if (auto* view = _view.Get()) {
        view->ShowTip(message, kind);
    }
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
