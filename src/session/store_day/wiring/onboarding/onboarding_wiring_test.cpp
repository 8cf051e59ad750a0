// The onboarding in the running store: its gates, what it reads from committed plans, its saved state, and the
// table values that must not stop a host.

#include "session/store_day/wiring/onboarding/onboarding_wiring.hpp"

#include <gtest/gtest.h>

#include "core/protocol/mapping/record_json.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_documents_for_tests.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
using Event = Networking::Protocol::DomainEventRecord;
using Features::Tutorial::Shared::StoreIntroEvent;
namespace Customers = Features::Customers::Shared;

// The store balance fixture with one value replaced, the quiet time in the Onboarding row. The
// tests pass 0, where protection ends together with the event, and 2'000, where it outlasts the
// event by two seconds of open time.
DataTables::StoreBalanceData QuietBalance(std::int32_t quietMilliseconds) {
    return Testing::StoreBalance([quietMilliseconds](Json::Value& row) {
        DataTables::Testing::Set(DataTables::Testing::Child(row, "Onboarding"), "FirstEventQuietMilliseconds",
                                 Json::Value::Integer(quietMilliseconds));
    });
}

// A configured host without a runtime: system plans are processed by hand.
struct OnboardingHost {
    // The balance is a parameter because the onboarding rules are taken from it while the host is
    // configured. Inventory and economy get their authority before the session, which is handed
    // both, gets its own.
    explicit OnboardingHost(DataTables::StoreBalanceData balance = Testing::StoreBalance())
        : session(Testing::CustomerBalance(), Testing::Products(), inventory, std::move(balance)) {
        session.SetLogger(std::make_shared<Engine::Logger>(log));
        inventory->ConfigureAuthority(server);
        economy->ConfigureAuthority(server);
        session.ConfigureEconomy(economy);
        session.ConfigureAuthority(&server);
    }

    // Commits one system plan carrying `events` through the augmenter chain.
    void Commit(std::vector<Event> events) {
        // The counter serves both as the suffix of the plan id and as the number given to
        // ProcessSealed. Raising it first gives each plan a new id, so the first call enqueues
        // "test-1" and processes with 1.
        auto& commands = server.Commands();
        commands.EnqueueSystemPlan("test-" + std::to_string(++plans), Plan::Accept([] {}, std::move(events)));
        commands.ProcessSealed(plans, false);
    }
    // Open time of one normal admissions step.
    void Advance(std::int32_t milliseconds) {
        // The observer is captured anew for each step and told the milliseconds that passed. A
        // failed ASSERT here leaves only this helper, not the calling test. The sealed pass that
        // follows enqueues nothing of its own, yet still raises the shared counter.
        auto observer = session.Customers()->CaptureNormalAdmissionsStep();
        ASSERT_TRUE(observer);
        observer(milliseconds);
        server.Commands().ProcessSealed(++plans, false);
    }
    // Captures the state afresh on each call, so a test sees the effect of the plan it has just
    // processed. The authority exists only on a configured host, which the constructor ensures.
    Features::Tutorial::Shared::StoreOnboardingState State() { return session.Onboarding().Authority()->Capture(); }
    bool ThiefGate() {
        // A gate that was never set reads as shut, so a false result alone doesn't prove that the
        // onboarding closed it. The car test therefore expects true once before it expects false.
        const auto& gate = session.Customers()->Runtime().CanAdmitNaturalEvent;
        return gate && gate(Features::StoreDay::Server::CustomerArrivalPlanEntry{});
    }

    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    // Declared above the session, which is given its address, and so destroyed after it.
    Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    // Has to stay above the session: members are initialised in the order of declaration, and the
    // session's constructor takes this pointer.
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory =
        std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld());
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy =
        std::make_shared<Session::Economy::EconomyRuntimeSession>();
    StoreDayRuntimeSession session;
    std::int64_t plans = 0;
};

// A curbside event for one car. The serial is the same in every event, so an Approaching and a
// later Empty event speak of the same car.
Event Car(Features::Curbside::Shared::CurbsidePhase phase, bool natural = true) {
    Features::Curbside::Shared::CurbsideState car;
    car.Serial = 7;
    car.Phase = phase;
    car.CareerNatural = natural;
    return {Features::Curbside::Shared::CurbsideWire::Event, 1, Features::Curbside::Shared::CurbsideJson::Write(car)};
}

// A thief's entity event. Entered and Departed carry the same entity id, which lets the second end
// what the first began. The development flag marks a thief that must not count as the first
// natural one.
Event Thief(Customers::CustomerEntityChangeKind kind, bool development = false) {
    Customers::CustomerEntityCommitDto commit;
    commit.Kind = kind;
    commit.StateRevision = 1;
    Customers::CustomerEntityStateDto thief;
    thief.EntityId = "customer-00000000000000aa-1";
    thief.VisitKind = Customers::CustomerVisitKind::Thief;
    thief.DevelopmentSpawn = development;
    thief.WalkSpeedMillimetersPerSecond = 1000;
    commit.Customer = thief;
    return {Customers::CustomerEntityWireContract::CommitEventTypeId, Customers::CustomerEntityWireContract::SchemaVersion,
            Customers::CustomerJson::Write(commit)};
}

// A natural litter event whose id the caller chooses, so that a test can hand over one the
// onboarding refuses.
Event Litter(std::string id) {
    Features::Cleaning::Shared::CleaningChange change;
    change.Litter.Id = std::move(id);
    change.Litter.Position = {0.0f, 0.0f, 0.0f};
    change.Litter.CareerNatural = true;
    return {Features::Cleaning::Shared::CleaningWire::Event, Features::Cleaning::Shared::CleaningWire::Schema,
            Networking::Protocol::Mapping::RecordJson::Write(change)};
}

TEST(OnboardingWiringTest, AQuietTimeOfZeroInTheTableStartsTheHostAndProtectsNothingAfterTheEvent) {
    OnboardingHost host(QuietBalance(0));
    ASSERT_NE(host.session.Onboarding().Authority(), nullptr);
    host.Commit({Thief(Customers::CustomerEntityChangeKind::Entered)});
    EXPECT_EQ(host.State().Protected, StoreIntroEvent::Thief);
    // No open time is advanced after the departure: with a quiet time of 0 this plan alone has to
    // end the protection and open the gate again.
    host.Commit({Thief(Customers::CustomerEntityChangeKind::Departed)});
    EXPECT_FALSE(host.State().IsProtected());
    EXPECT_TRUE(host.ThiefGate());
    EXPECT_FALSE(host.server.Commands().IsFaulted());
}

TEST(OnboardingWiringTest, TheFirstNaturalCarHoldsBackTheThiefUntilItsQuietTimeHasPassed) {
    OnboardingHost host(QuietBalance(2'000));
    std::optional<Features::Curbside::Shared::CurbsideState> car;
    // The lambda holds a reference to the local, so filling or resetting the optional below
    // changes what the host sees without setting the service again.
    host.session.Services().CurbsideDay = [&car](std::int32_t) { return car; };
    EXPECT_TRUE(host.ThiefGate());
    EXPECT_TRUE(host.session.Customers()->Runtime().NeedsFirstNaturalThief());

    car.emplace();
    car->Phase = Features::Curbside::Shared::CurbsidePhase::Waiting;
    car->CareerNatural = true;
    host.Commit({Car(Features::Curbside::Shared::CurbsidePhase::Approaching)});
    EXPECT_EQ(host.State().Protected, StoreIntroEvent::Curbside);
    EXPECT_FALSE(host.ThiefGate()) << "a car under way";

    // The car leaves the service before the Empty event is committed, so from here on only the
    // quiet time can keep the gate shut.
    car.reset();
    host.Commit({Car(Features::Curbside::Shared::CurbsidePhase::Empty)});
    EXPECT_FALSE(host.ThiefGate()) << "the quiet time follows the car";
    // Of the 2'000 ms quiet time 1'000 are still left after this step, so the gate stays shut. The
    // second step brings the sum to 2'000 and ends the protection.
    host.Advance(1'000);
    EXPECT_FALSE(host.ThiefGate());
    host.Advance(1'000);
    EXPECT_FALSE(host.State().IsProtected());
    EXPECT_TRUE(host.ThiefGate());

    // A development thief is never the first thief; a natural one is, once.
    host.Commit({Thief(Customers::CustomerEntityChangeKind::Entered, true)});
    EXPECT_FALSE(host.State().IsProtected());
    // This entry differs from the one before only in the development flag. It becomes the
    // protected event, and the need for a first natural thief, true at the start of the test, is
    // gone.
    host.Commit({Thief(Customers::CustomerEntityChangeKind::Entered)});
    EXPECT_EQ(host.State().Protected, StoreIntroEvent::Thief);
    EXPECT_FALSE(host.session.Customers()->Runtime().NeedsFirstNaturalThief());
}

TEST(OnboardingWiringTest, AnEventIdTheOnboardingRefusesLeavesThePlanCommittedAndIsLoggedOnce) {
    OnboardingHost host;
    // The first natural checkout has not happened: the litter gate stays shut however long the store is open.
    EXPECT_FALSE(host.session.Onboarding().CanIntroduceNaturalLitter());
    auto committed = 0;
    for (int i = 0; i < 2; ++i) {
        auto& commands = host.server.Commands();
        // Enqueued directly instead of through Commit, because the accept action has to count the
        // plans that really commit. The two ids differ, so both plans run, while the same refusal
        // is logged a single time.
        commands.EnqueueSystemPlan("blank-" + std::to_string(i),
                                   Plan::Accept([&committed] { ++committed; }, {Litter("  ")}));
        commands.ProcessSealed(++host.plans, false);
    }
    EXPECT_FALSE(host.server.Commands().IsFaulted());
    EXPECT_EQ(committed, 2);
    // The refused event leaves no trace in the record: the litter doesn't count as seen.
    EXPECT_EQ(host.State().Seen, StoreIntroEvent::None);
    EXPECT_EQ(host.log->Count(Engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(host.log->Contains("Invalid introduction event id."));
}

// The saved store's own day.
const std::int32_t StoreDay = Testing::StoreSections{}.Day.DayNumber;

// Builds a checkpoint from the fixture's sections. With nullopt no onboarding section is added,
// which stands for an older save. The slot and owner given to FromDocument are those the document
// was made with.
StoreCheckpointState SavedStore(std::optional<std::string> onboarding) {
    Testing::StoreSections sections;
    auto document = sections.Document("slot-1", "host");
    if (onboarding) {
        Testing::AddSection(document, StoreCheckpointSections::Onboarding, 1, *onboarding);
    }
    return StoreCheckpointState::FromDocument(document, Testing::PlainCodec(), "slot-1", "host",
                                              Persistence::Storage::SaveLoadSource::Primary);
}

// Applies the edit to a default state, so each case names only the fields that matter to it, and
// writes it in the saved form.
std::string SavedState(const std::function<void(Features::Tutorial::Shared::StoreOnboardingState&)>& edit) {
    Features::Tutorial::Shared::StoreOnboardingSave save;
    save.State.emplace();
    edit(*save.State);
    return Networking::Protocol::Mapping::RecordJson::Write(save);
}

TEST(OnboardingWiringTest, ASavedOnboardingIsCheckedAgainstTheStoreAndAnOlderSaveWithoutItStartsFresh) {
    struct Case {
        const char* Name;
        std::optional<std::string> Section;
        const char* Error;
    };
    // A null Error means that the restore must succeed; otherwise it is the exact message
    // expected.
    const Case cases[] = {
        {"none", std::nullopt, nullptr},
        {"same day", SavedState([](auto& s) { s.Day = StoreDay; }), nullptr},
        {"ahead", SavedState([](auto& s) { s.Day = StoreDay + 1; }), "Introduction clock is ahead of store day."},
        {"car", SavedState([](auto& s) {
             // The day equals the store's own, so the clock check passes and the missing car is
             // what stops the restore. The thief case does the same.
             s.Day = StoreDay;
             s.Seen = StoreIntroEvent::Curbside;
             s.Protected = StoreIntroEvent::Curbside;
             s.ProtectedEventId = "curbside.7";
             s.WaitingForEventEnd = true;
         }),
         "Introduction references a missing natural car."},
        {"thief", SavedState([](auto& s) {
             s.Day = StoreDay;
             s.Seen = StoreIntroEvent::Thief;
             s.Protected = StoreIntroEvent::Thief;
             s.ProtectedEventId = "customer-1";
             s.WaitingForEventEnd = true;
         }),
         "Introduction references a missing natural thief."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new host for each case, so nothing restored by one case can reach the next.
        OnboardingHost host;
        const auto saved = SavedStore(c.Section);
        if (c.Error == nullptr) {
            host.session.RestoreBeforeActivation(&saved);
            // A saved section brings its own day back; without one the onboarding starts fresh at
            // day 0.
            EXPECT_EQ(host.State().Day, c.Section ? StoreDay : 0);
            continue;
        }
        try {
            host.session.RestoreBeforeActivation(&saved);
            // Reached only when the restore didn't throw, which would otherwise let an error case
            // pass unnoticed.
            ADD_FAILURE() << "restored";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), c.Error);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
