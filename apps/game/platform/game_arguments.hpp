#pragma once

// The game's switches and the texts whose glyphs the window's font bakes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/game_test_switches.hpp"
#include "store/game_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Settings: the settings panel, opened from its launcher as a player would (Escape frees the mouse, a click on
// the launcher).
enum class CaptureMoment { Frame, Customers, Summary, Settings, Gm };

struct GameCaptureOptions {
    std::int32_t Frames = 0;  // 0: run until the window closes
    std::optional<std::filesystem::path> Screenshot;
    CaptureMoment When = CaptureMoment::Frame;
};

struct GameArguments {
    // Store.DaySeconds comes from --pwk-day-seconds= (which starts the store at once) or from
    // --pwk-lobby-day-seconds= (development builds: the business day of every store the lobby enters). The lobby's
    // switches (that one and the lobby pilot's) are refused beside one that starts without the lobby.
    GameStoreOptions Store;
    GameCaptureOptions Capture;
    // --pwk-input-pilot=store-day|box-prompt: the input pilot plays (--pwk-input-pilot-screenshots=DIR keeps its steps).
    std::optional<GamePilotOptions> Pilot;
    // --pwk-lobby-pilot=SLOT (1 to 3): the lobby's buttons pressed as a player would, from sign-in to that store
    // slot (a development build's lobby test).
    std::optional<std::int32_t> LobbyPilotSlot;
    // --pwk-lobby-pilot-leave=SECONDS (1 to 600): the first store the pilot enters is left for the lobby after
    // that long, and the pilot then enters it again.
    std::optional<std::int32_t> LobbyPilotLeaveSeconds;
    // --pwk-panels-pilot (beside --pwk-lobby-pilot=): the leaderboards, then the store's coupon panel, opened and
    // closed by 关闭 and by Escape before the lobby pilot goes on (game_panels_pilot.hpp).
    bool PanelsPilot = false;
    // --pwk-effect-shots=DIR: the first particle effect shown is captured with and without its particles
    // (game_effect_capture.hpp).
    std::optional<std::filesystem::path> EffectShots;
    // --pwk-look-shots=bubble|outline|pumpkin|passer-by|ghost:DIR: the first time that look shows it is captured with
    // and without it (game_look_capture.hpp).
    std::optional<GameLookShots> LookShots;
    // --pwk-day-shots=DIR: the store day's sky and street lamps at noon and after dusk, from the pavement
    // (game_day_capture.hpp).
    std::optional<std::filesystem::path> DayShots;
    // --pwk-special-event=ID (development builds): the host starts that special event once its day is open
    // (game_event_switch.hpp).
    std::string SpecialEvent;
};

// --help or -h among the arguments: the game prints GameUsage() and ends.
bool AsksForHelp(const std::vector<std::string>& arguments);
// The switches the game takes, one a line, and the keys it plays with.
std::string GameUsage();

// None with `error` for a malformed switch; unknown switches are left to the engine.
std::optional<GameArguments> ParseGameArguments(const std::vector<std::string>& arguments, std::string& error);

// The glyphs to bake: every character beyond ASCII of the packaged content and of the game's sources, so
// every table's and every source's text draws in glyphs of the font.
std::vector<std::string> GameFontTexts();

}  // namespace Quorvane::Pellowick::Apps::Game
