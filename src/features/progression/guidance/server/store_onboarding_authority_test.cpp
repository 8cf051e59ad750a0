/*
 * Tests the onboarding at three levels: the bare state and its rules, the authority behind a
 * working command queue, and the client's replica. For the middle level OnboardingHost installs
 * Augment as the plan augmenter and turns two test events into the start and end of a curbside
 * introduction. A test then commits events, credits open time by hand and ticks the driver to let
 * queued plans through. Payloads are also read back through the client and save readers, which
 * ties the written form to its consumers.
 */
#include "features/progression/guidance/server/store_onboarding_authority.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/progression/guidance/client/store_onboarding_replica.hpp"
#include "features/progression/guidance/testing/guidance_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial {
namespace {

using Server::AuthorityCommandPlan;
using Server::StoreOnboardingAuthority;
using Shared::StoreIntroEvent;
using Shared::StoreOnboardingRules;
using Shared::StoreOnboardingState;
using Shared::StoreOnboardingWire;
using Testing::EventTypes;
using Testing::GuidanceServer;

// These ids mean something only to the augmenter in OnboardingHost, which reads them as Begin and
// End.
constexpr std::uint16_t CarArrived = 9001;
constexpr std::uint16_t CarLeft = 9002;

// The first value is the open time that litter waits for after the first checkout, the last the
// quiet time after an event; the tests below count up to both.
const StoreOnboardingRules Rules{60'000, 30'000, 1'000};

// Returns a readable text when nothing was thrown, so a missing error shows up as a failed
// comparison. Other exception types pass through and fail the test by themselves.
template <class F>
std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "(no error)";
}

TEST(StoreOnboardingStateTest, LitterWaitsForTheFirstCheckoutAndOpenTime) {
    StoreOnboardingState state;
    EXPECT_TRUE(state.CanIntroduce(StoreIntroEvent::Curbside, Rules, false));
    EXPECT_TRUE(state.CanIntroduce(StoreIntroEvent::Thief, Rules, false));
    EXPECT_FALSE(state.CanIntroduce(StoreIntroEvent::Litter, Rules, false));
    // Only the first checkout reports a change, which keeps later sales from publishing anything.
    EXPECT_TRUE(state.ObserveCheckout());
    EXPECT_FALSE(state.ObserveCheckout());
    // The limit is inclusive: 59,999 ms is still too early, and one more makes 60,000 and opens
    // the way.
    state.AdvanceOpenTime(1, 59'999, true, true);
    EXPECT_FALSE(state.CanIntroduce(StoreIntroEvent::Litter, Rules, false));
    state.AdvanceOpenTime(1, 1, true, true);
    EXPECT_TRUE(state.CanIntroduce(StoreIntroEvent::Litter, Rules, false));
    EXPECT_FALSE(state.CanIntroduce(StoreIntroEvent::Litter, Rules, true));
    // The question takes exactly one kind, so None, the cast values and the negative one all throw
    // instead of answering false.
    for (const auto kind : {StoreIntroEvent::None, static_cast<StoreIntroEvent>(3), static_cast<StoreIntroEvent>(7),
                            static_cast<StoreIntroEvent>(-1)}) {
        EXPECT_THROW(state.CanIntroduce(kind, Rules, false), Foundation::ArgumentOutOfRangeError);
    }
}

TEST(StoreOnboardingStateTest, ProtectionHoldsBackTheOtherFirstEvents) {
    StoreOnboardingState state;
    ASSERT_TRUE(state.Begin(StoreIntroEvent::Thief, "customer.1", Rules));
    EXPECT_FALSE(state.CanIntroduce(StoreIntroEvent::Curbside, Rules, false));
    // Protection holds back other kinds only; a thief may still come during the thief's own
    // introduction, even with another urgent event under way.
    EXPECT_TRUE(state.CanIntroduce(StoreIntroEvent::Thief, Rules, true));
    EXPECT_FALSE(state.Begin(StoreIntroEvent::Thief, "customer.2", Rules));
    // A second natural first event meeting the first by chance is no first event: no error, nothing changes.
    EXPECT_FALSE(state.Begin(StoreIntroEvent::Curbside, "order.1", Rules));
    EXPECT_EQ(state.Seen, StoreIntroEvent::Thief);
    // The end must name the event that began the protection. Another thief's departure changes
    // nothing, and the wait goes on.
    EXPECT_FALSE(state.End(StoreIntroEvent::Thief, "customer.2", Rules));
    EXPECT_TRUE(state.WaitingForEventEnd);
    // A new state, so that no earlier introduction can answer before the id is checked.
    StoreOnboardingState fresh;
    EXPECT_EQ(MessageOf([&] { fresh.Begin(StoreIntroEvent::Curbside, std::string(129, 'x'), Rules); }),
              "Invalid introduction event id.");
    EXPECT_EQ(MessageOf([&] { fresh.Begin(StoreIntroEvent::Curbside, "  ", Rules); }),
              "Invalid introduction event id.");
}

TEST(StoreOnboardingStateTest, AQuietTimeOfZeroProtectsNothingAfterTheEvent) {
    const StoreOnboardingRules none{60'000, 30'000, 0};
    EXPECT_THROW(StoreOnboardingRules(0, 0, -1), Foundation::ArgumentError);
    StoreOnboardingState state;
    ASSERT_TRUE(state.Begin(StoreIntroEvent::Thief, "customer.1", none));
    // Even without a quiet time, the event itself protects until End is called for it.
    EXPECT_FALSE(state.CanIntroduce(StoreIntroEvent::Curbside, none, false));
    ASSERT_TRUE(state.End(StoreIntroEvent::Thief, "customer.1", none));
    EXPECT_FALSE(state.IsProtected());
    EXPECT_TRUE(state.CanIntroduce(StoreIntroEvent::Curbside, none, false));
    state.Validate();

    // Needed before litter can be marked as seen: Validate rejects seen litter without a first
    // checkout.
    state.ObserveCheckout();
    // Litter has no end to wait for and goes straight to its quiet time, so with a quiet time of
    // zero it is unprotected at once.
    ASSERT_TRUE(state.Begin(StoreIntroEvent::Litter, "litter.1", none));
    // Seen holds one bit per kind; 5 is thief and litter together.
    EXPECT_EQ(state.Seen, static_cast<StoreIntroEvent>(5));
    EXPECT_FALSE(state.IsProtected());
    state.Validate();
}

TEST(StoreOnboardingStateTest, OpenTimeFollowsTheBusinessDay) {
    StoreOnboardingState state;
    EXPECT_THROW(state.AdvanceOpenTime(0, 1, true, true), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(state.AdvanceOpenTime(1, -1, true, true), Foundation::ArgumentOutOfRangeError);
    state.AdvanceOpenTime(2, 500, true, true);
    // A day earlier than the stored one is ignored: the 500 ms credited on day 2 stay as they are.
    EXPECT_FALSE(state.AdvanceOpenTime(1, 500, true, true));
    EXPECT_EQ(state.OpenMilliseconds, 500);
    // The credit is capped at 86,400,000 ms, which is 24 hours, so 90,000,000 does not go in
    // whole.
    state.AdvanceOpenTime(3, 90'000'000, true, true);
    EXPECT_EQ(state.Day, 3);
    EXPECT_EQ(state.OpenMilliseconds, 86'400'000);
}

TEST(StoreOnboardingStateTest, ValidationNamesWhatIsBroken) {
    // Each case starts from a valid default state and breaks one thing, so the message can be
    // traced to that change.
    const auto state = [](auto change) {
        StoreOnboardingState value;
        change(value);
        return value;
    };
    const struct {
        StoreOnboardingState State;
        const char* Message;
    } cases[] = {
        {state([](auto& s) { s.Day = -1; }), "Invalid store onboarding state."},
        {state([](auto& s) { s.Seen = StoreIntroEvent::Litter; }), "Invalid store onboarding state."},
        {state([](auto& s) {
             // Protected, but neither waiting for the event's end nor with quiet time left, so
             // nothing could ever lift the protection.
             s.Seen = s.Protected = StoreIntroEvent::Thief;
             s.ProtectedEventId = "c";
         }),
         "Invalid introduction protection."},
        {state([](auto& s) {
             // Waiting properly, but the protected kind is missing from Seen.
             s.Protected = StoreIntroEvent::Thief;
             s.ProtectedEventId = "c";
             s.WaitingForEventEnd = true;
         }),
         "Invalid introduction protection."},
        {state([](auto& s) { s.QuietMilliseconds = 5; }), "Inactive introduction retains protection."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { c.State.Validate(); }), c.Message);
    }
}

struct OnboardingHost {
    OnboardingHost() {
        // The callback captures this, so the host has to stay where it was constructed.
        Host.Server.Commands().SetPlanAugmenter([this](const AuthorityCommandPlan& plan) {
            // Reading plan by reference is enough, because Augment calls the observer before it
            // returns.
            return Authority.Augment(plan, [&plan](StoreOnboardingState& next) {
                for (const auto& event : plan.Events()) {
                    if (event.TypeId == CarArrived) {
                        next.Begin(StoreIntroEvent::Curbside, event.Payload.value_or(""), Rules);
                    } else if (event.TypeId == CarLeft) {
                        next.End(StoreIntroEvent::Curbside, event.Payload.value_or(""), Rules);
                    }
                }
            });
        });
    }
    // Queues a plan with an empty commit and one event, then ticks once, so the outcome shows what
    // the augmenter added.
    Testing::Outcome Commit(std::uint16_t type, std::string id) {
        Host.Server.Commands().EnqueueSystemPlan("test", AuthorityCommandPlan::Accept([] {}, {{type, 1, id}}));
        return Host.Driver.Tick();
    }

    // Declared before Authority, whose initialiser already uses Host.Server.
    GuidanceServer Host;
    StoreOnboardingAuthority Authority{Host.Server, std::make_shared<StoreOnboardingRules>(Rules)};
};

TEST(StoreOnboardingAuthorityTest, TheThiefWaitsForTheFirstCarAndItsQuietTime) {
    OnboardingHost store;
    const auto arrived = store.Commit(CarArrived, "order.7");
    ASSERT_EQ(arrived.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(arrived.Commits[0]), (std::vector<std::uint16_t>{CarArrived, StoreOnboardingWire::Event}));
    EXPECT_FALSE(store.Authority.CanIntroduce(StoreIntroEvent::Thief, false));

    store.Commit(CarLeft, "order.7");
    // The start state is captured after the car has left, so the interval counts in full: 1,000
    // less 400 leaves 600.
    store.Authority.AdvanceOpenTime(1, 400, store.Authority.Capture());
    EXPECT_EQ(store.Authority.Capture().QuietMilliseconds, 600);
    // Takes the last 600 ms and ends the quiet, which queues the plan and holds the state at 1 ms.
    store.Authority.AdvanceOpenTime(1, 600, store.Authority.Capture());
    // The host stays protected until the quiet-ended plan is processed; further time is not credited meanwhile.
    EXPECT_TRUE(store.Authority.QuietPublicationPending());
    EXPECT_EQ(store.Authority.Capture().QuietMilliseconds, 1);
    EXPECT_FALSE(store.Authority.CanIntroduce(StoreIntroEvent::Thief, false));
    // A step of 0 ms does not end the quiet again and is accepted; the 5 ms below would, so they
    // are dropped and the open time stays at 1,000.
    store.Authority.AdvanceOpenTime(1, 0, store.Authority.Capture());
    EXPECT_EQ(store.Authority.Capture().OpenMilliseconds, 1000);
    store.Authority.AdvanceOpenTime(1, 5, store.Authority.Capture());
    EXPECT_EQ(store.Authority.Capture().OpenMilliseconds, 1000);

    const auto ended = store.Host.Driver.Tick();
    ASSERT_EQ(ended.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(ended.Commits[0]), (std::vector<std::uint16_t>{StoreOnboardingWire::Event}));
    // Read through the client's reader to check the event as a client receives it, not just the
    // host's state.
    const auto published = Client::ReadOnboardingState(ended.Commits[0].Events[0]->Payload.value_or(""));
    EXPECT_FALSE(published.IsProtected());
    EXPECT_FALSE(store.Authority.QuietPublicationPending());
    EXPECT_TRUE(store.Authority.CanIntroduce(StoreIntroEvent::Thief, false));
}

TEST(StoreOnboardingAuthorityTest, TheQuietEndIsFoundAmongEventsAnEarlierAugmenterAdded) {
    OnboardingHost store;
    // Kept so that the new augmenter can run its own step first and then hand the plan on to the
    // onboarding.
    const auto before = store.Host.Server.Commands().PlanAugmenter();
    store.Host.Server.Commands().SetPlanAugmenter([before](const AuthorityCommandPlan& plan) {
        auto events = plan.Events();
        // Put in front, so the quiet-ended event is no longer the first and has to be searched
        // for.
        events.insert(events.begin(), {9500, 1, "labour"});
        return before(AuthorityCommandPlan::Accept(plan.Commit(), std::move(events)));
    });
    store.Commit(CarArrived, "order.7");
    store.Commit(CarLeft, "order.7");
    // Without a start state the whole interval is credited, so 1,000 ms end the quiet in one call.
    store.Authority.AdvanceOpenTime(1, 1'000, std::nullopt);
    ASSERT_TRUE(store.Authority.QuietPublicationPending());
    store.Host.Driver.Tick();
    EXPECT_FALSE(store.Authority.QuietPublicationPending());
    EXPECT_FALSE(store.Authority.Capture().IsProtected());
}

TEST(StoreOnboardingAuthorityTest, TheFirstPaidCheckoutRidesOnTheEconomysSaleCommit) {
    GuidanceServer host;
    Economy::Server::EconomyAuthorityRuntime economy(Economy::Server::Testing::EconomyState(1'000));
    economy.Register(host.Server);
    StoreOnboardingAuthority onboarding(host.Server, std::make_shared<StoreOnboardingRules>(Rules));
    host.Server.Commands().SetPlanAugmenter([&](const AuthorityCommandPlan& plan) {
        return onboarding.Augment(plan, [&plan](StoreOnboardingState& next) {
            for (const auto& event : plan.Events()) {
                if (event.TypeId == Economy::Shared::EconomyWireContract::CommitEventTypeId) {
                    next.ObserveCheckout();
                }
            }
        });
    });
    // Each sale adds 250 to the opening 1,000, giving 1,250 and then 1,500. The balance shows that
    // the economy's own commit still runs inside the augmented plan.
    const auto sale = [&](const char* id) {
        host.Server.Commands().EnqueueSystemPlan("checkout", economy.PlanCheckoutNetRevenue(id, 250, "host"));
        return host.Driver.Tick();
    };
    const auto first = sale("sale-1");
    ASSERT_EQ(first.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(first.Commits[0]),
              (std::vector<std::uint16_t>{Economy::Shared::EconomyWireContract::CommitEventTypeId,
                                          StoreOnboardingWire::Event}));
    EXPECT_EQ(economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 1'250);
    EXPECT_TRUE(onboarding.Capture().HasFirstNaturalCheckout);
    // The checkout is already known, so the observer changes nothing and the sale goes out with
    // its own event alone.
    const auto second = sale("sale-2");
    ASSERT_EQ(second.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(second.Commits[0]),
              std::vector<std::uint16_t>{Economy::Shared::EconomyWireContract::CommitEventTypeId});
    EXPECT_EQ(economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 1'500);
}

TEST(StoreOnboardingAuthorityTest, SaveRoundTripAndRestoreGuards) {
    OnboardingHost store;
    store.Commit(CarArrived, "order.7");
    std::optional<Shared::StoreOnboardingSave> save;
    ASSERT_TRUE(Shared::OnboardingJson::TryRead(store.Authority.CaptureSavePayload(), save));

    GuidanceServer fresh;
    StoreOnboardingAuthority restored(fresh.Server, std::make_shared<StoreOnboardingRules>(Rules));
    // The save object is present but has no state, which is refused just like a missing save.
    EXPECT_EQ(MessageOf([&] { restored.RestoreBeforeActivation(Shared::StoreOnboardingSave{}); }),
              "Missing store onboarding checkpoint.");
    restored.RestoreBeforeActivation(save);
    EXPECT_EQ(restored.Capture(), store.Authority.Capture());
    // This host has already committed a plan, so it is no longer at a point where a restore is
    // allowed, however good the save.
    EXPECT_EQ(MessageOf([&] { store.Authority.RestoreBeforeActivation(save); }),
              "Introduction restore requires an inactive checkpoint boundary.");
}

TEST(StoreOnboardingReplicaTest, EventsKeepMilestonesSnapshotsMayDropThem) {
    auto replica = Client::StoreOnboardingReplica::Create();
    StoreOnboardingState litter;
    // Set by hand because seen litter is valid only after a first checkout.
    litter.HasFirstNaturalCheckout = true;
    litter.Begin(StoreIntroEvent::Litter, "litter.1", Rules);
    replica->Apply(Shared::OnboardingJson::Write(litter));
    EXPECT_TRUE(replica->IsProtected());
    // An event may not take back a milestone, so the empty state is refused here, while the same
    // payload is accepted below as a staged snapshot.
    EXPECT_EQ(MessageOf([&] { replica->Apply(Shared::OnboardingJson::Write(StoreOnboardingState{})); }),
              "Introduction milestones cannot regress.");
    EXPECT_EQ(MessageOf([&] { replica->Apply("null"); }), "Missing introduction state.");
    auto stage = replica->Stage(Shared::OnboardingJson::Write(StoreOnboardingState{}));
    stage->Commit();
    EXPECT_FALSE(replica->HasFirstNaturalCheckout());
    EXPECT_TRUE(replica->IsReady());
    // Rolling back after the commit brings back the earlier state and the earlier readiness; the
    // event applied at the start had not made the replica ready.
    stage->Rollback();
    EXPECT_TRUE(replica->IsProtected());
    EXPECT_FALSE(replica->IsReady());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial
