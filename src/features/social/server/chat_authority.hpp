#pragma once

// The host's judge of chat sends (command 640). A send is refused with a reason text, accepted without change
// (a resend of a request id among the last 30 accepted ones of that sender), or published as one ChatMessage
// (event 641) whose sequence is the commit's revision, with the sender's cleaned display name and the
// normalised, masked text. Each sender gets at most one line per 1.5 s of host receive time (RateLimited).
// The history lives only in the replicas: section 642 is always "[]". Planning changes nothing the rulings
// depend on (it only counts the sends judged); the commit action records the send. Runtime thread only; the
// authority must outlive the server entry.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/social/shared/chat_rules.hpp"

namespace Quorvane::Pellowick::Features::Chat::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class ChatAuthority {
public:
    // The player's current display name, or empty when none is known.
    using DisplayNameSource = std::function<std::string(std::string_view playerId)>;
    // The one cleaning of display names every device applies (PlayerDisplayName::Normalize in the game).
    using NameCleaner = std::function<std::string(std::string_view name)>;
    using EnabledTest = std::function<bool()>;

    static constexpr std::int32_t RecentRequestCapacity = Shared::ChatRules::HistoryCapacity;
    static constexpr std::string_view FallbackName = "玩家";

    // Raises ArgumentNullError naming "displayName" or "cleanName"; without an enabled test chat is on.
    ChatAuthority(DisplayNameSource displayName, NameCleaner cleanName, EnabledTest enabled = {});

    // Registers the handler of command 640 and the provider of section 642. Raises ArgumentNullError "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    // Always "[]": a late joiner starts with an empty history.
    std::string CapturePayload() const { return "[]"; }
    // How many sends of `sender` reached the host's judgement, whatever it ruled (the first MaximumCountedSenders
    // senders are counted).
    std::int32_t SendsFrom(std::string_view sender) const;
    static constexpr std::size_t MaximumCountedSenders = 64;

private:
    class CommandHandler;
    class SnapshotProvider;

    void Record(const std::string& sender, const std::string& requestId, double now);

    DisplayNameSource _displayName;
    NameCleaner _cleanName;
    EnabledTest _enabled;
    std::deque<std::pair<std::string, std::string>> _recent;  // (sender, request id), oldest first
    std::map<std::string, double, std::less<>> _lastSent;
    std::map<std::string, std::int32_t, std::less<>> _received;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Server
