/*
 * Drives the construction authority through place, move, sell, lease and expand commands and
 * checks the answer, the committed events, the cash and the state revision together. Most tests
 * send commands through a ConstructionRoom, which commits accepted ones; the stale-plan and
 * corridor tests call PlanPlace directly to look at a plan before or without its commit. Amounts
 * are in cents and a room starts with 10,000,000 unless its options say otherwise. Refusals are
 * expected to leave cash, revision and commits untouched, so several tests check those after the
 * reason text.
 */
#include <gtest/gtest.h>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/construction/server/testing/construction_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandRejection;
using Shared::GridPoseDto;
using Testing::ConstructionRoom;
using Testing::ConstructionRoomOptions;
using Texts = ConstructionAuthorityTexts;

constexpr std::uint16_t EconomyEvent = 311;
constexpr std::uint16_t ConstructionEvent = 330;
constexpr const char* Shelf = "buildable.shelf.ambient.basic";  // 600.00, refund 60 %
// In cents, so 60000 is the 600.00 above; a 60 % refund of it is 36000.
constexpr std::int64_t ShelfPrice = 60000;

GridPoseDto Store(std::int32_t x, std::int32_t z, std::int32_t turns = 0) {
    GridPoseDto pose("store.main", x, z, 0);
    pose.QuarterTurns = turns;  // as a client may send it
    return pose;
}

TEST(ConstructionAuthorityCommandsTest, PlacingSpendsTheCashInTheSameCommit) {
    ConstructionRoom room;
    // Seven quarter turns are one full turn plus three, so the stored pose below must hold 3.
    const auto placed = room.Place(Shelf, Store(10, 0, 7));
    ASSERT_TRUE(placed.Accepted()) << placed.Result.Reason;
    ASSERT_EQ(placed.Commits.size(), 1u);
    // The order matters too: the economy event comes before the construction event within the
    // single commit.
    EXPECT_EQ(ConstructionRoom::EventTypes(placed), (std::vector<std::uint16_t>{EconomyEvent, ConstructionEvent}));
    EXPECT_EQ(room.Cash(), 10'000'000 - ShelfPrice);
    const auto building = ConstructionRoom::PlacedInstance(placed);
    EXPECT_TRUE(building.InstanceId.starts_with("buildable."));
    // The generated id is the ten-character prefix plus 32 more characters, 42 in total.
    EXPECT_EQ(building.InstanceId.size(), std::string("buildable.").size() + 32);
    EXPECT_EQ(building.Pose, GridPoseDto("store.main", 10, 0, 3));  // turns kept as 0..3
    EXPECT_EQ(building.PaidCents, ShelfPrice);
    // The building read from the command's outcome must equal the one the authority now holds.
    EXPECT_EQ(room.Authority->TryGetBuildable(building.InstanceId), building);
    EXPECT_EQ(room.Authority->StateRevision(), 1u);

    // A free building makes no economy event.
    const auto stall = room.Place("buildable.begging.stall", GridPoseDto("street.begging", 10, -24, 0));
    ASSERT_TRUE(stall.Accepted()) << stall.Result.Reason;
    EXPECT_EQ(ConstructionRoom::EventTypes(stall), (std::vector<std::uint16_t>{ConstructionEvent}));

    // Too little money is the economy's answer, and nothing changes.
    ConstructionRoom poor(ConstructionRoomOptions{.Cash = ShelfPrice - 1});
    const auto refused = poor.Place(Shelf, Store(10, 0));
    EXPECT_FALSE(refused.Accepted());
    EXPECT_TRUE(refused.Commits.empty());
    EXPECT_EQ(poor.Authority->StateRevision(), 0u);
}

TEST(ConstructionAuthorityCommandsTest, RefusesBadAndHostileRequests) {
    ConstructionRoom room;
    // Left open after the Pose key on purpose: each case that uses it appends a pose object and
    // the brace that closes the request.
    const std::string place = R"({"RequestId":"r1","DefinitionId":")" + std::string(Shelf) + R"(","Pose":)";
    struct Case {
        std::string Payload;
        AuthorityCommandRejection Rejection;
        std::string_view Reason;
    };
    // The cases run from unreadable input to well-formed requests the layout refuses. Broken JSON
    // has its own text, while an empty or null payload shares the general one. Coordinates far out
    // of range, such as CellZ -10001, count as an invalid payload; a plausible cell that breaks a
    // placement rule, such as CellZ -19 on the entrance, is a conflict.
    const Case cases[] = {
        {"", AuthorityCommandRejection::InvalidPayload, Texts::PlaceInvalid},
        {"null", AuthorityCommandRejection::InvalidPayload, Texts::PlaceInvalid},
        {"{", AuthorityCommandRejection::InvalidPayload, Texts::InvalidJson},
        {R"({"RequestId":"r1","DefinitionId":"  "})", AuthorityCommandRejection::InvalidPayload, Texts::PlaceInvalid},
        {R"({"RequestId":"r1","DefinitionId":"buildable.nope"})", AuthorityCommandRejection::InvalidPayload,
         Texts::PlaceInvalid},
        {R"({"RequestId":" ","DefinitionId":"buildable.decor.plant"})", AuthorityCommandRejection::InvalidPayload,
         Texts::PlaceInvalid},
        {place + R"({"AreaId":"store.main","CellX":2147483647,"CellZ":0,"QuarterTurns":0}})",
         AuthorityCommandRejection::InvalidPayload, Texts::PlaceInvalid},
        {place + R"({"AreaId":"store.main","CellX":0,"CellZ":-10001,"QuarterTurns":0}})",
         AuthorityCommandRejection::InvalidPayload, Texts::PlaceInvalid},
        {place + R"({"AreaId":"store.main","CellX":0,"CellZ":-19,"QuarterTurns":0}})",
         AuthorityCommandRejection::Conflict, Texts::StorePassage},  // on the entrance
        {place + R"({"AreaId":"store.main","CellX":0,"CellZ":-17,"QuarterTurns":0}})",
         AuthorityCommandRejection::Conflict, Texts::StorePassage},  // on the reserved access
        {place + R"({"AreaId":"store.main","CellX":6,"CellZ":-18,"QuarterTurns":1}})",
         AuthorityCommandRejection::Conflict, "BlockedCell"},  // on the door panel
        {place + R"({"AreaId":"store.main","CellX":0,"CellZ":10,"QuarterTurns":0}})",
         AuthorityCommandRejection::Conflict, "OutOfBounds"},  // an expansion not bought
        {place + R"({"AreaId":"stockroom.yard","CellX":30,"CellZ":0,"QuarterTurns":0}})",
         AuthorityCommandRejection::Conflict, "UnknownArea"},
    };
    for (const auto& c : cases) {
        const auto outcome =
            room.SendText(ConstructionRoom::Host, Shared::ConstructionWireTypeIds::PlaceCommand, c.Payload);
        EXPECT_EQ(outcome.Rejection(), c.Rejection) << c.Payload;
        EXPECT_EQ(outcome.Result.Reason, c.Reason) << c.Payload;
        EXPECT_TRUE(outcome.Commits.empty());
    }
    // One check after the loop covers all the cases, since they share a room and a single leaked
    // commit would show in the cash or the revision.
    EXPECT_EQ(room.Cash(), 10'000'000);
    EXPECT_EQ(room.Authority->StateRevision(), 0u);

    // A retired buildable cannot be placed; the instance limit names its number.
    const auto limited = room.Place("buildable.checkout.basic", Store(-8, -6));
    ASSERT_TRUE(limited.Accepted()) << limited.Result.Reason;
    // With the checkout placed above these make four, which reaches the limit, so the fifth one
    // below is refused.
    for (std::int32_t x : {0, 8, 14}) {
        ASSERT_TRUE(room.Place("buildable.checkout.basic", Store(x, -6)).Accepted());
    }
    EXPECT_EQ(room.Place("buildable.checkout.basic", Store(-16, -6)).Result.Reason, "已达到全店放置上限（4个）。");
}

TEST(ConstructionAuthorityCommandsTest, EveryCommandNeedsTheManagementPermission) {
    ConstructionRoom room;
    const auto shelf = ConstructionRoom::PlacedInstance(room.Place(Shelf, Store(10, 0)));
    // Set after the shelf is placed, so the guest has an existing building to act on.
    room.Authority->SetManagementAuthorization(
        [](std::string_view player) { return player == ConstructionRoom::Host; });
    const auto guest = ConstructionRoom::Guest;
    // The commands run in this order against the same shelf; because the sale is refused, the
    // shelf is still there for the lease and for the steps after the loop.
    const std::vector<Testing::AuthorityCommandOutcome> refused = {
        room.Place(Shelf, Store(-10, 0), guest),
        room.Move(shelf.InstanceId, Store(10, 2), {}, guest),
        room.Sell(shelf.InstanceId, {}, guest),
        room.Lease(shelf.InstanceId, "lease.g", true, false, guest),
        room.Expand(1, guest),
    };
    for (const auto& outcome : refused) {
        EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::PermissionDenied);
        // Pins the numeric value of the reason code as well as the enum, so renumbering it would
        // fail here.
        EXPECT_EQ(static_cast<int>(outcome.Result.ReasonCode), 7);
        EXPECT_EQ(outcome.Result.Reason, Texts::PermissionDenied);
        EXPECT_TRUE(outcome.Commits.empty());
    }
    // Still just one shelf price down, 9,940,000: the refused placement, sale and expansion moved
    // no money.
    EXPECT_EQ(room.Cash(), 10'000'000 - ShelfPrice);
    // Giving a building back never needs the permission; the host keeps building.
    EXPECT_TRUE(room.Lease(shelf.InstanceId, "lease.g", false, false, guest).Accepted());
    EXPECT_TRUE(room.Move(shelf.InstanceId, Store(10, 2)).Accepted());
    // Replacing the callback takes effect for the next command: the guest who was refused above
    // can now move the shelf.
    room.Authority->SetManagementAuthorization([](std::string_view) { return true; });
    EXPECT_TRUE(room.Move(shelf.InstanceId, Store(10, 4), {}, guest).Accepted());
    EXPECT_THROW(room.Authority->SetManagementAuthorization(nullptr), Foundation::ArgumentNullError);
}

TEST(ConstructionAuthorityCommandsTest, MovingAndSellingWithNotices) {
    std::vector<std::string> notices;
    ConstructionRoom room;
    // The hook receives the finished plan and returns the one to use; handing it back unchanged
    // records the text without altering the outcome.
    room.Authority->SetOperationNotice([&](const AuthorityCommandPlan& plan, std::string_view, std::string_view text) {
        notices.emplace_back(text);
        return std::optional<AuthorityCommandPlan>(plan);
    });
    const auto shelf = ConstructionRoom::PlacedInstance(room.Place(Shelf, Store(10, 0)));
    // Onto its own pose: a commit and no notice.
    const auto same = room.Move(shelf.InstanceId, shelf.Pose);
    ASSERT_TRUE(same.Accepted());
    // Placing made revision 1, and the move onto the same pose still raises it to 2.
    EXPECT_EQ(room.Authority->StateRevision(), 2u);
    const auto moved = room.Move(shelf.InstanceId, Store(-10, 2, 1));
    ASSERT_TRUE(moved.Accepted()) << moved.Result.Reason;
    EXPECT_EQ(room.Authority->TryGetBuildable(shelf.InstanceId)->Pose, GridPoseDto("store.main", -10, 2, 1));
    EXPECT_EQ(room.Move("buildable.missing", Store(0, 0)).Result.Reason, Texts::Missing);
    // An extreme coordinate is rejected as an invalid move, not as a layout conflict.
    EXPECT_EQ(room.Move(shelf.InstanceId, Store(INT32_MAX, 0)).Result.Reason, Texts::MoveInvalid);

    // The refund is a share of what was paid.
    const auto sold = room.Sell(shelf.InstanceId);
    ASSERT_TRUE(sold.Accepted()) << sold.Result.Reason;
    EXPECT_EQ(ConstructionRoom::EventTypes(sold), (std::vector<std::uint16_t>{EconomyEvent, ConstructionEvent}));
    // 60,000 leaves on placing and 60,000 * 60 / 100 = 36,000 comes back, so the room ends at
    // 9,976,000.
    EXPECT_EQ(room.Cash(), 10'000'000 - ShelfPrice + ShelfPrice * 60 / 100);
    EXPECT_FALSE(room.Authority->TryGetBuildable(shelf.InstanceId));
    // Three notices for four accepted commands: the move onto its own pose adds none, nor do the
    // two refused moves.
    EXPECT_EQ(notices, (std::vector<std::string>{"建造了建筑，花费 ¥600", "移动了建筑", "出售了建筑，返还 ¥360"}));
    EXPECT_EQ(room.Sell(shelf.InstanceId).Result.Reason, Texts::Missing);
}

TEST(ConstructionAuthorityCommandsTest, AdoptedAndStarterBuildingsRefundNothing) {
    ConstructionRoomOptions options;
    // These buildings are there from the start without a purchase, so their paid price is 0 and
    // there is nothing to refund.
    options.Initial = std::vector<Shared::BuildableInstanceDto>{
        {"shelf.scene.1", Shelf, Store(10, 0)},
        Shared::StockroomConstruction::CreateStarterRack(),
        Shared::StockroomConstruction::CreateStarterDrone(),
    };
    ConstructionRoom room(std::move(options));
    EXPECT_EQ(room.Authority->TryGetBuildable("shelf.scene.1")->PaidCents, 0);
    const auto sold = room.Sell("shelf.scene.1");
    ASSERT_TRUE(sold.Accepted()) << sold.Result.Reason;
    // A zero refund leaves the economy event out, just as a free building does when it is placed.
    EXPECT_EQ(ConstructionRoom::EventTypes(sold), (std::vector<std::uint16_t>{ConstructionEvent}));
    EXPECT_EQ(room.Cash(), 10'000'000);
    const auto rack = room.Sell(std::string(Shared::StockroomConstruction::StarterRackId));
    ASSERT_TRUE(rack.Accepted());
    EXPECT_EQ(room.Cash(), 10'000'000);
    EXPECT_EQ(room.Sell(std::string(Shared::StockroomConstruction::StarterDroneId)).Result.Reason,
              Texts::DronePadNotForSale);

    // A layout saved before the paid price was kept: bought buildings refund from the table's price.
    Shared::ConstructionStoreSaveDto save;
    save.Revision = 4;
    // Neither entry carries a paid price, and they differ in id and cell. The one with the
    // "buildable." prefix refunds 36,000, giving 10,036,000; the adopted one adds nothing to that.
    save.Instances = {{"buildable.old", Shelf, Store(10, 0)}, {"shelf.adopted", Shelf, Store(-10, 0)}};
    ConstructionRoom restored(ConstructionRoomOptions{.Save = save});
    ASSERT_TRUE(restored.Sell("buildable.old").Accepted());
    EXPECT_EQ(restored.Cash(), 10'000'000 + ShelfPrice * 60 / 100);
    ASSERT_TRUE(restored.Sell("shelf.adopted").Accepted());
    EXPECT_EQ(restored.Cash(), 10'000'000 + ShelfPrice * 60 / 100);
}

TEST(ConstructionAuthorityCommandsTest, OwnedContentJoinsTheCommitAndCanRefuseIt) {
    bool created = false;
    bool refuse = false;
    ConstructionRoomOptions options;
    // The hook runs with the new instance id already assigned, and its plan is joined to the
    // placement's: an accepted plan adds its change and events, a rejected one refuses the whole
    // command.
    options.Hooks.Create = [&](std::string_view actor,
                               const Shared::BuildableInstanceDto& building) -> std::optional<AuthorityCommandPlan> {
        EXPECT_EQ(actor, ConstructionRoom::Host);
        EXPECT_TRUE(building.InstanceId.starts_with("buildable."));
        if (refuse) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "货架内容无法创建");
        }
        return AuthorityCommandPlan::Accept([&] { created = true; },
                                            {Commands::Protocol::DomainEventRecord{310, 31, "{}"}});
    };
    ConstructionRoom room(std::move(options));
    const auto placed = room.Place(Shelf, Store(10, 0));
    ASSERT_TRUE(placed.Accepted());
    // The owned content's event 310 follows the economy and construction events.
    EXPECT_EQ(ConstructionRoom::EventTypes(placed), (std::vector<std::uint16_t>{EconomyEvent, ConstructionEvent, 310}));
    EXPECT_TRUE(created);
    refuse = true;
    const auto refused = room.Place(Shelf, Store(-10, 0));
    EXPECT_EQ(refused.Result.Reason, "货架内容无法创建");
    // Cash reflects the first shelf alone, so the hook's refusal also held back the payment for
    // the second.
    EXPECT_EQ(room.Cash(), 10'000'000 - ShelfPrice);
}

TEST(ConstructionAuthorityCommandsTest, NoPartOfAStalePlacementRuns) {
    bool ownedRan = false;
    ConstructionRoomOptions options;
    options.Hooks.Create = [&](std::string_view, const Shared::BuildableInstanceDto&) {
        return std::optional<AuthorityCommandPlan>(AuthorityCommandPlan::Accept(
            [&] { ownedRan = true; }, {Commands::Protocol::DomainEventRecord{310, 31, "{}"}}));
    };
    ConstructionRoom room(std::move(options));
    // Planned but not yet committed, so the plan rests on the layout as it is before the next
    // placement.
    const auto late =
        room.Authority->PlanPlace(ConstructionRoom::Host, Shared::PlaceBuildableRequest{"late", Shelf, Store(10, 0)});
    ASSERT_TRUE(late.Accepted());
    ownedRan = false;
    ASSERT_TRUE(room.Place(Shelf, Store(10, 0)).Accepted());  // the same spot is taken first
    // The successful placement runs the same hook and sets the flag, so it is cleared again; from
    // here just the late plan could set it.
    ownedRan = false;
    const auto cash = room.Cash();
    // The first call fetches the plan's commit function and the second runs it, which is where the
    // staleness is noticed.
    EXPECT_THROW(late.Commit()(), Commands::AuthorityStalePlanError);
    EXPECT_FALSE(ownedRan);
    EXPECT_EQ(room.Cash(), cash);
    EXPECT_EQ(room.Authority->Buildings().size(), 1u);
}

TEST(ConstructionAuthorityCommandsTest, PassageAndExitAnswers) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    // A corridor store: entrance at the bottom left, exit at the top right.
    Shared::ConstructionGridAreaRules corridor;
    // The bounds are inclusive, as the exit at (2, 4) shows, so the corridor is three cells wide
    // and five deep.
    corridor.MinX = 0;
    corridor.MaxX = 2;
    corridor.MinZ = 0;
    corridor.MaxZ = 4;
    corridor.EntranceCells = {{0, 0}};
    corridor.ExitCells = {{2, 4}};
    Features::Economy::Server::EconomyAuthorityRuntime economy(
        Features::Economy::Server::Testing::EconomyState(100000));
    ConstructionAuthorityRuntime authority({corridor, catalog->OutdoorArea()}, Testing::CompileRules(*catalog),
                                           &economy, std::nullopt, {}, std::nullopt, std::nullopt);
    // Placed at the middle cell, the bench separates the entrance from the exit. The plant at (0,
    // 4) sits in a corner and leaves a way through; the bench was only planned, so it does not
    // affect that answer.
    const auto bench =
        authority.PlanPlace("host", Shared::PlaceBuildableRequest{"r1", "buildable.decor.bench", Store(1, 2)});
    EXPECT_EQ(bench.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(bench.Detail(), Texts::ExitCutOff);
    EXPECT_TRUE(authority.PlanPlace("host", Shared::PlaceBuildableRequest{"r2", "buildable.decor.plant", Store(0, 4)})
                    .Accepted());
    const auto stall = authority.PlanPlace(
        "host",
        Shared::PlaceBuildableRequest{"r3", "buildable.begging.stall", GridPoseDto("street.begging", 7, -23, 0)});
    EXPECT_EQ(stall.Detail(), Texts::StallPassage);
    // The economy is a required dependency: a null pointer is refused at construction, before any
    // command can be planned.
    EXPECT_THROW(ConstructionAuthorityRuntime({corridor}, Testing::CompileRules(*catalog), nullptr, std::nullopt, {},
                                              std::nullopt, std::nullopt),
                 Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Server
