// The social features in the gameplay scene: the chat panel, the room players launcher and panel with the room's
// notices and failures as tips, and the store's name and palette on the scene's appearance view. Nothing is shown
// without a UI root (or an appearance view); the views appear once the root is initialised. The same root gets the
// GM tools' bootstrap (its launcher, panel and network monitor in a development build, inert in a release build).

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/foundation/errors.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/social/chat_ui/chat_panel_presenter.hpp"
#include "features/social/chat_ui/chat_panel_template.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/social/social_network_sample.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Chat::Client::UI::ChatPanelPresenter;
using Features::Chat::Client::UI::ChatPanelView;
using Features::RoomPlayers::Client::UI::RoomPlayersLauncherView;
using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;
using Features::RoomPlayers::Server::RoomOperationNotices;

namespace {

constexpr std::string_view NoticeOpen = "<color=#D9E8F2><b>玩家【";
constexpr std::string_view NoticeClose = "】</b></color>";

// The views' templates on a root that has none of them yet (a root whose owner registered them keeps its own).
void AddCatalog(Ui::InGameUiRoot& root, std::shared_ptr<const Ui::UiViewCatalog> catalog,
                const StoreDayContext& session) {
    try {
        root.AddCatalog(std::move(catalog));
    } catch (const Foundation::InvalidOperationError& error) {
        session.LogWarning(error.what());
    }
}

}  // namespace

bool SocialWiring::EnsureCatalogs() {
    auto* root = _uiRoot.Get();
    if (root == nullptr || !root->IsInitialized()) {
        return false;
    }
    if (_catalogRoot.Get() != root) {
        _catalogRoot = root;
        AddCatalog(*root, Features::RoomPlayers::Client::UI::RoomPlayersCatalog(_roomBinding.Avatars), _session);
        AddCatalog(*root,
                   std::make_shared<Ui::UiViewCatalog>(
                       "StoreDayChat",
                       std::vector<Ui::UiViewCatalog::Entry>{{Features::Chat::Client::UI::ChatPanelTemplate(), false}}),
                   _session);
    }
    return true;
}

// ---- room players -------------------------------------------------------------------------------------------------

void SocialWiring::BindScene(StoreDaySceneContext& scene) {
    UnbindRoomPlayers();
    _gm.reset();
    _uiRoot = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    _dispatcher = &scene.EngineInstance().Dispatcher();
}

void SocialWiring::UnbindScene() {
    UnbindRoomPlayers();
    _gm.reset();
    _uiRoot = {};
    _dispatcher = nullptr;
}

void SocialWiring::TickPresentation(double unscaledDeltaSeconds) {
    TickRoomPlayers();
    TickGmPanel(unscaledDeltaSeconds);
}

// ---- GM tools -----------------------------------------------------------------------------------------------------

void SocialWiring::TickGmPanel(double unscaledDeltaSeconds) {
    if (std::isfinite(unscaledDeltaSeconds) && unscaledDeltaSeconds > 0.0) {
        _gmSeconds += unscaledDeltaSeconds;
    }
    if (!_gm) {
        auto* root = _uiRoot.Get();
        if (root == nullptr || !root->IsInitialized() || _clientEntry == nullptr || _dispatcher == nullptr) {
            return;
        }
        // Development builds show the launcher; a release build binds an inert controller and shows nothing.
        // The host's handlers decide every command either way (a money grant is refused there).
        Features::Social::Gm::UI::GmPanelBootstrap::Context context;
        context.UiRoot = root;
        context.EventClient = [this]() -> Pellowick::Client::Entry::ClientEntry* { return _clientEntry; };
        context.IsHost = [this] { return _session.AuthorityServer() != nullptr; };
        // The special event the device mirrors: the panel's start and stop guards and its status line.
        context.SpecialEvent = [this]() -> std::optional<Features::SpecialEvents::Shared::SpecialEventState> {
            const auto& mirrored = _session.Services().MirroredSpecialEvent;
            return mirrored ? mirrored() : std::nullopt;
        };
        context.Dispatcher = _dispatcher;
        // The network monitor measures this device's room traffic (the loopback to its own host in a store
        // without a room).
        context.Sample = [this] { return SocialNetworkSample::Capture(_session.Composition()); };
        context.QueueCapacity = SocialNetworkSample::QueueCapacity(_session.Composition());
        _gm = std::make_unique<Features::Social::Gm::UI::GmPanelBootstrap>();
        _gm->Bind(std::move(context));
    }
    _gm->TickDiagnostics(_gmSeconds);
}

void SocialWiring::TickRoomPlayers() {
    const bool ready = ClientReady();
    if (!ready) {
        _roomActionPending = false;  // the client dropped what it had not sent
    }
    auto* root = _uiRoot.Get();
    if (!_roomActionFailure.empty()) {
        Tip(_roomActionFailure, Ui::UiTipKind::Error);
        _roomActionFailure.clear();
    }
    if (ready && root != nullptr) {
        for (const auto& notice : _players->DrainNotices()) {
            std::string text(NoticeOpen);
            text += RoomOperationNotices::SafeName(notice.DisplayName);
            text += NoticeClose;
            text += notice.Operation;
            Tip(text, Ui::UiTipKind::Normal);
        }
    } else {
        _players->ClearNotices();  // a notice is news only while it happens
    }
    if (!_roomLauncher && EnsureCatalogs()) {
        auto& launcher = root->Show<RoomPlayersLauncherView>();
        _roomLauncher = &launcher;
        _roomViewEvents.push_back(launcher.OpenRequested().Subscribe([this] { OpenRoomPlayers(); }));
    }
    PresentRoomPlayers();
}

void SocialWiring::OpenRoomPlayers() {
    if (!EnsureCatalogs()) {
        return;
    }
    if (_roomBinding.RefreshFriends) {
        _roomBinding.RefreshFriends();
    }
    auto& panel = _uiRoot->Show<RoomPlayersPanelView>();
    if (_roomPanel.Get() != &panel) {
        _roomPanel = &panel;
        _roomViewEvents.push_back(panel.PermissionRequested().Subscribe(
            [this](const std::string& playerId, bool allowed) { ChangeSalePermission(playerId, allowed); }));
        _roomViewEvents.push_back(
            panel.KickRequested().Subscribe([this](const std::string& playerId) { KickRoomPlayer(playerId); }));
        _roomViewEvents.push_back(panel.ProfileRequested().Subscribe(
            [this](const std::string& playerId) { OpenRoomPlayerProfile(playerId); }));
    }
    PresentRoomPlayers();
}

void SocialWiring::PresentRoomPlayers() {
    auto* panel = _roomPanel.Get();
    if (panel == nullptr || !panel->IsOpen()) {
        return;
    }
    const auto& router = _session.Router();
    // The room's seats, as its launch options give them.
    const auto* composition = _session.Composition();
    const auto& options = composition != nullptr ? composition->Options() : nullptr;
    panel->SetCapacity(options ? static_cast<std::size_t>(std::max(options->MaxPlayers, 0)) : 0);
    panel->Present(CaptureRoomPlayers(), _session.LocalPlayerId(), router ? router->AuthorityPlayerId() : "",
                   _players.get(), ClientReady(), _roomActionPending);
}

void SocialWiring::UnbindRoomPlayers() {
    _roomViewEvents.clear();
    if (auto* root = _uiRoot.Get()) {
        if (_roomPanel) {
            root->Close<RoomPlayersPanelView>();
        }
        if (_roomLauncher) {
            root->Close<RoomPlayersLauncherView>();
        }
    }
    _roomPanel = {};
    _roomLauncher = {};
    _players->ClearNotices();
    _roomActionPending = false;
}

// ---- chat -----------------------------------------------------------------------------------------------------------

void SocialWiring::BindChat(StoreDaySceneContext& scene) {
    UnbindChat();
    _uiRoot = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    _chatPlayer = scene.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _chatBound = true;
}

void SocialWiring::TickChat(double unscaledDeltaSeconds) {
    if (!_chatBound) {
        return;
    }
    _chatSeconds += std::max(0.0, unscaledDeltaSeconds);
    const auto* composition = _session.Composition();
    if (!_chatPresenter) {
        // The panel speaks for the local player, known once the device joined.
        if (composition == nullptr || !composition->Client() || _session.LocalPlayerId().empty() || !EnsureCatalogs()) {
            return;
        }
        auto& panel = _uiRoot->Show<ChatPanelView>();
        _chatPanel = &panel;
        _chatPresenter =
            std::make_unique<ChatPanelPresenter>(panel, _chat, composition->Client(), _session.LocalPlayerId(),
                                                 [this](std::string_view message, Ui::UiTipKind kind) {
                                                     Tip(message, kind);
                                                     return _uiRoot.IsAlive();
                                                 });
        // What the history held before the panel came is no news: no preview lines for it.
        _chatPresenter->Tick(_chatSeconds);
        panel.ClearPreview();
        return;
    }
    auto* panel = _chatPanel.Get();
    if (panel == nullptr) {
        _chatPresenter.reset();  // the root dropped the view; a new one comes next frame
        return;
    }
    if (!panel->IsOpen() && _uiRoot) {
        _uiRoot->Show<ChatPanelView>();
    }
    _chatPresenter->Tick(_chatSeconds);
    ChatKeys(*panel);
    // Keys typed into the chat are not the player's walking, looking or interacting.
    if (auto* player = _chatPlayer.Get()) {
        player->SetTypingInputBlocked(panel->IsTyping());
    }
}

// Enter opens the chat and puts the cursor in its input (while play has the keyboard), or there when the chat is
// open; a line typed there is sent by the input's own Enter. Escape stops typing, then closes the chat. Keys that
// belong to an input method's composition (while it is open and in the frame after it changed) are left alone.
// While a mode has the screen to itself (construction), the chat is hidden and Enter is that mode's key.
void SocialWiring::ChatKeys(ChatPanelView& panel) {
    const auto& input = panel.GetEngine().Input();
    if (input.ComposingText()) {
        return;
    }
    for (const auto& key : input.FrameKeyEvents()) {
        if (!key.Down || (key.Key != Engine::Key::Enter && key.Key != Engine::Key::Escape)) {
            continue;
        }
        if (panel.IsExpanded()) {
            if (key.Key == Engine::Key::Escape) {
                if (panel.WasTypingThisFrame()) {
                    panel.StopTyping();
                } else {
                    panel.Collapse();
                }
            } else if (!panel.WasTypingThisFrame()) {
                panel.FocusInput();
            }
        } else if (key.Key == Engine::Key::Enter && _uiRoot && !_uiRoot->IsGameplayInputBlocked() &&
                   !_uiRoot->HasExclusiveVisibility()) {
            if (!panel.IsOpen()) {
                _uiRoot->Show<ChatPanelView>();
            }
            panel.Expand();
            panel.FocusInput();
        }
    }
}

void SocialWiring::UnbindChat() {
    if (auto* player = _chatPlayer.Get()) {
        player->SetTypingInputBlocked(false);
    }
    _chatPlayer = {};
    _chatPresenter.reset();
    if (auto* panel = _chatPanel.Get()) {
        panel->ClearPreview();
        if (auto* root = _uiRoot.Get()) {
            root->Close<ChatPanelView>();
        }
    }
    _chatPanel = {};
    _chatBound = false;
}

// ---- store appearance -----------------------------------------------------------------------------------------------

void SocialWiring::BindAppearance(StoreDaySceneContext& scene) {
    UnbindAppearance();
    const auto gameplay = scene.GameplayScene();
    const auto views = gameplay.FindComponents<Features::StoreManagement::Client::StoreAppearanceView>();
    const auto shells = gameplay.FindComponents<Construction::World::StoreRoomShell>();
    if (views.empty()) {
        return;
    }
    _appearanceView = views.front();
    _appearanceShell = shells.empty() ? nullptr : shells.front();
    _appearanceGeneratedRoot = _appearanceShell ? _appearanceShell->GeneratedRoot() : nullptr;
    _appearanceVersion.reset();
    _appearanceView->RefreshSurfaces();
}

void SocialWiring::TickAppearance() {
    auto* view = _appearanceView.Get();
    if (view == nullptr) {
        return;
    }
    // A rebuilt room shell brings new walls: they take the palette without a new edit.
    if (auto* shell = _appearanceShell.Get();
        shell != nullptr && shell->GeneratedRoot() != _appearanceGeneratedRoot.Get()) {
        _appearanceGeneratedRoot = shell->GeneratedRoot();
        view->RefreshSurfaces();
        _appearanceVersion.reset();
    }
    if (_appearanceVersion && *_appearanceVersion == _appearance->Version()) {
        return;
    }
    _appearanceVersion = _appearance->Version();
    try {
        view->Present(_appearance->Capture());
    } catch (const Foundation::ArgumentError& error) {
        _session.LogWarning(error.what());  // the replica validates what it takes; nothing painted
    }
}

void SocialWiring::UnbindAppearance() {
    if (auto* view = _appearanceView.Get()) {
        view->Release();
    }
    _appearanceView = {};
    _appearanceShell = {};
    _appearanceGeneratedRoot = {};
    _appearanceVersion.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
