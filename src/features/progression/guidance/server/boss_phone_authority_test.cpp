/*
 * Sets a test store's day, needs, openings and connected players by hand, then steps its clock or
 * sends commands and checks the commits, refusal texts and captured state that follow. Published
 * reads a commit's event with the client's own reader, so those checks see what a device would
 * receive. Paid rescues call PlanRescue directly, because the command takes only the free kind.
 * The last test drives the client replica alone, without a store.
 */
#include "features/progression/guidance/server/boss_phone_authority.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/testing/boss_phone_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial {
namespace {

using Server::BossPhoneAuthority;
using Shared::BossPhoneState;
using Shared::BossPhoneWire;
using Shared::PhoneAction;
using Testing::EventPayload;
using Testing::PhoneHost;

// Expects exactly one commit. With none, it records the failure and returns an empty state, so the
// test goes on without indexing an empty list.
BossPhoneState Published(const Testing::Outcome& outcome) {
    EXPECT_EQ(outcome.Commits.size(), 1u);
    return outcome.Commits.empty() ? BossPhoneState{}
                                   : Client::ReadBossPhoneState(EventPayload(outcome.Commits[0], BossPhoneWire::Event));
}

// A store whose intro was heard (a store saved before the phone existed).
void SkipIntro(PhoneHost& store) { store.Phone.Restore(std::nullopt); }

// Follows the intro from waiting to heard. Queuing it raises the revision to 1 and answering it to
// 2, and a second answer finds the call started and is told the line is busy.
TEST(BossPhoneAuthorityTest, TheIntroBlocksOpeningUntilItIsHeardNearThePhone) {
    PhoneHost store;
    EXPECT_TRUE(store.Phone.BlocksOpening());
    const auto queued = Published(store.Step(50));
    EXPECT_EQ(queued.Revision, 1u);
    ASSERT_EQ(queued.Pending.size(), 1u);
    EXPECT_EQ(queued.Pending[0].Id, "intro");

    const auto far = store.Send("guest", PhoneAction::Answer);
    EXPECT_EQ(far.Rejection(), Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
    EXPECT_EQ(far.Result.Reason, BossPhoneAuthority::OutOfReach);
    const auto answered = Published(store.Send("host", PhoneAction::Answer));
    EXPECT_EQ(answered.Revision, 2u);
    EXPECT_EQ(answered.Owner, "host");
    EXPECT_EQ(store.Send("host", PhoneAction::Answer).Result.Reason, BossPhoneAuthority::Busy);

    store.PlayOutActiveCall();
    store.Step(50);
    const auto heard = store.Phone.Capture();
    EXPECT_FALSE(heard.Active.has_value());
    EXPECT_TRUE(heard.IntroCompleted);
    EXPECT_EQ(heard.Introduced, std::vector<std::string>{"intro"});
    EXPECT_EQ(heard.History, std::vector<std::string>{"intro"});
    EXPECT_FALSE(store.Phone.BlocksOpening());
    store.Store.Preparation = true;
    // No call is waiting here: an available opening missing from Introduced is enough to block
    // during preparation.
    store.Store.Openings = {{"board", true}};
    EXPECT_TRUE(store.Phone.BlocksOpening());
}

TEST(BossPhoneAuthorityTest, AnswerReachIsTwoPointEightMetres) {
    // The same float value as AnswerMeters, so this tests the edge itself, which is inclusive.
    EXPECT_TRUE(BossPhoneAuthority::WithinAnswerReach(2.8F));
    EXPECT_FALSE(BossPhoneAuthority::WithinAnswerReach(2.9F));
}

TEST(BossPhoneAuthorityTest, ClocksArePublishedEveryThreeHundredMillisecondsAndLinesAdvanceWithARevision) {
    // Every line lasts 3000 ms, so the 30 steps of 100 ms below play exactly one line.
    PhoneHost store([](const Shared::PhoneCall&) { return 3000; });
    store.Step(100);
    store.Send("host", PhoneAction::Answer);
    std::vector<int> publishedSteps;
    for (int step = 1; step <= 30; ++step) {
        const auto outcome = store.Step(100);
        if (!outcome.Commits.empty()) {
            const auto state = Published(outcome);
            // Queuing and answering made revisions 1 and 2. The publications at 300 to 2700 ms
            // carry only the clock and stay at 2; step 30 reaches 3000 ms, moves to the next line
            // and makes revision 3.
            EXPECT_EQ(state.Revision, step < 30 ? 2u : 3u) << step;
            publishedSteps.push_back(step);
        }
    }
    EXPECT_EQ(publishedSteps, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
    EXPECT_EQ(store.Phone.Capture().Active->Line, 1);
}

TEST(BossPhoneAuthorityTest, RequestsThePhoneDoesNotTakeAreRefusedWithTheirTexts) {
    PhoneHost store;
    store.Step(50);
    // One unit over the limit of 1024, so the length check refuses it. The lone brace below is
    // short enough and fails in the parser instead, with the same text.
    const std::string oversized(1025, ' ');
    EXPECT_EQ(store.Host.Driver.Send("host", BossPhoneWire::Command, BossPhoneWire::Schema, oversized).Result.Reason,
              BossPhoneAuthority::InvalidRequest);
    EXPECT_EQ(store.Host.Driver.Send("host", BossPhoneWire::Command, BossPhoneWire::Schema, "{").Result.Reason,
              BossPhoneAuthority::InvalidRequest);
    // The last argument makes the request's revision differ from the state's. Below, 6 is the
    // first value past the known actions and shares the stale text.
    EXPECT_EQ(store.Send("host", PhoneAction::Answer, -1).Result.Reason, BossPhoneAuthority::StaleRevision);
    EXPECT_EQ(store.Send("host", static_cast<PhoneAction>(6)).Result.Reason, BossPhoneAuthority::StaleRevision);
    for (const auto action : {PhoneAction::Next, PhoneAction::Release, PhoneAction::Replay}) {
        EXPECT_EQ(store.Send("host", action).Result.Reason, BossPhoneAuthority::AutoPlay);
    }
    // The host is still near the phone and a call is waiting, so only the lost connection explains
    // the refusal, which comes before the reach check.
    store.Store.Connected.erase("host");
    EXPECT_EQ(store.Send("host", PhoneAction::Answer).Result.Reason, BossPhoneAuthority::Synchronising);
}

// Walks the free rescue from offer to the end of its countdown. The intro has to be skipped first,
// because no rescue is offered while it is unheard.
TEST(BossPhoneAuthorityTest, TheFirstRescueIsFreeCannotBeDeclinedAndComesOnceADay) {
    PhoneHost store;
    SkipIntro(store);
    store.Store.Day = 2;
    store.Store.Stranded = true;
    const auto offered = Published(store.Step(50));
    ASSERT_EQ(offered.Pending.size(), 1u);
    EXPECT_EQ(offered.Pending[0].Id, "rescue.2");
    EXPECT_EQ(offered.Pending[0].Topics, std::vector<std::string>{"rescue.first"});
    EXPECT_EQ(store.Send("host", PhoneAction::Decline).Result.Reason, BossPhoneAuthority::FirstRescueRequired);

    store.Send("host", PhoneAction::Answer);
    // The call has started but not played out, so it is too early to accept, whoever asks.
    EXPECT_EQ(store.Send("guest", PhoneAction::AcceptFreeRescue).Result.Reason, BossPhoneAuthority::HearRescueFirst);
    store.PlayOutActiveCall();
    EXPECT_TRUE(store.Step(500).Commits.empty()) << "the offer waits on its last line without publishing";
    // No rescue has been taken yet, so asking for a paid one is a mismatch.
    EXPECT_EQ(store.Phone.PlanRescue("guest", true).Detail(), BossPhoneAuthority::RescueModeChanged);
    store.Store.Connected.erase("guest");
    // Calling PlanRescue directly skips PlanRequest's own connection check, so a disconnected
    // player gets this text and not the synchronising one.
    EXPECT_EQ(store.Phone.PlanRescue("guest", false).Detail(), BossPhoneAuthority::HearRescueFirst);
    store.Store.Connected.insert("guest");

    // Any connected player may take it, not only the one who answered.
    const auto taken = Published(store.Send("guest", PhoneAction::AcceptFreeRescue));
    EXPECT_EQ(taken.RescueCount, 1);
    EXPECT_EQ(taken.RemainingMilliseconds, Testing::RescueMilliseconds);
    EXPECT_EQ(taken.History, std::vector<std::string>{"rescue.first"});
    EXPECT_FALSE(taken.Active.has_value());

    store.Phone.AdvanceNormalClock(Testing::RescueMilliseconds, 0);  // counted from before the rescue
    EXPECT_EQ(store.Phone.RemainingMilliseconds(), Testing::RescueMilliseconds);
    // The second argument now matches the current rescue count, so the whole interval is taken off
    // and the countdown reaches 0.
    store.Phone.AdvanceNormalClock(Testing::RescueMilliseconds, 1);
    store.Step(50);
    EXPECT_EQ(store.Phone.Capture().RemainingMilliseconds, 0);
    // The store is still stranded and the countdown is over, but the rescue was taken on this same
    // day 2, so nothing new is offered and there is nothing to answer.
    EXPECT_TRUE(store.Phone.Capture().Pending.empty());
    EXPECT_EQ(store.Send("host", PhoneAction::Answer).Result.Reason, BossPhoneAuthority::NoCall);
}

TEST(BossPhoneAuthorityTest, LaterRescuesArePaidAndEveryKindCanBeTakenAgain) {
    PhoneHost store;
    SkipIntro(store);
    store.Store.Stranded = true;
    // The topic depends on the gap since the last rescue: day 3 directly follows 2 and 8 follows
    // 7, so both are continued, while 5 and 7 each come after a skipped day.
    const struct {
        std::int32_t Day;
        const char* Topic;
    } rescues[] = {{2, "rescue.first"}, {3, "rescue.continued"}, {5, "rescue.again"}, {7, "rescue.again"},
                   {8, "rescue.continued"}};
    for (const auto& rescue : rescues) {
        store.Store.Day = rescue.Day;
        // Runs out the previous rescue's countdown, since a new one is offered only at 0. Passing
        // the current count makes the interval apply to that rescue.
        store.Phone.AdvanceNormalClock(Testing::RescueMilliseconds, store.Phone.RescueCount());
        store.Step(50);
        store.Send("host", PhoneAction::Answer);
        ASSERT_TRUE(store.Phone.Capture().Active.has_value()) << rescue.Day;
        EXPECT_EQ(store.Phone.Capture().Active->Topics, std::vector<std::string>{rescue.Topic});
        store.PlayOutActiveCall();
        // False on the first pass and true on the later ones, matching the rule PlanRescue
        // enforces.
        const bool paid = store.Phone.RescueCount() > 0;
        const auto outcome = store.Commit(store.Phone.PlanRescue("host", paid));
        ASSERT_EQ(outcome.Commits.size(), 1u) << rescue.Day;
    }
    EXPECT_EQ(store.Phone.RescueCount(), 5);
    // Five rescues leave three entries, because a topic already in the history is not added again.
    EXPECT_EQ(store.Phone.Capture().History,
              (std::vector<std::string>{"rescue.first", "rescue.continued", "rescue.again"}));
    // Taking the rescue ended its call, so a further request has no rescue call to have heard.
    EXPECT_EQ(store.Phone.PlanRescue("host", true).Detail(), BossPhoneAuthority::HearRescueFirst);
}

TEST(BossPhoneAuthorityTest, DecliningALaterRescueWithdrawsItUntilTheNextDay) {
    PhoneHost store;
    SkipIntro(store);
    store.Store.Stranded = true;
    store.Store.Day = 2;
    store.Step(50);
    store.Send("host", PhoneAction::Answer);
    store.PlayOutActiveCall();
    store.Send("host", PhoneAction::AcceptFreeRescue);
    // The first, free rescue has to be taken and run out before a decline is possible at all.
    store.Phone.AdvanceNormalClock(Testing::RescueMilliseconds, 1);
    store.Store.Day = 4;
    store.Step(50);
    ASSERT_EQ(store.Phone.Capture().Pending.size(), 1u);

    // The guest declines a call that is still waiting, without picking it up or standing near the
    // phone.
    const auto declined = store.Send("guest", PhoneAction::Decline);
    ASSERT_TRUE(declined.Accepted()) << declined.Result.Reason;
    const auto state = Published(declined);
    EXPECT_EQ(state.DeclinedDay, 4);
    EXPECT_TRUE(state.Pending.empty());
    EXPECT_FALSE(state.Active.has_value());
    // Still day 4 and still stranded: a further step must not queue the declined offer again. Day
    // 5 brings a new one with its own id.
    store.Step(50);
    EXPECT_TRUE(store.Phone.Capture().Pending.empty());
    store.Store.Day = 5;
    store.Step(50);
    ASSERT_EQ(store.Phone.Capture().Pending.size(), 1u);
    EXPECT_EQ(store.Phone.Capture().Pending[0].Id, "rescue.5");
}

TEST(BossPhoneAuthorityTest, MorningCallsAnnounceNewOpeningsDuringPreparation) {
    PhoneHost store;
    SkipIntro(store);
    store.Store.Day = 3;
    store.Store.Preparation = true;
    // Set after SkipIntro, because restoring without a save marks the openings available at that
    // moment as announced. Only the two available ones become topics; "claw" is left out.
    store.Store.Openings = {{"board", true}, {"claw", false}, {"cleaning", true}};
    const auto morning = Published(store.Step(50));
    ASSERT_EQ(morning.Pending.size(), 1u);
    EXPECT_EQ(morning.Pending[0].Id, "morning.3");
    EXPECT_EQ(morning.Pending[0].Topics, (std::vector<std::string>{"board", "cleaning"}));
    EXPECT_TRUE(store.Phone.BlocksOpening());
    // An opening withdrawn before the call is answered leaves the call.
    store.Store.Openings[2].Available = false;
    EXPECT_EQ(Published(store.Step(50)).Pending[0].Topics, std::vector<std::string>{"board"});
}

TEST(BossPhoneAuthorityTest, WithTheCallsOffNothingRingsOrHoldsTheOpening) {
    // A new store: the intro is due, then switched off before anything was published.
    PhoneHost store;
    store.Phone.SetCallsEnabled(false);
    EXPECT_FALSE(store.Phone.BlocksOpening());
    EXPECT_TRUE(store.Phone.Capture().IntroCompleted);
    // A morning with new openings on a stranded store's day: no morning call, no rescue offer.
    store.Store.Day = 2;
    store.Store.Preparation = true;
    store.Store.Stranded = true;
    store.Store.Openings = {{"board", true}};
    // Several steps are taken so that an offer queued later than the first one would also be
    // caught.
    for (int step = 0; step < 5; ++step) {
        store.Step(100);
        const auto state = store.Phone.Capture();
        EXPECT_TRUE(state.Pending.empty()) << step;
        EXPECT_FALSE(state.Active.has_value()) << step;
        EXPECT_FALSE(state.RescueEligible) << step;
        EXPECT_FALSE(store.Phone.BlocksOpening()) << step;
    }
    // The store is stranded on a new day, so an answer could otherwise make a rescue call on the
    // spot; with the calls off it finds none.
    EXPECT_EQ(store.Send("host", PhoneAction::Answer).Result.Reason, BossPhoneAuthority::NoCall);

    // A store saved with its intro waiting is restored without it.
    PhoneHost saved;
    saved.Step(50);
    ASSERT_FALSE(saved.Phone.Capture().Pending.empty());
    PhoneHost restored;
    // Has to come before Restore, which clears the loaded calls only if they are already switched
    // off.
    restored.Phone.SetCallsEnabled(false);
    restored.Phone.Restore(Shared::BossPhoneSave{saved.Phone.Capture()});
    EXPECT_TRUE(restored.Phone.Capture().Pending.empty());
    EXPECT_FALSE(restored.Phone.BlocksOpening());
}

// The save goes through its JSON text, so writing and reading are tested together, with a call
// caught 500 ms into its first line.
TEST(BossPhoneAuthorityTest, TheSaveRoundTripsAndRestoreRepairsCallsInProgress) {
    PhoneHost store;
    store.Step(50);
    store.Send("host", PhoneAction::Answer);
    store.Step(500);
    std::optional<Shared::BossPhoneSave> save;
    ASSERT_TRUE(Shared::PhoneJson::TryRead(store.Phone.CaptureSavePayload(), save));

    PhoneHost reloaded;
    reloaded.Phone.Restore(save);
    auto expected = store.Phone.Capture();
    expected.Owner.clear();  // nobody is on the line after a reload
    EXPECT_EQ(reloaded.Phone.Capture(), expected);

    save->State->Active->Line = 7;
    save->State->Active->ElapsedMilliseconds = 900;
    reloaded.Phone.Restore(save);
    EXPECT_EQ(reloaded.Phone.Capture().Active->Line, 2);
    EXPECT_EQ(reloaded.Phone.Capture().Active->ElapsedMilliseconds, 0);
    // A replay is not carried over a load; its call is dropped and not repaired.
    save->State->Active->Id = "replay";
    reloaded.Phone.Restore(save);
    EXPECT_FALSE(reloaded.Phone.Capture().Active.has_value());

    // A negative count fails validation, which throws before the state is replaced.
    save->State->RescueCount = -1;
    EXPECT_THROW(reloaded.Phone.Restore(save), Foundation::ArgumentError);
    EXPECT_FALSE(reloaded.Phone.Capture().Active.has_value());
}

TEST(BossPhoneReplicaTest, StatesReplaceEachOtherAndBrokenOnesAreRefused) {
    auto replica = Client::BossPhoneReplica::Create();
    BossPhoneState state;
    state.Revision = 4;
    // This undo is kept to the end of the test, while the one returned by the second Apply is
    // dropped.
    auto undo = replica->Apply(Shared::PhoneJson::Write(state));
    EXPECT_EQ(replica->Capture().Revision, 4u);
    state.Revision = 4;  // a clock-only publication keeps the revision
    replica->Apply(Shared::PhoneJson::Write(state));
    // The first is valid JSON without a state and the second has the wrong shape; both end in the
    // same error.
    for (const char* bad : {"null", "[]"}) {
        try {
            replica->Apply(bad);
            ADD_FAILURE() << bad;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), "Missing boss phone state.");
        }
    }
    // Well-formed JSON, but a countdown of 5 in a state with no rescue taken does not pass
    // validation.
    state.RemainingMilliseconds = 5;
    EXPECT_THROW(replica->Apply(Shared::PhoneJson::Write(state)), Foundation::ArgumentError);
    // Returns to the state before the first Apply, revision 0, although another state was applied
    // after it. Applying events has not made the replica ready either.
    undo();
    EXPECT_EQ(replica->Capture().Revision, 0u);
    EXPECT_FALSE(replica->IsReady());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial
