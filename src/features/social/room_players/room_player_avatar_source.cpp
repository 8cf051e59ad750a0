/*
 * Decides which avatar addresses may be downloaded and hands back the one to fetch.
 */
#include "features/social/room_players/room_player_avatar_source.hpp"

#include "features/social/shared/room_player_rules.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

std::string RoomPlayerAvatarSource::Admit(std::string_view address) const {
    if (_localTestPort != 0) {
        // The slash after the port completes the prefix, so that port 80 does not also match 8080.
        const std::string local = "http://127.0.0.1:" + std::to_string(_localTestPort) + "/";
        if (address.starts_with(local) && address.find_first_of(" \r\n#@\\") == std::string_view::npos) {
            return std::string(address);
        }
    }
    return Shared::RoomPlayerAvatarUrl::Normalize(address);
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
