/*
 * Checks who may manage the store and sell its buildings, and which command plans gain a
 * management notice. Each test builds a room on the fixture's directory and questions the store of
 * the host, whose answers carry authority; the first also asks a guest's store what it knows of
 * its own right.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/crypto/random.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Pellowick::Server::Commands::AuthorityCommandPlan;
using Pellowick::Server::Commands::AuthorityCommandRejection;

class StoreRoomManagementTest : public ::testing::Test {
protected:
    // The room is a local of the test body, so it is already destroyed when its directory is
    // removed here.
    void TearDown() override { std::filesystem::remove_all(directory); }

    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-management-" + Crypto::NewRandomHexId128());
};

TEST_F(StoreRoomManagementTest, OnlyTheHostAndItsSellersMayManageAndTheGuestLearnsItsRight) {
    Testing::Room room(directory);
    auto& guest = room.Join();
    auto* host = room.Host->Store();
    const std::string hostId = room.Host->Composition()->Router()->LocalPlayerId();
    const std::string guestId = guest.Composition()->Router()->LocalPlayerId();
    // Each store is told its own player id before the questions about the local player are asked.
    guest.Store()->RefreshLocalPlayerId(guestId);
    host->RefreshLocalPlayerId(hostId);

    EXPECT_TRUE(host->CanManageStoreAuthority(hostId));
    EXPECT_FALSE(host->CanManageStoreAuthority(guestId));
    // An empty player id gets no right, even from the host.
    EXPECT_FALSE(host->CanSellBuildingsAuthority(""));
    EXPECT_FALSE(guest.Store()->CanManageStoreAuthority(guestId)) << "a guest holds no authority";
    EXPECT_TRUE(host->CanLocalSellBuildings());
    EXPECT_FALSE(guest.Store()->CanLocalSellBuildings());

    room.GrantSelling();
    EXPECT_TRUE(host->CanSellBuildingsAuthority(guestId));
    // The host's answer changes at once, while the guest learns of it through replication, so the
    // room has to be stepped.
    EXPECT_TRUE(room.StepUntil([&] { return guest.Store()->CanLocalSellBuildings(); }));
    EXPECT_FALSE(guest.Store()->CanManageStoreAuthority(guestId));
}

TEST_F(StoreRoomManagementTest, OnlyAnAcceptedPlanWithEventsGainsTheNotice) {
    Testing::Room room(directory);
    auto* host = room.Host->Store();
    const Networking::Protocol::DomainEventRecord change{700, 1, "{}"};
    const auto accepted = AuthorityCommandPlan::Accept(AuthorityCommandPlan::NoMutation(), {change});
    const auto noticed = host->WithManagementNotice(accepted, "guest-1", "调整了价格");
    // One event goes in and two come out: the original stays first and the notice is appended with
    // type 653.
    ASSERT_EQ(noticed.Events().size(), 2U);
    EXPECT_EQ(noticed.Events().front(), change);
    EXPECT_EQ(noticed.Events().back().TypeId, 653);
    EXPECT_NE(noticed.Events().back().Payload->find("调整了价格"), std::string::npos);

    // Neither plan carries events, so both have to come back without a notice and with their
    // verdict unchanged.
    const struct {
        const char* Name;
        AuthorityCommandPlan Plan;
    } unchanged[] = {
        {"rejected", AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied, "no")},
        {"no change", AuthorityCommandPlan::AcceptNoChange()},
    };
    for (const auto& row : unchanged) {
        const auto plan = host->WithManagementNotice(row.Plan, "guest-1", "调整了价格");
        EXPECT_EQ(plan.Accepted(), row.Plan.Accepted()) << row.Name;
        EXPECT_TRUE(plan.Events().empty()) << row.Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
