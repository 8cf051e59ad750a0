#include "app/controller/game_application_mode.hpp"

#include <array>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

constexpr std::array<std::string_view, 11> DirectStorePrefixes = {
    "--pwk-join=",         "--pwk-port=",          "--pwk-bot=",        "--pwk-bot-guests=",
    "--pwk-day-seconds=",  "--pwk-save-dir=",      "--pwk-player-id=",  "--pwk-screenshot-when=",
    "--pwk-input-pilot=",  "--pwk-guests-manage=", "--pwk-boss-calls="};

// Where a pilot's screenshots go: the pilot's own switch, with the direct store's pilot or the lobby's, so it
// chooses no start-up mode.
constexpr std::string_view PilotScreenshots = "--pwk-input-pilot-screenshots=";

// The development builds' switches that shape a store the lobby enters too (a prepared store, the activities
// open, a special event) or drive the window tests' pilots and captures: a packaged build reads none of them.
constexpr std::array<std::string_view, 10> DevelopmentStoreSwitches = {
    "--pwk-prepared-store=",   "--pwk-activities",   "--pwk-special-event=", "--pwk-effect-shots=",
    "--pwk-look-shots=",       "--pwk-day-shots=",   "--pwk-lobby-pilot=",   "--pwk-lobby-pilot-leave=",
    "--pwk-lobby-pilot-plan=", "--pwk-panels-pilot"};

// A switch ending in '=' takes a value after it; the others stand alone.
bool IsDevelopmentStoreSwitch(std::string_view argument) noexcept {
    for (const auto name : DevelopmentStoreSwitches) {
        if (name.ends_with('=') ? argument.starts_with(name) : argument == name) return true;
    }
    return false;
}

bool IsDevelopmentGuestSwitch(std::string_view argument) noexcept {
    return argument == GameStartupSwitches::DevelopmentGuest || argument == GameStartupSwitches::LocalGuest;
}

// The interactive guest's own switches, which the direct store start also knows.
bool IsLocalGuestOption(std::string_view argument) noexcept {
    return argument.starts_with("--pwk-player-id=") || argument.starts_with("--pwk-port=") ||
           argument.starts_with("--pwk-guest-count=");
}

bool IsDevelopmentSwitch(std::string_view argument) noexcept {
    return argument == GameStartupSwitches::Offline || argument == GameStartupSwitches::TestBench ||
           IsDevelopmentGuestSwitch(argument) || GameStartupSwitches::IsDirectStoreSwitch(argument) ||
           argument.starts_with(PilotScreenshots) || argument.starts_with(GameStartupSwitches::LobbyDaySeconds) ||
           IsDevelopmentStoreSwitch(argument);
}

}  // namespace

std::string_view ModeName(GameApplicationMode mode) noexcept {
    switch (mode) {
        case GameApplicationMode::None: return "None";
        case GameApplicationMode::Production: return "Production";
        case GameApplicationMode::Offline: return "Offline";
        case GameApplicationMode::TestBench: return "TestBench";
        case GameApplicationMode::DevelopmentGuest: return "DevelopmentGuest";
        case GameApplicationMode::DirectStore: return "DirectStore";
    }
    return "Unknown";
}

GameApplicationMode GameApplicationModeSelector::Select(const GameStartupFlags& flags) {
    const std::array<std::pair<bool, GameApplicationMode>, 5> order = {{
        {flags.Production, GameApplicationMode::Production},
        {flags.Offline, GameApplicationMode::Offline},
        {flags.TestBench, GameApplicationMode::TestBench},
        {flags.DevelopmentGuest, GameApplicationMode::DevelopmentGuest},
        {flags.DirectStore, GameApplicationMode::DirectStore},
    }};
    GameApplicationMode selected = GameApplicationMode::None;
    int set = 0;
    for (const auto& [flag, mode] : order) {
        if (!flag) continue;
        if (++set == 1) selected = mode;
    }
    if (set > 1) throw Foundation::InvalidOperationError(MutuallyExclusiveMessage);
    return selected;
}

bool GameStartupSwitches::IsDirectStoreSwitch(std::string_view argument) noexcept {
    if (argument == DirectStore) return true;
    for (const auto prefix : DirectStorePrefixes) {
        if (argument.starts_with(prefix)) return true;
    }
    return false;
}

GameStartupFlags GameStartupSwitches::Read(const std::vector<std::string>& arguments, bool developmentBuild) {
    GameStartupFlags flags;
    if (!developmentBuild) return flags;
    for (const std::string& argument : arguments) {
        flags.DevelopmentGuest = flags.DevelopmentGuest || IsDevelopmentGuestSwitch(argument);
    }
    for (const std::string& argument : arguments) {
        flags.Offline = flags.Offline || argument == Offline;
        flags.TestBench = flags.TestBench || argument == TestBench;
        // A development guest's player id and port are its own.
        const bool guestOption = flags.DevelopmentGuest && IsLocalGuestOption(argument);
        flags.DirectStore = flags.DirectStore || (!guestOption && IsDirectStoreSwitch(argument));
    }
    return flags;
}

std::vector<std::string> GameStartupSwitches::WithoutDevelopmentSwitches(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (const std::string& argument : arguments) {
        if (!IsDevelopmentSwitch(argument)) kept.push_back(argument);
    }
    return kept;
}

}  // namespace Quorvane::Pellowick::App::Controller
