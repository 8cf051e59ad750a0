// The street of a host without a scene, and the customers' admissions over the street authority.

#include "features/customers/street/server/headless_street_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/customers/street/server/street_customer_admissions.hpp"
#include "features/customers/street/server/street_population_authority.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

using Shared::StreetPoint;

// Runs the street authority over the headless world on a started server, in steps taken by hand.
// The usable route is 20 m long and walked at 2 m/s, so a pedestrian needs about 10 s, or 100
// default steps, from end to end.
class HeadlessStreetTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessStreetPopulationWorld::Settings settings;
        settings.HostId = "host";
        settings.MaximumPedestrians = 2;
        settings.SpawnIntervalSeconds = 1.0f;
        settings.WalkSpeed = 2.0f;
        settings.Routes = {{{-10, 0, 8}, {10, 0, 8}}, {{-10, 0, 9}}};  // the second has no end: never used
        world = std::make_shared<HeadlessStreetPopulationWorld>(settings);
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        street = std::make_unique<StreetPopulationAuthority>(server.get(), world);
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
    }
    // The milliseconds reach only the street; the driver ticks once per step, whatever its length.
    void Step(std::int32_t milliseconds = 100) {
        street->Tick(milliseconds);
        (void)driver->Tick();
    }

    // Members are destroyed from the bottom up, so the driver and the street authority, which were
    // both given the server, go before it does.
    std::shared_ptr<HeadlessStreetPopulationWorld> world;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<StreetPopulationAuthority> street;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

TEST_F(HeadlessStreetTest, PedestriansComeAndGoWithNoCameraToHideFrom) {
    std::vector<StreetPoint> path;
    EXPECT_TRUE(world->TryBuildRoute(0, true, path));
    EXPECT_EQ(path, (std::vector<StreetPoint>{{10, 0, 8}, {-10, 0, 8}}));
    // Route 1 is configured but has a single corner; route 2 is past the last index.
    EXPECT_FALSE(world->TryBuildRoute(1, false, path));
    EXPECT_FALSE(world->TryBuildRoute(2, false, path));
    EXPECT_TRUE(world->IsConcealed({0, 0, 8}));

    bool spawned = false;
    bool removed = false;
    // 400 steps are 40 s, enough for a spawn, the 10 s walk and the departure.
    for (int i = 0; i < 400 && !(spawned && removed); ++i) {
        const auto before = street->Count();
        Step();
        // The counts are compared around a single step, so a spawn and a departure in the same
        // step cancel out and the loop waits for the next change.
        spawned |= street->Count() > before;
        removed |= street->Count() < before;
    }
    EXPECT_TRUE(spawned);
    EXPECT_TRUE(removed) << "a pedestrian at the end of its route leaves";
    EXPECT_LE(street->Count(), 2u);
}

TEST_F(HeadlessStreetTest, CustomersAreAdmittedFromTheStreetThroughTheAdapter) {
    EXPECT_THROW(StreetCustomerAdmissions(nullptr), Foundation::ArgumentNullError);
    StreetCustomerAdmissions admissions(street.get());
    // This loop has no step limit and relies on the street spawning someone, which it can do
    // because every point counts as concealed.
    while (street->Count() == 0) {
        Step();
    }
    const auto walker = street->Capture().front();
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<Commands::AuthorityCommandPlan> plan;
    ASSERT_TRUE(admissions.TryPlanSpecificAdmission(walker.Id, {0, 0, 0}, origin, plan));
    EXPECT_EQ(origin.PedestrianId, walker.Id);
    ASSERT_TRUE(plan && plan->Accepted());
    // This call is given no id and writes its own choice into origin, so the reservation is
    // checked by origin.PedestrianId and not by walker.Id.
    ASSERT_TRUE(admissions.TryPlanAdmission({0, 0, 0}, 1200, 60.0, 0, origin, plan));
    admissions.ReserveAdmission(origin);
    EXPECT_TRUE(street->IsReserved(origin.PedestrianId));
    // Reserving again, or a pedestrian gone, is left to the admission plan's own check.
    EXPECT_NO_THROW(admissions.ReserveAdmission(origin));
    EXPECT_NO_THROW(admissions.ReserveAdmission({"pedestrian.none", 0, 0, 0, 0}));
    EXPECT_FALSE(admissions.TryPlanTutorialAdmission({0, 0, 0}, origin, plan));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server
