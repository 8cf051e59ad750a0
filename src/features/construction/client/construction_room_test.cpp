/*
 * Plays whole construction sessions with a host and one guest on an in-process network and checks
 * that both devices end up showing what the authority holds. The fixture starts the host and joins
 * the guest before each test. A test sends a command through a device's Client, waits for the
 * answer with that request id, then steps the room until the mirrors agree. The second wait is
 * needed because an answer to the sender does not prove that the other device has caught up. Time
 * moves only while the room is stepped.
 */
#include <gtest/gtest.h>

#include "features/construction/client/testing/construction_room_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Client {
namespace {

using Shared::GridPoseDto;
using Testing::ConstructionDevice;
using Testing::ConstructionRouterRoom;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";
// In the same unit as the room's starting cash, so one shelf takes 10,000,000 down to 9,940,000.
constexpr std::int64_t ShelfPrice = 60000;

class ConstructionRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.StartHost();
        // A fatal assertion in a helper returns only from that helper, so SetUp has to look for
        // it. Stopping here leaves guest null, which the tests assert on first.
        if (HasFatalFailure()) {
            return;
        }
        guest = &room.JoinGuest("guest1");
    }

    // Both mirrors show the same buildings, leases, progress and cash as the authority.
    void ExpectAgreement() {
        const auto snapshot = room.Authority.CaptureSnapshot();
        for (ConstructionDevice* device : {&room.Host(), guest}) {
            EXPECT_EQ(device->Replica->Capture(), snapshot) << device->Name;
            EXPECT_EQ(device->Cash(), room.Economy.GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary))
                << device->Name;
        }
    }

    // The silent form of ExpectAgreement, for use as a StepUntil condition: a mirror that is still
    // behind makes it false without failing the test. It does not compare cash.
    bool Agreed() {
        const auto snapshot = room.Authority.CaptureSnapshot();
        return room.Host().Replica->Capture() == snapshot && guest->Replica->Capture() == snapshot;
    }

    std::optional<ConstructionCommandResult> Place(ConstructionDevice& device, GridPoseDto pose) {
        // The id is kept because the answer is matched by it. The result is empty if no answer
        // comes within the room's default 20 seconds of stepping.
        const auto id = room.NextRequestId();
        device.Client->Place(Shared::PlaceBuildableRequest{id, Shelf, std::move(pose)});
        return room.AwaitResult(device, id);
    }

    ConstructionRouterRoom room;
    // Owned by the room's device list; this is only a pointer into it.
    ConstructionDevice* guest = nullptr;
};

TEST_F(ConstructionRoomTest, HostBuildsMovesAndSellsAndEveryDeviceAgrees) {
    ASSERT_NE(guest, nullptr);
    const auto placed = Place(room.Host(), GridPoseDto("store.main", 10, 0, 0));
    ASSERT_TRUE(placed && placed->Succeeded) << (placed ? placed->Detail : "no answer");
    ASSERT_TRUE(room.StepUntil([&] { return Agreed(); }));
    ExpectAgreement();
    EXPECT_EQ(guest->Cash(), 10'000'000 - ShelfPrice);
    // The store held no buildings before, so the first entry in the guest's mirror is the shelf
    // just placed.
    const std::string id = guest->Replica->Instances().begin()->first;

    const auto moveId = room.NextRequestId();
    room.Host().Client->Move(Shared::MoveBuildableRequest{"", moveId, id, GridPoseDto("store.main", -10, 4, 1)});
    ASSERT_TRUE(room.AwaitResult(room.Host(), moveId)->Succeeded);
    ASSERT_TRUE(room.StepUntil([&] { return Agreed(); }));
    EXPECT_EQ(guest->Replica->TryGet(id)->Pose, GridPoseDto("store.main", -10, 4, 1));

    const auto sellId = room.NextRequestId();
    room.Host().Client->Sell(Shared::SellBuildableRequest{"", sellId, id});
    ASSERT_TRUE(room.AwaitResult(room.Host(), sellId)->Succeeded);
    ASSERT_TRUE(room.StepUntil([&] { return Agreed() && guest->Replica->Instances().empty(); }));
    ExpectAgreement();
    // The sale returns 60 percent: 60,000 * 60 / 100 is 36,000, leaving 9,976,000. The
    // multiplication must come first, as 60 / 100 in integers is 0.
    EXPECT_EQ(guest->Cash(), 10'000'000 - ShelfPrice + ShelfPrice * 60 / 100);
}

TEST_F(ConstructionRoomTest, GuestBuildsOnlyWithPermission) {
    ASSERT_NE(guest, nullptr);
    bool permitted = false;
    // The callback captures permitted by reference, so setting the flag later changes the answer
    // without installing a new callback.
    room.Authority.SetManagementAuthorization(
        [&](std::string_view player) { return player == ConstructionRouterRoom::HostId || permitted; });
    const auto refused = Place(*guest, GridPoseDto("store.main", 10, 0, 0));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->Succeeded);
    EXPECT_EQ(refused->Detail, "需要房主开启管理权限");
    // Reason codes arrive through a different subscription from the results AwaitResult waits on,
    // so the list is checked before back() reads it.
    ASSERT_FALSE(guest->ReasonCodes.empty());
    EXPECT_EQ(guest->ReasonCodes.back(), 7);
    // The refused order cost nothing.
    EXPECT_EQ(guest->Cash(), 10'000'000);

    permitted = true;
    const auto built = Place(*guest, GridPoseDto("store.main", 10, 0, 0));
    ASSERT_TRUE(built && built->Succeeded) << (built ? built->Detail : "no answer");
    ASSERT_TRUE(room.StepUntil([&] { return Agreed() && room.Host().Replica->Instances().size() == 1; }));
    ExpectAgreement();
}

TEST_F(ConstructionRoomTest, LeasesKeepTwoPlayersOffOneBuildingAndRunOut) {
    ASSERT_NE(guest, nullptr);
    ASSERT_TRUE(Place(room.Host(), GridPoseDto("store.main", 10, 0, 0))->Succeeded);
    ASSERT_TRUE(room.StepUntil([&] { return Agreed(); }));
    const std::string id = room.Host().Replica->Instances().begin()->first;

    const auto take = room.NextRequestId();
    room.Host().Client->MovePreview(Shared::ConstructionMovePreviewRequest{take, id, "lease.host", true, false});
    ASSERT_TRUE(room.AwaitResult(room.Host(), take)->Succeeded);
    // Waits until the guest's own mirror shows the lease, so the guest's commands below are
    // refused although it already knows of it.
    ASSERT_TRUE(room.StepUntil([&] { return guest->Replica->IsMoving(id); }));

    const auto steal = room.NextRequestId();
    guest->Client->MovePreview(Shared::ConstructionMovePreviewRequest{steal, id, "lease.guest", true, false});
    EXPECT_EQ(room.AwaitResult(*guest, steal)->Detail, "其他玩家正在移动此建筑。");
    // A plain move without a lease request is blocked as well, with a message of its own.
    const auto move = room.NextRequestId();
    guest->Client->Move(Shared::MoveBuildableRequest{"", move, id, GridPoseDto("store.main", -10, 0, 0)});
    EXPECT_EQ(room.AwaitResult(*guest, move)->Detail, "建筑正在被其他移动操作使用。");

    // The lease runs out on the host's clock and every device hears of it.
    room.Authority.TickMovePreviews(Server::ConstructionAuthorityRuntime::PreviewLeaseMilliseconds);
    // Expiry happens on the authority, so both mirrors need stepped frames before they drop the
    // lease.
    ASSERT_TRUE(room.StepUntil([&] { return !guest->Replica->IsMoving(id) && !room.Host().Replica->IsMoving(id); }));
    const auto after = room.NextRequestId();
    guest->Client->Move(Shared::MoveBuildableRequest{"", after, id, GridPoseDto("store.main", -10, 0, 0)});
    // The same move to the same pose was refused above; only the lease stood in its way.
    EXPECT_TRUE(room.AwaitResult(*guest, after)->Succeeded);
    ASSERT_TRUE(room.StepUntil([&] { return Agreed(); }));
}

TEST_F(ConstructionRoomTest, BuyingAnExpansionOpensItOnEveryDevice) {
    ASSERT_NE(guest, nullptr);
    const auto buy = room.NextRequestId();
    room.Host().Client->PurchaseExpansion(Shared::PurchaseExpansionRequest{buy, 1});
    ASSERT_TRUE(room.AwaitResult(room.Host(), buy)->Succeeded);
    // Expansion is optional, so it is tested for a value before its count is read.
    ASSERT_TRUE(
        room.StepUntil([&] { return guest->Replica->Expansion() && guest->Replica->Expansion()->OpenedCount == 1; }));
    ExpectAgreement();
    // The expansion cost 300,000, leaving 9,700,000.
    EXPECT_EQ(guest->Cash(), 10'000'000 - 300000);
    ASSERT_TRUE(Place(*guest, GridPoseDto("store.main", 0, 12, 0))->Succeeded);

    // A command that cannot be sent is answered at once.
    const std::size_t before = guest->Results.size();
    guest->Client->Place(Shared::PlaceBuildableRequest{" ", Shelf, GridPoseDto("store.main", 0, 0, 0)});
    // There is no stepping between the call and this check: the result is delivered during Place
    // itself and carries the blank request id back.
    ASSERT_EQ(guest->Results.size(), before + 1);
    EXPECT_EQ(guest->Results.back(), (ConstructionCommandResult{" ", false, "建造命令当前无法发送。"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Client
