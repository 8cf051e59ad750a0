#pragma once

// The display names a device has learned from the players' pose samples (ephemeral state 1000): at most four
// players, each with the newest pose sequence its name came from. The chat names its senders with it, and so do the
// room's operation notices and the room player list. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class ChatNameCache {
public:
    static constexpr std::size_t Capacity = 4;

    std::size_t Count() const noexcept { return _entries.size(); }
    // The cached name, none for an unknown or blank id.
    std::optional<std::string> Get(std::string_view playerId) const;
    void Forget(std::string_view playerId);
    void Clear() noexcept { _entries.clear(); }
    // Learns from a pose sample of a supported schema whose sequence is newer than the cached one (a new player
    // only while fewer than four are cached). Member "n", when present, is the name and must be a string or null;
    // a schema 1 sample without it gives the fallback name, a schema 2 sample without it keeps the cached one.
    // Anything else, a malformed payload among it, changes nothing.
    void Observe(const Networking::Protocol::EphemeralMessage& state);

private:
    struct Entry {
        std::optional<std::string> Name;
        std::uint32_t Sequence = 0;
    };
    std::map<std::string, Entry, std::less<>> _entries;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
