// A host and a guest in one room: the host's customer authority admits a planned customer, a coupon's customer and a
// flyer's recruit and forces a queued customer out; both devices' replicas follow every commit without a resync.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Shared;
using Runtime::Testing::RouterRoom;
using Server::CustomerEntityArrival;
using Server::Testing::CustomerEntityFixture;
using Server::Testing::FakeCustomerEntityDay;
using Server::Testing::FakeCustomerWorld;
using Server::Testing::FakeStreet;

// The world's own events (a shelf take, a sale, a street admission) are mirrored by their features; here they
// only need to be accepted.
class AcceptingApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit AcceptingApplier(std::uint16_t type) : _type(type) {}
    std::uint16_t EventTypeId() const override { return _type; }
    std::uint16_t SchemaVersion() const override { return 1; }
    Pellowick::Client::Replication::UndoAction Apply(std::string_view) override { return [] {}; }

private:
    std::uint16_t _type;
};

// Run twice: the host's replica reading every commit, and taking its own authority's commits from the echo.
class CustomerEntityRoomTest : public ::testing::TestWithParam<bool> {};

TEST_P(CustomerEntityRoomTest, ForcedExitsCouponsAndFlyersReachTheGuestWithoutAResync) {
    const bool echoed = GetParam();
    // Declared before the room: the authority and the replicas' handlers outlive the runtimes.
    auto day = std::make_shared<FakeCustomerEntityDay>();
    auto world = std::make_shared<FakeCustomerWorld>();
    world->Prices = {{CustomerEntityFixture::Milk, 900}};
    world->Markets = {{CustomerEntityFixture::Milk, 1000}};
    world->Costs = {{CustomerEntityFixture::Milk, 400}};
    world->Shelves = {{CustomerEntityFixture::Milk,
                       {"shelf.a", "lane.a", CustomerEntityFixture::Milk, {1000, 0, 2000}}}};
    auto street = std::make_shared<FakeStreet>();
    street->OfferOrdinary = false;
    street->OfferSpecific = {"pedestrian.7"};
    day->Recruit = CustomerEntityFixture::Arrival(0);
    Server::CustomerEntityAuthorityRuntime authority(day, CustomerEntityFixture::DefaultBalance(), world);
    authority.BindStreetAdmissions(street);
    auto echo = std::make_shared<CustomerCommitEcho>();

    std::map<std::string, std::shared_ptr<CustomerEntityReplica>> replicas;
    std::map<std::string, int> snapshots;
    std::vector<Foundation::Subscription> subscriptions;
    RouterRoom room;
    room.ExtraReplicas = [&](const std::string& member,
                             Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        auto replica = std::make_shared<CustomerEntityReplica>();
        replica->Register(&registry);
        if (echoed && member == RouterRoom::HostId) {
            authority.EchoCommitsTo(echo);
            replica->TakeLocalCommitsFrom(echo);
        }
        subscriptions.push_back(replica->SnapshotApplied().Subscribe([&snapshots, member] { ++snapshots[member]; }));
        replicas[member] = replica;
        CheckoutStationReplica::Create()->Register(&registry);
        for (const std::uint16_t type : {FakeCustomerWorld::TakeEventTypeId, FakeCustomerWorld::CheckoutEventTypeId,
                                         FakeStreet::AdmissionEventTypeId}) {
            registry.RegisterEventApplier(std::make_shared<AcceptingApplier>(type));
        }
    };
    auto& host = room.AddHost();
    auto server = host.Composition->Server();
    authority.Register(server.get());
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));
    const std::uint32_t joined = authority.StateRevision();

    // The customer day's steps run beside the room's frames.
    const auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
            day->Step(50);
            room.StepFor(0.05);
        }
    };
    const auto same = [&] {
        const auto expected = authority.CaptureSnapshot();
        for (const auto& [name, replica] : replicas) {
            if (replica->StateRevision() != expected.StateRevision ||
                replica->Capture().ActiveCustomers != expected.ActiveCustomers) {
                return false;
            }
        }
        return true;
    };
    const auto enqueue = [&](const Server::CustomerEntityAuthorityRuntime::Plan& plan, const char* cause) {
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        server->Commands().EnqueueSystemPlan(cause, plan);
        room.StepFor(0.1);
    };

    day->Open(1);
    run(0.5);
    const auto first = CustomerEntityFixture::Arrival(0);
    const auto second = CustomerEntityFixture::Arrival(1);
    day->Admit(first);
    run(0.1);
    day->Admit(second);
    run(20);
    ASSERT_TRUE(room.StepUntil(same, 5.0));
    ASSERT_EQ(replicas["guest1"]->ActiveCount(), 2);

    // A coupon's customer and a flyer's recruit, each as one system plan.
    day->Recruit = CustomerEntityFixture::Arrival(2);
    enqueue(authority.PlanPromotedCustomer(), "coupon-customers");
    enqueue(authority.PlanRecruitPedestrian("pedestrian.7"), "flyer-recruit");
    ASSERT_TRUE(room.StepUntil(same, 5.0));
    ASSERT_EQ(replicas["guest1"]->ActiveCount(), 4);
    bool promoted = false;
    bool recruited = false;
    for (const auto& customer : replicas["guest1"]->Capture().ActiveCustomers) {
        promoted |= customer.AdPromoted;
        recruited |= customer.AdmissionOrigin && customer.AdmissionOrigin->PedestrianId == "pedestrian.7";
    }
    EXPECT_TRUE(promoted);
    EXPECT_TRUE(recruited);

    // The first customer waits at the counter nobody serves: it is forced out, the second moves up, and both
    // devices follow its walk out and its departure.
    std::optional<CustomerEntityStateDto> queued;
    ASSERT_TRUE(authority.TryCaptureCustomer(CustomerEntityFixture::IdOf(first), queued));
    ASSERT_EQ(queued->Phase, CustomerActivityPhase::WaitingForCheckout);
    room.StepUntil([&] { return server->Commands().QueuedSystemPlanCount() == 0 &&
                                authority.StateRevision() == authority.ReservedRevision(); },
                   2.0);
    enqueue(authority.PlanForceEndShopping(CustomerEntityFixture::IdOf(first),
                                           CustomerForcedExitReason::SettlementDeadline),
            "closing-exit");
    run(15);
    ASSERT_TRUE(room.StepUntil(same, 5.0));
    EXPECT_FALSE(authority.FindBehavior(CustomerEntityFixture::IdOf(first)));
    for (const auto& [name, replica] : replicas) {
        SCOPED_TRACE(name);
        EXPECT_EQ(replica->CaptureSales(), authority.CaptureSales());
        EXPECT_EQ(replica->CaptureSales().ForcedExitCustomers, 1);
        EXPECT_EQ(snapshots[name], 1) << "only the joining snapshot: no resync";
    }
    for (const auto& name : {std::string(RouterRoom::HostId), std::string("guest1")}) {
        auto& client = room.Member(name).Client();
        EXPECT_EQ(client.LastProtocolError(), "") << name;
        EXPECT_FALSE(client.Replication().LastFault()) << name;
    }
    // With the echo the host read none of its own commits back.
    EXPECT_EQ(echo->Taken(), echoed ? authority.StateRevision() - joined : 0U);
}

INSTANTIATE_TEST_SUITE_P(HostReplica, CustomerEntityRoomTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Echoed" : "Read"; });

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
