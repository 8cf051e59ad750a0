/*
 * Checks how a commit payload is cut into fragments and rebuilt from them.
 * CommitFragmenter::Create cuts it so that each encoded envelope keeps within a byte budget, and
 * CommitReassembler takes the pieces back one at a time, answering Pending until the series
 * closes. The tests feed it real fragments from Create or hand-made ones with chosen values.
 * GoogleTest builds the fixture's codec and reassembler anew for each test, but inside a test the
 * state carries over from one Receive to the next, so the order of calls matters.
 */
#include "core/protocol/commit_fragments.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/sha256.hpp"
#include "core/protocol/wire_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentOutOfRangeError;
using R = CommitAssemblyResult;

// Printable ASCII without quote or backslash, from a fixed seed.
std::string RandomText(std::size_t size, unsigned seed = 7) {
    // The standard fixes the output of mt19937 for a given seed, so a failure repeats with the
    // same text. Each character is one UTF-8 byte, so size is also the byte count.
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>('0' + random() % 75));
    }
    return text;
}

// A fragment whose data is `bytes`, every other member consistent with a series of `count`.
CommitFragmentMessage Fragment(std::int32_t index, std::int32_t count, std::int32_t totalBytes,
                               const std::string& bytes, std::int64_t revision = 5) {
    // The hash has the right length but is not computed from the data, so a test that must get
    // past the final hash check sets Sha256 itself.
    return CommitFragmentMessage{
        1, revision, index, count, totalBytes, std::string(64, 'a'), Codec::Base64Encode(Codec::AsBytes(bytes)), false};
}

// Fills the header fields with long values: index 2047 and count 2048 have four digits each, and
// false is one character longer than true in JSON. Only Data varies between calls, so the size is
// a fixed part plus the Base64 length.
std::string WorstCaseEnvelope(const JsonWireCodec& codec, std::size_t dataBytes) {
    CommitFragmentMessage fragment{
        4294967295u,          std::numeric_limits<std::int64_t>::max(),        2047, 2048, 65536,
        std::string(64, 'f'), Codec::Base64Encode(Codec::Bytes(dataBytes, 0)), false};
    return codec.Encode(WireEnvelope(std::string(128, 's'), 4294967295u, 18446744073709551615u,
                                     WireMessageKind::CommitFragment, 21, 1, WireFlags::None,
                                     codec.EncodePayload(fragment)));
}

class CommitFragmentsTest : public ::testing::Test {
protected:
    // Feeds every fragment and returns the last answer.
    R FeedAll(const std::vector<CommitFragmentMessage>& fragments, std::string& payload, double now = 1.0) {
        // An empty list returns Pending without a call. The expectation in the loop is non-fatal,
        // so feeding goes on after an unexpected early answer.
        R last = R::Pending;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            last = reassembler.Receive(fragments[i], now, payload);
            if (i + 1 < fragments.size()) {
                EXPECT_EQ(last, R::Pending) << "fragment " << i;
            }
        }
        return last;
    }

    JsonWireCodec codec;
    CommitReassembler reassembler;
};

TEST_F(CommitFragmentsTest, LargestPayloadGives73FragmentsThatEachFitAndReassembleInAnyOrder) {
    const std::string payload = RandomText(65536);
    // At 900 bytes per fragment, 65,536 bytes need 72 full ones and a last one of 736. The final
    // false keeps the payload uncompressed; otherwise the count would depend on how well it packs.
    auto fragments = CommitFragmenter::Create(payload, 41, 3, codec, 4096, false);
    ASSERT_EQ(fragments.size(), 73u);
    const std::string hash = CommitFragmenter::Hash(Codec::AsBytes(payload));
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const auto& f = fragments[i];
        EXPECT_EQ(f.Index, static_cast<std::int32_t>(i));
        EXPECT_EQ(f.Count, 73);
        EXPECT_EQ(f.TotalBytes, 65536);
        EXPECT_EQ(f.Sha256, hash);
        EXPECT_FALSE(f.Compressed);
        EXPECT_EQ(Codec::TryBase64Decode(f.Data)->size(), i + 1 < fragments.size() ? 900u : 65536u - 72u * 900u);
        const std::string envelope =
            codec.Encode(WireEnvelope(std::string(128, 's'), 4294967295u, 18446744073709551615u,
                                      WireMessageKind::CommitFragment, 21, 1, WireFlags::None, codec.EncodePayload(f)));
        EXPECT_LE(envelope.size(), 4096u);
    }

    // The seed is fixed, but std::shuffle may give another order with another standard library;
    // the test must hold for whichever order comes.
    std::shuffle(fragments.begin(), fragments.end(), std::mt19937(11));
    std::string out;
    EXPECT_EQ(FeedAll(fragments, out), R::Complete);
    EXPECT_EQ(out, payload);
    EXPECT_EQ(reassembler.Count(), 0u);
    EXPECT_EQ(reassembler.ReservedBytes(), 0);
}

TEST_F(CommitFragmentsTest, AlteredByteOrUpperCaseHashIsInvalidAtCompletion) {
    const std::string payload = RandomText(5000);
    const auto fragments = CommitFragmenter::Create(payload, 8, 1, codec, 4096, false);

    auto altered = fragments;
    auto bytes = *Codec::TryBase64Decode(altered[2].Data);
    // Flipping the lowest bit keeps the length and leaves valid ASCII, so the hash is what refuses
    // the series. Byte 17 of fragment 2 is payload byte 2 * 900 + 17 = 1,817.
    bytes[17] ^= 0x01;
    altered[2].Data = Codec::Base64Encode(bytes);
    // The non-empty start value shows that a failed series clears the output instead of leaving
    // old text in it.
    std::string out = "stale";
    EXPECT_EQ(FeedAll(altered, out), R::Invalid);
    EXPECT_EQ(out, "");

    auto upper = fragments;
    // All fragments get the same changed hash, so they still agree with each other and the refusal
    // comes only at the end, against the computed lower-case digest.
    for (auto& f : upper) {
        std::transform(f.Sha256.begin(), f.Sha256.end(), f.Sha256.begin(), [](char c) { return std::toupper(c); });
    }
    EXPECT_EQ(FeedAll(upper, out), R::Invalid);
    EXPECT_EQ(reassembler.Count(), 0u) << "a series that failed its final check is gone";
    // The same revision can start over, because the failed series left no pieces that would make
    // these fragments duplicates.
    EXPECT_EQ(FeedAll(fragments, out), R::Complete);
    EXPECT_EQ(out, payload);
}

TEST_F(CommitFragmentsTest, CompressedSeriesReassemble) {
    std::string payload;
    // Each round adds 42 bytes, so the loop ends after 715 rounds with 30,030 bytes, which would
    // take 34 fragments of 900 uncompressed.
    while (payload.size() < 30000) {
        payload += R"({"tid":12,"sv":1,"p":"{\"box\":\"b-1\"}"},)";
    }
    const auto fragments = CommitFragmenter::Create(payload, 2, 9, codec, 4096);
    ASSERT_TRUE(fragments.front().Compressed);
    EXPECT_LT(fragments.size(), 5u);
    std::string out;
    EXPECT_EQ(FeedAll(fragments, out), R::Complete);
    EXPECT_EQ(out, payload);
}

TEST_F(CommitFragmentsTest, FragmentSizeFollowsTheWorstCaseEnvelope) {
    // One byte takes four Base64 characters, so the rest of the envelope is 399; 900 bytes take
    // 1,200, which gives 1,599.
    EXPECT_EQ(WorstCaseEnvelope(codec, 1).size(), 403u);
    EXPECT_EQ(WorstCaseEnvelope(codec, 900).size(), 1599u);

    // 1,000 - 399 leaves 601 characters, or 150 whole groups of four, which carry 450 bytes. The
    // payload splits into 450, 450 and 100.
    const auto at1000 = CommitFragmenter::Create(RandomText(1000), 1, 1, codec, 1000, false);
    ASSERT_EQ(at1000.size(), 3u);
    EXPECT_EQ(Codec::TryBase64Decode(at1000[0].Data)->size(), 450u);

    // 1 to 3 bytes all take four Base64 characters.
    const auto at403 = CommitFragmenter::Create("abcde", 1, 1, codec, 403, false);
    ASSERT_EQ(at403.size(), 2u);
    EXPECT_EQ(at403[0].Data, "YWJj");

    // Turns the outcome into one string: the parameter name for a range error, the message for
    // another argument error. A comparison then shows which check refused the call.
    auto errorOf = [&](std::string_view payload, std::int64_t revision, std::uint32_t generation, int budget) {
        try {
            CommitFragmenter::Create(payload, revision, generation, codec, budget, false);
        } catch (const ArgumentOutOfRangeError& error) {
            return "range:" + error.ParamName();
        } catch (const ArgumentError& error) {
            return error.Message();
        }
        return std::string("none");
    };
    const std::string bounded = "The wire budget cannot represent a bounded commit.";
    const std::string logical = "Commit payload exceeds its logical byte limit.";
    // 402 - 399 leaves three characters, less than one Base64 group, so not even a single byte
    // fits.
    EXPECT_EQ(errorOf("abc", 1, 1, 402), bounded);
    EXPECT_EQ(errorOf(RandomText(6144), 1, 1, 403), "none") << "2,048 fragments of 3 bytes";
    EXPECT_EQ(errorOf(RandomText(6145), 1, 1, 403), bounded) << "2,049 fragments of 3 bytes";
    EXPECT_EQ(errorOf(RandomText(65536), 1, 1, 4096), "none");
    EXPECT_EQ(errorOf(RandomText(65537), 1, 1, 4096), logical);
    EXPECT_EQ(errorOf("", 1, 1, 4096), logical);
    EXPECT_EQ(errorOf("abc", 0, 1, 4096), "range:revision");
    EXPECT_EQ(errorOf("abc", 1, 0, 4096), "range:syncGeneration");
    EXPECT_EQ(errorOf("abc", 1, 1, 4097), "range:maxUtf8Bytes");
}

TEST_F(CommitFragmentsTest, RefusesMalformedFragmentsBeforeStoringAnything) {
    // Each case copies this fragment and changes it. Some also raise TotalBytes, so that another
    // rule does not refuse them too: a count of 2,049 needs a total at least as large.
    const auto good = Fragment(0, 2, 10, "12345");
    struct Case {
        const char* Name;
        CommitFragmentMessage Fragment;
        double Now;
    };
    auto with = [&good](void (*change)(CommitFragmentMessage&)) {
        auto f = good;
        change(f);
        return f;
    };
    // Comparisons with NaN are false, so a check for negative time alone would let it through;
    // infinity and NaN therefore have their own cases.
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"generation 0", with([](CommitFragmentMessage& f) { f.SyncGeneration = 0; }), 1},
        {"revision 0", with([](CommitFragmentMessage& f) { f.Revision = 0; }), 1},
        {"count 0", with([](CommitFragmentMessage& f) { f.Count = 0; }), 1},
        {"count 2049", with([](CommitFragmentMessage& f) { f.Count = 2049, f.TotalBytes = 65536; }), 1},
        {"index -1", with([](CommitFragmentMessage& f) { f.Index = -1; }), 1},
        {"index = count", with([](CommitFragmentMessage& f) { f.Index = 2; }), 1},
        {"total below count", with([](CommitFragmentMessage& f) { f.TotalBytes = 1; }), 1},
        {"total 65,537", with([](CommitFragmentMessage& f) { f.TotalBytes = 65537; }), 1},
        {"hash of 63 characters", with([](CommitFragmentMessage& f) { f.Sha256.pop_back(); }), 1},
        {"data of 1,204 characters", with([](CommitFragmentMessage& f) {
             // 901 bytes need 301 Base64 groups, or 1,204 characters, one group more than the
             // 1,200 of a full fragment.
             f.Data = Codec::Base64Encode(Codec::Bytes(901, 1)), f.TotalBytes = 2000;
         }),
         1},
        {"data not Base64", with([](CommitFragmentMessage& f) { f.Data = "MTIz*DU="; }), 1},
        {"empty data", with([](CommitFragmentMessage& f) { f.Data = ""; }), 1},
        {"data above total", with([](CommitFragmentMessage& f) { f.Data = Codec::Base64Encode(Codec::Bytes(11, 1)); }),
         1},
        {"negative time", good, -0.5},
        {"infinite time", good, inf},
        {"time not a number", good, std::nan("")},
    };
    std::string out;
    // One reassembler takes all the cases, so the zero counts afterwards cover the whole list.
    for (const auto& c : cases) {
        EXPECT_EQ(reassembler.Receive(c.Fragment, c.Now, out), R::Invalid) << c.Name;
    }
    EXPECT_EQ(reassembler.Count(), 0u);
    EXPECT_EQ(reassembler.ReservedBytes(), 0);
}

TEST_F(CommitFragmentsTest, SeriesConsistencyDuplicatesAndByteAccounting) {
    std::string out;
    EXPECT_EQ(reassembler.Receive(Fragment(0, 3, 10, "12345"), 1, out), R::Pending);
    // The reservation is the declared total of 10, not the 5 bytes that arrived.
    EXPECT_EQ(reassembler.ReservedBytes(), 10);
    EXPECT_EQ(reassembler.Receive(Fragment(0, 3, 10, "12345"), 1, out), R::Duplicate);
    EXPECT_EQ(reassembler.Receive(Fragment(0, 3, 10, "12346"), 1, out), R::Invalid);

    const std::pair<const char*, void (*)(CommitFragmentMessage&)> mismatches[] = {
        {"generation", [](CommitFragmentMessage& f) { f.SyncGeneration = 2; }},
        {"hash", [](CommitFragmentMessage& f) { f.Sha256 = std::string(64, 'b'); }},
        {"total", [](CommitFragmentMessage& f) { f.TotalBytes = 11; }},
        {"count", [](CommitFragmentMessage& f) { f.Count = 4; }},
        {"compressed", [](CommitFragmentMessage& f) { f.Compressed = true; }},
    };
    for (const auto& [name, change] : mismatches) {
        // Index 1 is still free and the revision matches the open series, so the changed member is
        // what causes the refusal.
        auto f = Fragment(1, 3, 10, "67");
        change(f);
        EXPECT_EQ(reassembler.Receive(f, 1, out), R::Invalid) << name;
    }
    EXPECT_EQ(reassembler.Receive(Fragment(1, 3, 10, "678901"), 1, out), R::Invalid) << "more than the 5 missing";
    EXPECT_EQ(reassembler.Count(), 1u) << "the series stays open with its reservation";
    EXPECT_EQ(reassembler.ReservedBytes(), 10);
    // Accepting index 1 now shows that the refused fragments left nothing in its place; 5 + 2 = 7
    // bytes are stored.
    EXPECT_EQ(reassembler.Receive(Fragment(1, 3, 10, "67"), 1, out), R::Pending);
    // The last index is filled, so the series closes here and is dropped although it failed.
    EXPECT_EQ(reassembler.Receive(Fragment(2, 3, 10, "89"), 1, out), R::Invalid) << "9 of 10 bytes arrived";
    EXPECT_EQ(reassembler.Count(), 0u);
    EXPECT_EQ(reassembler.ReservedBytes(), 0);

    // Plain bytes must be strict UTF-8.
    const std::string broken = "ab\xC3";
    auto f = Fragment(0, 1, 3, broken);
    // The hash and the total of 3 match these bytes, which leaves the cut-off two-byte sequence
    // after 0xC3 as the reason for refusal.
    f.Sha256 = CommitFragmenter::Hash(Codec::AsBytes(broken));
    EXPECT_EQ(reassembler.Receive(f, 1, out), R::Invalid);
}

TEST_F(CommitFragmentsTest, CapacityAndExpiry) {
    std::string out;
    // The series open at 11, 12, 13 and 14. Each reserves its full total though one byte arrives:
    // 4 * 65,536 = 262,144.
    for (std::int64_t revision = 1; revision <= 4; ++revision) {
        EXPECT_EQ(reassembler.Receive(Fragment(0, 3, 65536, "x", revision), 10.0 + revision, out), R::Pending);
    }
    EXPECT_EQ(reassembler.ReservedBytes(), 262144);
    EXPECT_EQ(reassembler.Receive(Fragment(0, 2, 10, "x", 5), 12, out), R::CapacityExceeded);
    EXPECT_EQ(reassembler.Receive(Fragment(1, 3, 65536, "y", 4), 12, out), R::Pending) << "open series go on";

    EXPECT_FALSE(reassembler.HasExpired(40.999));
    // The oldest series opened at 11, so it expires at 11 + 30 = 41, with the limit itself
    // included.
    EXPECT_TRUE(reassembler.HasExpired(41.0));
    reassembler.Clear();
    EXPECT_EQ(reassembler.Count(), 0u);
    EXPECT_EQ(reassembler.ReservedBytes(), 0);
    EXPECT_FALSE(reassembler.HasExpired(1000));

    // Zero is a valid start time, and the 30 seconds count from it in the same way.
    EXPECT_EQ(reassembler.Receive(Fragment(0, 2, 10, "x"), 0.0, out), R::Pending);
    EXPECT_FALSE(reassembler.HasExpired(29.999));
    EXPECT_TRUE(reassembler.HasExpired(30.0));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
