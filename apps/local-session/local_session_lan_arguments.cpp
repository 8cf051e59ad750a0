/*
 * Turns the local-network command-line switches into session settings in two passes. TakeLanSwitch
 * collects raw text into a LanSwitches one argument at a time, without checking it;
 * ApplyLanSwitches later validates that text for the role already set in the parsed arguments,
 * through a host or a guest branch. The first problem found ends the check with a message in the
 * error string. Some fields may be written by then, so the result counts only when true comes
 * back.
 */
#include "local_session_lan_arguments.hpp"

#include <charconv>

#include "online/lan/lan_address.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

namespace Lan = Networking::Lan;

constexpr std::string_view LanHostSwitch = "--pwk-lan-host";
constexpr std::string_view LanJoinSwitch = "--pwk-lan-join";
// The trailing '=' is part of these two names, so the bare switch without a value is not taken.
constexpr std::string_view LanDiscoverySwitch = "--pwk-lan-discovery=";
constexpr std::string_view LanRoomSwitch = "--pwk-lan-room=";
constexpr std::string_view LanPosesSwitch = "--pwk-poses";
constexpr std::string_view DefaultRoomName = "Pellowick";
// The error texts below spell out 64 and 16, so change them together with these limits.
constexpr std::size_t MaxRoomNameBytes = 64;
constexpr std::size_t MaxDiscoveryTargets = 16;

// "--name" or "--name=value": true when it is the switch; the value when one follows.
bool TakeValued(std::string_view argument, std::string_view name, bool& seen, std::optional<std::string>& value) {
    // A bare switch clears a value left by an earlier one, so the last occurrence wins.
    if (argument == name) {
        seen = true;
        value.reset();
        return true;
    }
    // The size test must come before the index, and the '=' test keeps a longer name that merely
    // begins with this one from matching.
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
        seen = true;
        value = std::string(argument.substr(name.size() + 1));
        return true;
    }
    return false;
}

std::optional<std::int32_t> ParsePort(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "80x" stops early and is refused, as are an empty text
    // and a number beyond 32 bits. The port range is left to the callers.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool IsMulticast(std::uint32_t address) { return (address >> 28) == 0xE; }

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool FillHost(const LanSwitches& switches, std::int32_t port, LocalSessionArguments& parsed, std::string& error) {
    parsed.Port = port;
    if (switches.HostValue) {
        const std::string_view value = *switches.HostValue;
        const auto colon = value.rfind(':');
        const auto address = Lan::ParseDottedIpv4(value.substr(0, colon));
        const auto givenPort = colon == std::string_view::npos ? std::optional<std::int32_t>(port)
                                                               : ParsePort(value.substr(colon + 1));
        if (!address || *address == 0xFFFFFFFF || IsMulticast(*address) || !givenPort) {
            error = "--pwk-lan-host= takes ADDR[:PORT]: a dotted IPv4 address of this device (0.0.0.0: every "
                    "interface) and a port.";
            return false;
        }
        parsed.LanBindAddress = *address;
        parsed.Port = *givenPort;
    }
    // Checked after the override so that the range holds for either source of the port.
    if (parsed.Port != 0 && (parsed.Port < 1024 || parsed.Port > 65535)) {
        error = "A LAN host's port is 0 (a free port) or 1024 to 65535.";
        return false;
    }
    if (switches.Discovery) {
        error = "--pwk-lan-discovery= is for a LAN guest that searches.";
        return false;
    }
    return true;
}

bool FillGuest(const LanSwitches& switches, std::int32_t port, LocalSessionArguments& parsed, std::string& error) {
    // Applies even when the join value carries its own port.
    if (port < 1024 || port > 65535) {
        error = "A LAN guest's port is 1024 to 65535.";
        return false;
    }
    parsed.Port = port;
    if (switches.JoinValue) {
        const auto address = Lan::ParseLanAddress(*switches.JoinValue);
        if (!address) {
            error = "--pwk-lan-join= takes ADDR[:PORT][/ROOM]: a host's dotted IPv4 address, a port and a room id "
                    "of 32 hexadecimal digits.";
            return false;
        }
        const bool portGiven = switches.JoinValue->find(':') != std::string::npos;
        parsed.Port = portGiven ? address->Port : port;
        parsed.LanJoinAddress = address->Host + ":" + std::to_string(parsed.Port) +
                                (address->RoomId.empty() ? "" : "/" + address->RoomId);
        if (switches.Discovery) {
            error = "--pwk-lan-discovery= is for a LAN guest that searches.";
            return false;
        }
        return true;
    }
    if (switches.Discovery) {
        // A given list replaces the targets already there instead of adding to them.
        parsed.LanDiscoveryTargets.clear();
        std::string_view list = *switches.Discovery;
        // The body runs once even for an empty value, so that value is put to the address parser
        // instead of passing as an empty list.
        do {
            const auto comma = list.find(',');
            const auto target = Lan::ParseDottedIpv4(list.substr(0, comma));
            if (!target || *target == 0 || IsMulticast(*target) ||
                parsed.LanDiscoveryTargets.size() == MaxDiscoveryTargets) {
                error = "--pwk-lan-discovery= takes 1 to 16 dotted IPv4 addresses separated by commas.";
                return false;
            }
            parsed.LanDiscoveryTargets.push_back(*target);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        } while (!list.empty());
    }
    return true;
}

}  // namespace

bool TakeLanSwitch(std::string_view argument, LanSwitches& switches) {
    if (TakeValued(argument, LanHostSwitch, switches.Host, switches.HostValue) ||
        TakeValued(argument, LanJoinSwitch, switches.Join, switches.JoinValue)) {
        return true;
    }
    if (argument.starts_with(LanDiscoverySwitch)) {
        switches.Discovery = std::string(argument.substr(LanDiscoverySwitch.size()));
        return true;
    }
    if (argument.starts_with(LanRoomSwitch)) {
        switches.Room = std::string(argument.substr(LanRoomSwitch.size()));
        return true;
    }
    if (argument == LanPosesSwitch) {
        switches.Poses = true;
        return true;
    }
    return false;
}

bool ApplyLanSwitches(const LanSwitches& switches, std::optional<std::int32_t> port,
                      std::optional<std::int32_t> guestCount, LocalSessionArguments& parsed, std::string& error) {
    // The limit counts bytes, so a name with multi-byte characters reaches it with fewer than 64
    // characters.
    if (switches.Room && (IsBlank(*switches.Room) || switches.Room->size() > MaxRoomNameBytes)) {
        error = "--pwk-lan-room= takes a name of 1 to 64 bytes.";
        return false;
    }
    const bool host = parsed.Role == LocalSessionRole::LanHost;
    parsed.RoomName = switches.Room.value_or(host ? std::string(DefaultRoomName) : std::string());
    parsed.GuestCount = guestCount.value_or(host ? 1 : 3);
    parsed.LanPoses = switches.Poses;
    const std::int32_t roomPort = port.value_or(Lan::DefaultPort);
    if (!host && IsBlank(parsed.PlayerId)) {
        error = "A LAN guest needs --pwk-player-id= with an id.";
        return false;
    }
    return host ? FillHost(switches, roomPort, parsed, error) : FillGuest(switches, roomPort, parsed, error);
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
