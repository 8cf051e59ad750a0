/*
 * Checks the journal's record bytes, record file names and partition names against the encoder,
 * the decoder and hand-written bytes. Round trips go from an event through the encoder and back.
 * The refusals build a body with a small byte writer, append a matching SHA-256 and hand the
 * result to the decoder, so a malformed body gets past the checksum comparison and meets the check
 * it was made for. The naming test compares names of events that differ in one field at a time.
 */
#include "app/analytics/journal_record.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "app/analytics/analytics_fixtures_for_tests.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

using Testing::MakeEvent;

// Record bytes written by hand, sealed with a correct checksum, for the decoder's refusals.
class RawRecord {
public:
    // The cast to the unsigned type of the same width keeps the bit pattern, so -1 becomes FF FF
    // FF FF, which the negative count and negative estimate cases rely on.
    RawRecord& I32(std::int32_t value) { return Fixed(static_cast<std::uint32_t>(value), 4); }
    RawRecord& I64(std::int64_t value) { return Fixed(static_cast<std::uint64_t>(value), 8); }
    RawRecord& Bytes(std::initializer_list<std::uint8_t> bytes) {
        _bytes.insert(_bytes.end(), bytes);
        return *this;
    }
    RawRecord& Text(std::string_view text) {
        _bytes.push_back(static_cast<std::uint8_t>(text.size()));  // the short texts here fit one group
        _bytes.insert(_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Version 1, "a_1", "u", "id", the timestamp, estimate 10, then `count`.
    static RawRecord Header(std::int32_t count, std::int64_t timestamp = 5) {
        // Header(1) promises one property, so the caller must append exactly one key, tag and
        // value for a sound record. A different number of properties is itself a refusal case.
        RawRecord record;
        record.I32(1).Text("a_1").Text("u").Text("id").I64(timestamp).I32(10).I32(count);
        return record;
    }
    // The digest is taken over the body alone, before it is appended, and on a copy, so the
    // builder itself stays unsealed. An empty body gives just the 32 checksum bytes.
    std::vector<std::uint8_t> Sealed() const {
        auto bytes = _bytes;
        const auto digest = Crypto::Sha256(bytes);
        bytes.insert(bytes.end(), digest.begin(), digest.end());
        return bytes;
    }

private:
    // Writes the lowest byte first by shifting 8 more bits each turn: I32(10) appends 0A 00 00 00.
    // Only `size` bytes are taken, so I32 drops the upper half of the 64-bit value.
    RawRecord& Fixed(std::uint64_t bits, int size) {
        for (int i = 0; i < size; ++i) _bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> _bytes;
};

// The integers go in as int64 and are expected back as doubles. The large amount, -9e15, lies
// within 2^53 (about 9.007e15), so the conversion loses nothing and encoding the decoded event
// again can give identical bytes.
TEST(JournalRecord, EventsComeBackWithNumbersAsDoubles) {
    const auto event = MakeEvent("level_up", "user-1", "evt-1", 1'700'000'000'123,
                                 {{"schema_version", std::int64_t{1}},
                                  {"name", std::string("店铺")},
                                  {"paid", true},
                                  {"free", false},
                                  {"money", std::int64_t{-9'000'000'000'000'000}},
                                  {"ratio", 0.25}});
    const auto bytes = EncodeJournalRecord(event);
    const auto back = DecodeJournalRecord(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Name, event.Name);
    EXPECT_EQ(back->UserId, event.UserId);
    EXPECT_EQ(back->Id, event.Id);
    EXPECT_EQ(back->Timestamp, event.Timestamp);
    EXPECT_EQ(back->EstimatedBytes, event.EstimatedBytes);
    const AnalyticsProperties expected{{"schema_version", 1.0}, {"name", std::string("店铺")},
                                       {"paid", true},          {"free", false},
                                       {"money", -9e15},        {"ratio", 0.25}};
    EXPECT_EQ(back->Properties, expected);
    EXPECT_EQ(EncodeJournalRecord(*back), bytes);  // doubles encode as the integers did
}

TEST(JournalRecord, DamagedRecordsAreRefused) {
    auto lastByteChanged = EncodeJournalRecord(MakeEvent("a_1", "u", "id"));
    // Flips one bit of the stored digest and leaves the body sound, so only the checksum
    // comparison can refuse this record.
    lastByteChanged.back() ^= 0x01;
    auto extra = RawRecord::Header(0);
    extra.Bytes({0});
    // Several cases sit one step past a limit: 49 properties against 48, an estimate of 8193
    // against 8192, a timestamp of 10^16 against 9'999'999'999'999'999. The length cases follow
    // the version directly: FF FF FF FF 0F decodes to 4'294'967'295, and the length 4 is followed
    // by only three bytes of text.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"shorter than a checksum", std::vector<std::uint8_t>(31, 0)},
        {"empty body", RawRecord().Sealed()},
        {"checksum changed", lastByteChanged},
        {"extra byte before the checksum", extra.Sealed()},
        {"version 2", RawRecord().I32(2).Text("a_1").Text("u").Text("id").I64(5).I32(10).I32(0).Sealed()},
        {"timestamp 0", RawRecord::Header(0, 0).Sealed()},
        {"timestamp of 17 digits", RawRecord::Header(0, 10'000'000'000'000'000).Sealed()},
        {"estimate 8193", RawRecord().I32(1).Text("a_1").Text("u").Text("id").I64(5).I32(8193).I32(0).Sealed()},
        {"negative estimate", RawRecord().I32(1).Text("a_1").Text("u").Text("id").I64(5).I32(-1).I32(0).Sealed()},
        {"49 properties", RawRecord::Header(49).Sealed()},
        {"negative property count", RawRecord::Header(-1).Sealed()},
        {"a huge property count", RawRecord::Header(std::numeric_limits<std::int32_t>::max()).Sealed()},
        {"count above the properties present", RawRecord::Header(2).Text("k").Bytes({2, 1}).Sealed()},
        {"tag 4", RawRecord::Header(1).Text("k").Bytes({4, 0}).Sealed()},
        {"tag 0", RawRecord::Header(1).Text("k").Bytes({0}).Sealed()},
        {"boolean 2", RawRecord::Header(1).Text("k").Bytes({2, 2}).Sealed()},
        {"NaN", RawRecord::Header(1).Text("k").Bytes({3}).I64(0x7FF8000000000000).Sealed()},
        {"double cut short", RawRecord::Header(1).Text("k").Bytes({3, 0, 0}).Sealed()},
        {"invalid key", RawRecord::Header(1).Text("Key").Bytes({2, 1}).Sealed()},
        {"repeated key", RawRecord::Header(2).Text("k").Bytes({2, 1}).Text("k").Bytes({2, 0}).Sealed()},
        {"text not UTF-8", RawRecord::Header(1).Text("k").Bytes({1, 1, 0xFF}).Sealed()},
        {"varint of 6 bytes", RawRecord().I32(1).Bytes({0x81, 0x80, 0x80, 0x80, 0x80, 0x00}).Sealed()},
        {"length of 4 GiB", RawRecord().I32(1).Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}).Sealed()},
        {"length one past the body", RawRecord().I32(1).Bytes({0x04, 'a', '_', '1'}).Sealed()},
        {"varint cut short", RawRecord().I32(1).Bytes({0x80}).Sealed()},
    };
    // The case's label is streamed into the failure, since all cases share this one expectation.
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(DecodeJournalRecord(bytes).has_value()) << what;
    }
    // The header the refusals start from is itself sound.
    EXPECT_TRUE(DecodeJournalRecord(RawRecord::Header(1).Text("k").Bytes({2, 1}).Sealed()).has_value());
}

TEST(JournalRecord, FileNamesSortByTimeAndFollowTheContents) {
    const auto early = MakeEvent("a", "u", "1", 999);
    const auto late = MakeEvent("a", "u", "1", 1'000);
    // Zero padding makes text order equal time order. Without it "999-" would sort after "1000-",
    // because '9' is greater than '1'.
    EXPECT_EQ(JournalRecordFileName(early).substr(0, 17), "0000000000000999-");
    EXPECT_LT(JournalRecordFileName(early), JournalRecordFileName(late));
    EXPECT_EQ(JournalRecordFileName(early).size(), 16 + 1 + 64 + 6);
    EXPECT_NE(JournalRecordFileName(MakeEvent("a", "u", "2", 999)), JournalRecordFileName(early));
    // The user is not part of the name: it picks the partition.
    EXPECT_EQ(JournalRecordFileName(MakeEvent("a", "v", "1", 999)), JournalRecordFileName(early));
    // The expected name is hashed here independently and then upper-cased. The cast to unsigned
    // char matters because std::toupper is undefined for negative values other than EOF.
    auto upper = Crypto::Sha256Hex(std::string_view("production\nu"));
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(JournalPartitionName("production", "u"), upper);
    EXPECT_THROW(JournalRecordFileName(MakeEvent("a", "u", "1", 0)), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Analytics
