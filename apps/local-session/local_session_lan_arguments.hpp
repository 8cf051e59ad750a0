#pragma once

// The local-network switches of the command line: taken while the arguments
// are read, checked once the role is known.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "local_session_arguments.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

struct LanSwitches {
    bool Host = false;
    bool Join = false;
    std::optional<std::string> HostValue;  // ADDR[:PORT]
    std::optional<std::string> JoinValue;  // ADDR[:PORT][/ROOM]
    std::optional<std::string> Discovery;
    std::optional<std::string> Room;
    bool Poses = false;
};

// True when `argument` is a local-network switch (taken into `switches`).
bool TakeLanSwitch(std::string_view argument, LanSwitches& switches);

// Fills the local-network role's fields of `parsed` (Role already LanHost or LanGuest); false with `error`.
// `port` and `guestCount` are --pwk-port= and --pwk-guest-count= when given.
bool ApplyLanSwitches(const LanSwitches& switches, std::optional<std::int32_t> port,
                      std::optional<std::int32_t> guestCount, LocalSessionArguments& parsed, std::string& error);

}  // namespace Quorvane::Pellowick::Apps::LocalSession
