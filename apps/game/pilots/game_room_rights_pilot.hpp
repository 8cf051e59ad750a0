#pragma once

// The room pilot's rights plan (PELLOWICK_ROOM_PILOT_RIGHTS, development builds, a test's input script). In the
// store the player opens the room players panel from its launcher and keeps it open; with "grant" the host presses
// the 可售卖 toggle of the first other player's row once, as soon as it is usable. Every window then says what it
// shows whenever that changes: each row's toggle (on or off) and whether its own store lets it sell, as
// "pellowick-game: room pilot: rights: <id>=on|off,...; may sell: yes|no". With "rejoin" a player back in the
// lobby after leaving the room joins it again once (the same room code), and stays.

#include <chrono>
#include <string>

namespace Quorvane::Pellowick::Apps::Game {

class GameRoomComposition;

struct GameRoomRightsPilot {
    bool On = false;      // the plan runs
    bool Grant = false;   // the host grants the other player the selling right once
    bool Rejoin = false;  // back in the lobby, the player joins the room again once
    bool Granted = false;
    bool Rejoined = false;
    std::string Said;  // the last line said
    std::chrono::steady_clock::time_point Opened;  // the last press of the launcher

    // The plan PELLOWICK_ROOM_PILOT_RIGHTS asks for: "grant" (the host only), "watch" or "rejoin".
    static GameRoomRightsPilot FromEnvironment(bool host);
    // One step in the store: the panel kept open, the toggle pressed where asked, the rights said as they change.
    void Step(GameRoomComposition& room);
    // Back in the lobby: true once, when the player is to join the room again.
    bool JoinAgain();
};

}  // namespace Quorvane::Pellowick::Apps::Game
