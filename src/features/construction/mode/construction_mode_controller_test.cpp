/*
 * Exercises ConstructionModeController from entering the mode to leaving it, with the scene,
 * command gateway and live preview replaced by recording doubles. Each test builds a ModeRig,
 * drives the controller through direct calls or Tick frames, and then reads state from the
 * controller and the recorded effects from the doubles. Requests stay unanswered until a test
 * calls Answer or installs an Immediate hook, so the waiting state between request and result can
 * be checked. Answers do not alter the replica: an instance that was moved or sold is still listed
 * there at its old pose.
 */
#include "features/construction/mode/construction_mode_controller.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

using Shared::BuildableInstanceDto;
using Shared::GridPoseDto;
using Testing::RecordingLivePreview;
using Testing::RecordingScene;
using Testing::ScriptedGateway;
using Texts = ConstructionModeTexts;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";
constexpr const char* Checkout = "buildable.checkout.basic";

// Owns the controller together with everything it points to, and turns its events into plain lists
// that a test can compare. Member order matters: members are destroyed in reverse, so the
// subscriptions go before the lists their handlers write to, and the controller goes before the
// doubles, replica and catalog it was given.
struct ModeRig {
    // Without arguments the store holds one shelf at cell (0, 0). Passing leases as false hands
    // the controller a null lease gateway, and selecting an existing building then goes straight
    // to the move preview with no request sent.
    explicit ModeRig(std::vector<BuildableInstanceDto> instances = {{"shelf.a", Shelf,
                                                                     GridPoseDto("store.main", 0, 0, 0)}},
                     bool leases = true)
        : Catalog(Shared::Testing::DefaultBuildableCatalog()) {
        Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Shared::StoreExpansionProgress{};
        snapshot.Revision = 1;
        snapshot.Instances = std::move(instances);
        Replica.ApplySnapshot(&snapshot);
        // Two units in front of the grid's zero on Z. Tests that need another starting point
        // overwrite this before EnterMode.
        Scene.Player = WorldPoint{0.0f, 0.0f, -2.0f};
        // The same gateway object serves as command gateway and as lease gateway, so placements,
        // moves, sales and lease messages land in one list in the order they were sent.
        Controller = std::make_unique<ConstructionModeController>(&Scene, Catalog.get(), &Replica, &Gateway,
                                                                  leases ? &Gateway : nullptr, &Live);
        // No second drone is on offer by default, which is why selecting the drone pad as a new
        // building is refused in the tests below.
        Controller->MutableHooks().SecondDroneOffer = [] { return std::optional<DroneOffer>(); };
        Subscriptions.push_back(Controller->ErrorRaised().Subscribe([this](std::string_view text) {
            // Empty texts are dropped, so Errors.back() is the last message that says something,
            // and a test that expects an exact list need not count blank ones.
            if (!text.empty()) {
                Errors.emplace_back(text);
            }
        }));
        Subscriptions.push_back(Controller->CatalogRequested().Subscribe([this] { Events.push_back("catalog"); }));
        Subscriptions.push_back(Controller->ManageRequested().Subscribe([this] { Events.push_back("manage"); }));
        Subscriptions.push_back(Controller->PreviewRequested().Subscribe([this] { Events.push_back("preview"); }));
        // Shares the list with the three handlers above, so the order between events can be
        // asserted too: entering gives "catalog" first and "entered" second.
        Subscriptions.push_back(Controller->ModeChanged().Subscribe(
            [this](bool active) { Events.push_back(active ? "entered" : "left"); }));
    }

    // Projects through the controller's present camera. The point goes stale once the camera pans
    // or zooms, so compute it right before use.
    ScreenPoint ScreenOf(const GridPoseDto& pose) const {
        return Controller->Camera().WorldToScreen(Controller->PoseToWorld(pose));
    }
    // Drags the grabbed preview so that its pose lands on the cell.
    void DragPreviewTo(std::int32_t x, std::int32_t z) {
        // Grabs the preview at its own pose, which keeps the drag offset near zero, so the
        // pointer's target cell becomes the pose's cell unless the controller clamps it. A new or
        // move preview must be showing. The ASSERT leaves this helper alone, not the calling test.
        Controller->BeginPointer(ScreenOf(Controller->PreviewPose()));
        ASSERT_EQ(Controller->Owner(), PointerOwner::Preview);
        Controller->DragPointer(ScreenOf(GridPoseDto("store.main", x, z, 0)));
        Controller->EndPointer(ScreenOf(GridPoseDto("store.main", x, z, 0)));
    }
    // Id of the newest request of whatever kind. At least one request must have been recorded,
    // because back() on an empty vector is undefined.
    std::string LastRequestId() const {
        return std::visit(
            [](const auto& request) -> std::string {
                // The lease message carries an optional id and the other requests a plain string.
                // The branch has to be if constexpr, since value_or would not compile for a
                // string.
                if constexpr (std::is_same_v<std::decay_t<decltype(request)>, Shared::ConstructionMovePreviewRequest>) {
                    return request.RequestId.value_or("");
                } else {
                    return request.RequestId;
                }
            },
            Gateway.Requests.back());
    }

    std::unique_ptr<Shared::BuildableCatalog> Catalog;
    Client::ConstructionReplica Replica;
    RecordingScene Scene;
    ScriptedGateway Gateway;
    RecordingLivePreview Live;
    std::unique_ptr<ConstructionModeController> Controller;
    std::vector<std::string> Errors;
    std::vector<std::string> Events;
    // Keeps the handlers connected for the rig's lifetime. They capture this, so the rig must not
    // be copied or moved once built.
    std::vector<Foundation::Subscription> Subscriptions;
};

TEST(ConstructionModeControllerTest, PlaceAShelfAndLeave) {
    ModeRig rig;
    auto& mode = *rig.Controller;
    mode.EnterMode();
    EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
    EXPECT_TRUE(rig.Scene.ExclusiveOpen && rig.Scene.InputBlocked && rig.Scene.ConstructionCamera);
    EXPECT_FLOAT_EQ(mode.Camera().Position().Y, 18.0f);
    EXPECT_EQ(rig.Events, (std::vector<std::string>{"catalog", "entered"}));

    ASSERT_TRUE(mode.SelectNew(Shelf));
    EXPECT_EQ(mode.State(), ConstructionModeState::PreviewNew);
    // Two quarter turns are a yaw of 180 degrees, the starting value for the yaw sums further
    // down.
    EXPECT_EQ(mode.PreviewPose().QuarterTurns, 2);  // a new shelf faces the other way
    EXPECT_TRUE(rig.Scene.PreviewShown);
    EXPECT_TRUE(mode.PreviewValid());
    ASSERT_FALSE(rig.Live.Submissions.empty());
    EXPECT_TRUE(rig.Live.Submissions.back().Active);

    // Over the standing shelf the preview turns invalid, is published so, and is not sent.
    rig.DragPreviewTo(1, 0);
    // The preview stays on the occupied cell instead of being pushed aside; the overlap is
    // reported through the validity flag and the error.
    EXPECT_EQ(mode.PreviewPose().CellX, 1);
    EXPECT_FALSE(mode.PreviewValid());
    EXPECT_EQ(mode.PlacementError(), Shared::ConstructionPlacementError::Occupied);
    EXPECT_FALSE(rig.Live.Submissions.back().Valid);
    EXPECT_FALSE(rig.Scene.PreviewFrameValid);
    mode.ConfirmPreview();
    EXPECT_EQ(rig.Errors.back(), Texts::Invalid);
    // An invalid preview is stopped before the gateway, so the list is still empty at this point
    // in the test.
    EXPECT_TRUE(rig.Gateway.Requests.empty());

    // Over the entrance passage the clamp keeps the footprint off it: the preview stays clear and valid.
    rig.DragPreviewTo(0, -19);
    EXPECT_TRUE(mode.PreviewValid());
    EXPECT_GT(mode.PreviewPose().CellZ, -19);

    // A free spot well away from the standing shelf, needed because the later confirmation must
    // get through.
    rig.DragPreviewTo(12, -6);
    ASSERT_TRUE(mode.PreviewValid());
    // Four clockwise turns: back to the same turns, the yaw has grown by a full turn, one sound each.
    for (int i = 0; i < 4; ++i) {
        mode.RotateClockwise();
    }
    EXPECT_EQ(mode.PreviewPose().QuarterTurns, 2);
    // QuarterTurns wraps at four while the yaw accumulates: 180 + 4 × 90 = 540. Without the
    // growing yaw, the step from three turns to none would spin the model backwards by 270
    // degrees.
    EXPECT_FLOAT_EQ(mode.PreviewYawDegrees(), 180.0f + 360.0f);
    EXPECT_EQ(std::count(rig.Scene.Sounds.begin(), rig.Scene.Sounds.end(),
                         std::pair<std::string, float>{"construction.rotate", 0.45f}),
              4);
    // The fifth turn moves the target from 540 to 630 degrees.
    mode.RotateClockwise();
    // The turn animates towards the target over 0.16 s.
    mode.Tick(0.08f, {});
    // Half of the turn time has passed, so the shown yaw must lie strictly between start and
    // target. The exact value is left open, which keeps the test independent of the easing curve.
    EXPECT_GT(rig.Scene.PreviewYaw, 540.0f);
    EXPECT_LT(rig.Scene.PreviewYaw, 630.0f);
    // 0.08 + 0.1 = 0.18 s exceeds the turn time, and the yaw must rest exactly on the target
    // without overshooting.
    mode.Tick(0.1f, {});
    EXPECT_FLOAT_EQ(rig.Scene.PreviewYaw, 630.0f);

    // Copied before confirming, so the pose in the request is compared with what the player saw at
    // that moment.
    const GridPoseDto pose = mode.PreviewPose();
    mode.ConfirmPreview();
    EXPECT_EQ(mode.State(), ConstructionModeState::Submitting);
    const auto places = rig.Gateway.Of<Shared::PlaceBuildableRequest>();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].DefinitionId, Shelf);
    EXPECT_EQ(places[0].Pose, pose);
    // rfind with start position 0 is a prefix test. The id is the 13 characters of "construction."
    // plus 32 more, 45 in total.
    EXPECT_EQ(places[0].RequestId.rfind("construction.", 0), 0u);
    EXPECT_EQ(places[0].RequestId.size(), std::string("construction.").size() + 32);
    // The answer is raised synchronously, so the state can be checked on the next line without a
    // Tick.
    rig.Gateway.Answer(places[0].RequestId, true);
    EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
    EXPECT_FALSE(rig.Scene.PreviewShown);
    // Finishing a placement must also publish an inactive submission; otherwise the live preview
    // would go on showing a shelf that is no longer being placed.
    EXPECT_FALSE(rig.Live.Submissions.back().Active);
    EXPECT_EQ(rig.Scene.Sounds.back(), (std::pair<std::string, float>{"construction.place", 0.7f}));

    mode.ExitMode();
    // The flags are joined with "or", so a single one left standing fails the check. Leaving has
    // to undo everything that entering switched on.
    EXPECT_FALSE(rig.Scene.ExclusiveOpen || rig.Scene.InputBlocked || rig.Scene.ConstructionCamera);
    EXPECT_EQ(rig.Events.back(), "left");
    EXPECT_EQ(mode.State(), ConstructionModeState::Inactive);
}

TEST(ConstructionModeControllerTest, RefusalsAndHostAnswers) {
    {
        ModeRig rig;
        rig.Scene.Seated = true;
        rig.Controller->EnterMode();
        EXPECT_EQ(rig.Controller->State(), ConstructionModeState::Inactive);
        // Compares the whole list, so the refusal must raise exactly one message.
        EXPECT_EQ(rig.Errors, std::vector<std::string>{std::string(Texts::Seated)});
        rig.Scene.Seated = false;
        // Seated is lowered first, so this refusal can come from the other session alone.
        rig.Scene.OtherExclusiveSession = true;
        rig.Controller->EnterMode();
        EXPECT_EQ(rig.Controller->State(), ConstructionModeState::Inactive);
    }
    {
        // The store holds its limit of checkouts; a rack or a drone pad starts unturned.
        std::vector<BuildableInstanceDto> four;
        // Four checkouts in a row at X = -20, -15, -10 and -5, which is the number the limit
        // message names.
        for (int i = 0; i < 4; ++i) {
            four.push_back({"checkout." + std::to_string(i), Checkout, GridPoseDto("store.main", -20 + 5 * i, 4, 0)});
        }
        ModeRig rig(four);
        rig.Controller->EnterMode();
        EXPECT_FALSE(rig.Controller->SelectNew(Checkout));
        EXPECT_EQ(rig.Errors.back(), "已达到全店放置上限（4个）。");
        // A refused selection must not leave a definition behind that a later confirmation could
        // pick up.
        EXPECT_EQ(rig.Controller->SelectedDefinition(), nullptr);
        EXPECT_FALSE(rig.Controller->SelectNew(Shared::StockroomConstruction::DroneDefinition));  // no offer
        ASSERT_TRUE(rig.Controller->SelectNew(Shared::StockroomConstruction::RackDefinition));
        EXPECT_EQ(rig.Controller->PreviewPose().QuarterTurns, 0);
        EXPECT_EQ(rig.Controller->PreviewPose().AreaId, "stockroom.yard");
    }
    {
        ModeRig rig;
        auto& mode = *rig.Controller;
        // An empty reason counts as no objection, the same as having no hook at all; a text that
        // is not empty stops the purchase.
        mode.MutableHooks().PurchaseBlockReason = [](const Shared::BuildableDefinition&) { return std::string(); };
        mode.EnterMode();
        ASSERT_TRUE(mode.SelectNew(Shelf));
        rig.DragPreviewTo(12, -6);
        // A commit too large for the wire has its own text; the preview and its pose stay.
        mode.ConfirmPreview();
        const GridPoseDto pose = mode.PreviewPose();
        rig.Gateway.Answer(rig.LastRequestId(), false, std::string(Texts::WireBudgetDetail));
        EXPECT_EQ(mode.State(), ConstructionModeState::PreviewNew);
        // The player gets the mode's own wording, while the warning log keeps the host's detail
        // behind a fixed prefix. Both must be checked, as they come from the same answer.
        EXPECT_EQ(rig.Errors.back(), Texts::WireBudget);
        EXPECT_EQ(mode.PreviewPose(), pose);
        EXPECT_EQ(rig.Scene.Warnings.back(),
                  "[ConstructionPlacement] authority rejected request: Command commit exceeds the safe wire budget.");
        EXPECT_EQ(rig.Scene.Sounds.back(), (std::pair<std::string, float>{"ui.error", 0.7f}));
        // A request that cannot be sent is answered inside the call: back to the preview before it returns.
        rig.Gateway.Immediate = [](const std::string& id) {
            return std::optional<Client::ConstructionCommandResult>({id, false, "建造命令当前无法发送。"});
        };
        mode.ConfirmPreview();
        EXPECT_EQ(mode.State(), ConstructionModeState::PreviewNew);
        EXPECT_EQ(rig.Errors.back(), "建造命令当前无法发送。");
        // A purchase block reason stops the confirmation.
        rig.Gateway.Immediate = nullptr;
        mode.MutableHooks().PurchaseBlockReason = [](const Shared::BuildableDefinition&) {
            return std::string("资金不足");
        };
        // Earlier confirmations have already filled the list, so the check is that the count does
        // not grow, not that it is empty.
        const auto sent = rig.Gateway.Requests.size();
        mode.ConfirmPreview();
        EXPECT_EQ(rig.Gateway.Requests.size(), sent);
        EXPECT_EQ(rig.Errors.back(), "资金不足");
        // Results after leaving are ignored.
        mode.MutableHooks().PurchaseBlockReason = nullptr;
        mode.ConfirmPreview();
        // Saved before leaving, so the answer carries a genuine id. If it were still processed,
        // its success would reopen the catalog in a mode that has been left.
        const std::string late = rig.LastRequestId();
        mode.ExitMode();
        rig.Gateway.Answer(late, true);
        EXPECT_EQ(mode.State(), ConstructionModeState::Inactive);
    }
    {
        // A remote player on the spot blocks the confirmation with its own text.
        ModeRig rig;
        auto& mode = *rig.Controller;
        // Reports a remote player at whatever pose is asked about, so the block does not depend on
        // where the preview starts.
        rig.Live.Occupied = [](const GridPoseDto&) { return true; };
        mode.EnterMode();
        ASSERT_TRUE(mode.SelectNew(Shelf));
        EXPECT_TRUE(mode.PreviewBlockedByPlayer());
        mode.ConfirmPreview();
        EXPECT_EQ(rig.Errors.back(), Texts::RemotePlayer);
    }
}

TEST(ConstructionModeControllerTest, StallOverTheStreetDoorIsInvalid) {
    // The empty list is passed explicitly because leaving it out would bring in the default shelf.
    ModeRig rig(std::vector<BuildableInstanceDto>{});
    auto& mode = *rig.Controller;
    mode.EnterMode();
    ASSERT_TRUE(mode.SelectNew(Shared::OutdoorConstruction::StallDefinition));
    EXPECT_TRUE(mode.IsOutdoorPreview());
    const auto street = rig.Catalog->OutdoorArea();
    ASSERT_FALSE(street.PlacementBlockedCells.empty());
    const Shared::GridCell door = street.PlacementBlockedCells.front();
    // One press is held through the whole search below. Dragging a preview does not pan the camera
    // here, so every target can be projected afresh.
    mode.BeginPointer(rig.ScreenOf(mode.PreviewPose()));
    ASSERT_EQ(mode.Owner(), PointerOwner::Preview);
    // Drag the stall about the door until a pose lies on the passage with the footprint inside the street.
    for (std::int32_t dz = 0; dz >= -3 && mode.PlacementError() != Shared::ConstructionPlacementError::ProtectedPassage;
         --dz) {
        for (std::int32_t dx = 0; dx >= -3; --dx) {
            mode.DragPointer(rig.ScreenOf(GridPoseDto(street.AreaId, door.X + dx, door.Z + dz, 0)));
            if (mode.PlacementError() == Shared::ConstructionPlacementError::ProtectedPassage) {
                break;
            }
        }
    }
    EXPECT_FALSE(mode.PreviewValid());
    EXPECT_EQ(mode.PlacementError(), Shared::ConstructionPlacementError::ProtectedPassage);
    mode.ConfirmPreview();
    EXPECT_EQ(rig.Errors.back(), Texts::Passage);
}

TEST(ConstructionModeControllerTest, ANewStallStartsWhereItStandsAndIsServed) {
    // From the player's start before the store, and from each of the street's strips.
    const std::vector<std::optional<GridPoseDto>> overCells = {
        std::nullopt, GridPoseDto("street.begging", -9, -22, 0), GridPoseDto("street.begging", 10, -22, 0)};
    for (const auto& over : overCells) {
        SCOPED_TRACE(over ? std::to_string(over->CellX) : "start");
        ModeRig rig(std::vector<BuildableInstanceDto>{});
        auto& mode = *rig.Controller;
        if (over) {
            // PoseToWorld reads nothing but the grid settings, so it can be used before the mode
            // is entered.
            rig.Scene.Player = mode.PoseToWorld(*over);
        }
        mode.EnterMode();
        ASSERT_TRUE(mode.SelectNew(Shared::OutdoorConstruction::StallDefinition));
        EXPECT_EQ(mode.PreviewPose().AreaId, "street.begging");
        EXPECT_EQ(mode.PreviewPose().QuarterTurns, 2);
        EXPECT_TRUE(mode.PreviewValid());
        EXPECT_EQ(mode.ServiceWarning(), std::nullopt);
        EXPECT_TRUE(rig.Scene.PreviewFrameValid);
        if (over) {
            // The sign of X tells the strips apart: a start at -9 must give a negative cell and a
            // start at 10 a cell of zero or more. The exact column is left to the controller.
            EXPECT_EQ(mode.PreviewPose().CellX >= 0, over->CellX >= 0) << "the strip under the camera";
        }
        mode.ConfirmPreview();
        const auto placed = rig.Gateway.Of<Shared::PlaceBuildableRequest>();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed.front().Pose.CellX, mode.PreviewPose().CellX);
        EXPECT_EQ(placed.front().Pose.CellZ, mode.PreviewPose().CellZ);
    }
}

TEST(ConstructionModeControllerTest, MoveLeaseBeginRenewEnd) {
    ModeRig rig;
    auto& mode = *rig.Controller;
    mode.EnterMode();
    ASSERT_TRUE(mode.SelectExisting("shelf.a"));
    // With a lease gateway the move waits for permission: the preview opens when the begin request
    // is answered, not when the building is selected.
    EXPECT_EQ(mode.State(), ConstructionModeState::Submitting);
    auto previews = rig.Gateway.Of<Shared::ConstructionMovePreviewRequest>();
    ASSERT_EQ(previews.size(), 1u);
    // The lease id is already in the begin request, so it is chosen on this side and not handed
    // out by the answer.
    const std::string lease = *previews[0].LeaseId;
    EXPECT_EQ(*previews[0].RequestId, "construction.begin." + lease);
    EXPECT_TRUE(previews[0].Active);
    EXPECT_EQ(*previews[0].InstanceId, "shelf.a");
    rig.Gateway.Answer(*previews[0].RequestId, true);
    EXPECT_EQ(mode.State(), ConstructionModeState::PreviewMove);
    EXPECT_TRUE(mode.IsMovingSelection());

    // A renewal every 5 s, never two outstanding.
    mode.Tick(4.9f, {});
    EXPECT_EQ(rig.Gateway.Of<Shared::ConstructionMovePreviewRequest>().size(), 1u);
    // 4.9 + 0.2 = 5.1 s passes the interval and sends the first renewal. The next 5 s bring no
    // further one because that renewal is still unanswered, which leaves two requests: begin and
    // renew.
    mode.Tick(0.2f, {});
    mode.Tick(5.0f, {});
    previews = rig.Gateway.Of<Shared::ConstructionMovePreviewRequest>();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1].RequestId->rfind("construction.renew.", 0), 0u);
    EXPECT_TRUE(previews[1].Renew);
    EXPECT_EQ(previews[1].LeaseId, lease);
    // A failed renewal drops the preview with the host's text (ending the lease).
    rig.Gateway.Answer(*previews[1].RequestId, false, "租约已过期");
    EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
    EXPECT_EQ(rig.Errors.back(), "租约已过期");
    previews = rig.Gateway.Of<Shared::ConstructionMovePreviewRequest>();
    // The end message goes out even though the host refused the renewal, so it is the newest
    // request here.
    EXPECT_EQ(previews.back().RequestId->rfind("construction.end.", 0), 0u);
    EXPECT_FALSE(previews.back().Active);

    // A begin refused at once returns to the catalog inside the call, without asking for the placement view.
    rig.Gateway.Immediate = [](const std::string& id) {
        return id.rfind("construction.begin.", 0) == 0
                   ? std::optional<Client::ConstructionCommandResult>({id, false, "别人正在移动"})
                   : std::nullopt;
    };
    // Cleared so the exact comparison below proves that no "preview" event was raised in between.
    rig.Events.clear();
    // True says that the selection was accepted and the lease asked for, not that it was granted;
    // the refusal shows in the state and the error.
    EXPECT_TRUE(mode.SelectExisting("shelf.a"));
    EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
    EXPECT_EQ(rig.Events, std::vector<std::string>{"catalog"});
    EXPECT_EQ(rig.Errors.back(), "别人正在移动");
    // Without this reset the next begin would be refused as well, and the move below could not
    // start.
    rig.Gateway.Immediate = nullptr;

    // A move confirmed and accepted returns to the manage layout; leaving during a move ends the lease.
    ASSERT_TRUE(mode.SelectExisting("shelf.a"));
    rig.Gateway.Answer(rig.LastRequestId(), true);
    rig.DragPreviewTo(10, -8);
    mode.ConfirmPreview();
    const auto moves = rig.Gateway.Of<Shared::MoveBuildableRequest>();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].InstanceId, "shelf.a");
    EXPECT_FALSE(moves[0].LeaseId.empty());
    rig.Gateway.Answer(moves[0].RequestId, true);
    // An accepted move leads back to "manage", whereas the accepted sale in the Selling test leads
    // back to "catalog".
    EXPECT_EQ(rig.Events.back(), "manage");
    // The shelf can be picked again at once, since the answers end one move and leave the replica
    // as it was.
    ASSERT_TRUE(mode.SelectExisting("shelf.a"));
    rig.Gateway.Answer(rig.LastRequestId(), true);
    mode.ExitMode();
    previews = rig.Gateway.Of<Shared::ConstructionMovePreviewRequest>();
    EXPECT_EQ(previews.back().RequestId->rfind("construction.end.", 0), 0u);
}

TEST(ConstructionModeControllerTest, Selling) {
    ModeRig rig({{"shelf.a", Shelf, GridPoseDto("store.main", 0, 0, 0)},
                 {"stockroom.starter.drone", "buildable.drone.pad", GridPoseDto("stockroom.yard", 0, 0, 0)}},
                false);
    auto& mode = *rig.Controller;
    mode.EnterMode();
    ASSERT_TRUE(mode.SelectExisting(Shared::StockroomConstruction::StarterDroneId));
    EXPECT_EQ(mode.State(), ConstructionModeState::PreviewMove);  // no lease gateway: straight to the move
    // The pad can be moved but not sold. The check that no request exists, further down, covers
    // this refusal as well as the blocked one.
    mode.SellSelected();
    EXPECT_EQ(rig.Errors.back(), Texts::DronePadSale);
    // Ends the first move so that another building can be selected.
    mode.CancelPreview();
    ASSERT_TRUE(mode.SelectExisting("shelf.a"));
    mode.MutableHooks().SellBlockedReason = [] { return std::string("需要房主开启管理权限"); };
    mode.SellSelected();
    EXPECT_EQ(rig.Errors.back(), "需要房主开启管理权限");
    EXPECT_TRUE(rig.Gateway.Requests.empty());
    mode.MutableHooks().SellBlockedReason = nullptr;
    mode.SellSelected();
    const auto sells = rig.Gateway.Of<Shared::SellBuildableRequest>();
    ASSERT_EQ(sells.size(), 1u);
    EXPECT_EQ(sells[0].InstanceId, "shelf.a");
    // No lease was taken in this rig, so the sale carries an empty lease id.
    EXPECT_EQ(sells[0].LeaseId, "");
    rig.Gateway.Answer(sells[0].RequestId, true);
    EXPECT_EQ(rig.Events.back(), "catalog");
}

// The same tap, drag and pinch through the mouse and through touches give the same result.
TEST(ConstructionModeControllerTest, TapSelectsDragPansPinchZooms) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        ModeRig rig({{"shelf.a", Shelf, GridPoseDto("store.main", 0, 0, 0)}}, false);
        auto& mode = *rig.Controller;
        ConstructionModeController::FrameInput toggle;
        toggle.ToggleKey = true;
        // A frame with the toggle key does nothing else, so pointer input starts with the next
        // Tick.
        mode.Tick(0.016f, toggle);
        ASSERT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
        // Feeds one pointer sample per frame, either as touch 1 or as the matching mouse flag:
        // Began as pressed, Moved as held, Ended as released.
        const auto press = [&](ScreenPoint p, TouchPhase phase) {
            ConstructionModeController::FrameInput input;
            if (touch) {
                input.Touches.push_back(
                    TouchSample{1, p, phase, phase != TouchPhase::Ended && phase != TouchPhase::Canceled});
            } else {
                input.MouseState = ConstructionModeController::FrameInput::Mouse{
                    p, phase == TouchPhase::Began, phase == TouchPhase::Moved, phase == TouchPhase::Ended, 0.0f};
            }
            mode.Tick(0.016f, input);
        };

        // A drag beyond the threshold pans and selects nothing.
        rig.Scene.BuildingUnderPointer = "shelf.a";
        const WorldPoint before = mode.Camera().Position();
        press({900, 500}, TouchPhase::Began);
        press({960, 500}, TouchPhase::Moved);
        press({960, 500}, TouchPhase::Ended);
        EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
        // The ground follows the pointer: dragging 60 pixels to the right moves the camera to
        // smaller X.
        EXPECT_LT(mode.Camera().Position().X, before.X);
        // A press released over another building selects nothing.
        press({900, 500}, TouchPhase::Began);
        rig.Scene.BuildingUnderPointer = "somewhere.else";
        // The move of (2, 1) pixels is far below the threshold, so the changed building is the
        // sole reason for selecting nothing.
        press({902, 501}, TouchPhase::Ended);
        EXPECT_EQ(mode.State(), ConstructionModeState::CatalogOpen);
        // A tap within the threshold selects the building for moving.
        rig.Scene.BuildingUnderPointer = "shelf.a";
        press({900, 500}, TouchPhase::Began);
        // (5, 3) pixels is a distance of about 5.8, still a tap, while the 60 pixels above are a
        // drag.
        press({905, 503}, TouchPhase::Moved);
        press({905, 503}, TouchPhase::Ended);
        EXPECT_EQ(mode.State(), ConstructionModeState::PreviewMove);
        EXPECT_EQ(mode.MovingInstanceId(), "shelf.a");
        mode.CancelPreview();

        // Zoom: the wheel or a pinch, the height kept within 8..28.
        ConstructionModeController::FrameInput zoom;
        if (touch) {
            // New finger ids, so the pinch is not mistaken for the touch that just ended. The
            // fingers go from 100 to 1100 pixels apart, enough to run into the lower height limit.
            zoom.Touches = {{2, {800, 500}, TouchPhase::Began}, {3, {900, 500}, TouchPhase::Began}};
            mode.Tick(0.016f, zoom);
            zoom.Touches = {{2, {300, 500}, TouchPhase::Moved}, {3, {1400, 500}, TouchPhase::Moved}};
        } else {
            // A scroll of 2000 becomes a zoom delta of -20, far enough from the starting height of
            // 18 to hit the same limit as the pinch.
            zoom.MouseState = ConstructionModeController::FrameInput::Mouse{{960, 540}, false, false, false, 2000.0f};
        }
        mode.Tick(0.016f, zoom);
        EXPECT_FLOAT_EQ(mode.Camera().Position().Y, 8.0f);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Mode
