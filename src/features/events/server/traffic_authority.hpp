#pragma once

// The host's traffic clock and car instructions. Each Tick advances the clock, lets the session step the flow
// (sweep), and publishes event 654 with new instructions only when a car departs from its last one (0.15 m,
// 0.35 m/s, a stop or start, a signal, a launch). Section 650 carries the whole clock; ephemeral 1230 carries
// the once-a-second clock sample. Not saved. Runtime thread only; must outlive the server entry it registered with.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/command_messages.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/events/shared/traffic_records.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {

class TrafficAuthority {
public:
    using HostId = std::function<std::string()>;
    using Ready = std::function<bool()>;
    using Sweep = std::function<void(std::int64_t previousClock, std::int64_t clock)>;

    // ArgumentNullError naming "server", "host", "ready" or "sweep". Registers section 650 and state 1230.
    TrafficAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server, HostId host, Ready ready,
                     Sweep sweep);
    TrafficAuthority(const TrafficAuthority&) = delete;
    TrafficAuthority& operator=(const TrafficAuthority&) = delete;

    // Writes the flow's current cars over `into` (which comes in empty); none when unset.
    std::function<void(std::vector<Shared::TrafficMotion>& into)> CaptureCars;

    std::int64_t Milliseconds() const noexcept { return _milliseconds; }
    std::uint64_t Revision() const noexcept { return _revision; }
    std::string CapturePayload() const;
    std::string CaptureTimePayload() const;
    void Tick(std::int64_t milliseconds);
    // The host player's own "{}" sample while the session is active becomes the clock sample; others are refused.
    bool TryCanonicalize(std::string_view sender, const ::Quorvane::Pellowick::Networking::Protocol::EphemeralMessage& incoming,
                         ::Quorvane::Pellowick::Networking::Protocol::EphemeralMessage& canonical) const;

private:
    class SnapshotProvider;
    class PoseHandler;

    bool Keeps(const Shared::TrafficMotion& last, const Shared::TrafficMotion& car) const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    HostId _host;
    Ready _ready;
    Sweep _sweep;
    std::int64_t _milliseconds = 0;
    std::vector<Shared::TrafficMotion> _instructions;
    // Tick's working lists (the captured cars, the next instructions), kept for their storage.
    std::vector<Shared::TrafficMotion> _cars;
    std::vector<Shared::TrafficMotion> _next;
    std::uint64_t _revision = 0;
    bool _pending = false;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Server
