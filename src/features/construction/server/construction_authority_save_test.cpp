/*
 * Checks how a layout leaves one construction authority and enters another, how a missing drone
 * pad is supplied, and how the trailer command is refused. The tests run on ConstructionRoom, a
 * full server with its own economy, and either send player commands or call the authority
 * directly. Saves are captured from a room that has played and then go, whole or edited, to fresh
 * rooms. A restore has to come before the first command, while a running store gets its pad
 * through a queued plan and a tick.
 */
#include <gtest/gtest.h>

#include "features/construction/server/construction_authority_registrations.hpp"
#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandRejection;
using Shared::ConstructionStoreSaveDto;
using Shared::GridPoseDto;
using Shared::StockroomConstruction;
using Testing::ConstructionRoom;
using Testing::ConstructionRoomOptions;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

GridPoseDto Store(std::int32_t x, std::int32_t z, std::int32_t turns = 0) {
    return GridPoseDto("store.main", x, z, turns);
}

// Gives the message of a Foundation::Error, or "ok" when the action ends normally, so one
// comparison checks both that it threw and why. Another exception type passes through.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "ok";
}

TEST(ConstructionAuthoritySaveTest, SaveAndRestoreGiveTheSameLayoutAndProgress) {
    ConstructionRoom played;
    // The expansion has to come first: the shelf at z 10 stands on tile 1, which spans z 8 to 19,
    // while tile 0 ends at z 7.
    ASSERT_TRUE(played.Expand(1).Accepted());
    ASSERT_TRUE(played.Place(Shelf, Store(0, 10, 2)).Accepted());
    ASSERT_TRUE(played.Place(Shelf, Store(-10, 0)).Accepted());
    const ConstructionStoreSaveDto save = played.Authority->CaptureSave();
    // One expansion and two placements, each adding one revision, give 3.
    EXPECT_EQ(save.Revision, 3u);
    const auto snapshot = played.Authority->CaptureSnapshot();
    EXPECT_EQ(snapshot.Instances, save.Instances);
    EXPECT_EQ(snapshot.Expansion, save.Expansion);

    std::optional<ConstructionStoreSaveDto> read;
    ASSERT_TRUE(Shared::ConstructionJson::TryRead(played.Authority->CaptureSavePayload(), read));
    ConstructionRoom restored;
    restored.Authority->RestoreBeforeActivation(&*read);
    EXPECT_EQ(restored.Authority->CaptureSave(), save);
    EXPECT_TRUE(restored.Authority->IsInOpenedStore(0, 10));
    // The restored buildings refund what was paid for them.
    const auto sold = restored.Sell(save.Instances.front().InstanceId);
    ASSERT_TRUE(sold.Accepted());
    // Restoring leaves this room's own 10,000,000 as it was, so the sale adds its 36,000 refund to
    // that sum and not to what the first room had left.
    EXPECT_EQ(restored.Cash(), 10'000'000 + 36000);

    // Built with the save instead: the same state.
    ConstructionRoom constructed(ConstructionRoomOptions{.Save = save});
    EXPECT_EQ(constructed.Authority->CaptureSave(), save);
}

TEST(ConstructionAuthoritySaveTest, RestoreRefusesWhatDoesNotFit) {
    ConstructionRoom played;
    ASSERT_TRUE(played.Expand(1).Accepted());
    ASSERT_TRUE(played.Place(Shelf, Store(0, 10)).Accepted());
    auto save = played.Authority->CaptureSave();

    ConstructionStoreSaveDto outside = save;
    // Counts and signature are lowered together so that they agree; what remains wrong is the
    // shelf at z 10, past the end of tile 0 at z 7.
    outside.Expansion->OpenedCount = outside.Expansion->PurchasedCount = 0;
    outside.Expansion->GeometrySignature = "0:-23,23,-19,7;";
    ConstructionStoreSaveDto unknown = save;
    unknown.Instances.front().DefinitionId = "buildable.gone";
    ConstructionStoreSaveDto overlapping = save;
    // The twin has its own id but the same pose, so the refusal comes from the shared cells and
    // not from a repeated id.
    overlapping.Instances.push_back({"buildable.twin", Shelf, save.Instances.front().Pose});
    ConstructionStoreSaveDto geometry = save;
    // Tile 1 ends at z 20 here instead of 19; one cell of difference in the signature is enough
    // for a refusal.
    geometry.Expansion->GeometrySignature = "0:-23,23,-19,7;1:-23,23,8,20;";
    // The saves are held by pointer so that null can be a case too.
    const std::pair<const ConstructionStoreSaveDto*, std::string> cases[] = {
        {nullptr, "Saved layout is required."},
        {&outside, "Saved layout lies outside its opened area."},
        {&unknown, "Saved layout references an unknown definition."},
        {&overlapping, "Saved layout is invalid: Occupied"},
        {&geometry, "Owned room geometry changed. Restore the previous table or explicitly migrate the save."},
    };
    for (const auto& [candidate, message] : cases) {
        ConstructionRoom fresh;
        EXPECT_EQ(ErrorOf([&] { fresh.Authority->RestoreBeforeActivation(candidate); }), message);
        // A refused restore must leave no part of the layout behind.
        EXPECT_TRUE(fresh.Authority->Buildings().empty());
    }
    // A legacy save (no progress) restores with tiles 0 and 1 open and no opened-area check.
    ConstructionStoreSaveDto legacy = save;
    legacy.Expansion.reset();
    ConstructionRoom fresh;
    fresh.Authority->RestoreBeforeActivation(&legacy);
    EXPECT_EQ(fresh.Authority->Expansion()->OpenedCount, 1);
    EXPECT_TRUE(fresh.Authority->Expansion()->LegacyLayout);
    // Only an authority that has not run may restore.
    ASSERT_TRUE(fresh.Place(Shelf, Store(-10, 0)).Accepted());
    // This is the unedited save, so the refusal comes from the authority having already run, not
    // from the layout.
    EXPECT_EQ(ErrorOf([&] { fresh.Authority->RestoreBeforeActivation(&save); }),
              "Construction restore requires an inactive, unused authority.");
}

TEST(ConstructionAuthoritySaveTest, StarterDronePadIsProvided) {
    ConstructionRoomOptions options;
    options.Initial = std::vector<Shared::BuildableInstanceDto>{StockroomConstruction::CreateStarterRack()};
    ConstructionRoom room(std::move(options));
    const auto& yard = room.Catalog->StockroomArea();
    EXPECT_FALSE(room.Authority->HasDronePad());
    const auto pad = room.Authority->FindMissingDronePad(&yard);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->InstanceId, StockroomConstruction::StarterDroneId);
    EXPECT_EQ(pad->Pose, StockroomConstruction::CreateStarterDrone().Pose);  // its own spot when free
    room.Authority->EnsureDronePadBeforeActivation(&yard);
    EXPECT_TRUE(room.Authority->HasDronePad());
    EXPECT_EQ(room.Authority->StateRevision(), 0u);  // part of the state before anyone joins
    EXPECT_FALSE(room.Authority->FindMissingDronePad(&yard));
    // With a pad present the plan holds no change, so asking again adds no second pad.
    EXPECT_TRUE(room.Authority->PlanProvideDronePad(&yard).IsNoMutation());

    // A missing pad is provided elsewhere while the store runs when its own spot is taken.
    ConstructionRoomOptions crowded;
    crowded.Initial =
        std::vector<Shared::BuildableInstanceDto>{{"rack.over.pad", std::string(StockroomConstruction::RackDefinition),
                                                   GridPoseDto(std::string(StockroomConstruction::AreaId), 36, -4, 0)}};
    ConstructionRoom running(std::move(crowded));
    const auto plan = running.Authority->PlanProvideDronePad(&running.Catalog->StockroomArea());
    ASSERT_TRUE(plan.Accepted());
    ASSERT_FALSE(plan.IsNoMutation());
    // The plan takes effect when the tick runs it from the queue. That commit moves the revision
    // from 0 to 1, where the provision before activation left it at 0.
    running.Server.Commands().EnqueueSystemPlan("provide-drone-pad", plan);
    running.Driver.Tick();
    ASSERT_TRUE(running.Authority->HasDronePad());
    EXPECT_EQ(running.Authority->StateRevision(), 1u);
    const auto placed = running.Authority->TryGetBuildable(StockroomConstruction::StarterDroneId);
    ASSERT_TRUE(placed);
    EXPECT_NE(placed->Pose, StockroomConstruction::CreateStarterDrone().Pose);
    // It keeps off the rack's access cells.
    const auto rackRule = running.Authority->TryGetRule(StockroomConstruction::RackDefinition);
    const auto padRule = running.Authority->TryGetRule(StockroomConstruction::DroneDefinition);
    // The pose repeats the one the rack started with, 36, -4 and no turns; if one changes, the
    // other must too, or the wrong cells are tested.
    const auto access = Shared::ConstructionGrid::Transform(
        rackRule->AccessCells, GridPoseDto(std::string(StockroomConstruction::AreaId), 36, -4, 0));
    for (const auto& cell : Shared::ConstructionGrid::Transform(padRule->SolidCells, placed->Pose)) {
        EXPECT_EQ(std::find(access.begin(), access.end(), cell), access.end());
    }
    // The second pad needs its unlock and the first pad.
    EXPECT_EQ(running
                  .Place(std::string(StockroomConstruction::DroneDefinition),
                         GridPoseDto(std::string(StockroomConstruction::AreaId), 50, 0, 0))
                  .Result.Reason,
              ConstructionAuthorityTexts::SecondDroneUnavailable);
    running.Authority->SetSecondDroneUnlocked([] { return true; });
    const auto second = running.Place(std::string(StockroomConstruction::DroneDefinition),
                                      GridPoseDto(std::string(StockroomConstruction::AreaId), 50, 0, 0));
    ASSERT_TRUE(second.Accepted()) << second.Result.Reason;
    EXPECT_EQ(ConstructionRoom::PlacedInstance(second).InstanceId, StockroomConstruction::SecondDroneId);
}

TEST(ConstructionAuthoritySaveTest, TrailerCommandIsUnknownAndItsHandlerRefuses) {
    ConstructionRoom room;
    // The room registers the economy and the construction authority, and neither brings a handler
    // for this command, so it is rejected by its type.
    const auto outcome =
        room.SendText(ConstructionRoom::Host, Shared::TrailerPresetContract::Command, R"({"RequestId":"r","Stage":1})");
    EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::UnknownCommandType);
    // Made by hand, the handler can be called without the server, and it refuses even an empty
    // request.
    const auto handler = MakeTrailerPresetHandler();
    EXPECT_EQ(handler->CommandTypeId(), 245);
    const auto plan = handler->Plan({}, "{}");
    EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::PermissionDenied);
    EXPECT_EQ(plan.Detail(), "请由房主通过GM改写存档并重新建房。");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Server
