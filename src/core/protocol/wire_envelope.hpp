#pragma once

// The envelope every room message travels in. Members in wire order.

#include "core/protocol/mapping/record_map_fwd.hpp"
#include "core/protocol/wire_protocol.hpp"

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {

class WireEnvelope {
public:
    // Texts empty and every number 0; what the decoder starts from.
    WireEnvelope() = default;
    WireEnvelope(std::string sessionId, std::uint32_t authorityEpoch, std::uint64_t messageId, WireMessageKind kind,
                 std::uint16_t typeId, std::uint16_t schemaVersion, WireFlags flags, std::string payload,
                 std::uint16_t protocolVersion = WireProtocol::CurrentVersion);

    std::uint16_t ProtocolVersion = 0;                // "v"
    std::string SessionId;                            // "sid"; empty before a session is bound
    std::uint32_t AuthorityEpoch = 0;                 // "e"
    std::uint64_t MessageId = 0;                      // "mid"; never 0 on the wire
    WireMessageKind Kind = WireMessageKind::Unknown;  // "k"
    std::uint16_t TypeId = 0;                         // "tid"; equals Kind
    std::uint16_t SchemaVersion = 0;                  // "sv"
    WireFlags Flags = WireFlags::None;                // "f"
    std::string Payload;                              // "p"; the payload record's JSON text

    friend bool operator==(const WireEnvelope&, const WireEnvelope&) = default;
};

// Every member required; "sid" and "p" may be null (read as empty).
const Mapping::RecordMap<WireEnvelope>& WireMapping(Mapping::Tag<WireEnvelope>);

}  // namespace Quorvane::Pellowick::Networking::Protocol
