/*
 * Drives the replica with JSON built from sample states and checks the state it holds, the events
 * it raises and the errors it reports. The builders make states that pass the rules, and each
 * failing case changes such a state just enough to break one expectation. The fixture subscribes
 * to the three events and writes them to a journal, so tests can check both the order of events
 * and the revision visible while they run. Load puts the replica into a starting state through a
 * real snapshot stage and then clears the journal. The last tests cover undo within a registry
 * transaction and a listener that throws.
 */
#include "features/store_day/client/store_day_replica.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::StoreDayClosedCommitDto;
using Shared::StoreDayOpenedCommitDto;
using Shared::StoreDayPhase;
using Shared::StoreDaySnapshotDto;
using Shared::ToStoreDayJson;

// An open day: 5 planned and processed arrivals, 3 entered (2 active, 1 departed), one
// active-limit loss and one paused-arrival loss.
StoreDaySnapshotDto OpenState(std::int32_t day, std::uint32_t revision) {
    // The counts fit together: 3 entered plus 2 losses make the 5 processed, and 2 active plus 1
    // departed make the 3 entered. Cases that alter a count have to keep these sums, or break one
    // on purpose.
    StoreDaySnapshotDto s;
    s.StateRevision = revision;
    s.DayNumber = day;
    s.Phase = StoreDayPhase::Open;
    s.ElapsedMilliseconds = 1000;
    s.PlannedArrivals = 5;
    s.ProcessedArrivals = 5;
    s.EnteredCustomers = 3;
    s.ActiveCustomers = 2;
    s.DepartedCustomers = 1;
    s.ActiveLimitLosses = 1;
    s.PausedArrivalLosses = 1;
    s.Charges = Shared::StoreDayChargesDto{100, 50, 25};
    return s;
}

StoreDaySnapshotDto CompletedState(std::int32_t day, std::uint32_t revision) {
    auto s = OpenState(day, revision);
    s.Phase = StoreDayPhase::Completed;
    // Nobody is left in the store, so all 3 who entered count as departed and the sum 0 + 3 still
    // holds.
    s.ActiveCustomers = 0;
    s.DepartedCustomers = 3;
    s.NextDayVoters = {"guest1", "host"};
    Shared::StoreDaySettlementDto settlement;
    // The settlement has to belong to the completed day; a later day number is refused in the
    // cases below.
    settlement.DayNumber = day;
    s.LastSettlement = settlement;
    return s;
}

// Everything else keeps its default, including the phase, which is Preparation, and the charges,
// which must be absent in that phase.
StoreDaySnapshotDto PreparationState(std::int32_t day, std::uint32_t revision) {
    StoreDaySnapshotDto s;
    s.StateRevision = revision;
    s.DayNumber = day;
    return s;
}

// Also used for next-day payloads, because ApplyNextDayPrepared decodes the same record type.
std::string Opened(const StoreDaySnapshotDto& state, std::string requestId = "req-1") {
    return ToStoreDayJson(StoreDayOpenedCommitDto{std::move(requestId), "host", state});
}
std::string Closed(const StoreDaySnapshotDto& state) {
    return ToStoreDayJson(StoreDayClosedCommitDto{"req-2", "system.store-day", state});
}

// Passes when the action throws E, or a type derived from it, with exactly this message. An
// exception of another type isn't caught here and fails the test in the framework.
template <class E>
void ExpectFailure(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (const E& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

class StoreDayReplicaTest : public ::testing::Test {
protected:
    // The handlers print the revision read from the replica, not the one in the commit, so an
    // entry such as "opened req-1 r1" shows that the state was installed before the event was
    // raised.
    void SetUp() override {
        _subscriptions.push_back(_replica->SnapshotApplied().Subscribe([this] { _journal.push_back("snapshot"); }));
        _subscriptions.push_back(_replica->StoreDayOpened().Subscribe([this](const StoreDayOpenedCommitDto& commit) {
            _journal.push_back("opened " + commit.RequestId + " r" + std::to_string(_replica->StateRevision()));
        }));
        _subscriptions.push_back(_replica->StoreDayClosed().Subscribe([this](const StoreDayClosedCommitDto& commit) {
            _journal.push_back("closed " + commit.RequestId + " r" + std::to_string(_replica->StateRevision()));
        }));
    }

    // Takes `state` through a snapshot stage, as a join or a resynchronisation does.
    void Load(const StoreDaySnapshotDto& state) {
        // Stage applies the state rules, so a test can load only valid states. It doesn't compare
        // revisions, which lets a test go back to an earlier state at will.
        auto stage = _replica->Stage(ToStoreDayJson(state));
        stage->Commit();
        stage->Dispose();
        // Commit has just journalled a "snapshot"; dropping it leaves the test with its own
        // entries only.
        _journal.clear();
    }

    std::shared_ptr<StoreDayReplica> _replica = std::make_shared<StoreDayReplica>();
    // Declared after the replica, so the subscriptions are destroyed before it.
    std::vector<Foundation::Subscription> _subscriptions;
    std::vector<std::string> _journal;
};

// The default state is itself a valid one: day 0, revision 0, in Preparation. Later tests load it
// as the point from which day 1 opens.
TEST_F(StoreDayReplicaTest, AFreshReplicaHoldsDayZeroAndRegistersItsFourParts) {
    const auto state = _replica->Capture();
    EXPECT_EQ(state, StoreDaySnapshotDto{});
    EXPECT_EQ(state.Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(state.DayNumber, 0);
    EXPECT_EQ(state.StoreScalePercent, 100);
    EXPECT_EQ(state.OpeningPlayerCount, 1);
    EXPECT_EQ(_replica->StateRevision(), 0u);

    ClientReplicaRegistry registry{std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
    _replica->Register(&registry);
    EXPECT_EQ(registry.TryGetSnapshotConsumer(430).get(), _replica.get());
    EXPECT_THROW(_replica->Register(&registry), Foundation::InvalidOperationError);  // 322 is taken now
    ExpectFailure<Foundation::ArgumentNullError>([&] { _replica->Register(nullptr); }, "Value cannot be null.");
    // The message doesn't name the parameter, so a second call catches the error to read it. The
    // check above has already shown that this call throws.
    try {
        _replica->Register(nullptr);
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "registry");
    }
    // A replica on the stack has no owning shared_ptr, which Register must notice before it
    // touches the registry.
    StoreDayReplica unshared;
    ClientReplicaRegistry other{std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
    EXPECT_THROW(unshared.Register(&other), Foundation::InvalidOperationError);
    EXPECT_THROW(StoreDayClosedEventApplier(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(NextDayPreparedEventApplier(nullptr), Foundation::ArgumentNullError);

    // Readers get copies.
    auto copy = _replica->Capture();
    // Changing the copy must not show up in the next Capture.
    copy.NextDayVoters.push_back("x");
    EXPECT_TRUE(_replica->Capture().NextDayVoters.empty());
}

// Build is a function so that each case makes a fresh state, and no change leaks from one case
// into the next.
struct StateCase {
    const char* Name;
    std::function<StoreDaySnapshotDto()> Build;
    const char* Failure;  // null: the state passes
};

// Each state goes through Stage without a Commit, so this exercises the decoder and the state
// rules while the replica stays at its default.
TEST_F(StoreDayReplicaTest, SnapshotStatesPassTheRulesOrFailWithTheRulesMessage) {
    const auto open = [] { return OpenState(3, 7); };
    const auto completed = [] { return CompletedState(3, 9); };
    const std::vector<StateCase> cases = {
        {"open example", open, nullptr},
        {"completed with votes and countdown",
         [&] {
             auto s = completed();
             // One vote among the two voters is enough for a countdown here. 10000 is the longest
             // one accepted: the case with 10001 further down fails.
             s.NextDayVotes = {"host"};
             s.NextDayCountdownMilliseconds = 10000;
             return s;
         },
         nullptr},
        {"without the paused-arrival loss",
         [&] {
             auto s = open();
             // The processed count no longer adds up: 3 entered plus 1 loss is 4, not 5.
             s.PausedArrivalLosses = 0;
             return s;
         },
         "Store day snapshot is invalid."},
        {"preparation with charges",
         [] {
             auto s = PreparationState(2, 4);
             // Charges with default values are refused too: in Preparation their presence is what
             // counts, not the amounts.
             s.Charges = Shared::StoreDayChargesDto{};
             return s;
         },
         "Store day snapshot is invalid."},
        {"phase out of range",
         [&] {
             auto s = open();
             // The expected message comes from the state rules, not from the decoder, so the
             // number gets through decoding and is turned down afterwards.
             s.Phase = static_cast<StoreDayPhase>(4);
             return s;
         },
         "Store day snapshot is invalid."},
        {"day 0 open", [] { return OpenState(0, 0); }, "Store day snapshot is invalid."},
        {"day 0 with a revision", [] { return PreparationState(0, 1); }, "Store day snapshot is invalid."},
        {"five players",
         [&] {
             auto s = open();
             s.OpeningPlayerCount = 5;
             return s;
         },
         "Store day snapshot is invalid."},
        {"paused while closing",
         [&] {
             auto s = open();
             s.Phase = StoreDayPhase::Closing;
             // The pause is what fails here; the same state in Closing without it is loaded
             // successfully in the closed-commit test.
             s.AdmissionsPaused = true;
             return s;
         },
         "Store day snapshot is invalid."},
        {"more processed than planned",
         [&] {
             auto s = open();
             // 5 arrivals are processed, one more than the 4 now planned.
             s.PlannedArrivals = 4;
             return s;
         },
         "Store day snapshot is invalid."},
        {"active plus departed differs from entered",
         [&] {
             // Both kinds of count change so that one rule is tested alone: 4 entered plus 0 and 1
             // losses still make 5 processed, but 1 active plus 2 departed is 3, not 4.
             auto s = open();
             s.DepartedCustomers = 2;
             s.ActiveLimitLosses = 0;
             s.EnteredCustomers = 4;
             s.ActiveCustomers = 1;
             s.DepartedCustomers = 2;
             return s;
         },
         "Store day snapshot is invalid."},
        {"bad revenue",
         [&] {
             auto s = open();
             // A total with no revenue behind it. The revenue rule has its own message, which
             // shows which check refused the state.
             s.Revenue.TotalCents = 5;
             return s;
         },
         "Invalid revenue history."},
        {"votes outside Completed",
         [&] {
             auto s = open();
             // The same kind of voter list is fine in a completed state; in an open one it is
             // refused.
             s.NextDayVoters = {"host"};
             return s;
         },
         "Invalid next day vote state."},
        {"six voters",
         [&] {
             auto s = completed();
             // The names are distinct and not blank, so it is their number that fails.
             s.NextDayVoters = {"a", "b", "c", "d", "e", "f"};
             return s;
         },
         "Invalid next day vote state."},
        {"countdown without a majority",
         [&] {
             auto s = completed();
             // The two voters are there but neither has voted, so no countdown may run.
             s.NextDayCountdownMilliseconds = 500;
             return s;
         },
         "Invalid next day countdown."},
        {"countdown too long",
         [&] {
             auto s = completed();
             s.NextDayVotes = {"host"};
             // One millisecond over the limit, with the vote in place so that the length is the
             // sole reason to fail.
             s.NextDayCountdownMilliseconds = 10001;
             return s;
         },
         "Invalid next day countdown."},
        {"blank voter",
         [&] {
             auto s = completed();
             s.NextDayVoters = {" ", "host"};
             return s;
         },
         "Invalid next day voter."},
        {"repeated voter",
         [&] {
             auto s = completed();
             s.NextDayVoters = {"host", "host"};
             return s;
         },
         "Invalid next day voter."},
        {"vote of a stranger",
         [&] {
             auto s = completed();
             // The voter is "host": names are compared with case, so "Host" counts as someone who
             // may not vote.
             s.NextDayVotes = {"Host"};
             return s;
         },
         "Invalid next day vote."},
        {"revenue ahead",
         [&] {
             auto s = open();
             // The state is on day 3, so revenue can't reach day 4.
             s.Revenue.LastDay = 4;
             return s;
         },
         "Revenue is ahead of the day."},
        {"bad charges",
         [&] {
             auto s = open();
             // OpenState always sets the charges, so they can be dereferenced here.
             s.Charges->RentCents = -1;
             return s;
         },
         "Invalid daily operating charges."},
        {"bad settlement",
         [&] {
             auto s = completed();
             s.LastSettlement->Level = 0;
             return s;
         },
         "Daily settlement report is invalid."},
        {"settlement of the open day",
         [&] {
             auto s = open();
             // The settlement carries day 3, the same as the state, so the number fits; it fails
             // because day 3 is still open.
             s.LastSettlement = completed().LastSettlement;
             return s;
         },
         "Settlement does not belong to a completed day."},
        {"settlement of a later day",
         [&] {
             auto s = completed();
             // The completed day is 3, so a report for day 4 is ahead of it.
             s.LastSettlement->DayNumber = 4;
             return s;
         },
         "Settlement does not belong to a completed day."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto payload = ToStoreDayJson(c.Build());
        if (!c.Failure) {
            EXPECT_NO_THROW(_replica->Stage(payload)->Dispose());
        } else {
            // Caught as the base error type, since the rules may raise different kinds; the
            // message tells them apart.
            ExpectFailure<Foundation::Error>([&] { _replica->Stage(payload); }, c.Failure);
        }
    }
    EXPECT_EQ(_replica->Capture(), StoreDaySnapshotDto{});  // staging never touches the live state
    EXPECT_TRUE(_journal.empty());
}

// Separates the two snapshot messages: text the decoder rejects gives the JSON one, while a JSON
// null decodes to no record and gives the other.
TEST_F(StoreDayReplicaTest, SnapshotPayloadsThatAreNotAStateFail) {
    try {
        _replica->Stage("{\"stateRevision\":1");
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Store day snapshot JSON is invalid.");
        // The decoder's own error travels along as the cause.
        EXPECT_TRUE(error.InnerError());
    }
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Stage(""); },
                                                     "Store day snapshot JSON is invalid.");
    // Well-formed JSON, but with fields missing. The decoder refuses it before any state rule
    // runs.
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Stage("{\"dayNumber\":1}"); },
                                                     "Store day snapshot JSON is invalid.");
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Stage("null"); },
                                                     "Store day snapshot is invalid.");
}

// Load has cleared the journal, so the two entries at the end come from the Commit and the first
// Rollback; the second Rollback adds none.
TEST_F(StoreDayReplicaTest, AStageCommitsAndRollsBackExactly) {
    Load(CompletedState(2, 5));
    const auto before = _replica->Capture();
    auto stage = _replica->Stage(ToStoreDayJson(OpenState(3, 8)));
    EXPECT_EQ(_replica->Capture(), before);
    stage->Commit();
    EXPECT_EQ(_replica->Capture(), OpenState(3, 8));
    stage->Rollback();
    EXPECT_EQ(_replica->Capture(), before);
    stage->Rollback();  // no longer committed: nothing
    stage->Dispose();
    EXPECT_EQ(_journal, (std::vector<std::string>{"snapshot", "snapshot"}));

    // A stage that was never committed has nothing to take back, so its Rollback neither changes
    // the state nor raises an event.
    auto unused = _replica->Stage(ToStoreDayJson(OpenState(3, 8)));
    unused->Rollback();
    unused->Dispose();
    EXPECT_EQ(_replica->Capture(), before);
    EXPECT_EQ(_journal.size(), 2u);
}

TEST_F(StoreDayReplicaTest, OpenedCommitsOpenTheDayOrResumeAdmissions) {
    const auto opened = OpenState(1, 1);
    auto firstDay = opened;
    // OpenState sets the clock to 1000, but a day may open only at 0.
    firstDay.ElapsedMilliseconds = 0;
    // The replica is at day 0, revision 0, so the commit has to carry day max(1, 0) = 1 and
    // revision 1.
    const auto undo = _replica->Apply(Opened(firstDay));
    EXPECT_EQ(_replica->Capture(), firstDay);
    EXPECT_EQ(_journal, std::vector<std::string>{"opened req-1 r1"});  // installed before the event
    // The undo reports itself as a snapshot; there is no event for un-opening a day.
    undo();
    EXPECT_EQ(_replica->Capture(), StoreDaySnapshotDto{});
    EXPECT_EQ(_journal.back(), "snapshot");

    auto paused = OpenState(2, 6);
    paused.AdmissionsPaused = true;
    auto resumed = OpenState(2, 7);
    // The clock stands at 1000 on both sides, so this covers the lower edge of the check, where
    // equal times pass.
    resumed.ElapsedMilliseconds = paused.ElapsedMilliseconds;
    Load(paused);
    EXPECT_NO_THROW(_replica->Apply(Opened(resumed)));
    EXPECT_EQ(_replica->Capture(), resumed);

    const std::string conflict = "Store day opened commit is invalid or conflicts with the replica.";
    struct Case {
        const char* Name;
        StoreDaySnapshotDto Current;
        std::string Payload;
    };
    auto earlier = resumed;
    // 999 against the paused 1000, a step back of one millisecond.
    earlier.ElapsedMilliseconds = paused.ElapsedMilliseconds - 1;
    auto skipped = firstDay;
    // From revision 0 the next one is 1, so 2 means that a commit was skipped.
    skipped.StateRevision = 2;
    auto stillPaused = resumed;
    stillPaused.AdmissionsPaused = true;
    auto wrongDay = firstDay;
    // The first day after day 0 is day 1.
    wrongDay.DayNumber = 2;
    auto running = firstDay;
    running.ElapsedMilliseconds = 5;
    // Each payload fails for one reason and is otherwise fit for its starting state. For "resume
    // while not paused" the revision goes from 6 to 7 as it should, and only the missing pause is
    // at fault.
    const std::vector<Case> cases = {
        {"revision + 2", StoreDaySnapshotDto{}, Opened(skipped)},
        {"resume going back in time", paused, Opened(earlier)},
        {"resume while not paused", OpenState(2, 6), Opened(resumed)},
        {"still paused", paused, Opened(stillPaused)},
        {"opening day 2 from day 0", StoreDaySnapshotDto{}, Opened(wrongDay)},
        {"opening with a running clock", StoreDaySnapshotDto{}, Opened(running)},
        {"blank request id", StoreDaySnapshotDto{}, Opened(firstDay, " ")},
        {"blank actor", StoreDaySnapshotDto{}, ToStoreDayJson(StoreDayOpenedCommitDto{"r", "", firstDay})},
        {"null", StoreDaySnapshotDto{}, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reloaded for each case, so the checks below compare with exactly this state and an empty
        // journal.
        Load(c.Current);
        ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Apply(c.Payload); }, conflict);
        EXPECT_EQ(_replica->Capture(), c.Current);
        EXPECT_TRUE(_journal.empty());
    }
    Load(StoreDaySnapshotDto{});
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Apply("{"); },
                                                     "Store day opened commit JSON is invalid.");
    auto broken = firstDay;
    // Phase, day, clock and revision still fit the replica, so the commit gets past the conflict
    // check and fails on the counts: 9 entered against 2 active plus 1 departed. That is why the
    // message is the state rule's.
    broken.EnteredCustomers = 9;
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->Apply(Opened(broken)); },
                                                     "Store day snapshot is invalid.");
}

// Walks through the moves a closed commit may and may not make. The targets carry revision 8 and
// the starting states revision 7, apart from the case that skips a revision.
TEST_F(StoreDayReplicaTest, ClosedCommitsFollowTheDaysPhases) {
    auto paused = OpenState(3, 8);
    paused.AdmissionsPaused = true;
    auto closing = OpenState(3, 8);
    closing.Phase = StoreDayPhase::Closing;
    auto draining = closing;
    // Differs from the closing state only in this flag, which is what makes a Closing to Closing
    // commit acceptable.
    draining.DevelopmentEndRequested = true;
    auto completed = CompletedState(3, 8);
    completed.NextDayVoters.clear();

    // Takes its state by value, so the shared samples above keep their own revision.
    const auto next = [](StoreDaySnapshotDto s, std::uint32_t revision) {
        s.StateRevision = revision;
        return s;
    };
    struct Case {
        const char* Name;
        StoreDaySnapshotDto Current;
        StoreDaySnapshotDto Next;
        bool Passes;
    };
    // Among the failures, "closing to open" has a target that is neither a pause nor a later
    // phase, "paused to paused" changes no flag, and "completed to completed" has a good target
    // but a starting phase that allows no closed commit.
    const std::vector<Case> cases = {
        {"open to paused", OpenState(3, 7), paused, true},
        {"open to closing", OpenState(3, 7), closing, true},
        {"open to completed", OpenState(3, 7), completed, true},
        {"paused to closing", next(paused, 7), closing, true},
        {"closing to completed", next(closing, 7), completed, true},
        {"closing to a development end", next(closing, 7), draining, true},
        {"closing to open", next(closing, 7), next(OpenState(3, 8), 8), false},
        {"closing to closing", next(closing, 7), closing, false},
        {"paused to paused", next(paused, 7), paused, false},
        {"another day", OpenState(3, 7), next(CompletedState(4, 8), 8), false},
        {"revision + 2", OpenState(3, 6), closing, false},
        {"completed to completed", next(completed, 7), completed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Current);
        if (c.Passes) {
            const auto undo = _replica->ApplyClosed(Closed(c.Next));
            EXPECT_EQ(_replica->Capture(), c.Next);
            EXPECT_EQ(_journal, std::vector<std::string>{"closed req-2 r8"});
            undo();
            // The undo must bring back the exact starting state, for every move that passes.
            EXPECT_EQ(_replica->Capture(), c.Current);
        } else {
            ExpectFailure<Foundation::InvalidOperationError>(
                [&] { _replica->ApplyClosed(Closed(c.Next)); },
                "Store day closed commit is invalid or conflicts with the replica.");
            EXPECT_EQ(_replica->Capture(), c.Current);
        }
    }
    // An array is valid JSON but not a commit record, so this is a decoding failure, not a
    // conflict.
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->ApplyClosed("[]"); },
                                                     "Store day closed commit JSON is invalid.");
}

// Covers both uses of the next-day event, the vote change within day 4 and the move to day 5, each
// from revision 20 to 21.
TEST_F(StoreDayReplicaTest, NextDayCommitsChangeTheVoteOrStartTheNextDay) {
    const auto day4 = CompletedState(4, 20);
    auto voted = CompletedState(4, 21);
    voted.NextDayVotes = {"host"};
    auto day5 = PreparationState(5, 21);
    day5.Revenue = day4.Revenue;
    // Preparation of day 5 may still carry the settlement of day 4.
    day5.LastSettlement = day4.LastSettlement;
    auto day6 = day5;
    // From day 4 only day 4 + 1 = 5 can be prepared.
    day6.DayNumber = 6;

    Load(day4);
    _replica->ApplyNextDayPrepared(Opened(voted));
    EXPECT_EQ(_replica->Capture(), voted);
    Load(day4);
    _replica->ApplyNextDayPrepared(Opened(day5));
    EXPECT_EQ(_replica->Capture(), day5);
    // The payload is an opened record, yet the journal shows a snapshot: the next-day path never
    // raises StoreDayOpened.
    EXPECT_EQ(_journal, std::vector<std::string>{"snapshot"});

    const std::string conflict = "Next day preparation conflicts with the replica.";
    Load(day4);
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->ApplyNextDayPrepared(Opened(day6)); }, conflict);
    // The right day and revision, but day 4 is still open and must be completed first.
    Load(OpenState(4, 20));
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->ApplyNextDayPrepared(Opened(day5)); }, conflict);
    // The largest 32-bit signed day. The replica refuses the commit before computing the day after
    // it, and keeps its state.
    auto last = CompletedState(2147483647, 20);
    Load(last);
    auto overflow = PreparationState(2147483647, 21);
    ExpectFailure<Foundation::InvalidOperationError>([&] { _replica->ApplyNextDayPrepared(Opened(overflow)); },
                                                     conflict);
    EXPECT_EQ(_replica->Capture(), last);
    // This path decodes without a message of its own, so the InvalidDataError comes through
    // unwrapped.
    EXPECT_THROW(_replica->ApplyNextDayPrepared("{"), Foundation::InvalidDataError);
}

// Two closed commits in one transaction: the first moves revision 7 to 8, the second carries 10
// where 9 is due and fails.
TEST_F(StoreDayReplicaTest, ACommitWhoseSecondEventFailsRestoresTheFirstEventsState) {
    ClientReplicaRegistry registry{std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
    _replica->Register(&registry);
    registry.FreezeRegistrations();
    auto start = OpenState(3, 7);
    Load(start);
    auto closing = OpenState(3, 8);
    closing.Phase = StoreDayPhase::Closing;
    auto skipped = CompletedState(3, 10);

    auto transaction = registry.BeginTransaction();
    // The event type and schema version come first, then the payload; 322 routes it to the
    // closed-event applier.
    transaction->Apply({322, 13, Closed(closing)});
    EXPECT_EQ(_replica->Capture(), closing);
    EXPECT_THROW(transaction->Apply({322, 13, Closed(skipped)}), Foundation::InvalidOperationError);
    // Disposing without a Commit runs the first event's undo, which brings back revision 7 and
    // adds "snapshot" to the journal.
    transaction->Dispose();
    EXPECT_EQ(_replica->Capture(), start);
    EXPECT_EQ(_journal, (std::vector<std::string>{"closed req-2 r8", "snapshot"}));

    // A complete commit keeps its state.
    auto commit = registry.BeginTransaction();
    // The rollback left the replica at revision 7, so the same commit fits again. After Commit,
    // Dispose must not undo it.
    commit->Apply({322, 13, Closed(closing)});
    commit->Commit();
    commit->Dispose();
    EXPECT_EQ(_replica->Capture(), closing);
}

TEST_F(StoreDayReplicaTest, AThrowingListenerLeavesTheStateAsItWas) {
    // This handler joins the fixture's own and throws after the new state is already in place, so
    // the test reaches the path in Install that puts the old state back.
    auto failing = _replica->StoreDayOpened().Subscribe(
        [](const StoreDayOpenedCommitDto&) { throw Foundation::InvalidOperationError("listener"); });
    auto firstDay = OpenState(1, 1);
    firstDay.ElapsedMilliseconds = 0;
    // The listener's error must reach the caller of Apply, who gets no undo to run.
    EXPECT_THROW(_replica->Apply(Opened(firstDay)), Foundation::InvalidOperationError);
    EXPECT_EQ(_replica->Capture(), StoreDaySnapshotDto{});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
