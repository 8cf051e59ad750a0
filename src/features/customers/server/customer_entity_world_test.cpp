// How the authority follows the optional world interfaces and the street.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Phase = CustomerActivityPhase;

// A world whose shelf standing points can move.
class MovingShelfWorld final : public FakeCustomerWorld, public ICustomerShelfTargetWorld {
public:
    // Answers from a plain flag, so a test can hold shelf targets back between two steps without
    // rebuilding the world.
    bool ShelfTargetsReady() override { return Ready; }
    // The offset is added to the point that is passed in, not to a fixed origin, so a saved X of
    // 1000 with offset 11 gives 1011. `current` is filled even when the shelf is gone; only the
    // return value tells the two cases apart.
    bool TryRefreshShelfTarget(const CustomerShelfTarget& saved, CustomerShelfTarget& current) override {
        current = saved;
        current.Point.XMillimeters += OffsetX;
        return !Gone;
    }
    bool Ready = true;
    bool Gone = false;
    std::int32_t OffsetX = 0;
};

class CustomerEntityWorldTest : public CustomerEntityFixture {
protected:
    // A world of type W with the fixture's prices, markets, costs and shelves: the authority is set up anew over it.
    template <class W>
    std::shared_ptr<W> UseWorld() {
        // The tables are copied before `world` is replaced, since the old world is the only source
        // of them here. `world` and the returned pointer then share one object, so a test can
        // change W's own fields while the authority runs over it.
        auto replaced = std::make_shared<W>();
        replaced->Prices = world->Prices;
        replaced->Markets = world->Markets;
        replaced->Costs = world->Costs;
        replaced->Shelves = world->Shelves;
        world = replaced;
        // The authority of the first set-up goes before SetUp runs a second time, so anything
        // bound to it earlier is lost; call UseWorld before the day opens and before customers are
        // admitted.
        authority.reset();
        CustomerEntityFixture::SetUp();
        return replaced;
    }
};

TEST_F(CustomerEntityWorldTest, TutorialCustomerComesFromTheStreetInTheSameCommitAsTheAdmission) {
    auto street = std::make_shared<FakeStreet>();
    authority->BindStreetAdmissions(street);
    // The answer stays true for the whole test, so differences between the three admissions come
    // from the street's offer and the day's count of entered customers.
    authority->NeedsTutorialFirstCustomer = [] { return true; };
    day->Open(1);
    // The commits of this tick are dropped, which leaves `published` with only what follows the
    // admission.
    driver->Tick();
    const auto arrival = Arrival(0);
    day->Admit(arrival);
    const auto published = driver->Tick().Commits;
    ASSERT_EQ(published.size(), 1u);
    // One commit with two events is the point of the test: the street's admission event comes
    // first and shares the commit with the customer's own change, so neither can be published
    // without the other.
    ASSERT_EQ(published[0].Events.size(), 2u);
    EXPECT_EQ(published[0].Events[0]->TypeId, FakeStreet::AdmissionEventTypeId);
    EXPECT_EQ(street->Committed, std::vector<std::string>{"pedestrian-tutorial"});
    EXPECT_EQ(street->Reserved, std::vector<std::string>{"pedestrian-tutorial"});
    const auto state = Committed(IdOf(arrival));
    ASSERT_TRUE(state.AdmissionOrigin.has_value());
    EXPECT_EQ(state.AdmissionOrigin->PedestrianId, "pedestrian-tutorial");
    EXPECT_EQ(authority->FindBehavior(IdOf(arrival))->Position, (CustomerWorldPoint{4000, 0, -3000}));

    // Without a tutorial offer the ordinary admission keeps no ambient pedestrians; later customers keep them.
    street->OfferTutorial = false;
    // With the count back at 0 the next arrival is again treated as the day's first customer,
    // which is what makes the keep value 0 below; the arrival after it gets the balance's minimum.
    day->Stats.EnteredCustomers = 0;
    day->Admit(Arrival(1));
    EXPECT_EQ(street->LastKeep, 0);
    day->Admit(Arrival(2));
    EXPECT_EQ(street->LastKeep, balance->Data().MinimumAmbientPedestrians);
    EXPECT_DOUBLE_EQ(street->LastApproachSeconds, balance->Data().PedestrianMaxApproachSeconds);
    // Three customers were admitted but only two requests were made, so a true answer from
    // NeedsTutorialFirstCustomer does not by itself cause one.
    EXPECT_EQ(street->TutorialRequests, 2);
}

TEST_F(CustomerEntityWorldTest, ShelfRefreshFollowsPointsMovedMoreThanTenMillimetres) {
    const auto moving = UseWorld<MovingShelfWorld>();
    day->Open(1);
    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::GoingToShelf));

    // A shift from 1000 to 1009 stays within the tolerance and publishes nothing.
    moving->OffsetX = 9;
    const auto quiet = CustomerCommits(Run(2));
    EXPECT_TRUE(quiet.empty());
    // The distance is measured from the committed 1000, not from the 1009 seen in the steps
    // before: against 1009 the move would be 2 mm and no commit would follow.
    moving->OffsetX = 11;
    const auto moved = CustomerCommits(Run(1));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].Customer->TargetXMillimeters, 1011);

    // While targets are not ready, shelf customers stand still.
    moving->OffsetX = 0;
    moving->Ready = false;
    // Read before the five steps. An unchanged value afterwards shows that the walking time itself
    // is paused, not merely that no commit was published.
    const auto remaining = authority->FindBehavior(id)->RemainingMilliseconds;
    EXPECT_TRUE(CustomerCommits(Run(5)).empty());
    EXPECT_EQ(authority->FindBehavior(id)->RemainingMilliseconds, remaining);
}

TEST_F(CustomerEntityWorldTest, CustomersAtOneShelfFollowItsPointTogetherAndAnewEachStep) {
    const auto moving = UseWorld<MovingShelfWorld>();
    day->Open(1);
    const auto first = Arrival(0);
    const auto second = Arrival(1);
    day->Admit(first);
    day->Admit(second);
    ASSERT_TRUE(RunUntil(IdOf(first), Phase::GoingToShelf));
    ASSERT_EQ(Committed(IdOf(second)).Phase, Phase::GoingToShelf);
    // Both customers must share one target here, otherwise a single moved point could not show
    // that they follow together.
    ASSERT_EQ(authority->FindBehavior(IdOf(first))->Target, authority->FindBehavior(IdOf(second))->Target);

    // A step where the point stays within 10 mm, then one where it moved further: both customers follow in that
    // step, each to the point the world gives now.
    moving->OffsetX = 9;
    EXPECT_TRUE(CustomerCommits(Run(1)).empty());
    moving->OffsetX = 11;
    // An answer kept from the step before, 1009, would still lie within the tolerance and yield no
    // commits. Two commits at 1011 show that the world is asked again in this step and that both
    // customers get the new answer.
    const auto moved = CustomerCommits(Run(1));
    ASSERT_EQ(moved.size(), 2u);
    for (const auto& commit : moved) {
        EXPECT_EQ(commit.Customer->TargetXMillimeters, 1011) << commit.Customer->EntityId;
    }
    moving->Gone = true;  // and both look for another shelf once it is gone
    const auto gone = CustomerCommits(Run(1));
    EXPECT_EQ(gone.size(), 2u);
}

TEST_F(CustomerEntityWorldTest, ARestoredShelfCustomerRefreshesItsTargetAtTheFirstStep) {
    const auto moving = UseWorld<MovingShelfWorld>();
    day->Open(1);
    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    // The customer already stands at the shelf when the save is taken, so the return to
    // GoingToShelf below can only come from the restore.
    ASSERT_TRUE(RunUntil(id, Phase::InspectingShelf));
    const auto save = authority->CaptureSave();

    // The restored authority gets a day of its own with the same saved data, while balance and
    // world are shared with the first authority.
    auto restoredDay = std::make_shared<FakeCustomerEntityDay>();
    restoredDay->Save = day->Save;
    CustomerEntityAuthorityRuntime restored(restoredDay, balance, world);
    restored.RestoreSave(save);
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry next(std::nullopt, 4, 30.0, 2048, 4194304);
    restored.Register(&next);
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver nextDriver(next);
    restoredDay->Step(50);
    const auto commits = CustomerCommits(nextDriver.Tick().Commits);
    // The offset is still 0 and X stays 1000, so this commit comes from the refresh that a restore
    // asks for, not from a point that moved beyond the tolerance.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Customer->Phase, Phase::GoingToShelf);  // walks to the same point again
    EXPECT_EQ(commits[0].Customer->TargetXMillimeters, 1000);
    // The flag is cleared by the first step, so the forced refresh happens once per restore.
    EXPECT_FALSE(restored.FindBehavior(id)->RefreshRestoredShelfTarget);
}

TEST_F(CustomerEntityWorldTest, ATakePlanWithoutEventsIsAProgrammingError) {
    class NoEventTakeWorld final : public FakeCustomerWorld {
    public:
        // Reports success but hands back a plan that changes nothing, which breaks the rule that a
        // taken unit comes with an inventory change.
        bool TryPlanTakeOne(std::string_view, const CustomerShelfTarget&, std::optional<Plan>& plan,
                            std::string&) override {
            plan = Plan::AcceptNoChange();
            return true;
        }
    };
    UseWorld<NoEventTakeWorld>();
    day->Open(1);
    day->Admit(Arrival(0));
    std::string error;
    // Steps run one at a time because the step in which the customer takes a unit is not fixed.
    // The loop ends at the first error; if 400 steps pass without one, `error` stays empty and the
    // comparison below fails.
    for (int i = 0; i < 400 && error.empty(); ++i) {
        try {
            Run(1);
        } catch (const Foundation::InvalidOperationError& failure) {
            error = failure.what();
        }
    }
    EXPECT_EQ(error, "A customer transaction dependency must be an accepted state-changing plan.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
