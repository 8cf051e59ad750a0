#pragma once

// The room pilot's script (game_lobby_room_pilot.cpp): the multiplayer road pressed by the lobby as a player would.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "pilots/game_room_rights_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameInputPilot;

struct GameLobbyRoomPilot {
    bool Host = true;
    bool Single = false;  // single player's room of one, played as its host
    std::filesystem::path CodeFile;  // the room code, written by the host, read by the guest
    double PlaySeconds = 20.0;
    std::int32_t Stage = 0;
    std::chrono::steady_clock::time_point Since;  // the last step
    double Reported = 0.0;                        // the last wait reported, seconds after Since
    // PELLOWICK_ROOM_PILOT_QUIT=N: a guest leaves the room page with 退出, not ready, once N players are listed
    // there, then presses nothing more. Waiting in the room page for the start, a window says its list as it changes.
    std::int32_t QuitAt = 0;
    std::string ListShown;  // the room page's player list last said
    // The friends' road: the host's room is for friends, the guest joins it from the 好友房间 tab; an onlooker
    // only says whether that tab lists the host's room.
    bool Friends = false;
    bool Onlooker = false;
    std::string Listed;                             // what the 好友房间 tab listed when last said
    std::chrono::steady_clock::time_point Pressed;  // the last press on the tab or its 刷新
    std::int32_t Refreshes = 0;                     // 刷新 presses on the tab
    // The host sells once in the room's store before its day goes on (PELLOWICK_ROOM_PILOT_SELL=1): the input
    // pilot's sale plan, done once `SaleDone` is asked to stop; then what the store and the player's progress
    // hold is said each second. Alone (PELLOWICK_ROOM_PILOT_ALONE=1) the host starts without a guest and says it
    // once the store is on screen.
    bool Sell = false;
    bool Alone = false;
    std::int32_t Players = 2;  // the host starts once this many are in the room, all ready (PELLOWICK_ROOM_PILOT_PLAYERS)
    std::shared_ptr<GameInputPilot> Seller;
    std::stop_source SaleDone;
    bool Sold = false;
    bool HoldingSaid = false;
    std::chrono::steady_clock::time_point HoldingAt;  // the last such line
    // Each window looks at the other player's figure before leaving (PELLOWICK_ROOM_PILOT_LOOK=1): the input
    // pilot's friend plan, done once `LookDone` is asked to stop.
    bool Look = false;
    std::shared_ptr<GameInputPilot> Looker;
    std::stop_source LookDone;
    // Once its time in the store is over, the player stays until this file exists (PELLOWICK_ROOM_PILOT_LEAVE_WHEN);
    // empty: it leaves then. `StaySaid`: the wait was said.
    std::filesystem::path LeaveWhen;
    bool StaySaid = false;
    // Back in the lobby, the player opens 排行榜 and says what the daily and then the total board show
    // (PELLOWICK_ROOM_PILOT_BOARDS=1).
    bool Boards = false;
    std::int32_t BoardsSaid = 0;  // 1 once the daily board was said
    // In the store, the player opens the room players panel from its launcher and presses 复制房间码, then says
    // what the clipboard holds (PELLOWICK_ROOM_PILOT_COPY=1). `CopyStep`: 0 launcher, 1 copy, 2 said, 3 done.
    bool Copy = false;
    std::int32_t CopyStep = 0;
    // In the store, the room social plan of the input pilot (the roster, the other player's profile card, 邀请好友)
    // runs once (PELLOWICK_ROOM_PILOT_SOCIAL=1), done once `SocialDone` is asked to stop.
    bool Social = false;
    bool Fight = false;  // PELLOWICK_ROOM_PILOT_SOCIAL=fight: the fight and chat plans instead
    std::shared_ptr<GameInputPilot> Socializer;
    std::stop_source SocialDone;
    // In the store, the input pilot's friends' day plan (the host's or the guest's) plays one business day to the
    // next day's preparation (PELLOWICK_ROOM_PILOT_DAY=1), done once `DayDone` is asked to stop.
    bool Day = false;
    std::shared_ptr<GameInputPilot> DayPlayer;
    std::stop_source DayDone;
    // PELLOWICK_ROOM_PILOT_SHOTS=DIR: the window's frame is kept in the room's lobby page before the store starts
    // (DIR/room-lobby.png: a guest keeps it before it gets ready, a host before it starts) and once the store is on
    // screen (DIR/room-store.png), and what of the lobby's frame the store's still shows is said
    // (game_lobby_room_shots.cpp). `ShotStep`: 0 the lobby's frame wanted, 1 asked,
    // 2 kept, 3 the store's asked, 4 said; `ShotAsked`: the rendered frames when a frame was asked for.
    std::filesystem::path Shots;
    std::int32_t ShotStep = 0;
    std::int64_t ShotAsked = 0;
    std::vector<std::uint8_t> LobbyFrame;
    std::array<int, 4> RoomPanel{};  // the room panel's pixels in the lobby's frame: left, top, right, bottom
    // PELLOWICK_ROOM_PILOT_RIGHTS: the room players panel's selling rights as the window shows them
    // (game_room_rights_pilot.hpp).
    GameRoomRightsPilot Rights;
    // PELLOWICK_ROOM_PILOT_CHAT_KEYS=1: in the store the player clicks the chat open and into its input, types
    // letters that are shortcuts elsewhere with the window's own key events and says where they went, then, the
    // chat folded, presses B for construction mode (game_lobby_chat_keys_pilot.cpp). `ChatStep`: the step, 9 done.
    bool ChatKeys = false;
    std::int32_t ChatStep = 0;
    std::chrono::steady_clock::time_point ChatAt;  // the step's start
    std::chrono::steady_clock::time_point ChatTried;  // the last press
};

}  // namespace Quorvane::Pellowick::Apps::Game
