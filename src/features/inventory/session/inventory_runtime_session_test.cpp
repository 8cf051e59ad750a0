/*
 * Tests the inventory session first by itself, calling its configure, bind and dispose steps in
 * and out of order, and then in a running room of a host and a guest. The standalone tests compare
 * exact error texts and what a refused call leaves behind. In the room tests the guest sends poses
 * or commands, the bench is stepped until the host has handled them, and replicas are compared
 * with the host's authority. Room options such as RawPoses have to be set before StartRoom, which
 * reads them while composing the host.
 */
#include "features/inventory/session/inventory_runtime_session.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "features/inventory/session/inventory_session_room_for_tests.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Testing::GuestId;
using Testing::HostId;
using Testing::SmallWorld;

// E has to be named by the caller while F is deduced. A missing exception is recorded without
// ending the test, and an exception of an unrelated type passes through to the test itself.
template <class E, class F>
void ExpectFailure(F&& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected: " << message;
    } catch (const E& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

TEST(InventoryRuntimeSessionTest, ConfiguresOneAuthorityWithItsPhysicsAndSaveOnTheHost) {
    EXPECT_THROW(InventoryRuntimeSession(std::nullopt), Foundation::ArgumentNullError);
    InventoryRuntimeSession session(SmallWorld());
    EXPECT_EQ(session.Authority(), nullptr);
    EXPECT_EQ(session.Client(), nullptr);
    Persistence::Sections::SaveSectionRegistry saves;
    // Saving and capturing both need an authority, and the two refusals have different texts, so a
    // caller can tell which step came too early.
    ExpectFailure<Foundation::InvalidOperationError>([&] { session.RegisterSave(saves); },
                                                     "Configure inventory authority before registering persistence.");
    ExpectFailure<Foundation::InvalidOperationError>([&] { session.CaptureAuthoritySnapshot(); },
                                                     "Inventory authority is not configured on this peer.");

    Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    session.ConfigureAuthority(server);
    ASSERT_NE(session.Authority(), nullptr);
    ASSERT_NE(session.PhysicsAuthority(), nullptr);
    // Compares addresses: the authority and the session's physics authority must work on the same
    // service object, or box physics would be split over two states.
    EXPECT_EQ(session.Authority()->Physics().get(), &session.PhysicsAuthority()->Service());
    EXPECT_EQ(session.CaptureAuthoritySnapshot(), session.Authority()->Capture());
    EXPECT_EQ(session.CaptureAuthoritySnapshot().Boxes.size(), 1u);
    ExpectFailure<Foundation::InvalidOperationError>([&] { session.ConfigureAuthority(server); },
                                                     "Inventory authority is already configured.");
    session.RegisterSave(saves);

    // Before Bind only the recovery owner and box host follow a refreshed id; a blank id changes nothing.
    session.RefreshLocalPlayerId("host");
    session.RefreshLocalPlayerId("  ");
    EXPECT_EQ(session.Authority()->RecoveryOwnerPlayerId(), "host");
    EXPECT_EQ(session.Authority()->BoxSimulationHostPlayerId(), "host");
    EXPECT_EQ(session.CaptureAuthoritySnapshot().Boxes[0].PhysicsOwnerPlayerId(), "host");

    // Keeps the pointer to show that Dispose leaves the same authority object in place, with its
    // recovery owner cleared, while the physics authority is gone.
    auto* authority = session.Authority();
    session.Dispose();
    EXPECT_EQ(session.Authority(), authority);
    EXPECT_EQ(authority->RecoveryOwnerPlayerId(), "");
    EXPECT_EQ(session.PhysicsAuthority(), nullptr);
}

TEST(InventoryRuntimeSessionTest, ASavedStoreStartsTheAuthorityWithTheInitialWorldsToolsAndProducts) {
    InventoryRuntimeSession session(SmallWorld());
    // Fills in shelves and leaves the save's boxes empty. The started world must then have no
    // boxes, although the initial world brings one, while its products still come from the initial
    // world.
    Features::Inventory::Shared::InventoryStoreSaveDto save;
    save.Shelves = SmallWorld().Shelves;
    save.Shelves[0].Lanes[0].Quantity = 20;
    Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    session.ConfigureAuthority(server, save);
    const auto world = session.CaptureAuthoritySnapshot();
    EXPECT_EQ(world.Products, SmallWorld().Products);
    EXPECT_TRUE(world.Boxes.empty());
    EXPECT_EQ(world.Shelves[0].Lanes[0].Quantity, 20);

    // A lane quantity of -1 is refused, and the session must be left without any authority instead
    // of a half configured one.
    InventoryRuntimeSession broken(SmallWorld());
    save.Shelves[0].Lanes[0].Quantity = -1;
    Server::Entry::AuthorityServerEntry other{std::nullopt, 4, 15.0, 2048, 4194304};
    EXPECT_THROW(broken.ConfigureAuthority(other, save), Foundation::Error);
    EXPECT_EQ(broken.Authority(), nullptr);
}

TEST(InventoryRuntimeSessionTest, RegistersBothReplicasAndRefusesACompositionWithoutRouter) {
    InventoryRuntimeSession session(SmallWorld());
    Client::Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "c");
    session.ConfigureReplica(registry);
    EXPECT_NE(registry.TryGetSnapshotConsumer(410), nullptr);
    EXPECT_NE(registry.TryGetSnapshotConsumer(420), nullptr);
    Client::Replication::ClientReplicaRegistry fresh(std::make_shared<Networking::Protocol::JsonWireCodec>(), "d");
    // The static function registers consumers for the same two ids without needing a session
    // instance.
    InventoryRuntimeSession::RegisterNewReplica(fresh);
    EXPECT_NE(fresh.TryGetSnapshotConsumer(410), nullptr);
    EXPECT_NE(fresh.TryGetSnapshotConsumer(420), nullptr);

    // Written out because it checks the parameter name, while ExpectFailure compares the message.
    try {
        session.Bind(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "composition");
    }
    Runtime::RuntimeComposition routerless(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ExpectFailure<Foundation::InvalidOperationError>([&] { session.Bind(&routerless); },
                                                     "Inventory requires a multiplayer session router.");
    // Starting from 1 shows that a failed lookup still writes its outputs: left untouched they
    // would add up to 3, not 0.
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    EXPECT_FALSE(session.Positions()->TryGetPlayerPosition("guest1", x, y, z));  // no router
    EXPECT_EQ(x + y + z, 0.0f);
}

// Adds nothing to the shared room. It gives the tests below their own suite name.
class InventorySessionRoomTest : public Testing::InventorySessionRoom {};

TEST_F(InventorySessionRoomTest, TheGuestsReplicaFollowsTheHostsAuthorityAndADepartedGuestsBoxIsRecovered) {
    StartRoom();
    auto& authority = *host.Session->Authority();
    // StartRoom returns once both client runtimes are ready, so the replicas can be compared
    // straight away without further stepping.
    EXPECT_EQ(guest.Session->Replica()->Capture(), authority.Capture()) << "the snapshot filled the guest's replica";
    EXPECT_EQ(host.Session->Replica()->Capture(), authority.Capture());
    EXPECT_EQ(guest.Session->Client()->LocalPlayerId(), GuestId);
    EXPECT_EQ(host.Session->Client()->LocalPlayerId(), HostId);
    EXPECT_EQ(authority.RecoveryOwnerPlayerId(), HostId);
    EXPECT_EQ(authority.Capture().Boxes[0].PhysicsOwnerPlayerId(), HostId) << "the host simulates loose boxes";
    // The guest's session is never given an authority, so both accessors stay null there.
    EXPECT_EQ(guest.Session->PhysicsAuthority(), nullptr);
    EXPECT_EQ(guest.Session->Authority(), nullptr);

    // The host knows where the guest stands from its pose; the guest knows nobody's position.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // No pose has been sent yet, so even the host has no position for the guest.
    EXPECT_FALSE(host.Session->Positions()->TryGetPlayerPosition(GuestId, x, y, z));
    PlaceGuest(1.25f, 0.0f, 0.75f);
    EXPECT_FALSE(guest.Session->Positions()->TryGetPlayerPosition(GuestId, x, y, z));

    // The guest picks the box up: every replica follows the authority's commit.
    GuestCommand([](auto& client) { return client.TryPickup(NewRequestId(), "box.a"); },
                 [&] { return guest.Session->Client()->Replica()->GetCarry(GuestId).HeldEntityId == "box.a"; });
    // GuestCommand waited for the guest's own replica. The host's replica gets the commit
    // separately, so it needs its own wait before whole captures are compared.
    ASSERT_TRUE(StepUntil([&] { return host.Session->Replica()->GetCarry(GuestId).HeldEntityId == "box.a"; }));
    EXPECT_EQ(guest.Session->Replica()->Capture(), authority.Capture());
    EXPECT_EQ(host.Session->Replica()->Capture(), authority.Capture());

    // The guest leaves while holding it: the host recovers the box above where the guest stood.
    ASSERT_TRUE(host.Router().RemovePeerFromSession(GuestId));
    Features::Inventory::Shared::ProductBoxStateDto box;
    // TryGetBox refills box on each step, so once the wait succeeds it holds the released state
    // that the checks below read.
    ASSERT_TRUE(
        StepUntil([&] { return host.Session->Replica()->TryGetBox("box.a", box) && box.HeldByPlayerId.empty(); }));
    EXPECT_EQ(box.PhysicsOwnerPlayerId(), HostId);
    EXPECT_EQ(host.Session->Replica()->GetCarry(GuestId).HeldEntityId, "");
    // Compares X alone with the pose from PlaceGuest. The height is left out because the box is
    // put down above the spot where the guest stood.
    EXPECT_NEAR(box.Position().X, 1.25f, 1e-4f);
    EXPECT_EQ(host.Session->Replica()->Capture(), authority.Capture());
}

TEST_F(InventorySessionRoomTest, ASessionBoundBeforeItsAuthorityMakesTheHostPlayerOwnerOnConfiguration) {
    // With this flag StartRoom calls Bind first and ConfigureAuthority afterwards. Bind then finds
    // no authority to give the host's id to, so configuring must apply it, and StartRoom refreshes
    // the local id for the guest alone.
    ConfigureAuthorityAfterBind = true;
    StartRoom();
    EXPECT_EQ(host.Session->Authority()->RecoveryOwnerPlayerId(), HostId);
    EXPECT_EQ(host.Session->Authority()->BoxSimulationHostPlayerId(), HostId);
    EXPECT_EQ(guest.Session->Replica()->Capture(), host.Session->CaptureAuthoritySnapshot());
}

TEST_F(InventorySessionRoomTest, OnlyAReadablePoseWithFiniteCoordinatesGivesAPosition) {
    // The normal pose handler is replaced by one that stores payloads as they come, so malformed
    // text gets as far as the position source.
    RawPoses = true;
    StartRoom();
    struct Case {
        std::string Payload;
        bool Known;
        float X;
    };
    // A missing x counts as 0. 1e39 is a valid JSON number but exceeds the largest float, about
    // 3.4e38, so it gives no finite coordinate. The array and null parse but are not objects, and
    // the lone brace does not parse at all.
    const std::vector<Case> cases = {
        {R"({"x":1.5,"y":2,"z":-3})", true, 1.5f},
        {R"({"y":2,"z":-3})", true, 0.0f},
        {R"({"x":1e39,"y":0,"z":0})", false, 0.0f},
        {"[1,2,3]", false, 0.0f},
        {"null", false, 0.0f},
        {"{", false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload);
        ASSERT_TRUE(guest.SendPose(1, c.Payload));
        std::optional<Networking::Protocol::EphemeralMessage> stored;
        // Waits for exactly the sequence just sent. Otherwise the lookup below could still read
        // the pose of the previous case.
        ASSERT_TRUE(StepUntil([&] {
            return host.Router().TryGetAuthorityEphemeralState(GuestId, 1000, stored) && stored &&
                   stored->Sequence == guest.PoseSequence;
        }));
        // 9 matches no expected value, so the case without x passes only if the lookup really
        // writes 0.
        float x = 9.0f;
        float y = 9.0f;
        float z = 9.0f;
        EXPECT_EQ(host.Session->Positions()->TryGetPlayerPosition(GuestId, x, y, z), c.Known);
        if (c.Known) {
            EXPECT_EQ(x, c.X);
            EXPECT_EQ(z, -3.0f);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
