/*
 * Links a room runtime's social binding to the store's player list and draws the profile cards
 * asked for. Collect makes the binding before the lobby and store wiring are known, so its
 * callbacks read a shared Links record that Bind fills later and Release empties. ShowCards and
 * HideCards run a separate per-frame drawing loop. Release undoes both halves, and since Collect
 * starts with it, one object can serve one runtime after another.
 */
#include "room/game_room_social.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "engine/web/web_client.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GameRoomSocial::~GameRoomSocial() { Release(); }

void GameRoomSocial::Collect(App::Runtime::ZadEziRuntimeFactory::ModuleList& modules,
                             std::unique_ptr<App::Services::IGamePlayerSocialService> service) {
    Release();
    // The snapshot and the failures reach whatever Bind gave; before that (and after Release, should the runtime
    // keep the module longer) there is no snapshot and no store.
    _links = std::make_shared<Links>();
    // Both callbacks hold the Links record itself rather than `this`, so a binding kept longer by
    // the runtime still reads valid, emptied pointers.
    _binding = std::make_shared<App::Directory::ZadEziRoomSocialBinding>(
        [links = _links]() -> std::shared_ptr<const App::Runtime::ZadEziLobbySnapshot> {
            return links->Lobby != nullptr ? links->Lobby->Snapshot() : nullptr;
        },
        [links = _links](const std::string& failure) {
            if (links->Social != nullptr) links->Social->ReportRoomPlayerError(failure);
        },
        std::move(service));
    modules.push_back(_binding);
}

namespace {

// A web client and the avatar source over it, kept alive together by every holder of the source.
struct AvatarDownloads {
    // Declared before Source, which is built from its pointer and, by reverse destruction order,
    // is destroyed before it.
    std::shared_ptr<Engine::Web::WebClient> Web = std::make_shared<Engine::Web::WebClient>();
    Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource Source{Web.get()};
};

}  // namespace

void GameRoomSocial::Bind(Session::StoreDay::SocialWiring& social, App::Lobby::ZadEziLobbyRuntimeModule& lobby,
                          Networking::ZadEzi::ZadEziRoomController* rooms, Engine::FrameLoop& frame) {
    // Collect sets _binding and _links together, so this test also guards the _links dereferences
    // below.
    if (!_binding) return;
    auto downloads = std::make_shared<AvatarDownloads>();
    // The weak pointer keeps polling from prolonging the client's life: once the last avatar
    // holder is gone, the tick does nothing.
    _avatarPoll = frame.Subscribe(Engine::FrameSlot::MainThreadQueue,
                                  [web = std::weak_ptr<Engine::Web::WebClient>(downloads->Web)] {
                                      if (auto alive = web.lock()) alive->Poll();
                                  });
    // Aliasing pointer: it points at Source but counts references on the whole AvatarDownloads.
    _avatars = std::shared_ptr<const Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource>(downloads,
                                                                                                &downloads->Source);
    // Filled before BindRoomPlayers, so a roster captured during that call already finds the
    // lobby.
    _links->Lobby = &lobby;
    _links->Social = &social;
    // The list's callbacks keep this raw pointer, so Release must unbind the list before it drops
    // the binding.
    auto* binding = _binding.get();
    Session::StoreDay::RoomPlayersBinding players;
    players.Roster = [binding] { return binding->Capture(); };
    if (rooms != nullptr) {
        players.RemoveMember = [rooms](const std::string& playerId) {
            Networking::ZadEzi::ZadEziControlEnqueueError error{};
            return rooms->TryKickPlayer(playerId, error);
        };
    }
    players.OpenProfile = [binding](const std::string& playerId) { binding->Open(playerId); };
    players.RefreshFriends = [binding] { binding->Refresh(); };
    players.Avatars = _avatars;
    social.BindRoomPlayers(std::move(players));
}

void GameRoomSocial::ShowCards(Engine::EngineInstance& engine, Ui::InGameUiRoot& root,
                               std::shared_ptr<GameProfileCards> cards) {
    // Runs before the null test, so passing null cards still ends the earlier drawing.
    HideCards();
    if (!cards) return;
    _cards = std::move(cards);
    _root = &root;
    _catalogAdded = false;
    _cards->Take();  // a card asked for before this store was on screen is not drawn now
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] {
        auto* shown = _root.Get();
        // Checked before Take, so a card arriving while the root is not ready is left waiting.
        if (shown == nullptr || !shown->IsInitialized()) return;
        auto card = _cards->Take();
        if (!card) return;
        if (!std::exchange(_catalogAdded, true)) shown->AddCatalog(GameProfileCardCatalog());
        // Captures the cards rather than `this`, so a close can still be reported after HideCards
        // has reset _cards.
        shown->Show<GameProfileCardView>().Present(*card, [drawn = _cards] { drawn->Closed(); });
        std::printf("pellowick-game: the profile card of %s is drawn (%s)\n", card->Name.c_str(),
                    card->Online ? GameProfileCardView::OnlineText : GameProfileCardView::OfflineText);
        std::fflush(stdout);
    });
}

GameProfileCardView* GameRoomSocial::DrawnCard() const {
    auto* root = _root.Get();
    GameProfileCardView* card = nullptr;
    return root != nullptr && _catalogAdded && root->TryGet(card) && card->IsOpen() ? card : nullptr;
}

void GameRoomSocial::HideCards() {
    // The subscription goes first, so no later frame can draw a card while the rest is torn down.
    _frame = {};
    if (auto* root = _root.Get(); root != nullptr && _catalogAdded && root->IsInitialized()) {
        root->Close<GameProfileCardView>();
    }
    _root = {};
    _cards.reset();
    _catalogAdded = false;
}

void GameRoomSocial::Release() {
    HideCards();
    _avatarPoll = {};
    _avatars.reset();
    // The member is emptied before calling out, so a repeated Release finds nothing left to undo.
    if (auto links = std::exchange(_links, nullptr)) {
        if (links->Social != nullptr) links->Social->ReleaseRoomPlayers();
        *links = {};
    }
    if (auto binding = std::exchange(_binding, nullptr)) {
        // The destructor runs this too, and an exception escaping there would terminate the
        // program.
        try {
            binding->Dispose();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "pellowick-game: the room's social binding did not close cleanly: %s\n",
                         failure.what());
        }
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
