// The shared handcart: a grab from 3.5 m but not from 3.6 m, a cart of two boxes refusing a third, its slots
// beside a turned cart and the yaw a request carries.

#include "session/store_day/wiring/handcart/handcart_wiring.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::BusinessGrowth::Shared::BusinessAction;
using Features::Flyers::Shared::FlyerAction;
using Features::BusinessGrowth::Shared::PlayerCartState;
using Features::Inventory::Shared::InventoryWireContract;
using Testing::StoreRoom;

// The flyer rack stands 2.1 m in front of the cart's home.
Testing::StoreRoomOptions RackBesideTheCart() {
    // The options outlive this call as the fixture's room setting, so the rack is described by a
    // callback that the room applies to its own scene.
    Testing::StoreRoomOptions options;
    options.ExtendScene = [](Engine::Scene scene) {
        auto& object = scene.CreateObject("[FlyerRack]");
        object.GetTransform().SetPosition({-3.75f, 0.0f, -6.0f});
        auto& rack = object.AddComponent<Features::Flyers::Client::FlyerRackView>();
        // The rack is given its own transform as its one scene reference and null for the other
        // four, so it has a place in the room but nothing else from the scene.
        rack.SetSceneReferences(&object.GetTransform(), nullptr, nullptr, nullptr, nullptr);
    };
    return options;
}

// Host and guest share one simulated room. The guest sends the cart commands, the host decides
// them, and the guest's command results come back into reasons, where Send picks them up.
class HandcartWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.AddHost();
        room.AddGuest("guest1");
        // The tree's first cart node: a cart of two boxes.
        Features::BusinessGrowth::Shared::BusinessGrowthState tree;
        // The cart node is restored together with the root and a storage node, all marked
        // completed, so the tests need not buy their way to a cart.
        for (const char* node : {"tree.root", "tree.storage.1", "tree.cart.1"}) {
            Features::BusinessGrowth::Shared::BusinessProjectProgress project;
            project.Id = node;
            project.Completed = true;
            tree.Projects.push_back(project);
        }
        // This has to come before StartHost: the authority takes a saved tree before activation,
        // and the host then starts with the cart node already completed.
        room.Host().Store->BusinessGrowth()->Authority()->RestoreBeforeActivation(
            Features::BusinessGrowth::Shared::BusinessGrowthSave{tree}, 0, 0);
        room.StartHost();
        room.Join(room.Guest());
        results = room.Guest().Composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                // Results of other commands, such as taking flyers, are dropped here, because Send
                // takes the last entry as the answer to its own command. Accepted commands are
                // recorded as well, with an empty reason.
                if (done.Command.CommandTypeId == Features::BusinessGrowth::Shared::BusinessGrowthWire::Command) {
                    reasons.push_back(done.Result.Reason);
                }
            });
    }
    // The guest's pose, each sample a little later than the last.
    void StandAt(float x, float z) {
        auto& router = room.Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        // Three decimals keep positions to the millimetre, fine enough to tell 3.5 m from 3.6 m.
        // The casts spell out the double that a variadic %f receives.
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}", static_cast<double>(x),
                      static_cast<double>(z));
        pose.Payload = payload;
        // Sending the same position three times with 0.25 s of room time after each gives the host
        // 0.75 s to take the guest as standing there before a command is judged by distance.
        for (int i = 0; i < 3; ++i) {
            // The counter belongs to the fixture and not to this call, so a second StandAt goes on
            // from 4 instead of repeating 1 to 3.
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            room.StepFor(0.25);
        }
    }
    // Returns the host's reason, which is empty when the command was accepted. The two texts in
    // brackets stand for a command the guest refused to send and one that got no answer in time,
    // so neither can pass for success.
    std::string Send(BusinessAction action, std::string_view target) {
        reasons.clear();
        EXPECT_TRUE(room.StepUntil([&] { return room.Settled(); }, 5.0));
        if (!room.Guest().Store->Handcart().SendCartCommand(action, target, 0.0f)) {
            return "(not sent)";
        }
        // Waiting for the room to settle as well as for the answer lets the command's effects
        // spread before the caller looks at either device.
        EXPECT_TRUE(room.StepUntil([&] { return !reasons.empty() && room.Settled(); }, 5.0));
        return reasons.empty() ? "(no answer)" : reasons.back();
    }
    // Reads the host's inventory, not the guest's copy. An empty result means the box exists but
    // lies in no storage slot, while "(no box)" means the id was not found.
    std::string SlotOf(std::string_view boxId) {
        for (const auto& box : room.Host().Store->InventoryAuthority()->Capture().Boxes) {
            if (box.BoxEntityId == boxId) {
                return box.BoxStorageSlotId;
            }
        }
        return "(no box)";
    }

    StoreRoom room{RackBesideTheCart()};
    // Declared after the room and therefore destroyed before it, so the subscription ends while
    // the guest's client still exists.
    Foundation::Subscription results;
    std::vector<std::string> reasons;
    std::uint64_t poses = 0;
};

TEST_F(HandcartWiringTest, TheCartIsGrabbedWithinReachAndHoldsTwoBoxes) {
    // A default cart state stands at the cart's home. Its coordinates are whole centimetres, hence
    // the division by 100 to get the metres that poses use.
    const PlayerCartState home;
    const float x = static_cast<float>(home.Xcm) / 100.0f;
    const float z = static_cast<float>(home.Zcm) / 100.0f;
    const std::string cart(InventoryWireContract::PlayerCartId);

    // With z left at the cart's own value, the offset in x is the whole horizontal distance, so
    // 3.6 m and 3.5 m bracket the reach directly.
    StandAt(x + 3.6f, z);
    EXPECT_EQ(Send(BusinessAction::PushCart, cart), HandcartWiring::NotNearFreeCart);
    EXPECT_FALSE(room.Guest().Store->Handcart().LocalPushingCart());
    StandAt(x + 3.5f, z);
    EXPECT_EQ(Send(BusinessAction::PushCart, cart), "");
    // The host's acceptance and the guest's own view of pushing are separate facts, so the second
    // is waited for.
    EXPECT_TRUE(room.StepUntil([&] { return room.Guest().Store->Handcart().LocalPushingCart(); }, 5.0));

    // The starter boxes stand by (1.5, 0.2, 2.0).
    StandAt(1.5f, 1.0f);
    EXPECT_EQ(Send(BusinessAction::LoadCartBox, "box.starter.water"), "");
    EXPECT_EQ(Send(BusinessAction::LoadCartBox, "box.starter.cola"), "");
    // The third box meets a full cart, and the expected reason is the player-facing text saying
    // so. The slot checks below show that boxes fill the slots in loading order and that the
    // refused one was not half loaded.
    EXPECT_EQ(Send(BusinessAction::LoadCartBox, "box.starter.juice"), "手推车已装满");
    EXPECT_EQ(SlotOf("box.starter.water"), "player.handcart.slot.1");
    EXPECT_EQ(SlotOf("box.starter.cola"), "player.handcart.slot.2");
    EXPECT_EQ(SlotOf("box.starter.juice"), "");
    // A refusal is an ordinary answer and must leave the host's command processing running.
    EXPECT_FALSE(room.Host().Server().Commands().IsFaulted());
}

TEST_F(HandcartWiringTest, APlayerHoldingFlyersCannotGrabTheCart) {
    const std::string cart(InventoryWireContract::PlayerCartId);
    auto& flyers = room.Guest().Store->Flyers();
    room.PriceAndOpen(room.Guest());
    StandAt(-3.0f, -7.0f);  // within reach of both the cart and the rack
    ASSERT_TRUE(flyers.SubmitFlyer(FlyerAction::Take));
    // The flyers have to show in the guest's hands first, otherwise the push could be judged while
    // they are still empty.
    ASSERT_TRUE(room.StepUntil([&] { return flyers.LocalCount() > 0 && room.Settled(); }, 5.0));
    EXPECT_EQ(Send(BusinessAction::PushCart, cart), HandcartWiring::HandsFull);

    // Submitting inside the condition repeats the attempt on successive steps until the client
    // takes it.
    ASSERT_TRUE(room.StepUntil([&] { return flyers.SubmitFlyer(FlyerAction::Return); }, 5.0));
    ASSERT_TRUE(room.StepUntil([&] { return flyers.LocalCount() == 0 && room.Settled(); }, 5.0));
    // The guest has not moved since the refused push, so the emptied hands alone explain the
    // different answer.
    EXPECT_EQ(Send(BusinessAction::PushCart, cart), "");
}

TEST(HandcartGeometryTest, SlotsStandInTheCartsFrameAndYawsAreWholeDegrees) {
    struct Slot {
        std::int32_t Yaw;
        std::int32_t Index;
        float X, Y, Z;
    };
    PlayerCartState cart;
    cart.Xcm = 100;
    cart.Ycm = 0;
    cart.Zcm = -200;
    // The cart stands at (1, 0, -2) m. Even slots lie 0.58 m ahead of it and odd ones 1.16 m, with
    // a new layer 0.26 m higher after each pair: slot 3 is the far one of the second layer, so z =
    // -2 + 1.16 = -0.84 and y = 0.277 + 0.26 = 0.537. Yaw 90 turns ahead from +z to +x, which puts
    // slot 1 at x = 1 + 1.16 = 2.16, and yaw 180 turns it to -z.
    for (const auto& c : {Slot{0, 0, 1.0f, 0.277f, -1.42f}, Slot{0, 3, 1.0f, 0.537f, -0.84f},
                          Slot{90, 1, 2.16f, 0.277f, -2.0f}, Slot{180, 4, 1.0f, 0.797f, -2.58f}}) {
        cart.Yaw = c.Yaw;
        const auto slot = HandcartWiring::CartSlotAt(cart, c.Index);
        EXPECT_NEAR(slot.Position.X, c.X, 1e-4f) << c.Yaw << "/" << c.Index;
        EXPECT_NEAR(slot.Position.Y, c.Y, 1e-4f) << c.Yaw << "/" << c.Index;
        EXPECT_NEAR(slot.Position.Z, c.Z, 1e-4f) << c.Yaw << "/" << c.Index;
        EXPECT_EQ(slot.Access, slot.Position);
    }
    // Rounding comes before wrapping: 359.6 becomes 360 and then 0, not 360 on the wire. Halves go
    // to the even number, so 0.5 gives 0 and 1.5 gives 2, and a negative yaw is brought into
    // range, -90 becoming 270.
    for (const auto& [degrees, wire] : {std::pair{359.6f, 0}, std::pair{0.5f, 0}, std::pair{1.5f, 2},
                                        std::pair{-90.0f, 270}, std::pair{720.2f, 0}, std::pair{45.4f, 45}}) {
        EXPECT_EQ(HandcartWiring::WireYaw(degrees), wire) << degrees;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
