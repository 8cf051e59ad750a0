// The room pilot: the multiplayer road pressed as a player would (development builds, a test's input script).
// PELLOWICK_ROOM_PILOT=host|guest|onlooker|single, PELLOWICK_ROOM_PILOT_CODE=FILE (the host writes its room code
// there, the guest waits for it and types it; single presses 单人游戏 and store 1 instead, the room of one the
// controller runs for single player, and plays it as the host plays its room), PELLOWICK_ROOM_PILOT_PLAY=SECONDS (the time in the store before leaving, default
// 20). With PELLOWICK_ROOM_PILOT_FRIENDS=1 the host creates its room for friends (好友) and the guest joins it from
// the 好友房间 tab's list instead of typing the code; an onlooker opens that tab, says whether it lists the host's
// room, and presses nothing more. PELLOWICK_ROOM_PILOT_SELL=1 has the host serve one customer at the counter once
// the store is on screen (the input pilot's sale plan, through the window's own input: it prices the juice and the
// cola first), then say what the store and the player's progress hold each second; PELLOWICK_ROOM_PILOT_ALONE=1 has the host start its room without a guest
// and say it once; PELLOWICK_ROOM_PILOT_PLAYERS=N (2 to 4) has it wait for N players instead of 2.
// PELLOWICK_ROOM_PILOT_LOOK=1 has each window turn toward the other player's figure until its name
// plate shows (the input pilot's friend plan: it waits for the window's focus, as only the window with the focus
// captures the mouse) before its time in the store runs out. PELLOWICK_ROOM_PILOT_LEAVE_WHEN=FILE keeps the player in
// the store after that time until FILE exists (a test's word that every window has done what it came for). Every
// step is a line on stdout: "pellowick-game: room pilot: ...". PELLOWICK_ROOM_PILOT_BOARDS=1: back in the lobby,
// the player opens 排行榜 and says what its two boards show. With the sign-out pilot the road starts once that one
// has signed in again. PELLOWICK_ROOM_PILOT_COPY=1: in the store the player opens the room players panel, presses
// 复制房间码 and says what the clipboard holds. PELLOWICK_ROOM_PILOT_SOCIAL=1: in the store the input pilot's room
// social plan opens the roster, the other player's profile card and closes it, then invites friends; with
// PELLOWICK_ROOM_PILOT_SOCIAL=fight the host knocks the guest down with the broom and kicks it after its chat,
// the guest falls, stands up and chats twice (game_social_fight_pilot.cpp). PELLOWICK_ROOM_PILOT_SHOTS=DIR keeps
// the room's lobby page and the store's first settled frame there and says what of the one the other still shows
// (game_lobby_room_shots.cpp). PELLOWICK_ROOM_PILOT_CHAT_KEYS=1: in the store the player types into the chat with
// the window's key events and says whether any key reached the game (game_lobby_chat_keys_pilot.cpp).
// PELLOWICK_ROOM_PILOT_QUIT=N: a guest presses 退出 in the room page, without getting ready, once N players are
// listed there; a window waiting in its room page for the start says the page's player list as it changes ("the
// room page lists ...", lines joined by '/').
// PELLOWICK_ROOM_PILOT_DAY=1: in the store the host's or the guest's friends' day plan of the input pilot plays one
// business day to the next (game_friends_day_pilot.cpp); its screenshots go to PELLOWICK_ROOM_PILOT_SHOTS, if set.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/controller/lobby_room_code.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "pilots/game_input_pilot.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_lobby_room_pilot.hpp"

#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void RoomPilotSay(const std::string& line) {
    std::printf("pellowick-game: room pilot: %s\n", line.c_str());
    std::fflush(stdout);
}

bool RoomPilotPress(Engine::Button* button) {
    if (button == nullptr || !button->CanBeUsed()) return false;
    button->Press();
    return true;
}

double RoomPilotSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the room's store holds (its paid checkouts, their takings, its cash) and the local player's progress in
// the room's personal session (its revision, the manual checkout and experience it earns); empty until the store
// and that progress are mirrored.
std::string RoomPilotHolding(const GameRoomComposition& room) {
    const auto* device = room.Device();
    auto* store = device != nullptr && room.GameplayLoaded() ? device->Store() : nullptr;
    if (store == nullptr || !store->Client()->IsReady()) return {};
    const auto progress = store->PersonalProgress().LocalProgress();
    if (!progress) return {};
    std::int64_t experience = 0;
    for (const auto& career : progress->Careers) experience += career.Experience;
    const auto sales = store->CustomerReplica()->CaptureSales();
    const auto cash = device->Economy()->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    return "sales=" + std::to_string(sales.Transactions) + " takings=" + std::to_string(sales.GrossRevenueCents) +
           " cash=" + std::to_string(cash) + "; personal revision=" + std::to_string(progress->Revision) +
           " manual-checkout=" + (progress->HasManualCheckout ? "yes" : "no") +
           " experience=" + std::to_string(experience) +
           " labor=" + std::to_string(progress->Statistics.LaborExperience);
}

// The host's one sale: the input pilot's sale plan over the room's store, started once, said when it ends.
void RoomPilotSell(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    if (!pilot.Seller) {
        auto* backend = dynamic_cast<Engine::Desktop::DesktopBackend*>(&room.Engine().Backend());
        if (backend == nullptr) {
            RoomPilotSay("no window to sell through");
            pilot.Sell = false;
            return;
        }
        RoomPilotSay("selling once at the counter: " + RoomPilotHolding(room));
        pilot.Seller = std::make_shared<GameInputPilot>(room.Engine(), *backend, GamePilotStore(room),
                                                        GamePilotOptions{PilotPlan::Sale, {}}, pilot.SaleDone);
        return;
    }
    if (!pilot.SaleDone.stop_requested()) return;
    const int status = pilot.Seller->Finish();
    pilot.Seller.reset();
    pilot.Sell = false;
    pilot.Sold = status == 0;
    if (pilot.Sold) {
        pilot.HoldingAt = std::chrono::steady_clock::now();
        RoomPilotSay("sold once; the store holds " + RoomPilotHolding(room));
    } else {
        RoomPilotSay("the sale did not come about (status " + std::to_string(status) + ")");
    }
}

// The room players panel opened from its launcher, 复制房间码 pressed, and the clipboard said, a step a call.
void RoomPilotCopy(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    using Features::RoomPlayers::Client::UI::RoomPlayersLauncherView;
    using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;
    auto* store = room.Store();
    auto* root = store != nullptr && room.GameplayLoaded() ? store->UiRoot : nullptr;
    if (root == nullptr) return;
    const auto button = [](Ui::UiView& view, std::string_view name) -> Engine::Button* {
        for (auto* found : view.Object().GetComponentsInChildren<Engine::Button>(true)) {
            if (found->Object().Name() == name) return found;
        }
        return nullptr;
    };
    RoomPlayersLauncherView* launcher = nullptr;
    RoomPlayersPanelView* panel = nullptr;
    if (pilot.CopyStep == 0 && root->TryGet(launcher) && launcher->IsOpen() &&
        RoomPilotPress(button(*launcher, "Open"))) {
        RoomPilotSay("opened the room players panel");
        pilot.CopyStep = 1;
    } else if (pilot.CopyStep == 1 && root->TryGet(panel) && panel->IsOpen() &&
               RoomPilotPress(button(*panel, "CopyRoomCode"))) {
        RoomPilotSay("pressed 复制房间码");
        pilot.CopyStep = 2;
        pilot.Pressed = std::chrono::steady_clock::now();
    } else if (pilot.CopyStep == 2 && RoomPilotSeconds(pilot.Pressed) >= 0.5) {
        RoomPilotSay("the clipboard holds '" + room.Engine().Device().ClipboardText() + "'");
        root->Close<RoomPlayersPanelView>();
        pilot.CopyStep = 3;
    }
}

// The window's look at the other player: the input pilot's friend plan over the room's store, started once, said
// when it ends.
void RoomPilotLook(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    if (!pilot.Looker) {
        auto* backend = dynamic_cast<Engine::Desktop::DesktopBackend*>(&room.Engine().Backend());
        if (backend == nullptr) {
            RoomPilotSay("no window to look through");
            pilot.Look = false;
            return;
        }
        pilot.Looker = std::make_shared<GameInputPilot>(room.Engine(), *backend, GamePilotStore(room),
                                                        GamePilotOptions{PilotPlan::Friend, {}}, pilot.LookDone);
        return;
    }
    if (!pilot.LookDone.stop_requested()) return;
    const int status = pilot.Looker->Finish();
    pilot.Looker.reset();
    pilot.Look = false;
    RoomPilotSay(status == 0 ? "looked at the other player" : "did not see the other player's plate");
}

// The room social plan, or with `fight` the host's swing and kick and the guest's fall and chat.
PilotPlan SocialPlan(const GameLobbyRoomPilot& pilot) {
    if (!pilot.Fight) return PilotPlan::RoomSocial;
    return pilot.Host ? PilotPlan::FightHost : PilotPlan::FightGuest;
}

// The input pilot's room social plan over the room's store, started once, said when it ends.
void RoomPilotSocial(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    if (!pilot.Socializer) {
        auto* backend = dynamic_cast<Engine::Desktop::DesktopBackend*>(&room.Engine().Backend());
        if (backend == nullptr) {
            RoomPilotSay("no window to meet the room through");
            pilot.Social = false;
            return;
        }
        pilot.Socializer = std::make_shared<GameInputPilot>(room.Engine(), *backend, GamePilotStore(room),
                                                            GamePilotOptions{SocialPlan(pilot), {}},
                                                            pilot.SocialDone);
        return;
    }
    if (!pilot.SocialDone.stop_requested()) return;
    const int status = pilot.Socializer->Finish();
    pilot.Socializer.reset();
    pilot.Social = false;
    RoomPilotSay(status == 0 ? "met the room's players" : "did not meet the room's players");
}

// The input pilot's friends' day plan over the room's store, started once, said when it ends.
void RoomPilotDay(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    if (!pilot.DayPlayer) {
        auto* backend = dynamic_cast<Engine::Desktop::DesktopBackend*>(&room.Engine().Backend());
        if (backend == nullptr) {
            RoomPilotSay("no window to play the day through");
            pilot.Day = false;
            return;
        }
        const auto plan = pilot.Host ? PilotPlan::FriendsDayHost : PilotPlan::FriendsDayGuest;
        pilot.DayPlayer = std::make_shared<GameInputPilot>(room.Engine(), *backend, GamePilotStore(room),
                                                           GamePilotOptions{plan, pilot.Shots}, pilot.DayDone);
        return;
    }
    if (!pilot.DayDone.stop_requested()) return;
    const int status = pilot.DayPlayer->Finish();
    pilot.DayPlayer.reset();
    pilot.Day = false;
    RoomPilotSay(status == 0 ? "played the day to the next" : "the day was not played through");
}

// The onlooker's stage once it has said what it saw: nothing more is pressed.
constexpr std::int32_t RoomPilotDone = 100;

// The room id of the code the host wrote; empty before it is there.
std::string RoomPilotHostRoom(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string code;
    std::string roomId;
    if (!std::getline(in, code) || !App::Controller::LobbyRoomCode::TryDecode(code, roomId)) return {};
    return roomId;
}

// What the directory lists, a room as: id "name" players/capacity; "none" for no room.
std::string RoomPilotListing(const std::vector<Networking::ZadEzi::ZadEziRoomListing>& rooms) {
    std::string text;
    for (const auto& room : rooms) {
        if (!text.empty()) text += ", ";
        text += room.Id + " \"" + room.Name + "\" " + std::to_string(room.Players) + "/" + std::to_string(room.Capacity);
    }
    return text.empty() ? "none" : text;
}

// The 好友房间 tab as a player uses it: pressed once; once it has settled (no refresh or page load running), what
// it lists is said whenever that changes, and 刷新 is pressed every 4 s while `roomId` is not listed. `settled`
// and `listed` say what was seen; the result is the row button of `roomId` on the shown page, if any.
Engine::Button* RoomPilotFriendsTab(GameLobbyRoomPilot& pilot, const App::LobbyView::ZadEziLobbyView& view,
                                    const std::string& roomId, bool& settled, bool& listed) {
    const auto& parts = view.Parts();
    settled = false;
    listed = false;
    if (!view.FriendsDirectory()) {
        if (RoomPilotSeconds(pilot.Pressed) >= 2.0 && RoomPilotPress(parts.FriendsDirectoryButton)) {
            RoomPilotSay("pressed 好友房间");
            pilot.Pressed = std::chrono::steady_clock::now();
        }
        return nullptr;
    }
    const bool spinning = parts.DirectorySpinner != nullptr && parts.DirectorySpinner->Object().ActiveSelf();
    const auto& snapshot = view.Snapshot();
    const bool browsing = snapshot && snapshot->FlowState() == App::Runtime::ZadEziLobbyFlowState::Browsing;
    if (spinning || !browsing || view.IsBusy() || RoomPilotSeconds(pilot.Pressed) < 1.0) return nullptr;
    settled = true;
    const auto rooms = view.VisibleRooms();
    if (const auto text = RoomPilotListing(rooms); text != pilot.Listed) {
        pilot.Listed = text;
        const std::string status = parts.DirectoryStatus != nullptr ? parts.DirectoryStatus->Text() : "";
        RoomPilotSay("the 好友房间 tab lists: " + text + " (status \"" + status + "\")");
    }
    const auto at = std::find_if(rooms.begin(), rooms.end(), [&](const auto& room) { return room.Id == roomId; });
    listed = at != rooms.end();
    if (listed) {
        const auto index = static_cast<std::size_t>(at - rooms.begin());
        const auto first = static_cast<std::size_t>(view.ListPage()) * App::LobbyView::ZadEziLobbyView::PageSize;
        if (index >= first && index - first < parts.RoomRows.size()) return parts.RoomRows[index - first].Button;
        if (RoomPilotSeconds(pilot.Pressed) >= 1.0 && RoomPilotPress(parts.NextRoomsButton)) {
            RoomPilotSay("pressed 下一页");
            pilot.Pressed = std::chrono::steady_clock::now();
        }
    } else if (RoomPilotSeconds(pilot.Pressed) >= 4.0 && RoomPilotPress(parts.RefreshRoomsButton)) {
        RoomPilotSay("pressed 刷新");
        pilot.Pressed = std::chrono::steady_clock::now();
        ++pilot.Refreshes;
    }
    return nullptr;
}

}  // namespace

void GameLobby::ReadRoomPilot() {
    const char* role = std::getenv("PELLOWICK_ROOM_PILOT");
    const char* code = std::getenv("PELLOWICK_ROOM_PILOT_CODE");
    if (!_development || role == nullptr || code == nullptr || *code == '\0') return;
    const std::string text = role;
    if (text != "host" && text != "guest" && text != "onlooker" && text != "single") return;
    GameLobbyRoomPilot pilot;
    pilot.Single = text == "single";
    pilot.Host = text == "host" || pilot.Single;
    pilot.Onlooker = text == "onlooker";
    const char* friends = std::getenv("PELLOWICK_ROOM_PILOT_FRIENDS");
    pilot.Friends = pilot.Onlooker || (friends != nullptr && std::string(friends) == "1");
    pilot.CodeFile = code;
    const char* sell = std::getenv("PELLOWICK_ROOM_PILOT_SELL");
    pilot.Sell = pilot.Host && sell != nullptr && std::string(sell) == "1";
    const char* alone = std::getenv("PELLOWICK_ROOM_PILOT_ALONE");
    pilot.Alone = pilot.Host && alone != nullptr && std::string(alone) == "1";
    if (const char* players = std::getenv("PELLOWICK_ROOM_PILOT_PLAYERS"); players != nullptr && *players != '\0') {
        pilot.Players = std::clamp(std::atoi(players), 1, 4);
    }
    if (pilot.Alone) pilot.Players = 1;
    if (const char* quit = std::getenv("PELLOWICK_ROOM_PILOT_QUIT"); quit != nullptr && !pilot.Host) {
        pilot.QuitAt = std::clamp(std::atoi(quit), 0, 4);
    }
    const char* look = std::getenv("PELLOWICK_ROOM_PILOT_LOOK");
    pilot.Look = !pilot.Onlooker && look != nullptr && std::string(look) == "1";
    const char* copy = std::getenv("PELLOWICK_ROOM_PILOT_COPY");
    pilot.Copy = !pilot.Onlooker && copy != nullptr && std::string(copy) == "1";
    const char* social = std::getenv("PELLOWICK_ROOM_PILOT_SOCIAL");
    const std::string socialPlan = social != nullptr ? social : "";
    pilot.Social = !pilot.Onlooker && (socialPlan == "1" || socialPlan == "fight");
    pilot.Fight = pilot.Social && socialPlan == "fight";
    const char* day = std::getenv("PELLOWICK_ROOM_PILOT_DAY");
    pilot.Day = !pilot.Onlooker && day != nullptr && std::string(day) == "1";
    const char* boards = std::getenv("PELLOWICK_ROOM_PILOT_BOARDS");
    pilot.Boards = boards != nullptr && std::string(boards) == "1";
    if (const char* leave = std::getenv("PELLOWICK_ROOM_PILOT_LEAVE_WHEN"); leave != nullptr && *leave != '\0') {
        pilot.LeaveWhen = leave;
    }
    const char* chatKeys = std::getenv("PELLOWICK_ROOM_PILOT_CHAT_KEYS");
    pilot.ChatKeys = !pilot.Onlooker && chatKeys != nullptr && std::string(chatKeys) == "1";
    if (const char* shots = std::getenv("PELLOWICK_ROOM_PILOT_SHOTS");
        shots != nullptr && *shots != '\0' && !pilot.Single && !pilot.Onlooker) {
        pilot.Shots = shots;
    }
    if (const char* play = std::getenv("PELLOWICK_ROOM_PILOT_PLAY"); play != nullptr && *play != '\0') {
        pilot.PlaySeconds = std::clamp(std::atof(play), 1.0, 600.0);
    }
    pilot.Rights = GameRoomRightsPilot::FromEnvironment(pilot.Host);
    pilot.Since = std::chrono::steady_clock::now();
    _roomPilot = std::make_shared<GameLobbyRoomPilot>(std::move(pilot));
}

void GameLobby::RoomPilotStep() {
    auto& pilot = *_roomPilot;
    const auto& parts = _screens->Parts();
    const auto& snapshot = _screens->Snapshot();
    const auto next = [&pilot](const std::string& line) {
        RoomPilotSay(line);
        ++pilot.Stage;
        pilot.Since = std::chrono::steady_clock::now();
        pilot.Reported = 0.0;
    };
    // Presses wait a little between them, as a player's would; a press that found no room is tried again.
    if (RoomPilotSeconds(pilot.Since) < 0.5) return;
    auto* room = _roomComposition.get();
    // Every ten seconds on one step: where the pilot waits.
    if (const double waited = RoomPilotSeconds(pilot.Since);
        pilot.Stage != RoomPilotDone && waited >= pilot.Reported + 10.0) {
        pilot.Reported = waited;
        RoomPilotSay("waiting at step " + std::to_string(pilot.Stage) + " on page " +
                     std::to_string(static_cast<int>(_screens->Page())) + (_screens->IsBusy() ? " (busy)" : "") +
                     (snapshot ? " flow " + std::to_string(static_cast<int>(snapshot->FlowState())) : " no snapshot"));
    }
    switch (pilot.Stage) {
        case 0:
            if (SignedIn() && !_controller->LoginBusy()) {
                next("already signed in");
            } else if (RoomPilotPress(parts.LoginButton)) {
                next("pressed sign-in");
            }
            break;
        case 1:
            if (pilot.Single) {
                if (SignedIn() && RoomPilotPress(parts.OpenCreateButton)) next("pressed single player");
            } else if (SignedIn() && RoomPilotPress(parts.JoinMenuButton)) {
                next("pressed 多人游戏");
            }
            break;
        case 2:  // the online rooms (a selection page first, where there is one); single player's store page
            if (pilot.Single) {
                if (room != nullptr && room->SinglePlayer()) {
                    pilot.Stage = 5;  // its room of one is made: wait for its store
                } else if (_screens->Page() == App::LobbyView::MenuPage::Stores) {
                    // An empty slot is chosen at once; a saved store's card is highlighted, then continued.
                    if (RoomPilotPress(parts.StoreContinueButton)) {
                        RoomPilotSay("pressed continue");
                    } else if (!parts.StoreCards.empty() && RoomPilotPress(parts.StoreCards.front().Card)) {
                        RoomPilotSay("pressed store 1");
                    }
                }
            } else if (_screens->Page() == App::LobbyView::MenuPage::MultiplayerSelection) {
                if (RoomPilotPress(parts.OnlineMultiplayerButton)) RoomPilotSay("pressed online");
            } else if (_screens->Page() == App::LobbyView::MenuPage::Join && _screens->IsRoomBrowserVisible()) {
                next("the room browser is shown");
            }
            break;
        case 3:  // the host: the browser's create, the store page's first slot, the create page's create
            if (pilot.Host) {
                if (_screens->Page() == App::LobbyView::MenuPage::Create) {
                    if (_screens->PublicRoomWarningShown()) {
                        if (RoomPilotPress(parts.PublicRoomContinue)) RoomPilotSay("pressed continue");
                    } else if (pilot.Friends && !_screens->RequestedFriendsRoom()) {
                        if (parts.FriendsRoomToggle != nullptr && parts.FriendsRoomToggle->CanBeUsed()) {
                            parts.FriendsRoomToggle->SetIsOn(true);
                            RoomPilotSay("chose 好友");
                        }
                    } else if (RoomPilotPress(parts.CreateButton)) {
                        next("pressed create");
                    }
                } else if (_screens->Page() == App::LobbyView::MenuPage::Stores) {
                    // An empty slot is chosen at once; a saved store's card is highlighted, then continued.
                    if (RoomPilotPress(parts.StoreContinueButton)) {
                        RoomPilotSay("pressed continue");
                    } else if (!parts.StoreCards.empty() && RoomPilotPress(parts.StoreCards.front().Card)) {
                        RoomPilotSay("pressed store 1");
                    }
                } else if (RoomPilotPress(parts.BrowserCreateButton)) {
                    RoomPilotSay("pressed the browser's create");
                }
            } else if (pilot.Friends) {
                const auto roomId = RoomPilotHostRoom(pilot.CodeFile);
                if (roomId.empty()) break;
                bool settled = false;
                bool listed = false;
                auto* row = RoomPilotFriendsTab(pilot, *_screens, roomId, settled, listed);
                if (pilot.Onlooker) {
                    // Said once the tab has settled after a refresh of its own (or once it lists the room).
                    if (settled && (listed || pilot.Refreshes > 0)) {
                        RoomPilotSay("the 好友房间 tab shows the host's room " + roomId + ": " + (listed ? "yes" : "no"));
                        pilot.Stage = RoomPilotDone;
                    }
                } else if (RoomPilotPress(row)) {
                    next("pressed the listed room " + roomId + " to join");
                }
            } else {
                std::ifstream file(pilot.CodeFile);
                std::string code;
                if (!std::getline(file, code) || code.empty() || parts.RoomIdInput == nullptr) break;
                parts.RoomIdInput->SetText(code);
                if (RoomPilotPress(parts.JoinButton)) next("pasted the room code " + code + " and pressed join");
            }
            break;
        case 4:  // in the room: the host hands its code on; the guest gets ready
            if (_screens->PublicRoomWarningShown() && RoomPilotPress(parts.PublicRoomContinue)) {
                RoomPilotSay("pressed continue");
                break;
            }
            if (!snapshot || snapshot->RoomId().empty()) break;
            if (pilot.Host) {
                // The code the room line shows and a player copies (the platform's room id is not typed).
                const auto code = App::Controller::LobbyRoomCode::Encode(snapshot->RoomId());
                std::ofstream(pilot.CodeFile) << code << "\n";
                next("in room " + snapshot->RoomId() + " (code " + code + ")");
            } else if (room != nullptr && room->GameplayLoaded()) {
                next("joined the running store");  // a room whose store runs takes the player in at once
            } else if (pilot.QuitAt > 0) {
                // Leaves without getting ready, once the room page lists as many players as asked.
                if (snapshot->Players().size() >= static_cast<std::size_t>(pilot.QuitAt) &&
                    RoomPilotPress(parts.ExitButton)) {
                    RoomPilotSay("pressed 退出 in the room page");
                    pilot.Stage = RoomPilotDone;
                }
            } else if (!RoomShotStep(pilot, false)) {
                break;  // the room's lobby page is kept before the guest is ready, so the store cannot come first
            } else if (RoomPilotPress(parts.StartButton)) {
                next("pressed ready");
            }
            break;
        case 5:  // the host starts once the guest is ready (the room's page kept first); both wait for the store
            if (parts.PlayersText != nullptr && parts.PlayersText->Object().ActiveInHierarchy() &&
                parts.PlayersText->Text() != pilot.ListShown) {
                pilot.ListShown = parts.PlayersText->Text();
                std::string line = pilot.ListShown;
                std::replace(line.begin(), line.end(), '\n', '/');
                RoomPilotSay("the room page lists " + line);
            }
            if (room != nullptr && room->GameplayLoaded()) {
                next("the store is on screen");
            } else if (!pilot.Single && !RoomShotStep(pilot, false)) {
                break;
            } else if (pilot.Host && !pilot.Single && snapshot &&
                       snapshot->Players().size() >= static_cast<std::size_t>(pilot.Players) &&
                       RoomPilotSeconds(pilot.Since) > 2.0) {
                bool ready = true;
                for (const auto& player : snapshot->Players()) ready = ready && (player.IsOwner() || player.IsReady());
                if (ready && RoomPilotPress(parts.StartButton)) {
                    RoomPilotSay("pressed start");
                    pilot.Since = std::chrono::steady_clock::now();
                }
            }
            break;
        case 6:  // a short day in the store (its frame kept and a sale first, where asked), then leave
            if (room != nullptr && !RoomShotStep(pilot, true)) break;
            if (pilot.Rights.On && room != nullptr) pilot.Rights.Step(*room);
            if (pilot.ChatKeys && room != nullptr && !ChatKeysStep(pilot, *room)) break;
            if (pilot.Sell && room != nullptr) {
                RoomPilotSell(pilot, *room);
                break;
            }
            if (pilot.Look && room != nullptr) {
                RoomPilotLook(pilot, *room);
                break;
            }
            if (pilot.Copy && pilot.CopyStep < 3 && room != nullptr) {
                RoomPilotCopy(pilot, *room);
                break;
            }
            if (pilot.Social && room != nullptr) {
                RoomPilotSocial(pilot, *room);
                break;
            }
            if (pilot.Day && room != nullptr) {
                RoomPilotDay(pilot, *room);
                break;
            }
            if (room != nullptr && (pilot.Sold || (pilot.Alone && !pilot.HoldingSaid)) &&
                RoomPilotSeconds(pilot.HoldingAt) >= 1.0) {
                if (const auto holding = RoomPilotHolding(*room); !holding.empty()) {
                    RoomPilotSay("the store holds " + holding);
                    pilot.HoldingSaid = true;
                    pilot.HoldingAt = std::chrono::steady_clock::now();
                }
            }
            if (RoomPilotSeconds(pilot.Since) >= pilot.PlaySeconds && !pilot.LeaveWhen.empty()) {
                std::error_code error;
                if (!std::filesystem::exists(pilot.LeaveWhen, error)) {
                    if (!pilot.StaySaid) {
                        RoomPilotSay("staying until " + pilot.LeaveWhen.string() + " is there");
                        pilot.StaySaid = true;
                    }
                    break;
                }
            }
            if (RoomPilotSeconds(pilot.Since) >= pilot.PlaySeconds && _controller->Operations().LeaveSession) {
                next("leaving the room");
                static_cast<void>(_controller->Operations().LeaveSession());
            }
            break;
        case 7:  // the room's departure ends in the lobby
            if (_controller->RuntimeHandle() == nullptr && !_controller->IsTransitionInProgress()) {
                next("back in the lobby");
                if (pilot.Rights.JoinAgain()) {
                    pilot.Stage = 1;  // the same room again, to stay in it
                    pilot.LeaveWhen.clear();
                    pilot.PlaySeconds = 600.0;
                    RoomPilotSay("joining the room again");
                }
            }
            break;
        case 8:  // the leaderboards, where asked
            if (!pilot.Boards || BoardsPilotStep(pilot)) pilot.Stage = RoomPilotDone;
            break;
        default:
            break;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
