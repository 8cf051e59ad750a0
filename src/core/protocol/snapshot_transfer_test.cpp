/*
 * Cuts byte strings into Base64 chunks, puts them back together, and checks both the exact result
 * and the answers to damaged, late or repeated messages. The fragmenter yields a begin message,
 * chunks and an end message; the assembler takes them in that order and returns the bytes at the
 * end. The fixture gives each test a fresh assembler, but its active transfer carries over between
 * assertions, so statement order matters. Time is passed in as a number, so no test waits on a
 * real clock.
 */
#include "core/protocol/snapshot_transfer.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/codec/sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using S = SnapshotAssemblyStatus;

// The fixed seed makes the bytes the same on each run. Random data gives gzip nothing to save, so
// these buffers take the uncompressed path even with compression left on.
Codec::Bytes RandomBytes(std::size_t size) {
    std::mt19937_64 random(99);
    Codec::Bytes bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Builds repetitive text that compresses well. The piece is 40 bytes long, so a size of 512
// appends 13 pieces, 520 bytes, and then cuts back to 512. The cut can fall inside a piece, so the
// result need not be valid JSON.
Codec::Bytes Document(std::size_t size) {
    Codec::Bytes bytes;
    const std::string piece = R"({"tid":7,"sv":1,"p":"{\"shelves\":[]}"},)";
    while (bytes.size() < size) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    bytes.resize(size);
    return bytes;
}

class SnapshotTransferTest : public ::testing::Test {
protected:
    // Runs a whole transfer through the assembler; returns the End's answer.
    SnapshotAssemblyResult Transfer(const SnapshotFragmentationResult& fragments, std::int64_t now = 100) {
        // EXPECT is needed here because ASSERT macros return without a value, which does not
        // compile in a function that returns a result. A single time for the whole run keeps the
        // elapsed time at zero.
        EXPECT_EQ(assembler.Begin(fragments.Begin(), now).Status(), S::Accepted);
        for (const auto& chunk : fragments.Chunks()) {
            EXPECT_EQ(assembler.AddChunk(chunk, now).Status(), S::Accepted);
        }
        return assembler.End(fragments.End(), now);
    }

    // Two chunks of up to 900 bytes hold 1,800, so the 1,000 announced here fit. The hash is right
    // in form only: a transfer that keeps it passes Begin and fails at End.
    SnapshotBeginMessage ValidBegin() const {
        SnapshotBeginMessage begin;
        begin.SnapshotId = "snap-1";
        begin.SnapshotSchemaVersion = 1;
        begin.ChunkCount = 2;
        begin.TotalBytes = 1000;
        begin.UncompressedBytes = 1000;
        begin.Sha256 = std::string(64, 'a');
        return begin;
    }

    SnapshotFragmenter fragmenter;
    SnapshotAssembler assembler;
};

TEST_F(SnapshotTransferTest, LargestIncompressibleSnapshotGives4661ChunksAndAssemblesByteExact) {
    const auto bytes = RandomBytes(4194304);
    const auto fragments = fragmenter.Fragment("snap-1", bytes, 12, 300, 1, "cat");
    EXPECT_FALSE(fragments.Begin().Compressed);
    // 4,660 full chunks of 900 bytes hold 4,194,000 bytes, so one more is needed for the remaining
    // 304.
    EXPECT_EQ(fragments.Begin().ChunkCount, 4661);
    EXPECT_EQ(fragments.Chunks().size(), 4661u);
    EXPECT_EQ(fragments.Begin().TotalBytes, 4194304);
    EXPECT_EQ(fragments.Begin().UncompressedBytes, 4194304);
    EXPECT_EQ(fragments.Begin().Sha256, Codec::Sha256Hex(bytes));
    EXPECT_EQ(fragments.Chunks().back().RawByteCount, 4194304 - 4660 * 900);
    EXPECT_EQ(fragments.End().Revision, 12);

    auto result = Transfer(fragments);
    ASSERT_EQ(result.Status(), S::Completed) << result.Error();
    EXPECT_TRUE(result.SnapshotBytes() == bytes);
    EXPECT_FALSE(assembler.IsActive());

    try {
        fragmenter.Fragment("snap-1", RandomBytes(4194305), 12, 300, 1, "cat");
        ADD_FAILURE();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "snapshotBytes");
        EXPECT_EQ(error.Message(), "Snapshot exceeds 4194304 bytes.");
    }
}

TEST_F(SnapshotTransferTest, CompressionFrom513BytesWhenItSaves) {
    EXPECT_FALSE(fragmenter.Fragment("s", Document(512), 0, 0, 1, "").Begin().Compressed);

    const auto document = Document(200000);
    const auto fragments = fragmenter.Fragment("s", document, 3, 4, 1, "");
    ASSERT_TRUE(fragments.Begin().Compressed);
    EXPECT_EQ(fragments.Begin().UncompressedBytes, 200000);
    // TotalBytes counts the bytes sent and UncompressedBytes the bytes handed back, so only the
    // first one drops when gzip is used.
    EXPECT_LT(fragments.Begin().TotalBytes, 20000);
    auto result = Transfer(fragments);
    ASSERT_EQ(result.Status(), S::Completed) << result.Error();
    EXPECT_TRUE(result.SnapshotBytes() == document);

    EXPECT_FALSE(fragmenter.Fragment("s", document, 3, 4, 1, "", false).Begin().Compressed);
}

TEST_F(SnapshotTransferTest, EmptySnapshotIsOneEmptyChunk) {
    const auto fragments = fragmenter.Fragment("s", Codec::Bytes(), 0, 0, 1, "");
    // Begin refuses a chunk count of 0, so zero bytes must still travel as one chunk with an empty
    // string as its data.
    ASSERT_EQ(fragments.Chunks().size(), 1u);
    EXPECT_EQ(fragments.Chunks()[0].RawByteCount, 0);
    EXPECT_EQ(fragments.Chunks()[0].Base64Data, "");
    auto result = Transfer(fragments);
    ASSERT_EQ(result.Status(), S::Completed) << result.Error();
    EXPECT_TRUE(result.SnapshotBytes().empty());
}

TEST_F(SnapshotTransferTest, FragmenterRefusesBadArguments) {
    const auto bytes = Document(10);
    // Joins the blamed parameter and the message into one string, or gives "none" when nothing was
    // thrown. Some checks below compare only the name and its colon, leaving the message free to
    // change.
    auto param = [&](std::string_view id, std::int64_t revision, std::int64_t tick, std::uint16_t schema) {
        try {
            fragmenter.Fragment(id, bytes, revision, tick, schema, "");
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName() + ":" + error.Message();
        }
        return std::string("none");
    };
    EXPECT_EQ(param(" ", 0, 0, 1), "snapshotId:A snapshot id is required.");
    EXPECT_EQ(param("s", -1, 0, 1).substr(0, 9), "revision:");
    EXPECT_EQ(param("s", 0, -1, 1).substr(0, 11), "serverTick:");
    EXPECT_EQ(param("s", 0, 0, 0).substr(0, 22), "snapshotSchemaVersion:");

    const SnapshotFragmenter small(SnapshotTransferLimits(10, 10, 1, 1000));
    EXPECT_EQ(small.Fragment("s", Document(10), 0, 0, 1, "").Chunks().size(), 10u);
}

TEST_F(SnapshotTransferTest, LimitsCheckTheirValuesInOrder) {
    // The "range:" prefix marks an out-of-range error, so a result also tells which of the two
    // exception types was thrown.
    auto param = [](std::int32_t bytes, std::int32_t count, std::int32_t chunk, std::int64_t timeout) {
        try {
            SnapshotTransferLimits limits(bytes, count, chunk, timeout);
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            return "range:" + error.ParamName();
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName() + ":" + error.Message();
        }
        return std::string("none");
    };
    // The calls repair the values from left to right while later ones stay at 0, so the blamed
    // name reveals which check runs first.
    EXPECT_EQ(param(0, 0, 0, 0), "range:maxSnapshotBytes");
    EXPECT_EQ(param(1, 0, 0, 0), "range:maxChunkCount");
    EXPECT_EQ(param(10, 1, 0, 0), "range:maxRawChunkBytes");
    EXPECT_EQ(param(10, 1, 11, 0), "range:maxRawChunkBytes");
    EXPECT_EQ(param(10, 10, 1, 0), "range:assemblyTimeoutMilliseconds");
    // Ten chunks of one byte hold 10 bytes, one short of the limit of 11. Each value is acceptable
    // alone, so this is the plain argument error.
    EXPECT_EQ(param(11, 10, 1, 1),
              "maxSnapshotBytes:Snapshot byte limit must fit inside the configured chunk count and chunk size.");
    EXPECT_EQ(param(10, 10, 1, 1), "none");
    const SnapshotTransferLimits defaults;
    EXPECT_EQ(defaults.MaxSnapshotBytes(), 4194304);
    EXPECT_EQ(defaults.MaxChunkCount(), 8192);
    EXPECT_EQ(defaults.MaxRawChunkBytes(), 900);
    EXPECT_EQ(defaults.AssemblyTimeoutMilliseconds(), 600000);
}

TEST_F(SnapshotTransferTest, BeginMetadataTable) {
    const std::string invalid = "Invalid snapshot begin metadata.";
    // An empty Error means that Begin must accept the changed message. Change is a plain function
    // pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* Name;
        void (*Change)(SnapshotBeginMessage&);
        std::string Error;
    };
    // An uncompressed message may give 0 as its raw size, but 999 against a total of 1,000 is
    // refused. A compressed one needs a total of at least 18 and a raw size above it: 18 with 19
    // passes, 1,000 with 1,000 fails. In the last row 1,801 bytes exceed two chunks of 900, which
    // has its own message.
    const Case cases[] = {
        {"valid", [](SnapshotBeginMessage&) {}, ""},
        {"upper-case hash", [](SnapshotBeginMessage& b) { b.Sha256 = std::string(64, 'A'); }, ""},
        {"uncompressed with raw 0", [](SnapshotBeginMessage& b) { b.UncompressedBytes = 0; }, ""},
        {"compressed",
         [](SnapshotBeginMessage& b) { b.Compressed = true, b.TotalBytes = 18, b.UncompressedBytes = 19; }, ""},
        {"blank id", [](SnapshotBeginMessage& b) { b.SnapshotId = " "; }, invalid},
        {"negative revision", [](SnapshotBeginMessage& b) { b.Revision = -1; }, invalid},
        {"negative tick", [](SnapshotBeginMessage& b) { b.ServerTick = -1; }, invalid},
        {"schema 0", [](SnapshotBeginMessage& b) { b.SnapshotSchemaVersion = 0; }, invalid},
        {"negative total", [](SnapshotBeginMessage& b) { b.TotalBytes = -1; }, invalid},
        {"total above limit", [](SnapshotBeginMessage& b) { b.TotalBytes = 4194305, b.UncompressedBytes = 0; },
         invalid},
        {"raw above limit", [](SnapshotBeginMessage& b) { b.UncompressedBytes = 4194305; }, invalid},
        {"compressed total 17", [](SnapshotBeginMessage& b) { b.Compressed = true, b.TotalBytes = 17; }, invalid},
        {"compressed raw equal to total", [](SnapshotBeginMessage& b) { b.Compressed = true; }, invalid},
        {"uncompressed raw differs", [](SnapshotBeginMessage& b) { b.UncompressedBytes = 999; }, invalid},
        {"chunk count 0", [](SnapshotBeginMessage& b) { b.ChunkCount = 0; }, invalid},
        {"chunk count 8,193", [](SnapshotBeginMessage& b) { b.ChunkCount = 8193; }, invalid},
        {"hash of 63 digits", [](SnapshotBeginMessage& b) { b.Sha256.pop_back(); }, invalid},
        {"hash not hex", [](SnapshotBeginMessage& b) { b.Sha256[5] = 'g'; }, invalid},
        {"chunk capacity", [](SnapshotBeginMessage& b) { b.TotalBytes = 1801, b.UncompressedBytes = 0; },
         "Snapshot byte count exceeds its chunk capacity."},
    };
    // One assembler serves the whole table. The "compressed" row leaves a transfer active and
    // "blank id" comes next, so the checks also show that a refused Begin drops the earlier
    // transfer and clears its id.
    for (const auto& c : cases) {
        auto begin = ValidBegin();
        c.Change(begin);
        const auto result = assembler.Begin(begin, 5);
        EXPECT_EQ(result.Status(), c.Error.empty() ? S::Accepted : S::Rejected) << c.Name;
        EXPECT_EQ(result.Error(), c.Error) << c.Name;
        EXPECT_EQ(assembler.IsActive(), c.Error.empty()) << c.Name;
        EXPECT_EQ(assembler.ActiveSnapshotId(), c.Error.empty() ? "snap-1" : "") << c.Name;
    }
}

TEST_F(SnapshotTransferTest, UpperCaseHashCompletes) {
    const auto document = Document(3000);
    const auto fragments = fragmenter.Fragment("snap", document, 1, 1, 1, "", false);
    auto begin = fragments.Begin();
    // Only the case of the hex letters changes, not the data, so End must compare the hash without
    // regard to case.
    std::transform(begin.Sha256.begin(), begin.Sha256.end(), begin.Sha256.begin(), ::toupper);
    ASSERT_EQ(assembler.Begin(begin, 0).Status(), S::Accepted);
    for (const auto& chunk : fragments.Chunks()) {
        ASSERT_EQ(assembler.AddChunk(chunk, 0).Status(), S::Accepted);
    }
    EXPECT_EQ(assembler.End(fragments.End(), 0).Status(), S::Completed);
}

TEST_F(SnapshotTransferTest, TimesOutAfter600000MillisecondsOrWhenTheClockGoesBack) {
    const auto fragments = fragmenter.Fragment("snap", Document(2000), 1, 1, 1, "", false);
    ASSERT_EQ(fragments.Chunks().size(), 3u);
    ASSERT_EQ(assembler.Begin(fragments.Begin(), 1000).Status(), S::Accepted);
    EXPECT_EQ(assembler.AddChunk(fragments.Chunks()[0], 601000).Status(), S::Accepted);
    EXPECT_EQ(assembler.CheckTimeout(601000).Status(), S::Accepted);
    // The chunk at 601,000 came exactly 600,000 milliseconds after Begin and was still in time;
    // one more is too late. Accepting that chunk did not extend the limit, so time runs from Begin
    // and not from the last activity.
    const auto late = assembler.AddChunk(fragments.Chunks()[1], 601001);
    EXPECT_EQ(late.Status(), S::TimedOut);
    EXPECT_EQ(late.Error(), "Snapshot assembly timed out.");
    EXPECT_FALSE(assembler.IsActive());
    EXPECT_EQ(assembler.CheckTimeout(0).Status(), S::Accepted) << "idle";

    ASSERT_EQ(assembler.Begin(fragments.Begin(), 1000).Status(), S::Accepted);
    // The clock is checked before completeness: no chunk has arrived, yet the answer is TimedOut
    // because 999 lies before the start at 1,000.
    EXPECT_EQ(assembler.End(fragments.End(), 999).Status(), S::TimedOut);

    // The distance between these two times does not fit in a signed 64-bit number. Plain
    // subtraction would overflow, which is undefined behaviour in C++.
    ASSERT_EQ(assembler.Begin(fragments.Begin(), std::numeric_limits<std::int64_t>::min()).Status(), S::Accepted);
    EXPECT_EQ(assembler.CheckTimeout(std::numeric_limits<std::int64_t>::max()).Status(), S::TimedOut);
}

TEST_F(SnapshotTransferTest, ChunkChecks) {
    const auto fragments = fragmenter.Fragment("snap", Document(2000), 1, 1, 1, "", false);
    const auto& chunks = fragments.Chunks();
    EXPECT_EQ(assembler.AddChunk(chunks[0], 0).Error(), "Invalid snapshot chunk metadata.") << "no transfer";
    ASSERT_EQ(assembler.Begin(fragments.Begin(), 0).Status(), S::Accepted);

    const std::string metadata = "Invalid snapshot chunk metadata.";
    struct Case {
        const char* Name;
        void (*Change)(SnapshotChunkMessage&);
        std::string Error;
    };
    // Ids are compared with case, so "SNAP" is not "snap". A full chunk of 900 bytes encodes to
    // 1,200 characters, so 1,204 is refused as metadata before decoding. The last row is found
    // only after decoding, when 899 is compared with the 900 bytes that came out.
    const Case cases[] = {
        {"other id", [](SnapshotChunkMessage& c) { c.SnapshotId = "SNAP"; }, metadata},
        {"other count", [](SnapshotChunkMessage& c) { c.ChunkCount = 4; }, metadata},
        {"index -1", [](SnapshotChunkMessage& c) { c.ChunkIndex = -1; }, metadata},
        {"index = count", [](SnapshotChunkMessage& c) { c.ChunkIndex = 3; }, metadata},
        {"negative byte count", [](SnapshotChunkMessage& c) { c.RawByteCount = -1; }, metadata},
        {"byte count 901", [](SnapshotChunkMessage& c) { c.RawByteCount = 901; }, metadata},
        {"null data", [](SnapshotChunkMessage& c) { c.Base64Data.reset(); }, metadata},
        {"1,204 characters", [](SnapshotChunkMessage& c) { c.Base64Data = std::string(1204, 'A'); }, metadata},
        {"not Base64", [](SnapshotChunkMessage& c) { c.Base64Data = "AAA*"; }, "Snapshot chunk is not valid Base64."},
        {"count differs", [](SnapshotChunkMessage& c) { c.RawByteCount = 899; },
         "Snapshot chunk byte count does not match."},
    };
    for (const auto& c : cases) {
        auto chunk = chunks[0];
        c.Change(chunk);
        const auto result = assembler.AddChunk(chunk, 0);
        EXPECT_EQ(result.Status(), S::Rejected) << c.Name;
        EXPECT_EQ(result.Error(), c.Error) << c.Name;
        EXPECT_TRUE(assembler.IsActive()) << "a rejected chunk keeps the transfer";
    }

    // The refused chunks were not stored, so End still finds gaps. It keeps the transfer open,
    // which lets chunk 0 be added next.
    EXPECT_EQ(assembler.End(fragments.End(), 0).Error(), "Snapshot is incomplete.");
    EXPECT_EQ(assembler.AddChunk(chunks[0], 0).Status(), S::Accepted);
    EXPECT_EQ(assembler.AddChunk(chunks[0], 0).Status(), S::Duplicate);
    auto conflicting = chunks[0];
    // Index and length stay the same and only the bytes differ, so the assembler must compare
    // contents to tell a conflict from a harmless repeat.
    conflicting.Base64Data = Codec::Base64Encode(Codec::Bytes(900, 7));
    EXPECT_EQ(assembler.AddChunk(conflicting, 0).Error(), "Conflicting duplicate snapshot chunk.");
    EXPECT_EQ(assembler.ReceivedBytes(), 900);
    EXPECT_EQ(assembler.TotalBytes(), 2000);

    auto wrongEnd = fragments.End();
    // Only one of three chunks is in, yet the mismatch is what gets reported: End checks that it
    // belongs to this transfer before it looks for gaps.
    wrongEnd.Revision = 2;
    EXPECT_EQ(assembler.End(wrongEnd, 0).Error(), "Snapshot end does not match the active transfer.");
    EXPECT_EQ(assembler.AddChunk(chunks[1], 0).Status(), S::Accepted);
    EXPECT_EQ(assembler.End(fragments.End(), 0).Error(), "Snapshot is incomplete.");
    EXPECT_TRUE(assembler.IsActive());
}

TEST_F(SnapshotTransferTest, ByteOverflowHashMismatchAndBadCompression) {
    // Two chunks announced for 1,000 bytes; 900 + 900 would exceed them.
    auto begin = ValidBegin();
    ASSERT_EQ(assembler.Begin(begin, 0).Status(), S::Accepted);
    const auto full = Codec::Base64Encode(Codec::Bytes(900, 1));
    EXPECT_EQ(assembler.AddChunk(SnapshotChunkMessage{0, "snap-1", 0, 2, 900, full}, 0).Status(), S::Accepted);
    EXPECT_EQ(assembler.AddChunk(SnapshotChunkMessage{0, "snap-1", 1, 2, 900, full}, 0).Error(),
              "Snapshot chunks exceed the declared byte count.");
    // The refused chunk left index 1 free, so a chunk of 100 bytes can take it and bring the sum
    // to exactly 1,000.
    EXPECT_EQ(
        assembler.AddChunk(SnapshotChunkMessage{0, "snap-1", 1, 2, 100, Codec::Base64Encode(Codec::Bytes(100, 1))}, 0)
            .Status(),
        S::Accepted);
    // With both chunks in, End gets as far as the hash, which ValidBegin made up. Unlike an
    // incomplete End, this failure closes the transfer, since more chunks could not mend it.
    const auto mismatch = assembler.End(SnapshotEndMessage{0, "snap-1", 0}, 0);
    EXPECT_EQ(mismatch.Error(), "Snapshot SHA-256 does not match.");
    EXPECT_FALSE(assembler.IsActive());

    // A compressed snapshot whose gzip trailer disagrees with the announced size.
    const auto document = Document(5000);
    auto fragments = fragmenter.Fragment("snap", document, 1, 1, 1, "");
    ASSERT_TRUE(fragments.Begin().Compressed);
    auto lying = fragments.Begin();
    // Begin cannot notice the false size, because 4,999 is still above the compressed total. The
    // hash stays correct, so the failure comes from unpacking.
    lying.UncompressedBytes = 4999;
    ASSERT_EQ(assembler.Begin(lying, 0).Status(), S::Accepted);
    for (const auto& chunk : fragments.Chunks()) {
        ASSERT_EQ(assembler.AddChunk(chunk, 0).Status(), S::Accepted);
    }
    EXPECT_EQ(assembler.End(fragments.End(), 0).Error(), "Invalid compressed snapshot or decompressed byte count.");

    // A second member after the first one is refused as well.
    auto stream = Codec::GzipCompress(document);
    // The gzip format allows members to be joined, so a decoder that reads on would produce 5,001
    // bytes. Begin announces only the 5,000 of the first member.
    const auto second = Codec::GzipCompress(Codec::AsBytes("x"));
    stream.insert(stream.end(), second.begin(), second.end());
    SnapshotBeginMessage packed = ValidBegin();
    packed.Compressed = true;
    packed.ChunkCount = 1;
    packed.TotalBytes = static_cast<std::int32_t>(stream.size());
    packed.UncompressedBytes = 5000;
    // The hash covers the joined stream exactly as sent, so a hash mismatch cannot be the reason
    // for the refusal.
    packed.Sha256 = Codec::Sha256Hex(stream);
    ASSERT_EQ(assembler.Begin(packed, 0).Status(), S::Accepted);
    ASSERT_EQ(
        assembler.AddChunk(SnapshotChunkMessage{0, "snap-1", 0, 1, packed.TotalBytes, Codec::Base64Encode(stream)}, 0)
            .Status(),
        S::Accepted);
    EXPECT_EQ(assembler.End(SnapshotEndMessage{0, "snap-1", 0}, 0).Status(), S::Rejected);
}

TEST_F(SnapshotTransferTest, ASecondBeginReplacesTheFirst) {
    const auto first = fragmenter.Fragment("first", Document(2000), 1, 1, 1, "", false);
    const auto second = fragmenter.Fragment("second", Document(1000), 2, 2, 1, "", false);
    ASSERT_EQ(assembler.Begin(first.Begin(), 0).Status(), S::Accepted);
    ASSERT_EQ(assembler.AddChunk(first.Chunks()[0], 0).Status(), S::Accepted);
    // The new Begin arrives while the first transfer is still open and needs no Reset. The 900
    // bytes already received must not count toward the second one.
    auto result = Transfer(second);
    EXPECT_EQ(result.Status(), S::Completed);
    EXPECT_EQ(assembler.AddChunk(first.Chunks()[1], 0).Status(), S::Rejected);
    assembler.Begin(first.Begin(), 0);
    assembler.Reset();
    EXPECT_FALSE(assembler.IsActive());
    EXPECT_EQ(assembler.ReceivedBytes(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
