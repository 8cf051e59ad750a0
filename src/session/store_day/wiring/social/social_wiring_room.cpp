// The room players on every device: the players seen in pose samples, the room's player list, the host's selling
// and kick actions with their results, and the tips they leave.

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/shared/player_pose_frame.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Inventory::Shared::InventoryWireContract;
using Features::RoomPlayers::Shared::RoomPlayerInfo;
using Features::RoomPlayers::Shared::RoomPlayerRequest;
using Features::RoomPlayers::Shared::RoomPlayerRules;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::CommandResultStatus;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

// Chat names see each message, even those the checks below turn away. The set of observed ids
// takes only pose samples with a usable id, and once it holds MaximumObservedPlayers a new id is
// dropped until ForgetRoomPlayer makes space.
void SocialWiring::ObserveRoomPlayer(const Networking::Protocol::EphemeralMessage& state) {
    _chatNames.Observe(state);
    if (state.StateTypeId != Features::Player::Shared::PlayerPoseSchemas::StateTypeId ||
        Foundation::Text::IsNullOrWhiteSpace(state.EntityId) || _observedPlayers.size() >= MaximumObservedPlayers) {
        return;
    }
    _observedPlayers.insert(state.EntityId);
}

// Clears both things a pose sample feeds, the name and the id. This is no ban: the player's next
// pose sample adds the id again.
void SocialWiring::ForgetRoomPlayer(const std::string& playerId) {
    _chatNames.Forget(playerId);
    _observedPlayers.erase(playerId);
}

bool SocialWiring::ClientReady() const {
    const auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

// Without a UI root the message is dropped, so callers need not check for a scene first.
void SocialWiring::Tip(std::string_view message, Ui::UiTipKind kind) const {
    if (auto* root = _uiRoot.Get()) {
        root->Notify(message, kind);
    }
}

void SocialWiring::BindRoomPlayers(RoomPlayersBinding binding) {
    // Checked before any field changes, so a refused binding leaves the earlier one working. The
    // roster is the one callback required here; OpenProfile is tested before it is called.
    if (!binding.Roster) {
        throw Foundation::ArgumentNullError("roster");
    }
    // Copied before the move on the next line, which would otherwise leave nothing to read.
    _removeFromRoom = binding.RemoveMember;
    _roomBinding = std::move(binding);
}

void SocialWiring::ReleaseRoomPlayers() {
    _roomBinding = {};
    _removeFromRoom = {};
}

// Builds the list afresh on each call, from the bound roster if there is one and otherwise from
// the ids this session knows. Both ways leave out blank, repeated and kicked ids, put the
// authority's player first when known, and stop at MaximumRoomPlayers.
std::vector<RoomPlayerInfo> SocialWiring::CaptureRoomPlayers() {
    const auto& router = _session.Router();
    auto* server = _session.AuthorityServer();
    // No router counts as disconnected, so every player is then listed as offline.
    const auto state = router ? router->SessionState() : NetworkSessionState::Disconnected;
    const bool down = state == NetworkSessionState::Disconnected || state == NetworkSessionState::Faulted;
    // Only a device holding the authority server can tell that a peer expired; elsewhere this is
    // false and the online state rests on the connection alone.
    const auto expired = [server](const std::string& id) {
        const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
        return server != nullptr && server->Peers().TryGet(id, peer) && peer != nullptr &&
               peer->State == AuthorityPeerSyncState::Expired;
    };
    if (_roomBinding.Roster) {
        // The room's own list: its members in its order, the host moved first.
        const std::string host = router ? router->AuthorityPlayerId() : std::string();
        std::vector<RoomPlayerInfo> players;
        for (auto& member : _roomBinding.Roster()) {
            // The first entry of a repeated id wins. The roster may still hold a kicked member, so
            // the kick is checked here too. A roster of guest1, blank, host, guest1, carol leaves
            // guest1, host, carol, and the partition below makes it host, guest1, carol.
            if (Foundation::Text::IsNullOrWhiteSpace(member.PlayerId) || _players->IsKicked(member.PlayerId) ||
                std::any_of(players.begin(), players.end(),
                            [&](const RoomPlayerInfo& seen) { return seen.PlayerId == member.PlayerId; })) {
                continue;
            }
            if (down || expired(member.PlayerId)) {
                member.IsOnline = false;
                member.NetworkStatus = std::string(OfflineStatusText);
            }
            // Also covers members the roster itself gave as offline, so no offline row keeps a
            // response time.
            if (!member.IsOnline) {
                member.ResponseMilliseconds.reset();
            }
            players.push_back(std::move(member));
        }
        // Stable, so the others keep the roster's order. It must come before the cut below, or a
        // host listed late could be dropped.
        std::stable_partition(players.begin(), players.end(),
                              [&](const RoomPlayerInfo& player) { return !host.empty() && player.PlayerId == host; });
        if (players.size() > MaximumRoomPlayers) {
            players.resize(MaximumRoomPlayers);
        }
        return players;
    }
    std::vector<std::string> ids;
    const auto add = [&](std::string_view id) {
        // When the list is full later ids are ignored, so the order of the calls below decides who
        // stays: authority, local player, server peers, then players known only from poses. On the
        // host the first two are the same id, added once.
        if (ids.size() < MaximumRoomPlayers && !Foundation::Text::IsNullOrWhiteSpace(id) &&
            std::find(ids.begin(), ids.end(), id) == ids.end() && !_players->IsKicked(id)) {
            ids.emplace_back(id);
        }
    };
    add(router ? std::string_view(router->AuthorityPlayerId()) : std::string_view());
    add(_session.LocalPlayerId());
    if (server != nullptr) {
        for (const auto* peer : server->Peers().Snapshot()) {
            add(peer->PlayerId);
        }
    }
    for (const auto& id : _observedPlayers) {
        add(id);
    }
    std::vector<RoomPlayerInfo> players;
    players.reserve(ids.size());
    for (const auto& id : ids) {
        RoomPlayerInfo player;
        player.PlayerId = id;
        player.DisplayName = ChatDisplayName(id);
        player.IsOnline = !down && !expired(id);
        players.push_back(std::move(player));
    }
    return players;
}

bool SocialWiring::ChangeSalePermission(std::string_view playerId, bool allowed) {
    return SendRoomAction(RoomPlayerRequest{std::string(playerId), allowed, false});
}

bool SocialWiring::KickRoomPlayer(std::string_view playerId) {
    return SendRoomAction(RoomPlayerRequest{std::string(playerId), false, true});
}

// Shared path of both host actions. True means the request was submitted, not that it was
// accepted; the outcome arrives in RoomActionCompleted. One action may be pending at a time, so a
// kick straight after a permission change is turned away with the syncing tip.
bool SocialWiring::SendRoomAction(const RoomPlayerRequest& request) {
    const auto* composition = _session.Composition();
    if (_roomActionPending || !ClientReady() || composition == nullptr || !composition->Client()) {
        Tip(SyncingText, Ui::UiTipKind::Warning);
        return false;
    }
    const auto& router = _session.Router();
    if (!router || _session.LocalPlayerId() != router->AuthorityPlayerId()) {
        Tip(HostOnlyText, Ui::UiTipKind::Warning);
        return false;
    }
    // The flag takes the submit's own result, so a failed submit leaves the way open for another
    // try.
    _roomActionPending = composition->Client()->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
        RoomPlayerRules::Command, RoomPlayerRules::Schema, Networking::Protocol::Mapping::RecordJson::Write(request)});
    if (!_roomActionPending) {
        Tip(NotSentText, Ui::UiTipKind::Error);
    }
    PresentRoomPlayers();
    return _roomActionPending;
}

void SocialWiring::OpenRoomPlayerProfile(std::string_view playerId) {
    if (!ClientReady() || playerId.empty() || playerId == _session.LocalPlayerId()) {
        return;  // clicking one's own avatar does nothing
    }
    if (_roomBinding.OpenProfile) {
        // Looks the player up in the filtered list, so a kicked player is not found and gets the
        // warning, as does anyone without a profile or when no opener is bound.
        const auto players = CaptureRoomPlayers();
        const auto member = std::find_if(players.begin(), players.end(),
                                         [&](const RoomPlayerInfo& player) { return player.PlayerId == playerId; });
        if (member != players.end() && member->HasSocialProfile) {
            _roomBinding.OpenProfile(member->PlayerId);
            PresentRoomPlayers();
            return;
        }
    }
    Tip(NoProfileText, Ui::UiTipKind::Warning);
}

// Handles results of two commands. A box disposal gives a tip only when refused for want of the
// management right, and never touches the pending flag.
void SocialWiring::RoomActionCompleted(const Notification& result) {
    const bool rejected = result.Result.Status == CommandResultStatus::Rejected;
    if (result.Command.CommandTypeId == InventoryWireContract::DisposeBoxCommandTypeId) {
        if (rejected && result.Result.Reason == InventoryWireContract::DisposalRequiresManagement) {
            Tip(result.Result.Reason, Ui::UiTipKind::Warning);
        }
        return;
    }
    if (result.Command.CommandTypeId != RoomPlayerRules::Command) {
        return;
    }
    // Cleared for accepted and rejected results alike; otherwise one refusal would block all later
    // room actions.
    _roomActionPending = false;
    if (rejected) {
        // Kept rather than shown here, with a stock text in place of an empty reason.
        _roomActionFailure = result.Result.Reason.empty() ? std::string(NotSentText) : result.Result.Reason;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
