#pragma once

// Where the room's avatar pictures come from: the web client that downloads them and the rule that admits an
// avatar address (RoomPlayerAvatarUrl::Normalize: https on the platform's image hosts only, so a loopback or
// private address is never fetched). The tests' seam (testing/room_player_avatar_source_for_tests.hpp) also
// admits one local test server. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/web/web_client.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

namespace Testing {
struct RoomPlayerAvatarSourceSeam;
}

class RoomPlayerAvatarSource {
public:
    // Without a client nothing is downloaded. The client outlives every avatar image made over this source.
    explicit RoomPlayerAvatarSource(Engine::Web::WebClient* client) noexcept : _client(client) {}

    Engine::Web::WebClient* Client() const noexcept { return _client; }
    // The address to download for a player's avatar address; empty when it is refused.
    std::string Admit(std::string_view address) const;

private:
    friend struct Testing::RoomPlayerAvatarSourceSeam;

    Engine::Web::WebClient* _client;
    std::uint16_t _localTestPort = 0;  // only through the tests' seam
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
