/*
 * Covers the chat replica in two ways: by calling Apply and Stage directly, for the limits and
 * error texts, and through a registry transaction, for masking and undo. Payloads are written by
 * the same JSON mapping and history writer that the protocol side uses, apart from a few literal
 * ones.
 */
#include "features/social/client/chat_replica.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/social/testing/blocked_term_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client {
namespace {

using Shared::ChatMessage;
using Shared::ChatRules;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Valid as it stands, so a test changes only the sequence or the text it wants refused.
ChatMessage Line(std::int64_t sequence, std::string text = "hi") {
    return {sequence, "0123456789abcdef0123456789abcdef", "a", "Mia", std::move(text)};
}
std::string Payload(const ChatMessage& message) { return Mapping::RecordJson::Write(message); }

// Catches InvalidOperationError alone; another exception type escapes and fails the test, and a
// normal return shows up as "no error" in the comparison.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ChatReplica, KeepsTheLast30LinesInOrder) {
    auto replica = ChatReplica::Create();
    for (int i = 1; i <= 31; ++i) {
        replica->Apply(Payload(Line(i)));
    }
    auto lines = replica->Capture();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front().Sequence, 2) << "the 31st line dropped the first";
    // Version counts all 31 applied lines, though the history stopped growing at 30.
    EXPECT_EQ(replica->Version(), 31u);
    lines.front().Text = "changed";
    EXPECT_EQ(replica->Capture().front().Text, "hi") << "captures are copies";

    EXPECT_EQ(ErrorOf([&] { replica->Apply(Payload(Line(31))); }), "Invalid chat event.");
    // 40 is a rising sequence, so only the leading space can be the reason for the refusal.
    EXPECT_EQ(ErrorOf([&] { replica->Apply(Payload(Line(40, " spaced"))); }), "Invalid chat event.");
    EXPECT_EQ(ErrorOf([&] { replica->Apply("null"); }), "Invalid chat event.");
    EXPECT_EQ(replica->Version(), 31u);
}

TEST(ChatReplica, MasksWithTheLocalListAndUndoesAnAbandonedCommit) {
    Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    auto replica = ChatReplica::Create();
    replica->Register(&registry);
    registry.FreezeRegistrations();
    const auto term = Social::Testing::BlockedTerm();
    {
        auto transaction = registry.BeginTransaction();
        transaction->Apply({641, 1, Payload(Line(1, "a " + term))});
        transaction->Commit();
        transaction->Dispose();
    }
    // size() counts bytes, so one asterisk is expected for each byte of the term.
    EXPECT_EQ(replica->Capture().back().Text, "a " + std::string(term.size(), '*'));
    {
        auto transaction = registry.BeginTransaction();
        transaction->Apply({641, 1, Payload(Line(2))});
        // Refused because the first Line(2) is already in the history before any commit. Disposing
        // without Commit then runs its undo: version 1, 2 when applied, 3 when undone.
        EXPECT_ANY_THROW(transaction->Apply({641, 1, Payload(Line(2))}));
        transaction->Dispose();
    }
    EXPECT_EQ(replica->Capture().size(), 1u) << "the abandoned line is gone";
    EXPECT_EQ(replica->Version(), 3u) << "applied and undone: the presentation redraws";
}

TEST(ChatReplica, SnapshotsAreCheckedButNeverReplaceTheHistory) {
    auto replica = ChatReplica::Create();
    replica->Apply(Payload(Line(1)));
    auto stage = replica->Stage("[]");
    stage->Commit();
    stage->Dispose();
    EXPECT_EQ(replica->Capture().size(), 1u);
    EXPECT_EQ(replica->Version(), 1u);
    EXPECT_NO_THROW(replica->Stage(ChatRules::WriteHistory({Line(1), Line(2)})));
    // The 31 copies also break the rising order, so this message shows that the length is checked
    // first.
    EXPECT_EQ(ErrorOf([&] { replica->Stage(ChatRules::WriteHistory(std::vector<ChatMessage>(31, Line(1)))); }),
              "Invalid chat snapshot.");
    EXPECT_EQ(ErrorOf([&] { replica->Stage("null"); }), "Invalid chat snapshot.");
    EXPECT_EQ(ErrorOf([&] { replica->Stage(ChatRules::WriteHistory({Line(2), Line(2)})); }), "Invalid chat history.");
    // A single line has no predecessor to compare with; sequence 0 is refused by the line's own
    // rules.
    EXPECT_EQ(ErrorOf([&] { replica->Stage(ChatRules::WriteHistory({Line(0)})); }), "Invalid chat history.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Client
