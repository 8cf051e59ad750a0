/*
 * Turns a guest's command line into a checked player id, port and guest count, and builds the
 * player list from that count. Parsing gathers the raw texts first and judges them together at the
 * end, so switch order does not matter and unknown arguments are ignored.
 */
#include "app/development/interactive_guest_launch_arguments.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Quorvane::Pellowick::App::Development {
namespace {

// The whole text as a 32-bit number, else 0.
std::int32_t GuestSwitchNumber(std::string_view text) {
    // Trailing characters ("80x"), an empty text and overflow all give 0, which lies below both
    // minimums and so fails the range checks.
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end ? value : 0;
}

// An empty text counts as blank, which also covers a missing player id.
bool IsBlankGuestText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::optional<InteractiveGuestLaunchArguments> InteractiveGuestLaunchArguments::TryParse(
    const std::vector<std::string>& arguments) {
    bool guest = false;
    std::string playerId;
    std::string port;
    std::string guests;
    for (const std::string& argument : arguments) {
        const std::string_view text = argument;
        if (text == GuestSwitch) {
            guest = true;
        } else if (text.starts_with(PlayerIdPrefix)) {
            playerId = text.substr(PlayerIdPrefix.size());
        } else if (text.starts_with(PortPrefix)) {
            port = text.substr(PortPrefix.size());
        } else if (text.starts_with(GuestCountPrefix)) {
            guests = text.substr(GuestCountPrefix.size());
        }
    }
    InteractiveGuestLaunchArguments parsed{playerId, GuestSwitchNumber(port), GuestSwitchNumber(guests)};
    // The id is tested for blankness but not trimmed, so surrounding spaces stay in the result.
    if (!guest || IsBlankGuestText(parsed.PlayerId) || parsed.Port < MinimumPort || parsed.Port > MaximumPort ||
        parsed.GuestCount < MinimumGuests || parsed.GuestCount > MaximumGuests) {
        return std::nullopt;
    }
    return parsed;
}

std::vector<std::string> InteractiveGuestLaunchArguments::RoomPlayers(std::string_view hostPlayerId) const {
    std::vector<std::string> players{std::string(hostPlayerId)};
    // A count of 2 gives the host, "guest-1" and "guest-2".
    for (std::int32_t guest = 1; guest <= GuestCount; ++guest) players.push_back("guest-" + std::to_string(guest));
    return players;
}

}  // namespace Quorvane::Pellowick::App::Development
