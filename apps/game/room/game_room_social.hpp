#pragma once

// What a window's room shows of its players socially: every room runtime gets the room social binding (module
// "zadezi.room-social") over the lobby module's snapshots and the platform's profile-card service, and the store's
// room player list is bound to it (the roster, a host's member removal through the platform room, profile cards,
// the friend refresh as the panel opens). While the store is on screen the stand-in's cards are drawn on its UI
// root. Main thread only.

#include <memory>

#include "app/directory/zadezi_room_social_binding.hpp"
#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "app/services/game_online_services.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/social/room_players/room_player_avatar_source.hpp"
#include "platform/game_profile_cards.hpp"
#include "online/rooms/control/room_control_channel.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameRoomSocial final {
public:
    GameRoomSocial() = default;
    GameRoomSocial(const GameRoomSocial&) = delete;
    GameRoomSocial& operator=(const GameRoomSocial&) = delete;
    ~GameRoomSocial();

    // Makes this runtime's social binding over `service` (null: no profile buttons) and adds it to `modules`.
    void Collect(App::Runtime::ZadEziRuntimeFactory::ModuleList& modules,
                 std::unique_ptr<App::Services::IGamePlayerSocialService> service);
    // Binds `social`'s room player list to the binding over `lobby`'s snapshots (both outlive it until Release):
    // its failures are the store's error tips and a committed kick removes the member through `rooms` (null: the
    // session's peers are the members). The members' avatars download over a web client of this room's, polled on
    // `frame` until Release (the pictures the platform's rule admits: its image hosts, or the local stand-in's).
    void Bind(Session::StoreDay::SocialWiring& social, App::Lobby::ZadEziLobbyRuntimeModule& lobby,
              Networking::ZadEzi::ZadEziRoomController* rooms, Engine::FrameLoop& frame);
    // Draws each card `cards` receives on `root` (checked every frame) until HideCards; null cards: none drawn.
    void ShowCards(Engine::EngineInstance& engine, Ui::InGameUiRoot& root, std::shared_ptr<GameProfileCards> cards);
    // Stops drawing and closes a drawn card.
    void HideCards();
    // The runtime goes: the cards hidden, the store's list unbound, the binding disposed (its service with it).
    void Release();

    // This runtime's binding (null before Collect and after Release).
    App::Directory::ZadEziRoomSocialBinding* Binding() const noexcept { return _binding.get(); }
    // The card drawn on the store's UI root, else null.
    GameProfileCardView* DrawnCard() const;

private:
    // What the binding's snapshot source and failure callback reach, shared with them.
    struct Links {
        App::Lobby::ZadEziLobbyRuntimeModule* Lobby = nullptr;
        Session::StoreDay::SocialWiring* Social = nullptr;
    };
    std::shared_ptr<App::Directory::ZadEziRoomSocialBinding> _binding;
    std::shared_ptr<Links> _links;
    std::shared_ptr<GameProfileCards> _cards;
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    bool _catalogAdded = false;
    Foundation::Subscription _frame;
    // The avatar source handed to the store (it keeps its web client alive) and the client's polling.
    std::shared_ptr<const Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource> _avatars;
    Foundation::Subscription _avatarPoll;
};

}  // namespace Quorvane::Pellowick::Apps::Game
