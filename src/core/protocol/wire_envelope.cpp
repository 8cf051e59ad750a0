/*
 * Fills an envelope from its parts and ties each member to its short key on the wire.
 */
#include "core/protocol/wire_envelope.hpp"

#include "core/protocol/mapping/record_map.hpp"

#include <utility>

namespace Quorvane::Pellowick::Networking::Protocol {

// Stores the values as given, without checks, so the caller must keep typeId equal to kind and
// messageId above 0. protocolVersion comes last in the parameters because it has a default, yet is
// initialized first, following the order of the members.
WireEnvelope::WireEnvelope(std::string sessionId, std::uint32_t authorityEpoch, std::uint64_t messageId,
                           WireMessageKind kind, std::uint16_t typeId, std::uint16_t schemaVersion, WireFlags flags,
                           std::string payload, std::uint16_t protocolVersion)
    : ProtocolVersion(protocolVersion),
      SessionId(std::move(sessionId)),
      AuthorityEpoch(authorityEpoch),
      MessageId(messageId),
      Kind(kind),
      TypeId(typeId),
      SchemaVersion(schemaVersion),
      Flags(flags),
      Payload(std::move(payload)) {}

// The unnamed Tag argument carries no data; its type alone selects this overload.
const Mapping::RecordMap<WireEnvelope>& WireMapping(Mapping::Tag<WireEnvelope>) {
    using Mapping::FieldRule;
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The keys are part of the wire format: changing one breaks exchange with peers
    // that use the old key.
    static const auto map = Mapping::RecordMap<WireEnvelope>()
                                .Add<&WireEnvelope::ProtocolVersion>("v", FieldRule::Required)
                                .Add<&WireEnvelope::SessionId>("sid", FieldRule::Required)
                                .Add<&WireEnvelope::AuthorityEpoch>("e", FieldRule::Required)
                                .Add<&WireEnvelope::MessageId>("mid", FieldRule::Required)
                                .Add<&WireEnvelope::Kind>("k", FieldRule::Required)
                                .Add<&WireEnvelope::TypeId>("tid", FieldRule::Required)
                                .Add<&WireEnvelope::SchemaVersion>("sv", FieldRule::Required)
                                .Add<&WireEnvelope::Flags>("f", FieldRule::Required)
                                .Add<&WireEnvelope::Payload>("p", FieldRule::Required);
    return map;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
