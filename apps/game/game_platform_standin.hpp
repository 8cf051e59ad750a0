#pragma once

// The platform the lobby signs in to. When a platform stand-in already answers at PELLOWICK_STANDIN_PORT the game
// uses it; otherwise it starts its own (pellowick-platform-standin, which listens on 127.0.0.1 only) over a state
// folder of the player's own, with one account for the player, and stops it when the game ends.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "app/services/game_online_platform_factory.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePlatformStandin final {
public:
    // `state`: the folder of the started stand-in (its accounts.json is made once, readable by the user only);
    // `account`: the player's account id there (a valid profile name).
    GamePlatformStandin(std::filesystem::path executable, std::filesystem::path state, std::string account);
    GamePlatformStandin(const GamePlatformStandin&) = delete;
    GamePlatformStandin& operator=(const GamePlatformStandin&) = delete;
    // Stops the stand-in this game started.
    ~GamePlatformStandin();

    // The kit of the reachable stand-in, else of one started now; IoError when neither works.
    App::Services::GamePlatformKit Connect();
    // Whether this game started the stand-in it uses.
    bool Started() const noexcept { return _pid > 0; }

    // $XDG_DATA_HOME/pellowick/platform-standin/<account> (else under ~/.local/share); empty without a home.
    static std::filesystem::path DefaultState(const std::string& account);

private:
    std::string AccountToken();
    int Start();

    std::filesystem::path _executable;
    std::filesystem::path _state;
    std::string _account;
    pid_t _pid = -1;
    int _port = 0;
};

}  // namespace Quorvane::Pellowick::Apps::Game
