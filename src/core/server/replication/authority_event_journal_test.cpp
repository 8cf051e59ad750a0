/*
 * Exercises the journal through its public interface: appending commits, reading them back by
 * revision, and trimming by count, by estimated bytes and by reserved storage. Most tests build
 * commits with the Commit helper, whose consecutive revisions satisfy the journal's contiguity
 * rule, and then compare what TryReadAfter returns. The read vector is often reused between calls,
 * so the tests also rely on each read replacing what the vector held before. The storage tests
 * compare HeldCapacityBytes with limits worked out from the payload sizes.
 */
#include "core/server/replication/authority_event_journal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Replication {
namespace {

using Foundation::ArgumentError;
using Foundation::InvalidOperationError;

// Builds a valid commit with one event that steps from revision - 1 to revision. The default
// payload "{}" gives an estimate of 64 + 12 + 2 = 78 bytes.
Protocol::CommitMessage Commit(std::int64_t revision, std::string payload = "{}") {
    return Protocol::CommitMessage{revision - 1, revision, 1,
                                   "client",     1,        {Protocol::DomainEventRecord{900, 1, std::move(payload)}}};
}

std::vector<std::int64_t> Revisions(const std::vector<Protocol::CommitMessage>& commits) {
    std::vector<std::int64_t> revisions;
    for (const auto& commit : commits) {
        revisions.push_back(commit.Revision);
    }
    return revisions;
}

TEST(AuthorityEventJournalTest, CatchUpWithinTheWindowAndSnapshotBeyondIt) {
    // Two entries are the limit here; the byte bound of 1 MiB is far too large to matter.
    AuthorityEventJournal journal(2, 1 << 20);
    std::vector<Protocol::CommitMessage> commits;
    // An empty journal answers revision 0 with success and no commits, so a client at the very
    // start needs no snapshot.
    EXPECT_TRUE(journal.TryReadAfter(0, commits));
    EXPECT_TRUE(commits.empty());

    for (std::int64_t revision = 1; revision <= 3; ++revision) {
        journal.Append(Commit(revision));
    }
    EXPECT_EQ(journal.Count(), 2);
    EXPECT_EQ(journal.OldestRevision(), 2);
    EXPECT_EQ(journal.LatestRevision(), 3);

    // Revision 1 itself has been trimmed, yet a client at 1 can still catch up: the oldest entry,
    // 2, is the first one it needs.
    EXPECT_TRUE(journal.TryReadAfter(1, commits));
    EXPECT_EQ(Revisions(commits), (std::vector<std::int64_t>{2, 3}));
    EXPECT_TRUE(journal.TryReadAfter(2, commits));
    EXPECT_EQ(Revisions(commits), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(journal.TryReadAfter(3, commits));
    EXPECT_TRUE(commits.empty());
    // A revision past the newest entry is not an error; there is just nothing after it to send.
    EXPECT_TRUE(journal.TryReadAfter(9, commits));
    EXPECT_TRUE(commits.empty());

    // Revision 0 is older than the journal reaches back to: the client needs a snapshot.
    EXPECT_FALSE(journal.TryReadAfter(0, commits));
    EXPECT_TRUE(commits.empty());
    EXPECT_THROW(journal.TryReadAfter(-1, commits), Foundation::ArgumentOutOfRangeError);
}

TEST(AuthorityEventJournalTest, ByteBoundTrimsTheOldestButNeverTheNewest) {
    // Each commit is estimated at 64 + 12 + 26 = 102 bytes.
    AuthorityEventJournal journal(100, 250);
    for (std::int64_t revision = 1; revision <= 3; ++revision) {
        journal.Append(Commit(revision, std::string(26, 'x')));
    }
    // Two commits make 204 bytes and fit in 250; the third would make 306, so revision 1 is
    // dropped.
    EXPECT_EQ(journal.Count(), 2);
    EXPECT_EQ(journal.Utf8Bytes(), 204);
    EXPECT_EQ(journal.OldestRevision(), 2);

    try {
        // The estimate is 64 + 12 + 200 = 276 bytes, above the bound of 250 even for an empty
        // journal. The commit must be refused before anything is trimmed, or the two held entries
        // would be lost for nothing.
        journal.Append(Commit(4, std::string(200, 'x')));
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A single commit exceeds the entire journal byte budget.");
    }
    EXPECT_EQ(journal.Count(), 2);
    EXPECT_EQ(journal.LatestRevision(), 3);
}

TEST(AuthorityEventJournalTest, RefusesBrokenCommitsAndLeavesItselfUnchanged) {
    AuthorityEventJournal journal(8, 1 << 20);
    // The first commit may have any valid revision, here 3. From then on only a commit from 3 to 4
    // is accepted, and every case below departs from that in one respect.
    journal.Append(Commit(3));
    struct Case {
        Protocol::CommitMessage Commit;
        std::string Message;
    };
    auto noEvents = Commit(4);
    noEvents.Events.clear();
    auto nullEvent = Commit(4);
    // The null event follows a valid one, so a check of the first event alone would miss it.
    nullEvent.Events.push_back(std::nullopt);
    auto zeroType = Commit(4);
    zeroType.Events[0]->TypeId = 0;
    // This commit is sound in itself, from 4 to 5, but leaves a gap after 3. The twoSteps case is
    // the reverse: it starts at 3 as required but ends at 5.
    auto skipped = Commit(5);
    auto negativeTick = Commit(4);
    negativeTick.ServerTick = -1;
    auto twoSteps = Commit(4);
    twoSteps.Revision = 5;
    const Case cases[] = {
        {skipped, "Journal commits must be appended contiguously."},
        {twoSteps, "A commit must advance exactly one non-negative revision."},
        {negativeTick, "A commit server tick cannot be negative."},
        {noEvents, "A commit must contain at least one event."},
        {nullEvent, "Commit events must be non-null and have non-zero type and schema ids."},
        {zeroType, "Commit events must be non-null and have non-zero type and schema ids."},
    };
    for (const auto& testCase : cases) {
        try {
            journal.Append(testCase.Commit);
            ADD_FAILURE() << testCase.Message;
        } catch (const Foundation::Error& error) {
            EXPECT_EQ(error.Message(), testCase.Message);
        }
    }
    EXPECT_EQ(journal.Count(), 1);
    EXPECT_EQ(journal.LatestRevision(), 3);
}

TEST(AuthorityEventJournalTest, StoresItsOwnCopies) {
    AuthorityEventJournal journal(8, 1 << 20);
    auto commit = Commit(1);
    commit.Events.push_back(Protocol::DomainEventRecord{901, 1, std::nullopt});
    journal.Append(commit);
    // Changing the source after Append must not reach the stored entry. Clearing the events of the
    // read result further down checks the same in the other direction.
    commit.Events[0]->Payload = "changed";

    std::vector<Protocol::CommitMessage> read;
    ASSERT_TRUE(journal.TryReadAfter(0, read));
    EXPECT_EQ(read[0].Events[0]->Payload, "{}");
    // The second event was appended with no payload and comes back with an empty text.
    EXPECT_EQ(read[0].Events[1]->Payload, "");
    read[0].Events.clear();
    ASSERT_TRUE(journal.TryReadAfter(0, read));
    EXPECT_EQ(read[0].Events.size(), 2u);

    journal.Clear();
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(journal.Utf8Bytes(), 0);
    // Clear also forgets the last revision: 7 is accepted although 1 was the newest before.
    EXPECT_NO_THROW(journal.Append(Commit(7)));
}

// A full journal writes each new commit over the entry it trims: nothing of that entry shows through.
TEST(AuthorityEventJournalTest, ACommitWrittenOverATrimmedEntryIsCopiedWhole) {
    // With room for one entry, each append after the first trims its predecessor. The commits go
    // from three events to one and then two, with shorter texts, so leftover events or characters
    // would show in the comparison.
    AuthorityEventJournal journal(1, 1 << 20);
    auto first = Commit(1, std::string(200, 'a'));
    first.CauseClientInstanceId = std::string(40, 'c');
    first.Events.push_back(Protocol::DomainEventRecord{901, 2, std::string(300, 'b')});
    first.Events.push_back(Protocol::DomainEventRecord{902, 3, std::string(100, 'd')});
    auto second = Protocol::CommitMessage{1, 2, 9, "", 0, {Protocol::DomainEventRecord{903, 1, std::nullopt}}};
    auto third = Commit(3, "{\"x\":1}");
    third.Events.push_back(Protocol::DomainEventRecord{904, 1, "{}"});
    auto expectedSecond = second;
    expectedSecond.Events[0]->Payload = "";  // a null payload is kept as empty text

    std::vector<Protocol::CommitMessage> read;
    for (const auto* commit : {&first, &second, &third}) {
        journal.Append(*commit);
        ASSERT_TRUE(journal.TryReadAfter(commit->PreviousRevision, read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], commit == &second ? expectedSecond : *commit) << commit->Revision;
    }
    // Only the third commit counts: 64 + (7 + 12) + (2 + 12) = 97 bytes.
    EXPECT_EQ(journal.Utf8Bytes(), AuthorityEventJournal::EstimateUtf8Bytes(third));
}

// The storage the journal holds follows the commits it holds now: once large commits have been trimmed, a full
// journal of small ones lets go of their storage instead of keeping every entry at the largest size it saw.
TEST(AuthorityEventJournalTest, AFullJournalOfSmallCommitsLetsGoOfTheLargeOnesStorage) {
    constexpr int Entries = 64;
    AuthorityEventJournal journal(Entries, 16 << 20);
    std::int64_t revision = 0;
    for (int i = 0; i < Entries; ++i) {
        auto large = Commit(++revision, std::string(64 * 1024, 'x'));
        // The resize adds seven events of 4 KiB to the 64 KiB one, about 92 KiB per commit. All 64
        // together stay below 6 MiB, so the 16 MiB bound trims none of them.
        large.Events.resize(8, Protocol::DomainEventRecord{901, 1, std::string(4 * 1024, 'y')});
        journal.Append(large);
    }
    ASSERT_GE(journal.HeldCapacityBytes(), Entries * 64LL * 1024) << "the large commits are held";
    // Three full rounds of small commits push out every large one and give their reused storage
    // time to be released. The limit of 256 KiB below leaves room for at most three of the 64 KiB
    // texts.
    for (int i = 0; i < 3 * Entries; ++i) {
        journal.Append(Commit(++revision, "{\"n\":1}"));
    }
    ASSERT_EQ(journal.Count(), Entries);
    EXPECT_LT(journal.HeldCapacityBytes(), 256LL * 1024) << "the small commits still hold the large ones' storage";
}

// A store's commits grow as the store grows: bounded in what its entries reserve, the journal keeps fewer of them
// instead of more memory, still answers the recent revisions with commits and the older ones with a snapshot.
TEST(AuthorityEventJournalTest, GrowingCommitsShortenTheWindowInsteadOfGrowingTheStorage) {
    EXPECT_THROW(AuthorityEventJournal(8, 1 << 20, 0), Foundation::ArgumentOutOfRangeError);
    constexpr std::int64_t Bound = 64 * 1024;
    // At most 801 commits with under 2 MiB of text are appended, so neither the count bound nor
    // the UTF-8 bound can trim; only the storage bound does.
    AuthorityEventJournal journal(2048, 16 << 20, Bound);
    std::vector<Protocol::CommitMessage> read;
    std::int64_t revision = 0;
    std::int32_t previousCount = 0;
    for (const std::size_t size : {100u, 400u, 1600u, 6400u}) {
        for (int i = 0; i < 200; ++i) {
            journal.Append(Commit(++revision, std::string(size, 'x')));
            // HeldCapacityBytes includes the spare entry, which the bound leaves out, hence the
            // allowance on top of it.
            ASSERT_LE(journal.HeldCapacityBytes(), Bound + 2 * static_cast<std::int64_t>(size) + 1024) << revision;
        }
        EXPECT_TRUE(journal.TryReadAfter(revision - 5, read)) << size;
        EXPECT_EQ(read.size(), 5u);
        EXPECT_EQ(read.back().Events[0]->Payload->size(), size);
        // Reading from 0 succeeds exactly as long as revision 1 is still held.
        EXPECT_EQ(journal.TryReadAfter(0, read), journal.OldestRevision() == 1) << size;
        if (previousCount != 0) {
            EXPECT_LT(journal.Count(), previousCount) << size;
        }
        previousCount = journal.Count();
    }
    // Revisions 601 to 800 carry the 6400-byte payloads, so by now nothing smaller is left.
    EXPECT_GT(journal.OldestRevision(), 600) << "the largest commits keep the fewest";
    // A single commit above the bound is still kept: the newest entry is never trimmed.
    journal.Append(Commit(++revision, std::string(2 * Bound, 'y')));
    EXPECT_EQ(journal.Count(), 1);
    EXPECT_TRUE(journal.TryReadAfter(revision - 1, read));
    EXPECT_EQ(Revisions(read), std::vector<std::int64_t>{revision});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Replication
