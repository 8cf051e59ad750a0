#include "core/protocol/codec/gzip.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {
namespace {

Bytes Text(std::size_t size) {
    Bytes bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>('a' + (i * 7 + i / 13) % 26));
    }
    return bytes;
}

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

    Bytes twoMembers = good;
    const Bytes second = GzipCompress(Text(10));
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());

    Bytes trailingByte = good;
    trailingByte.push_back(0);

    Bytes headerFlag = good;
    headerFlag[3] = 0x08;  // FNAME

    Bytes wrongTrailer = good;
    PutTrailer(wrongTrailer, 2999);

    Bytes zeroTrailer = good;
    PutTrailer(zeroTrailer, 0);

    Bytes corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;

    Bytes badCrc = good;
    badCrc[good.size() - 8] ^= 0x01;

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
    PutTrailer(bomb, 1000);
    EXPECT_FALSE(TryGunzip(bomb, 65536));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
