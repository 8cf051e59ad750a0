// Construction mode on a guest and a host over the real session router: the guest builds a shelf through its
// client runtime, the building appears on both devices, and each player sees the other's live preview move and
// vanish when the builder leaves the mode or the room.

#include <gtest/gtest.h>

#include <memory>

#include "features/construction/client/testing/construction_room_for_tests.hpp"
#include "features/construction/mode/construction_live_preview.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "features/construction/session/router_construction_preview_bridge.hpp"
#include "features/construction/shared/construction_preview_wire.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Client::Testing::ConstructionDevice;
using Client::Testing::ConstructionRouterRoom;
using Mode::ConstructionModeController;
using Mode::ConstructionModeState;
using Shared::GridPoseDto;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

struct Builder {
    Builder(ConstructionRouterRoom& room, ConstructionDevice& device)
        : Bridge(&device.Router()),
          Live(&Bridge, room.Catalog.get(), {}),
          Controller(&Scene, room.Catalog.get(), device.Replica.get(), device.Client.get(), device.Client.get(),
                     &Live) {
        Scene.Player = Mode::WorldPoint{0.0f, 0.0f, -4.0f};
    }
    void DragPreviewTo(std::int32_t x, std::int32_t z) {
        Controller.BeginPointer(ScreenOf(Controller.PreviewPose()));
        Controller.DragPointer(ScreenOf(GridPoseDto("store.main", x, z, 0)));
        Controller.EndPointer(ScreenOf(GridPoseDto("store.main", x, z, 0)));
    }
    Mode::ScreenPoint ScreenOf(const GridPoseDto& pose) const {
        return Controller.Camera().WorldToScreen(Controller.PoseToWorld(pose));
    }

    Mode::Testing::RecordingScene Scene;
    RouterConstructionPreviewBridge Bridge;
    Mode::ConstructionLivePreviewState Live;
    ConstructionModeController Controller;
};

TEST(ConstructionLivePreviewRoomTest, GuestBuildsAndHostSeesThePreview) {
    ConstructionRouterRoom room;
    room.StartHost();
    auto& guestDevice = room.JoinGuest("guest");
    auto& hostDevice = room.Host();
    Builder host(room, hostDevice);
    Builder guest(room, guestDevice);
    const auto hostSees = [&]() -> const Mode::RemoteConstructionPreviewState* {
        const auto found = host.Live.Remote().find("guest");
        return found == host.Live.Remote().end() ? nullptr : &found->second;
    };

    guest.Controller.EnterMode();
    ASSERT_TRUE(guest.Controller.SelectNew(Shelf));
    guest.DragPreviewTo(10, -6);
    ASSERT_TRUE(room.StepUntil([&] { return hostSees() && hostSees()->Pose.CellX == 10; }));
    EXPECT_EQ(hostSees()->DefinitionId, Shelf);
    EXPECT_TRUE(hostSees()->IsValid);
    EXPECT_TRUE(guest.Live.Remote().empty());  // a device never sees its own preview

    // The preview moves and turns on the host.
    guest.DragPreviewTo(14, -8);
    guest.Controller.RotateClockwise();
    ASSERT_TRUE(room.StepUntil([&] { return hostSees() && hostSees()->Pose.CellX == 14; }));
    EXPECT_EQ(hostSees()->Pose.QuarterTurns, 3);
    EXPECT_FLOAT_EQ(hostSees()->VisualYawDegrees, 270.0f);

    // Confirmed: the building appears on host and guest, and the preview is withdrawn.
    const GridPoseDto pose = guest.Controller.PreviewPose();
    guest.Controller.ConfirmPreview();
    ASSERT_TRUE(room.StepUntil([&] { return guest.Controller.State() == ConstructionModeState::CatalogOpen; }));
    ASSERT_TRUE(room.StepUntil(
        [&] { return hostDevice.Replica->Instances().size() == 1 && guestDevice.Replica->Instances().size() == 1; }));
    EXPECT_EQ(hostDevice.Replica->Instances().begin()->second.Pose, pose);
    EXPECT_EQ(guestDevice.Replica->Instances().begin()->second.DefinitionId, Shelf);
    EXPECT_TRUE(room.StepUntil([&] { return hostSees() == nullptr; }));

    // The host now builds too: the guest's live validity counts the new shelf, and leaving removes the preview.
    host.Controller.EnterMode();
    ASSERT_TRUE(host.Controller.SelectNew(Shelf));
    ASSERT_TRUE(room.StepUntil([&] { return guest.Live.Remote().contains(ConstructionRouterRoom::HostId); }));
    host.Controller.ExitMode();
    EXPECT_TRUE(room.StepUntil([&] { return guest.Live.Remote().empty(); }));
    EXPECT_FALSE(host.Scene.ExclusiveOpen || host.Scene.InputBlocked || host.Scene.ConstructionCamera);

    // A builder that leaves the room takes its preview along.
    ASSERT_TRUE(guest.Controller.SelectNew(Shelf));
    ASSERT_TRUE(room.StepUntil([&] { return hostSees() != nullptr; }));
    guestDevice.Composition->Kernel()->Stop(Foundation::Lifecycle::RuntimeStopReason::ApplicationQuit);
    EXPECT_TRUE(room.StepUntil([&] { return hostSees() == nullptr; }, 60.0));
}

TEST(ConstructionLivePreviewRoomTest, BridgeFiltersSamples) {
    ConstructionRouterRoom room;
    room.StartHost();
    auto& guestDevice = room.JoinGuest("guest");
    RouterConstructionPreviewBridge bridge(&room.Host().Router());
    std::vector<Mode::RemoteConstructionPreviewState> seen;
    auto subscription = bridge.RemotePreviewChanged().Subscribe(
        [&](const Mode::RemoteConstructionPreviewState& state) { seen.push_back(state); });
    RouterConstructionPreviewBridge sender(&guestDevice.Router());

    // The sender drops what no receiver may accept.
    sender.SubmitLocalPreview(true, Shelf, GridPoseDto("store.main", 1, 2, 0), 100000.01f, true);
    sender.SubmitLocalPreview(true, Shelf, GridPoseDto("store.main", 1, 2, 0), std::nanf(""), true);
    EXPECT_EQ(sender.LocalSequence(), 0u);
    sender.SubmitLocalPreview(true, Shelf, GridPoseDto("store.main", 1, 2, 0), 100000.0f, true);
    EXPECT_EQ(sender.LocalSequence(), 1u);
    ASSERT_TRUE(room.StepUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back().BuilderPlayerId, "guest");
    EXPECT_EQ(seen.back().Sequence, 1u);
    EXPECT_FLOAT_EQ(seen.back().VisualYawDegrees, 100000.0f);

    // An inactive sample with empty definition and area is accepted.
    sender.SubmitLocalPreview(false, "", GridPoseDto(), 0.0f, true);
    ASSERT_TRUE(room.StepUntil([&] { return seen.size() == 2; }));
    EXPECT_FALSE(seen.back().Active);
    EXPECT_FALSE(seen.back().IsValid);

    // Forged samples straight from the guest's router: bad schema, sequence 0, an old sequence, a broken payload,
    // an active sample without area.
    const auto forge = [&](std::uint64_t sequence, std::uint16_t schema, std::string payload) {
        guestDevice.Router().TrySetLatestClientEphemeral(Networking::Protocol::EphemeralMessage{
            "", sequence, Shared::ConstructionPreviewWireContract::StateTypeId, schema, std::move(payload)});
        room.Bench.StepFor(0.5);
    };
    const std::string good = Shared::ConstructionPreviewJson::Write(
        Shared::ConstructionPreviewPayload::Local(true, Shelf, GridPoseDto("store.main", 3, 3, 0), 0.0f, true));
    forge(50, 2, good);
    forge(0, 1, good);
    forge(2, 1, good);  // equal to the last accepted: not newer
    forge(60, 1, "{not json");
    forge(61, 1, R"({"a":true,"d":"buildable.shelf.ambient.basic","ar":""})");
    EXPECT_EQ(seen.size(), 2u);
    forge(70, 1, good);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back().Pose.CellX, 3);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
