/*
 * Drives a station replica through both of its inputs and compares the whole copy after the step
 * under test. Events go in as registry commits or straight into Apply; snapshots go in as a full
 * host document through the registry or straight into Stage. The direct calls pin the replica's
 * own error texts and undo action, while the registry calls show that registration, commit and
 * rollback fit together. A handler on Changed counts notices in a shared counter, which tests set
 * back to zero after their preparation so that only the step under test is counted.
 */
#include "features/checkout/client/checkout_station_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/checkout/server/testing/checkout_station_fixture_for_tests.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Networking::Protocol::DomainEventRecord;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutStationsSnapshotDto;
using Shared::CheckoutStationStateDto;
using Shared::CheckoutStationWireContract;
namespace CheckoutJson = Shared::CheckoutJson;

// 32 hexadecimal digits in lower case; the other lease is in upper case, so both spellings must be
// accepted and come back unchanged.
constexpr const char* LeaseA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* LeaseB = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr const char* Initial = "checkout.initial";

// The flag for a removed station comes last here but second in the DTO, so calls can leave out
// owner, lease and flag for a free station.
CheckoutStationStateDto Station(std::string id, std::uint32_t revision, std::string owner = {}, std::string lease = {},
                                bool removed = false) {
    return CheckoutStationStateDto{std::move(id), removed, revision, std::move(owner), std::move(lease)};
}

// Packs the state as the registry receives it: type id, schema version and the station's JSON.
DomainEventRecord Event(const CheckoutStationStateDto& state) {
    return {CheckoutStationWireContract::EventTypeId, CheckoutStationWireContract::SchemaVersion,
            CheckoutJson::Write(state)};
}
// The replica registered with a real registry; snapshots come from a real host authority's section provider.
class CheckoutStationReplicaTest : public Server::Testing::CheckoutStationFixture {
protected:
    // The base fixture goes first because the server is used below. The replica is registered
    // before the registry is frozen, and the session bound here is the one Replace puts into its
    // documents.
    void SetUp() override {
        CheckoutStationFixture::SetUp();
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        registry->BindExpectedSession("session.1", 1);
        server->Snapshots().FreezeRegistrations();
        subscription = replica->Changed().Subscribe([this] { ++changes; });
    }

    // Applies the events as one commit through the registry; the error text when it failed.
    std::string ApplyCommit(const std::vector<DomainEventRecord>& events) {
        // A refused event jumps past Commit to the handler. Once Dispose has returned, the events
        // applied before it in the same commit are undone, which the test of a failing later event
        // relies on.
        auto transaction = registry->BeginTransaction();
        try {
            for (const auto& record : events) {
                transaction->Apply(record);
            }
            transaction->Commit();
            transaction->Dispose();
            return "";
        } catch (const Foundation::Error& error) {
            transaction->Dispose();
            return error.what();
        }
    }

    // Replaces from the host's world snapshot, section 432 swapped for `section` when given; the error text.
    std::string Replace(std::int64_t revision, std::optional<std::string> section = std::nullopt) {
        // Session name, the 1 after it and "catalog" repeat what SetUp bound and what the registry
        // was built with, so a refusal comes from the section under test. The given revision goes
        // into both the document and the replace call.
        auto document = server->Snapshots().Capture("session.1", 1, revision, 0, "", "catalog");
        if (section) {
            // The payload is swapped before serializing, so a bad section arrives inside an
            // otherwise ordinary host document.
            for (auto& entry : document.Sections) {
                if (entry && entry->TypeId == CheckoutStationWireContract::SectionTypeId) {
                    entry->Payload = *section;
                }
            }
        }
        const auto text = ::Quorvane::Pellowick::Server::Snapshots::AuthoritySnapshotComposer::Serialize(document,
                                                                                                        *codec);
        try {
            registry->ReplaceFromSnapshot(Networking::Protocol::Codec::AsBytes(text), revision, 1);
            return "";
        } catch (const Foundation::Error& error) {
            return error.what();
        }
    }

    // The returned stage is dropped without a commit, so even an accepted payload leaves the
    // replica alone. An empty result means accepted; an error of another type is not caught and
    // fails the test.
    std::string StageRefusal(const std::string& payload) {
        try {
            replica->Stage(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }

    // Members are built in the order they are declared, and the registry's initializer uses the
    // codec, so the codec must stay above it.
    std::shared_ptr<const Networking::Protocol::JsonWireCodec> codec =
        std::make_shared<Networking::Protocol::JsonWireCodec>();
    std::shared_ptr<ClientReplicaRegistry> registry = std::make_shared<ClientReplicaRegistry>(codec, "catalog");
    std::shared_ptr<CheckoutStationReplica> replica = CheckoutStationReplica::Create();
    Foundation::Subscription subscription;
    int changes = 0;
};

TEST_F(CheckoutStationReplicaTest, StartsWithTheFreeInitialStationAndCapturesUnknownOnesAsRemoved) {
    EXPECT_EQ(replica->EventTypeId(), 323);
    EXPECT_EQ(replica->SectionTypeId(), 432);
    EXPECT_EQ(replica->SchemaVersion(), 2);
    EXPECT_EQ(replica->CaptureAll(), (CheckoutStationsSnapshotDto{0, {Station(Initial, 0)}}));
    EXPECT_EQ(replica->Capture(Initial), Station(Initial, 0));
    // No such station exists, so the state is made up on the spot: the id asked for, Removed, and
    // the replica's revision 0.
    EXPECT_EQ(replica->Capture("checkout.2"), Station("checkout.2", 0, "", "", true));
    EXPECT_THROW(replica->Register(nullptr), Foundation::ArgumentNullError);
    EXPECT_NE(registry->TryGetSnapshotConsumer(432), nullptr);
}

TEST_F(CheckoutStationReplicaTest, AppliesAddsChangesAndRemovalsInOrdinalOrder) {
    EXPECT_EQ(ApplyCommit({Event(Station("checkout.b", 1)), Event(Station("Checkout.Z", 2)),
                           Event(Station(Initial, 3, "p1", LeaseA))}),
              "");
    EXPECT_EQ(changes, 3);
    // The list is ordered by character code, not by arrival: "C" (67) comes before "c" (99), then
    // "b" before "i". The snapshot's revision is that of the last event, 3.
    EXPECT_EQ(replica->CaptureAll(),
              (CheckoutStationsSnapshotDto{
                  3, {Station("Checkout.Z", 2), Station("checkout.b", 1), Station(Initial, 3, "p1", LeaseA)}}));

    // The owner may move to another station once its first one is free again.
    EXPECT_EQ(ApplyCommit({Event(Station(Initial, 4)), Event(Station("checkout.b", 5, "p1", LeaseB)),
                           Event(Station("Checkout.Z", 6, "", "", true))}),
              "");
    EXPECT_EQ(changes, 6);
    // A removal uses up a revision as well: the copy stands at 6 although the highest station left
    // in it has 5.
    EXPECT_EQ(replica->CaptureAll(),
              (CheckoutStationsSnapshotDto{6, {Station("checkout.b", 5, "p1", LeaseB), Station(Initial, 4)}}));
    // The station has left the list, so this 6 is the replica's revision and not one stored with
    // the station.
    EXPECT_EQ(replica->Capture("Checkout.Z"), Station("Checkout.Z", 6, "", "", true));
}

TEST_F(CheckoutStationReplicaTest, RefusesInconsistentEventsAndChangesNothing) {
    // Starting point for the cases: revision 2, p1 on the initial station, "checkout.b" free.
    ASSERT_EQ(ApplyCommit({Event(Station(Initial, 1, "p1", LeaseA)), Event(Station("checkout.b", 2))}), "");
    const auto before = replica->CaptureAll();
    changes = 0;
    struct Case {
        std::string Name;
        std::string Payload;
        std::string Text;
    };
    const std::string gap = "Checkout revision gap.";
    const std::string state = "Invalid checkout station state.";
    // Only revision 3 can follow the copy's 2, so 4 is a gap and 2 a repeat. The other cases that
    // give a revision use 3, which leaves the named defect as the reason for the refusal. "owner
    // on two stations" is valid taken alone and fails only against the rest of the copy, where p1
    // already holds the initial station.
    const std::vector<Case> cases{
        {"two above", CheckoutJson::Write(Station("checkout.b", 4)), gap},
        {"same revision", CheckoutJson::Write(Station("checkout.b", 2)), gap},
        {"new station occupied", CheckoutJson::Write(Station("checkout.c", 3, "p2", LeaseB)),
         "New checkout station must be unoccupied."},
        {"missing removal", CheckoutJson::Write(Station("checkout.c", 3, "", "", true)),
         "Removed checkout station does not exist."},
        {"owner on two stations", CheckoutJson::Write(Station("checkout.b", 3, "p1", LeaseB)),
         "Invalid or duplicate checkout station."},
        {"owner without lease", CheckoutJson::Write(Station("checkout.b", 3, "p2", "")), state},
        {"lease without owner", CheckoutJson::Write(Station("checkout.b", 3, "", LeaseB)), state},
        {"lease not hexadecimal", CheckoutJson::Write(Station("checkout.b", 3, "p2", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz")),
         state},
        {"lease with separators", CheckoutJson::Write(Station("checkout.b", 3, "p2", "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa")),
         state},
        {"removed with owner", CheckoutJson::Write(Station(Initial, 3, "p1", LeaseA, true)), state},
        {"blank station id", CheckoutJson::Write(Station("  ", 3)), state},
        {"owner not a stable id", CheckoutJson::Write(Station("checkout.b", 3, "p\"2", LeaseB)), state},
        {"null", "null", state},
        {"not JSON", "{", state},
        {"missing lease key", R"({"station":"checkout.b","revision":3,"owner":""})", state},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        try {
            // Called directly rather than through a commit, so the text compared is the replica's
            // own.
            replica->Apply(test.Payload);
            // Records the failure without leaving the loop, so the state check below still runs
            // for this case.
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), test.Text);
        }
        EXPECT_EQ(replica->CaptureAll(), before);
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(CheckoutStationReplicaTest, AFailingLaterEventUndoesTheCommitExactly) {
    ASSERT_EQ(ApplyCommit({Event(Station(Initial, 1, "p1", LeaseA))}), "");
    const auto before = replica->CaptureAll();
    changes = 0;
    // The copy stands at 1. Revision 2 frees the initial station, 3 adds "checkout.b", and 5 is
    // refused because 4 is missing.
    const auto error = ApplyCommit({Event(Station(Initial, 2)), Event(Station("checkout.b", 3)),
                                    Event(Station("checkout.b", 5))});
    EXPECT_NE(error, "");
    EXPECT_EQ(replica->CaptureAll(), before);
    // Two applied, two undone: one notice per change.
    EXPECT_EQ(changes, 4);

    // The undo action itself restores the exact state and notifies once.
    changes = 0;
    // Revision 2 is accepted a second time, which works only because the undone commit also put
    // the revision back to 1.
    const auto undo = replica->Apply(CheckoutJson::Write(Station(Initial, 2)));
    EXPECT_EQ(replica->Revision(), 2u);
    undo();
    EXPECT_EQ(replica->CaptureAll(), before);
    EXPECT_EQ(changes, 2);
}

TEST_F(CheckoutStationReplicaTest, AFailingHandlerFailsTheEventAndLeavesTheStateAsItWas) {
    auto failing = replica->Changed().Subscribe([] { throw Foundation::InvalidOperationError("handler failed"); });
    // The event itself is valid, a free new station with revision 1 after 0, so the error can only
    // come from the handler. Apply passes it on, and the caller gets no undo action, so Apply
    // itself must have put the state back.
    EXPECT_THROW(replica->Apply(CheckoutJson::Write(Station("checkout.b", 1))), Foundation::InvalidOperationError);
    EXPECT_EQ(replica->CaptureAll(), (CheckoutStationsSnapshotDto{0, {Station(Initial, 0)}}));
}

TEST_F(CheckoutStationReplicaTest, TakesTheHostSnapshotThroughTheRegistry) {
    const auto add = authority->PlanAddStation("checkout.b");
    ASSERT_TRUE(add.Accepted());
    CommitSystemPlan("add", add);
    // The station has to be committed before it can be leased. These two host changes bring the
    // stations to revision 2.
    ASSERT_TRUE(Lease("p2", CheckoutLeaseAction::Acquire, LeaseA, "checkout.b").Accepted());

    EXPECT_EQ(Replace(2), "");
    // The snapshot brings a new station and a lease at once, yet counts as one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(replica->CaptureAll(), authority->CaptureSnapshot());
    EXPECT_EQ(replica->Capture("checkout.b").OwnerPlayerId, "p2");

    // Events continue from the snapshot's revision.
    EXPECT_EQ(ApplyCommit({Event(Station("checkout.b", 3))}), "");
    EXPECT_EQ(replica->Capture("checkout.b"), Station("checkout.b", 3));
}

TEST_F(CheckoutStationReplicaTest, RefusesBadSnapshotsAtStagingAndKeepsTheState) {
    // Ids run from "checkout.a" to "checkout.q", and station revision 1 lies below the snapshot's
    // 20, so nothing but the count is wrong.
    CheckoutStationsSnapshotDto seventeen{20, {}};
    for (int i = 0; i < 17; ++i) {
        seventeen.Stations.push_back(Station("checkout." + std::string(1, static_cast<char>('a' + i)), 1));
    }
    const std::string invalid = "Invalid checkout station snapshot.";
    const std::string duplicate = "Invalid or duplicate checkout station.";
    struct Case {
        std::string Name;
        std::string Payload;
        std::string Text;
    };
    // Apart from the unreadable and oversized ones, the cases use snapshot revision 3. A station
    // may not be newer than its snapshot, so 4 inside 3 is refused, while the repeated id and
    // owner use revisions 1 and 2 to keep that rule out of play.
    const std::vector<Case> cases{
        {"17 stations", CheckoutJson::Write(seventeen), invalid},
        {"null", "null", invalid},
        {"no station list", R"({"revision":3})", invalid},
        {"null station list", R"({"revision":3,"stations":null})", invalid},
        {"station revision above", CheckoutJson::Write(CheckoutStationsSnapshotDto{3, {Station(Initial, 4)}}), duplicate},
        {"removed station",
         CheckoutJson::Write(CheckoutStationsSnapshotDto{3, {Station("checkout.b", 1, "", "", true)}}), duplicate},
        {"repeated id", CheckoutJson::Write(CheckoutStationsSnapshotDto{3, {Station(Initial, 1), Station(Initial, 2)}}),
         duplicate},
        {"repeated owner",
         CheckoutJson::Write(CheckoutStationsSnapshotDto{
             3, {Station("checkout.b", 1, "p1", LeaseA), Station(Initial, 2, "p1", LeaseB)}}),
         duplicate},
        {"invalid station", CheckoutJson::Write(CheckoutStationsSnapshotDto{3, {Station(Initial, 1, "p1", "")}}),
         "Invalid checkout station state."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Staging directly pins the exact text; the full replace after it only has to fail, since
        // its text comes by way of the registry.
        EXPECT_EQ(StageRefusal(test.Payload), test.Text);
        EXPECT_NE(Replace(3, test.Payload), "");
    }
    EXPECT_EQ(replica->CaptureAll(), (CheckoutStationsSnapshotDto{0, {Station(Initial, 0)}}));
    EXPECT_EQ(changes, 0);

    // Sixteen stations are fine; an empty list too.
    seventeen.Stations.pop_back();
    // Dropping the last station leaves "checkout.a" to "checkout.p", exactly the limit of 16.
    EXPECT_EQ(StageRefusal(CheckoutJson::Write(seventeen)), "");
    EXPECT_EQ(StageRefusal(CheckoutJson::Write(CheckoutStationsSnapshotDto{})), "");
}

TEST_F(CheckoutStationReplicaTest, StageCommitsAndRollsBackWithOneNoticeEach) {
    const CheckoutStationsSnapshotDto next{7, {Station("checkout.b", 7, "p1", LeaseA)}};
    // A snapshot replaces the whole copy, so going from revision 0 to 7 is no gap, and the initial
    // station disappears because the list lacks it.
    auto stage = replica->Stage(CheckoutJson::Write(next));
    EXPECT_EQ(replica->Revision(), 0u);
    stage->Rollback();  // before a commit: nothing
    EXPECT_EQ(changes, 0);
    stage->Commit();
    EXPECT_EQ(replica->CaptureAll(), next);
    EXPECT_EQ(changes, 1);
    stage->Rollback();
    EXPECT_EQ(replica->CaptureAll(), (CheckoutStationsSnapshotDto{0, {Station(Initial, 0)}}));
    EXPECT_EQ(changes, 2);
    stage->Rollback();  // forgotten after the first rollback
    EXPECT_EQ(changes, 2);
    stage->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
