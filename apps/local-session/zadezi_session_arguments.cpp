/*
 * Turns the command line of a room process into the settings of a store session that runs in a
 * room. Room switches are read here, and the remaining store switches are collected and handed to
 * ParseLocalSessionArguments, whose result is then given its role, player id and guest count from
 * the room side. Parsing stops at the first refusal, with an empty result and a message in the
 * error argument.
 */
#include "zadezi_session_arguments.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

constexpr std::string_view RoomHostSwitch = "--pwk-room-host=";
constexpr std::string_view RoomJoinSwitch = "--pwk-room-join=";
constexpr std::string_view RoomAccountSwitch = "--pwk-room-account=";
constexpr std::string_view RoomNameSwitch = "--pwk-room-name=";
constexpr std::string_view RoomLingerSwitch = "--pwk-room-linger=";
constexpr std::size_t MaxAccountBytes = 64;
constexpr std::size_t MaxZadEziRoomNameBytes = 64;

// 127.0.0.1 (where the stand-in kit connects) and a port from 1 to 65535.
bool ParseStandinEndpoint(std::string_view text, std::int32_t& port) {
    constexpr std::string_view Loopback = "127.0.0.1:";
    if (!text.starts_with(Loopback)) {
        return false;
    }
    const auto digits = text.substr(Loopback.size());
    // The whole rest must be digits: "7000x" stops at the x and "" yields an error code, so both
    // fail. "70000" converts but fails the range. The port is written before that range check, so
    // it means something only when this returns true.
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return failure == std::errc{} && end == digits.data() + digits.size() && port >= 1 && port <= 65535;
}

// Letters, digits, '-', '_' and '.': what a stand-in account id and a [Session] id may hold.
bool IsPlainName(std::string_view text, std::size_t maximum) {
    if (text.empty() || text.size() > maximum) {
        return false;
    }
    for (const char c : text) {
        // Explicit ASCII ranges keep the answer independent of the locale and refuse each byte of
        // a multi-byte UTF-8 character.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace

// One room switch is enough, even with a bad endpoint or beside its opposite; those are refused
// later, with a message, by ParseZadEziSessionArguments.
bool IsZadEziSessionCommandLine(const std::vector<std::string>& arguments) {
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(RoomHostSwitch) || argument.starts_with(RoomJoinSwitch)) {
            return true;
        }
    }
    return false;
}

std::optional<ZadEziSessionArguments> ParseZadEziSessionArguments(const std::vector<std::string>& arguments,
                                                                  std::string& error) {
    ZadEziSessionArguments parsed;
    std::optional<std::string> endpoint;
    bool host = false;
    bool join = false;
    std::vector<std::string> store;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(RoomHostSwitch)) {
            host = true;
            endpoint = std::string(argument.substr(RoomHostSwitch.size()));
        } else if (argument.starts_with(RoomJoinSwitch)) {
            join = true;
            endpoint = std::string(argument.substr(RoomJoinSwitch.size()));
        } else if (argument.starts_with(RoomAccountSwitch)) {
            parsed.Account = std::string(argument.substr(RoomAccountSwitch.size()));
        } else if (argument.starts_with(RoomNameSwitch)) {
            parsed.RoomName = std::string(argument.substr(RoomNameSwitch.size()));
        } else if (argument.starts_with(RoomLingerSwitch)) {
            const std::string text(argument.substr(RoomLingerSwitch.size()));
            char* end = nullptr;
            parsed.LingerSeconds = std::strtod(text.c_str(), &end);
            // The end pointer catches trailing text such as "5s". NaN passes both range
            // comparisons, so only the isfinite test stops it.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed.LingerSeconds) ||
                parsed.LingerSeconds < 0.0 || parsed.LingerSeconds > 60.0) {
                error = "--pwk-room-linger= takes 0 to 60 seconds.";
                return std::nullopt;
            }
        } else if (argument == "--pwk-store") {
            // Always the store.
        } else if (argument.starts_with("--pwk-local-") || argument.starts_with("--pwk-lan-") ||
                   argument.starts_with("--pwk-player-id=") || argument.starts_with("--pwk-port=")) {
            error = "'" + std::string(argument) + "' is not for a ZadEzi room process.";
            return std::nullopt;
        } else {
            store.emplace_back(argument);
        }
    }
    // Equal flags mean both switches or neither. Past this check exactly one was given, so the
    // endpoint holds a value and may be dereferenced.
    if (host == join) {
        error = "Choose one of --pwk-room-host= and --pwk-room-join=.";
        return std::nullopt;
    }
    if (!ParseStandinEndpoint(*endpoint, parsed.StandinPort)) {
        error = "--pwk-room-host= and --pwk-room-join= take 127.0.0.1:PORT (the stand-in runs on this machine).";
        return std::nullopt;
    }
    if (!IsPlainName(parsed.Account, MaxAccountBytes)) {
        error = "A ZadEzi room process needs --pwk-room-account= with a plain account name (letters, digits, '-', "
                "'_', '.').";
        return std::nullopt;
    }
    // The limit counts bytes, not characters: 22 characters of three bytes each make 66 and are
    // refused.
    if (parsed.RoomName.empty() || parsed.RoomName.size() > MaxZadEziRoomNameBytes) {
        error = "--pwk-room-name= takes a name of 1 to 64 bytes.";
        return std::nullopt;
    }
    // The loop drops this switch wherever it was given, so the store parser gets it exactly once.
    store.emplace_back("--pwk-store");
    auto rest = ParseLocalSessionArguments(store, error);
    if (!rest) {
        return std::nullopt;
    }
    parsed.Host = host;
    parsed.Store = std::move(*rest);
    parsed.Store.Role = host ? LocalSessionRole::Host : LocalSessionRole::Guest;
    // The account doubles as the player id, which is why it had to pass the plain name check.
    parsed.Store.PlayerId = parsed.Account;
    bool guestsGiven = false;
    for (const auto& argument : store) {
        // The parsed count alone can't tell a given value from a default, so the switch itself is
        // looked for.
        guestsGiven = guestsGiven || argument.starts_with("--pwk-guest-count=");
    }
    // A host waits for one guest unless told otherwise; a guest accepts a room of up to four players.
    parsed.Store.GuestCount = !host ? 3 : guestsGiven ? parsed.Store.GuestCount : 1;
    return parsed;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
