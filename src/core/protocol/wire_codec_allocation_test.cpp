// What the codec allocates on a warm thread: a record written costs the text handed out, or nothing when written
// into a kept buffer; a document read costs the values it returns. Each test runs on a thread of its own, so its
// first pass warms that thread's buffers and the second is counted.

#include "core/foundation/diagnostics/heap_allocation_count_for_tests.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Foundation::Diagnostics::Testing::HeapAllocations;

template <class Run>
std::int64_t AllocationsOf(Run run) {
    const auto before = HeapAllocations.load();
    run();
    return HeapAllocations.load() - before;
}

CommitMessage CommitWithEscapes() {
    CommitMessage commit;
    commit.PreviousRevision = 41;
    commit.Revision = 42;
    commit.ServerTick = 9000;
    commit.CauseClientInstanceId = "system-customers-advance-0123456789";
    commit.CauseCommandSequence = 18'000'000'000'000'000'000ULL;
    for (int i = 0; i < 4; ++i) {
        commit.Events.emplace_back(DomainEventRecord{
            static_cast<std::uint16_t>(800 + i), 1,
            R"({"customer":{"entityId":"customer-00000000deadbeef-)" + std::to_string(i) +
                R"(","note":"a \"quoted\"\nline"},"items":[1,2,3]})"});
    }
    return commit;
}

// A document longer than the thread's writer keeps gives its buffer back, and the writer is as warm as before for
// the documents after it: a record written into a kept buffer still costs nothing.
TEST(WireCodecAllocations, AVeryLongDocumentLeavesTheThreadsWriterWarm) {
    const JsonWireCodec codec;
    const CommitMessage commit = CommitWithEscapes();
    CommitMessage longCommit = commit;
    longCommit.Events.front()->Payload = std::string(2 * Json::ScratchWriter::KeptBytes, 'x');
    std::int64_t after = -1;
    std::string kept;
    std::string longText;
    std::thread([&] {
        codec.EncodePayloadInto(commit, kept);
        longText = codec.EncodePayload(longCommit);
        codec.EncodePayloadInto(commit, kept);
        after = AllocationsOf([&] { codec.EncodePayloadInto(commit, kept); });
    }).join();
    EXPECT_GT(longText.size(), 2 * Json::ScratchWriter::KeptBytes);
    EXPECT_EQ(after, 0);
}

TEST(WireCodecAllocations, ARecordCostsTheTextHandedOutAndNothingWrittenIntoAKeptBuffer) {
    const JsonWireCodec codec;
    const CommitMessage commit = CommitWithEscapes();
    std::int64_t encoded = -1;
    std::int64_t into = -1;
    std::int64_t mapped = -1;
    std::string text;
    std::string kept;
    std::thread([&] {
        for (int pass = 0; pass < 2; ++pass) {
            encoded = AllocationsOf([&] { text = codec.EncodePayload(commit); });
            into = AllocationsOf([&] { codec.EncodePayloadInto(commit, kept); });
            mapped = AllocationsOf([&] { (void)Mapping::RecordJson::Write(*commit.Events.front()); });
        }
    }).join();
    EXPECT_EQ(encoded, 1) << "the writer's buffers are the thread's, so only the text is allocated";
    EXPECT_EQ(into, 0);
    EXPECT_EQ(mapped, 1);
    EXPECT_EQ(kept, text);
    std::optional<CommitMessage> back;
    ASSERT_TRUE(codec.TryDecodePayload(text, back).Success());
    EXPECT_EQ(*back, commit) << "the codec reads back what it writes";
}

TEST(WireCodecAllocations, ADocumentReadCostsOnlyTheValuesItReturns) {
    // Two strings too long to be stored inline, three containers; numbers, keys and literals are stored inline.
    const std::string text = R"({"id":"customer-00000000deadbeef-17","list":[1,-2,3.5],)"
                             R"("nested":{"flag":true,"none":null,"note":"a \"quoted\"\nline \u00e9\ud83d\ude00"}})";
    std::int64_t reading = -1;
    std::thread([&] {
        for (int pass = 0; pass < 2; ++pass) {
            reading = AllocationsOf([&] {
                const auto read = Json::Read(text);
                ASSERT_TRUE(read.Ok()) << read.Detail;
                EXPECT_EQ(*read.Root->Find("nested")->Find("note")->AsString(),
                          "a \"quoted\"\nline \xC3\xA9\xF0\x9F\x98\x80");
            });
        }
    }).join();
    EXPECT_EQ(reading, 5);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
