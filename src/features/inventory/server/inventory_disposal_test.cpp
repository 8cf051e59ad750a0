/*
 * Checks how boxes are thrown into a bin, both a single box that p1 carries and all empty boxes on
 * the cart p1 drives. Most tests build a small world, send an encoded dispose request as p1, then
 * compare the answer, its commits and the authority's state with what is expected. A request for a
 * carried box quotes the box and carry revisions, so the pickup has to come before the request is
 * made. The refusal tables start from a valid request or world, change it, and compare full
 * captures to show that nothing moved. The last test calls the authority directly to check the
 * published event.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

constexpr auto DisposeType = InventoryWireContract::DisposeBoxCommandTypeId;

class InventoryDisposalTest : public InventoryAuthorityFixture {
public:
    // p1 holds "box.loose" with `quantity` units.
    void HoldLooseBox(std::int32_t quantity, std::uint32_t revision = 1) {
        auto world = SmallWorld();
        // Relies on box.loose being the first box in SmallWorld.
        world.Boxes[0].RemainingQuantity = quantity;
        world.Boxes[0].Revision = revision;
        Build(world);
        // The pickup raises the box's revision by one, so the box ends one above `revision`.
        ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
    }
    Shared::DisposeBoxRequestDto Request(const std::string& box = "box.loose", const std::string& bin = "bin.1") {
        Shared::DisposeBoxRequestDto request;
        request.RequestId = NextRequestId();
        request.BoxEntityId = box;
        request.BinEntityId = bin;
        // Both revisions are read from the current state, so call this after the pickup; a request
        // made earlier would be refused as stale.
        request.ExpectedBoxRevision = Revision(box);
        request.ExpectedCarryRevision = CarryRevision("p1");
        return request;
    }
    Answer Dispose(const Shared::DisposeBoxRequestDto& request) { return Send("p1", DisposeType, Encode(request)); }
};

TEST_F(InventoryDisposalTest, CarriedEmptyBoxIsThrownAway) {
    HoldLooseBox(0);
    // Counted after the pickup, so the later drop by one is due to the disposal alone.
    const auto count = physics->Count();
    const auto request = Request();
    const auto answer = Dispose(request);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commits = answer.Inventory();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::BoxDisposed);
    EXPECT_EQ(commits[0].RequestId, request.RequestId);
    // Empty hands at carry revision 2: the pickup was the first change and the disposal the
    // second.
    EXPECT_EQ(commits[0].CarrySlot, Carry("p1", "", "", 2));
    EXPECT_EQ(commits[0].RemovedBoxEntityId, std::optional<std::string>("box.loose"));
    EXPECT_EQ(commits[0].DisposalBinEntityId, std::optional<std::string>("bin.1"));
    // The commit names the removed box by id only, since no box state is left to send.
    EXPECT_FALSE(commits[0].Box);
    EXPECT_FALSE(FindBox("box.loose"));
    EXPECT_EQ(physics->Count(), count - 1);
    EXPECT_EQ(authority->GetCarry("p1"), Carry("p1", "", "", 2));
}

// The two hooks cover different boxes. The permission hook decides whether a box with goods may
// go, and the anywhere hook lifts the distance limit for empty boxes only, so 5 units from afar
// are refused even with both hooks on.
TEST_F(InventoryDisposalTest, PermissionAndDistanceHooksDecideWhatMayBeThrownAway) {
    struct Case {
        const char* Name;
        std::int32_t Quantity;
        bool Manager;
        bool Anywhere;
        InventoryPositionDto At;
        std::string Refusal;  // empty when accepted
    };
    const InventoryPositionDto near{0.0f, 0.0f, 0.0f};
    const InventoryPositionDto far{0.0f, 0.0f, 16.0f};  // 11 m from the bin
    const std::vector<Case> cases{
        {"goods without permission", 5, false, false, near, "需要房主开启管理权限"},
        {"goods with permission", 5, true, false, near, ""},
        {"goods far away even with the anywhere hook", 5, true, true, far,
         "Player is too far from the disposal target."},
        {"empty far away", 0, false, false, far, "Player is too far from the disposal target."},
        {"empty far away with the anywhere hook", 0, false, true, far, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HoldLooseBox(c.Quantity);
        authority->SetCanDiscardStockedBox([&](std::string_view) { return c.Manager; });
        authority->SetCanDiscardEmptyBoxAnywhere([&](std::string_view) { return c.Anywhere; });
        // Moved only after the pickup, so distance affects the disposal and not the pickup.
        positions->Positions["p1"] = c.At;
        const auto answer = Dispose(Request());
        if (c.Refusal.empty()) {
            EXPECT_TRUE(answer.Accepted()) << answer.Result.Reason;
        } else {
            ExpectRejected(answer, AuthorityCommandRejection::PermissionDenied, c.Refusal);
        }
    }
}

// Each case spoils an otherwise valid request for a held, empty box, so the expected reason
// belongs to that change alone.
TEST_F(InventoryDisposalTest, RefusedDisposalsChangeNothing) {
    struct Case {
        const char* Name;
        std::function<void(Shared::DisposeBoxRequestDto&)> Change;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const std::vector<Case> cases{
        {"blank request id", [](auto& r) { r.RequestId = "\t"; }, invalid, "Inventory request is invalid."},
        {"unstable box id", [](auto& r) { r.BoxEntityId = ""; }, invalid, "Inventory request is invalid."},
        {"unstable bin id", [](auto& r) { r.BinEntityId = "bin\n"; }, invalid, "Inventory request is invalid."},
        {"unknown box", [](auto& r) { r.BoxEntityId = "box.none"; }, invalid, "Inventory entity does not exist."},
        {"unknown bin", [](auto& r) { r.BinEntityId = "bin.9"; }, invalid, "Inventory entity does not exist."},
        {"stale box revision", [](auto& r) { ++r.ExpectedBoxRevision; }, AuthorityCommandRejection::Conflict,
         "Carry slot or box revision changed."},
        {"stale carry revision", [](auto& r) { --r.ExpectedCarryRevision; }, AuthorityCommandRejection::Conflict,
         "Carry slot or box revision changed."},
        {"box not held",
         [](auto& r) {
             // The revision is set to match the other box as well; otherwise the stale-revision
             // check could answer in place of the holding check.
             r.BoxEntityId = "box.stack.2";
             r.ExpectedBoxRevision = 1;
         },
         AuthorityCommandRejection::PermissionDenied, "Player does not hold this box."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HoldLooseBox(0);
        auto request = Request();
        c.Change(request);
        // Captured after the pickup, so the comparison covers only what the refused request might
        // have changed.
        const auto before = authority->Capture();
        ExpectRejected(Dispose(request), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
    }
    // "null" is well-formed JSON without a request in it and gets the general refusal, while an
    // array gets the JSON one.
    ExpectRejected(Send("p1", DisposeType, "null"), invalid, "Inventory request is invalid.");
    ExpectRejected(Send("p1", DisposeType, "[1]"), invalid, "Inventory request JSON is invalid.");

    // The pickup takes the revision from 4294967294 to 4294967295, the largest 32-bit value.
    // Disposal would need one more, so it is refused and the number does not wrap to 0.
    HoldLooseBox(0, 4294967294u);  // the pickup used the last revision
    ExpectRejected(Dispose(Request()), AuthorityCommandRejection::Conflict, "Revision exhausted.");
}

TEST_F(InventoryDisposalTest, EmptyingTheCartRemovesEmptyBoxesAndClosesTheEvenColumn) {
    auto world = SmallWorld();
    // Fills slots 0 to 4. Boxes 0 and 2 are empty and the others hold 7 units, so both removals
    // fall in the even column and the odd one has nothing to close.
    for (const auto index : {0, 1, 2, 3, 4}) {
        world = WithSlottedBox(world, "cart." + std::to_string(index), InventoryWireContract::CartSlot(index),
                               index == 0 || index == 2 ? 0 : 7);
    }
    Build(world);
    authority->SetDrivenCartCapacity([](std::string_view) { return 6; });
    Shared::DisposeBoxRequestDto request;
    // A cart request names no box and leaves the box revision unset; the refusal test below shows
    // that setting either is invalid.
    request.EmptyCart = true;
    request.RequestId = "empty-cart";
    request.BinEntityId = "bin.1";

    const auto answer = Dispose(request);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    // Removal and move arrive together in one commit that holds two inventory commits, the removal
    // first.
    ASSERT_EQ(answer.Commits.size(), 1u);
    const auto commits = answer.Inventory();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::CartEmptyBoxesDisposed);
    EXPECT_EQ(commits[0].RemovedBoxEntityIds, (std::vector<std::string>{"cart.0", "cart.2"}));
    EXPECT_EQ(commits[0].DisposalBinEntityId, std::optional<std::string>("bin.1"));
    EXPECT_EQ(commits[1].Operation, InventoryOperationKind::StorageBoxMoved);
    // The move carries the request id of the disposal that caused it.
    EXPECT_EQ(commits[1].RequestId, "empty-cart");
    EXPECT_EQ(commits[1].Box->BoxEntityId, "cart.4");

    EXPECT_FALSE(FindBox("cart.0"));
    EXPECT_FALSE(FindBox("cart.2"));
    // Slots 0, 2 and 4 form one column. With 0 and 2 cleared, cart.4 drops straight to slot 0,
    // while slots 1 and 3 stay as they were.
    EXPECT_EQ(FindBox("cart.4")->BoxStorageSlotId, InventoryWireContract::CartSlot(0));
    EXPECT_EQ(FindBox("cart.1")->BoxStorageSlotId, InventoryWireContract::CartSlot(1));
    EXPECT_EQ(FindBox("cart.3")->BoxStorageSlotId, InventoryWireContract::CartSlot(3));

    // Nothing left to throw away: accepted without a commit.
    request.RequestId = "again";
    // The three boxes left hold 7 units each, so there is nothing empty to remove.
    const auto none = Dispose(request);
    EXPECT_TRUE(none.Accepted());
    EXPECT_TRUE(none.Commits.empty());
}

TEST_F(InventoryDisposalTest, RefusedCartDisposals) {
    struct Case {
        const char* Name;
        // Takes the test as well as the request, because some cases change the hooks, the hands or
        // the player's position.
        std::function<void(InventoryDisposalTest&, Shared::DisposeBoxRequestDto&)> Arrange;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    const auto denied = AuthorityCommandRejection::PermissionDenied;
    // No cart, a capacity of 7 and full hands all get the same refusal, while the capacity of 6
    // set below is accepted.
    const std::vector<Case> cases{
        {"a box named", [](auto&, auto& r) { r.BoxEntityId = "cart.0"; }, AuthorityCommandRejection::InvalidPayload,
         "Inventory request is invalid."},
        {"a box revision", [](auto&, auto& r) { r.ExpectedBoxRevision = 1; }, AuthorityCommandRejection::InvalidPayload,
         "Inventory request is invalid."},
        {"no cart", [](auto& t, auto&) { t.authority->SetDrivenCartCapacity({}); }, denied, "请先推车"},
        {"cart of 7 slots", [](auto& t, auto&) { t.authority->SetDrivenCartCapacity([](auto) { return 7; }); }, denied,
         "请先推车"},
        {"hands full", [](auto& t, auto&) { ASSERT_TRUE(t.Pickup("p1", "box.loose").Accepted()); }, denied, "请先推车"},
        {"stale carry revision", [](auto&, auto& r) { r.ExpectedCarryRevision = 3; },
         AuthorityCommandRejection::Conflict, "携带状态已变化"},
        {"unknown bin", [](auto&, auto& r) { r.BinEntityId = "bin.9"; }, AuthorityCommandRejection::InvalidPayload,
         "Inventory entity does not exist."},
        {"far from the bin",
         [](auto& t, auto&) {
             t.positions->Positions["p1"] = {0.0f, 0.0f, 16.0f};
         },
         denied, "请靠近垃圾桶"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cart holds one empty box, so without the case's change there would be something to
        // dispose of.
        Build(WithSlottedBox(SmallWorld(), "cart.0", InventoryWireContract::CartSlot(0), 0));
        authority->SetDrivenCartCapacity([](std::string_view) { return 6; });
        Shared::DisposeBoxRequestDto request;
        request.EmptyCart = true;
        request.RequestId = "empty-cart";
        request.BinEntityId = "bin.1";
        // Runs after the defaults are set, so a case can replace them.
        c.Arrange(*this, request);
        // Captured after Arrange because the full-hands case makes a real pickup, which would
        // otherwise look like a change made by the refused request.
        const auto before = authority->Capture();
        ExpectRejected(Dispose(request), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
    }
}

TEST_F(InventoryDisposalTest, CommitOutsideTheDeliveryStackIsPublishedUnchanged) {
    const auto box = FindBox("box.stack.1");
    // Builds a drop commit by hand and gives it to Accept, without going through a player command.
    auto commit = InventoryAuthorityRuntime::NewCommit("r", InventoryOperationKind::Drop, "p1", Carry("p1"), box);
    const auto plan = authority->Accept(commit, {});
    ASSERT_TRUE(plan.Accepted());
    // One commit must give one event. Its type and schema version are written as plain numbers, so
    // a change to either fails here.
    ASSERT_EQ(plan.Events().size(), 1u);
    EXPECT_EQ(plan.Events()[0].TypeId, 310);
    EXPECT_EQ(plan.Events()[0].SchemaVersion, 31);
    // The payload must equal the commit's own JSON text, which shows that nothing was added or
    // altered on the way out.
    EXPECT_EQ(plan.Events()[0].Payload, Networking::Protocol::Mapping::ToJsonText(commit));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
