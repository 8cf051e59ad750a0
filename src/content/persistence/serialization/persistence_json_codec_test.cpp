/*
 * Checks the codec against save texts built by hand. Envelope wraps a payload with a matching or
 * chosen checksum, and Decode runs TryDecode while checking that a document appears exactly when
 * the result is a success. The tests compare Encode's bytes with the expected text, then feed the
 * decoder sealed, damaged, oversized and malformed input and compare the error and often its
 * detail. Section payloads and the two static helpers are tested on their own at the end.
 */
#include "content/persistence/serialization/persistence_json_codec.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {
namespace {

using Documents::SaveDocument;
using Testing::Bytes;
using Testing::RandomProtection;
using Testing::StoreDocument;

// 10 * 1024 * 1024 bytes. The size tests count on the schema's hard limit being no larger than
// this; with a higher limit their inputs would get past the size checks and fail with other
// errors.
constexpr std::size_t kLimit = 10'485'760;

// An empty `checksum` asks for the correct one, so a test that wants a blank checksum passes a
// space. `version` is an int so that numbers too large for the 16-bit field can be written.
std::string Envelope(const std::string& payloadJson, std::string checksum = "", int version = 1) {
    if (checksum.empty()) {
        checksum = PersistenceJsonCodec::ComputeSha256(payloadJson);
    }
    // Put together without SaveJson::WriteEnvelope, so comparing it with Encode's output checks
    // the writer against separate text. The member order must therefore match that writer's.
    std::string text =
        "{\"envelopeVersion\":" + std::to_string(version) + ",\"payloadSha256\":\"" + checksum + "\",\"payloadJson\":";
    // Quoting lets the payload be any text, even broken JSON such as {"kind", while the envelope
    // around it stays well formed.
    Json::AppendQuoted(text, payloadJson);
    return text + "}";
}

// The exact text Encode must produce for StoreDocument(), so a change to that fixture, to the
// member order or to the writer's spacing has to be made here too. The section payloads are JSON
// held in strings, which is why their quotes are escaped inside the document.
const std::string kDocumentJson =
    "{\"documentVersion\":1,\"kind\":1,\"saveId\":\"slot-1\",\"ownerPlayerId\":\"player-1\",\"revision\":1,"
    "\"savedAtUnixMilliseconds\":1700000000001,\"contentCatalogVersion\":\"\",\"contentCatalogHash\":\"\","
    "\"sections\":[{\"typeId\":100,\"schemaVersion\":1,\"payload\":\"{\\\"cash\\\":1}\"},"
    "{\"typeId\":110,\"schemaVersion\":2,\"payload\":\"[1,2,3]\"}]}";

SaveDecodeResult Decode(const PersistenceJsonCodec& codec, const std::string& text,
                        std::optional<SaveDocument>* out = nullptr) {
    std::optional<SaveDocument> document;
    auto result = codec.TryDecode(Bytes(text), document);
    // Runs for every text decoded through this helper, so the failure cases also prove that no
    // document leaks out.
    EXPECT_EQ(document.has_value(), result.Success);
    if (out != nullptr) {
        *out = std::move(document);
    }
    return result;
}

TEST(PersistenceJsonCodecTest, EncodesTheDocumentInsideItsEnvelope) {
    const PersistenceJsonCodec codec;
    const auto bytes = codec.Encode(StoreDocument());
    // Compares whole texts, not parsed values, so reordered members or added spaces fail here even
    // though they would still decode.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Envelope(kDocumentJson));

    std::optional<SaveDocument> decoded;
    EXPECT_TRUE(Decode(codec, std::string(bytes.begin(), bytes.end()), &decoded).Success);
    EXPECT_EQ(*decoded, StoreDocument());
}

TEST(PersistenceJsonCodecTest, SealedRoundTripAndOlderUnsealedSaves) {
    const PersistenceJsonCodec codec(64, RandomProtection());
    // Encode returns unsealed bytes even when the codec has a protection; Protect is what seals
    // them.
    const auto sealed = codec.Protection().Protect(codec.Encode(StoreDocument(4)), kLimit);
    std::optional<SaveDocument> decoded;
    EXPECT_EQ(codec.TryDecode(sealed, decoded), SaveDecodeResult::Ok());
    EXPECT_EQ(decoded->Revision, 4);

    // The codec that opened the sealed file also accepts a bare envelope.
    EXPECT_TRUE(Decode(codec, Envelope(kDocumentJson)).Success);

    const PersistenceJsonCodec plain;
    // `decoded` still holds revision 4 from above when this call starts. Without keys the sealed
    // bytes are reported as a protection failure with its detail, not as a malformed envelope.
    EXPECT_EQ(plain.TryDecode(sealed, decoded),
              SaveDecodeResult::Fail(SaveDecodeError::ChecksumMismatch, "Save protection validation failed."));
}

TEST(PersistenceJsonCodecTest, EveryDamagedByteOfASealedSaveIsAChecksumMismatch) {
    const PersistenceJsonCodec codec(64, RandomProtection());
    const auto sealed = codec.Protection().Protect(codec.Encode(StoreDocument()), kLimit);
    // Covers the first bytes as well: a damaged start must not let the file pass for an unsealed
    // envelope, which would end in MalformedEnvelope.
    const auto expected =
        SaveDecodeResult::Fail(SaveDecodeError::ChecksumMismatch, "Save protection validation failed.");
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto damaged = sealed;
        // Flipping one bit guarantees a changed byte whatever its value, for example 0x53 becomes
        // 0xD3.
        damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ 0x80);
        std::optional<SaveDocument> decoded;
        // ASSERT ends the test at the first wrong result, which avoids one report per byte; the
        // index tells which byte it was.
        ASSERT_EQ(codec.TryDecode(damaged, decoded), expected) << "byte " << i;
    }
    const PersistenceJsonCodec otherKeys(64, RandomProtection());
    std::optional<SaveDocument> decoded;
    EXPECT_EQ(otherKeys.TryDecode(sealed, decoded), expected);
}

TEST(PersistenceJsonCodecTest, SizeLimitsAreTestedFirst) {
    const PersistenceJsonCodec sealedCodec(64, RandomProtection());
    // The filler could not be unsealed, so SizeLimitExceeded instead of ChecksumMismatch shows
    // that the length is refused before the protection opens the data.
    std::vector<std::uint8_t> huge(kLimit + 75, 'x');
    std::copy_n("SAVEPROT", 8, huge.begin());
    std::optional<SaveDocument> decoded;
    EXPECT_EQ(sealedCodec.TryDecode(huge, decoded).Error, SaveDecodeError::SizeLimitExceeded);
    EXPECT_EQ(sealedCodec.TryDecode({}, decoded), SaveDecodeResult::Fail(SaveDecodeError::EmptyInput));

    const PersistenceJsonCodec plain;
    // One byte over the limit. If the spaces reached the JSON reader, the error would be
    // MalformedEnvelope.
    EXPECT_EQ(plain.TryDecode(std::vector<std::uint8_t>(kLimit + 1, ' '), decoded).Error,
              SaveDecodeError::SizeLimitExceeded);
}

TEST(PersistenceJsonCodecTest, DecodeErrors) {
    const PersistenceJsonCodec codec;
    auto upper = PersistenceJsonCodec::ComputeSha256(kDocumentJson);
    for (auto& c : upper) {
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
        // first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Edits a copy of the document at the first match. `from` must occur in it: otherwise find
    // gives npos and replace throws std::out_of_range.
    auto replaced = [](std::string from, std::string to) {
        auto text = kDocumentJson;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Envelope computes a fresh checksum for each edited payload, so those rows get past the
    // checksum and fail at the stage they name. Near cases differ on purpose in their result:
    // version 2 fits 16 bits and is unsupported, while 70000 exceeds 65535 and makes the envelope
    // malformed. Revision 1.0 is refused because only integer tokens count, and kind 5 parses but
    // fails validation.
    const struct {
        const char* Name;
        std::string Text;
        SaveDecodeError Error;
        const char* Detail;  // nullptr: any non-empty detail
    } cases[] = {
        {"upper-case checksum", Envelope(kDocumentJson, upper), SaveDecodeError::ChecksumMismatch, ""},
        {"wrong checksum", Envelope(kDocumentJson, std::string(64, '0')), SaveDecodeError::ChecksumMismatch, ""},
        {"version 2", Envelope(kDocumentJson, "", 2), SaveDecodeError::UnsupportedEnvelopeVersion, ""},
        {"no checksum member", "{\"envelopeVersion\":1,\"payloadJson\":\"{}\"}", SaveDecodeError::MalformedEnvelope,
         "Required member \"payloadSha256\" is missing."},
        {"null payload member", "{\"envelopeVersion\":1,\"payloadSha256\":\"a\",\"payloadJson\":null}",
         SaveDecodeError::MalformedEnvelope, "Required member \"payloadJson\" is null."},
        {"blank checksum", Envelope(kDocumentJson, " "), SaveDecodeError::MalformedEnvelope, ""},
        {"blank payload", Envelope(" "), SaveDecodeError::MalformedEnvelope, ""},
        {"null envelope", "null", SaveDecodeError::MalformedEnvelope, ""},
        {"not JSON", "{oops", SaveDecodeError::MalformedEnvelope, nullptr},
        {"invalid UTF-8", "{\"a\":\"\xC3\x28\"}", SaveDecodeError::MalformedEnvelope, nullptr},
        {"version out of range", Envelope(kDocumentJson, "", 70000), SaveDecodeError::MalformedEnvelope, nullptr},
        {"payload not JSON", Envelope("{\"kind\""), SaveDecodeError::MalformedDocument, nullptr},
        {"payload missing sections",
         Envelope("{\"documentVersion\":1,\"kind\":1,\"saveId\":\"s\","
                  "\"ownerPlayerId\":\"o\",\"revision\":0,\"savedAtUnixMilliseconds\":0}"),
         SaveDecodeError::MalformedDocument, "Required member \"sections\" is missing."},
        {"fractional revision", Envelope(replaced("\"revision\":1,", "\"revision\":1.0,")),
         SaveDecodeError::MalformedDocument, "Member \"revision\" is not an integer in range."},
        {"kind 5", Envelope(replaced("\"kind\":1", "\"kind\":5")), SaveDecodeError::InvalidDocument,
         "Save kind is invalid."},
        {"null document", Envelope("null"), SaveDecodeError::InvalidDocument, "Save document is null."},
        {"null section", Envelope(replaced("\"sections\":[", "\"sections\":[null,")), SaveDecodeError::InvalidDocument,
         "Save section at index 0 is invalid."},
        {"too deep", Envelope(std::string(65, '[') + std::string(65, ']')), SaveDecodeError::MalformedDocument,
         nullptr},
    };
    for (const auto& c : cases) {
        const auto result = Decode(codec, c.Text);
        EXPECT_EQ(result.Error, c.Error) << c.Name;
        if (c.Detail != nullptr) {
            EXPECT_EQ(result.Detail, c.Detail) << c.Name;
        } else {
            EXPECT_FALSE(result.Detail.empty()) << c.Name;
        }
    }
}

TEST(PersistenceJsonCodecTest, ReadingIgnoresUnknownMembersAndDefaultsTheCatalog) {
    const PersistenceJsonCodec codec;
    const std::string catalog = ",\"contentCatalogVersion\":\"\",\"contentCatalogHash\":\"\"";
    auto text = kDocumentJson;
    // Both the removed text and its replacement start with a comma and end without one, so the
    // document stays valid JSON. The nested value shows that an unknown member is skipped whole.
    text.replace(text.find(catalog), catalog.size(), ",\"$type\":\"x\",\"extra\":{\"deep\":[1]}");
    std::optional<SaveDocument> decoded;
    ASSERT_TRUE(Decode(codec, Envelope(text), &decoded).Success) << text;
    EXPECT_EQ(decoded->ContentCatalogVersion, "");
    EXPECT_EQ(decoded->ContentCatalogHash, "");
    EXPECT_EQ(decoded->Sections, StoreDocument().Sections);
}

TEST(PersistenceJsonCodecTest, EncodeFailures) {
    const PersistenceJsonCodec codec;
    auto invalid = StoreDocument();
    // An empty payload is invalid, so Encode must refuse before it writes anything.
    invalid.Sections[0].Payload = "";
    try {
        (void)codec.Encode(invalid);
        // FAIL returns from the test, so reaching it means that Encode raised nothing.
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Save section at index 0 is invalid.");
        EXPECT_EQ(error.ParamName(), "document");
    }
    auto huge = StoreDocument();
    // The payload alone has kLimit + 2 characters. InvalidOperationError instead of ArgumentError
    // shows that validation lets it through and the check on the finished envelope stops it.
    huge.Sections[0].Payload = "\"" + std::string(kLimit, 'x') + "\"";
    try {
        (void)codec.Encode(huge);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Encoded save exceeds the hard size limit.");
    }
    // Zero is the first value below the smallest allowed depth of 1.
    EXPECT_THROW(PersistenceJsonCodec(0), Foundation::ArgumentOutOfRangeError);
}

TEST(PersistenceJsonCodecTest, SectionPayloads) {
    const PersistenceJsonCodec codec;
    // Json::Value maps as is, so these checks exercise the section functions without a record
    // type.
    Json::Value value;
    std::string error;
    EXPECT_FALSE(codec.TryDeserializeSection("null", value, error));
    EXPECT_EQ(error, "Section payload produced a null value.");
    EXPECT_FALSE(codec.TryDeserializeSection("   ", value, error));
    EXPECT_EQ(error, "Section payload is empty.");
    // A repeated member name is an error; neither value is picked.
    EXPECT_FALSE(codec.TryDeserializeSection("{\"a\":1,\"a\":2}", value, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(codec.TryDeserializeSection("{\"b\":[1,2.5]}", value, error));
    // The message from the failed call before must be gone after a success.
    EXPECT_EQ(error, "");
    EXPECT_EQ(codec.SerializeSection(value), "{\"b\":[1,2.5]}");
}

TEST(PersistenceJsonCodecTest, ChecksumAndComparison) {
    EXPECT_EQ(PersistenceJsonCodec::ComputeSha256("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(PersistenceJsonCodec::FixedTimeEquals("", ""));
    EXPECT_TRUE(PersistenceJsonCodec::FixedTimeEquals("abc", "abc"));
    EXPECT_FALSE(PersistenceJsonCodec::FixedTimeEquals("abc", "abd"));
    // A matching prefix is not enough; the lengths must agree too.
    EXPECT_FALSE(PersistenceJsonCodec::FixedTimeEquals("abc", "abcd"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Serialization
