/*
 * Judges chat sends for the host and turns an accepted one into an event. Plan runs the checks in
 * a fixed order and returns a plan; the state behind the resend and rate checks, _recent and
 * _lastSent, changes only in Record, which the plan's commit action calls. The handler and the
 * snapshot provider just forward to the authority they refer to. A plan that is never committed
 * therefore leaves later rulings as they were.
 */
#include "features/social/server/chat_authority.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::Chat::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::ChatMessage;
using Shared::ChatRequest;
using Shared::ChatRules;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;
namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;
namespace Text = ::Quorvane::Pellowick::Features::TextModeration;

namespace {

constexpr std::string_view ChatOff = "聊天已关闭";
constexpr std::string_view InvalidMessage = "消息无效";
constexpr std::string_view EnterText = "请输入1–80字的消息";
constexpr std::string_view TooFast = "发送太快，请稍后再试";
constexpr std::size_t MaximumPayloadUnits = 2048;

// Every refusal but the rate limit goes through here, so the sender tells them apart by the text,
// not by the code.
AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

}  // namespace

class ChatAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(ChatAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return ChatRules::Command; }
    std::uint16_t SchemaVersion() const override { return ChatRules::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    ChatAuthority& _authority;
};

class ChatAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const ChatAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return ChatRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return ChatRules::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const ChatAuthority& _authority;
};

ChatAuthority::ChatAuthority(DisplayNameSource displayName, NameCleaner cleanName, EnabledTest enabled)
    : _displayName(std::move(displayName)), _cleanName(std::move(cleanName)), _enabled(std::move(enabled)) {
    if (!_displayName) {
        throw Foundation::ArgumentNullError("displayName");
    }
    if (!_cleanName) {
        throw Foundation::ArgumentNullError("cleanName");
    }
    // Chosen once here, so Plan can call the test without checking for an empty function.
    if (!_enabled) {
        _enabled = [] { return ChatRules::Enabled; };
    }
}

void ChatAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

// Gives 0 both for a sender who never sent and for one who came after the counting table was full.
std::int32_t ChatAuthority::SendsFrom(std::string_view sender) const {
    const auto found = _received.find(sender);
    return found != _received.end() ? found->second : 0;
}

AuthorityCommandPlan ChatAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    // Counts before any ruling, so refused sends are included. Once 64 senders are known a new one
    // gets no entry, which bounds the map, while known ones go on counting.
    if (const auto& from = context.TrustedSenderPlayerId();
        _received.contains(from) || _received.size() < MaximumCountedSenders) {
        auto& count = _received[from];
        // Stops at INT32_MAX, as one more step would overflow a signed integer.
        count = count < INT32_MAX ? count + 1 : count;
    }
    if (!_enabled()) {
        return Refuse(ChatOff);
    }
    // Measured before parsing, so an oversized payload is never read as JSON.
    if (SocialText::Utf16Length(payload) > MaximumPayloadUnits) {
        return Refuse(InvalidMessage);
    }
    std::optional<ChatRequest> request;
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Refuse(InvalidMessage);
    }
    // The payload "null" parses but yields no request, so it gets the text about entering a
    // message.
    if (!request) {
        return Refuse(EnterText);
    }
    const auto text = ChatRules::TryText(request->Text);
    if (!SocialText::IsCompactGuid(request->RequestId) || !text) {
        return Refuse(EnterText);
    }
    const auto masked = Text::LocalTextModeration::TryMask(*text);
    if (!masked) {
        return Refuse(InvalidMessage);
    }
    const std::string& sender = context.TrustedSenderPlayerId();
    // Must come before the rate check: a repeat 0.1 s after its accepted original would otherwise
    // be refused as too fast. The answer carries no event, so the line is not published twice.
    const bool resent = std::any_of(_recent.begin(), _recent.end(), [&](const auto& pair) {
        return pair.first == sender && pair.second == request->RequestId;
    });
    if (resent) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    const double now = context.ReceivedAtSeconds;
    if (const auto last = _lastSent.find(sender);
        last != _lastSent.end() && now - last->second < ChatRules::SendIntervalSeconds) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::RateLimited, std::string(TooFast));
    }
    auto name = _cleanName(_displayName(sender));
    if (name.empty()) {
        name = FallbackName;
    }
    // The sequence is the revision that the commit will produce: at revision 7 the message gets 8.
    ChatMessage message{context.AuthorityRevision + 1, request->RequestId, sender, std::move(name), *masked};
    // The last check sees the finished message and so also covers the sender id and the name,
    // which nothing above has tested.
    if (!ChatRules::Valid(message)) {
        return Refuse(InvalidMessage);
    }
    // Captures copies of the sender and request id, because the commit may run after `context` and
    // `request` are gone.
    auto commit = [this, sender, requestId = request->RequestId, now] { Record(sender, requestId, now); };
    return AuthorityCommandPlan::Accept(
        std::move(commit),
        {Protocol::DomainEventRecord{ChatRules::Event, ChatRules::Schema, Mapping::RecordJson::Write(message)}});
}

void ChatAuthority::Record(const std::string& sender, const std::string& requestId, double now) {
    // Entries that are 1.5 s old or more can no longer refuse a send, so dropping them changes no
    // ruling and keeps the map small.
    std::erase_if(_lastSent, [now](const auto& entry) { return now - entry.second >= ChatRules::SendIntervalSeconds; });
    _lastSent[sender] = now;
    // One queue serves all senders, so lines from others also push out a sender's older request
    // ids.
    if (_recent.size() >= static_cast<std::size_t>(RecentRequestCapacity)) {
        _recent.pop_front();
    }
    _recent.emplace_back(sender, requestId);
}

}  // namespace Quorvane::Pellowick::Features::Chat::Server
