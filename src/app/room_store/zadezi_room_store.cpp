#include "app/room_store/zadezi_room_store.hpp"

#include <utility>

#include "app/directory/lobby_extension/zadezi_lobby_room_extension_impl.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::RoomStore {

std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> ZadEziRoomStore::MakeLobby() {
    auto lobby = std::make_shared<Lobby::ZadEziLobbyRuntimeModule>(
        [](Runtime::IZadEziLobbyFlowHost& host) { return Directory::MakeZadEziLobbyRoomExtension(host); });
    lobby->AllowRoomReconnect = true;
    return lobby;
}

ZadEziRoomStore::ZadEziRoomStore(Session::StoreRoom::StoreRoomDevice& device, ZadEziRoomStoreSettings settings,
                                 std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> lobby)
    : _lobby(lobby ? std::move(lobby) : MakeLobby()) {
    if (settings.PlatformOptions == nullptr) {
        throw Foundation::ArgumentNullError("platformOptions");
    }
    const bool host = device.IsHost();
    device.ComposeThrough([&](Session::StoreRoom::StoreRoomDevice::CompositionParts parts) {
        // The lobby first, then the store's modules and the caller's.
        Runtime::ZadEziRuntimeFactory::ModuleList modules{_lobby};
        modules.insert(modules.end(), parts.Modules.begin(), parts.Modules.end());
        modules.insert(modules.end(), settings.Modules.begin(), settings.Modules.end());
        // The room gives the player ids when the game session is activated.
        parts.Options->LocalPlayerId.clear();
        parts.Options->AuthorityPlayerId.clear();
        _handle = host ? Runtime::ZadEziRuntimeFactory::CreateHostLobby(
                             *settings.PlatformOptions, parts.Options, parts.ConfigureAuthority,
                             parts.ConfigureReplica, std::nullopt, modules, std::move(settings.Facade),
                             settings.Platform, settings.Profile, settings.Clock)
                       : Runtime::ZadEziRuntimeFactory::CreateGuestLobby(
                             *settings.PlatformOptions, parts.Options, parts.ConfigureReplica, std::nullopt, modules,
                             std::move(settings.Facade), settings.Platform, settings.Profile, settings.Clock);
        _handle->SetPublicRoom(host && settings.PublicRoom);
        if (host) {
            // The room gives the host its player id as it activates the session: the store's sessions take it
            // before the authority activates (the inventory's box simulation host is fixed from then on).
            _preparingHost = _handle->PreparingHostSession().Subscribe([&device](const std::string& playerId) {
                device.Inventory()->RefreshLocalPlayerId(playerId);
                device.Economy()->RefreshLocalPlayerId(playerId);
                device.Store()->RefreshLocalPlayerId(playerId);
            });
        }
        _lobby->Bind(_handle.get());
        return _handle->Composition();
    });
}

}  // namespace Quorvane::Pellowick::App::RoomStore
