/*
 * Ties the fields of the session records to their short JSON names. Each function builds one table
 * for one record type, and the empty Tag argument selects the overload, so generic mapping code
 * can ask for a table by type alone. The order of the Add calls is the order in which members are
 * written, and the message tests compare that text exactly. A new field therefore needs an entry
 * here as well as in its struct.
 */
#include "core/protocol/session_messages.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

using Mapping::FieldRule;
using Mapping::RecordMap;
using Mapping::Tag;

const RecordMap<HelloMessage>& WireMapping(Tag<HelloMessage>) {
    // A function-local static is built on the first call, once even when threads race, and lives
    // until the program ends. That is what makes it sound to return a reference, and it avoids
    // depending on the initialization order of other files.
    static const auto map = RecordMap<HelloMessage>()
                                .Add<&HelloMessage::HandshakeId>("h")
                                .Add<&HelloMessage::ClientInstanceId>("ci")
                                .Add<&HelloMessage::BuildVersion>("b")
                                .Add<&HelloMessage::MinimumProtocolVersion>("min")
                                .Add<&HelloMessage::MaximumProtocolVersion>("max")
                                .Add<&HelloMessage::AssetCatalogVersion>("acv")
                                .Add<&HelloMessage::AssetCatalogHash>("ach");
    return map;
}

const RecordMap<WelcomeMessage>& WireMapping(Tag<WelcomeMessage>) {
    // Names need to be distinct within one record but not across records: "r" is the server
    // revision here, the current revision in a Reject and the applied revision in a Ready.
    static const auto map = RecordMap<WelcomeMessage>()
                                .Add<&WelcomeMessage::HandshakeId>("h")
                                .Add<&WelcomeMessage::SyncGeneration>("g")
                                .Add<&WelcomeMessage::AuthorityPlayerId>("a")
                                .Add<&WelcomeMessage::SessionId>("sid")
                                .Add<&WelcomeMessage::AuthorityEpoch>("e")
                                .Add<&WelcomeMessage::ServerRevision>("r")
                                .Add<&WelcomeMessage::ServerTick>("st")
                                .Add<&WelcomeMessage::BuildVersion>("b")
                                .Add<&WelcomeMessage::AssetCatalogVersion>("acv")
                                .Add<&WelcomeMessage::AssetCatalogHash>("ach");
    return map;
}

const RecordMap<RejectMessage>& WireMapping(Tag<RejectMessage>) {
    // The code is an enumeration and travels as its number, so BuildMismatch is written as "c":2.
    // Renumbering the enumeration would change the wire format.
    static const auto map = RecordMap<RejectMessage>()
                                .Add<&RejectMessage::HandshakeId>("h")
                                .Add<&RejectMessage::Code>("c")
                                .Add<&RejectMessage::Message>("m")
                                .Add<&RejectMessage::Retryable>("retry")
                                .Add<&RejectMessage::CurrentRevision>("r");
    return map;
}

const RecordMap<ReadyMessage>& WireMapping(Tag<ReadyMessage>) {
    // A stage number without a named enumerator still decodes, for instance 9, so the receiver has
    // to judge the value.
    static const auto map = RecordMap<ReadyMessage>()
                                .Add<&ReadyMessage::SyncGeneration>("g")
                                .Add<&ReadyMessage::Stage>("s")
                                .Add<&ReadyMessage::AppliedRevision>("r");
    return map;
}

const RecordMap<ResyncMessage>& WireMapping(Tag<ResyncMessage>) {
    // The reason uses "c", the name that a Reject uses for its code; the two enumerations number
    // their values independently.
    static const auto map = RecordMap<ResyncMessage>()
                                .Add<&ResyncMessage::SyncGeneration>("g")
                                .Add<&ResyncMessage::AppliedRevision>("ar")
                                .Add<&ResyncMessage::ExpectedRevision>("er")
                                .Add<&ResyncMessage::Reason>("c");
    return map;
}

const RecordMap<SdkResponseSample>& WireMapping(Tag<SdkResponseSample>) {
    // Used inside a heartbeat, both for the single "sr" sample and for the values of the "srs"
    // map. No range is attached to the fields here; the limits are in SdkResponseSample::IsValid.
    static const auto map = RecordMap<SdkResponseSample>()
                                .Add<&SdkResponseSample::Milliseconds>("ms")
                                .Add<&SdkResponseSample::AgeMilliseconds>("age");
    return map;
}

const RecordMap<HeartbeatMessage>& WireMapping(Tag<HeartbeatMessage>) {
    // The five members marked OmitWhenDefault are left out when they hold 0 or are absent, which
    // keeps a plain heartbeat short. Reading stays unambiguous because a missing member takes the
    // same default. For the optional members the default is absence, so an empty "rt" map is still
    // written as {}. The unmarked members are written even when they are 0.
    static const auto map = RecordMap<HeartbeatMessage>()
                                .Add<&HeartbeatMessage::Nonce>("n")
                                .Add<&HeartbeatMessage::ProbeNonce>("pn", FieldRule::OmitWhenDefault)
                                .Add<&HeartbeatMessage::EchoNonce>("en", FieldRule::OmitWhenDefault)
                                .Add<&HeartbeatMessage::RoundTrips>("rt", FieldRule::OmitWhenDefault)
                                .Add<&HeartbeatMessage::SdkResponse>("sr", FieldRule::OmitWhenDefault)
                                .Add<&HeartbeatMessage::SdkResponses>("srs", FieldRule::OmitWhenDefault)
                                .Add<&HeartbeatMessage::ServerTick>("st")
                                .Add<&HeartbeatMessage::Revision>("r")
                                .Add<&HeartbeatMessage::MonotonicTimestampMilliseconds>("ts");
    return map;
}

const RecordMap<GameplayStartMessage>& WireMapping(Tag<GameplayStartMessage>) {
    // The length limits for the two ids are constants of the struct and are not part of this
    // table.
    static const auto map = RecordMap<GameplayStartMessage>()
                                .Add<&GameplayStartMessage::StartId>("id")
                                .Add<&GameplayStartMessage::SceneId>("scene")
                                .Add<&GameplayStartMessage::ServerRevision>("r")
                                .Add<&GameplayStartMessage::ServerTick>("st");
    return map;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
