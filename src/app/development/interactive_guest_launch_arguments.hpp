#pragma once

// The command line of an interactive development guest: which player it is, the local host's port and how many
// guests the session has.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::App::Development {

struct InteractiveGuestLaunchArguments {
    static constexpr std::string_view GuestSwitch = "--pwk-local-guest";
    static constexpr std::string_view PlayerIdPrefix = "--pwk-player-id=";
    static constexpr std::string_view PortPrefix = "--pwk-port=";
    static constexpr std::string_view GuestCountPrefix = "--pwk-guest-count=";
    static constexpr std::int32_t MinimumPort = 1024;
    static constexpr std::int32_t MaximumPort = 65535;
    static constexpr std::int32_t MinimumGuests = 1;
    static constexpr std::int32_t MaximumGuests = 3;

    std::string PlayerId;
    std::int32_t Port = 0;
    std::int32_t GuestCount = 0;

    // Every switch is required: the guest switch, a player id that is not blank, a port of 1024 to 65535 and a
    // guest count of 1 to 3. Later occurrences override earlier ones; a number that does not parse counts as 0.
    static std::optional<InteractiveGuestLaunchArguments> TryParse(const std::vector<std::string>& arguments);

    // The room's players as a guest's scene expects them: the host, then "guest-1" up to the guest count.
    std::vector<std::string> RoomPlayers(std::string_view hostPlayerId) const;
};

}  // namespace Quorvane::Pellowick::App::Development
