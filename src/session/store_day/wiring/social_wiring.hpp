#pragma once

// The room's social features in the running store: chat (640-642), room
// players (650-653) and the store's appearance (670-672, save section 200).
// One SocialWiring owns the three authorities and replicas and joins the spine
// as the room-player wiring; the chat and appearance wirings are thin parts of
// it, each under its own switch. Every device registers the room-player
// replica (which brings the notice applier for 653) first among the store's
// replicas, so any feature may publish a noticed commit. On the host the
// room-player authority's management check becomes the permission of the
// features the session runs (product prices, opening and closing, the next-day
// vote) and the operation notice of StoreDayServices; committed kicks remove
// the player from the room's session.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "features/social/client/chat_replica.hpp"
#include "features/social/client/room_player_replica.hpp"
#include "features/social/client/store_appearance_replica.hpp"
#include "features/social/server/chat_authority.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "features/social/server/store_appearance_authority.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

// What the launcher knows about the room and the store slot; every member optional.
struct SocialWiringOptions {
    // A player's current display name (empty when unknown: chat shows its fallback name).
    std::function<std::string(std::string_view playerId)> DisplayName;
    // Whether the room's transport vouches for player ids; none: not verified (local-network rooms).
    std::function<bool()> IdentitiesVerified;
    // The store slot's name and when it was given (Unix ms), seeded after the saved appearance is restored.
    std::optional<std::string> SlotTitle;
    std::int64_t SlotTitledAt = 0;
    // Unix milliseconds; none: the system clock.
    std::function<std::int64_t()> UtcNow;
};

class SocialWiring final : public IStoreDayFeatureWiring {
public:
    using ChatAuthority = Features::Chat::Server::ChatAuthority;
    using RoomPlayerAuthority = Features::RoomPlayers::Server::RoomPlayerAuthority;
    using AppearanceAuthority = Features::StoreManagement::Server::StoreAppearanceAuthority;

    // Creates the social wiring and adds it, with its chat and appearance parts, to the session.
    static SocialWiring& AddTo(StoreDayRuntimeSession& session);

    explicit SocialWiring(StoreDayRuntimeSession& session);
    ~SocialWiring() override;

    // Before the host is configured. InvalidOperationError "Configure the social wiring before its authorities."
    void Configure(SocialWiringOptions options);

    // The room players (the chat and appearance parts have their own wirings).
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::RoomPlayers; }
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void Dispose() override;

    // The host's management right: the host and the sellers the room-player authority knows (false before it is
    // configured and on a guest).
    bool CanManage(std::string_view playerId) const;
    std::function<bool(std::string_view)> ManagementCheck() const;

    const std::shared_ptr<Features::Chat::Client::ChatReplica>& Chat() const noexcept { return _chat; }
    const std::shared_ptr<Features::RoomPlayers::Client::RoomPlayerReplica>& Players() const noexcept {
        return _players;
    }
    const std::shared_ptr<Features::StoreManagement::Client::StoreAppearanceReplica>& Appearance() const noexcept {
        return _appearance;
    }
    // Host authorities (null on a guest and before configuration).
    ChatAuthority* ChatHost() const noexcept { return _chatAuthority.get(); }
    RoomPlayerAuthority* PlayersHost() const noexcept { return _playersAuthority.get(); }
    AppearanceAuthority* AppearanceHost() const noexcept { return _appearanceAuthority.get(); }

private:
    class ChatPart;
    class AppearancePart;

    void ConfigureChat();
    void ConfigureAppearance();
    void ValidateAppearance(const StoreCheckpointState& checkpoint) const;
    void RestoreAppearance(const StoreCheckpointState& checkpoint);
    void SeedTitle();
    void CarryOutKicks();
    std::string HostPlayerId() const;

    StoreDayRuntimeSession& _session;
    SocialWiringOptions _options;
    std::shared_ptr<Features::Chat::Client::ChatReplica> _chat;
    std::shared_ptr<Features::RoomPlayers::Client::RoomPlayerReplica> _players;
    std::shared_ptr<Features::StoreManagement::Client::StoreAppearanceReplica> _appearance;
    // Kept until the wiring is destroyed: the server's handlers and the save registry refer to them.
    std::unique_ptr<ChatAuthority> _chatAuthority;
    std::unique_ptr<RoomPlayerAuthority> _playersAuthority;
    std::unique_ptr<AppearanceAuthority> _appearanceAuthority;
    Foundation::Subscription _tick;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
