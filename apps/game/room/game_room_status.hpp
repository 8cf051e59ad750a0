#pragma once

// The room as this window sees it, written to the terminal each time it changes (checked every CheckEveryFrames
// rendered frames): the players the room's replica names (the host and every player the host let manage the
// store) and which of the others the scene draws as figures (a body with an active renderer, placed at the poses
// its device sends), and the pairs of players (the local one among them) standing closer than ApartMetres on
// the floor, one inside the other's figure.
//   pellowick-game: room players host,player-1a2b...,player-3c4d...; figures drawn player-1a2b...,player-3c4d...;
//   overlapping -
// A second line says what this window sees of the others and of what was built: each other player's name plate
// (its text while the plate is shown, "hidden" while it is out of view), the players whose figures carry something
// in their hands, and every shelf the store has beyond its packaged ones with how many of its lanes show a price
// label.
//   pellowick-game: sees plates host=店主; carrying host; built shelves shelf.built.1a2b(6/6 labels)
// A test reads them in place of the pixels. The window's own store and a room's (while its gameplay scene is
// loaded) say them alike. Main thread only.

#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "room/game_pilot_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameRoomStatus {
public:
    static constexpr int CheckEveryFrames = 30;
    // Two players' capsules (0.3 m in radius) touch closer than this.
    static constexpr float ApartMetres = 0.6f;

    // The store (a started one of the window's own, or a room's) must outlive this.
    GameRoomStatus(Engine::EngineInstance& engine, GamePilotStore store);
    GameRoomStatus(const GameRoomStatus&) = delete;
    GameRoomStatus& operator=(const GameRoomStatus&) = delete;

    // The line for the room now, without the program's prefix; "-" for an empty list. Every list sorted.
    static std::string Line(const GamePilotStore& store);
    // The sight line, without the program's prefix; "-" for an empty list.
    static std::string SightLine(const GamePilotStore& store);

private:
    GamePilotStore _store;
    Foundation::Subscription _frame;
    int _frames = 0;
    std::string _last;
    std::string _lastSight;
};

}  // namespace Quorvane::Pellowick::Apps::Game
