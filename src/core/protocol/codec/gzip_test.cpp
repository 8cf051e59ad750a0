/*
 * Tests gzip compression and strict decompression, then the allocations they cause. The first
 * tests round-trip a text and feed the reader streams damaged in one way each, including one whose
 * trailer hides its real size. The last two count heap allocations to show that zlib's state and a
 * measured commit's compressed form are reused. These run on new threads because zlib's state is
 * kept per thread, and earlier tests would otherwise have created it already.
 */
#include "core/protocol/codec/gzip.hpp"

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/protocol/wire_codec.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {
namespace {

using Foundation::Diagnostics::Testing::HeapAllocations;

// Repeatable lower-case text that compresses well. The i / 13 term shifts the letters every 13
// bytes, so the pattern repeats only after 338 bytes instead of 26.
Bytes Text(std::size_t size) {
    Bytes bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>('a' + (i * 7 + i / 13) % 26));
    }
    return bytes;
}

// Overwrites the length at the end of the stream, lowest byte first as gzip stores it: 2999 is
// 0x0BB7 and becomes B7 0B 00 00. The stream must have at least four bytes, or n - 4 wraps around.
void PutTrailer(Bytes& stream, std::uint32_t value) {
    const auto n = stream.size();
    for (int k = 0; k < 4; ++k) {
        stream[n - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

TEST(Gzip, WritesOneMemberWithAPlainHeaderAndReadsItBack) {
    const Bytes plain = Text(5000);
    const Bytes stream = GzipCompress(plain);
    ASSERT_GE(stream.size(), 18u);
    EXPECT_EQ(stream[0], 0x1F);
    EXPECT_EQ(stream[1], 0x8B);
    EXPECT_EQ(stream[2], 0x08);
    EXPECT_EQ(stream[3], 0x00);  // no optional header fields
    EXPECT_LT(stream.size(), plain.size());
    EXPECT_EQ(TryGunzip(stream, 5000), plain);
    EXPECT_FALSE(TryGunzip(stream, 4999)) << "the trailer announces more than allowed";
}

TEST(Gzip, RefusesStreamsThatAreNotExactlyOneValidMember) {
    const Bytes plain = Text(3000);
    const Bytes good = GzipCompress(plain);

    // The last trailer says 10, which is within the cap, so this is refused only after the first
    // member ends with input left over.
    Bytes twoMembers = good;
    const Bytes second = GzipCompress(Text(10));
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());

    Bytes trailingByte = good;
    trailingByte.push_back(0);

    Bytes headerFlag = good;
    headerFlag[3] = 0x08;  // FNAME

    // One less than the real 3000 and within the cap, so the mismatch shows only once the data has
    // been inflated.
    Bytes wrongTrailer = good;
    PutTrailer(wrongTrailer, 2999);

    Bytes zeroTrailer = good;
    PutTrailer(zeroTrailer, 0);

    Bytes corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;

    // The CRC takes the four bytes before the length, so it starts eight bytes from the end.
    Bytes badCrc = good;
    badCrc[good.size() - 8] ^= 0x01;

    // With a byte gone, the last four bytes start inside the CRC. The 3000 (0x0BB8) moves up one
    // byte and reads as at least 768,000, which is over the cap.
    const Bytes truncated(good.begin(), good.end() - 1);
    const Bytes tooShort(good.begin(), good.begin() + 17);

    const std::pair<const char*, Bytes> cases[] = {
        {"two members", twoMembers},   {"trailing byte", trailingByte},
        {"header flag", headerFlag},   {"wrong trailer", wrongTrailer},
        {"zero trailer", zeroTrailer}, {"corrupt", corrupt},
        {"bad crc", badCrc},           {"truncated", truncated},
        {"too short", tooShort},
    };
    for (const auto& [name, stream] : cases) {
        EXPECT_FALSE(TryGunzip(stream, 65536)) << name;
    }
}

TEST(Gzip, StopsInflatingAtTheCapWhateverTheTrailerSays) {
    // A small stream that inflates to 1 MiB, with its trailer rewritten to look small.
    Bytes bomb = GzipCompress(Bytes(1 << 20, 0));
    ASSERT_LT(bomb.size(), 2000u);
    // 1000 passes the trailer check, so only the running count can stop this one. Output comes in
    // pieces of 4096 bytes; sixteen make exactly 65536, and the seventeenth goes over.
    PutTrailer(bomb, 1000);
    EXPECT_FALSE(TryGunzip(bomb, 65536));
}

// zlib's state is made once per thread through the counted operator new, then reset for every member.
TEST(Gzip, KeepsOneCountedZlibStatePerThreadAndResetsItBetweenMembers) {
    const Bytes plain = Text(3000);
    Bytes first;
    Bytes again;
    // Reserved before counting starts, with more room than the worst case for 3000 bytes, so that
    // the second compression need not grow its output.
    again.reserve(8192);
    std::optional<Bytes> inflated;
    std::int64_t firstDeflate = 0;
    std::int64_t againDeflate = 0;
    std::int64_t firstInflate = 0;
    std::int64_t againInflate = 0;
    std::thread([&] {
        auto before = HeapAllocations.load();
        first = GzipCompress(plain);
        firstDeflate = HeapAllocations.load() - before;
        before = HeapAllocations.load();
        GzipCompressInto(plain, again);
        againDeflate = HeapAllocations.load() - before;
        before = HeapAllocations.load();
        inflated = TryGunzip(first, 3000);
        firstInflate = HeapAllocations.load() - before;
        before = HeapAllocations.load();
        inflated = TryGunzip(again, 3000);
        againInflate = HeapAllocations.load() - before;
    }).join();
    EXPECT_GE(firstDeflate, 5) << "deflate's state, window, hash chains and pending buffer are counted";
    EXPECT_EQ(againDeflate, 0) << "the state is reused and the output's capacity is kept";
    EXPECT_GE(firstInflate, 2) << "inflate's state is counted beside the output";
    EXPECT_EQ(againInflate, 1) << "only the output";
    EXPECT_EQ(again, first) << "a reset stream writes the same member";
    EXPECT_EQ(inflated, plain);
}

// A commit measured and then written (as the authority and the router do) is compressed once: writing its
// envelope after the measure allocates the wire text and nothing else. On a thread of its own, so nothing is
// remembered from other tests.
TEST(Gzip, AMeasuredCommitIsWrittenWithoutCompressingItAgain) {
    const Bytes plain = Text(3000);
    // Built without flags, so the "f":1 looked for at the end must have been put there by the
    // codec.
    const WireEnvelope commit("room-1", 2, 5, WireMessageKind::Commit, 20, 1, WireFlags::None,
                              std::string(plain.begin(), plain.end()));
    const JsonWireCodec codec;
    std::int64_t writing = -1;
    std::string text;
    std::thread([&] {
        (void)codec.GetCompressedQuotedUtf8ByteCount(commit.Payload);
        const auto before = HeapAllocations.load();
        text = codec.Encode(commit);
        writing = HeapAllocations.load() - before;
    }).join();
    EXPECT_EQ(writing, 1);
    std::optional<WireEnvelope> back;
    ASSERT_TRUE(codec.TryDecode(text, back).Success());
    EXPECT_EQ(*back, commit);
    EXPECT_NE(text.find(R"("f":1,)"), std::string::npos) << "sent compressed";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
