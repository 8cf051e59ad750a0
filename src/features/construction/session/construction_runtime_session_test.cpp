/*
 * One test runs a host and a guest through a room and binds the session to the host's device. It
 * follows a shelf request from the preview to the authority's refusal, which rests on the guest's
 * pose sample having reached the host's router. The same controller then shows that the management
 * right is read live, and disposal has to hand the scene back.
 */
#include "features/construction/session/construction_runtime_session.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "features/construction/client/testing/construction_room_for_tests.hpp"
#include "features/construction/mode/construction_mode_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Client::Testing::ConstructionRouterRoom;

TEST(ConstructionRuntimeSessionTest, HostBindingsKeepBuildingsOffPlayersAndTheModeFollowsTheManagementRight) {
    ConstructionRouterRoom room;
    // Set before StartHost, so that the server has a handler for state type 1000, which carries
    // the poses.
    room.RegisterMore = [](Pellowick::Server::Entry::AuthorityServerEntry& server) {
        server.Ephemeral().Register(std::make_shared<Runtime::Testing::PassThroughEphemeralHandler>(1000));
    };
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    auto& host = room.Host();
    Mode::Testing::RecordingScene scene;
    ConstructionRuntimeBindings bindings{.Router = &host.Router(),
                                         .Client = host.Client.get(),
                                         .Replica = host.Replica.get(),
                                         .Catalog = room.Catalog.get(),
                                         .Scene = &scene,
                                         .Authority = &room.Authority,
                                         .AuthorityServer = host.Composition->Server().get()};
    ConstructionRuntimeSession session;
    // Bind takes its bindings by value, so the same variable can be completed and used again after
    // the throw.
    EXPECT_THROW(session.Bind(bindings), Foundation::InvalidOperationError);  // a host needs the level's limit
    bindings.MaximumExpansionSequence = [] { return 8; };
    session.Bind(bindings);
    ASSERT_TRUE(session.IsBound());

    // The guest stands at (6, -3) metres; the host's shelf preview there passes on the host's device (it has no
    // bodies to test) but the authority refuses it with the players' positions from the router.
    guest.Router().TrySetLatestClientEphemeral(
        Networking::Protocol::EphemeralMessage{"", 1, 1000, 1, R"({"x":6.0,"y":0,"z":-3.0})"});
    // Gives the guest's sample time to reach the host's router, from which the authority reads
    // positions.
    room.Bench.StepFor(1.0);
    auto& mode = session.Controller();
    // The host's player is put on the guest's spot, so that the new preview starts there and
    // overlaps the guest.
    scene.Player = Mode::WorldPoint{6.0f, 0.0f, -3.0f};
    mode.EnterMode();
    ASSERT_TRUE(mode.SelectNew("buildable.shelf.ambient.basic"));
    mode.ConfirmPreview();
    ASSERT_EQ(mode.State(), Mode::ConstructionModeState::Submitting);
    // The answer arrives through the room's steps, so the test advances them until the mode has
    // left Submitting.
    ASSERT_TRUE(room.StepUntil([&] { return mode.State() != Mode::ConstructionModeState::Submitting; }));
    // A refusal returns to the preview, not to the catalog, so the same building can be tried
    // elsewhere. The detail checked next proves that the player was the cause.
    EXPECT_EQ(mode.State(), Mode::ConstructionModeState::PreviewNew);
    EXPECT_EQ(host.Results.back().Detail, Server::ConstructionAuthorityTexts::PlayerInTheWay);

    // The mode follows the client runtime's management right: without it nothing is chosen.
    host.Client->SetManagementAccess([] { return false; });
    mode.CancelPreview();
    EXPECT_FALSE(mode.SelectNew("buildable.shelf.ambient.basic"));
    EXPECT_EQ(mode.State(), Mode::ConstructionModeState::CatalogOpen);
    // An empty function removes the restriction, and the same selection succeeds again.
    host.Client->SetManagementAccess({});
    EXPECT_TRUE(mode.SelectNew("buildable.shelf.ambient.basic"));

    // Disposed with a preview still open, so leaving the mode has to release the camera, the
    // exclusive view and the input block.
    session.Dispose();
    EXPECT_FALSE(scene.ConstructionCamera || scene.ExclusiveOpen || scene.InputBlocked);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
