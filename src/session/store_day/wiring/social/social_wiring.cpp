/*
 * Joins chat, room players and store appearance to one session through a single object and the
 * callbacks it hands out. AddTo creates it with its two parts; Configure stores the options, then
 * the configure steps build the host's authorities, into which saved state is restored. Bind
 * subscribes to the running room's pose samples, departures and command results, and Dispose lets
 * go of them. Management checks ask the room-player authority, its queued kicks are carried out on
 * the simulation tick, and names go through ChatDisplayName.
 */
#include "session/store_day/wiring/social/social_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/player/shared/player_pose_frame.hpp"
#include "features/social/chat_ui/chat_panel_presenter.hpp"
#include "features/social/shared/store_appearance_rules.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::StoreManagement::Shared::StoreAppearanceRules;

// Passes the chat wiring's calls on to the SocialWiring it refers to and holds no state of its
// own. The reference doesn't own, so the SocialWiring has to be alive for each call made here.
class SocialWiring::ChatPart final : public IStoreDayFeatureWiring {
public:
    explicit ChatPart(SocialWiring& social) : _social(social) {}
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Chat; }
    void ConfigureAuthority() override { _social.ConfigureChat(); }
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override {
        _social._chat->Register(&registry);
    }
    void BindScene(StoreDaySceneContext& scene) override { _social.BindChat(scene); }
    void UnbindScene() override { _social.UnbindChat(); }
    void TickPresentation(double seconds) override { _social.TickChat(seconds); }

private:
    SocialWiring& _social;
};

// The appearance twin of ChatPart, with saving added. RegisterSave and RestoreBeforeActivation use
// the appearance authority without a null check, so ConfigureAuthority has to come first.
class SocialWiring::AppearancePart final : public IStoreDayFeatureWiring {
public:
    explicit AppearancePart(SocialWiring& social) : _social(social) {}
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Appearance; }
    void ConfigureAuthority() override { _social.ConfigureAppearance(); }
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override {
        _social._appearanceAuthority->RegisterSave(registry);
    }
    std::vector<std::uint16_t> SaveSectionTypeIds() const override { return {StoreAppearanceRules::Save}; }
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override { _social.ValidateAppearance(checkpoint); }
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override {
        _social.RestoreAppearance(checkpoint);
    }
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override {
        _social._appearance->Register(&registry);
    }
    void BindScene(StoreDaySceneContext& scene) override { _social.BindAppearance(scene); }
    void UnbindScene() override { _social.UnbindAppearance(); }
    void TickPresentation(double) override { _social.TickAppearance(); }

private:
    SocialWiring& _social;
};

SocialWiring& SocialWiring::AddTo(StoreDayContext& session, const AddWiring& add) {
    auto social = std::make_unique<SocialWiring>(session);
    // Taken before the unique_ptr is moved away. The object itself stays where it is on the heap,
    // so this reference and those in the two parts hold for as long as the owner behind add keeps
    // it.
    auto& result = *social;
    add(std::make_unique<ChatPart>(result));
    add(std::make_unique<AppearancePart>(result));
    add(std::move(social));
    return result;
}

SocialWiring::SocialWiring(StoreDayContext& session)
    : _session(session),
      _chat(Features::Chat::Client::ChatReplica::Create()),
      _players(Features::RoomPlayers::Client::RoomPlayerReplica::Create()),
      _appearance(Features::StoreManagement::Client::StoreAppearanceReplica::Create()) {
    // These lambdas capture this and live in the session's services, so the destructor sets them
    // back to null. They read the replica or the player list at the moment of the call, not a
    // value from construction time.
    auto& services = _session.Services();
    services.StoreTitle = [this]() -> std::optional<std::string> {
        if (!_appearance) {
            return std::nullopt;
        }
        return _appearance->Capture().Title;
    };
    services.OnlinePlayers = [this] {
        const auto players = CaptureRoomPlayers();
        return static_cast<std::int32_t>(
            std::count_if(players.begin(), players.end(), [](const auto& player) { return player.IsOnline; }));
    };
    services.PlayerDisplayName = [this](std::string_view playerId) { return ChatDisplayName(playerId); };
}

SocialWiring::~SocialWiring() {
    auto& services = _session.Services();
    services.StoreTitle = nullptr;
    services.OnlinePlayers = nullptr;
    services.PlayerDisplayName = nullptr;
}

void SocialWiring::Configure(SocialWiringOptions options) {
    // The authorities are given IdentitiesVerified and the clock when they are built, so options
    // set afterwards would reach only part of the wiring; DisplayName, for one, is read afresh on
    // each lookup.
    if (_chatAuthority || _playersAuthority || _appearanceAuthority) {
        throw Foundation::InvalidOperationError("Configure the social wiring before its authorities.");
    }
    _options = std::move(options);
}

std::string SocialWiring::HostPlayerId() const {
    const auto& router = _session.Router();
    return router ? router->AuthorityPlayerId() : std::string();
}

bool SocialWiring::CanManage(std::string_view playerId) const {
    return _playersAuthority && _playersAuthority->CanManage(playerId);
}

// Looks for the authority on each call, so the check can be handed out before the room-player
// authority exists and answers false until then. It captures this and must not be called after the
// wiring is gone.
std::function<bool(std::string_view)> SocialWiring::ManagementCheck() const {
    return [this](std::string_view playerId) { return CanManage(playerId); };
}

void SocialWiring::ConfigureAuthority() {
    auto* server = _session.AuthorityServer();
    // The host's id is the room's pinned authority player, known once the runtime is bound; membership is the
    // bound roster's (the platform room's members), else the host's peer registry, and a player's join its current
    // handshake there.
    _playersAuthority = std::make_unique<RoomPlayerAuthority>(
        [this] { return HostPlayerId(); },
        [this, server](std::string_view playerId) {
            // The roster is looked at on each call, so binding or releasing one switches the
            // membership source without rebuilding the authority. While a roster is bound it
            // decides alone: a connected peer missing from it isn't a member here.
            if (_roomBinding.Roster) {
                const auto roster = _roomBinding.Roster();
                return std::any_of(roster.begin(), roster.end(),
                                   [&](const auto& member) { return member.PlayerId == playerId; });
            }
            const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
            return server->Peers().TryGet(playerId, peer) && peer != nullptr;
        },
        _options.IdentitiesVerified,
        [server](std::string_view playerId) -> std::string_view {
            const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
            // The view borrows the text held by the peer rather than copying it; an id without a
            // peer gives an empty view.
            return server->Peers().TryGet(playerId, peer) && peer != nullptr ? std::string_view(peer->HandshakeId)
                                                                              : std::string_view();
        });
    _playersAuthority->Register(server);

    // The management right of the host features the session runs.
    const auto check = ManagementCheck();
    if (auto* economy = _session.EconomyAuthority()) {
        economy->SetCanSetProductPrice(check);
    }
    if (auto* day = _session.StoreDayAuthority()) {
        day->SetCanOperateStore(check);
    }
    if (auto* inventory = _session.InventoryAuthority()) {
        inventory->SetCanDiscardStockedBox(check);  // others: "需要房主开启管理权限"
    }
    _session.Services().ManagementNotice = [this](const Plan& plan, std::string_view actor,
                                                  std::string_view operation) -> std::optional<Plan> {
        return Features::RoomPlayers::Server::RoomOperationNotices::Append(plan, actor, ChatDisplayName(actor),
                                                                           operation);
    };

    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t) {
        // Ticks the authority before draining its queue, so a kick queued during this tick is
        // carried out in the same one.
        _playersAuthority->Tick();
        CarryOutKicks();
    });
}

void SocialWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _playersAuthority->RegisterSave(registry);
}

std::vector<std::uint16_t> SocialWiring::SaveSectionTypeIds() const {
    return {Features::RoomPlayers::Shared::RoomPlayerRules::Save};
}

void SocialWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    // Decoding is the whole check: the result is dropped, so a payload DecodeSave can't read has
    // to surface as its exception. A checkpoint without the section passes.
    if (const auto* saved = checkpoint.FindOptional(Features::RoomPlayers::Shared::RoomPlayerRules::Save)) {
        (void)RoomPlayerAuthority::DecodeSave(saved->Payload);
    }
}

void SocialWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    std::optional<Features::RoomPlayers::Shared::RoomPermissionState> saved;
    if (const auto* section = checkpoint.FindOptional(Features::RoomPlayers::Shared::RoomPlayerRules::Save)) {
        saved = RoomPlayerAuthority::DecodeSave(section->Payload);
    }
    _playersAuthority->Restore(saved);
}

void SocialWiring::CarryOutKicks() {
    const auto& router = _session.Router();
    if (!router) {
        return;  // kept queued until the room's session is bound
    }
    std::string playerId;
    while (_playersAuthority->TryDequeueKick(playerId)) {
        // The room's member list is the session's peers, so a removed peer is off it too.
        const bool removed = router->RemovePeerFromSession(playerId);
        // The platform's room lists its members apart from the session: the back end removes the member there
        // (asked even when the session had no such peer, so the ban reaches the room's list).
        const bool unlisted = !_removeFromRoom || _removeFromRoom(playerId);
        // A session failure outranks a room list failure: with both false, only RemovalFailedText
        // is reported. Having no room callback counts as success. The reporter keeps one string,
        // so of two failed kicks drained in one go the later message replaces the earlier.
        if (!removed) {
            ReportRoomPlayerError(std::string(RemovalFailedText));
        } else if (!unlisted) {
            ReportRoomPlayerError(std::string(BannedButListedText));
        }
    }
}

void SocialWiring::ConfigureChat() {
    _chatAuthority = std::make_unique<ChatAuthority>(
        [this](std::string_view playerId) { return ChatDisplayName(playerId); },
        [](std::string_view name) { return Features::Player::Shared::PlayerDisplayName::Normalize(name); });
    _chatAuthority->Register(_session.AuthorityServer());
}

void SocialWiring::ConfigureAppearance() {
    auto utcNow = _options.UtcNow ? _options.UtcNow : [] {
        return std::int64_t{
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count()};
    };
    _appearanceAuthority = std::make_unique<AppearanceAuthority>(ManagementCheck(), std::move(utcNow));
    _appearanceAuthority->Register(_session.AuthorityServer());
    SeedTitle();  // a new store, which is never restored
}

void SocialWiring::ValidateAppearance(const StoreCheckpointState& checkpoint) const {
    if (const auto* saved = checkpoint.FindOptional(StoreAppearanceRules::Save)) {
        (void)StoreAppearanceRules::Decode(saved->Payload);
    }
}

void SocialWiring::RestoreAppearance(const StoreCheckpointState& checkpoint) {
    std::optional<Features::StoreManagement::Shared::StoreAppearanceState> state;
    if (const auto* saved = checkpoint.FindOptional(StoreAppearanceRules::Save)) {
        state = StoreAppearanceRules::Decode(saved->Payload);
    }
    _appearanceAuthority->Restore(state);
    // ConfigureAppearance seeded the title before any saved state was in place, so the slot's
    // title and its time are handed over again after the restore.
    SeedTitle();
}

void SocialWiring::SeedTitle() {
    if (_options.SlotTitle) {
        _appearanceAuthority->SeedTitle(*_options.SlotTitle, _options.SlotTitledAt);
    }
}

void SocialWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _players->Register(&registry);
}

void SocialWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // Notices are tips for a device that follows the room, not for one catching up.
    // Weak: the client's registry holds the replica.
    _players->ReceiveNotices = [weak = std::weak_ptr(composition.Client())] {
        // A strong pointer would close a cycle: client, registry, replica, this callback, client.
        // When the client is gone, lock yields null and the answer is false.
        const auto client = weak.lock();
        return client && client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
    };
    // Names and the players seen come from the pose samples of the room's router; a player it reports gone (left,
    // or back with a new join whose samples count from the start again) is forgotten.
    _chatNames.Clear();
    _observedPlayers.clear();
    if (const auto& router = composition.Router()) {
        _poseReceived = router->AuthorityEphemeralReceived().Subscribe(
            [this](const Networking::Protocol::EphemeralMessage& state) { ObserveRoomPlayer(state); });
        _playerRemoved =
            router->EphemeralPlayerRemoved().Subscribe([this](const std::string& id) { ForgetRoomPlayer(id); });
    }
    // The former subscription goes first, so binding a composition without a client leaves no
    // result handler behind; _clientEntry is then null as well. It is a plain pointer that doesn't
    // keep the client alive, which is why Dispose clears it.
    _results = {};
    _clientEntry = composition.Client().get();
    if (const auto& client = composition.Client()) {
        _results =
            client->CommandCompleted().Subscribe([this](const Notification& result) { RoomActionCompleted(result); });
    }
}

// Lets go of what Bind and the simulation tick hooked up. Those callbacks capture this, so
// overwriting each subscription with an empty one stops calls into a wiring being torn down;
// authorities and replicas aren't touched here.
void SocialWiring::Dispose() {
    _gm.reset();
    _clientEntry = nullptr;
    _tick = {};
    _poseReceived = {};
    _playerRemoved = {};
    _results = {};
    _chatNames.Clear();
    _observedPlayers.clear();
    ReleaseRoomPlayers();
}

std::string SocialWiring::ChatDisplayName(std::string_view playerId) {
    if (_options.DisplayName) {
        if (auto name = _options.DisplayName(playerId); !name.empty()) {
            return name;
        }
    }
    // On the host the sample the router holds is fed through Observe before the cache is read, so
    // a lookup can itself add a player to the cache. Asking twice is harmless, because a sample
    // whose sequence isn't newer is ignored.
    if (const auto& router = _session.Router(); router && _session.AuthorityServer() != nullptr) {
        std::optional<Networking::Protocol::EphemeralMessage> pose;
        if (router->TryGetAuthorityEphemeralState(playerId, Features::Player::Shared::PlayerPoseSchemas::StateTypeId,
                                                  pose) &&
            pose) {
            _chatNames.Observe(*pose);
        }
    }
    // Two cases end as an empty string: a player who isn't cached, and one cached from a schema 2
    // sample that carried no name.
    return _chatNames.Get(playerId).value_or(std::string());
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
