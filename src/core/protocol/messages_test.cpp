/*
 * Pins the JSON text of the protocol's payload records, member names and member order included.
 * Most tests hand a filled record and its expected text to the fixture's Check, which encodes,
 * decodes and encodes again through one shared codec. The remaining tests cover what a round trip
 * cannot show: that the ephemeral batch decoder agrees with the generic mapping, refusals
 * included, and which values absent members take.
 */
#include "core/json/reader.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/commit_fragments.hpp"
#include "core/protocol/session_messages.hpp"
#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/wire_codec.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

// Holds the codec and the round trip check that the record tests share. A change to a member's
// name, position or omission rule shows up as a text difference here.
class MessageRoundTrip : public ::testing::Test {
protected:
    // Encodes the record, checks the exact text, decodes it and checks it encodes to the same text.
    template <class T>
    void Check(const T& record, const std::string& expected) {
        // The text is compared before decoding, since a name misspelt in a mapping would be
        // misspelt both ways and still survive a plain round trip.
        const std::string text = codec.EncodePayload(record);
        EXPECT_EQ(text, expected);
        std::optional<T> back;
        const auto result = codec.TryDecodePayload(text, back);
        // This has to be an ASSERT, because the lines below dereference the optional, which may be
        // empty after a failed decode.
        ASSERT_TRUE(result.Success()) << result.Detail();
        EXPECT_EQ(*back, record) << text;
        EXPECT_EQ(codec.EncodePayload(*back), text);
    }

    JsonWireCodec codec;
};

TEST_F(MessageRoundTrip, SessionRecords) {
    // The records are filled by position, so reordering the fields of a struct changes what these
    // lines mean even where they still compile.
    Check(HelloMessage{"h1", "ci-1", "1.2.3", 60, 70, "cat-7", "abc"},
          R"({"h":"h1","ci":"ci-1","b":"1.2.3","min":60,"max":70,"acv":"cat-7","ach":"abc"})");
    // An empty record still writes every member; both version bounds come from the record's
    // default of 64.
    Check(HelloMessage{}, R"({"h":"","ci":"","b":"","min":64,"max":64,"acv":"","ach":""})");
    Check(
        WelcomeMessage{"h1", 4, "host", "room-1", 9, 120, 3400, "1.2.3", "cat-7", "abc"},
        R"({"h":"h1","g":4,"a":"host","sid":"room-1","e":9,"r":120,"st":3400,"b":"1.2.3","acv":"cat-7","ach":"abc"})");
    Check(RejectMessage{"h1", RejectCode::BuildMismatch, "Game build versions do not match.", false, 12},
          R"({"h":"h1","c":2,"m":"Game build versions do not match.","retry":false,"r":12})");
    // Enumerations travel as their numbers: AuthorityAcknowledged is written as 2, and
    // CommandTimeout below as 7.
    Check(ReadyMessage{3, ReadyStage::AuthorityAcknowledged, 77}, R"({"g":3,"s":2,"r":77})");
    Check(ResyncMessage{3, 10, 11, ResyncReason::CommandTimeout}, R"({"g":3,"ar":10,"er":11,"c":7})");
    Check(GameplayStartMessage{"0123456789abcdef0123456789abcdef", "StorePrototype", 5, 100},
          R"({"id":"0123456789abcdef0123456789abcdef","scene":"StorePrototype","r":5,"st":100})");
}

TEST_F(MessageRoundTrip, HeartbeatLeavesOutItsDefaultMembers) {
    // The zero nonces and the three absent optionals vanish from the text. A zero in a member
    // without the omission rule is still written, as the tick and revision in the later cases
    // show.
    Check(HeartbeatMessage{7, 0, 0, std::nullopt, std::nullopt, std::nullopt, 30, 12, 99000},
          R"({"n":7,"st":30,"r":12,"ts":99000})");

    HeartbeatMessage full;
    full.Nonce = 8;
    full.ProbeNonce = 1;
    full.EchoNonce = 2;
    // The keys are given as p2, p1 but expected as p1, p2, because the map orders them and not the
    // order of insertion.
    full.RoundTrips = IdMap<std::int32_t>{{"p2", 40}, {"p1", 30}};
    full.SdkResponse = SdkResponseSample{120, 500};
    // A null inside the map is kept: "p1" is listed without a sample, which differs from not being
    // listed.
    full.SdkResponses =
        IdMap<std::optional<SdkResponseSample>>{{"host", SdkResponseSample{10, 0}}, {"p1", std::nullopt}};
    full.ServerTick = 0;
    full.Revision = -1;
    full.MonotonicTimestampMilliseconds = 5;
    Check(full, R"({"n":8,"pn":1,"en":2,"rt":{"p1":30,"p2":40},"sr":{"ms":120,"age":500},)"
                R"("srs":{"host":{"ms":10,"age":0},"p1":null},"st":0,"r":-1,"ts":5})");

    // A map that is present but empty is not the default, so it is written as {}; an absent one
    // leaves no "rt" at all.
    HeartbeatMessage empty;
    empty.RoundTrips.emplace();
    Check(empty, R"({"n":0,"rt":{},"st":0,"r":0,"ts":0})");
}

TEST_F(MessageRoundTrip, CommandAndCommitRecords) {
    // The sequence is the largest unsigned 64-bit value, which a path through a double or a signed
    // integer would not preserve. The payload is JSON carried as a string, so its quotes appear
    // escaped in the outer text.
    Check(CommandMessage{"ci-1", 18446744073709551615u, 4, 301, 1, R"({"shelf":"s-1"})"},
          R"({"ci":"ci-1","seq":18446744073709551615,"r":4,"ct":301,"csv":1,"p":"{\"shelf\":\"s-1\"}"})");
    Check(CommandResultMessage{"ci-1", 2, CommandResultStatus::Rejected, 4, 4, 8, "Conflict"},
          R"({"ci":"ci-1","seq":2,"s":2,"rr":4,"cr":4,"c":8,"m":"Conflict"})");
    // Covers two kinds of null: a missing event is a null array item and keeps its place, while an
    // event without a payload is an object whose "p" is null.
    CommitMessage commit{
        4, 5, 99, "ci-1", 2, {DomainEventRecord{7, 1, "{}"}, std::nullopt, DomainEventRecord{8, 2, std::nullopt}}};
    Check(commit, R"({"pr":4,"r":5,"st":99,"ci":"ci-1","seq":2,"ev":[{"tid":7,"sv":1,"p":"{}"},null,)"
                  R"({"tid":8,"sv":2,"p":null}]})");
    // The same commit is nested here, so its text must match the stand-alone form above member for
    // member.
    Check(CommitBatchMessage{3, {commit, std::nullopt}},
          R"({"g":3,"c":[{"pr":4,"r":5,"st":99,"ci":"ci-1","seq":2,"ev":[{"tid":7,"sv":1,"p":"{}"},null,)"
          R"({"tid":8,"sv":2,"p":null}]},null]})");
    Check(CommitProgressMessage{3, 5}, R"({"g":3,"r":5})");
    Check(CommitReceiptMessage{3, 5, std::string(64, 'a')}, R"({"g":3,"r":5,"h":")" + std::string(64, 'a') + R"("})");
    // The kind is written as its number, 31 for SnapshotChunk.
    Check(ControlReceiptMessage{11, WireMessageKind::SnapshotChunk, "h1", 3}, R"({"mid":11,"k":31,"h":"h1","g":3})");
    Check(EphemeralBatchMessage{9, 1234, {EphemeralMessage{"player.1", 5, 1100, 1, R"({"x":1.5})"}, std::nullopt}},
          R"({"b":9,"ts":1234,"i":[{"id":"player.1","seq":5,"tid":1100,"sv":1,"p":"{\"x\":1.5}"},null]})");
    Check(CommitFragmentMessage{3, 5, 1, 2, 1800, std::string(64, 'b'), "AAAA", true},
          R"({"g":3,"r":5,"i":1,"n":2,"b":1800,"h":")" + std::string(64, 'b') + R"(","d":"AAAA","z":true})");
}

// A batch's items' ids and payloads are taken over from the parsed text rather than copied: every text reads as
// the batch's mapping reads it, the same record or the same refusal, also past the items taken over.
TEST_F(MessageRoundTrip, EphemeralBatchReadsAsItsMappingWhileTakingItsTextsOver) {
    // At 47 characters the id is longer than the inline buffer of the common std::string
    // implementations, so taking it over moves a heap block; a short id would be copied even by a
    // move.
    const std::string longId = "player-" + std::string(40, 'x');
    const std::string item = R"({"id":")" + longId + R"(","seq":5,"tid":1100,"sv":1,"p":"{\"x\":1.5,\"pad\":\")" +
                             std::string(40, 'y') + R"(\"}"})";
    // Builds a batch of five items, to go past the number that the decoder takes over and reach
    // those read the ordinary way.
    std::string five = R"({"b":9,"ts":1234,"i":[)";
    for (int i = 0; i < 5; ++i) {
        five += (i > 0 ? "," : "") + item;
    }
    five += "]}";
    // The accepted shapes include a null between items, "i" ahead of the other members, null or
    // absent texts and an unknown member. The rest try wrong types for a text, an item and the
    // list itself, and a list that is null or absent. No outcome is written down here; the mapping
    // decides it below.
    const std::vector<std::string> texts = {
        R"({"b":9,"ts":1234,"i":[)" + item + R"(,null,)" + item + "]}",
        five,
        R"({"i":[)" + item + R"(],"b":2,"ts":3})",
        R"({"b":1,"ts":1,"i":[{"id":null,"seq":1,"tid":2,"sv":1,"p":null}]})",
        R"({"b":1,"ts":1,"i":[{"seq":1,"tid":2,"sv":1,"extra":"kept out"}]})",
        R"({"b":1,"ts":1,"i":[{"id":5,"seq":1,"tid":2,"sv":1,"p":"{}"}]})",
        R"({"b":1,"ts":1,"i":[{"id":"a","seq":1,"tid":2,"sv":1,"p":7}]})",
        R"({"b":1,"ts":1,"i":[)" + item + R"(,3]})",
        R"({"b":1,"ts":1,"i":{}})",
        R"({"b":1,"ts":1,"i":null})",
        R"({"b":1,"ts":1})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto parsed = Json::Read(text);
        // Each text is well-formed JSON, so a refusal further down comes from the record's shape
        // and not from the parser.
        ASSERT_TRUE(parsed.Ok());
        EphemeralBatchMessage mapped;
        std::string mappedError;
        // This is the reference result: the generic mapping applied to a separately parsed tree,
        // which the decoder under test cannot have altered.
        const bool mappedOk = Mapping::FromJsonValue(*parsed.Root, mapped, mappedError);

        std::optional<EphemeralBatchMessage> decoded;
        const auto result = codec.TryDecodePayload(text, decoded);
        // Stops before the comparison, because a decoder that refused what the mapping accepts
        // would leave nothing to dereference.
        ASSERT_EQ(result.Success(), mappedOk) << result.Detail();
        if (mappedOk) {
            EXPECT_EQ(*decoded, mapped);
        } else {
            // The mapping's error need only be contained in the codec's detail, which leaves the
            // codec free to add words around it.
            EXPECT_NE(result.Detail().find(mappedError), std::string::npos) << result.Detail() << " / " << mappedError;
        }
    }
}

TEST_F(MessageRoundTrip, SnapshotRecords) {
    // The schema version is left unset, so the "sv":1 in the expected text comes from the record's
    // default.
    WorldSnapshotDocument document;
    document.SessionId = "room-1";
    document.AuthorityEpoch = 2;
    document.Revision = 40;
    document.ServerTick = 800;
    document.AssetCatalogVersion = "cat-7";
    document.AssetCatalogHash = "abc";
    document.Sections = {WorldSnapshotSection{100, 1, R"({"a":[]})"}, std::nullopt};
    Check(document, R"({"sv":1,"sid":"room-1","e":2,"r":40,"st":800,"acv":"cat-7","ach":"abc",)"
                    R"("sec":[{"tid":100,"sv":1,"p":"{\"a\":[]}"},null]})");
    Check(SnapshotBeginMessage{3, "snap", 40, 800, 1, "abc", 2, 1000, true, 5000, std::string(64, 'c')},
          R"({"g":3,"id":"snap","r":40,"st":800,"sv":1,"ach":"abc","cc":2,"bytes":1000,"z":true,"raw":5000,)"
          R"("sha":")" +
              std::string(64, 'c') + R"("})");
    Check(SnapshotChunkMessage{3, "snap", 1, 2, 100, "AAAA"},
          R"({"g":3,"id":"snap","i":1,"cc":2,"bytes":100,"d":"AAAA"})");
    // Chunk data that is absent is written as null, not left out and not as an empty string.
    Check(SnapshotChunkMessage{3, "snap", 0, 1, 0, std::nullopt},
          R"({"g":3,"id":"snap","i":0,"cc":1,"bytes":0,"d":null})");
    Check(SnapshotEndMessage{3, "snap", 40}, R"({"g":3,"id":"snap","r":40})");
    Check(SnapshotAckMessage{3, "snap", 40}, R"({"g":3,"id":"snap","r":40})");
}

TEST_F(MessageRoundTrip, AbsentMembersTakeTheRecordDefaults) {
    std::optional<HelloMessage> hello;
    // The version bounds are missing from the text and must keep the value that the record was
    // constructed with, not fall to 0.
    ASSERT_TRUE(codec.TryDecodePayload(R"({"h":"h1"})", hello).Success());
    EXPECT_EQ(hello->MinimumProtocolVersion, 64);
    EXPECT_EQ(hello->MaximumProtocolVersion, 64);
    std::optional<WorldSnapshotDocument> document;
    ASSERT_TRUE(codec.TryDecodePayload("{}", document).Success());
    EXPECT_EQ(document->SnapshotSchemaVersion, 1);
    std::optional<DomainEventRecord> event;
    ASSERT_TRUE(codec.TryDecodePayload(R"({"tid":1})", event).Success());
    // An absent payload reads as a present, empty string. That is distinct from an explicit null,
    // which the commit round trip keeps as no payload; an empty optional would not compare equal
    // to "".
    EXPECT_EQ(event->Payload, "");
    std::optional<ReadyMessage> ready;
    ASSERT_TRUE(codec.TryDecodePayload(R"({"s":9})", ready).Success());
    EXPECT_EQ(static_cast<int>(ready->Stage), 9) << "undefined enumeration values are kept for the receiver to judge";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
