/*
 * Runs the registry against fakes that parse "key=value" text into plain maps and note each call
 * in a shared journal. Most tests register fakes, freeze, drive a transaction or a snapshot, and
 * then compare both the maps and the journal, because the order of undo, rollback and disposal is
 * part of what is promised. The failure tests for snapshots start from a replica that is already
 * filled, so that anything left over from a failed replacement shows up as a changed value.
 */
#include "core/client/replication/client_replica_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/codec/bytes.hpp"

namespace Quorvane::Pellowick::Client::Replication {
namespace {

using namespace Testing;
using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
using Foundation::ObjectDisposedError;
using Networking::Protocol::DomainEventRecord;
using Networking::Protocol::JsonWireCodec;
using ::testing::ElementsAre;
namespace Codec = Networking::Protocol::Codec;

// Returns a copy of the caught error so that its text and parameter name can be checked outside
// the handler. An error that is not an E passes through and fails the test. Where the copy is not
// stored, its what() text lives only to the end of the full expression, which is long enough for
// the comparison it is written in.
template <class E>
E Capture(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& error) {
        return error;
    }
    // Without an error there is no E to return, so the failure is recorded and the throw ends the
    // test.
    ADD_FAILURE() << "expected an error";
    throw std::logic_error("no error");
}

// GoogleTest builds a new fixture for each test, so every test starts with an unfrozen registry,
// empty maps and an empty journal.
class RegistryTest : public ::testing::Test {
protected:
    // The returned pointer shares the fake with the registry, so a test can switch on a fault
    // after registering it, even once registrations are frozen.
    std::shared_ptr<KeyValueApplier> AddApplier(std::uint16_t typeId) {
        auto applier = std::make_shared<KeyValueApplier>(typeId, live, journal);
        registry.RegisterEventApplier(applier);
        return applier;
    }
    std::shared_ptr<KeyValueConsumer> AddConsumer(std::uint16_t typeId, Values& values) {
        auto consumer = std::make_shared<KeyValueConsumer>(typeId, values, journal);
        registry.RegisterSnapshotConsumer(consumer);
        return consumer;
    }
    // Sends the fields' own revision in the envelope, so envelope and document agree. Tests of a
    // mismatch call ReplaceFromSnapshot themselves. The text is a named local because the byte
    // view refers to it during the call.
    void Replace(const SnapshotFields& fields) {
        const std::string text = EncodeSnapshot(fields);
        registry.ReplaceFromSnapshot(Codec::AsBytes(text), fields.Revision, 1);
    }

    // The maps and the journal are declared before the registry and so destroyed after it, which
    // keeps them alive as long as the fakes it holds.
    Values live;
    Values section410;
    Values section411;
    Values section412;
    Journal journal;
    // The hash has to equal the one EncodeSnapshot writes by default, or the catalog check would
    // refuse the snapshots that are meant to succeed.
    ClientReplicaRegistry registry{std::make_shared<JsonWireCodec>(), "catalog"};
};

TEST_F(RegistryTest, RegistrationRules) {
    EXPECT_EQ(Capture<ArgumentNullError>([] { ClientReplicaRegistry(nullptr, ""); }).ParamName(), "codec");
    EXPECT_EQ(Capture<ArgumentNullError>([&] { registry.RegisterEventApplier(nullptr); }).ParamName(), "applier");
    EXPECT_EQ(Capture<ArgumentNullError>([&] { registry.RegisterSnapshotConsumer(nullptr); }).ParamName(), "consumer");
    EXPECT_EQ(Capture<ArgumentOutOfRangeError>([&] { AddApplier(0); }).ParamName(), "typeId");
    // Type id 5 is valid, so the fake's last argument, a schema version of 0, is what gets
    // refused.
    EXPECT_EQ(Capture<ArgumentOutOfRangeError>([&] {
                  registry.RegisterEventApplier(std::make_shared<KeyValueApplier>(5, live, journal, 0));
              }).ParamName(),
              "schemaVersion");

    // Kept to show below that the refused duplicate did not displace the first consumer.
    auto first = AddConsumer(410, section410);
    EXPECT_STREQ(Capture<InvalidOperationError>([&] { AddConsumer(410, section411); }).what(),
                 "Snapshot section 410 is already registered.");
    EXPECT_EQ(registry.TryGetSnapshotConsumer(410), first);
    EXPECT_EQ(registry.TryGetSnapshotConsumer(411), nullptr);
    AddApplier(7);
    EXPECT_STREQ(Capture<InvalidOperationError>([&] { AddApplier(7); }).what(), "Event type 7 is already registered.");

    EXPECT_STREQ(Capture<InvalidOperationError>([&] { registry.BeginTransaction(); }).what(),
                 "Freeze replica registrations before applying events.");
    // From here on ids 8 and 411 are used, which nobody has registered, so only the freeze can be
    // the reason for the refusal.
    registry.FreezeRegistrations();
    EXPECT_STREQ(Capture<InvalidOperationError>([&] { AddApplier(8); }).what(), "Replica registrations are frozen.");
    EXPECT_STREQ(Capture<InvalidOperationError>([&] { AddConsumer(411, section411); }).what(),
                 "Replica registrations are frozen.");
    EXPECT_EQ(Capture<ArgumentError>([&] { registry.BindExpectedSession(" ", 1); }).ParamName(), "sessionId");
}

TEST_F(RegistryTest, UncommittedTransactionUndoesLastToFirst) {
    AddApplier(1);
    registry.FreezeRegistrations();
    // An old value for a, and none for b, makes the undo prove both cases: a must return to 0 and
    // b must disappear.
    live["a"] = "0";
    auto transaction = registry.BeginTransaction();
    transaction->Apply({1, 1, "a=1"});
    transaction->Apply({1, 1, "b=2"});
    // The failing event reaches the applier and is journaled, but yields no undo. The two earlier
    // changes stay in place until the transaction is disposed.
    EXPECT_THROW(transaction->Apply({1, 1, "fail"}), Foundation::InvalidDataError);
    EXPECT_EQ(live, (Values{{"a", "1"}, {"b", "2"}}));
    transaction->Dispose();
    // The second call must add nothing to the journal.
    transaction->Dispose();
    EXPECT_EQ(live, (Values{{"a", "0"}}));
    EXPECT_THAT(journal, ElementsAre("apply a=1", "apply b=2", "apply fail", "undo b=2", "undo a=1"));
}

TEST_F(RegistryTest, CommittedTransactionKeepsItsChanges) {
    AddApplier(1);
    registry.FreezeRegistrations();
    auto transaction = registry.BeginTransaction();
    transaction->Apply({1, 1, "a=1"});
    transaction->Commit();
    // A repeated commit is accepted, while Apply is refused from the first commit on. Commit
    // itself is refused only after Dispose, as the last line checks.
    transaction->Commit();
    EXPECT_EQ(Capture<ObjectDisposedError>([&] { transaction->Apply({1, 1, "b=2"}); }).ObjectName(), "Transaction");
    transaction->Dispose();
    EXPECT_EQ(live, (Values{{"a", "1"}}));
    EXPECT_THAT(journal, ElementsAre("apply a=1"));
    EXPECT_THROW(transaction->Commit(), ObjectDisposedError);
}

// One transaction serves all three refusals, since a refused event does not close it. The first
// has an unknown type, the second a known type with the wrong version.
TEST_F(RegistryTest, TransactionRefusesEventsItCannotApply) {
    auto applier = AddApplier(1);
    registry.FreezeRegistrations();
    auto transaction = registry.BeginTransaction();
    EXPECT_STREQ(Capture<InvalidOperationError>([&] {
                     transaction->Apply({2, 1, "a=1"});
                 }).what(),
                 "No client applier is registered for event 2.");
    EXPECT_STREQ(Capture<InvalidOperationError>([&] {
                     transaction->Apply({1, 2, "a=1"});
                 }).what(),
                 "Event 1 schema mismatch.");
    EXPECT_TRUE(journal.empty());  // the applier was never called

    // Switched on only now, because this refusal happens after the applier has been called and
    // would put an entry in the journal checked above.
    applier->ReturnNoUndo = true;
    EXPECT_STREQ(Capture<InvalidOperationError>([&] {
                     transaction->Apply({1, 1, "a=1"});
                 }).what(),
                 "Event 1 returned no undo operation.");
}

TEST_F(RegistryTest, AbsentEventPayloadIsPassedAsEmptyText) {
    AddApplier(1);
    registry.FreezeRegistrations();
    auto transaction = registry.BeginTransaction();
    // The fake rejects empty text, and its journal entry, with nothing after "apply ", shows what
    // it was given.
    EXPECT_THROW(transaction->Apply(DomainEventRecord{1, 1, std::nullopt}), Foundation::InvalidDataError);
    EXPECT_THAT(journal, ElementsAre("apply "));
}

TEST_F(RegistryTest, FailingUndoStopsTheRollbackAndRaisesFromDispose) {
    auto applier = AddApplier(1);
    registry.FreezeRegistrations();
    auto transaction = registry.BeginTransaction();
    transaction->Apply({1, 1, "a=1"});
    transaction->Apply({1, 1, "b=2"});
    // The undo of b=2 runs first and raises, so a=1 is never undone and has no undo entry in the
    // journal.
    applier->FailUndo = true;
    EXPECT_THROW(transaction->Dispose(), InvalidOperationError);
    EXPECT_THAT(journal, ElementsAre("apply a=1", "apply b=2", "undo b=2"));
    EXPECT_NO_THROW(transaction->Dispose());  // later disposals do nothing
}

// A commit's events in one transaction: all of them kept, or, at the first failure, the ones applied undone last
// to first and that failure raised; the registry stays usable for the next commit.
TEST_F(RegistryTest, CommitEventsApplyTogetherOrNotAtAll) {
    using Events = std::vector<std::optional<DomainEventRecord>>;
    // One commit with its expected error, final values and calls.
    struct Case {
        const char* name;
        Events events;
        bool failUndo;
        const char* error;  // what the first failure says; null when the commit applies
        Values after;
        std::vector<std::string> journal;
    };
    // In each failing case a=1 is applied before the bad event, so there is something to undo. The
    // failing undo case ends with both changes still present, since the first undo raised and
    // stopped the rollback, and the error reported is still the one about the null event.
    const std::vector<Case> cases{
        {"applied", {DomainEventRecord{1, 1, "a=1"}, DomainEventRecord{1, 1, "b=2"}}, false, nullptr,
         Values{{"a", "1"}, {"b", "2"}}, {"apply a=1", "apply b=2"}},
        {"no applier", {DomainEventRecord{1, 1, "a=1"}, DomainEventRecord{2, 1, "b=2"}}, false,
         "No client applier is registered for event 2.", Values{{"a", "0"}}, {"apply a=1", "undo a=1"}},
        {"null event", {DomainEventRecord{1, 1, "a=1"}, std::nullopt}, false, "Commit contains a null event.",
         Values{{"a", "0"}}, {"apply a=1", "undo a=1"}},
        {"failing undo", {DomainEventRecord{1, 1, "a=1"}, DomainEventRecord{1, 1, "b=2"}, std::nullopt}, true,
         "Commit contains a null event.", Values{{"a", "1"}, {"b", "2"}}, {"apply a=1", "apply b=2", "undo b=2"}},
    };
    auto applier = AddApplier(1);
    // Even an empty commit is refused before the freeze, because that check comes before the loop
    // over the events.
    EXPECT_STREQ(Capture<InvalidOperationError>([&] { registry.ApplyCommitEvents({}); }).what(),
                 "Freeze replica registrations before applying events.");
    registry.FreezeRegistrations();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases share one registry, so each run after a failed one also shows that no undo
        // action was carried over. Only the values and the journal are reset by hand.
        live = {{"a", "0"}};
        journal.clear();
        // Assigned in every case, so no case inherits the setting of the one before.
        applier->FailUndo = test.failUndo;
        if (test.error == nullptr) {
            registry.ApplyCommitEvents(test.events);
        } else {
            EXPECT_STREQ(Capture<InvalidOperationError>([&] { registry.ApplyCommitEvents(test.events); }).what(),
                         test.error);
        }
        EXPECT_EQ(live, test.after);
        EXPECT_EQ(journal, test.journal);
    }
}

// The journal shows both sections staged before either commits, and disposal in the opposite
// order.
TEST_F(RegistryTest, SnapshotReplacesEverySectionTogether) {
    AddConsumer(410, section410);
    AddConsumer(411, section411);
    registry.FreezeRegistrations();
    Replace({.Revision = 42, .Sections = {Section(410, "a=1"), Section(411, "b=2;c=3")}});
    EXPECT_EQ(section410, (Values{{"a", "1"}}));
    EXPECT_EQ(section411, (Values{{"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(registry.SnapshotRevision(), 42);
    EXPECT_THAT(journal,
                ElementsAre("stage 410", "stage 411", "commit 410", "commit 411", "dispose 411", "dispose 410"));
}

TEST_F(RegistryTest, SnapshotWithoutSessionBoundIgnoresSessionAndEpoch) {
    registry.FreezeRegistrations();
    // With nothing bound, neither the session nor epoch 99 is compared with anything.
    Replace({.Revision = 3, .SessionId = "any", .AuthorityEpoch = 99, .Sections = {}});
    EXPECT_EQ(registry.SnapshotRevision(), 3);  // also: no sections, no consumers
}

// Each refusal must come before any consumer is asked for a stage, which the empty journal at the
// end confirms.
TEST_F(RegistryTest, SnapshotChecksBeforeStaging) {
    AddConsumer(410, section410);
    const auto valid = [] { return SnapshotFields{.Sections = {Section(410, "a=1")}}; };
    const std::string validText = EncodeSnapshot(valid());
    // The snapshot is a valid one, so the missing freeze is the only thing to refuse.
    EXPECT_STREQ(
        Capture<InvalidOperationError>([&] { registry.ReplaceFromSnapshot(Codec::AsBytes(validText), 42, 1); }).what(),
        "Freeze replica registrations before applying a snapshot.");
    registry.FreezeRegistrations();
    registry.BindExpectedSession("session.1", 1);

    struct Case {
        std::string Name;
        std::string Text;
        std::int64_t Revision;
        std::uint16_t Schema;
        std::string Message;
    };
    // Encodes a valid snapshot with one field changed, so that a case fails on that field alone.
    auto with = [&](auto change) {
        SnapshotFields fields = valid();
        change(fields);
        return EncodeSnapshot(fields);
    };
    // Schema 2 appears twice: once in the envelope, refused before decoding, and once inside the
    // document, refused afterwards with the metadata message. The revision case sends 41 for a
    // document that says 42.
    const std::vector<Case> cases = {
        {"schema", validText, 42, 2, "Unsupported world snapshot schema 2."},
        {"json", "{\"sv\":", 42, 1, "World snapshot could not be decoded: PayloadDeserializationFailed"},
        {"empty", "", 42, 1, "World snapshot could not be decoded: EmptyInput "},
        {"revision", validText, 41, 1, "World snapshot metadata does not match its transfer envelope."},
        {"document schema", with([](auto& s) { s.SchemaVersion = 2; }), 42, 1,
         "World snapshot metadata does not match its transfer envelope."},
        {"catalog", with([](auto& s) { s.AssetCatalogHash = "other"; }), 42, 1,
         "World snapshot content catalog does not match this build."},
        {"session", with([](auto& s) { s.SessionId = "session.2"; }), 42, 1,
         "World snapshot belongs to a stale authority session."},
        {"epoch", with([](auto& s) { s.AuthorityEpoch = 2; }), 42, 1,
         "World snapshot belongs to a stale authority session."},
    };
    for (const auto& c : cases) {
        const auto error = Capture<InvalidOperationError>(
            [&] { registry.ReplaceFromSnapshot(Codec::AsBytes(c.Text), c.Revision, c.Schema); });
        // Only the start is compared, because a decoding error goes on with the codec's own
        // detail.
        EXPECT_THAT(error.what(), ::testing::StartsWith(c.Message)) << c.Name;
    }
    // The byte 0xff cannot occur in UTF-8. This case stands outside the table because it raises
    // ArgumentError and not InvalidOperationError.
    const std::string invalidUtf8 = "{\"sv\":1,\"sid\":\"\xff\"}";
    EXPECT_EQ(
        Capture<ArgumentError>([&] { registry.ReplaceFromSnapshot(Codec::AsBytes(invalidUtf8), 42, 1); }).ParamName(),
        "snapshotBytes");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(registry.SnapshotRevision(), 0);
}

// Every failed replacement leaves the replicas and the snapshot revision as they were.
class FailedSnapshotTest : public RegistryTest {
protected:
    // Fills the three replicas through a real replacement at revision 5, then empties the journal
    // so that it holds only the calls of the failing attempt.
    void SetUp() override {
        consumers = {AddConsumer(410, section410), AddConsumer(411, section411), AddConsumer(412, section412)};
        registry.FreezeRegistrations();
        Replace({.Revision = 5, .Sections = {Section(410, "a=old"), Section(411, "b=old"), Section(412, "c=old")}});
        journal.clear();
    }
    // Captures the common base type, so errors raised by the registry and by the fakes are both
    // accepted. As a failure has to leave the old state, one test can call this several times in a
    // row.
    void ExpectFailure(const SnapshotFields& fields, const std::string& message) {
        EXPECT_STREQ(Capture<Foundation::Error>([&] { Replace(fields); }).what(), message.c_str());
        EXPECT_EQ(section410, (Values{{"a", "old"}}));
        EXPECT_EQ(section411, (Values{{"b", "old"}}));
        EXPECT_EQ(section412, (Values{{"c", "old"}}));
        EXPECT_EQ(registry.SnapshotRevision(), 5);
    }

    // Indexes 0, 1 and 2 stand for sections 410, 411 and 412, and are used to switch on their
    // faults.
    std::vector<std::shared_ptr<KeyValueConsumer>> consumers;
};

// The gap is noticed only after the sections present have been staged, which is why 412 is staged
// and both stages are then disposed without a commit.
TEST_F(FailedSnapshotTest, MissingSectionCommitsNothing) {
    ExpectFailure({.Sections = {Section(410, "a=1"), Section(412, "c=1")}},
                  "Complete snapshot is missing required section 411.");
    EXPECT_THAT(journal, ElementsAre("stage 410", "stage 412", "dispose 412", "dispose 410"));
}

// The second 410 is refused before its consumer is called, so only one stage is ever made.
TEST_F(FailedSnapshotTest, RepeatedSectionIsDisposedNotCommitted) {
    ExpectFailure({.Sections = {Section(410, "a=1"), Section(410, "a=2")}}, "Snapshot repeats section 410.");
    EXPECT_THAT(journal, ElementsAre("stage 410", "dispose 410"));
}

// The commit fails with one stage completed: 411 is rolled back first as the failing stage, then
// 410. Stage 412 never began to commit, so it is disposed without a rollback.
TEST_F(FailedSnapshotTest, SecondCommitFailureRollsBackLastToFirst) {
    consumers[1]->Faults.FailCommit = true;
    ExpectFailure({.Sections = {Section(410, "a=1"), Section(411, "b=1"), Section(412, "c=1")}},
                  "Stage 411 failed to commit.");
    EXPECT_THAT(journal, ElementsAre("stage 410", "stage 411", "stage 412", "commit 410", "commit 411", "rollback 411",
                                     "rollback 410", "dispose 412", "dispose 411", "dispose 410"));
}

// Two of the three rollbacks raise, yet all three are called and the commit error is the one
// reported. The old value of 410 is still expected, so the fake restores it before raising.
TEST_F(FailedSnapshotTest, RollbackErrorsDoNotStopTheOtherRollbacks) {
    consumers[0]->Faults.FailRollback = true;
    consumers[2]->Faults.FailCommit = true;
    consumers[2]->Faults.FailRollback = true;
    ExpectFailure({.Sections = {Section(410, "a=1"), Section(411, "b=1"), Section(412, "c=1")}},
                  "Stage 412 failed to commit.");
    EXPECT_THAT(journal, ElementsAre("stage 410", "stage 411", "stage 412", "commit 410", "commit 411", "commit 412",
                                     "rollback 412", "rollback 411", "rollback 410", "dispose 412", "dispose 411",
                                     "dispose 410"));
}

// The third case omits 411 and 412 as well, but the schema error comes first because missing
// sections are looked for last. The error for "broken" comes from the fake and reaches the caller
// unchanged.
TEST_F(FailedSnapshotTest, SectionProblemsAreRefusedWhileStaging) {
    ExpectFailure({.Sections = {Section(410, "a=1"), std::nullopt}}, "Snapshot contains a null section.");
    ExpectFailure({.Sections = {Section(413, "a=1")}}, "No client consumer is registered for snapshot section 413.");
    ExpectFailure({.Sections = {Section(410, "a=1", 2)}}, "Snapshot section 410 schema mismatch.");
    ExpectFailure({.Sections = {Section(410, "a=1"), Section(411, "broken")}}, "Malformed pair 'broken'.");
    // Set last, since it stays on and would make every later staging of 410 fail.
    consumers[0]->ReturnNoStage = true;
    ExpectFailure({.Sections = {Section(410, "a=1")}}, "Snapshot section 410 returned no staging state.");
}

// Does not use ExpectFailure, which demands the old values: disposal comes after all three
// commits, so the journal shows no rollback. Stage 411 raises while being disposed, and 410 must
// still be disposed after it.
TEST_F(FailedSnapshotTest, DisposalFailureStillDisposesEveryStageAndFailsTheReplacement) {
    consumers[1]->Faults.FailDispose = true;
    EXPECT_STREQ(Capture<Foundation::Error>([&] {
                     Replace({.Sections = {Section(410, "a=1"), Section(411, "b=1"), Section(412, "c=1")}});
                 }).what(),
                 "Stage 411 failed to dispose.");
    EXPECT_THAT(journal, ElementsAre("stage 410", "stage 411", "stage 412", "commit 410", "commit 411", "commit 412",
                                     "dispose 412", "dispose 411", "dispose 410"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Replication
