/*
 * Gives pilots one view of a store that comes from either of two sources: _own when it is set,
 * otherwise _room. Each accessor makes that choice anew on every call and stores nothing, so a
 * room's parts can appear or go between calls. With _own null, _room is used unchecked and must be
 * set. Present tells whether there is a store to work with.
 */
#include "room/game_pilot_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Returns a reference, so a room's store must exist: check Present first, as a null Store() would
// be dereferenced here.
Session::StoreScene::StoreScene& GamePilotStore::Scene() const {
    return _own != nullptr ? _own->Scene() : *_room->Store();
}

Session::StoreRoom::StoreRoomPlayers* GamePilotStore::Players() const {
    return _own != nullptr ? _own->Players() : _room->Players();
}

const Session::StoreRoom::StoreRoomDevice* GamePilotStore::Device() const {
    return _own != nullptr ? _own->Device() : _room->Device();
}

Session::StoreRoom::StoreRoomInteraction* GamePilotStore::Interaction() const {
    if (_own != nullptr) return _own->Interaction();
    return _room->Device() != nullptr ? _room->Device()->Interaction() : nullptr;
}

// The room's UI parts are reached through Ui(), which may be null; this accessor and the similar
// ones below then give null, so callers must check each time.
GameHud* GamePilotStore::Hud() const {
    if (_own != nullptr) return _own->Hud();
    return _room->Ui() != nullptr ? &_room->Ui()->Hud() : nullptr;
}

GamePointer* GamePilotStore::Pointer() const {
    if (_own != nullptr) return _own->Pointer();
    return _room->Ui() != nullptr ? &_room->Ui()->Pointer() : nullptr;
}

GamePricing* GamePilotStore::Pricing() const {
    if (_own != nullptr) return _own->Pricing();
    return _room->Ui() != nullptr ? &_room->Ui()->Pricing() : nullptr;
}

GameTablet* GamePilotStore::Tablet() const {
    if (_own != nullptr) return _own->Tablet();
    return _room->Ui() != nullptr ? &_room->Ui()->Tablet() : nullptr;
}

GameConstruction* GamePilotStore::Construction() const {
    if (_own != nullptr) return _own->Construction();
    return _room->Ui() != nullptr ? &_room->Ui()->Construction() : nullptr;
}

GameTutorial* GamePilotStore::Tutorial() const {
    if (_own != nullptr) return _own->Tutorial();
    return _room->Ui() != nullptr ? &_room->Ui()->Tutorial() : nullptr;
}

std::string GamePilotStore::PlayerId() const {
    if (_own != nullptr) return _own->PlayerId();
    // As the room's store UI names the local player.
    const auto* device = _room->Device();
    // Without a device there is no name yet, and the result is empty.
    if (device == nullptr) return {};
    std::string id = device->Store() != nullptr ? device->Store()->LocalPlayerId() : std::string();
    // The store's own id wins; the device settings' id stands in while there is no store or its id
    // is empty.
    return id.empty() ? device->Settings().PlayerId : id;
}

bool GamePilotStore::IsHost() const {
    if (_own != nullptr) return _own->IsHost();
    // A room without a device counts as not hosting.
    return _room->Device() != nullptr && _room->Device()->IsHost();
}

const GameDeparture* GamePilotStore::Departure() const {
    return _own != nullptr ? _own->Departure() : _room->Departure();
}

bool GamePilotStore::Present() const {
    // An own store is present from the start, whereas a room needs both its gameplay loaded and a
    // store, which also makes Scene usable.
    return _own != nullptr || (_room->GameplayLoaded() && _room->Store() != nullptr);
}

}  // namespace Quorvane::Pellowick::Apps::Game
