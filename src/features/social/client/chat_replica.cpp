/*
 * Appends each accepted chat event to a bounded, masked history and hands back a closure that puts
 * the earlier history back. One shared object is registered both as event applier and as snapshot
 * consumer. Apply checks the whole payload before it changes anything, while Stage only parses and
 * checks.
 */
#include "features/social/client/chat_replica.hpp"

#include <optional>
#include <utility>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client {

using Shared::ChatMessage;
using Shared::ChatRules;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Text = ::Quorvane::Pellowick::Features::TextModeration;

class ChatReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    void Commit() override {}
    void Rollback() override {}
    void Dispose() override {}
};

std::shared_ptr<ChatReplica> ChatReplica::Create() { return std::shared_ptr<ChatReplica>(new ChatReplica()); }

void ChatReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

Replication::UndoAction ChatReplica::Apply(std::string_view payload) {
    std::optional<ChatMessage> message;
    // Sequences must rise strictly but may skip: after 31, another 31 is refused and 40 is
    // accepted.
    if (!Mapping::RecordJson::TryRead(payload, message) || !message || !ChatRules::Valid(*message) ||
        (!_history.empty() && message->Sequence <= _history.back().Sequence)) {
        throw Foundation::InvalidOperationError("Invalid chat event.");
    }
    // Masking follows the check, so the rules judge the text as received, not its masked form or
    // the fallback.
    message->Text = Text::LocalTextModeration::SafeDisplay(message->Text, BlockedTextFallback);
    message->DisplayName = Text::LocalTextModeration::SafeDisplay(message->DisplayName, NameFallback);
    // Copied before the oldest line is erased, so an undo also brings that line back.
    auto previous = _history;
    if (_history.size() >= static_cast<std::size_t>(ChatRules::HistoryCapacity)) {
        _history.erase(_history.begin());
    }
    _history.push_back(std::move(*message));
    ++_version;
    return [self = shared_from_this(), previous = std::move(previous)] {
        self->_history = previous;
        // Counts up rather than back: returning to the old number would hide the undone line from
        // a reader comparing versions. Several undos must run newest first, since each restores a
        // whole list.
        ++self->_version;
    };
}

std::unique_ptr<Replication::IClientSnapshotStage> ChatReplica::Stage(std::string_view payload) {
    const auto history = ChatRules::ParseHistory(payload);
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!ChatRules::Valid(history[i]) || (i > 0 && history[i].Sequence <= history[i - 1].Sequence)) {
            throw Foundation::InvalidOperationError("Invalid chat history.");
        }
    }
    return std::make_unique<StageState>();
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client
