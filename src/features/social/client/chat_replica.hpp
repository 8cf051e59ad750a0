#pragma once

// Every device's chat history: the last 30 lines published by event 641, oldest first, each masked with this
// device's blocked-term list ("[消息已屏蔽]" for a text that cannot be masked, "玩家" for such a name).
// Version rises on every change (an appended line, an undone one) so the presentation knows when to redraw.
// A snapshot section (642) is checked but never replaces the history: a device keeps what it has seen across a
// resynchronisation and a late joiner starts empty. Create it with Create(). Runtime thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/social/shared/chat_rules.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class ChatReplica final : public Replication::IClientDomainEventApplier,
                          public Replication::IClientSnapshotSectionConsumer,
                          public std::enable_shared_from_this<ChatReplica> {
public:
    static constexpr std::string_view BlockedTextFallback = "[消息已屏蔽]";
    static constexpr std::string_view NameFallback = "玩家";

    static std::shared_ptr<ChatReplica> Create();

    // Raises ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::ChatRules::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::ChatRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::ChatRules::Schema; }

    // Copies of the history, oldest first.
    std::vector<Shared::ChatMessage> Capture() const { return _history; }
    std::uint32_t Version() const noexcept { return _version; }

    // Raises InvalidOperationError "Invalid chat event." for a malformed line or one whose sequence does not
    // rise; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    // Raises "Invalid chat snapshot." (not an array of at most 30) or "Invalid chat history." (a bad or
    // out-of-order line); the stage changes nothing.
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    ChatReplica() = default;

    std::vector<Shared::ChatMessage> _history;
    std::uint32_t _version = 0;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client
