#pragma once

// The host's keeper of the room's management rights. Command 650 (host only) grants or withdraws a player's
// selling right or kicks a player still in the room; every change publishes the whole RoomPermissionState as
// event 651 (section 652 carries it to joiners), and a committed kick is queued for the store-day session
// (TryDequeueKick). CanManage is the management check handed to other host features.
//
// Where the host cannot verify the room's identities (a local-network room: a player id is whatever the
// device claims), a seller who leaves loses the selling right: CanManage answers no for an absent seller at
// once, and Tick publishes the withdrawal, so nobody can take a seller's id from a room listing and manage the
// store. Given the players' joins (the host's current handshake of each player), a seller's right belongs to the
// join it was granted in: a seller whose id comes back under another join before Tick ran has lost it all the
// same, so nobody inherits the right by reconnecting under a departed seller's id. The host may grant it again
// in the new join (a change even while the old grant is still listed; a withdrawal planned before it is stale).
//
// Where the transport vouches for the players' ids (a room through the platform), the right belongs to the
// player: it stays through the player's leaving and coming back, and it is saved with the store (save section
// 201, the sellers) and restored as the store is continued. An unverified room restores no saved seller (its
// ids are claims) but keeps the saved ones for the save, less those it kicks or withdraws; its own grants end
// with the seller's leaving and are never saved.
//
// The records stay bounded without locking the room: sellers and kicked players together are at most
// MaximumRememberedPlayers, and a change that needs room forgets the oldest seller who is not in the room, then
// the oldest kick (a seller in the room is never forgotten), so fresh ids cannot make a later kick fail.
// Runtime thread only; the authority must outlive the server entry it registered with.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/social/shared/room_player_rules.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
class SaveSectionRegistry;
}

namespace Quorvane::Pellowick::Features::RoomPlayers::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class RoomPlayerAuthority {
public:
    using HostSource = std::function<std::string()>;
    using MembershipTest = std::function<bool(std::string_view playerId)>;
    using VerificationTest = std::function<bool()>;
    // A view of the player's join id that stays valid until the room's membership next changes.
    using JoinSource = std::function<std::string_view(std::string_view playerId)>;

    static constexpr std::string_view DepartureCausePrefix = "room-players-departed-";

    // `host` gives the host's player id at every use, `isMember` whether a player is in the room now;
    // `identitiesVerified` whether the room's transport vouches for player ids (none: they are not verified);
    // `joinOf` the player's current join in the room, empty when it has none (none: membership alone counts).
    // Raises ArgumentNullError naming "host" or "isMember".
    RoomPlayerAuthority(HostSource host, MembershipTest isMember, VerificationTest identitiesVerified = {},
                        JoinSource joinOf = {});
    RoomPlayerAuthority(const RoomPlayerAuthority&) = delete;
    RoomPlayerAuthority& operator=(const RoomPlayerAuthority&) = delete;
    ~RoomPlayerAuthority();

    // Registers the handler of command 650 and the provider of section 652. Raises ArgumentNullError "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);

    // Registers save section 201 (the sellers to keep with the store).
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Installs the saved sellers (none: no seller) before the room's session starts: as sellers where identities
    // are verified, else only kept for the save. Raises InvalidOperationError "Room permission restore requires
    // an inactive checkpoint boundary." once a registered server's session is active or has moved on, and the
    // state's own errors for a broken list (RoomPermissionState::Validate) or one with kicks; nothing changes.
    void Restore(const std::optional<Shared::RoomPermissionState>& saved);
    // Save section 201's state: the sellers where identities are verified, else the restored ones still kept.
    Shared::RoomPermissionState CaptureSave() const;
    // Reads save section 201's payload; raises InvalidOperationError "Invalid room permission state." for a
    // payload that is not one, and as Restore for a broken one.
    static Shared::RoomPermissionState DecodeSave(std::string_view payload);

    // False for an empty id and a kicked player; true for the host and for a seller (who must be in the room,
    // in the join the right was granted in, while identities are not verified).
    bool CanManage(std::string_view playerId) const;
    bool CanSell(std::string_view playerId) const { return CanManage(playerId); }
    bool IsKicked(std::string_view playerId) const;
    // CanManage as a function for the host features that need a management right.
    std::function<bool(std::string_view)> ManagementCheck() const;
    // The oldest committed kick not yet carried out.
    bool TryDequeueKick(std::string& playerId);
    // The room's transport vouches for player ids (the verification test given says so).
    bool IdentitiesVerified() const { return Verified(); }

    // Once per host simulation step: while identities are not verified, withdraws (one system plan at a time)
    // the selling right of sellers who are no longer in the room or are in it under another join.
    void Tick();

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Shared::RoomPermissionState Capture() const;
    std::string CapturePayload() const;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;
    using IdSet = std::set<std::string, std::less<>>;

    // The next state; its commit also queues `kick`, ties `granted` to its join and drops `released` from the
    // sellers kept for the save.
    Commands::AuthorityCommandPlan Publish(IdSet sellers, IdSet kicked, std::string kick, std::string granted,
                                           std::string released);
    bool Verified() const;
    // In the room, and in the join the right was granted in when joins are known.
    bool IsPresentSeller(const std::string& playerId) const;
    // Forgets records, oldest first, until both sets together fit; false when nothing may be forgotten.
    bool MakeRoom(IdSet& sellers, IdSet& kicked, const std::string& target) const;

    HostSource _host;
    MembershipTest _isMember;
    VerificationTest _verified;
    JoinSource _joinOf;
    IdSet _sellers;
    IdSet _kicked;
    std::map<std::string, std::string, std::less<>> _sellerJoins;  // the join each right was granted in
    std::deque<std::string> _recordOrder;                          // every seller and kicked id, oldest record first
    std::deque<std::string> _pendingKicks;
    IdSet _keptForSave;  // unverified: the restored sellers written back to the save
    std::uint64_t _grantCommits = 0;  // grants committed, so a withdrawal planned before one is stale
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    bool _departurePending = false;
    Foundation::Subscription _dropped;
};

// Short notices about other features' management actions, shown on every device as tips (event 653).
struct RoomOperationNotices {
    RoomOperationNotices() = delete;

    // The plan with one more event: a notice naming the actor and what was done. A rejection or an accepted
    // plan without events comes back unchanged. Raises ArgumentError "Invalid room operation notice." for an
    // actor or operation beyond the notice's limits (a fault of the reporting feature).
    static Commands::AuthorityCommandPlan Append(const Commands::AuthorityCommandPlan& plan, std::string_view actorId,
                                                 std::string_view displayName, std::string_view operation);
    // A name safe inside rich text: blank becomes "玩家", angle brackets their full-width forms, line breaks
    // spaces; trimmed, at most 24 UTF-16 units without splitting a surrogate pair.
    static std::string SafeName(std::string_view name);
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Server
