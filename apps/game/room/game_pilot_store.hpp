#pragma once

// The store a pilot or the room's status line reads: the window's own store, or the store of the room the lobby
// runs.

#include <string>

#include "room/game_room_composition.hpp"
#include "store/game_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The store the pilot plays: the window's own, or the store of the room the lobby runs (while its gameplay scene is
// loaded: the pilot goes before the room's scene does).
class GamePilotStore {
public:
    GamePilotStore(GameStore& store) : _own(&store) {}            // NOLINT(google-explicit-constructor)
    GamePilotStore(GameRoomComposition& room) : _room(&room) {}  // NOLINT(google-explicit-constructor)

    Session::StoreScene::StoreScene& Scene() const;
    Session::StoreRoom::StoreRoomPlayers* Players() const;
    const Session::StoreRoom::StoreRoomDevice* Device() const;
    Session::StoreRoom::StoreRoomInteraction* Interaction() const;
    GameHud* Hud() const;
    GamePointer* Pointer() const;
    GamePricing* Pricing() const;
    GameTablet* Tablet() const;
    GameConstruction* Construction() const;
    GameTutorial* Tutorial() const;
    std::string PlayerId() const;
    // The local device hosts the store (a room's host, or the window's own store unless it joined one).
    bool IsHost() const;
    // The store's last departure (null before the first began).
    const GameDeparture* Departure() const;
    // The store is there to play: always the window's own; a room's while its gameplay scene is loaded.
    bool Present() const;
    // The window's own store; null for a room's.
    GameStore* Own() const noexcept { return _own; }
    // The lobby's room; null for the window's own store.
    GameRoomComposition* Room() const noexcept { return _room; }

private:
    GameStore* _own = nullptr;
    GameRoomComposition* _room = nullptr;
};

}  // namespace Quorvane::Pellowick::Apps::Game
