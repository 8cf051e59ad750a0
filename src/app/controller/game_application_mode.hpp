#pragma once

// The application's start-up modes and the switches that choose them. A plain start is Production (the lobby); a
// development build also knows the development modes, each chosen by its own switch, and today's direct store
// start, chosen by --pwk-store or by any of the store's own switches. A packaged build reads no development switch.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::App::Controller {

// Stored as a 32-bit integer.
enum class GameApplicationMode : std::int32_t {
    None = 0,              // nothing starts; scenes are only bound
    Production = 1,        // the production configuration of the first scene starts the lobby
    Offline = 2,           // the offline development launcher
    TestBench = 3,         // nothing starts
    DevelopmentGuest = 4,  // the interactive development guest launcher
    DirectStore = 5,       // the store starts at once, as the window always did
};

// The mode's name for logs and messages ("Production", ...).
std::string_view ModeName(GameApplicationMode mode) noexcept;

// Which modes asked to be started.
struct GameStartupFlags {
    bool Production = false;        // the first scene holds a production configuration
    bool Offline = false;           // --pwk-offline
    bool TestBench = false;         // --pwk-test-bench
    bool DevelopmentGuest = false;  // --pwk-dev-guest or --pwk-local-guest
    bool DirectStore = false;       // --pwk-store, or a switch of the direct store start
};

class GameApplicationModeSelector final {
public:
    static constexpr const char* MutuallyExclusiveMessage = "Application startup modes are mutually exclusive.";

    // InvalidOperationError MutuallyExclusiveMessage when two or more flags are set; otherwise the set flag's mode
    // (in the order production, offline, test bench, development guest, direct store), or None.
    static GameApplicationMode Select(const GameStartupFlags& flags);
};

// The development switches on a command line.
class GameStartupSwitches final {
public:
    static constexpr std::string_view Offline = "--pwk-offline";
    static constexpr std::string_view TestBench = "--pwk-test-bench";
    static constexpr std::string_view DevelopmentGuest = "--pwk-dev-guest";
    // The interactive guest's own marker; with either, --pwk-player-id= and --pwk-port= are the guest's.
    static constexpr std::string_view LocalGuest = "--pwk-local-guest";
    static constexpr std::string_view DirectStore = "--pwk-store";
    // The business day of the stores the lobby enters (the lobby still starts); a packaged build drops it.
    static constexpr std::string_view LobbyDaySeconds = "--pwk-lobby-day-seconds=";

    // Whether `argument` belongs to the direct store start (--pwk-store, --pwk-join=, --pwk-port=, --pwk-bot=,
    // --pwk-bot-guests=, --pwk-day-seconds=, --pwk-save-dir=, --pwk-player-id=, --pwk-screenshot-when=,
    // --pwk-input-pilot=, --pwk-guests-manage=, --pwk-boss-calls=); --pwk-input-pilot-screenshots= is not one (the
    // lobby pilot's plan takes it too).
    static bool IsDirectStoreSwitch(std::string_view argument) noexcept;

    // The development flags of `arguments`; all false unless `developmentBuild`. Production is never set here:
    // the first scene decides it.
    static GameStartupFlags Read(const std::vector<std::string>& arguments, bool developmentBuild);

    // `arguments` without the development switches (what a packaged build passes on).
    static std::vector<std::string> WithoutDevelopmentSwitches(const std::vector<std::string>& arguments);
};

}  // namespace Quorvane::Pellowick::App::Controller
