/*
 * Checks customer motion pages against bytes built by hand, because a mistake shared by Encode and
 * TryDecode would pass a plain round trip. A page is a 5-byte header, holding revision and entry
 * count, followed by entries whose first byte is 0 for the compact id form or else the id's length
 * in bytes. The tests take single pages first, then snapshots, which spread one list over several
 * pages and join it again.
 */
#include "features/customers/motion/shared/customer_motion_wire.hpp"

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

using Wire = CustomerMotionWire;

// The other fields keep the type's defaults. Pose("a") passes Valid, so a case that changes one
// field knows that field is the cause.
CustomerMotionPose Pose(std::string id, std::int32_t x = 0, std::uint16_t yaw = 0) {
    CustomerMotionPose pose;
    pose.Id = std::move(id);
    pose.X = x;
    pose.Yaw = yaw;
    return pose;
}

// Index 0 gives "customer-0123456789abcdef-7" and index 1 "customer-0123456789abcdf0-7": distinct
// ids that fit the compact form.
std::string CompactId(int index) { return Wire::ExpandId(0x0123456789abcdefULL + static_cast<unsigned>(index), 7); }

// Builds raw pages byte by byte, little-endian.
struct PageBytes {
    Crypto::Bytes Bytes;
    template <class T>
    PageBytes& Put(T value) {
        // The width written is that of T, hence the spelled-out types at the calls: a bare 0 would
        // be an int and take four bytes where a tag takes one. The unsigned cast keeps the two's
        // complement bits, so Put<std::int32_t>(-2) appends FE FF FF FF.
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * i)));
        }
        return *this;
    }
    PageBytes& Text(std::string_view text) {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The 19 bytes that end both entry forms: three 4-byte coordinates, a 2-byte yaw, a 4-byte
    // number and the flags.
    PageBytes& Tail(std::uint8_t flags = 0, std::int32_t x = 1, std::uint16_t yaw = 2) {
        return Put(x).Put<std::int32_t>(-3).Put<std::int32_t>(4).Put(yaw).Put<std::uint32_t>(5).Put(flags);
    }
    // 1 + 8 + 4 bytes and the tail of 19 make an entry of 32.
    PageBytes& Compact(std::uint64_t seed, std::uint32_t plan, std::uint8_t flags = 0) {
        return Put<std::uint8_t>(0).Put(seed).Put(plan).Tail(flags);
    }
    // Costs the id's bytes plus 20. The id needs 1 to 255 bytes: an empty one would write tag 0,
    // which marks the compact form.
    PageBytes& Full(std::string_view id, std::uint8_t flags = 0) {
        return Put(static_cast<std::uint8_t>(id.size())).Text(id).Tail(flags);
    }
    std::string Base64() const { return Crypto::Base64Encode(Bytes); }
};

// The count is written as given, so a case can claim more entries than follow. The chained methods
// return a reference to this temporary, so the result has to be copied or read out before the
// statement ends.
PageBytes Header(std::uint32_t revision, std::uint8_t count) {
    PageBytes page;
    page.Put(revision).Put(count);
    return page;
}

// Dereferences the result unchecked, so pass only text known to be Base64, such as what Encode
// returned.
Crypto::Bytes Raw(const std::string& text) { return *Crypto::TryBase64Decode(text); }

TEST(CustomerMotionWireTest, EntriesHaveTheExactLayoutInBothForms) {
    // The two poses set opposite flags to tell the bits apart: Interrupted is 1 and Retiring is 2
    // in the last byte of an entry.
    CustomerMotionPose compact{Wire::ExpandId(0x0010203005060708ULL, 300), -2, 0x00102030, 10, 35999, 0xA0B0C0D0U,
                               true, false};
    CustomerMotionPose full{"visitor-é", 1, 2, 3, 4, 5, false, true};
    std::size_t count = 0;
    const std::string text = Wire::Encode(0xDEADBEEFU, std::vector{compact, full}, count);
    EXPECT_EQ(count, 2U);

    PageBytes expected = Header(0xDEADBEEFU, 2);
    expected.Put<std::uint8_t>(0).Put<std::uint64_t>(0x0010203005060708ULL).Put<std::uint32_t>(300);
    expected.Put<std::int32_t>(-2).Put<std::int32_t>(0x00102030).Put<std::int32_t>(10).Put<std::uint16_t>(35999);
    expected.Put<std::uint32_t>(0xA0B0C0D0U).Put<std::uint8_t>(1);
    expected.Put<std::uint8_t>(10).Text("visitor-é").Put<std::int32_t>(1).Put<std::int32_t>(2).Put<std::int32_t>(3);
    expected.Put<std::uint16_t>(4).Put<std::uint32_t>(5).Put<std::uint8_t>(2);
    EXPECT_EQ(Raw(text), expected.Bytes);
    EXPECT_EQ(Raw(text).size(), 5U + 32U + 30U);

    std::uint32_t revision = 0;
    std::vector<CustomerMotionPose> poses;
    ASSERT_TRUE(Wire::TryDecode(text, revision, poses));
    EXPECT_EQ(revision, 0xDEADBEEFU);
    EXPECT_EQ(poses, (std::vector{compact, full}));
}

TEST(CustomerMotionWireTest, EmptyListGivesAFiveBytePageWithCountZero) {
    std::size_t count = 9;
    const std::string text = Wire::Encode(7, {}, count);
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(Raw(text), Header(7, 0).Bytes);
    std::uint32_t revision = 0;
    std::vector<CustomerMotionPose> poses;
    ASSERT_TRUE(Wire::TryDecode(text, revision, poses));
    EXPECT_EQ(revision, 7U);
    EXPECT_TRUE(poses.empty());
}

// A page closes at 700 bytes or 24 entries, whichever comes first. A 22nd compact entry would take
// 677 bytes to 709, so the byte limit acts; a 25th short id would take 557 only to 580, so the
// entry limit acts.
TEST(CustomerMotionWireTest, PageClosesAtTheByteAndEntryLimits) {
    struct Case {
        const char* Name;
        std::vector<CustomerMotionPose> Poses;
        std::size_t Written;
        std::size_t Bytes;
    };
    std::vector<CustomerMotionPose> compact;
    std::vector<CustomerMotionPose> shortIds;
    for (int i = 0; i < 30; ++i) {
        compact.push_back(Pose(CompactId(i)));
        shortIds.push_back(Pose("v" + std::to_string(i + 10)));  // 3-byte ids: 23-byte entries
    }
    // 5 + 4 x 148 = 597 bytes; a fifth 148-byte entry would need 745.
    std::vector<CustomerMotionPose> distinctLong;
    // Distinct letters keep the ids apart, since TryDecode refuses a page that names an id twice.
    for (char c = 'a'; c < 'f'; ++c) {
        distinctLong.push_back(Pose(std::string(128, c)));
    }
    const Case cases[] = {
        {"21 compact entries fill 677 bytes", compact, 21, 5 + 21 * 32},
        {"24 short full-form entries", shortIds, 24, 5 + 24 * 23},
        {"four 128-byte ids", distinctLong, 4, 5 + 4 * 148},
    };
    for (const Case& c : cases) {
        std::size_t count = 0;
        const std::string text = Wire::Encode(1, c.Poses, count);
        EXPECT_EQ(count, c.Written) << c.Name;
        EXPECT_EQ(Raw(text).size(), c.Bytes) << c.Name;
        std::uint32_t revision = 0;
        std::vector<CustomerMotionPose> poses;
        ASSERT_TRUE(Wire::TryDecode(text, revision, poses)) << c.Name;
        // The page holds the leading poses in their order, so count also tells a caller where the
        // next page has to start.
        EXPECT_EQ(poses, std::vector(c.Poses.begin(), c.Poses.begin() + static_cast<std::ptrdiff_t>(c.Written)))
            << c.Name;
    }
}

TEST(CustomerMotionWireTest, ValidChecksEveryLimitAtItsEdge) {
    struct Case {
        const char* Name;
        CustomerMotionPose Pose;
        bool Valid;
    };
    const auto withY = [](std::int32_t y) {
        CustomerMotionPose p = Pose("a");
        p.Y = y;
        return p;
    };
    const auto withZ = [](std::int32_t z) {
        CustomerMotionPose p = Pose("a");
        p.Z = z;
        return p;
    };
    // Lengths count bytes: 126 letters and the two bytes of é make 128. The smallest int has no
    // positive counterpart, so a range check by absolute value would overflow on it. E3 80 80 is
    // the ideographic space, which a check for ASCII blanks would miss, and ED A0 80 is a
    // surrogate, which UTF-8 forbids.
    const Case cases[] = {
        {"x at lower edge", Pose("a", -10'000'000), true},
        {"x below lower edge", Pose("a", -10'000'001), false},
        {"x at upper edge", Pose("a", 10'000'000), true},
        {"x above upper edge", Pose("a", 10'000'001), false},
        {"x smallest int", Pose("a", std::numeric_limits<std::int32_t>::min()), false},
        {"y out of range", withY(10'000'001), false},
        {"z out of range", withZ(-10'000'001), false},
        {"yaw 35999", Pose("a", 0, 35999), true},
        {"yaw 36000", Pose("a", 0, 36000), false},
        {"id of 128 bytes", Pose(std::string(126, 'a') + "é"), true},
        {"id of 129 bytes", Pose(std::string(129, 'a')), false},
        {"empty id", Pose(""), false},
        {"white-space id", Pose(" \t\xE3\x80\x80"), false},
        {"invalid UTF-8 id", Pose("a\xC3"), false},
        {"encoded surrogate id", Pose("\xED\xA0\x80"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wire::Valid(c.Pose), c.Valid) << c.Name;
    }
}

TEST(CustomerMotionWireTest, EncodeRaisesForAnInvalidPoseEvenPastAFullPage) {
    std::vector<CustomerMotionPose> poses;
    for (int i = 0; i < 21; ++i) {
        poses.push_back(Pose(CompactId(i)));
    }
    std::size_t count = 0;
    // This 22nd pose would not fit, yet it is still validated, so its yaw of 36000 raises.
    poses.push_back(Pose(CompactId(99), 0, 36000));
    // EXPECT_THROW looks at the type alone, so the inner handler compares the message and
    // rethrows.
    EXPECT_THROW(
        {
            try {
                Wire::Encode(1, poses, count);
            } catch (const Foundation::ArgumentError& error) {
                EXPECT_STREQ(error.what(), "Invalid customer motion.");
                throw;
            }
        },
        Foundation::ArgumentError);
    poses.insert(poses.begin(), Pose(""));
    EXPECT_THROW(Wire::Encode(1, poses, count), Foundation::ArgumentError);
    // A pose after the one that did not fit is not looked at.
    poses.erase(poses.begin());
    poses.back() = Pose(CompactId(99));
    poses.push_back(Pose(""));
    EXPECT_NO_THROW(Wire::Encode(1, poses, count));
    EXPECT_EQ(count, 21U);
}

// An id may go compact only if ExpandId rebuilds it to the letter, or the reader would get a
// different id. So "-00", "-01" and upper-case hex are refused although they read as numbers, and
// the plan stops at 2147483647, which leaves its top bit clear.
TEST(CustomerMotionWireTest, CompactIdsAreExactlyTheExpandedForm) {
    struct Case {
        std::string Id;
        bool Compact;
        std::uint64_t Seed;
        std::uint32_t Plan;
    };
    const Case cases[] = {
        {"customer-0123456789abcdef-0", true, 0x0123456789abcdefULL, 0},
        {"customer-ffffffffffffffff-2147483647", true, 0xffffffffffffffffULL, 2147483647U},
        {"customer-0000000000000000-42", true, 0, 42},
        {"customer-0123456789abcdef-2147483648", false, 0, 0},
        {"customer-0123456789abcdef-00", false, 0, 0},
        {"customer-0123456789abcdef-01", false, 0, 0},
        {"customer-0123456789ABCDEF-0", false, 0, 0},
        {"customer-0123456789abcdef-", false, 0, 0},
        {"customer-0123456789abcdef-+1", false, 0, 0},
        {"customer-0123456789abcdef- 1", false, 0, 0},
        {"customer-0123456789abcdef-1a", false, 0, 0},
        {"customer-0123456789abcde-12", false, 0, 0},
        {"customer-0123456789abcdefx0", false, 0, 0},
        {"Customer-0123456789abcdef-0", false, 0, 0},
        {"customer-+123456789abcdef-0", false, 0, 0},
        {"customer-0123456789abcdef-99999999999999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected seed or plan is 1, so an output left unwritten shows up.
        std::uint64_t seed = 1;
        std::uint32_t plan = 1;
        ASSERT_EQ(Wire::TryCompactId(c.Id, seed, plan), c.Compact) << c.Id;
        if (c.Compact) {
            EXPECT_EQ(seed, c.Seed) << c.Id;
            EXPECT_EQ(plan, c.Plan) << c.Id;
            EXPECT_EQ(Wire::ExpandId(seed, plan), c.Id);
        }
        // Either form decodes to the same text; a non-compact id costs its bytes + 20.
        std::size_t count = 0;
        const std::string text = Wire::Encode(3, std::vector{Pose(c.Id)}, count);
        // For the 28 bytes of "customer-0123456789abcdef-00" the page is 5 + 48 = 53 bytes,
        // against 37 for a compact id.
        EXPECT_EQ(Raw(text).size(), 5 + (c.Compact ? 32 : c.Id.size() + 20)) << c.Id;
        std::uint32_t revision = 0;
        std::vector<CustomerMotionPose> poses;
        ASSERT_TRUE(Wire::TryDecode(text, revision, poses)) << c.Id;
        EXPECT_EQ(poses.at(0).Id, c.Id);
    }
}

TEST(CustomerMotionWireTest, MalformedPagesDecodeToFalse) {
    // The text Compact(1, 2) expands to. Adding it in full form repeats one id under two
    // encodings, so the repeat must be found on the text, not the bytes.
    const std::string dup = "customer-0000000000000001-2";
    PageBytes truncated = Header(1, 1).Compact(1, 2);
    // Drops the flags byte, leaving 36 of 37 bytes. The next page has one byte too many, as
    // entries must end exactly where the page does.
    truncated.Bytes.pop_back();
    PageBytes extra = Header(1, 1).Compact(1, 2);
    extra.Bytes.push_back(0);
    PageBytes tooLong = Header(1, 0);
    tooLong.Bytes.resize(701);
    PageBytes outOfRange = Header(1, 1);
    outOfRange.Put<std::uint8_t>(1).Text("a").Tail(0, 10'000'001);
    PageBytes badYaw = Header(1, 1);
    badYaw.Put<std::uint8_t>(1).Text("a").Tail(0, 0, 36000);
    struct Case {
        const char* Name;
        std::string Text;
    };
    const Case cases[] = {
        {"empty text", ""},
        {"not Base64", "AAAA*AAA"},
        {"unpadded Base64", "AAAAAAA"},
        {"longer than 936 characters", std::string(940, 'A')},
        {"more than 700 bytes", tooLong.Base64()},
        {"header cut short", PageBytes().Put<std::uint32_t>(1).Base64()},
        {"count 25", Header(1, 25).Base64()},
        {"count above entries", Header(1, 2).Compact(1, 2).Base64()},
        {"tag 129", Header(1, 1).Put<std::uint8_t>(129).Text(std::string(129, 'a')).Tail().Base64()},
        {"flags 4", Header(1, 1).Compact(1, 2, 4).Base64()},
        {"plan top bit", Header(1, 1).Compact(1, 0x80000000U).Base64()},
        {"repeated id across forms", Header(1, 2).Compact(1, 2).Full(dup).Base64()},
        {"repeated full id", Header(1, 2).Full("a").Full("a").Base64()},
        {"last entry cut short", truncated.Base64()},
        {"one byte more", extra.Base64()},
        {"invalid UTF-8 id", Header(1, 1).Full("\xC3\x28").Base64()},
        {"white-space id", Header(1, 1).Full("  ").Base64()},
        {"coordinate out of range", outOfRange.Base64()},
        {"yaw out of range", badYaw.Base64()},
    };
    // 701 bytes still fit in 234 groups of three, so they give 936 characters just as 700 bytes
    // do. The text length cannot tell them apart, and the decoded size needs its own check.
    ASSERT_EQ(tooLong.Base64().size(), 936U);
    for (const Case& c : cases) {
        // Old values at the start prove that a refusal clears both outputs and does not merely
        // leave them alone.
        std::uint32_t revision = 5;
        std::vector<CustomerMotionPose> poses{Pose("stale")};
        EXPECT_FALSE(Wire::TryDecode(c.Text, revision, poses)) << c.Name;
        EXPECT_EQ(revision, 0U) << c.Name;
        EXPECT_TRUE(poses.empty()) << c.Name;
    }
    // Control: the same shapes, well-formed, decode; a retiring pose is fine in a live page.
    std::uint32_t revision = 0;
    std::vector<CustomerMotionPose> poses;
    ASSERT_TRUE(Wire::TryDecode(Header(1, 2).Compact(1, 2, 3).Full("a", 2).Base64(), revision, poses));
    EXPECT_EQ(poses.at(0).Id, dup);
    EXPECT_TRUE(poses.at(0).Interrupted && poses.at(0).Retiring && poses.at(1).Retiring);
}

// The page has 5 + 32 + 30 + 32 = 99 bytes. It is cut at each length from 0 to 98, then
// overwritten one byte at a time, so a failure can be repeated.
TEST(CustomerMotionWireTest, DamagedPagesNeverThrowAndOnlyYieldValidPoses) {
    const Crypto::Bytes page =
        Header(9, 3).Compact(1, 2, 1).Full("visitor-\xC3\xA9").Compact(0xffffffffffffffffULL, 7, 2).Bytes;
    const auto check = [](const Crypto::Bytes& bytes) {
        std::uint32_t revision = 0;
        std::vector<CustomerMotionPose> poses;
        bool decoded = false;
        EXPECT_NO_THROW(decoded = Wire::TryDecode(Crypto::Base64Encode(bytes), revision, poses));
        // A pose left behind by a failed decode fails here too, because decoded is then false.
        for (const CustomerMotionPose& pose : poses) {
            EXPECT_TRUE(decoded && Wire::Valid(pose));
        }
    };
    for (std::size_t length = 0; length < page.size(); ++length) {
        check(Crypto::Bytes(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    for (std::size_t index = 0; index < page.size(); ++index) {
        // Several values sit on either side of a limit: 0x18 and 0x19 are counts 24 and 25, 0x80
        // and 0x81 id lengths 128 and 129, 0x03 and 0x04 flags without and with an unknown bit.
        // 0xC3 opens a two-byte UTF-8 sequence.
        for (const std::uint8_t value : {0x00, 0x01, 0x03, 0x04, 0x18, 0x19, 0x7F, 0x80, 0x81, 0xC3, 0xFF}) {
            Crypto::Bytes damaged = page;
            damaged[index] = value;
            check(damaged);
        }
    }
}

// Alternates the two id forms so that they mix within a page: index 4 has a compact id and x 4,
// index 5 is "visitor-5" with x -5.
std::vector<CustomerMotionPose> ManyPoses(int count) {
    std::vector<CustomerMotionPose> poses;
    for (int i = 0; i < count; ++i) {
        poses.push_back(i % 2 == 0 ? Pose(CompactId(i), i) : Pose("visitor-" + std::to_string(i), -i, 100));
    }
    return poses;
}

// Requires both the type and the exact message. Another exception type is not caught here and
// fails the test through the framework.
template <class F>
void ExpectArgumentError(F&& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), message);
    }
}

TEST(CustomerMotionWireTest, SnapshotRoundTripsOverConsecutivePages) {
    // 512 is the most a snapshot takes and needs at least 22 pages at 24 entries each. An empty
    // snapshot has no pages, whereas Encode writes a bare header for an empty list.
    for (const int count : {0, 1, 21, 22, 512}) {
        const std::vector<CustomerMotionPose> poses = ManyPoses(count);
        const std::vector<std::string> pages = Wire::EncodeSnapshot(42, poses);
        EXPECT_EQ(pages.empty(), count == 0);
        for (const std::string& page : pages) {
            std::uint32_t revision = 0;
            std::vector<CustomerMotionPose> read;
            ASSERT_TRUE(Wire::TryDecode(page, revision, read));
            EXPECT_EQ(revision, 42U);
            EXPECT_FALSE(read.empty());
        }
        EXPECT_EQ(Wire::DecodeSnapshot(42, pages), poses) << count;
    }
    EXPECT_TRUE(Wire::DecodeSnapshot(1, {}).empty());
}

TEST(CustomerMotionWireTest, SnapshotErrors) {
    ExpectArgumentError([] { Wire::EncodeSnapshot(1, ManyPoses(513)); }, "Too many snapshot poses.");
    ExpectArgumentError([] { Wire::EncodeSnapshot(1, std::vector{Pose("")}); }, "Invalid customer motion.");

    const std::vector<std::string> page = Wire::EncodeSnapshot(1, ManyPoses(3));
    // The copies repeat ids as well, but the page count is what gets reported, so it is checked
    // first.
    ExpectArgumentError([&] { Wire::DecodeSnapshot(1, std::vector<std::string>(129, page[0])); },
                        "Too many snapshot motion pages.");
    // The page itself is well-formed but carries revision 1, and a snapshot takes pages of the
    // requested revision only.
    ExpectArgumentError([&] { Wire::DecodeSnapshot(2, page); }, "Invalid snapshot motion page.");
    ExpectArgumentError([] { Wire::DecodeSnapshot(1, std::vector<std::string>{"***"}); },
                        "Invalid snapshot motion page.");
    // Ids have to be unique over the whole snapshot, not just within a page.
    ExpectArgumentError([&] { Wire::DecodeSnapshot(1, std::vector{page[0], page[0]}); },
                        "Invalid snapshot motion identity.");
    // Encode accepts a retiring pose for a live page; a snapshot refuses it with the same message
    // as a repeated id.
    CustomerMotionPose retiring = Pose("leaving");
    retiring.Retiring = true;
    std::size_t count = 0;
    const std::string live = Wire::Encode(1, std::vector{retiring}, count);
    ExpectArgumentError([&] { Wire::DecodeSnapshot(1, std::vector{live}); }, "Invalid snapshot motion identity.");
    // The encoder refuses what the decoder would, so no unreadable snapshot leaves the host.
    ExpectArgumentError([&] { Wire::EncodeSnapshot(1, std::vector{Pose("a"), retiring}); },
                        "Invalid snapshot motion identity.");
    ExpectArgumentError([] { Wire::EncodeSnapshot(1, std::vector{Pose("a"), Pose("b"), Pose("a")}); },
                        "Invalid snapshot motion identity.");

    // 25 full pages of distinct poses (525) pass the page limit but not the pose limit.
    std::vector<std::string> pages;
    for (int p = 0; p < 25; ++p) {
        std::vector<CustomerMotionPose> poses;
        for (int i = 0; i < 21; ++i) {
            poses.push_back(Pose(CompactId(p * 21 + i)));
        }
        // Encode is used because EncodeSnapshot would itself refuse 525 poses. The index runs from
        // 0 to 524 without repeats, so the identity check cannot be what raises.
        pages.push_back(Wire::Encode(1, poses, count));
    }
    ExpectArgumentError([&] { Wire::DecodeSnapshot(1, pages); }, "Too many snapshot poses.");
    pages.resize(24);  // 504 poses
    EXPECT_EQ(Wire::DecodeSnapshot(1, pages).size(), 504U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
