#pragma once

// Tests only: admits the plain-http addresses of one local test server (http://127.0.0.1:<port>/...) besides
// what the address rule admits, so that avatar downloads run against Engine::Web::Testing::LocalHttpServer.

#include <cstdint>
#include <memory>

#include "features/social/room_players/room_player_avatar_source.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI::Testing {

struct RoomPlayerAvatarSourceSeam {
    static std::shared_ptr<RoomPlayerAvatarSource> AdmittingLocalServer(Engine::Web::WebClient* client,
                                                                        std::uint16_t port) {
        auto source = std::make_shared<RoomPlayerAvatarSource>(client);
        source->_localTestPort = port;
        return source;
    }
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI::Testing
