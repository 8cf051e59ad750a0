/*
 * Checks how checkout stations are leased to players, added, removed, swept, saved and restored.
 * Commands run through the fixture's Lease and Send, which return the result with the published
 * commits, and the tests compare the station states in those commits with expected ones. One
 * revision counter is shared by all stations of an authority, so an expected revision depends on
 * the commits made earlier in the same test. Lapse tests step the clock by hand, and a release
 * queued by the sweep takes effect only at the fixture's next Tick. Save tests build further
 * authorities on the same customer day.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "features/checkout/server/testing/checkout_station_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using Commands::AuthorityCommandRejection;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutStationStateDto;
using Action = CheckoutLeaseAction;

// Adds expectations shared by the tests below. Station ids, leases, the scripted nearness and the
// scripted counter usability come from the fixture, which builds a new authority for each test.
class CheckoutStationAuthorityTest : public CheckoutStationFixture {
protected:
    // The one station state expected from a commit.
    static std::vector<CheckoutStationStateDto> Only(std::string id, bool removed, std::uint32_t revision,
                                                     std::string owner, std::string lease) {
        return {CheckoutStationStateDto{std::move(id), removed, revision, std::move(owner), std::move(lease)}};
    }

    // Adds a free station through a committed host plan.
    void AddStation(const std::string& station) {
        // The plan changes nothing until it is committed, so callers can count on exactly one new
        // revision per added station. A failed assertion here leaves this helper but not the
        // calling test.
        const auto plan = authority->PlanAddStation(station);
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        CommitSystemPlan("add-" + station, plan);
    }

    // A refusal has to show in the status, the reason code and the text, and it must publish no
    // commit. The text matters because many different causes share the Conflict code.
    void ExpectRejected(const Answer& answer, AuthorityCommandRejection rejection, const std::string& text) {
        EXPECT_FALSE(answer.Accepted());
        EXPECT_EQ(answer.Rejection(), rejection);
        EXPECT_EQ(answer.Result.Reason, text);
        EXPECT_TRUE(answer.Commits.empty());
    }
};

TEST_F(CheckoutStationAuthorityTest, AcquireRenewAndReleasePublishStationEvents) {
    // The first commit takes the revision from 0 to 1, and the station state carries that same
    // number.
    const auto acquired = Lease("p1", Action::Acquire, LeaseA);
    ASSERT_TRUE(acquired.Accepted()) << acquired.Result.Reason;
    EXPECT_EQ(States(acquired.Commits), Only(Initial, false, 1, "p1", LeaseA));
    EXPECT_TRUE(authority->HasActiveOperator(Initial));
    // Ownership needs player, client instance, lease id and station to match together. The three
    // negative checks below each change one of the first three.
    EXPECT_TRUE(authority->IsOwned(Context("p1"), LeaseA, Initial));
    EXPECT_FALSE(authority->IsOwned(Context("p1"), LeaseB, Initial));
    EXPECT_FALSE(authority->IsOwned(Context("p1", "other-instance"), LeaseA, Initial));
    EXPECT_FALSE(authority->IsOwned(Context("p2"), LeaseA, Initial));

    // Every renew publishes the same owner and lease at the next revision; the holder may acquire again.
    for (std::uint32_t revision = 2; revision <= 3; ++revision) {
        const auto renewed = Lease("p1", Action::Renew, LeaseA);
        ASSERT_TRUE(renewed.Accepted()) << renewed.Result.Reason;
        EXPECT_EQ(States(renewed.Commits), Only(Initial, false, revision, "p1", LeaseA));
    }
    // Acquiring again with the same lease is accepted and is a commit of its own: acquire 1,
    // renewals 2 and 3, this one 4, so the release below publishes revision 5.
    EXPECT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    EXPECT_EQ(authority->Revision(), 4u);

    const auto released = Lease("p1", Action::Release, LeaseA);
    ASSERT_TRUE(released.Accepted());
    // A released station is published with empty owner and lease, which is how a free station
    // looks in events, snapshots and saves.
    EXPECT_EQ(States(released.Commits), Only(Initial, false, 5, "", ""));
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    EXPECT_FALSE(authority->IsOwned(Context("p1"), LeaseA, Initial));
}

// Every refusal is a Conflict, whether the request cannot be read or names no usable station.
TEST_F(CheckoutStationAuthorityTest, MalformedRequestsAreRefusedAsConflicts) {
    const std::string valid = Request(Action::Acquire, LeaseA);
    struct Case {
        std::string Payload;
        AuthorityCommandRejection Rejection;
        std::string Text;
    };
    // Payloads that cannot be turned into a request: broken JSON, a wrong top-level type, a
    // missing or null station, a missing action or a negative one.
    const auto unreadable = [](const std::string& payload) {
        return Case{payload, AuthorityCommandRejection::Conflict, "收银请求无效。"};
    };
    // Payloads that parse but fail the checks on their values. A bare null belongs here, and so do
    // actions 0 and 4, which are readable numbers but not accepted actions.
    const auto conflict = [](const std::string& payload) {
        return Case{payload, AuthorityCommandRejection::Conflict, "收银请求或台位无效。"};
    };
    // A well-formed request id has 32 hexadecimal digits. The cases vary one part at a time around
    // this id and the valid lease, so the text tells which check refused them.
    const std::string request = "\"requestId\":\"0000000000000000000000000000000a\"";
    const std::string lease = "\"leaseId\":\"" + std::string(LeaseA) + "\"";
    const std::vector<Case> cases = {
        unreadable(""),
        unreadable("{"),
        unreadable("[]"),
        unreadable("{" + request + "," + lease + ",\"action\":1}"),                      // no station
        unreadable("{\"station\":null," + request + "," + lease + ",\"action\":1}"),     // null station
        unreadable("{\"station\":\"checkout.initial\"," + request + "," + lease + "}"),  // no action
        unreadable("{\"station\":\"checkout.initial\"," + request + "," + lease + ",\"action\":-1}"),
        conflict("null"),
        conflict("{\"station\":\"checkout.initial\",\"requestId\":\"r-1\"," + lease + ",\"action\":1}"),
        conflict("{\"station\":\"checkout.initial\"," + request + ",\"leaseId\":\"lease\",\"action\":1}"),
        conflict("{\"station\":\"checkout.initial\"," + request + "," + lease + ",\"action\":0}"),
        conflict("{\"station\":\"checkout.initial\"," + request + "," + lease + ",\"action\":4}"),
        conflict("{\"station\":\"checkout.other\"," + request + "," + lease + ",\"action\":1}"),
        conflict("{\"station\":\" \"," + request + "," + lease + ",\"action\":1}"),
    };
    for (const auto& c : cases) {
        // Names the payload in a failure message, since the expectations inside the shared helper
        // would otherwise not tell which case failed.
        SCOPED_TRACE(c.Payload);
        ExpectRejected(Send("p1", c.Payload), c.Rejection, c.Text);
    }
    // The refusals must leave the station free, and the valid request built at the start must
    // still be accepted after them.
    EXPECT_EQ(OwnerOf(Initial), "");
    EXPECT_TRUE(Send("p1", valid).Accepted());
}

TEST_F(CheckoutStationAuthorityTest, AcquireAndRenewNeedAUsableNearbyFreeCounter) {
    // An unusable counter is refused while p1 is near it, so the blocked text cannot come from the
    // nearness check.
    blocked.insert(Initial);
    ExpectRejected(Lease("p1", Action::Acquire, LeaseA), AuthorityCommandRejection::Conflict,
                   "收银台通路受阻，暂不可使用。");
    blocked.clear();
    farAway.insert({"p1", Initial});
    ExpectRejected(Lease("p1", Action::Acquire, LeaseA), AuthorityCommandRejection::Conflict, "请靠近收银台后操作。");
    // p1 holds no lease here, yet the answer is about distance: nearness is checked before the
    // lease. Once p1 is near again, the same renewal fails for the missing lease instead.
    ExpectRejected(Lease("p1", Action::Renew, LeaseA), AuthorityCommandRejection::Conflict, "请靠近收银台后操作。");
    farAway.clear();
    ExpectRejected(Lease("p1", Action::Renew, LeaseA), AuthorityCommandRejection::Conflict,
                   "收银占用已失效，请重新进入。");

    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    ExpectRejected(Lease("p2", Action::Acquire, LeaseB), AuthorityCommandRejection::Conflict, "已有玩家正在收银。");
    // The holder with another lease id or from another client instance does not hold it.
    ExpectRejected(Lease("p1", Action::Acquire, LeaseB), AuthorityCommandRejection::Conflict, "已有玩家正在收银。");
    // Makes p1 ready under a second client instance. The lease id and player then match the
    // holder, and the instance alone causes the refusal.
    Ready("p1", "client-p1b");
    ExpectRejected(Lease("p1", Action::Renew, LeaseA, Initial, "client-p1b"), AuthorityCommandRejection::Conflict,
                   "收银占用已失效，请重新进入。");
    ExpectRejected(Lease("p2", Action::Renew, LeaseA), AuthorityCommandRejection::Conflict,
                   "收银占用已失效，请重新进入。");
}

TEST_F(CheckoutStationAuthorityTest, ReleaseByAnotherLeaseOrInstanceChangesNothing) {
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    // The counter is made unusable and p1 far away before any release is sent, so the accepted
    // answers below also show that releasing checks neither.
    blocked.insert(Initial);
    farAway.insert({"p1", Initial});
    // The elements of a braced list are evaluated from left to right, so the two releases are sent
    // in the order written.
    std::vector<Answer> answers = {Lease("p1", Action::Release, LeaseB), Lease("p2", Action::Release, LeaseA)};
    Ready("p1", "client-p1b");  // the same player from another client instance
    answers.push_back(Lease("p1", Action::Release, LeaseA, Initial, "client-p1b"));
    for (const auto& answer : answers) {
        // A release that does not match the current lease is accepted without a commit, so a late
        // or repeated release does no harm to the present holder. The revision stays at the 1 set
        // by the acquire.
        EXPECT_TRUE(answer.Accepted());
        EXPECT_EQ(answer.Result.Reason, "");
        EXPECT_TRUE(answer.Commits.empty());
    }
    EXPECT_EQ(authority->Revision(), 1u);
    // The holder may release even from far away at an unusable counter.
    Ready("p1");
    // The lease is bound to the instance that acquired it, so p1 was made ready under the usual
    // one again before this release.
    const auto released = Lease("p1", Action::Release, LeaseA);
    EXPECT_TRUE(released.Accepted());
    EXPECT_EQ(OwnerOf(Initial), "");
}

TEST_F(CheckoutStationAuthorityTest, OneStationPerPlayerEvenAfterItsLeaseLapsed) {
    AddStation("checkout.b");
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    // The second station is free and the lease id is new, so the refusal comes from p1 still being
    // named at the first station.
    ExpectRejected(Lease("p1", Action::Acquire, LeaseB, "checkout.b"), AuthorityCommandRejection::Conflict,
                   "请先离开当前收银台。");
    // Without a registered server nothing is swept: the lapsed lease stays named (another player could take it).
    authority->Dispose();
    // Moves the authority's clock past the 15000 after which a lease lapses, without stepping the
    // customer day.
    authority->Tick(20000);
    // Plan computes the takeover but does not commit it. The station therefore still names p1,
    // which the next refusal depends on.
    EXPECT_TRUE(authority->Plan(Context("p2"), Request(Action::Acquire, LeaseB)).Accepted());
    ExpectRejected(Lease("p1", Action::Acquire, LeaseB, "checkout.b"), AuthorityCommandRejection::Conflict,
                   "请先离开当前收银台。");
    // A lapsed lease can still be released by its holder as long as nobody has replaced it.
    ASSERT_TRUE(Lease("p1", Action::Release, LeaseA).Accepted());
    // The subscription is gone after Dispose: the clock no longer moves with the simulation.
    const auto clock = authority->Clock();
    customers->Step(100);
    EXPECT_EQ(clock, authority->Clock());
}

TEST_F(CheckoutStationAuthorityTest, LapsedLeaseIsReleasedByTheSweep) {
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    // A lease is live up to 14999 after its acquire and lapses at exactly 15000, reached by the
    // single step below.
    customers->Step(14999);
    EXPECT_TRUE(authority->HasActiveOperator(Initial));
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 0);
    customers->Step(1);
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    EXPECT_FALSE(authority->IsOwned(Context("p1"), LeaseA, Initial));
    // The sweep queues a host plan instead of changing the station itself. The operator already
    // counts as inactive, but the station state changes only when the processor commits the plan.
    ASSERT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    EXPECT_TRUE(authority->ExpiryPending());

    // While the release is queued: acquiring is refused, the save must wait and nothing more is swept.
    const auto pending = authority->Plan(Context("p2"), Request(Action::Acquire, LeaseB));
    EXPECT_FALSE(pending.Accepted());
    EXPECT_EQ(pending.Detail(), "收银台正在释放，请稍后重试。");
    EXPECT_EQ(authority->Plan(Context("p1"), Request(Action::Renew, LeaseA)).Detail(), "收银台正在释放，请稍后重试。");
    // A save taken now would miss a release that is already on its way, so capturing throws until
    // the queue has been processed.
    EXPECT_THROW((void)authority->CaptureSave(), Foundation::InvalidOperationError);
    // Another sweep must not queue the same release twice while the first one is pending.
    customers->Step(100);
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 1);

    const auto commits = Tick();
    ASSERT_EQ(commits.size(), 1u);
    // The cause joins the station id with revision 1, the one the acquire had set, which keeps
    // causes of later releases of the same station apart.
    EXPECT_EQ(commits[0].CauseClientInstanceId, "checkout-release-checkout.initial-1");
    EXPECT_EQ(States(commits), Only(Initial, false, 2, "", ""));
    EXPECT_FALSE(authority->ExpiryPending());
    EXPECT_EQ(authority->CaptureSave().Revision, 2u);
    EXPECT_TRUE(Lease("p2", Action::Acquire, LeaseB).Accepted());
}

TEST_F(CheckoutStationAuthorityTest, SweepTakesOneLapsedStationAtATimeInIdOrder) {
    AddStation("checkout.a");
    // Revision 1 was the added station, so the two acquires are 2 and 3 and the two releases below
    // are 4 and 5.
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA, "checkout.initial").Accepted());
    ASSERT_TRUE(Lease("p2", Action::Acquire, LeaseB, "checkout.a").Accepted());
    customers->Step(15000);
    ASSERT_EQ(server->Commands().QueuedSystemPlanCount(), 1);

    // The other lapsed lease, not reached yet, may be taken over directly.
    const auto takeover = authority->Plan(Context("p3"), Request(Action::Acquire, LeaseA, "checkout.initial"));
    // This plan is left uncommitted, so p1 still holds the station when the sweep reaches it.
    EXPECT_TRUE(takeover.Accepted()) << takeover.Detail();

    auto commits = Tick();
    // "checkout.a" sorts before "checkout.initial", so it goes first although it was leased last.
    // The other station waits for a sweep after this release has been committed.
    EXPECT_EQ(States(commits), Only("checkout.a", false, 4, "", ""));
    EXPECT_EQ(OwnerOf(Initial), "p1");
    customers->Step(50);
    commits = Tick();
    EXPECT_EQ(States(commits), Only(Initial, false, 5, "", ""));
}

TEST_F(CheckoutStationAuthorityTest, DisconnectedHolderOrUnusableCounterIsReleasedBeforeExpiry) {
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    farAway.insert({"p1", Initial});
    // Distance makes the operator inactive at once but does not end the lease: p1 can walk back
    // and go on, so the sweep below queues nothing.
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    customers->Step(50);
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 0);  // nearness is not part of the sweep
    farAway.clear();

    // Without a connected peer the lease ends at the next sweep, 50 later, far ahead of its 15000.
    server->Peers().Remove("p1");
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    customers->Step(50);
    EXPECT_EQ(States(Tick()), Only(Initial, false, 2, "", ""));

    ASSERT_TRUE(Lease("p2", Action::Acquire, LeaseB).Accepted());
    blocked.insert(Initial);
    EXPECT_FALSE(authority->HasActiveOperator(Initial));
    // The lease has not expired and p2 is connected, but ownership is also denied while the
    // counter is unusable.
    EXPECT_FALSE(authority->IsOwned(Context("p2"), LeaseB, Initial));
    customers->Step(50);
    // The revisions are 1 for the acquire by p1, 2 for its release, 3 for the acquire by p2 and 4
    // for this release.
    EXPECT_EQ(States(Tick()), Only(Initial, false, 4, "", ""));
}

TEST_F(CheckoutStationAuthorityTest, StationsAreAddedAndRemoved) {
    // A station id is at most 64 UTF-16 units, so that every cause built from it stays within 128.
    for (const std::string& id : std::vector<std::string>{"", " ", "bad\"id", Initial, std::string(65, 'c')}) {
        // The ids are empty, blank, holding a quote, already in use and one unit too long. They
        // share one refusal text with the station limit, so a caller cannot tell these causes
        // apart.
        const auto plan = authority->PlanAddStation(id);
        EXPECT_FALSE(plan.Accepted()) << id;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(plan.Detail(), "收银台标识无效或数量已达上限。");
    }
    // Fifteen additions and the default station make 16, the most an authority accepts. The id
    // tried afterwards is well formed and new, so it is refused for the number alone.
    for (int i = 1; i < 16; ++i) {
        AddStation("checkout." + std::to_string(i));
    }
    EXPECT_EQ(authority->CaptureSnapshot().Stations.size(), 16u);
    EXPECT_EQ(authority->PlanAddStation("checkout.17").Detail(), "收银台标识无效或数量已达上限。");

    EXPECT_EQ(authority->PlanRemoveStation("checkout.none").Detail(), "收银台不存在。");
    EXPECT_EQ(authority->PlanReleaseStation("checkout.none").Detail(), "收银台不存在。");

    // A counter whose operator lapsed but is not released yet cannot be sold; releasing it first can.
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA, "checkout.3").Accepted());
    // With the sweep stopped, the lapsed lease stays in place. Removal looks at whether an owner
    // is still named, not at whether the lease is live.
    authority->Dispose();
    authority->Tick(20000);
    EXPECT_EQ(authority->PlanRemoveStation("checkout.3").Detail(), "请先离开收银台再出售。");
    auto commits = CommitSystemPlan("release", authority->PlanReleaseStation("checkout.3"));
    // Fifteen additions and one acquire came before, so the release is 17 and the removal 18.
    EXPECT_EQ(States(commits), Only("checkout.3", false, 17, "", ""));
    commits = CommitSystemPlan("remove", authority->PlanRemoveStation("checkout.3"));
    // A removal is published as a last state with the removed flag set. Afterwards the station is
    // gone from captures and snapshots, so this event is what tells clients about it.
    EXPECT_EQ(States(commits), Only("checkout.3", true, 18, "", ""));
    EXPECT_FALSE(authority->Capture("checkout.3").has_value());
    EXPECT_EQ(authority->CaptureSnapshot().Stations.size(), 15u);
}

TEST(CheckoutStationWireContractTest, CauseIdsStayWithinTheProcessorsBound) {
    using Contract = Shared::CheckoutStationWireContract;
    EXPECT_TRUE(Contract::IsValidNewStationId(std::string(64, 'c')));
    EXPECT_FALSE(Contract::IsValidNewStationId(std::string(65, 'c')));
    struct Case {
        std::string Id;
        std::string Cause;
    };
    // The prefix takes 18 units and "-4294967295" takes 11, which leaves 128 - 18 - 11 = 99 for
    // the id. The 120 letters are cut to 99. In the last case 98 letters and one three-byte
    // character, a single UTF-16 unit, fill the 99 and the second character is dropped whole.
    const std::vector<Case> cases{
        {"checkout.b", "facility-disabled-checkout.b-4294967295"},
        // A longer id from an older save is shortened to fit, never split inside a character.
        {std::string(120, 'x'), "facility-disabled-" + std::string(99, 'x') + "-4294967295"},
        {std::string(98, 'x') + "\xE4\xB8\xAD\xE4\xB8\xAD", "facility-disabled-" + std::string(98, 'x') +
                                                                "\xE4\xB8\xAD-4294967295"},
    };
    for (const auto& test : cases) {
        // The largest 32-bit revision gives the longest suffix, so smaller revisions leave at
        // least as much room.
        const auto cause = Contract::BoundedCauseId("facility-disabled-", test.Id, 4294967295u);
        EXPECT_EQ(cause, test.Cause);
        EXPECT_LE(Foundation::Text::Utf16Length(cause), Contract::MaximumCauseUtf16Units);
    }
}

TEST_F(CheckoutStationAuthorityTest, SnapshotSectionCarriesEveryStationInIdOrder) {
    // Added in reverse order, so that the order in the payload must come from sorting by id. The
    // untouched default station keeps revision 0.
    AddStation("checkout.b");
    AddStation("checkout.a");
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA, "checkout.b").Accepted());
    const std::string expected =
        R"({"revision":3,"stations":[)"
        R"({"station":"checkout.a","removed":false,"revision":2,"owner":"","lease":""},)"
        R"({"station":"checkout.b","removed":false,"revision":3,"owner":"p1",)"
        R"("lease":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},)"
        R"({"station":"checkout.initial","removed":false,"revision":0,"owner":"","lease":""}]})";
    EXPECT_EQ(authority->CapturePayload(), expected);

    // Registrations are frozen before the capture; the authority's own section was registered
    // during SetUp.
    server->Snapshots().FreezeRegistrations();
    const auto document = server->Snapshots().Capture("session", 1, server->Commands().Revision(), 0, "v", "h");
    const Protocol::WorldSnapshotSection* section = nullptr;
    // Sections are optional entries, so an empty one is skipped before its type is read.
    for (const auto& candidate : document.Sections) {
        if (candidate && candidate->TypeId == 432) {
            section = &*candidate;
        }
    }
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->SchemaVersion, 2);
    std::optional<Shared::CheckoutStationsSnapshotDto> read;
    // Reading the section and writing it again must give the same text, so the snapshot survives
    // the round trip without loss.
    ASSERT_TRUE(Shared::CheckoutJson::TryRead(section->Payload, read));
    EXPECT_EQ(*read, authority->CaptureSnapshot());
    EXPECT_EQ(Shared::CheckoutJson::Write(*read), expected);
}

TEST_F(CheckoutStationAuthorityTest, StalePlansRaiseAndExhaustedRevisionsAreRefused) {
    // Both plans are made at revision 0. Committing the first moves the authority to 1, so the
    // second rests on a state that no longer exists and must throw instead of overwriting it.
    const auto first = authority->PlanAddStation("checkout.a");
    const auto second = authority->PlanAddStation("checkout.b");
    first.Commit()();
    EXPECT_THROW(second.Commit()(), Foundation::InvalidOperationError);
    EXPECT_FALSE(authority->Capture("checkout.b").has_value());

    CheckoutStationAuthorityRuntime fresh(customers, [](std::string_view, std::string_view) { return true; });
    // The counter starts at its largest value, 4294967295. The next commit would wrap to 0, so
    // plans that need a new revision are refused, even the release of a station that is already
    // free.
    fresh.RestoreSave(
        CheckoutStationsSaveDto{std::numeric_limits<std::uint32_t>::max(), {{Initial, false, 0, "", ""}}});
    const auto plan = fresh.Plan(Context("p1"), Request(Action::Acquire, LeaseA));
    EXPECT_FALSE(plan.Accepted());
    EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(plan.Detail(), "收银状态版本已耗尽。");
    EXPECT_EQ(fresh.PlanReleaseStation(Initial).Detail(), "收银状态版本已耗尽。");
}

TEST_F(CheckoutStationAuthorityTest, SaveDropsLeasesAndRestoresFree) {
    AddStation("checkout.a");
    ASSERT_TRUE(Lease("p1", Action::Acquire, LeaseA).Accepted());
    const auto save = authority->CaptureSave();
    // The lease of p1 is dropped, but the station keeps revision 2 from the acquire, and the
    // overall revision is kept too.
    EXPECT_EQ(save, (CheckoutStationsSaveDto{2, {{"checkout.a", false, 1, "", ""}, {Initial, false, 2, "", ""}}}));

    // A callable with one argument selects the nearness test that knows no station; one with two
    // arguments selects the test by player and station.
    CheckoutStationAuthorityRuntime restored(customers, [](std::string_view) { return true; });
    restored.RestoreSave(save);
    EXPECT_EQ(restored.Revision(), 2u);
    EXPECT_EQ(restored.CaptureSnapshot(), (Shared::CheckoutStationsSnapshotDto{2, save.Stations}));
    EXPECT_THROW(restored.RestoreSave(save), Foundation::InvalidOperationError);  // no longer fresh

    // A save without stations leaves none, not even the default one.
    CheckoutStationAuthorityRuntime empty(customers, [](std::string_view) { return true; });
    empty.RestoreSave(CheckoutStationsSaveDto{5, {}});
    EXPECT_TRUE(empty.CaptureSnapshot().Stations.empty());
    EXPECT_EQ(empty.PlanRemoveStation(Initial).Detail(), "收银台不存在。");

    // The player-near test without a station id only knows the default station.
    CheckoutStationAuthorityRuntime single(customers, [](std::string_view) { return true; });
    single.RestoreSave(save);
    // The nearness test answers true for any player, yet the added station is refused because that
    // test cannot vouch for it. The default station is accepted below.
    const auto far = single.Plan(Context("p1"), Request(Action::Acquire, LeaseA, "checkout.a"));
    EXPECT_EQ(far.Detail(), "请靠近收银台后操作。");
    EXPECT_TRUE(single.Plan(Context("p1"), Request(Action::Acquire, LeaseA)).Accepted());
}

TEST_F(CheckoutStationAuthorityTest, SavedCollectionsAreValidated) {
    const auto station = [](const std::string& id, std::uint32_t revision = 1) {
        return CheckoutStationStateDto{id, false, revision, "", ""};
    };
    std::vector<CheckoutStationStateDto> seventeen;
    for (int i = 0; i < 17; ++i) {
        seventeen.push_back(station("checkout." + std::to_string(i)));
    }
    // The same list without its last entry is the largest collection accepted, checked after the
    // refused cases.
    std::vector<CheckoutStationStateDto> sixteen(seventeen.begin(), seventeen.end() - 1);
    struct Case {
        const char* Name;
        std::optional<CheckoutStationsSaveDto> Save;
        const char* Error;
    };
    const char* collection = "Saved checkout station collection is invalid.";
    const char* entry = "Saved stations must have unique identities and no session lease.";
    // Each case breaks one rule. A station revision of 6 under a collection revision of 5 is
    // refused, since a station cannot be newer than the whole.
    const std::vector<Case> cases = {
        {"none", std::nullopt, collection},
        {"seventeen", CheckoutStationsSaveDto{5, seventeen}, collection},
        {"invalid id", CheckoutStationsSaveDto{5, {station(" ")}}, entry},
        {"repeated id", CheckoutStationsSaveDto{5, {station("a"), station("a")}}, entry},
        {"removed", CheckoutStationsSaveDto{5, {CheckoutStationStateDto{"a", true, 1, "", ""}}}, entry},
        {"revision above", CheckoutStationsSaveDto{5, {station("a", 6)}}, entry},
        {"owner", CheckoutStationsSaveDto{5, {CheckoutStationStateDto{"a", false, 1, "p1", ""}}}, entry},
        {"lease", CheckoutStationsSaveDto{5, {CheckoutStationStateDto{"a", false, 1, "", LeaseA}}}, entry},
    };
    for (const auto& c : cases) {
        try {
            CheckoutStationAuthorityRuntime::ValidateSave(c.Save);
            // Reached only when the validation did not throw. An exception of another type leaves
            // the loop and fails the test.
            ADD_FAILURE() << c.Name;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "save") << c.Name;
            EXPECT_NE(std::string(error.what()).find(c.Error), std::string::npos) << c.Name << ": " << error.what();
        }
    }
    EXPECT_NO_THROW(CheckoutStationAuthorityRuntime::ValidateSave(CheckoutStationsSaveDto{5, sixteen}));

    // A refused save changes nothing.
    CheckoutStationAuthorityRuntime fresh(customers, [](std::string_view) { return true; });
    EXPECT_THROW(fresh.RestoreSave(CheckoutStationsSaveDto{5, seventeen}), Foundation::ArgumentError);
    // The failed restore must leave the default station at revision 0, the state of a new
    // authority.
    EXPECT_EQ(fresh.CaptureSnapshot(), (Shared::CheckoutStationsSnapshotDto{0, {station(Initial, 0)}}));
}

TEST_F(CheckoutStationAuthorityTest, RestoreBeforeActivationNeedsAnUnusedRegisteredAuthority) {
    const CheckoutStationsSaveDto save{4, {{"checkout.a", false, 4, "", ""}}};
    EXPECT_THROW(authority->RestoreSave(save), Foundation::InvalidOperationError);  // registered
    // Replaces the default station with the saved ones, which is allowed on a registered authority
    // while its processor has not committed anything.
    authority->RestoreBeforeActivation(save);
    EXPECT_EQ(authority->Revision(), 4u);
    EXPECT_EQ(authority->CaptureSnapshot().Stations, save.Stations);
    // Serves two ends: it shows that the restored station can be leased, and its commit makes the
    // next restore fail.
    EXPECT_TRUE(Lease("p1", Action::Acquire, LeaseA, "checkout.a").Accepted());

    // After a commit the processor is no longer unused.
    EXPECT_THROW(authority->RestoreBeforeActivation(save), Foundation::InvalidOperationError);
    CheckoutStationAuthorityRuntime unregistered(customers, [](std::string_view) { return true; });
    EXPECT_THROW(unregistered.RestoreBeforeActivation(save), Foundation::InvalidOperationError);
    // A clock that has moved is no longer fresh.
    customers->Step(10);
    // The customer day moves the clock of this authority although it was never registered.
    EXPECT_THROW(unregistered.RestoreSave(save), Foundation::InvalidOperationError);
}

TEST_F(CheckoutStationAuthorityTest, ConstructionRefusesMissingArguments) {
    using NearTest = CheckoutStationAuthorityRuntime::NearTest;
    using PlayerNearTest = CheckoutStationAuthorityRuntime::PlayerNearTest;
    const auto paramOf = [](auto build) {
        try {
            build();
        } catch (const Foundation::ArgumentNullError& error) {
            return error.ParamName();
        }
        return std::string("<none>");
    };
    EXPECT_EQ(paramOf([] { CheckoutStationAuthorityRuntime(nullptr, NearTest([](auto, auto) { return true; })); }),
              "module");
    EXPECT_EQ(paramOf([this] { CheckoutStationAuthorityRuntime(customers, NearTest{}); }), "isNear");
    // The two callable types are spelled out to pick the constructor, as both must refuse an empty
    // callable.
    EXPECT_EQ(paramOf([this] { CheckoutStationAuthorityRuntime(customers, PlayerNearTest{}); }), "isNear");
    EXPECT_EQ(paramOf([this] { authority->BindAvailability({}); }), "query");
    // The authority is already registered, so this also shows that the null check comes before any
    // complaint about registering twice.
    EXPECT_EQ(paramOf([this] { authority->Register(nullptr); }), "server");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
