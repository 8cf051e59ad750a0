/*
 * Pins the JSON wire codec's behaviour: which error each bad text or envelope gives, the exact
 * text written, when a commit is compressed and how byte budgets are counted. Small builders
 * splice raw JSON into envelope texts, so that decoding is tested on input the encoder would
 * refuse to write. Tables of cases then run through one codec, and their order of expected errors
 * fixes the order of the codec's checks. Encoding is checked against texts made another way:
 * literals, the record mapping's own output, or a direct call to the gzip and Base64 functions.
 * The compression tests share a fixture that builds commits of exact sizes.
 */
#include "core/protocol/wire_codec.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/mapping/record_map.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentOutOfRangeError;

const std::string kCjk = "\xE4\xB8\xAD";  // 3 bytes, 1 UTF-16 code unit

// An envelope text with the members in wire order; `extra` is spliced in before "p".
std::string Envelope(const std::string& head = R"("v":64,"sid":"room-1","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)",
                     const std::string& payload = R"("{}")") {
    // The payload goes in as raw JSON, so a string must bring its own quotes and escapes. That
    // lets a case pass null, an object or broken bytes in its place.
    return "{" + head + R"(,"p":)" + payload + "}";
}

// An array nested `depth` levels deep. Placed inside an object it makes a document of depth + 1
// levels, so 31 reaches the default limit of 32 and 32 passes it.
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// A valid envelope of exactly `bytes` UTF-8 bytes, its payload made of 3-byte characters.
std::string EnvelopeOfBytes(std::size_t bytes) {
    // The same envelope with an empty payload measures the fixed part, 73 bytes here. `bytes` must
    // be at least that, since the subtraction below is unsigned.
    const std::string empty = Envelope(R"("v":64,"sid":"room-1","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)", R"("")");
    const std::size_t fill = bytes - empty.size();
    std::string payload;
    // For 4,096 bytes the fill is 4,023, which is 1,341 characters of 3 bytes and no remainder.
    // For 4,097 it is 4,024, so one 'a' makes up the last byte.
    for (std::size_t i = 0; i < fill / 3; ++i) {
        payload += kCjk;
    }
    payload.append(fill % 3, 'a');
    return Envelope(R"("v":64,"sid":"room-1","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)", "\"" + payload + "\"");
}

// Builds a compressed payload straight from the gzip and Base64 functions, so a test can put it in
// envelopes that Encode refuses or would write differently.
std::string Gzipped(const std::string& text) {
    const auto stream = Codec::GzipCompress(Codec::AsBytes(text));
    return Codec::Base64Encode(stream);
}

// Sets flag 1, which marks the payload as compressed, and writes `kind` as the type id too, so
// decoding passes the type check and gets as far as the payload. `base64` is spliced in unescaped.
std::string CompressedCommit(const std::string& base64, int kind = 20) {
    const std::string k = std::to_string(kind);
    return Envelope(R"("v":64,"sid":"room-1","e":3,"mid":9,"k":)" + k + R"(,"tid":)" + k + R"(,"sv":1,"f":1)",
                    "\"" + base64 + "\"");
}

// Each row gives one text and the first check it should fail. A text with several faults reports
// the earliest in the decoder's order: blank, byte limit, JSON syntax, members, session id,
// version, kind, type id, message id, schema version, compressed payload.
TEST(JsonWireCodecDecode, ResultTable) {
    using E = WireDecodeError;
    const std::string head = R"("v":64,"sid":"room-1","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)";
    const std::string at4096 = EnvelopeOfBytes(4096);
    const std::string at4097 = EnvelopeOfBytes(4097);
    ASSERT_EQ(at4096.size(), 4096u);
    ASSERT_EQ(at4097.size(), 4097u);
    // In UTF-16 units the longer text is only 1,415 long (73 + 1,341 + 1), so a limit that counted
    // characters would let it through.
    ASSERT_LT(Foundation::Text::Utf16Length(at4097), 2000u) << "the limit counts bytes, not characters";

    struct Case {
        const char* Name;
        std::string Text;
        WireDecodeError Expected;
    };
    // Text after a complete envelope counts as an envelope that cannot be mapped, while a fault
    // inside the first value is malformed JSON. The byte-order mark lands in the second group
    // because the prefix tried on its own is then the mark itself, which is no JSON value. A null
    // `sid` or `p` is accepted, but a missing one is not.
    const Case cases[] = {
        {"empty", "", E::EmptyInput},
        {"white space only", " \n\t\xE3\x80\x80\xC2\x85", E::EmptyInput},
        {"4,096 bytes of 3-byte characters", at4096, E::None},
        {"4,097 bytes", at4097, E::Utf8BudgetExceeded},
        {"4,097 bytes of garbage, refused before parsing", std::string(4097, '{'), E::Utf8BudgetExceeded},
        {"no sid", R"({"v":64,"e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0,"p":"{}"})", E::MissingRequiredField},
        {"sid null", R"({"v":64,"sid":null,"e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0,"p":"{}"})", E::None},
        {"no p", "{" + head + "}", E::MissingRequiredField},
        {"p null", Envelope(head, "null"), E::None},
        {"v null", Envelope(R"("v":null,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"no f", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1)"), E::MissingRequiredField},
        {"sid a number", Envelope(R"("v":64,"sid":5,"e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"p an object", Envelope(head, "{}"), E::MissingRequiredField},
        {"v written 64.0", Envelope(R"("v":64.0,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"e above 32 bits", Envelope(R"("v":64,"sid":"","e":4294967296,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"mid negative", Envelope(R"("v":64,"sid":"","e":3,"mid":-1,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"sid of 129 bytes",
         Envelope(R"("v":64,"sid":")" + std::string(129, 's') + R"(","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::MissingRequiredField},
        {"sid with a control character",
         Envelope(R"("v":64,"sid":"a\u0001","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"), E::MissingRequiredField},
        {"top level array", "[1,2]", E::MissingRequiredField},
        {"top level number", "64", E::MissingRequiredField},
        {"text after the envelope", Envelope() + " x", E::MissingRequiredField},
        {"second value after the envelope", Envelope() + "{}", E::MissingRequiredField},
        {"NUL after the envelope", Envelope() + std::string(1, '\0'), E::MissingRequiredField},
        {"NUL and a second envelope after the envelope", Envelope() + std::string(1, '\0') + Envelope(),
         E::MissingRequiredField},
        {"NUL before the last members", "{" + head + std::string(1, '\0') + R"(,"p":"{}"})", E::MalformedJson},
        {"literal null", "null", E::MalformedJson},
        {"not JSON", R"({"v":64,)", E::MalformedJson},
        {"trailing comma", R"({"v":64,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0,"p":"",})", E::MalformedJson},
        {"repeated member", R"({"v":64,"v":64,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0,"p":""})",
         E::MalformedJson},
        {"leading byte-order mark", "\xEF\xBB\xBF" + Envelope(), E::MalformedJson},
        {"invalid UTF-8", Envelope(head, "\"\xC3(\""), E::MalformedJson},
        {"depth 32", Envelope(head + R"(,"x":)" + Nested(31)), E::None},
        {"depth 33", Envelope(head + R"(,"x":)" + Nested(32)), E::MalformedJson},
        {"unknown members ignored", Envelope(head + R"(,"zz":{"a":[1,2]},"k2":null)"), E::None},
        {"protocol version 63", Envelope(R"("v":63,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0)"),
         E::UnsupportedProtocolVersion},
        {"kind 5 is not defined", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":5,"tid":5,"sv":1,"f":0)"),
         E::UnknownMessageKind},
        {"kind 0", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":0,"tid":0,"sv":1,"f":0)"), E::UnknownMessageKind},
        {"kind 10, type id 11", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":10,"tid":11,"sv":1,"f":0)"),
         E::TypeIdMismatch},
        {"message id 0", Envelope(R"("v":64,"sid":"","e":3,"mid":0,"k":10,"tid":10,"sv":1,"f":0)"),
         E::InvalidMessageId},
        {"message id 0 and schema 0", Envelope(R"("v":64,"sid":"","e":3,"mid":0,"k":10,"tid":10,"sv":0,"f":0)"),
         E::InvalidMessageId},
        {"schema 0", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":0,"f":0)"),
         E::InvalidSchemaVersion},
        {"compressed command", CompressedCommit(Gzipped(std::string(600, 'a')), 10), E::InvalidCompressedPayload},
        {"response and retry flags pass", Envelope(R"("v":64,"sid":"","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":6)"),
         E::None},
    };
    const JsonWireCodec codec;
    for (const auto& c : cases) {
        // Starts with a value in place, so the check for an empty result below proves that a
        // failed decode resets it and does not merely leave it alone.
        std::optional<WireEnvelope> envelope = WireEnvelope();
        const auto result = codec.TryDecode(c.Text, envelope);
        EXPECT_EQ(result.Error(), c.Expected) << c.Name << ": " << result.Detail();
        EXPECT_EQ(result.Success(), c.Expected == E::None) << c.Name;
        EXPECT_EQ(envelope.has_value(), c.Expected == E::None) << c.Name;
        // Only these two errors explain themselves in the detail. A document that is the literal
        // null is the exception: it parses, so there is no reader message to pass on, and it fails
        // as malformed with an empty detail.
        const bool carriesDetail = c.Expected == E::MalformedJson || c.Expected == E::MissingRequiredField;
        if (!carriesDetail || std::string(c.Name) == "literal null") {
            EXPECT_EQ(result.Detail(), "") << c.Name;
        } else {
            EXPECT_NE(result.Detail(), "") << c.Name;
        }
        EXPECT_TRUE(Foundation::Text::IsValidUtf8(result.Detail())) << c.Name;
    }
}

// Null texts have no string to take over from the document, so both end up empty. The message id
// is the largest 64-bit value, which must come through without rounding.
TEST(JsonWireCodecDecode, NullTextsReadAsEmptyAndOtherFlagsSurvive) {
    const JsonWireCodec codec;
    std::optional<WireEnvelope> envelope;
    ASSERT_TRUE(codec
                    .TryDecode(R"({"v":64,"sid":null,"e":7,"mid":18446744073709551615,"k":42,"tid":42,"sv":1,)"
                               R"("f":4,"p":null,"extra":1})",
                               envelope)
                    .Success());
    // Retry (4) stays set because decoding removes only the compressed flag, and the unknown
    // member `extra` leaves no trace in the envelope.
    EXPECT_EQ(*envelope,
              WireEnvelope("", 7, 18446744073709551615u, WireMessageKind::Heartbeat, 42, 1, WireFlags::Retry, ""));
}

// The reader's message becomes part of the result, and here the fault lies at a multi-byte
// character. Whatever is reported must still be whole UTF-8 and stay within the detail's size cap.
TEST(JsonWireCodecDecode, DetailOfAMalformedTextIsValidUtf8) {
    const JsonWireCodec codec;
    std::optional<WireEnvelope> envelope;
    // The reader stops in the middle of the two-byte character.
    const auto result = codec.TryDecode("{\"v\":\xC3\xA9}", envelope);
    EXPECT_EQ(result.Error(), WireDecodeError::MalformedJson);
    EXPECT_TRUE(Foundation::Text::IsValidUtf8(result.Detail())) << result.Detail();
    EXPECT_LE(result.Detail().size(), WireDecodeResult::MaxDetailUtf8Bytes);
}

TEST(JsonWireCodecEncode, WritesCompactMembersInWireOrderAndDecodesBack) {
    const JsonWireCodec codec;
    const WireEnvelope envelope("room-1", 3, 9, WireMessageKind::Command, 10, 1, WireFlags::None, R"({"a":"\"x\""})");
    const std::string text = codec.Encode(envelope);
    // The payload is JSON text carried inside a JSON string, so it is escaped a second time: a
    // quote becomes two bytes, and a backslash followed by a quote becomes four.
    EXPECT_EQ(text,
              R"({"v":64,"sid":"room-1","e":3,"mid":9,"k":10,"tid":10,"sv":1,"f":0,"p":"{\"a\":\"\\\"x\\\"\"}"})");
    std::optional<WireEnvelope> back;
    ASSERT_TRUE(codec.TryDecode(text, back).Success());
    EXPECT_EQ(*back, envelope);
}

// The codec writes envelopes itself; its text is the mapped envelope's, byte for byte, whatever the payload holds,
// and the quoted size it reports is what the payload adds to that text.
TEST(JsonWireCodecEncode, WritesTheMappedTextAndCountsQuotedPayloadsExactly) {
    const JsonWireCodec codec;
    std::string everyAscii;
    for (int c = 1; c < 0x80; ++c) {
        everyAscii.push_back(static_cast<char>(c));
    }
    const std::string payloads[] = {
        "", "{}", everyAscii, R"({"p":"{\"d\":\"\\n\"}"})", kCjk + "\u2028" + std::string(1, '\0') + "\x7F",
        std::string(3000, '"'),
    };
    // The shapes take the envelope's head to its extremes: an empty session id, one at the
    // 128-byte limit, and the largest epoch, message id and schema version. The codec builds the
    // head in a fixed buffer, so these are the cases that fill it most.
    const WireEnvelope shapes[] = {
        WireEnvelope("", 0, 1, WireMessageKind::Hello, 1, 1, WireFlags::None, ""),
        WireEnvelope("room-" + kCjk, 4294967295u, 18446744073709551615ull, WireMessageKind::Commit, 20, 65535,
                     WireFlags::Response, ""),
        WireEnvelope(std::string(128, 's'), 7, 42, WireMessageKind::Ephemeral, 50, 1, WireFlags::None, ""),
    };
    for (const auto& shape : shapes) {
        for (const auto& payload : payloads) {
            WireEnvelope envelope = shape;
            envelope.Payload = payload;
            const std::string mapped = Mapping::ToJsonText(envelope);
            // A commit payload above 512 bytes may be written compressed, while the mapped text
            // never is, so the two can be compared only up to that size. The 3,000 quotes in the
            // commit shape are the one pair left out here.
            if (envelope.Kind != WireMessageKind::Commit || payload.size() <= 512) {
                EXPECT_EQ(codec.Encode(envelope), mapped) << payload.size();
            }
            WireEnvelope empty = envelope;
            empty.Payload.clear();
            // The text with an empty payload already holds two quotes, and the quoted count
            // includes its own pair. Taking 2 off leaves the bare envelope, to which the payload's
            // quoted size is added.
            EXPECT_EQ(static_cast<std::int64_t>(Mapping::ToJsonText(empty).size()) - 2 +
                          codec.GetQuotedUtf8ByteCount(payload),
                      static_cast<std::int64_t>(mapped.size()))
                << payload.size();
        }
    }
    EXPECT_EQ(codec.GetQuotedUtf8ByteCount(""), 2);
    EXPECT_EQ(codec.GetQuotedUtf8ByteCount("a\"\\\n\x01" + kCjk), 2 + 1 + 2 + 2 + 2 + 6 + 3);
    // The byte 0xFF never occurs in UTF-8. It is refused before any text is written, and for kinds
    // other than commits too.
    EXPECT_THROW(codec.Encode(WireEnvelope("room", 1, 1, WireMessageKind::Command, 10, 1, WireFlags::None, "\xFF")),
                 ArgumentError);
}

// The first three rows also carry the faults that later rows test, so the message seen shows which
// check ran first. Reordering the checks in the encoder changes these results even if each one
// still works.
TEST(JsonWireCodecEncode, RefusesInvalidEnvelopesInOrder) {
    const JsonWireCodec codec;
    auto make = [](std::uint16_t version, std::uint64_t mid, std::uint16_t sv, WireMessageKind kind, std::uint16_t tid,
                   WireFlags flags, std::string sid = "room") {
        return WireEnvelope(std::move(sid), 1, mid, kind, tid, sv, flags, "{}", version);
    };
    const auto K = WireMessageKind::Command;
    // The row with kind Unknown and type id 0 has equal numbers and still fails, so the match is
    // more than a comparison of the two values.
    const std::pair<WireEnvelope, std::string> cases[] = {
        {make(63, 0, 0, K, 11, WireFlags::Compressed), "Unsupported protocol version."},
        {make(64, 0, 0, K, 11, WireFlags::None), "MessageId must be non-zero."},
        {make(64, 1, 0, K, 11, WireFlags::None), "SchemaVersion must be non-zero."},
        {make(64, 1, 1, K, 11, WireFlags::None), "Kind and TypeId do not match."},
        {make(64, 1, 1, WireMessageKind::Unknown, 0, WireFlags::None), "Kind and TypeId do not match."},
        {make(64, 1, 1, K, 10, WireFlags::Compressed), "Compression is owned by the wire codec."},
        {make(64, 1, 1, K, 10, WireFlags::None, std::string(129, 's')),
         "SessionId must be a valid entity id of at most 128 UTF-8 bytes."},
    };
    for (const auto& [envelope, message] : cases) {
        try {
            codec.Encode(envelope);
            // Reached only if Encode returned, which means the expected refusal did not happen.
            ADD_FAILURE() << message;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.Message(), message);
            EXPECT_EQ(error.ParamName(), "envelope");
        }
    }
    // Encoding does not ask whether the kind is defined.
    EXPECT_NO_THROW(codec.Encode(make(64, 1, 1, static_cast<WireMessageKind>(5), 5, WireFlags::None)));
}

// Sizes matter to the byte in these tests, so the helpers make payloads of an exact length: one
// kind that gzip shrinks well and one that it cannot shrink enough to pay.
class CommitCompression : public ::testing::Test {
protected:
    static std::string Repetitive(std::size_t size) {
        std::string text;
        while (text.size() < size) {
            text += R"({"tid":7,"sv":1,"p":"shelf"},)";
        }
        // Cuts the last copy short to hit the size exactly: 512 bytes are 17 whole copies of 29
        // bytes and 19 bytes of the next. The result need not be valid JSON, since the codec
        // treats a payload as plain text.
        text.resize(size);
        return text;
    }
    static std::string Random(std::size_t size) {
        // The fixed seed gives the same text on every run, so whether compression pays does not
        // vary between runs.
        std::mt19937 random(42);
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            text.push_back(static_cast<char>('0' + random() % 75));  // '0'..'z', no quote or backslash
        }
        return text;
    }
    // The type id is taken from the kind because Encode refuses a pair that does not match. Flags
    // stay clear, as the codec alone sets the compressed one.
    WireEnvelope Commit(std::string payload, WireMessageKind kind = WireMessageKind::Commit) const {
        return WireEnvelope("room-1", 2, 5, kind, static_cast<std::uint16_t>(kind), 1, WireFlags::None,
                            std::move(payload));
    }
    // The text Encode would write without compression, for comparison with a commit's real text.
    // It comes from the encoder's path for commands, and the kind and type id are then put back.
    std::string Plain(const WireEnvelope& envelope) const {
        WireEnvelope probe = envelope;
        probe.Kind = WireMessageKind::Command;  // same text, never compressed
        probe.TypeId = 10;
        std::string text = codec.Encode(probe);
        const auto at = text.find(R"("k":10,"tid":10)");
        const std::string kind = std::to_string(static_cast<int>(envelope.Kind));
        // 15 is the length of the searched text. The first match is the envelope's own pair of
        // members, because they come before the payload.
        return text.replace(at, 15, R"("k":)" + kind + R"(,"tid":)" + kind);
    }

    JsonWireCodec codec;
};

TEST_F(CommitCompression, CompressesOnlyAbove512BytesAndOnlyWhenShorter) {
    // The threshold is inclusive: 512 bytes stay plain however well they would shrink, and 513 is
    // the first size offered to gzip.
    const auto at512 = Commit(Repetitive(512));
    EXPECT_EQ(codec.Encode(at512), Plain(at512)) << "512 bytes are never compressed";

    for (const auto kind : {WireMessageKind::Commit, WireMessageKind::CommitBatch}) {
        const auto at513 = Commit(Repetitive(513), kind);
        const std::string text = codec.Encode(at513);
        EXPECT_NE(text.find(R"("f":1,)"), std::string::npos) << text;
        EXPECT_LT(text.size(), Plain(at513).size());
        std::optional<WireEnvelope> back;
        ASSERT_TRUE(codec.TryDecode(text, back).Success());
        // Decoding restores the payload and clears the compressed flag, so the result equals the
        // envelope that went in and a receiver cannot tell which form was sent.
        EXPECT_EQ(*back, at513) << "exact payload and flags 0";
    }

    // With 75 possible characters each carries about 6.2 bits, but a Base64 character holds only
    // 6. The packed form plus its gzip framing is therefore no shorter, and the encoder falls back
    // to the plain text.
    const auto random = Commit(Random(600));
    EXPECT_EQ(codec.Encode(random), Plain(random)) << "compression that does not pay is dropped";

    // 65,536 bytes is the largest commit payload accepted. It decodes only because its compressed
    // envelope fits the 4,096-byte limit on wire text, which the plain form would far exceed.
    const auto large = Commit(Repetitive(65536));
    std::optional<WireEnvelope> back;
    ASSERT_TRUE(codec.TryDecode(codec.Encode(large), back).Success());
    EXPECT_EQ(back->Payload, large.Payload);

    try {
        // One byte more is refused on its uncompressed size, although it would compress just as
        // well.
        codec.Encode(Commit(Repetitive(65537)));
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.Message(), "Commit payload exceeds the uncompressed byte limit.");
    }
}

// The plain form for a reader in this process: a commit that Encode compresses is written as its plain text,
// which decodes to the same envelope; everything else Encode checks is still checked.
TEST_F(CommitCompression, TheUncompressedFormIsThePlainTextAndDecodesAlike) {
    for (const auto kind : {WireMessageKind::Commit, WireMessageKind::CommitBatch}) {
        const auto commit = Commit(Repetitive(1500), kind);
        // Makes sure Encode really compresses this commit; otherwise the comparison below would
        // hold without showing anything.
        ASSERT_NE(codec.Encode(commit), Plain(commit));
        const std::string text = codec.EncodeUncompressed(commit);
        EXPECT_EQ(text, Plain(commit));
        std::optional<WireEnvelope> back;
        ASSERT_TRUE(codec.TryDecode(text, back).Success());
        EXPECT_EQ(*back, commit);
    }
    // The commit size limit holds for the plain form too, since the encoder checks it before
    // deciding whether to compress.
    EXPECT_THROW(codec.EncodeUncompressed(Commit(Repetitive(65537))), ArgumentError);
    auto flagged = Commit(Repetitive(600));
    flagged.Flags = WireFlags::Compressed;
    EXPECT_THROW(codec.EncodeUncompressed(flagged), ArgumentError);
}

// A payload's compressed form is remembered between uses: payloads of one length that differ in two bytes, more
// of them than are remembered, each encoded in turn and again after the others, always carry their own gzip
// member, and the size the codec reports for a compressed payload is the one its envelope carries.
TEST_F(CommitCompression, EveryPayloadCarriesItsOwnCompressedForm) {
    std::vector<std::string> payloads;
    for (int i = 0; i < 40; ++i) {
        std::string payload = Repetitive(900);
        // Payload 37, for example, gets "d7" at these two places. All have the same length, so
        // only a comparison of the whole text tells one remembered form from another.
        payload[450] = static_cast<char>('a' + i / 10);
        payload[451] = static_cast<char>('0' + i % 10);
        payloads.push_back(std::move(payload));
    }
    // The first pass goes 0, 0, 1, 0, 2, 0 and so on, returning to payload 0 after each of the
    // others. The second runs backwards from 39 to 0, so each payload is encoded again after
    // different neighbours.
    std::vector<std::size_t> orders;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        orders.push_back(i);
        orders.push_back(0);
    }
    for (std::size_t i = payloads.size(); i-- > 0;) {
        orders.push_back(i);
    }
    // Cuts out what lies between the 5 bytes that open the payload member and the closing quote
    // and brace. Base64 has nothing to escape, so the slice is the payload itself.
    const auto compressedPayload = [&](const std::string& text) {
        const auto at = text.find(R"("p":")") + 5;
        return text.substr(at, text.size() - at - 2);
    };
    for (const std::size_t order : orders) {
        const auto commit = Commit(payloads[order]);
        const std::string text = codec.Encode(commit);
        const std::string base64 = compressedPayload(text);
        // Compressed afresh here, without the codec's memory, so a form remembered for another
        // payload would show up as a difference.
        EXPECT_EQ(base64, Codec::Base64Encode(Codec::GzipCompress(Codec::AsBytes(payloads[order])))) << order;
        EXPECT_EQ(codec.GetCompressedQuotedUtf8ByteCount(payloads[order]),
                  static_cast<std::int64_t>(base64.size()) + 2)
            << order;
        std::optional<WireEnvelope> back;
        ASSERT_TRUE(codec.TryDecode(text, back).Success()) << order;
        EXPECT_EQ(back->Payload, payloads[order]) << order;
    }
}

// Each row damages one good stream in a single way. The decoder accepts exactly one gzip member in
// strict Base64 whose content is valid UTF-8, and reports the same error for whatever breaks that.
TEST_F(CommitCompression, BadCompressedPayloadsAreRefused) {
    const std::string text = Repetitive(2000);
    const auto good = Codec::GzipCompress(Codec::AsBytes(text));
    // The last four bytes of a gzip member give the uncompressed length, lowest byte first: 65,537
    // is written as 01 00 01 00. Only this field changes, while the compressed data still inflates
    // to 2,000 bytes.
    auto withTrailer = [&](std::uint32_t value) {
        auto stream = good;
        for (int k = 0; k < 4; ++k) {
            stream[stream.size() - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
        }
        return Codec::Base64Encode(stream);
    };
    auto headerFlag = good;
    headerFlag[3] = 0x02;
    // The gzip format allows members to follow one another, but a commit payload must be a single
    // one.
    auto twoMembers = good;
    const auto second = Codec::GzipCompress(Codec::AsBytes("x"));
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    auto trailing = good;
    trailing.push_back(0);
    // This stream is sound and inflates without error; it fails only at the UTF-8 check on the
    // result.
    const auto invalidUtf8 = Codec::GzipCompress(Codec::AsBytes(std::string(600, 'a') + "\xFF"));
    const std::string base64 = Codec::Base64Encode(good);

    // In the line-break row the text holds a backslash and an n, which the JSON reader turns into
    // a real newline before Base64 decoding sees it.
    const std::pair<const char*, std::string> cases[] = {
        {"trailer says 65,537", withTrailer(65537)},
        {"trailer differs from the inflated length", withTrailer(1999)},
        {"header flag byte not 0", Codec::Base64Encode(headerFlag)},
        {"a second gzip member", Codec::Base64Encode(twoMembers)},
        {"a byte after the member", Codec::Base64Encode(trailing)},
        {"not Base64", base64.substr(0, base64.size() - 1) + "!"},
        {"Base64 with a line break", base64.substr(0, 8) + "\\n" + base64.substr(8)},
        {"invalid UTF-8 inside", Codec::Base64Encode(invalidUtf8)},
        {"empty", ""},
    };
    for (const auto& [name, payload] : cases) {
        std::optional<WireEnvelope> envelope;
        EXPECT_EQ(codec.TryDecode(CompressedCommit(payload), envelope).Error(),
                  WireDecodeError::InvalidCompressedPayload)
            << name;
        EXPECT_FALSE(envelope) << name;
    }
    // The unaltered stream goes through the same envelope builder and is accepted, so the refusals
    // above come from the damage and not from the envelope.
    std::optional<WireEnvelope> envelope;
    ASSERT_TRUE(codec.TryDecode(CompressedCommit(base64), envelope).Success());
    EXPECT_EQ(envelope->Payload, text);
    EXPECT_EQ(envelope->Flags, WireFlags::None);
}

TEST(JsonWireCodecPayload, DecodesRecordsAndReportsFailures) {
    const JsonWireCodec codec;
    // Shared by all rows and filled at the start, so the first failing row already shows that a
    // failure resets it.
    std::optional<CommandMessage> command = CommandMessage();
    struct Case {
        std::string Text;
        WireDecodeError Expected;
        bool Detail;
    };
    // Unlike envelopes, records may lack members: an object with only unknown ones decodes. Text
    // after the record has no error of its own either and counts as a failed payload. The last row
    // must succeed, because the checks after the loop read the record it leaves behind.
    const Case cases[] = {
        {"", WireDecodeError::EmptyInput, false},
        {" \r\n\xE2\x80\xA8", WireDecodeError::EmptyInput, false},
        {"null", WireDecodeError::PayloadDeserializationFailed, false},
        {"{", WireDecodeError::PayloadDeserializationFailed, true},
        {R"({"seq":-1})", WireDecodeError::PayloadDeserializationFailed, true},
        {R"({"ct":1.0})", WireDecodeError::PayloadDeserializationFailed, true},
        {R"({"ct":1,"ct":2})", WireDecodeError::PayloadDeserializationFailed, true},
        {"\xEF\xBB\xBF{}", WireDecodeError::PayloadDeserializationFailed, true},
        {"[]", WireDecodeError::PayloadDeserializationFailed, true},
        {R"({"x":)" + Nested(31) + "}", WireDecodeError::None, false},
        {R"({"x":)" + Nested(32) + "}", WireDecodeError::PayloadDeserializationFailed, true},
        {R"({"ci":"c","seq":4})" + std::string(1, '\0') + R"({"ci":"d"})", WireDecodeError::PayloadDeserializationFailed,
         true},
        {R"({"ci":"c","seq":3,"unknown":[{}]})", WireDecodeError::None, false},
    };
    for (const auto& c : cases) {
        const auto result = codec.TryDecodePayload(c.Text, command);
        EXPECT_EQ(result.Error(), c.Expected) << c.Text;
        EXPECT_EQ(!result.Detail().empty(), c.Detail) << c.Text << ": " << result.Detail();
        EXPECT_EQ(command.has_value(), result.Success()) << c.Text;
    }
    EXPECT_EQ(command->ClientInstanceId, "c");
    EXPECT_EQ(command->CommandSequence, 3u);
}

TEST(JsonWireCodecBudget, CountsBytesAndChecksItsArguments) {
    const JsonWireCodec codec;
    EXPECT_EQ(codec.GetUtf8ByteCount(""), 0);
    EXPECT_EQ(codec.GetUtf8ByteCount(kCjk + "a"), 4);
    EXPECT_TRUE(codec.FitsUtf8Budget("", 1));
    EXPECT_TRUE(codec.FitsUtf8Budget(std::string(4096, 'a'), 4096));
    // One character but 3 bytes, so it does not fit a budget of 2.
    EXPECT_FALSE(codec.FitsUtf8Budget(kCjk, 2));
    // The values just outside 1 to 4,096. An empty text would fit any budget, so the exception
    // shows that the argument is checked before the text is measured.
    for (const int budget : {0, 4097}) {
        try {
            (void)codec.FitsUtf8Budget("", budget);
            ADD_FAILURE() << budget;
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "maxUtf8Bytes");
        }
    }
    // Returns the name of the argument the constructor blames, or an empty string when it accepts
    // both.
    auto constructorParam = [](int limit, int depth) -> std::string {
        try {
            JsonWireCodec bad(limit, depth);
        } catch (const ArgumentOutOfRangeError& error) {
            return error.ParamName();
        }
        return "";
    };
    EXPECT_EQ(constructorParam(0, 32), "decodeHardLimitUtf8Bytes");
    EXPECT_EQ(constructorParam(4097, 32), "decodeHardLimitUtf8Bytes");
    // The byte limit is at its allowed maximum here, so the blame can fall only on the depth.
    EXPECT_EQ(constructorParam(4096, 0), "maxJsonDepth");
    EXPECT_EQ(constructorParam(1, 1), "");

    // Shows that the limits given to the constructor are the ones applied, not the defaults.
    const JsonWireCodec small(100, 2);
    std::optional<WireEnvelope> envelope;
    // 102 bytes in all. The final x keeps the text from counting as blank, which is checked first
    // and would give EmptyInput.
    EXPECT_EQ(small.TryDecode(std::string(101, ' ') + "x", envelope).Error(), WireDecodeError::Utf8BudgetExceeded);
    // The object and the two arrays make three levels against a limit of 2. The text is otherwise
    // valid JSON, so the depth alone makes it fail.
    EXPECT_EQ(small.TryDecode(R"({"a":[[]]})", envelope).Error(), WireDecodeError::MalformedJson);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
