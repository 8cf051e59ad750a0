// The claw machines in the running store: a guest enters a machine from 2.7 m but not from 2.9 m, nor with a tool
// in hand, knocked down or seated elsewhere, each refusal shown with the host's text; the guest then leaves and the
// machine is free again.

#include "session/store_day/wiring/claw/claw_wiring.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "features/claw/server/claw_machine_rules.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Lottery::Server::ClawText;
using Features::Lottery::Shared::ClawPhase;
using Features::Lottery::Shared::ClawState;
using Features::Lottery::Shared::ClawWire;
using Testing::StoreRoom;

// Beside the stored pricing gun (-3.2, 1.05, 3.35), so a guest at the machine can pick the gun up.
constexpr Engine::Vec3 OperatorAt{-3.2f, 0.0f, 3.6f};
constexpr std::string_view Gun = "tool.pricing_gun.1";

void AddMachine(Engine::Scene scene) {
    auto& machine = scene.CreateObject("[ClawMachine]");
    machine.GetTransform().SetPosition(OperatorAt);
    machine.AddComponent<ClawMachineSite>().SetMachineId("claw-a");
}

Testing::StoreRoomOptions ClawOptions() {
    Testing::StoreRoomOptions options;
    options.Balance.Claw.UnlockDay = 1;
    options.ExtendScene = AddMachine;
    return options;
}

class ClawWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.emplace(ClawOptions());
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        results = room->Guest().Composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                if (done.Command.CommandTypeId == ClawWire::Command) {
                    reasons.push_back(done.Result.Reason);
                }
            });
        // The guest's own scene holds the machine too; its claw frames run with the room's steps.
        auto& guest = room->Guest();
        guest.Engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        guest.Engine->Scenes().Register("Store", [](Engine::Scene scene) { AddMachine(scene); });
        guest.Engine->Start("Store");
        guest.Store->ConfigureShoppingNavigation(std::make_shared<Testing::FlatNavigation>());
        guest.Store->BindScene(*guest.Engine, guest.Engine->Scenes().ActiveScene());
        ASSERT_TRUE(StepUntil([&] { return Machine().has_value(); })) << "the machine reaches the guest";
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return room->StepUntil(
            [&] {
                GuestClaw().TickClaws(StoreRoom::FrameSeconds);
                return condition();
            },
            seconds);
    }
    void StepFor(double seconds) {
        for (double at = 0.0; at < seconds; at += StoreRoom::FrameSeconds) {
            room->StepFor(StoreRoom::FrameSeconds);
            GuestClaw().TickClaws(StoreRoom::FrameSeconds);
        }
    }

    ClawWiring& GuestClaw() { return room->Guest().Store->Claw(); }
    std::optional<ClawState> Machine() { return GuestClaw().Replica()->Find("claw-a"); }

    // The guest stands `metres` from the operator anchor along +x; each pose a little later than the last.
    void StandAt(float metres, float dz = 0.0f) {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(OperatorAt.x + metres), static_cast<double>(OperatorAt.z + dz));
        pose.Payload = payload;
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            StepFor(0.25);
        }
    }

    // The guest asks for the machine; the host's answer ("" when accepted).
    std::string Enter() {
        reasons.clear();
        if (!GuestClaw().EnterClaw("claw-a")) {
            return "(not sent)";
        }
        EXPECT_TRUE(StepUntil([&] { return !reasons.empty(); }, 5.0));
        return reasons.empty() ? "(no answer)" : reasons.front();
    }

    std::optional<StoreRoom> room;
    Foundation::Subscription results;
    std::vector<std::string> reasons;
    std::uint64_t poses = 0;
};

TEST_F(ClawWiringTest, TheHostRefusesAPlayerTooFarHoldingSomethingKnockedDownOrSeated) {
    auto& host = room->Host().Store->Claw();
    auto& inventory = *room->Guest().Inventory->Client();
    const auto knocked = host.KnockedDown;  // the combat's and the begging stall's answers
    const auto seated = host.SeatedElsewhere;
    struct Case {
        const char* Name;
        float Metres;
        bool Holding;
        bool Knocked;
        bool Seated;
    };
    for (const Case c : {Case{"too far", 2.9f, false, false, false},
                         Case{"holding the pricing gun", 0.0f, true, false, false},
                         Case{"knocked down", 1.0f, false, true, false},
                         Case{"seated at a begging stall", 1.0f, false, false, true}}) {
        SCOPED_TRACE(c.Name);
        host.KnockedDown = [c, knocked](std::string_view player) {
            return (c.Knocked && player == "guest1") || (knocked && knocked(player));
        };
        host.SeatedElsewhere = [c, seated](std::string_view player) {
            return (c.Seated && player == "guest1") || (seated && seated(player));
        };
        StandAt(c.Metres, c.Holding ? -0.25f : 0.0f);
        if (c.Holding) {
            ASSERT_TRUE(inventory.TryPickup(StoreRoom::NewRequestId(), Gun));
            ASSERT_TRUE(StepUntil([&] {
                return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId == Gun;
            }, 5.0));
        }
        StepFor(1.0);  // past the last request's wait
        EXPECT_EQ(Enter(), ClawText::Generic);
        EXPECT_EQ(GuestClaw().LastWarning(), ClawText::Generic) << "the refusal is shown";
        EXPECT_TRUE(Machine()->Owner.empty());
        if (c.Holding) {
            Features::Inventory::Shared::InventoryPositionDto at;
            at.X = OperatorAt.x + 0.5f;
            at.Y = 0.5f;
            at.Z = OperatorAt.z - 0.25f;
            ASSERT_TRUE(inventory.TryDrop(StoreRoom::NewRequestId(), Gun, at, {}, false));
            ASSERT_TRUE(StepUntil([&] {
                return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId.empty();
            }, 5.0));
        }
    }

    host.KnockedDown = knocked;
    host.SeatedElsewhere = seated;
    StandAt(2.7f);
    StepFor(1.0);
    EXPECT_EQ(Enter(), "");
    ASSERT_TRUE(StepUntil([&] { return Machine()->Owner == "guest1"; }, 5.0));
    EXPECT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Simulation() != nullptr; }, 5.0))
        << "the guest runs the claw itself";

    GuestClaw().LeaveClaw();
    EXPECT_FALSE(GuestClaw().IsPlayingClaw());
    EXPECT_TRUE(StepUntil([&] { return Machine()->Owner.empty(); }, 5.0)) << "the host lets the guest go";
    EXPECT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Leaving().empty(); }, 5.0));
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
