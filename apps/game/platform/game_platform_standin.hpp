#pragma once

// The platform the lobby signs in to: one platform stand-in (pellowick-platform-standin, on 127.0.0.1 only) serves
// every game of the user on the machine. Its state folder is the data folder's "platform-standin" (made 0700):
// "accounts.json" there lists one account per profile (game_standin_accounts.hpp) and "daemon.json", written by
// the stand-in itself (0600), names its process and port. The first game finds the stand-in named there, checked
// to be alive (its process runs, the port listens for this user, a log-in probe is answered as the stand-in
// answers), or starts one detached (its own session, its output in "daemon.log"), which outlives the game that
// started it and ends a minute after its last connection, or once "daemon.json" no longer names it. The finding and
// starting run under a lock ("daemon.lock"), so that games starting together share one. When a stand-in answers
// at PELLOWICK_STANDIN_PORT (with PELLOWICK_STANDIN_ACCOUNT and _TOKEN) the game uses that one instead.

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/game_online_platform_factory.hpp"
#include "platform/game_profile_cards.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePlatformStandin final {
public:
    // `state`: the stand-in's state folder; `account`: the player's account id there (a valid profile name).
    GamePlatformStandin(std::filesystem::path executable, std::filesystem::path state, std::string account);
    GamePlatformStandin(const GamePlatformStandin&) = delete;
    GamePlatformStandin& operator=(const GamePlatformStandin&) = delete;

    // The kit of the machine's stand-in (found or started now) signed in as the account; IoError when none works.
    App::Services::GamePlatformKit Connect();
    // Whether this game started the stand-in it uses.
    bool Started() const noexcept { return _started; }
    // The profile cards the connected kit shows, for the room's store to draw (the latest connection's).
    const std::shared_ptr<GameProfileCards>& ProfileCards() const noexcept { return _cards; }

    // $XDG_DATA_HOME/pellowick/platform-standin (else under ~/.local/share); empty without a home.
    static std::filesystem::path DefaultState();

private:
    int FindOrStart();
    int Start();

    std::filesystem::path _executable;
    std::filesystem::path _state;
    std::string _account;
    bool _started = false;
    std::shared_ptr<GameProfileCards> _cards = std::make_shared<GameProfileCards>();
};

}  // namespace Quorvane::Pellowick::Apps::Game
